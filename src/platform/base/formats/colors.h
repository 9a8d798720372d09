// Colours as they are stored. Stored alpha is inverted: 0 is opaque and 255 clear. A QColor always has Qt's own alpha.
#pragma once

#include <QColor>

namespace colors {

QColor rgb(int red, int green, int blue, int transparency = 0);

// 0xAARRGGBB with inverted alpha, so fromStored(0xE6E6E6) is an opaque grey.
QColor fromStored(quint32 value);
quint32 toStored(const QColor& color);

// Reads "&cRRGGBB", "&cRRGGBBAA" and "&hAARRGGBB" (leading zeros may be absent); `fallback` for anything else.
QColor fromText(const QString& text, const QColor& fallback = Qt::black);
// "&cRRGGBBAA"
QString toLiteral(const QColor& color);
// "&hAARRGGBB"
QString toHex(const QColor& color);

} // namespace colors
