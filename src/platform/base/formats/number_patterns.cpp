/*
 * Turns a number into text by a pattern. format() picks the section for the value's sign,
 * readPattern() takes that section apart into a Pattern, and placeDigits() or placeWithExponent()
 * fills the digit places from the magnitude alone. The sign comes last, because only the finished
 * digits tell whether a negative value has rounded to zero. Until then private-use characters hold
 * its place in the literal text, so a quoted "-" or the minus of an exponent is left as it is.
 */
#include "platform/base/formats/numbers.h"

namespace number {

namespace {

// A pattern taken apart: text in front, the run of digit places, an optional exponent, and text behind.
struct Pattern {
    QString before;
    QString after;
    bool hasPlaces = false;
    bool grouped = false;
    bool percent = false;
    int leastWholeDigits = 0;
    int leastDecimals = 0;
    int mostDecimals = 0;
    QChar exponentLetter;
    int leastExponentDigits = 1;
};

// Stand in `before` and `after` where a sign will be; they are private-use characters.
constexpr QChar kSignIfNegative(0xE000);
constexpr QChar kSignAlways(0xE001);

bool isPlace(QChar character)
{
    return character == '#' || character == '0';
}

void readPlaces(QStringView& rest, Pattern& pattern)
{
    pattern.hasPlaces = true;
    bool inDecimals = false;
    for (; !rest.isEmpty(); rest = rest.mid(1)) {
        const QChar character = rest.front();
        if (character == '.' && !inDecimals)
            inDecimals = true;
        else if (character == ',')
            pattern.grouped = true;
        else if (!isPlace(character))
            break;
        else if (inDecimals)
            ++pattern.mostDecimals;
        // The last 0 after the point fixes how many decimals stay, whatever # stands before it:
        // "0.0#" keeps one and allows two, "0.#0" keeps two.
        if (character == '0' && inDecimals)
            pattern.leastDecimals = pattern.mostDecimals;
        else if (character == '0')
            ++pattern.leastWholeDigits;
    }
}

void readExponent(QStringView& rest, Pattern& pattern)
{
    // An "e" that a letter follows is literal text, so "0em" shows 5 as "5em".
    const bool exponent = rest.startsWith('e', Qt::CaseInsensitive) && (rest.size() == 1 || !rest[1].isLetter());
    if (!exponent)
        return;
    pattern.exponentLetter = rest.front();
    int zeros = 0;
    for (rest = rest.mid(1); !rest.isEmpty() && QStringView(u"+-#0").contains(rest.front()); rest = rest.mid(1))
        zeros += rest.front() == '0';
    pattern.leastExponentDigits = std::max(zeros, 1);
}

Pattern readPattern(QStringView rest)
{
    Pattern pattern;
    while (!rest.isEmpty()) {
        const QChar character = rest.front();
        // A point opens the digit places only if a place follows it; otherwise it is literal. The
        // places are read once, so a later # or 0 is literal too.
        const bool startsPlaces = isPlace(character) || (character == '.' && rest.size() > 1 && isPlace(rest[1]));
        if (startsPlaces && !pattern.hasPlaces) {
            readPlaces(rest, pattern);
            readExponent(rest, pattern);
            continue;
        }
        QString& literal = pattern.hasPlaces ? pattern.after : pattern.before;
        const bool quoted = character == '\\' && rest.size() > 1;
        literal += quoted ? rest[1] : character == '-' ? kSignIfNegative : character == '+' ? kSignAlways : character;
        pattern.percent |= character == '%';
        rest = rest.mid(quoted ? 2 : 1);
    }
    return pattern;
}

// Rounds half away from zero on the decimal digits that the user sees, so that 1.005 gives 1.01.
std::pair<QString, QString> roundedDigits(double magnitude, int decimals)
{
    const QString exact = QString::number(magnitude, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = exact.indexOf('.');
    const QString fraction = (point < 0 ? QString() : exact.mid(point + 1)).leftJustified(decimals + 1, '0');
    // The extra 0 in front takes a carry: 9.96 with one decimal starts as "099", and the 6 turns
    // it into "100", which is split into "10" and "0".
    QString digits = '0' + exact.left(point) + fraction.left(decimals);
    if (fraction[decimals] >= '5') {
        qsizetype index = digits.size() - 1;
        for (; digits[index] == '9'; --index)
            digits[index] = '0';
        digits[index] = QChar(digits[index].unicode() + 1);
    }
    return {digits.chopped(decimals), digits.right(decimals)};
}

QString placeDigits(double magnitude, const Pattern& pattern, const QLocale& locale)
{
    auto [whole, fraction] = roundedDigits(magnitude, pattern.mostDecimals);
    // Without leading zeros a whole part of 0 is empty, and only the pattern's 0 places bring it
    // back: 0.5 is ".5" by "#.#" and "0.5" by "0.0".
    while (whole.startsWith('0'))
        whole.remove(0, 1);
    whole = whole.rightJustified(pattern.leastWholeDigits, '0');
    // Goes from right to left, so that an insertion does not move the places still to come:
    // 1234567 gets separators at 4, then at 1.
    for (qsizetype index = whole.size() - 3; pattern.grouped && index > 0; index -= 3)
        whole.insert(index, locale.groupSeparator());
    while (fraction.size() > pattern.leastDecimals && fraction.endsWith('0'))
        fraction.chop(1);
    return fraction.isEmpty() ? whole : whole + locale.decimalPoint() + fraction;
}

QString placeWithExponent(double magnitude, const Pattern& pattern, const QLocale& locale)
{
    const QStringList parts = QString::number(magnitude, 'e', pattern.mostDecimals).split('e');
    const int exponent = parts[1].toInt();
    return placeDigits(parts[0].toDouble(), pattern, locale) + pattern.exponentLetter + (exponent < 0 ? '-' : '+') +
           QString::number(std::abs(exponent)).rightJustified(pattern.leastExponentDigits, '0');
}

QStringView sectionFor(double value, QStringView patterns)
{
    const auto sections = patterns.split(';');
    // A section that is missing falls back to the first, while one that is empty gives empty text:
    // "0;" shows nothing for -5.
    const int wanted = value < 0 ? 1 : value == 0 ? 2 : 0;
    return sections[wanted < sections.size() ? wanted : 0];
}

} // namespace

QString format(double value, const QString& patterns, const QLocale& locale)
{
    if (patterns.isEmpty() || !std::isfinite(value))
        return str(value);
    const Pattern pattern = readPattern(sectionFor(value, patterns));
    // A percentage of a huge value would overflow to infinity, which has no digits to place, so it
    // stays at the largest double.
    const double magnitude =
        std::min(std::abs(value) * (pattern.percent ? 100 : 1), std::numeric_limits<double>::max());
    QString digits;
    if (pattern.hasPlaces)
        digits = (pattern.exponentLetter.isNull() ? placeDigits : placeWithExponent)(magnitude, pattern, locale);

    const bool roundedToZero = std::ranges::none_of(digits, [](QChar digit) { return digit >= '1' && digit <= '9'; });
    const bool negative = value < 0 && !(pattern.hasPlaces && roundedToZero);
    return QString(pattern.before + digits + pattern.after)
        .replace(kSignIfNegative, negative ? "-" : "")
        .replace(kSignAlways, negative ? "-" : "+");
}

} // namespace number
