// The commands that change what the main window shows, and no record.
#include "windows/main/commands/main_commands.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/lists/list_field.h"
#include "controls/fields/lists/row_tag.h"
#include "core/app/app.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/file_helpers.h"
#include "model/folders/folder_tree.h"
#include "platform/ui/controls/canvas.h"
#include "windows/links/link.h"
#include "windows/list_columns/search_window.h"
#include "windows/lists/named_lists.h"
#include "windows/main/main_window.h"
#include "windows/records/detail_view.h"
#include "windows/records/module_controller.h"
#include "windows/script/script_menus.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/boxes/tree_box.h"
#include "windows/shell/menus/menu_bars.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/shell/toolbar/search_field.h"
#include "windows/state/aspect_settings.h"
#include "windows/state/view_state.h"

namespace {

using imUI::imBox;
using Main::WindowMain;

void clearModule(imModul module)
{
    const auto box = WindowMain->imDataBox1;
    box->currentIds[module] = -1;
    box->imClearFields(module);
    box->lists[module]->DeleteAllRows();
    WindowMain->imTreeViewBox2->trees[module]->RemoveAllNodes();
}

void clearSearchAndLinkedData()
{
    WindowMain->OSXMainToolbar->clearSearchText();
    WindowMain->imDataBox1->LastSelectedID.clear();
    WindowMain->imLinkedDataBox1->imClearListboxes();
    WindowMain->imLinkedDataBox1->SearchControl1->SetText({});
    imUI::imSetOSXToolbar();
}

// Save stores the module that is shown, and the link window works on its records.
bool mayChangeModule()
{
    return !imUI::isEditingRecord() && !WindowMain->imWindowLinkIsVisible;
}

// The screen may still show what was open before the module's list was last filled.
// The detail screen already shows the selected row's record, which a module switch then leaves as it is.
bool showsSelectedRecord()
{
    const auto box = WindowMain->imDataBox1;
    const auto list = box->imGetActiveListbox();
    // The current id can name a record that was never loaded (the link box sets it): ask what the screen holds.
    const auto controller = imDB::moduleControllers[box->imGetActiveModul()];
    const qint64 shown = controller ? controller->shownID() : 0;
    if (list->RowCount() == 0 || list->SelectedRowCount() == 0 || shown <= 0)
        return false;
    const auto tag = list->rowTag<imRowTag>(list->SelectedRowIndex());
    return tag && tag->ID == QString::number(shown);
}

void showSelectedRecord()
{
    const auto toolbar = WindowMain->OSXMainToolbar;
    const bool isAboutToSearch = toolbar->SearchField->HasFocus();
    imUI::imLoadDetailAfterTabSwitch();
    if (isAboutToSearch && WindowMain)
        toolbar->FocusSearchField();
}

void showColumnMenu(imBox box, MenuItem item)
{
    if (imUI::isLayouting() || imUI::isEditingRecord())
        return;
    const auto dataBox = WindowMain->imDataBox1;
    const auto menu = makeRef<DesktopMenuItem>();
    menu->addItem(imStrings::imLinkedDataBoxSelectListColumns(), item);
    imUI::imNamedLists(box == imBox::linkedDataBox).AppendMenu(*menu);
    const ScriptMenuPlace place = {.box = box,
                                   .module = dataBox->imGetActiveModul(),
                                   .listName = dataBox->imGetActiveListbox()->Name(),
                                   .linkedModule = WindowMain->imLinkedDataBox1->imGetActiveModul()};
    imPopUp::imContextMenuScripts(*menu, place, true);
    menu->PopUp();
}

} // namespace

void MainWindowCommands::imViewModul(imModul module)
{
    if (!mayChangeModule())
        return;
    WindowMain->imDataBox1->imSetActiveModul(module);
    followActiveModule();
}

void imMenuToolbarActions::switchWindowToModule(imModul module)
{
    if (!imUI::imState->MainActionOK())
        return;
    WindowMain->imTreeViewBox1->imShowModul(module);
    imViewModul(module);
}

void imMenuToolbarActions::followActiveModule()
{
    const auto box = WindowMain->imDataBox1;
    const bool wasOnTheRecord = WindowMain->cvCatchKey->HasFocus();
    box->LastSelectedID.clear();
    WindowMain->imLinkedDataBox1->imClearListboxes();
    WindowMain->OSXMainToolbar->clearSearchText();
    imUI::imSetOSXToolbar();
    box->updateRecordBrowser();
    if (!imUI::isBrowsing())
        return;
    // The list or the record that comes up takes the keys from wherever they were, as loading the record does, unless
    // a search is being typed: a control of the screen that went would keep them unseen.
    const bool isSearching = WindowMain->OSXMainToolbar->SearchField->HasFocus();
    if (!box->imIsListView() && !showsSelectedRecord())
        showSelectedRecord();
    else if (box->imIsListView() && !isSearching)
        box->imGetActiveListbox()->SetFocus();
    else if (!isSearching)
        WindowMain->cvCatchKey->SetFocus();
    // Where the focus stays, in the search field or on the record shown, what it is on takes the module's name, which a
    // screen reader does not say of the control that it is on: the module's page is told.
    if (isSearching || (wasOnTheRecord && WindowMain->cvCatchKey->HasFocus()))
        box->imTabBar1->announceTurnedPage();
    imLink::imSyncLinkedData(box->imGetActiveModul(), true);
}

void MainWindowCommands::imSwitchDetailAndListView()
{
    imUI::imSwitchDetailAndListView();
    WindowMain->imDataBox1->Refresh();
}

void MainWindowCommands::imAspectSettingsLoad(int arrangement)
{
    // An arrangement also chooses the module and the view.
    if (!mayChangeModule())
        return;
    const auto window = WindowMain;
    const auto box = window->imDataBox1;
    window->SetVisible(false);
    const ScopeExit showAgain([&] { window->SetVisible(true); });
    window->imLinkedDataBox1->imClearListboxes();
    if (arrangement >= 0 && arrangement < imUI::imAspectSettings::kUserSlotCount)
        imUI::imAspectSettings1->Load(arrangement + 1);
    const QString id = box->imIsListView() ? QString() : imUI::imLoadDetailRecordAfterAspectSettingsSwitch();
    imLink::imSyncLinkedDataAfterSwitchingView(box->imGetActiveModul(), id);
}

void imMenuToolbarActions::imViewSelectListColumns()
{
    showColumnMenu(imBox::dataBox, MenuItem::ListboxDataBoxColumnSelect);
}

void imMenuToolbarActions::imViewSelectLinkedListColumns()
{
    showColumnMenu(imBox::linkedDataBox, MenuItem::ListboxLinkedDataBoxColumnSelect);
}

void MainWindowCommands::imEditClearResults()
{
    if (!imUI::isBrowsing())
        return;
    for (const ModuleInfo& info : modules())
        clearModule(info.module);
    clearSearchAndLinkedData();
    if (App().vFolderTemp.Exists())
        im::EmptyEntireFolder(App().vFolderTemp, true);
    WindowMain->OSXMainToolbar->FocusSearchField();
}

void imMenuToolbarActions::imEditClearResultsActiveBoxOnly(bool focusSearchField)
{
    if (!imUI::isBrowsing())
        return;
    clearModule(WindowMain->imDataBox1->imGetActiveModul());
    clearSearchAndLinkedData();
    if (focusSearchField)
        WindowMain->OSXMainToolbar->FocusSearchField();
}

void imMenuToolbarActions::imEditSearchExtended()
{
    showExtendedSearch();
}
