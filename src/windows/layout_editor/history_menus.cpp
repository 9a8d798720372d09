#include "windows/layout_editor/history_menus.h"

#include "controls/state/edit_state.h"
#include "platform/ui/menus/menu_item.h"
#include "windows/layout_editor/layout_history.h"

namespace imScreenEditor {

void enableHistoryItems(const DesktopMenuItem& menuBar)
{
    if (!imUI::isLayouting())
        return;
    const auto edit = menuBar.find("EditMenu");
    edit->SetVisible(true);
    edit->SetEnabled(true);
    menuBar.find("AdminModifyScreenLayoutSave")->SetEnabled(imHistoryCanSave());
}

} // namespace imScreenEditor
