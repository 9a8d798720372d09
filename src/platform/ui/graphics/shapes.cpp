/*
 * Draws each mark between a save and a restore, so that the caller's pen, brush and transform come
 * back unchanged.
 */
#include "platform/ui/graphics/shapes.h"

#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"

#include <QPainter>

#include <numbers>

void shapes::drawChevron(Graphics& g, QPointF centre, Qt::ArrowType direction)
{
    // Clockwise turns from an arrow pointing down: one makes it point left. Any other value,
    // Qt::NoArrow included, stays pointing down.
    const int quarterTurns = direction == Qt::LeftArrow    ? 1
                             : direction == Qt::UpArrow    ? 2
                             : direction == Qt::RightArrow ? 3
                                                           : 0;
    QPainterPath pointingDown;
    pointingDown.addPolygon(QPolygonF({{-3, -1.5}, {0, 1.5}, {3, -1.5}}));

    g.SaveState();
    // Moving before rotating makes the arrow turn about its own centre, not the context's origin.
    g.Translate(centre.x(), centre.y());
    g.Rotate(quarterTurns * std::numbers::pi / 2);
    g.SetPenSize(1.4);
    g.DrawPath(pointingDown);
    g.RestoreState();
}

void shapes::drawFocusFrame(QPainter& painter, const QRect& area)
{
    drawFocusFrame(painter, area, SystemColors::HighlightColor());
}

void shapes::drawFocusFrame(QPainter& painter, const QRect& area, const QColor& color)
{
    constexpr double kHalf = kFocusFrameWidth / 2.0;
    painter.save();
    painter.setPen(QPen(color, kFocusFrameWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen paints to both sides of its path. For an area from 0 to 20 the path runs from 1 to 19,
    // so the stroke covers 0 to 2 and 18 to 20.
    painter.drawRect(QRectF(area).adjusted(kHalf, kHalf, -kHalf, -kHalf));
    painter.restore();
}
