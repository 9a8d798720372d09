/*
 * Draws three decorations, each on a plain widget that hands its painting back to the control's
 * paint(). The setters store a property and ask for a repaint only if it differs from the old one.
 * Sizes, system colours and the usable state are read anew at each painting, so nothing computed
 * from them is kept.
 */
#include "platform/ui/controls/shapes.h"

#include "platform/ui/controls/widget_support.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"

#include <QPainter>

DesktopSeparator::DesktopSeparator() : DesktopControl(new PaintedWidget, {})
{
    PaintedWidget::paintWith(*this, [this](QPainter& painter) { paint(painter); });
}

void DesktopSeparator::paint(QPainter& painter)
{
    // One pixel thick, in the middle of the shorter side: 100 by 5 gives a line at y = 2. A square
    // gets a horizontal line.
    const QRect line = Width() >= Height() ? QRect(0, Height() / 2, Width(), 1) : QRect(Width() / 2, 0, 1, Height());
    painter.fillRect(line, SystemColors::FrameColor());
}

DesktopRectangle::DesktopRectangle() : DesktopControl(new PaintedWidget, {})
{
    PaintedWidget::paintWith(*this, [this](QPainter& painter) { paint(painter); });
}

void DesktopRectangle::SetFillColor(const QColor& color)
{
    // std::exchange stores the new value and returns the old one, so the property is up to date
    // before the repaint is asked for.
    if (std::exchange(m_fill, color) != color)
        Refresh();
}

void DesktopRectangle::SetBorderColor(const QColor& color)
{
    if (std::exchange(m_border, color) != color)
        Refresh();
}

void DesktopRectangle::SetBorderThickness(double thickness)
{
    if (std::exchange(m_thickness, thickness) != thickness)
        Refresh();
}

void DesktopRectangle::SetCornerWidth(double width)
{
    if (std::exchange(m_corner.rwidth(), width) != width)
        Refresh();
}

void DesktopRectangle::SetCornerHeight(double height)
{
    if (std::exchange(m_corner.rheight(), height) != height)
        Refresh();
}

void DesktopRectangle::paint(QPainter& painter)
{
    Graphics graphics(painter, QSizeF(widget()->size()));
    // The fill comes first so that the border lies on top of it. A thickness of 0 or less leaves
    // the fill alone.
    graphics.SetDrawingColor(m_fill);
    graphics.FillRoundRectangle(0, 0, Width(), Height(), CornerWidth(), CornerHeight());
    if (m_thickness <= 0)
        return;
    graphics.SetDrawingColor(m_border);
    graphics.SetPenSize(m_thickness);
    graphics.DrawRoundRectangle(0, 0, Width(), Height(), CornerWidth(), CornerHeight());
}

PopupArrow::PopupArrow() : DesktopControl(new PaintedWidget, {})
{
    PaintedWidget::paintWith(*this, [this](QPainter& painter) { paint(painter); });
}

void PopupArrow::SetFacingDirection(FacingDirections direction)
{
    if (std::exchange(m_direction, direction) != direction)
        Refresh();
}

void PopupArrow::paint(QPainter& painter)
{
    // In the order of FacingDirections, which must stay the same: East, West, North, South.
    // QPainter turns clockwise, so 270 points up.
    constexpr double kDegrees[] = {0, 180, 270, 90};
    const double reach = std::min(Width(), Height()) / 2.0;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(QRectF(widget()->rect()).center());
    painter.rotate(at(kDegrees, int(m_direction)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(isUsable() ? SystemColors::TextColor() : SystemColors::DisabledTextColor());
    // Drawn facing east around the centre, as tall as the shorter side and half as wide: in 16 by
    // 10 pixels it is 5 wide and 10 high.
    painter.drawPolygon(QPolygonF({{-reach / 2, -reach}, {reach / 2, 0}, {-reach / 2, reach}}));
}
