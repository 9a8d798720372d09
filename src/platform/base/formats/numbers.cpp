/*
 * Reads numbers out of text with differing strictness and writes them back. The lenient readers
 * val(), toInteger() and localVal() take the number at the start and give 0 if there is none,
 * while parse(), parseTyped() and parseStrict() want the whole text to fit and return nothing
 * otherwise. A locale's notation is first brought to plain digits with "." and "-", since
 * std::from_chars knows no other.
 */
#include "platform/base/formats/numbers.h"

#include "platform/base/text.h"

#include <charconv>

namespace number {

namespace {

std::optional<qint64> leadingRadixLiteral(const QByteArray& text)
{
    if (text.size() < 2 || text[0] != '&')
        return {};
    const char letter = char(text[1] | 0x20);
    const int base = letter == 'h' ? 16 : letter == 'o' ? 8 : letter == 'b' ? 2 : 0;
    quint64 value = 0;
    if (base)
        std::from_chars(text.begin() + 2, text.end(), value, base);
    // The bits are taken as signed, so &hFFFFFFFFFFFFFFFF is -1. No digits, too many of them or an
    // unknown letter after "&" leave 0.
    return qint64(value);
}

// What std::from_chars can start on: no blanks or "+" in front, and never the words "inf" and "nan".
QByteArray numberStart(const QString& text)
{
    QByteArray start = QStringView(text).trimmed().toLatin1();
    if (start.startsWith('+'))
        start.remove(0, 1);
    const qsizetype first = start.startsWith('-') ? 1 : 0;
    return first < start.size() && !QChar::isLetter(uchar(start[first])) ? start : QByteArray();
}

// The ways in which people write the locale's group separator.
QString groupCharacters(const QLocale& locale)
{
    const QString separator = locale.groupSeparator();
    if (separator.trimmed().isEmpty())
        return QString::fromUtf16(u" \u00A0\u202F");
    return separator == "’" ? "’'" : separator;
}

QString withPointOnly(QString text, const QLocale& locale)
{
    // The groups must go before the decimal point is replaced: German "1.234,5" becomes "1234,5"
    // and then "1234.5", while the other order would lose the point.
    for (const QChar group : groupCharacters(locale))
        text.remove(group);
    return text.replace(locale.decimalPoint(), ".").replace(locale.negativeSign(), "-");
}

bool hasSoundGroups(const QString& text, const QLocale& locale)
{
    const QString groups = groupCharacters(locale);
    if (std::ranges::none_of(text, [&](QChar character) { return groups.contains(character); }))
        return true;
    const QString group = "[" + QRegularExpression::escape(groups) + "]";
    const QString point = QRegularExpression::escape(locale.decimalPoint());
    // Inner groups may have two digits, as in the Indian "12,34,567", but the last one needs
    // three. A grouped number can't start with 0 or have an exponent.
    const QString pattern = R"(^[-+−]?[1-9]\d{0,2}(%1\d{2,3})*%1\d{3}(%2\d*)?$)";
    return text.contains(QRegularExpression(pattern.arg(group, point)));
}

// The digits of "1.234.567"; nothing if the groups have the wrong sizes.
std::optional<QString> ungrouped(QString integerPart, const QString& separator)
{
    if (separator == u"'" || separator == u"’")
        integerPart.replace(u'\'', separator).replace(u'’', separator);
    if (separator.isEmpty() || !integerPart.contains(separator))
        return integerPart;

    const QStringList groups = integerPart.split(separator);
    const bool sizesFit = !groups.first().isEmpty() && groups.first().size() <= 3 &&
                          std::all_of(groups.begin() + 1, groups.end(), [](auto& group) { return group.size() == 3; });
    return sizesFit ? std::optional(groups.join(QString())) : std::nullopt;
}

} // namespace

double val(const QString& text)
{
    const QByteArray start = numberStart(text);
    if (const auto literal = leadingRadixLiteral(start))
        return double(*literal);
    double value = 0;
    std::from_chars(start.begin(), start.end(), value);
    return value;
}

qint64 toInteger(const QString& text)
{
    const QByteArray start = numberStart(text);
    if (const auto literal = leadingRadixLiteral(start))
        return *literal;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(start.begin(), start.end(), value);
    // Reading as an integer first keeps digits that a double would lose, as in 9007199254740993. A
    // fraction, an exponent or an overflow goes through val() instead, so "1e3" is 1000 and
    // "99999999999999999999" saturates.
    const bool goesOn = end != start.end() && (*end == '.' || *end == 'e' || *end == 'E');
    return error == std::errc() && !goesOn ? value : truncate(val(text));
}

double localVal(const QString& text, const QLocale& locale)
{
    return val(withPointOnly(text, locale));
}

qint64 truncate(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is a double but the largest qint64 is not, so the bound itself is tested with >=.
    // Casting a value outside the range would be undefined.
    if (value >= 0x1p63)
        return std::numeric_limits<qint64>::max();
    return value <= -0x1p63 ? std::numeric_limits<qint64>::min() : qint64(value);
}

std::optional<double> parse(const QString& text, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    // The C locale is for machine-written text, which has no groups.
    const bool plain = locale.language() == QLocale::C;
    if (!plain && !hasSoundGroups(trimmed, locale))
        return {};
    const QByteArray start = numberStart(plain ? trimmed : withPointOnly(trimmed, locale));
    double value = 0;
    const auto [end, error] = std::from_chars(start.begin(), start.end(), value);
    // numberStart() strips one "+", which would let "+-5" pass as -5, so the text itself is looked
    // at for that. An end short of the text's means that something follows the number.
    if (error != std::errc() || end != start.end() || !std::isfinite(value) || trimmed.startsWith("+-"))
        return {};
    return value;
}

std::optional<double> parseTyped(const QString& text, const QLocale& locale)
{
    // The locale's reading comes first: in German "1.234" is 1234, while "12.5" has a wrong group
    // and is read as 12.5 by the C locale.
    const auto value = parse(text, locale);
    return value ? value : parse(text, QLocale::c());
}

std::optional<double> parseStrict(const QString& text, const QLocale& locale)
{
    QString number = text.trimmed();
    if (number.isEmpty())
        return 0;
    const bool negative = number.startsWith('-');
    if (negative || number.startsWith('+'))
        number.remove(0, 1);

    const QStringList parts = number.split(locale.decimalPoint());
    const auto integer = ungrouped(parts.first(), locale.groupSeparator());
    const QString fraction = parts.value(1, "0");
    if (parts.size() > 2 || !integer || !text::isDigits(*integer) || !text::isDigits(fraction))
        return std::nullopt;
    // Read as the toolkit reads it, which only takes longer; a number out of range comes out as it would.
    const QByteArray digits = QString(*integer + '.' + fraction).toLatin1();
    double magnitude = 0;
    if (std::from_chars(digits.begin(), digits.end(), magnitude).ec != std::errc())
        magnitude = QString::fromLatin1(digits).toDouble();
    return negative ? -magnitude : magnitude;
}

QString str(double value)
{
    // Negative zero is written as "0". Very small and very large values take the form with an
    // exponent, so 1e15 gives "1e+15" rather than sixteen digits.
    const bool plain = value == 0 || (std::abs(value) >= 1e-6 && std::abs(value) < 1e15);
    return QString::number(value == 0 ? 0.0 : value, plain ? 'f' : 'g', QLocale::FloatingPointShortest);
}

} // namespace number
