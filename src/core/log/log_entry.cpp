#include "core/log/log_entry.h"

#include "platform/base/formats/dates.h"
#include "platform/base/formats/json.h"

#include <chrono>
#include <cmath>

QString imLogEntry::AsJSON() const
{
    JSONItem line;
    line.SetValue("time", Timestamp);
    line.SetValue("sequence", Sequence);
    line.SetValue("session", SessionID);
    line.SetValue("level", Level);
    line.SetValue("category", Category);
    line.SetValue("source", Source);
    line.SetValue("message", Message);
    return line.ToString();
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
