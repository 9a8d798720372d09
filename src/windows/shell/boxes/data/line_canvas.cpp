/*
 * Implements a thin strip that lies across its owner, moves only at right angles to its length and
 * draws a line along its middle. The changes of position made here end in place(), which sets
 * locks and bounds together.
 */
#include "windows/shell/boxes/data/line_canvas.h"

#include "controls/state/edit_state.h"
#include "core/app/ui_constants.h"
#include "platform/ui/graphics/graphics.h"

imLineCanvas::imLineCanvas(Qt::Orientation orientation) : orientation(orientation)
{
    SetMouseCursor(isHorizontal() ? MouseCursor::ArrowNorthSouth : MouseCursor::ArrowEastWest);
}

void imLineCanvas::place(const QRect& span, int position)
{
    // Locked to both ends of its length, the line stretches with its owner, while its position
    // from the top or left stays the same.
    SetLocks(isHorizontal() ? Lock::LTR : Lock::LTB);
    SetBounds(isHorizontal() ? QRect(span.left(), position, span.width(), kThickness)
                             : QRect(position, span.top(), kThickness, span.height()));
}

void imLineCanvas::moveTo(int position)
{
    // place() reads only the lengthwise part of the rectangle, so the line's own bounds keep its
    // start and length.
    place(Bounds(), position);
}

void imLineCanvas::dragTo(QPoint point, const QRect& area)
{
    constexpr int kMargin = 10;
    const int wanted = isHorizontal() ? point.y() : point.x();
    const int start = isHorizontal() ? area.top() : area.left();
    const int end = start + (isHorizontal() ? area.height() : area.width());
    // A point too near an edge is ignored, not clamped, and the line stays where it was. In an
    // area from 0 to 300 it follows from 11 to 289.
    if (start + kMargin < wanted && wanted < end - kMargin)
        moveTo(wanted);
}

void imLineCanvas::drawLine(Graphics& g, int from, int to, const QColor& color) const
{
    // Of the 3 pixels across the strip, 3 / 2 = 1 is the middle one, counted from 0.
    constexpr int kMiddle = kThickness / 2;
    g.SetPenSize(imUI::imLineCanvasPenWidth);
    g.SetDrawingColor(color);
    if (isHorizontal())
        g.DrawLine(from, kMiddle, to, kMiddle);
    else
        g.DrawLine(kMiddle, from, kMiddle, to);
}

void imLineCanvas::onMouseEnter()
{
    if (!imUI::isLayouting())
        SetVisible(false);
    DesktopCanvas::onMouseEnter();
}

DesktopControl::MouseRole imLineCanvas::mouseRole() const
{
    const MouseRole role = DesktopCanvas::mouseRole();
    // Only a solid role gives way to seeing through; whatever else the base class answers stands.
    return role == MouseRole::Solid && m_seeThrough ? MouseRole::SeeThrough : role;
}
