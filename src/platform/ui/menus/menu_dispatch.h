// Enabling menu items, and carrying them out, by their names. Not for use outside the platform layer.
#pragma once

#include "platform/ui/menus/menu_item.h"
#include "platform/ui/window/window.h"

namespace menus {

// Enables the items of the window's bar that something would carry out, then raises MenuBarSelected.
void updateBar(DesktopWindow& window);

// True if a handler took the item or failed on it. `origin` is the control from which a pop-up menu was opened.
bool carryOut(DesktopMenuItem& item, const Ref<DesktopWindow>& window, const Ref<DesktopControl>& origin = {});

// True if the key is the shortcut of an item that can be chosen, which has then been carried out.
bool runShortcut(DesktopWindow& window, const QKeyEvent& event);

} // namespace menus
