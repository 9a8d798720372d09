// One entry of the session log, and its forms as a line of a log file and as a line of text.
#pragma once

#include <QByteArray>
#include <QString>

struct imLogEntry {
    // Seconds since 1970 in UTC.
    double Timestamp = 0;
    qint64 Sequence = 0;
    QString SessionID;
    // Level and category words are stored in German, whatever the user's language.
    QString Level;
    QString Category;
    QString Source;
    QString Message;

    // One line, without its end.
    QString AsJSON() const;
    // Throws JSONException or KeyNotFoundException.
    static imLogEntry FromJSON(const QString& line);

    // Local time with milliseconds.
    QString TimeText() const;
    // Five columns, separated by tabs.
    QString AsText() const;
};

namespace imLog {

// The time base of entries.
double now();
// "YYYY-MM-DD HH:MM:SS" in local time.
QString localTimeText(double secondsSince1970);

} // namespace imLog
