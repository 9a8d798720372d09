#include "core/util/date_helpers.h"

#include "core/util/file_helpers.h"
#include "platform/base/exception.h"
#include "platform/base/formats/dates.h"

#include <QRegularExpression>

namespace im {
namespace {

constexpr qsizetype kDateLength = 10;
constexpr qsizetype kMinutesLength = 16;
constexpr qsizetype kFullLength = 19;

// Judged by the calendar alone, so that an hour which the local clock skips is still a valid text.
bool isCalendarText(const QString& text)
{
    static const QRegularExpression layout(QRegularExpression::anchoredPattern(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"));
    const auto field = [&](int position, int digits = 2) { return QStringView(text).sliced(position, digits).toInt(); };
    return layout.match(text).hasMatch() && QDate::isValid(field(0, 4), field(5), field(8)) &&
           QTime::isValid(field(11), field(14), field(17));
}

// Older databases hold dates such as "2019-3-7" and times with fractions.
QDateTime parseLoosely(const QString& text)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        R"((\d{4})-(\d\d?)-(\d\d?)(?:[ T](\d\d?):(\d\d?)(?::(\d\d?)(?:\.\d+)?)?)?)"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    const auto field = [&](int group) { return match.captured(group).toInt(); };
    const QDate date(field(1), field(2), field(3));
    const QTime time(field(4), field(5), field(6));
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

} // namespace

QString imFileCalendarText(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString full = text;
    if (full.size() == kDateLength)
        full += " 00:00:00";
    if (!isCalendarText(full))
        throw UnsupportedFormatException("Invalid file calendar metadata.");
    return full;
}

QDateTime imControlDateFromSQL(const QString& text, bool allowShortForms)
{
    QString full = text;
    if (allowShortForms) {
        if (text.size() == kDateLength)
            full += " 00:00:00";
        else if (text.size() == kMinutesLength)
            full += ":00";
        else if (text.size() != kFullLength)
            return parseLoosely(text);
    }
    if (!isCalendarText(full))
        return {};
    // A time that the local clock skips in spring names no moment: it is refused rather than read as the hour after.
    // A day alone stands for its first moment, even where the clock skips its midnight.
    const QDateTime moment = dates::parseSql(full);
    return dates::sqlDateTime(moment) == full || text.size() == kDateLength ? moment : QDateTime();
}

QString DateTimeString()
{
    return dates::now().toString("yyyyMMdd_HHmmss");
}

QDateTime imFileDate(const FolderItem& item, bool creation)
{
    return creation ? item.CreationDateTime() : item.ModificationDateTime();
}

int imFileSetDate(const FolderItem& item, const QDateTime& date, bool creation)
{
    return creation ? 0 : errorNumberOf([&] { item.SetModificationDateTime(date); });
}

int imFileSetDate(const FolderItem& item, const QString& date, bool creation)
{
    const QDateTime local = dates::parseSql(imFileCalendarText(date));
    return local.isValid() ? imFileSetDate(item, local, creation) : 1;
}

} // namespace im
