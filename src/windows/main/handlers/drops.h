// The data box as a drop target, for the fields of a detail screen that cover it.
#pragma once

class DragItem;
class WindowMainClass;

namespace mainWindow {

bool dataBoxRefuses(const WindowMainClass& window, const DragItem& drag);
// Whether the drop was taken.
bool dropOnDataBox(WindowMainClass& window, DragItem& drag);

} // namespace mainWindow
