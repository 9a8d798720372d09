// The items of a menu bar whose state the layout history decides: the Edit menu, whose Undo and Redo step through the
// history in layout mode (ScreenWindow::edit), and saving the layout, which a busy or broken history refuses. Both
// windows that design screens use it.
#pragma once

class DesktopMenuItem;

namespace imScreenEditor {

// For the window's MenuBarSelected; in layout mode only.
void enableHistoryItems(const DesktopMenuItem& menuBar);

} // namespace imScreenEditor
