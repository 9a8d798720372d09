// What the items of the main menu bar and of the main window's pop-up menus do, and when they can be chosen.
#pragma once

class WindowMainClass;

// Gives the window its menu bar, the handlers of the bar's and the pop-ups' items, and the enabling (which ends with
// the window's imApplyMainDataMenuState). Once, when the window is made.
void installMainMenus(WindowMainClass& window);
