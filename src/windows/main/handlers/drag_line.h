// The dotted line that follows a linking drag from the press to the pointer.
#pragma once

#include "windows/main/handlers/line_drawer.h"

class WindowMainClass;

namespace mainWindow {

// Makes every press on the control the start of a line, and every release its end.
void startDragLinesIn(WindowMainClass& window, DesktopControl& control, imLineDrawer::Box box);
void startDragLine(WindowMainClass& window, imLineDrawer::Box box);
// Nothing for a drag that carries neither records nor a folder, nor while anything is being edited. Over the detail
// pages a link being edited does not stop the line, only a record or the layout being edited.
void drawDragLine(WindowMainClass& window, DragItem& drag, imLineDrawer::Box over, bool overDetailPages = false);
// The same whatever the drag carries and whatever is being edited.
void pointDragLine(WindowMainClass& window, imLineDrawer::Box over);
void hideDragLine(WindowMainClass& window);

} // namespace mainWindow
