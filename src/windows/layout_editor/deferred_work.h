// The drop and the delete that run once the event that asked for them has been handled, and the commit of a move. Only
// the layout editor itself schedules and calls them; imLayoutClearDrag (dragging.h) cancels both.
#pragma once

#include "core/modules.h"

#include <QString>

namespace imScreenEditor {

// The drop of a valid release: checks that window, module, field, target and viewport are unchanged, then commits the
// move as one step of the history and makes the moved field the only selection.
void imLayoutApplyPendingDrop();
// Moves the dragged field, and whatever lies inside it, to the chosen target: in the layout memory inside the
// savepoint "im_layout_drop", and on the screen. True if it moved; after a failure, everything is as it was, or the
// history is marked failed, and the user has been told.
bool imLayoutCommitDrag();

// Records the window, module and selection, and schedules the delete if anything is selected.
void imLayoutScheduleDelete(const QString& windowName, imModul module);
// The delete, if window, module and selection are unchanged; one step of the history.
void imLayoutApplyPendingDelete();

} // namespace imScreenEditor
