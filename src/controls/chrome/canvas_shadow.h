// A strip along one side of a detail area. It shows the area's shadow, or a ruler in layout mode.
#pragma once

#include "platform/ui/controls/canvas.h"

class imCanvasShadow : public DesktopCanvas {
public:
    enum class Side { above, below, left, right };

    // When it opens, it becomes as thick as its shadow.
    explicit imCanvasShadow(Side placement) : Placement(placement) {}

    const Side Placement;
    // The number at which an upright ruler starts: the screens of the main window count from above their tab bar.
    int rulerOffset = 0;
    // How far the area that the rulers frame is scrolled: they number the point of the area that shows beside them.
    void setScrolled(QPoint scrolled);
    // What the ruler reads at a point along its length.
    int numberAt(int position) const;

    // A plain press while the rulers are switched on; the owner makes a guide if it is in layout mode.
    Event<bool(int x, int y)> imRulerMouseDown;

    void onOpening() override;
    void onPaint(Graphics& g) override;
    bool onMouseDown(int x, int y) override;

private:
    bool isUpright() const { return Placement == Side::left || Placement == Side::right; }
    Ref<Picture> shadow() const;
    void paintRuler(Graphics& g) const;
    void paintTick(Graphics& g, int position, double length) const;
    void paintNumber(Graphics& g, int position, int number) const;
    int scrolledAlong() const { return isUpright() ? m_scrolled.y() : m_scrolled.x(); }

    QPoint m_scrolled;
};
