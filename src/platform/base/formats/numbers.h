// Numbers to and from text. "The locale" is QLocale's default, which is the system's unless a test sets another.
#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace number {

// The leading number, always with "."; 0 if there is none. Also reads &h, &o and &b. Never throws.
double val(const QString& text);
// Like val(), truncated toward zero and exact over all 64 bits: "7.9" is 7.
qint64 toInteger(const QString& text);
// Like val(), but with the separators of a locale.
double localVal(const QString& text, const QLocale& locale = {});
// Truncates toward zero; saturates instead of overflowing, and gives 0 for NaN.
qint64 truncate(double value);

// The whole text as a finite number with the separators of a locale, or nothing. Group separators must stand where
// they belong, so that "12,5" is never taken for 125. Pass QLocale::c() for text with ".".
std::optional<double> parse(const QString& text, const QLocale& locale = {});
// What a user typed: as parse(), but "." is accepted as the decimal separator where the locale's reading fails.
std::optional<double> parseTyped(const QString& text, const QLocale& locale = {});
// The whole text, blanks around it aside, as a number written strictly by a locale's rules: a sign, ASCII digits,
// grouped by threes with its group separator or not at all, and its decimal point; 0 for a blank text, and infinite
// when the number is too large. Nothing where it is no such number. This is how a list reads a cell as a number.
std::optional<double> parseStrict(const QString& text, const QLocale& locale = {});

// The shortest text with "." that reads back as the same value: for SQL, files and the log.
QString str(double value);

// Formats by a pattern such as "-#,##0.00": 0 is a digit, # a digit if needed, "," groups, "%" multiplies by 100, "e"
// starts an exponent, "-" shows the sign of negative values, "+" of all, and "\" quotes. Without "-" or "+" no sign is
// shown. "a;b;c" has patterns for positive, negative and zero.
QString format(double value, const QString& pattern, const QLocale& locale = {});

} // namespace number
