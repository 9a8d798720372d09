// What lies behind the designed screen of the link window: a ground that tells whether the link is being edited, and
// shadows along its edges. In layout mode these are the rulers, and there are a grid and guides.
#pragma once

#include "platform/ui/controls/canvas.h"

#include <memory>

class LayoutGuides;
class imCanvasShadow;

class LinkBackdrop : public DesktopCanvas {
public:
    LinkBackdrop();
    ~LinkBackdrop() override;

    // Once, before the window opens.
    void addRulers();

    // The positions of the guides count from the backdrop's top left corner.
    void loadGuides(const QString& horizontal, const QString& vertical);
    QString guidePositions(Qt::Orientation orientation) const;
    void removeGuides();

    void onPaint(Graphics& g) override;

protected:
    void sizeChanged() override;

private:
    void placeRulers();

    // By imCanvasShadow::Side.
    std::vector<Ref<imCanvasShadow>> m_rulers;
    std::unique_ptr<LayoutGuides> m_guides;
};
