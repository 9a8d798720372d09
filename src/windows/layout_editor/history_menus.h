// Undo and Redo of the Edit menu, which in layout mode move through the layout history, and the items whose state the
// history decides. Both windows that design screens use them; outside layout mode Undo and Redo are left to the
// focused text.
#pragma once

class DesktopMenuItem;
class DesktopWindow;

namespace imScreenEditor {

void addHistoryMenuHandlers(DesktopWindow& window);
// For the window's MenuBarSelected; in layout mode only.
void enableHistoryItems(const DesktopMenuItem& menuBar);

} // namespace imScreenEditor
