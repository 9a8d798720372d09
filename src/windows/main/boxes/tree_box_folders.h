// What a click on a folder means in the main window: its records are listed in the data box.
#pragma once

#include "windows/shell/boxes/tree_box.h"

namespace mainWindow {

// imTreeBox::imLoadRecords, for the main window's folder trees.
void loadFolderRecords(imTreeBox& box, imModul module);

} // namespace mainWindow
