#include "windows/records/detail_view.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/lists/list_field.h"
#include "controls/fields/lists/row_tag.h"
#include "controls/screens/screen_window.h"
#include "core/db/session/session.h"
#include "core/db/session/session_helpers.h"
#include "platform/ui/controls/canvas.h"
#include "windows/folders/folder_view.h"
#include "windows/records/module_controller.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/folder_panes.h"
#include "windows/shell/main_window_face.h"
#include "windows/shell/toolbar/main_toolbar.h"

namespace imUI {
namespace {

imDataBox& dataBox()
{
    return *Main::face()->dataBox();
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
    imListbox& list = *dataBox().lists[module];
    list.SetSelectedRowIndex(row);
    const auto tag = list.rowTag<imRowTag>(row);
    if (!tag || tag->ID.isEmpty())
        return {};
    imDB::moduleControllers[module]->FillDetail(tag->ID);
    return tag->ID;
}

void loadSelectedRecord(imModul module)
{
    const int row = dataBox().lists[module]->SelectedRowIndex();
    if (row < 0)
        return dataBox().imClearFields(module);
    const QString id = loadRow(module, row);
    if (!id.isEmpty() && FolderPanes::current->isShown(FolderPane::linkedFolders))
        imDB::folderViews[module]->Load_Tree_for_ID(id);
}

void releaseFocusFromFields()
{
    ScreenWindow::main()->restFocus();
}

void returnToList(const ModuleInfo& info)
{
    dataBox().PagePanelTop->SetSelectedPanelIndex(info.listPage);
    dataBox().lists[info.module]->SetFocus();
    imDB::moduleControllers[info.module]->FirstFocusField.clear();
}

} // namespace

void imSwitchDetailAndListView()
{
    // Loading may end the session, which lets go of the window.
    const Ref<imDataBox> box = Main::face()->dataBox();
    box->SetimIsListView(!box->imIsListView());
    imSetDetailAndListButton();

    const int page = box->imGetActivePanelValue();
    if (const ModuleInfo* info = moduleByPage(page)) {
        if (page == info->listPage) {
            imLoadDetailRecord();
            box->PagePanelTop->SetSelectedPanelIndex(info->detailPage);
            box->announceRecordShown();
        } else {
            returnToList(*info);
        }
    }
    box->updateRecordBrowser();
}

void imLoadDetailRecord()
{
    if (!ensureConnected())
        return;
    const int page = dataBox().imGetActivePanelValue();
    if (const ModuleInfo* info = moduleByPage(page); info && page == info->listPage)
        loadSelectedRecord(info->module);
    releaseFocusFromFields();
}

void imLoadDetailAfterTabSwitch()
{
    if (!ensureConnected())
        return;
    loadSelectedRecord(dataBox().imGetActiveModul());
    releaseFocusFromFields();
}

QString imLoadDetailRecordAfterAspectSettingsSwitch()
{
    QString id;
    if (const auto list = dataBox().imGetActiveListbox(); list->hasRows())
        id = loadRow(dataBox().imGetActiveModul(), std::max(list->SelectedRowIndex(), 0));
    dataBox().updateRecordBrowser();
    releaseFocusFromFields();
    return id;
}

} // namespace imUI
