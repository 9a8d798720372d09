/*
 * Converts dates between QDateTime, SQL text and the text shown to a user. One regular expression
 * serves both parseSql() and monthWithoutDay(), so they accept the same form. Failure travels as
 * an invalid date, which fromSql() turns into an exception.
 */
#include "platform/base/formats/dates.h"

#include "platform/base/exception.h"

#include <QLocale>
#include <QRegularExpression>

namespace dates {

QDateTime now()
{
    // Milliseconds are left out because sqlDateTime() does not write them.
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
}

QString sqlDate(const QDateTime& dateTime)
{
    return dateTime.toLocalTime().date().toString(Qt::ISODate);
}

QString sqlDateTime(const QDateTime& dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    // Joined by hand to get a space where Qt's ISO form has a "T". Without the check an invalid
    // date would give a lone space.
    return local.isValid() ? local.date().toString(Qt::ISODate) + ' ' + local.time().toString(Qt::ISODate) : QString();
}

namespace {

const QRegularExpression& sqlForm()
{
    // Fractions of a second are matched but not captured, so they are dropped.
    static const QRegularExpression form(
        R"(^\s*(\d{4})-(\d\d)-(\d\d)(?:[ T](\d\d):(\d\d)(?::(\d\d)(?:\.\d+)?)?)?\s*$)");
    return form;
}

} // namespace

QDateTime parseSql(const QString& text)
{
    const auto match = sqlForm().match(text);
    // A group that is absent reads as 0, which makes a date alone midnight.
    const auto field = [&](int index) { return match.capturedView(index).toInt(); };
    const QDate date(field(1), field(2), field(3));
    const QTime time(field(4), field(5), field(6));
    if (!match.hasMatch() || !date.isValid() || !time.isValid())
        return {};
    // A time that the change to summer time skipped is read as the hour after.
    const QDateTime result(date, time);
    return result.isValid() ? result : QDateTime(date, time.addSecs(3600));
}

QDateTime fromSql(const QString& text)
{
    const QDateTime result = parseSql(text);
    if (!result.isValid())
        throw InvalidArgumentException(QString("\"%1\" is not a date of the form YYYY-MM-DD HH:MM:SS.").arg(text));
    return result;
}

QDate monthWithoutDay(int year, int month, int day)
{
    constexpr int kLongestMonth = 31;
    const QDate first(year, month, 1);
    // Day 31 of April exceeds 30 and gives 1 April; day 32 gives an invalid date.
    return first.isValid() && day > first.daysInMonth() && day <= kLongestMonth ? first : QDate();
}

QDate monthWithoutDay(const QString& sqlText)
{
    const auto match = sqlForm().match(sqlText);
    if (!match.hasMatch())
        return {};
    const auto field = [&](int index) { return match.capturedView(index).toInt(); };
    return monthWithoutDay(field(1), field(2), field(3));
}

QString monthAndYear(QDate date, const QLocale& locale)
{
    return locale.standaloneMonthName(date.month()) + ' ' + QString::number(date.year());
}

QString shortDatePattern(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return "yyyy-MM-dd";
    QString pattern = locale.dateFormat(QLocale::ShortFormat);
    // Checked first, since replacing inside "yyyy" would double it to eight letters. "dd.MM.yy"
    // becomes "dd.MM.yyyy".
    return pattern.contains("yyyy") ? pattern : pattern.replace("yy", "yyyy");
}

QString shortDate(const QDateTime& dateTime, const QLocale& locale)
{
    // Takes the date in the value's own time zone, while sqlDate() converts to local time first.
    return locale.toString(dateTime.date(), shortDatePattern(locale));
}

qint64 microseconds()
{
    using namespace std::chrono;
    return duration_cast<std::chrono::microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace dates
