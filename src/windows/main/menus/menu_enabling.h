// Which items of the main menu bar can be chosen. It runs before a menu opens and before a shortcut fires, when every
// item that has a handler has just been enabled.
#pragma once

class WindowMainClass;

void enableMainMenus(WindowMainClass& window);
