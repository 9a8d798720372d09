// How the two windows show that a record or a link is being edited: fields are enabled and coloured, and the boxes
// around the data box are shut off.
#pragma once

#include "controls/state/edit_state.h"
#include "core/modules.h"
#include "platform/base/ref.h"

#include <vector>

class FieldControl;

namespace imUI {

// The edit and insert modes of the data box start in windows/records/edit_mode.h, which shows them with these. To end
// one, reset the edit state, then the colour and the boxes.
// Colours the fields of all screens; with `editing` it also enables those of the module and fills the lists of its
// combo boxes anew.
void imSetEditingColor(imModul module, bool editing);
// The same in the link window, if there is one. Without `editing` the fields of all its screens are disabled.
void imSetEditingLinkColor(const LinkKind& kind, bool editing);
// Pass false when editing begins, and true when it ends. Only the data box has other boxes to shut off.
void imDisableOtherBoxesWhileEditOrInsert(imBox box, bool enabled);

// Enables those fields of the module that are editable. It does so once, until clearing the fields resets the flag.
void imSetControlsEnabled(imModul module);
inline PerModule<bool> imCtrlsEnabled{};

// Disables those fields of the module that imSetControlsEnabled enables, and its lists and file boxes, that
// are enabled now, so that what they show stays as it is, and gives them back for imEnableHeldFields to enable.
std::vector<WeakRef<FieldControl>> imHoldEnabledFields(imModul module);
void imEnableHeldFields(const std::vector<WeakRef<FieldControl>>& fields);
// For each kind of link, by its index: the fields of its screen in the link window have been enabled, and the window's
// fields have not been disabled since. A new link window starts with none.
inline std::array<bool, kLinkKindCount> imCtrlsLinkEnabled{};

} // namespace imUI
