#include "controls/fields/container_fields.h"

#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "core/modules.h"
#include "platform/base/text.h"
#include "platform/ui/input/mouse.h"

void imGroupBox::applyLook(const imUI::imField& field)
{
    SetCaption(field.Caption);
}

void imGroupBox::onDropObject(DragItem& item, int action)
{
    if (linkDrops::dropped(*this, item, action) || !imUI::isLayouting())
        return;
    if (const auto window = screenWindow())
        window->dropToolboxEntry(item, action, PanelIndex(), imName);
}

bool imGroupBox::onMouseDown(int x, int y)
{
    // A contextual click that the overlay of a field inside let go of is that field's, for its menu.
    if (imUI::isLayouting() && !IsContextualClick())
        if (const auto window = screenWindow())
            window->layoutContainerPressed(*this);
    return LinkDropField::onMouseDown(x, y);
}

imTabPanel::imTabPanel()
{
    SetTabDefinition("Tab 0\nTab 1");
    AcceptTextDrop();
}

void imTabPanel::ImSetTabs(const QString& captions)
{
    int index = 0;
    for (const QString& caption : text::split(captions, "*")) {
        if (index < PanelCount())
            SetCaptionAt(index, caption);
        else
            AddPanel(caption);
        ++index;
    }
}

void imTabPanel::applyLook(const imUI::imField& field)
{
    ImSetTabs(field.FieldNames);
}

void imTabPanel::onPanelChanged()
{
    if (imUI::isLayouting())
        if (const auto window = screenWindow())
            window->screenRoot()->MarkTopPanelOverlays();
    Field::onPanelChanged();
}

namespace {

// Whether every panel box page and tab between the control and the screen's root shows the page the control, or the
// container around it, lies on.
bool liesOnShownPages(const DesktopControl& control, const DesktopControl& root)
{
    const auto chain = control.withAncestors();
    for (size_t inner = 0; inner + 1 < chain.size() && chain[inner + 1].get() != &root; ++inner) {
        const auto* pages = dynamic_cast<const DesktopPagePanel*>(chain[inner + 1].get());
        if (pages && chain[inner]->PanelIndex() != pages->SelectedPanelIndex())
            return false;
    }
    return true;
}

} // namespace

void imPagePanel::MarkTopPanelOverlays()
{
    const auto window = Window().as<ScreenWindow>();
    if (!imUI::isLayouting() || !window || window->screenRoot().get() != this)
        return;
    // On the main window a module's list page counts as its screen too.
    const ModuleInfo* module = window->isMain() ? moduleByPage(SelectedPanelIndex()) : nullptr;
    const auto onShownScreen = [&](const LayoutOverlay& overlay) {
        return (module ? text::same(overlay.imModul, module->word) : window->pageOf(overlay) == SelectedPanelIndex()) &&
               liesOnShownPages(overlay, *this);
    };
    // A field on a page that is not shown is neither selected with the others nor moved or deleted with them.
    for (const auto& overlay : window->overlays())
        overlay->IsOnTopPanel = onShownScreen(*overlay);
    for (const auto& overlay : window->containerOverlays())
        overlay->IsOnTopPanel =
            overlay->Parent().get() == this ? overlay->PanelIndex() == SelectedPanelIndex() : onShownScreen(*overlay);
}

void imContainerControl::applyLook(const imUI::imField& field)
{
    SetAllowFocusRing(field.UseFocusRing);
}
