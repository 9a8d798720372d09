// For tests of layout mode: what the layout editor does once an event has been handled, it has done by the return.
#pragma once

#include "controls/state/edit_state.h"
#include "support/driver.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/selection.h"

namespace support {

// The deferred drops, deletes, checkpoints and restores have run.
inline void settleLayoutEditor()
{
    Driver::wait(5);
    ASSERT_TRUE(Driver::waitUntil([] {
        const auto& editor = imScreenEditor::state();
        return !imScreenEditor::imHistoryBusy() && !editor.mCheckpointCall.isPending() && !editor.mLayoutPendingDrop &&
               !editor.mLayoutPendingDelete;
    }));
    Driver::settle();
}

// Through the menu of the window in front.
inline void enterLayoutMode()
{
    Driver::choose("AdminModifyScreenLayoutEdit");
    settleLayoutEditor();
    ASSERT_TRUE(imUI::isLayouting());
}

// Cancels layout mode if it is on. The click-through switches outlast layout mode, as they do for the user, but not a
// test.
inline void leaveLayoutMode()
{
    if (imUI::isLayouting()) {
        Driver::choose("AdminModifyScreenLayoutCancel");
        settleLayoutEditor();
    }
    imScreenEditor::storeSelectionModes(false, false);
}

} // namespace support
