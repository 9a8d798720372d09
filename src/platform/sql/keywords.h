// The words that SQLite or MySQL reserve. As a column or table name such a word works only quoted, and breaks every
// statement that a user writes by hand without the quotes.
#pragma once

#include <QString>

namespace sql {

// Ignores letter case.
bool isReservedWord(const QString& name);

} // namespace sql
