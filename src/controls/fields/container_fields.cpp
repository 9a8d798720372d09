#include "controls/fields/container_fields.h"

#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "core/modules.h"
#include "platform/base/text.h"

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
    if (imUI::isLayouting())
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

void imPagePanel::MarkTopPanelOverlays()
{
    const auto window = Window().as<ScreenWindow>();
    if (!imUI::isLayouting() || !window || window->screenRoot().get() != this)
        return;
    // On the main window a module's list page counts as its screen too.
    const ModuleInfo* module = window->isMain() ? moduleByPage(SelectedPanelIndex()) : nullptr;
    for (const auto& overlay : window->overlays())
        overlay->IsOnTopPanel =
            module ? text::same(overlay->imModul, module->word) : window->pageOf(*overlay) == SelectedPanelIndex();
    for (const auto& overlay : window->containerOverlays())
        if (overlay->Parent().get() == this)
            overlay->IsOnTopPanel = overlay->PanelIndex() == SelectedPanelIndex();
}

void imContainerControl::applyLook(const imUI::imField& field)
{
    SetAllowFocusRing(field.UseFocusRing);
}
