// A line across a detail area that the user drags in layout mode. The strip around it is its grip; its owner paints it.
#pragma once

#include "platform/ui/controls/canvas.h"

class imLineCanvas : public DesktopCanvas {
public:
    static constexpr int kThickness = 3;

    explicit imLineCanvas(Qt::Orientation orientation);

    const Qt::Orientation orientation;

    // Its top if it is horizontal, else its left.
    int position() const { return isHorizontal() ? Top() : Left(); }
    // Stretches it over `span`, which it then follows when its owner is resized.
    void place(const QRect& span, int position);
    void moveTo(int position);
    // Takes it to a point of its owner, unless that is near an edge of `area` or beyond.
    void dragTo(QPoint point, const QRect& area);
    // Draws a part of the line, measured along it.
    void drawLine(Graphics& g, int from, int to, const QColor& color) const;
    int length() const { return isHorizontal() ? Width() : Height(); }

    // Outside layout mode a line that is still there hides as soon as the pointer enters it.
    void onMouseEnter() override;
    // A line that is not drawn is offered a press first, and what it leaves goes on to what lies beneath it.
    void SetSeeThrough(bool seeThrough) { m_seeThrough = seeThrough; }

protected:
    MouseRole mouseRole() const override;

private:
    bool isHorizontal() const { return orientation == Qt::Horizontal; }

    bool m_seeThrough = false;
};
