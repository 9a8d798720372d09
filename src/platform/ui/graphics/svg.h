// Vector artwork.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QRectF>

class QPainter;

// Draws the document as large as fits the box, centred, with `color` for its "currentColor". Throws
// UnsupportedFormatException if it is no SVG.
void drawSvg(QPainter& painter, const QByteArray& document, const QRectF& box, const QColor& color = Qt::black);
