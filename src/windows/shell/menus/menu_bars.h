// The program's four menu bars. Each is built on the first request, in the language of that moment, and shared by all
// windows that show it. A bar only holds items: a window answers them by name and enables them in MenuBarSelected.
#pragma once

#include "core/modules.h"
#include "platform/ui/menus/menu_item.h"

// The items that the bars are built of and the windows answer, declared in menu_items.def.
enum class MenuItem {
#define MENU_ITEM(name) name,
#include "windows/shell/menus/menu_items.def"
#undef MENU_ITEM
};

// The item's name, as "FileNew", which a window answers and a script finds it by.
QString nameOf(MenuItem item);
// The item of the bar, nil where the bar has none.
Ref<DesktopMenuItem> itemOf(const DesktopMenuItem& bar, MenuItem item);

Ref<DesktopMenuBar> MenuBarMain();
Ref<DesktopMenuBar> MenuBarLink();
Ref<DesktopMenuBar> MenuBarScript();
Ref<DesktopMenuBar> MenuBarLogin();

// For each bar that has the Script and View menus, when it is about to be used: lists the open script windows, and
// enables the script managers for those who may use them.
void updateScriptItems(DesktopMenuItem& menuBar);

// A module's items: the one of the module submenu, in the main bar's View menu and the link bar's Window menu, that
// turns to the module, as ViewModulEvents; those of the main bar's Admin menu that export and import its layout; and
// those of the main toolbar's pop-ups that switch the window to it and search in it, as ModulEvents and SearchEvents.
struct ModuleItems {
    MenuItem view;
    MenuItem exportLayout;
    MenuItem importLayout;
    MenuItem switchTo;
    MenuItem searchIn;
};
const ModuleItems& moduleItems(imModul module);
