/*
 * Turns typed text into pieces of SQL and stored dates into text that sorts by time.
 * imSearchExtraPredicate picks a helper by control type, and the helper returns a condition, or
 * the empty text where the search does not fit. Column names are joined in as they come, so
 * callers must pass names and not typed text.
 */
#include "core/db/session/sql_text.h"

#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "platform/base/formats/dates.h"
#include "platform/base/text.h"
#include "platform/sql/quoting.h"

namespace imDB {
namespace {

QString dayPredicate(const QString& column, const QString& search)
{
    const QString day = imSearchCalendarDay(search);
    // "%05.03.2020%" becomes "2020-03-05%", which finds that day at whatever time is stored with
    // it.
    return day.isEmpty() ? QString() : imDatabase->SearchPredicate(column, imDatabase->PrepareSearch(day + "%"));
}

QString yesNoPredicate(const QString& column, QString search)
{
    // The wildcards go first, as a whole word is compared: "%YES%" gives "=1", while "%YE%" gives
    // no condition.
    const QString word = search.remove(u'%').trimmed();
    if (text::isOneOf(word, {"TRUE", "1", "YES", imStrings::imBOOL_YES().trimmed()}))
        return column + "=1";
    if (text::isOneOf(word, {"FALSE", "0", "NO", imStrings::imBOOL_NO().trimmed()}))
        return column + "=0";
    return {};
}

QString codePredicate(const QString& column, const QString& codeTable, const QString& search)
{
    static const QRegularExpression tableName(R"(\A[A-Za-z0-9_]+\z)");
    // The table name goes into the statement unquoted. \z, unlike $, also refuses a line break at
    // the end.
    if (!tableName.match(codeTable).hasMatch())
        return {};
    return column + " IN (SELECT id FROM " + prefix() + codeTable + " WHERE " +
           imDatabase->SearchPredicate("Code", search) + ")";
}

} // namespace

QString SafeSQL(const QString& text)
{
    return imDatabase ? imDatabase->SQLEscape(text) : sql::escape(text);
}

QString SafeSQLSearch(const QString& text)
{
    return sql::escape(text);
}

bool isPlainName(const QString& name)
{
    const auto isNameCharacter = [](QChar character) { return character.isLetterOrNumber() || character == u'_'; };
    // The empty test must stay in front, as front() needs at least one character.
    return !name.isEmpty() && !name.front().isDigit() && std::ranges::all_of(name, isNameCharacter);
}

QString imSearchExtraPredicate(const QString& column, const QString& controlType, const QString& columnType,
                               const QString& codeTable, const QString& preparedSearch)
{
    // dayPredicate and codePredicate use imDatabase without a test of their own.
    if (!imDatabase)
        return {};
    if (text::same(controlType, "date"))
        return dayPredicate(column, preparedSearch);
    if (text::isOneOf(controlType, {"checkbox", "radiobutton"}))
        return yesNoPredicate(column, preparedSearch);
    if (text::same(controlType, "combobox") && text::same(columnType, "integer"))
        return codePredicate(column, codeTable, preparedSearch);
    return {};
}

QString imSearchCalendarDay(const QString& search)
{
    static const QRegularExpression day(R"(\A%*\s*(\d{4}-\d\d-\d\d|\d\d\.\d\d\.\d{4})\s*%*\z)");
    const QString written = day.match(search.trimmed()).captured(1);
    // The pattern checks only the shape: "31.02.2020" passes it, but makes an invalid QDate, whose
    // text is empty.
    return QDate::fromString(written, written.contains(u'.') ? "dd.MM.yyyy" : "yyyy-MM-dd").toString(Qt::ISODate);
}

QString calendarTextOrEmpty(const DatabaseColumn& column)
{
    return dates::sqlDateTime(dates::parseSql(column.StringValue()));
}

QString imFieldCalendarText(const DatabaseColumn& column)
{
    const QString stored = column.StringValue();
    // An empty value is answered here, so fromSql only sees text that should be a date.
    return stored.isEmpty() ? QString() : dates::sqlDateTime(dates::fromSql(stored));
}

} // namespace imDB
