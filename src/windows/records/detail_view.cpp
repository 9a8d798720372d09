/*
 * Turns the data box between a module's list page and its detail page, and fills the detail screen
 * from the list's selection. Each load narrows the selection to one row and hands that row's id to
 * the module's controller. Nothing is stored here: page, selection and list flag belong to
 * ActiveRecords::current, and the shown record to the controller.
 */
#include "windows/records/detail_view.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/container_fields.h"
#include "controls/screens/screen_window.h"
#include "core/db/session/session.h"
#include "core/db/session/session_helpers.h"
#include "platform/ui/controls/canvas.h"
#include "windows/folders/folder_view.h"
#include "windows/records/module_controller.h"
#include "windows/shell/active_records.h"
#include "windows/shell/folder_panes.h"
#include "windows/shell/toolbar/main_toolbar.h"

namespace imUI {
namespace {

ActiveRecords& activeRecords()
{
    return *ActiveRecords::current;
}

// A lost connection ends the session.
bool ensureConnected()
{
    if (imDB::imServerIsConnected && im::CheckServerConnection())
        return true;
    imDB::imQuitIfNotConnected();
    return false;
}

// Selects that row alone. Gives its id, which is empty for a row that stands for no record.
QString loadRow(imModul module, int row)
{
    const QString id = activeRecords().selectRow(module, row);
    if (id.isEmpty())
        return {};
    imDB::moduleControllers[module]->FillDetail(id);
    return id;
}

void loadSelectedRecord(imModul module)
{
    const int row = activeRecords().selectedRow(module);
    // A negative row means that nothing is selected.
    if (row < 0)
        return activeRecords().clearFields(module);
    const QString id = loadRow(module, row);
    // The folder tree is read only while its pane is shown.
    if (!id.isEmpty() && FolderPanes::current->isShown(FolderPane::linkedFolders))
        imDB::folderViews[module]->Load_Tree_for_ID(id);
}

void releaseFocusFromFields()
{
    ScreenWindow::main()->restFocus();
}

void returnToList(const ModuleInfo& info)
{
    activeRecords().showPage(info.listPage);
    activeRecords().focusList(info.module);
    // Emptied, so that the next edit begins in the first field in tab order again.
    imDB::moduleControllers[info.module]->FirstFocusField.clear();
}

} // namespace

void imSwitchDetailAndListView()
{
    // The flag and its button change even on a page that belongs to no module; only the page turn
    // below needs one.
    activeRecords().setShowsList(!activeRecords().showsList());
    imSetDetailAndListButton();

    const int page = activeRecords().shownPage();
    if (const ModuleInfo* info = moduleByPage(page)) {
        if (page == info->listPage) {
            // Must run before the page turns, as it loads only while the list page is the shown
            // one.
            imLoadDetailRecord();
            // Loading may end the session, which lets go of the window.
            if (!activeRecords().isOpen())
                return;
            activeRecords().showPage(info->detailPage);
            activeRecords().announceRecordShown();
        } else {
            returnToList(*info);
        }
    }
    activeRecords().updateRecordBrowser();
}

void imLoadDetailRecord()
{
    if (!ensureConnected())
        return;
    const int page = activeRecords().shownPage();
    if (const ModuleInfo* info = moduleByPage(page); info && page == info->listPage)
        loadSelectedRecord(info->module);
    releaseFocusFromFields();
}

void imLoadDetailAfterTabSwitch()
{
    if (!ensureConnected())
        return;
    loadSelectedRecord(activeRecords().module());
    releaseFocusFromFields();
}

QString imLoadDetailRecordAfterAspectSettingsSwitch()
{
    QString id;
    const imModul module = activeRecords().module();
    // Without a selection the row is -1, which max raises to 0, the first row; an empty list skips
    // this and leaves the id empty.
    if (activeRecords().hasRows(module))
        id = loadRow(module, std::max(activeRecords().selectedRow(module), 0));
    activeRecords().updateRecordBrowser();
    releaseFocusFromFields();
    return id;
}

} // namespace imUI
