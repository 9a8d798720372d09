// Controls that only decorate: separator, rectangle and pop-up arrow.
#pragma once

#include "platform/ui/controls/control.h"

#include <QColor>

class QPainter;

// A line along the longer side.
class DesktopSeparator : public DesktopControl {
public:
    DesktopSeparator();

private:
    void paint(QPainter& painter);
};

class DesktopRectangle : public DesktopControl {
public:
    DesktopRectangle();

    QColor FillColor() const { return m_fill; }
    void SetFillColor(const QColor& color);
    QColor BorderColor() const { return m_border; }
    void SetBorderColor(const QColor& color);
    double BorderThickness() const { return m_thickness; }
    void SetBorderThickness(double thickness);
    // The diameters of the rounded corners.
    double CornerWidth() const { return m_corner.width(); }
    double CornerHeight() const { return m_corner.height(); }
    void SetCornerWidth(double width);
    void SetCornerHeight(double height);

protected:
    void showUsable(bool) override {}

private:
    void paint(QPainter& painter);

    QColor m_fill = Qt::white;
    QColor m_border = Qt::black;
    double m_thickness = 1;
    QSizeF m_corner = {0, 0};
};

// A small triangle whose MouseDown opens a menu.
class PopupArrow : public DesktopControl {
public:
    enum class FacingDirections { East, West, North, South };

    PopupArrow();

    void SetFacingDirection(FacingDirections direction);

private:
    void paint(QPainter& painter);

    FacingDirections m_direction = FacingDirections::East;
};
