#include "windows/records/edit_mode.h"

#include "controls/state/edit_state.h"
#include "core/db/session/session.h"
#include "windows/records/module_controller.h"
#include "windows/shell/active_records.h"
#include "windows/state/control_enabling.h"

namespace imUI {
namespace {

void showEditing(imModul module)
{
    imSetEditingColor(module, true);
    imDisableOtherBoxesWhileEditOrInsert(imBox::dataBox, false);
}

} // namespace

void imSwitchDataBoxToEditmode(imModul module)
{
    if (!imState->EditingOK(imBox::dataBox))
        return;
    // The screen may have been emptied since the record was selected; the one it shows then may be one whose id is
    // below 1, into which nothing typed could be stored.
    if (const auto controller = imDB::moduleControllers[module];
        controller->shownID() == 0 && !controller->showsRecordBelowOne()) {
        controller->FillDetail(ActiveRecords::current->selectedIds(module).value(0));
        if (controller->refusesEditOfRecordBelowOne(true))
            return;
    }
    imState->SetEditMode(imBox::dataBox, true);
    showEditing(module);
}

void imSwitchDataBoxToInsertMode(imModul module)
{
    if (!imState->InsertingOK(imBox::dataBox))
        return;
    imState->SetInsertMode(imBox::dataBox, true);
    showEditing(module);
}

} // namespace imUI
