// Layout mode in the main window: the toolbox of the first tree box, drops of new fields on the data box's screens, the
// rubber band over the data box, and Backspace and Delete for the selected fields.
#include "controls/fields/container_fields.h"
#include "controls/state/edit_state.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "windows/layout_editor/deleting.h"
#include "windows/layout_editor/new_fields.h"
#include "windows/layout_editor/selection.h"
#include "windows/layout_editor/toolbox.h"
#include "windows/main/handlers/drag_line.h"
#include "windows/main/handlers/handlers.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/tree_box.h"

namespace mainWindow {

void connectLayoutEditing(WindowMainClass& window)
{
    imTreeBox& tools = *window.imTreeViewBox1;
    tools.CtrlHandler = imLayoutControls::attach(*tools.imListboxImControls);

    imDataBox& box = *window.imDataBox1;
    box.PagePanelTop->DropObject.connect([&window, &box](DragItem& drag, int action) {
        if (imUI::isLayouting())
            window.dropToolboxEntry(drag, action, box.PagePanelTop->SelectedPanelIndex(), {});
    });
    const auto inWindow = [&box](int x, int y) { return box.originInWindow() + QPoint(x, y); };
    box.MouseDown.connect([&window, inWindow](int x, int y) {
        const bool band = imUI::isLayouting() && !IsContextualClick();
        if (band)
            imScreenEditor::imLayoutBandPress(window, inWindow(x, y), Keyboard::ShiftKey());
        // In every mode: a drag that follows may draw the linking line from here.
        startDragLine(window, imLineDrawer::Box::DataBox);
        // A contextual click goes on to the menus.
        return !IsContextualClick();
    });
    box.MouseDrag.connect([&window, inWindow](int x, int y) {
        if (imUI::isLayouting())
            imScreenEditor::imLayoutBandDrag(window, inWindow(x, y));
    });
    box.MouseUp.connect([&window, &box](int, int) {
        if (imUI::isLayouting()) {
            imScreenEditor::imLayoutBandRelease(window);
        } else if (!imUI::isEditingRecord()) {
            hideDragLine(window);
            box.Refresh(true);
        }
    });
    box.KeyUp.connect([&box](const QString& key) {
        if (imUI::isLayouting() && (key == Keys::Backspace || key == Keys::Delete))
            imScreenEditor::DoDelete(box.imGetActiveModul());
    });
}

} // namespace mainWindow

void WindowMainClass::dropToolboxEntry(DragItem& drag, int action, int page, const QString& containerName)
{
    imDropLayoutObject(drag, action, page, "WindowMain", containerName).imDropObject();
}

void WindowMainClass::layoutContainerPressed(FieldControl& container)
{
    imScreenEditor::selectContainerItself(container);
}
