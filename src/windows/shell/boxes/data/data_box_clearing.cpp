// Emptying the detail screens of the data box.
#include "windows/shell/boxes/data/data_box.h"

#include "controls/fields/lists/list_field.h"
#include "controls/screens/screen_clearing.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "core/db/session/session.h"

void imDataBox::imClearFields(imModul module)
{
    if (imUI::isBrowsing())
        clearModule(module, DayOfAnEmptyDate::today);
}

// Does not look at the mode itself: both callers have made sure that the user is browsing.
void imDataBox::clearModule(imModul module, DayOfAnEmptyDate emptyDay)
{
    // Without a main window there are no fields to empty, but the id is still reset and the hook
    // still called.
    if (const auto window = ScreenWindow::main())
        clearScreen(*window, moduleInfo(module).word, emptyDay);
    currentIds[module] = -1;
    // Called last, so that a hook that asks for the current id already finds -1.
    hooks().screenCleared(module);
}

void imDataBox::imClearAllFields()
{
    if (!imUI::isBrowsing())
        return;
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
