// Starting to edit or insert a record of a module in the data box. The colours and the enabled fields that show the
// mode are those of windows/state/control_enabling.h, which also says how the mode ends.
#pragma once

#include "core/modules.h"

namespace imUI {

// These start the mode and show it, or do nothing if the edit state refuses.
void imSwitchDataBoxToEditmode(imModul module);
void imSwitchDataBoxToInsertMode(imModul module);

} // namespace imUI
