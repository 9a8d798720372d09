#include "windows/main/boxes/tree_box_folders.h"

#include "controls/fields/lists/list_field.h"
#include "core/db/session/session.h"
#include "core/db/session/session_helpers.h"
#include "core/util/logging.h"
#include "model/folders/folder_tree.h"
#include "windows/main/main_window.h"
#include "windows/records/module_controller.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/toolbar/main_toolbar.h"

void mainWindow::loadFolderRecords(imTreeBox& box, imModul module)
{
    if (!im::CheckServerConnection() || !imDB::imServerIsConnected)
        return imDB::imQuitIfNotConnected();

    const WaitCursor wait;
    const auto window = Main::WindowMain;
    window->imDataBox1->SetimIsListView(true);
    imUI::imSetDetailAndListButton();
    imMenuToolbarActions::imEditClearResultsActiveBoxOnly(false);

    if (const auto folder = box.trees[module]->selectedFolder()) {
        const auto& controller = imDB::moduleControllers[module];
        const qint64 count = controller->FillListbox(folder->GetChildrenIDs());
        if (count >= 0)
            box.countWhenWhole(*window->imDataBox1->lists[module], module, folder, count);
        window->imDataBox1->imSetActiveModul(module);
    } else {
        // Nothing to list, but the box turns to its list all the same, so that the page shown is the view it reports.
        // Whoever wonders why the list is empty reads it in the log.
        const imModul shown = window->imDataBox1->imGetActiveModul();
        im::logFinding("[imTreeBox.imLoadRecords] " + moduleInfo(shown).word + ": the list is empty, as no " +
                       moduleInfo(module).word + " folder is selected; no statement was read");
        window->imDataBox1->imSetActiveModul(shown);
    }
    box.trees[module]->Refresh();
    imUI::imSetOSXToolbar();
}
