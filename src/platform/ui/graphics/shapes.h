// Small marks that several controls draw, in the context's colour.
#pragma once

#include <QPointF>

class QColor;

class Graphics;
class QPainter;
class QRect;

namespace shapes {

// An open arrow head, for expanders, sort marks and menu buttons.
void drawChevron(Graphics& g, QPointF centre, Qt::ArrowType direction);

// The frame in the highlight colour by which a control shows that it has the keys, drawn just inside the area; over a
// selected row, in a colour that stands out from the row's fill.
constexpr int kFocusFrameWidth = 2;
void drawFocusFrame(QPainter& painter, const QRect& area);
void drawFocusFrame(QPainter& painter, const QRect& area, const QColor& color);

} // namespace shapes
