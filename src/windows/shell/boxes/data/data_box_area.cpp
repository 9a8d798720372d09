// The data box's detail area: its background, scrolling, shadows and guides.
#include "windows/shell/boxes/data/data_box.h"

#include "controls/chrome/canvas_shadow.h"
#include "controls/chrome/painting.h"
#include "controls/fields/container_fields.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/db/session/session.h"
#include "core/pictures/pictures.h"
#include "core/settings/global_preferences.h"
#include "platform/ui/graphics/graphics.h"
#include "windows/shell/boxes/data/detail_scroller.h"
#include "windows/shell/boxes/data/layout_guides.h"

#include <algorithm>

namespace {

using Side = imCanvasShadow::Side;

// The strip along one side of the area, as thick as the shadow is.
QRect stripFor(const imCanvasShadow& shadow, const QRect& area)
{
    QRect strip = area;
    switch (shadow.Placement) {
    case Side::above: strip.setHeight(shadow.Height()); break;
    case Side::below: strip.setTop(area.bottom() + 1 - shadow.Height()); break;
    case Side::left: strip.setWidth(shadow.Width()); break;
    case Side::right: strip.setLeft(area.right() + 1 - shadow.Width()); break;
    }
    return strip;
}

bool showsGrid()
{
    const auto window = ScreenWindow::main();
    return imUI::isLayouting() && imUI::imLayoutShowGridlines && !(window && window->imWindowLinkIsVisible);
}

} // namespace

void imDataBox::addShadows()
{
    constexpr const char* kNames[] = {"imCvShadowTop", "imCvShadowBottom", "imCvShadowLeft", "imCvShadowRight"};
    for (const Side side : {Side::above, Side::below, Side::left, Side::right}) {
        const auto shadow = add<imCanvasShadow>({.name = kNames[int(side)], .visible = false}, side);
        shadow->rulerOffset = imTitleBarHeight;
        m_guides->addRuler(*shadow);
        m_shadows[int(side)] = shadow;
    }
    // The rulers and guides go with the screen that they measure.
    m_scroller->pageMoved = [this](QPoint scrolled) {
        for (const auto& shadow : m_shadows)
            shadow->setScrolled(scrolled);
        m_guides->scrollTo(scrolled);
    };
}

void imDataBox::imResetDetailWidths()
{
    m_scroller->forgetFields();
}

void imDataBox::imRegisterDetailWidthField(const Ref<imUI::imField>& field)
{
    m_scroller->registerField(field);
}

void imDataBox::imHandleScrollBars()
{
    m_scroller->setFrame(rulerFrame());
    m_scroller->arrange();
    imPaintShadow();
}

// While the rulers are drawn, a screen that scrolls keeps clear of them. The shadows lie over its edges, as always.
QMargins imDataBox::rulerFrame() const
{
    if (!showsFrame() || !imUI::isLayouting() || !imUI::imLayoutShowRuler)
        return {};
    return {m_shadows[int(Side::left)]->Width(), m_shadows[int(Side::above)]->Height(),
            m_shadows[int(Side::right)]->Width(), m_shadows[int(Side::below)]->Height()};
}

bool imDataBox::showsFrame() const
{
    return !m_isListView && !imUI::isEditingRecord();
}

Qt::Orientations imDataBox::visibleScrollBars() const
{
    return m_scroller->visibleBars();
}

QRect imDataBox::detailViewport() const
{
    return m_scroller->viewport();
}

void imDataBox::revealFocused(const DesktopControl& focused, FocusCause cause)
{
    const auto chain = focused.withAncestors();
    const DesktopControl* pages = PagePanelTop.get();
    const auto onPages = [pages](const Ref<DesktopControl>& each) { return each.get() == pages; };
    if (cause != FocusCause::keys || m_isListView || std::ranges::none_of(chain, onPages))
        return;
    const auto inBox = [this](const DesktopControl& control) {
        return QRect(control.originInWindow() - originInWindow(), control.Bounds().size());
    };
    // A field comes with its label: a screen narrower than the two would show the field and cut its label off.
    QRect area = inBox(focused);
    if (const DesktopControl* label = focused.accessibleLabel();
        label && label->isShown() && std::ranges::any_of(label->withAncestors(), onPages))
        area |= inBox(*label);
    m_scroller->reveal(area);
}

QPoint imDataBox::detailScrollOffset() const
{
    return m_scroller->scrolled();
}

void imDataBox::imMouseWheel(int deltaX, int deltaY)
{
    m_scroller->scrollBy(deltaX, deltaY);
}

bool imDataBox::onMouseWheel(int, int, int deltaX, int deltaY)
{
    imMouseWheel(deltaX, deltaY);
    return false;
}

void imDataBox::onResized()
{
    imHandleScrollBars();
    ModuleTabBox::onResized();
}

void imDataBox::imPaintShadow()
{
    // The mode or the ruler switch may have changed since the last arrangement, and with it the room for the rulers.
    if (m_scroller->setFrame(rulerFrame()))
        m_scroller->arrange();
    const bool shown = showsFrame();
    for (const auto& shadow : m_shadows) {
        if (shown)
            shadow->SetBounds(stripFor(*shadow, m_scroller->viewport()));
        shadow->SetVisible(shown);
        // A mere shadow must not keep the mouse from the fields near the edge.
        shadow->SetPassesMouse(!imUI::isLayouting());
    }
}

void imDataBox::imRefreshShadow()
{
    for (const auto& shadow : m_shadows)
        shadow->Refresh();
}

void imDataBox::imLayoutLoadGuides()
{
    if (imUI::isLayouting())
        m_guides->load(imDB::imGlobalPrefs->LayoutGuidesWindowMainHorizontal,
                       imDB::imGlobalPrefs->LayoutGuidesWindowMainVertical);
}

void imDataBox::onPaint(Graphics& g)
{
    paintBackground(g);
    ModuleTabBox::onPaint(g);
    if (showsGrid())
        imUI::drawLayoutGrid(g, {230, 230, 230});
    // Whoever changes the mode only asks for a repaint.
    imPaintShadow();
}

void imDataBox::paintBackground(Graphics& g) const
{
    if (App().imFlatView()) {
        g.SetDrawingColor(imUI::imDataboxBackgroundColor);
        g.FillRectangle(0, 0, Width(), Height());
        return;
    }
    imUI::fillTiled(g, pictures::named("bg04"));
}
