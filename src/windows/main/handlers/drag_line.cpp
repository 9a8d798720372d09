#include "windows/main/handlers/drag_line.h"

#include "controls/state/edit_state.h"
#include "windows/links/link.h"
#include "windows/main/main_window.h"

namespace mainWindow {

void startDragLinesIn(WindowMainClass& window, DesktopControl& control, imLineDrawer::Box box)
{
    control.MouseDown.connect([&window, box](int, int) {
        startDragLine(window, box);
        return false;
    });
    control.MouseUp.connect([&window](int, int) { hideDragLine(window); });
}

void startDragLine(WindowMainClass& window, imLineDrawer::Box box)
{
    window.imLine->lastMouseX = window.MouseX();
    window.imLine->lastMouseY = window.MouseY();
    window.imLine->StartBox = box;
}

void drawDragLine(WindowMainClass& window, DragItem& drag, imLineDrawer::Box over, bool overDetailPages)
{
    const bool editing = overDetailPages ? imUI::isEditingRecord() || imUI::isLayouting() : !imUI::isBrowsing();
    if (editing || !imLink::imDragIsLinking(drag))
        return;
    pointDragLine(window, over);
}

void pointDragLine(WindowMainClass& window, imLineDrawer::Box over)
{
    window.imLine->DragOverBox = over;
    window.imLine->imDrawLine(window.MouseX(), window.MouseY(), over == imLineDrawer::Box::LinkBox);
}

void hideDragLine(WindowMainClass& window)
{
    window.imLine->SetVisible(false);
}

} // namespace mainWindow
