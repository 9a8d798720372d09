// What the user's actions in the main window mean. The window's constructor calls each function once, to connect the
// events of one concern. The handlers end with the window's controls, so they refer to the window directly.
#pragma once

#include "core/modules.h"

class WindowMainClass;

namespace mainWindow {

void connectDataBox(WindowMainClass& window);
void connectDataBoxMenus(WindowMainClass& window);
void connectLinkedDataBox(WindowMainClass& window);
void connectLinkBox(WindowMainClass& window);
void connectFolderTrees(WindowMainClass& window);
void connectDrags(WindowMainClass& window);
void connectDrops(WindowMainClass& window);
void connectKeys(WindowMainClass& window);
void connectSplitters(WindowMainClass& window);
void connectDrawnToolbar(WindowMainClass& window);
// Layout mode: the toolbox, drops of new fields, the rubber band over the data box, and Delete.
void connectLayoutEditing(WindowMainClass& window);

// Shows the record that is selected in the data box's list in the detail view. Does nothing without one.
void openSelectedRecord(WindowMainClass& window);
// In the order of the tabs, and round again; the module itself if it is the only one.
imModul nextAvailableModule(imModul module);

} // namespace mainWindow
