// The program's four menu bars. Each is built on the first request, in the language of that moment, and shared by all
// windows that show it. A bar only holds items: a window answers them by name and enables them in MenuBarSelected.
#pragma once

#include "core/modules.h"
#include "platform/ui/menus/menu_item.h"

Ref<DesktopMenuBar> MenuBarMain();
Ref<DesktopMenuBar> MenuBarLink();
Ref<DesktopMenuBar> MenuBarScript();
Ref<DesktopMenuBar> MenuBarLogin();

// For each bar that has the Script and View menus, when it is about to be used: lists the open script windows, and
// enables the script managers for those who may use them.
void updateScriptItems(DesktopMenuItem& menuBar);

// The item of the module submenu, in the main bar's View menu and the link bar's Window menu, that turns to the module,
// as "ViewModulEvents".
QString moduleItemName(imModul module);
