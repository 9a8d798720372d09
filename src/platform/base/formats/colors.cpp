/*
 * Converts colours between QColor, the stored number and two hexadecimal notations. The text
 * functions build on fromStored() and toStored(), so the alpha is inverted in one place only.
 */
#include "platform/base/formats/colors.h"

#include <bit>

namespace colors {

namespace {

constexpr quint32 kAlphaBits = 0xFF000000;

QString hexDigits(quint32 value)
{
    return QString::number(value, 16).toUpper().rightJustified(8, '0');
}

} // namespace

QColor rgb(int red, int green, int blue, int transparency)
{
    const auto channel = [](int value) { return std::clamp(value, 0, 255); };
    return {channel(red), channel(green), channel(blue), 255 - channel(transparency)};
}

QColor fromStored(quint32 value)
{
    // Flipping all eight alpha bits turns a into 255 - a: 0x00E6E6E6 becomes 0xFFE6E6E6. Doing it
    // twice restores the value.
    return QColor::fromRgba(value ^ kAlphaBits);
}

quint32 toStored(const QColor& color)
{
    return color.rgba() ^ kAlphaBits;
}

QColor fromText(const QString& text, const QColor& fallback)
{
    const QString form = text.trimmed().toLower();
    const QString digits = form.mid(2);
    bool isHex = false;
    const quint32 value = digits.toUInt(&isHex, 16);
    // Six digits leave the top byte 0, which is opaque.
    if (isHex && (form.startsWith("&h") || (form.startsWith("&c") && digits.size() == 6)))
        return fromStored(value);
    // The alpha comes last here: 0x11223344 is rotated to 0x44112233.
    if (isHex && form.startsWith("&c") && digits.size() == 8)
        return fromStored(std::rotr(value, 8));
    return fallback;
}

QString toLiteral(const QColor& color)
{
    return "&c" + hexDigits(std::rotl(toStored(color), 8));
}

QString toHex(const QColor& color)
{
    return "&h" + hexDigits(toStored(color));
}

} // namespace colors
