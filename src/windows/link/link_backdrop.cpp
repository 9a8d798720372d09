/*
 * Paints the background of the link screen and keeps four edge strips, which serve as shadows or
 * rulers, along the visible area. addRulers has to run before guides are loaded, read or removed,
 * because those methods use m_guides unchecked. Placement follows both size changes and painting,
 * and the modes in imUI decide what is painted and how the strips behave.
 */
#include "windows/link/link_backdrop.h"

#include "controls/chrome/canvas_shadow.h"
#include "controls/chrome/painting.h"
#include "controls/state/edit_state.h"
#include "core/app/ui_constants.h"
#include "core/pictures/pictures.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/window/control_host.h"
#include "windows/shell/boxes/data/layout_guides.h"

using Side = imCanvasShadow::Side;

LinkBackdrop::LinkBackdrop() = default;
// Defined here, where LayoutGuides is complete, as the unique pointer needs that to delete it.
LinkBackdrop::~LinkBackdrop() = default;

void LinkBackdrop::addRulers(const Ref<DesktopControl>& viewport, std::function<QRect()> visibleArea)
{
    m_visibleArea = std::move(visibleArea);
    m_guides = std::make_unique<LayoutGuides>(*Owner(), m_visibleArea);
    // The order must match the values of Side, since rulerFrame uses them as indexes into
    // m_rulers.
    const std::pair<Side, const char*> rulers[] = {{Side::above, "imCvShadowTop"},
                                                   {Side::below, "imCvShadowBottom"},
                                                   {Side::left, "imCvShadowLeft"},
                                                   {Side::right, "imCvShadowRight"}};
    for (const auto& [side, name] : rulers) {
        m_rulers.push_back(Owner()->add<imCanvasShadow>({.name = name, .parent = viewport}, side));
        m_guides->addRuler(*m_rulers.back());
    }
}

void LinkBackdrop::loadGuides(const QString& horizontal, const QString& vertical)
{
    removeGuides();
    // Loading and guidePositions pass the same origin, the backdrop's top left corner, so that
    // stored positions fit when read back.
    m_guides->load(horizontal, vertical, Bounds().topLeft());
}

QString LinkBackdrop::guidePositions(Qt::Orientation orientation) const
{
    return m_guides->positions(orientation, Bounds().topLeft());
}

void LinkBackdrop::removeGuides()
{
    m_guides->removeAll();
}

void LinkBackdrop::sizeChanged()
{
    DesktopCanvas::sizeChanged();
    if (isOpen())
        placeRulers();
}

void LinkBackdrop::placeRulers()
{
    // Painting may come before addRulers, when there is nothing to place.
    if (!m_guides)
        return;
    const QRect visible = m_visibleArea();
    for (const auto& ruler : m_rulers) {
        QRect strip = visible;
        switch (ruler->Placement) {
        case Side::above: strip.setHeight(ruler->Height()); break;
        // Moving the top keeps the bottom edge: with a top of 100, a height of 600 and a ruler of
        // 15, the strip starts at 685 and is 15 high.
        case Side::below: strip.setTop(visible.top() + visible.height() - ruler->Height()); break;
        case Side::left: strip.setWidth(ruler->Width()); break;
        case Side::right: strip.setLeft(visible.left() + visible.width() - ruler->Width()); break;
        }
        ruler->SetBounds(strip);
        ruler->SetVisible(!imUI::isEditingLink());
        // A mere shadow must not keep the mouse from the fields near the edge.
        ruler->SetPassesMouse(!imUI::isLayouting());
    }
    m_guides->followArea();
}

QMargins LinkBackdrop::rulerFrame() const
{
    // Without rulers to show, the frame takes no room; the test for an empty list also protects
    // the indexing below.
    if (m_rulers.empty() || !imUI::isLayouting() || !imUI::imLayoutShowRuler || imUI::isEditingLink())
        return {};
    const auto ruler = [this](Side side) { return m_rulers[std::size_t(side)]; };
    return {ruler(Side::left)->Width(), ruler(Side::above)->Height(), ruler(Side::right)->Width(),
            ruler(Side::below)->Height()};
}

void LinkBackdrop::onPaint(Graphics& g)
{
    if (imUI::isEditingLink()) {
        g.SetDrawingColor(imUI::imWindowLinkingBackgroundColor);
        g.FillRectangle(0, 0, Width(), Height());
    } else {
        imUI::fillTiled(g, pictures::named("bg03"));
    }
    if (imUI::isLayouting() && imUI::imLayoutShowGridlines)
        imUI::drawLayoutGrid(g, QColor(0xCCCCCC));
    // Whoever changes the mode only asks for a repaint.
    placeRulers();
}
