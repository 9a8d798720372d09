// What lies behind the designed screen of the link window: a ground that tells whether the link is being edited, and
// shadows along its edges, over the screen. In layout mode these are the rulers, and there are a grid and guides.
#pragma once

#include "platform/ui/controls/canvas.h"

#include <QMargins>

#include <functional>
#include <memory>

class LayoutGuides;
class imCanvasShadow;

class LinkBackdrop : public DesktopCanvas {
public:
    LinkBackdrop();
    ~LinkBackdrop() override;

    // Once, before the window opens. The rulers lie in `viewport`, above the screen, and frame `visibleArea` (in
    // window coordinates), the part of the backdrop that the scroll bars leave.
    void addRulers(const Ref<DesktopControl>& viewport, std::function<QRect()> visibleArea);
    // The rulers and guides follow the visible area.
    void placeRulers();
    // The strips of the visible area that the rulers take while they are drawn, and none otherwise.
    QMargins rulerFrame() const;

    // The positions of the guides count from the backdrop's top left corner.
    void loadGuides(const QString& horizontal, const QString& vertical);
    QString guidePositions(Qt::Orientation orientation) const;
    void removeGuides();

    void onPaint(Graphics& g) override;

protected:
    void sizeChanged() override;

private:
    // By imCanvasShadow::Side.
    std::vector<Ref<imCanvasShadow>> m_rulers;
    std::unique_ptr<LayoutGuides> m_guides;
    std::function<QRect()> m_visibleArea;
};
