// The menu entries with which users run their own scripts. They are read anew, from the session's memory, whenever a
// menu is about to be shown.
#pragma once

#include "controls/state/edit_state.h"
#include "core/modules.h"
#include "platform/ui/menus/menu_item.h"

// Where a menu is shown, and what is shown there now. Each place looks only at the members that concern it.
struct ScriptMenuPlace {
    imUI::imBox box;
    // The module of the data box; for the link window's bar, the one that it links from.
    imModul module = imModul::address;
    // The data box and the tree boxes: the name of the active list or tree.
    QString listName = {};
    // The linked-data box and the link window's bar: the other module of the link.
    imModul linkedModule = imModul::address;
};

// Runs a stored script when it is chosen: as a script of the main window, wherever the menu is.
class imScriptMenuItem : public DesktopMenuItem {
public:
    imScriptMenuItem(const QString& caption, QString guid);

    bool onMenuItemSelected() override;

    const QString GUID;
};

namespace imPopUp {

// Appends the entry of the menu editor, for those who may use it, and then the folders and entries that the user may
// see. Nothing while the main window is minimised.
void imContextMenuScripts(DesktopMenuItem& menu, const ScriptMenuPlace& place, bool separatorBeforeEditor);
// Takes from the menu "ScriptMenu" of a menu bar what was appended to its three fixed items.
void imMenuScript_DynamicMenusRemove(DesktopMenuItem& menuBar);

} // namespace imPopUp
