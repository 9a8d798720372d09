/*
 * Converts unboxed values between types and to and from text, and holds two helpers that the
 * operations in the header rely on. A Word does not say what type it has, so the caller passes the
 * type to read it by. convertWord reads a number through toReal or toInteger and fits it to the
 * target. textToWord parses most texts to a Double or a 64-bit integer and leaves the fitting to
 * convertWord.
 */
#include "platform/basic/runtime/arithmetic.h"

#include "platform/base/formats/colors.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"

namespace basic {
namespace {

constexpr int kDoubleDigits = 15; // as many as a Double always holds, so that 0.1 + 0.2 reads 0.3
constexpr int kSingleDigits = 7;

double toReal(Word value, const Type& from)
{
    if (from.isFloating())
        return value.real();
    if (from.is(TypeKind::Currency))
        return double(value.integer) / kCurrencyScale;
    return from.is(TypeKind::UInt64) ? double(value.natural()) : double(value.integer);
}

qint64 toInteger(Word value, const Type& from)
{
    if (from.isFloating())
        return number::truncate(value.real());
    return from.is(TypeKind::Currency) ? value.integer / kCurrencyScale : value.integer;
}

QString currencyToText(qint64 amount)
{
    // Adding the scale puts a digit in front that keeps the fraction's leading zeros until mid(1)
    // cuts it off. With a scale of 10000, -10500 leaves 500, then 10500, then "0500", and the text
    // is -1.05.
    QString fraction = QString::number(std::abs(amount % kCurrencyScale) + kCurrencyScale).mid(1);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    // The sign is written apart because the whole part of an amount such as -0.5 is 0, which has
    // none.
    return (amount < 0 ? "-" : "") + QString::number(std::abs(amount / kCurrencyScale)) +
           (fraction.isEmpty() ? QString() : "." + fraction);
}

} // namespace

void throwDivisionByZero()
{
    throw DivisionByZeroException("An integer was divided by zero.");
}

qint64 multiplyCurrency(qint64 a, qint64 b)
{
    // The product carries the scale twice and may need more than 64 bits before the division. Half
    // the scale, with the product's sign, makes the truncating division round halves away from
    // zero.
    const __int128 product = __int128(a) * b;
    return qint64((product + (product < 0 ? -kCurrencyScale : kCurrencyScale) / 2) / kCurrencyScale);
}

Word convertWord(Word value, const Type& from, const Type& to)
{
    switch (to.kind) {
    case TypeKind::Boolean: return Word::of(toReal(value, from) != 0);
    case TypeKind::Single: return Word::of(double(float(toReal(value, from))));
    case TypeKind::Double: return Word::of(toReal(value, from));
    case TypeKind::Color: return Word::of(qint64(quint32(toInteger(value, from))));
    case TypeKind::Enum: return convertWord(value, from, *to.base);
    case TypeKind::Currency:
        // Rounded first, since a decimal fraction times the scale may land just below the whole
        // number meant.
        if (from.isFloating())
            return Word::of(number::truncate(std::round(value.real() * kCurrencyScale)));
        // Multiplied as unsigned, so that an overflow wraps.
        return from.is(TypeKind::Currency) ? value : Word::of(value.natural() * kCurrencyScale);
    case TypeKind::UInt64: // its upper half lies beyond the signed integers
        if (from.isFloating() && value.real() >= 0x1p63)
            return Word::of(value.real() < 0x1p64 ? quint64(value.real()) : std::numeric_limits<quint64>::max());
        break;
    default: break;
    }
    const int unusedBits = 64 - to.integerBits();
    // Shifting up and back drops the bits beyond the width and fills them with the sign or with
    // zeros: at 8 bits, 200 becomes -56 if signed and stays 200 if unsigned.
    const quint64 shifted = quint64(toInteger(value, from)) << unusedBits;
    return to.isUnsigned() ? Word::of(shifted >> unusedBits) : Word::of(qint64(shifted) >> unusedBits);
}

QString wordToText(Word value, const Type& type)
{
    switch (type.kind) {
    case TypeKind::Boolean: return text::fromBool(value.integer != 0);
    case TypeKind::UInt64: return QString::number(value.natural());
    case TypeKind::Single: return QString::number(value.real() + 0.0, 'g', kSingleDigits); // + 0.0 drops the sign of -0
    case TypeKind::Double: return QString::number(value.real() + 0.0, 'g', kDoubleDigits);
    case TypeKind::Currency: return currencyToText(value.integer);
    case TypeKind::Color: return colors::toHex(colors::fromStored(quint32(value.integer)));
    default: return QString::number(value.integer);
    }
}

Word textToWord(const QString& text, const Type& type)
{
    if (type.is(TypeKind::Boolean))
        return Word::of(text::same(text.trimmed(), "true") || number::val(text) != 0);
    if (type.is(TypeKind::Color))
        return Word::of(qint64(colors::toStored(colors::fromText(text))));
    if (type.isFloating() || type.is(TypeKind::Currency))
        return convertWord(Word::of(number::val(text)), *primitive(TypeKind::Double), type);
    return convertWord(Word::of(number::toInteger(text)), *primitive(TypeKind::Int64), type);
}

} // namespace basic
