// Emptying the detail screens of the data box.
#include "windows/shell/boxes/data/data_box.h"

#include "controls/fields/lists/list_field.h"
#include "controls/screens/screen_clearing.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "core/db/session/session.h"
#include "windows/records/module_controller.h"
#include "windows/state/control_enabling.h"

// Does nothing unless imUI::isBrowsing() holds. Unlike the clearing of all screens, it passes
// `today` for empty dates.
void imDataBox::imClearFields(imModul module)
{
    if (imUI::isBrowsing())
        clearModule(module, DayOfAnEmptyDate::today);
}

// Does not test for browsing itself, so callers must do so first. Without a main screen window no
// fields are cleared, but the module is still disabled and its record forgotten.
void imDataBox::clearModule(imModul module, DayOfAnEmptyDate emptyDay)
{
    imUI::imCtrlsEnabled[module] = false;
    if (const auto window = ScreenWindow::main())
        clearScreen(*window, moduleInfo(module).word, emptyDay);
    // -1 stands for no current record.
    currentIds[module] = -1;
    if (const auto controller = imDB::moduleControllers[module])
        controller->forgetShownRecord();
}

void imDataBox::imClearAllFields()
{
    if (!imUI::isBrowsing())
        return;
    // The lists lose their rows before the screens are emptied.
    for (const ModuleInfo& info : modules())
        lists[info.module]->DeleteAllRows();
    imClearAllScreens();
}

void imDataBox::imClearAllScreens()
{
    if (!imUI::isBrowsing())
        return;
    for (const ModuleInfo& info : modules())
        clearModule(info.module, DayOfAnEmptyDate::kept);
}
