// Putting users' texts into SQL, and reading stored dates as comparable text.
#pragma once

#include <QString>

class DatabaseColumn;

namespace imDB {

// The inside of a text literal; the caller adds the quotes.
QString SafeSQL(const QString& text);
// The inside of a LIKE pattern literal; "%" and "_" stay wildcards. It is safe only between single quotes.
QString SafeSQLSearch(const QString& text);

// Letters, digits and "_", and no digit first: a name that cannot change a statement, even unquoted.
bool isPlainName(const QString& name);

// The search condition for a control type that is not searched as plain text: dates, check boxes, radio buttons and
// combo boxes with a code table. Empty if the search does not fit the type. `preparedSearch` comes from the backend's
// PrepareSearch and may have "%" at either end.
QString imSearchExtraPredicate(const QString& column, const QString& controlType, const QString& columnType,
                               const QString& codeTable, const QString& preparedSearch);
// "YYYY-MM-DD" for a day written so or as "DD.MM.YYYY"; else empty.
QString imSearchCalendarDay(const QString& search);

// "YYYY-MM-DD HH:MM:SS"; empty for NULL or an empty value. Throws InvalidArgumentException for what is no date.
QString imFieldCalendarText(const DatabaseColumn& column);
// As imFieldCalendarText, but what is no date counts as none.
QString calendarTextOrEmpty(const DatabaseColumn& column);

} // namespace imDB
