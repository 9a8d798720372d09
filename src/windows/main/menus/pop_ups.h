// The small menus of the main window's toolbars and title bars. Each opens at a point of the screen, and only while the
// user is browsing the main window. The choice goes by its name (windows/shell/menus/menu_items.def) to the main
// window's menu handlers.
#pragma once

#include "core/modules.h"

#include <QPoint>

namespace imPopUp {

// ModulAddresses to ModulLocations.
void imPopupModul(QPoint at);
// SearchAddresses to SearchLocations, and SearchSettings.
void imPopupSearch(QPoint at);
// ActionPreferences, ActionViewSettingsSave1 to 3, and three items that do nothing.
void imPopupAction(QPoint at);
// PrintHelp (the script reference), and the user's scripts for the module of the data box.
void imPopupPrint(QPoint at, imModul module);
// ToolbarScriptManager, ToolbarScriptHelp, and the user's scripts.
void imPopupScripts(QPoint at, imModul module);

} // namespace imPopUp
