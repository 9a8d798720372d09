// Edits of the layout memory that concern containers and list columns: whether a container still holds fields, the
// rename of a container with every field inside it, and the renumbering of a module's list columns.
#pragma once

#include "core/modules.h"
#include "platform/base/ref.h"

#include <QString>

class imContainerOverlay;

namespace imUI {
class imField;
}

namespace imScreenEditor {

// No row of the layout memory, of any window or module, names the panel box under `overlay` as its parent. When some
// do, the user is told that the box must be emptied first. False also when the question cannot be asked.
bool PanelBoxIsEmpty(const imContainerOverlay& overlay);
// The same for a container's name, silently; false for the empty name.
bool PanelBoxIsEmpty(const QString& containerName);

// Gives a panel box, group box or tab panel a new name, and its direct children the new parent name, in the layout
// memory and on the live fields, controls and overlays, as one step of the history. A name in use anywhere in the
// layout, or a container whose own definition or chain of parents is unsound, is refused with a message; a blank name,
// the name of a screen's root or a field that is no container silently. On a failure the layout memory and the live
// objects are put back as they were. True when the container bears the new name afterwards.
bool imLayoutRenameContainer(imUI::imField& container, const QString& newName);

// Numbers the list columns of a module 0, 1, 2 ... in their order, in the layout memory. False for a value that is no
// module, or when a statement failed (logged; the rows before stay renumbered).
bool imUpdateListFieldColumnIndexes(imModul module);
bool imUpdateListFieldColumnIndexes(int moduleValue);

} // namespace imScreenEditor
