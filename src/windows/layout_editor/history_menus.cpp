#include "windows/layout_editor/history_menus.h"

#include "controls/state/edit_state.h"
#include "platform/ui/menus/menu_item.h"
#include "platform/ui/window/window.h"
#include "windows/layout_editor/layout_history.h"

namespace imScreenEditor {

void addHistoryMenuHandlers(DesktopWindow& window)
{
    window.AddMenuHandler("EditUndo", [] {
        if (!imUI::isLayouting())
            return false;
        imHistoryUndo();
        return true;
    });
    window.AddMenuHandler("EditRedo", [] {
        if (!imUI::isLayouting())
            return false;
        imHistoryRedo();
        return true;
    });
}

void enableHistoryItems(const DesktopMenuItem& menuBar)
{
    if (!imUI::isLayouting())
        return;
    const auto edit = menuBar.find("EditMenu");
    edit->SetVisible(true);
    edit->SetEnabled(true);
    menuBar.find("EditUndo")->SetEnabled(imHistoryCanUndo());
    menuBar.find("EditRedo")->SetEnabled(imHistoryCanRedo());
    menuBar.find("AdminModifyScreenLayoutSave")->SetEnabled(imHistoryCanSave());
}

} // namespace imScreenEditor
