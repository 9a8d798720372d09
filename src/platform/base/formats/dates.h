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

// The first of the month when the day lies past that month's end, as the 31st of April or the 29th of February of
// 2023; invalid for any other date, good or bad. A date in the right form may still be no day of the calendar, and
// then the month's length says more than the form does.
QDate monthWithoutDay(int year, int month, int day);
// As monthWithoutDay() for the date of a text that has the form of parseSql().
QDate monthWithoutDay(const QString& sqlText);
// Such as "April 2024", in the user's language.
QString monthAndYear(QDate date, const QLocale& locale = {});

// The locale's short form, always with a four-digit year.
QString shortDatePattern(const QLocale& locale = {});
QString shortDate(const QDateTime& dateTime, const QLocale& locale = {});

// A clock that only goes forward, from an arbitrary start.
qint64 microseconds();

} // namespace dates
