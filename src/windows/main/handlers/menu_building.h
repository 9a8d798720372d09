// Small steps from which the contextual menus of the boxes are built. An item that is added by its name alone, with
// DesktopMenuItem::addItem, runs the window's menu command of that name.
#pragma once

#include "platform/ui/menus/menu_item.h"

#include <functional>

class DesktopListBox;
class WindowMainClass;

namespace mainWindow {

// An item with an action of its own.
Ref<DesktopMenuItem> addAction(DesktopMenuItem& menu, const QString& text, const MenuName& name,
                               std::function<void()> action);
// A separator, unless the menu is empty or ends with one.
void startGroup(DesktopMenuItem& menu);

// The boxes have no menus while something is being edited or the link window is shown.
bool offersMenus(const WindowMainClass& window);
// Makes a contextual click on a cell show the menu that `build` fills, and leave the selection as it is.
void setCellMenu(WindowMainClass& window, DesktopListBox& list, std::function<void(DesktopMenuItem&)> build);

} // namespace mainWindow
