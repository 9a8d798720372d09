// Runs before a new record is stored. AbortInsert refuses it.

// The script "Record texts"
RunScript("6D1B7C52-3F0E-4A8B-9C47-2E5A81D0B6F3")
