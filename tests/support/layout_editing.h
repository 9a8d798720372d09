// For tests of layout mode: what the layout editor does once an event has been handled, it has done by the return.
#pragma once

#include "support/driver.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/layout_history.h"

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

} // namespace support
