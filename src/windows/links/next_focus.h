// Tab in a text area of either window, which hands the focus to the controller of the screen it shows.
#pragma once

class ScreenWindow;

namespace imUI {

// Moves the focus on from that tab position, on the screen that the window shows.
void imSetNextFocus(int tabPosition, const ScreenWindow& window);

} // namespace imUI
