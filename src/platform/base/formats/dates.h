// Dates as the database holds them: local time, "YYYY-MM-DD HH:MM:SS". An invalid QDateTime stands for no date.
#pragma once

#include <QDateTime>

namespace dates {

// The current local time in whole seconds.
QDateTime now();

// Empty for an invalid date.
QString sqlDate(const QDateTime& dateTime);
QString sqlDateTime(const QDateTime& dateTime);

// Reads "YYYY-MM-DD", optionally followed by " HH:MM" or " HH:MM:SS" (or with "T"); invalid if it is none of those.
QDateTime parseSql(const QString& text);
// As parseSql(), but throws InvalidArgumentException.
QDateTime fromSql(const QString& text);

// The locale's short form, always with a four-digit year.
QString shortDatePattern(const QLocale& locale = {});
QString shortDate(const QDateTime& dateTime, const QLocale& locale = {});

// A clock that only goes forward, from an arbitrary start.
qint64 microseconds();

} // namespace dates
