// For tests of layout mode: what the layout editor does once an event has been handled, it has done by the return.
#pragma once

#include "controls/fields/container_fields.h"
#include "controls/state/edit_state.h"
#include "platform/ui/controls/canvas.h"
#include "support/driver.h"
#include "windows/layout_editor/drop_target.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/selection.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/data/data_box.h"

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

// A point of the screen where the bare page panel of the main window takes the mouse.
inline QPoint bareLayoutSpot()
{
    const WindowMainClass& window = *Main::WindowMain;
    const QRect viewport = imScreenEditor::imLayoutViewport("WindowMain");
    // The key catcher, which lies over the record, lets the mouse through.
    const auto topmost = [&window](QPoint point) -> const DesktopControl* {
        for (const auto& control : window.controlsAt(point))
            if (control.get() != window.cvCatchKey.get())
                return control.get();
        return nullptr;
    };
    for (int y = viewport.bottom() - 30; y > viewport.top(); y -= 10)
        for (int x = viewport.right() - 30; x > viewport.left(); x -= 10)
            if (topmost({x, y}) == window.imDataBox1->PagePanelTop.get())
                return {x, y};
    ADD_FAILURE() << "no free spot";
    return {};
}

} // namespace support
