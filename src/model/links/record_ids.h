// Ids travel as text. These are the checks that stand between such a text and a statement.
#pragma once

#include <QString>

namespace recordIds {

// 0 unless the text is only digits and names a positive number.
qint64 parse(const QString& id);
// Ids joined by "," as the inside of an IN list, ascending and each once. Throws DatabaseException if there is none,
// or anything else.
QString sqlList(const QString& ids);

} // namespace recordIds
