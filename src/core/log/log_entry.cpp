#include "core/log/log_entry.h"

#include "platform/base/formats/dates.h"
#include "platform/base/formats/json.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

// As the JSON library writes a text: quotes, backslashes and the control characters escaped, everything else as it is.
void appendText(QString& line, QStringView name, const QString& text)
{
    line += u'"';
    line += name;
    line += u"\":\"";
    for (const QChar character : text) {
        switch (character.unicode()) {
        case u'"': line += u"\\\""; break;
        case u'\\': line += u"\\\\"; break;
        case u'\b': line += u"\\b"; break;
        case u'\f': line += u"\\f"; break;
        case u'\n': line += u"\\n"; break;
        case u'\r': line += u"\\r"; break;
        case u'\t': line += u"\\t"; break;
        default:
            if (character.unicode() < u' ')
                line += "\\u" + QString::number(character.unicode(), 16).rightJustified(4, u'0');
            else
                line += character;
        }
    }
    line += u'"';
}

// The shortest digits that read back as the same number, as the JSON library writes a time since 1970, with ".0"
// after a whole one; a number below 0.0001 or of more than 15 digits before the point, which the library would write
// with an exponent, is written without one.
QString numberText(double number)
{
    if (!std::isfinite(number))
        return "null";
    std::array<char, 400> digits{};
    const auto [end, error] =
        std::to_chars(digits.data(), digits.data() + digits.size(), number, std::chars_format::fixed);
    if (error != std::errc())
        return QString::number(number, 'g', std::numeric_limits<double>::max_digits10);
    QString text = QString::fromLatin1(digits.data(), end - digits.data());
    if (!text.contains(u'.'))
        text += ".0";
    return text;
}

} // namespace

// Written by hand where the JSON library took most of the time of a line: every search logs several.
QString imLogEntry::AsJSON() const
{
    QString line;
    line.reserve(Message.size() + SessionID.size() + Source.size() + 96);
    line += "{\"time\":" + numberText(Timestamp) + ",\"sequence\":" + QString::number(Sequence) + ',';
    appendText(line, u"session", SessionID);
    line += u',';
    appendText(line, u"level", Level);
    line += u',';
    appendText(line, u"category", Category);
    line += u',';
    appendText(line, u"source", Source);
    line += u',';
    appendText(line, u"message", Message);
    line += u'}';
    return line;
}

imLogEntry imLogEntry::FromJSON(const QString& line)
{
    const JSONItem members = JSONItem::parse(line);
    return {.Timestamp = members.Value("time").DoubleValue(),
            .Sequence = members.Value("sequence").IntegerValue(),
            .SessionID = members.Value("session").StringValue(),
            .Level = members.Value("level").StringValue(),
            .Category = members.Value("category").StringValue(),
            .Source = members.Value("source").StringValue(),
            .Message = members.Value("message").StringValue()};
}

QString imLogEntry::TimeText() const
{
    const long milliseconds = std::min(std::lround((Timestamp - std::floor(Timestamp)) * 1000), 999L);
    return imLog::localTimeText(Timestamp) + QString(".%1").arg(milliseconds, 3, 10, QChar('0'));
}

QString imLogEntry::AsText() const
{
    return QString("%1\t%2\t%3\t%4\t[%5:%6] %7")
        .arg(TimeText(), Level, Category, Source, SessionID, QString::number(Sequence), Message);
}

namespace imLog {

double now()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

QString localTimeText(double secondsSince1970)
{
    // The value may come from a damaged line.
    constexpr double kEndOfYear9999 = 253402300799;
    return dates::sqlDateTime(QDateTime::fromSecsSinceEpoch(qint64(std::clamp(secondsSince1970, 0.0, kEndOfYear9999))));
}

} // namespace imLog
