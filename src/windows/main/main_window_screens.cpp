// What the designed detail screens ask of the main window.
#include "controls/fields/container_fields.h"
#include "controls/state/edit_state.h"
#include "core/app/ui_constants.h"
#include "core/db/session/session.h"
#include "windows/links/link.h"
#include "windows/links/next_focus.h"
#include "windows/main/handlers/drag_line.h"
#include "windows/main/handlers/drops.h"
#include "windows/main/main_window.h"
#include "windows/records/edit_mode.h"
#include "windows/records/module_controller.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/commands/actions.h"

Ref<imPagePanel> WindowMainClass::screenRoot() const
{
    return imDataBox1->PagePanelTop;
}

void WindowMainClass::focusNextField(int tabPosition) const
{
    imUI::imSetNextFocus(tabPosition, *this);
}

void WindowMainClass::startEditing()
{
    const int page = screenRoot()->SelectedPanelIndex();
    const ModuleInfo* shown = moduleByPage(page);
    if (!shown || shown->detailPage != page)
        return;
    // What is typed into a record with an id below 1 is refused, as it could not be stored; the user reads why once.
    if (const auto controller = imDB::moduleControllers[shown->module];
        controller && imUI::imState->EditingOK(imUI::imBox::dataBox) && controller->refusesEditOfRecordBelowOne(false))
        return;
    imUI::imSwitchDataBoxToEditmode(shown->module);
}

void WindowMainClass::startEditingForImport()
{
    if (!imUI::isAvailable(imModul::info))
        return;
    imAction->imViewModul(imModul::info);
    imAction->imEditInsert();
}

void WindowMainClass::screensWillBeBuilt()
{
    imDataBox1->imResetDetailWidths();
}

void WindowMainClass::fieldWasPlaced(const Ref<imUI::imField>& field)
{
    imDataBox1->imRegisterDetailWidthField(field);
}

void WindowMainClass::screensWereBuilt()
{
    imDataBox1->imHandleScrollBars();
}

void WindowMainClass::imStoreLastEditFocusFieldName(const QString& name)
{
    if (const auto controller = imDB::moduleControllers[imDataBox1->imGetActiveModul()]; controller && !name.isEmpty())
        controller->FirstFocusField = name;
}

Qt::Orientations WindowMainClass::screenScrollBars() const
{
    return imDataBox1->visibleScrollBars();
}

QPoint WindowMainClass::screenScrollOffset() const
{
    return imDataBox1->detailScrollOffset();
}

void WindowMainClass::scrollScreen(int deltaX, int deltaY)
{
    imDataBox1->imMouseWheel(deltaX, deltaY);
}

bool WindowMainClass::refusesLinkDrag(DragItem& drag, int)
{
    return mainWindow::dataBoxRefuses(*this, drag);
}

void WindowMainClass::linkDragMoved(DragItem& drag)
{
    mainWindow::drawDragLine(*this, drag, imLineDrawer::Box::DataBox);
}

void WindowMainClass::linkDragLeft(DragItem& drag, int)
{
    imLink::imDragExit(drag, imUI::imBox::dataBox);
}

bool WindowMainClass::dropLink(DragItem& drag, int)
{
    return mainWindow::dropOnDataBox(*this, drag);
}
