// What the contextual menus of layout mode share in the main window and the link window.
#pragma once

#include <QString>

class DesktopMenuItem;
class ScreenWindow;

namespace imPopUp {

// In layout mode, appends an item "ModifyScreenLayoutSelectOne" with the name of each field that a screen shows.
void imPopupSelectOverlay(DesktopMenuItem& menu, const ScreenWindow& window, const QString& modul);

} // namespace imPopUp
