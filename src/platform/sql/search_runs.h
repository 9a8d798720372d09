// The terms of a local file's search index: of each text, every run of three characters that begins at an even place,
// case folded as the program's LIKE folds them (sqlite_functions.cpp, which reads the characters as it does). Any
// text that holds a searched one of three characters or more holds, at its even places, every other run of three of
// that text, either those from its first character on or those from its second; the index so keeps half the runs of
// each text and still names every record that may hold the searched text.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace sql {

// The function search_runs(value) that every connection of a local file has: the terms of its text, or NULL.
inline constexpr char kSearchRuns[] = "search_runs";
// And search_digest(value...): a number of 32 bits that differs, but for one time in four billion, where any of the
// values differs from what it was, in its bytes or its type.
inline constexpr char kSearchDigest[] = "search_digest";
inline constexpr int kSearchRun = 3;

// A run's term: its bytes in hexadecimal, one word to every tokenizer of the engine, whatever characters it holds. The
// run is of ASCII characters in lower case, of two characters for the last run of a text of an even length.
QByteArray searchRunTerm(QByteArrayView run);

// The terms of a text of UTF-8, apart by blanks: of each run of three characters that begins at an even place, and of
// the last two where the text ends after them. A run with a character that folds to none of ASCII gives none, as no
// search that the index serves holds such a character.
QByteArray searchRunsOf(QByteArrayView text);

} // namespace sql
