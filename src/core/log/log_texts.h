// How entries of the session log are worded for the user and in an export.
#pragma once

#include "core/log/log_entry.h"

struct LogResult;

namespace imLog {

// A stored level or category word in the user's language; an unknown word stays as it is.
QString displayWord(const QString& stored);
// As imLogEntry::AsText, with such words.
QString imDisplayEntry(imLogEntry entry);

// The whole file: a header that describes the program and the query, then the entries.
QString exportOf(const LogResult& result);

} // namespace imLog
