/*
 * In layout mode, opens up the Edit menu and lets the layout history decide whether saving is
 * offered; outside it the menu bar is left as it was.
 */
#include "windows/layout_editor/history_menus.h"

#include "controls/state/edit_state.h"
#include "platform/ui/menus/menu_item.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/shell/menus/menu_bars.h"

namespace imScreenEditor {

void enableHistoryItems(const DesktopMenuItem& menuBar)
{
    if (!imUI::isLayouting())
        return;
    const auto edit = itemOf(menuBar, MenuItem::EditMenu);
    edit->SetVisible(true);
    edit->SetEnabled(true);
    itemOf(menuBar, MenuItem::AdminModifyScreenLayoutSave)->SetEnabled(imHistoryCanSave());
}

} // namespace imScreenEditor
