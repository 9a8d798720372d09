// What the main window shows: which module, its list or one record, the room above its boxes and its colours. All of
// these need the main window; where its boxes lie is its own (windows/main/window_layout.h). Its toolbar is brought up
// to date by windows/shell/toolbar/main_toolbar.h.
#pragma once

#include "core/app/ui_constants.h"

namespace imUI {

// Shows the page and the folder trees of the module on that tab of the data box, which must be the active tab already.
// An index without a tab shows the addresses, and activates their tab.
void imSetDataBoxView(int tabIndex);
// Empties the fields, lists, linked folders and linked lists of all modules.
void imClearData(bool refreshToolbar);

// The room above the boxes. A new height lays the window out again.
int imToolbarHeight();
void SetimToolbarHeight(int height);

// Applies imColorSchemeIdx to the drawn toolbar and the splitters.
void imToolbarColorChange();

} // namespace imUI
