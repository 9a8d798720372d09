#include "platform/base/formats/dates.h"

#include "platform/base/exception.h"

namespace dates {

QDateTime now()
{
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
}

QString sqlDate(const QDateTime& dateTime)
{
    return dateTime.toLocalTime().date().toString(Qt::ISODate);
}

QString sqlDateTime(const QDateTime& dateTime)
{
    const QDateTime local = dateTime.toLocalTime();
    return local.isValid() ? local.date().toString(Qt::ISODate) + ' ' + local.time().toString(Qt::ISODate) : QString();
}

QDateTime parseSql(const QString& text)
{
    static const QRegularExpression form(
        R"(^\s*(\d{4})-(\d\d)-(\d\d)(?:[ T](\d\d):(\d\d)(?::(\d\d)(?:\.\d+)?)?)?\s*$)");
    const auto match = form.match(text);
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

QString shortDatePattern(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return "yyyy-MM-dd";
    QString pattern = locale.dateFormat(QLocale::ShortFormat);
    return pattern.contains("yyyy") ? pattern : pattern.replace("yy", "yyyy");
}

QString shortDate(const QDateTime& dateTime, const QLocale& locale)
{
    return locale.toString(dateTime.date(), shortDatePattern(locale));
}

qint64 microseconds()
{
    using namespace std::chrono;
    return duration_cast<std::chrono::microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace dates
