// Which items of the main menu bar can be chosen. It runs before a menu opens and before a shortcut fires, when every
// item that has a handler has just been enabled.
#pragma once

#include "core/modules.h"

class DesktopMenuItem;
class MainWindowFace;

void enableMainMenus(MainWindowFace& window);

// For each bar that has these menus, when it is about to be used: lists the open script windows, and enables the
// script managers for those who may use them.
void updateScriptItems(DesktopMenuItem& menuBar);

// "ExportModulAddress" to "ExportModulLocation".
QString exportItemName(imModul module);
