// The commands that make, change, delete and link records.
#include "windows/main/commands/main_commands.h"

#include "controls/containers/status_bar.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/lists/list_field.h"
#include "controls/fields/lists/row_tag.h"
#include "controls/fields/text_fields.h"
#include "controls/screens/field.h"
#include "core/app/ui_constants.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/desktop_helpers.h"
#include "core/util/messages.h"
#include "model/folders/folder_tree.h"
#include "platform/base/text.h"
#include "platform/base/timer.h"
#include "platform/ui/app/application.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "windows/folders/progress.h"
#include "windows/link/link_window.h"
#include "windows/links/link.h"
#include "windows/main/main_window.h"
#include "windows/records/detail_view.h"
#include "windows/records/edit_mode.h"
#include "windows/records/module_controller.h"
#include "windows/records/module_sql.h"
#include "windows/shell/active_records.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/boxes/tree_box.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/state/control_enabling.h"
#include "windows/state/view_state.h"

namespace {

using imUI::imBox;
using imUI::imState;
using Main::WindowMain;

// What the data box shows.
struct Page {
    imModul module;
    bool isDetail;
    Ref<imUI_ToSQL> controller;
};

Page shownPage()
{
    const int index = WindowMain->imDataBox1->PagePanelTop->SelectedPanelIndex();
    const ModuleInfo* info = moduleByPage(index);
    if (!info)
        throwOutOfBounds(index, 2 * kModuleCount);
    return {info->module, index == info->detailPage, imDB::moduleControllers[info->module]};
}

// No row stays selected, and several may be selected again. The selection's events must not bring up the linked
// folders meanwhile.
void imListboxClearSelection(imListbox& list)
{
    if (list.RowCount() == 0)
        return;
    const ScopedValue quiet(imDB::SUPRT->DoAutoShowLinkedFolders, false);
    list.RowSelectionType = DesktopListBox::RowSelectionTypes::Single;
    list.SetRowSelectedAt(0, true);
    list.SetRowSelectedAt(0, false);
    list.RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
}

// Add Info and Add Invoice store an empty record before its edit begins. It is noted here until that edit ends.
struct AddedRecord {
    WeakRef<imUI_ToSQL> controller;
    qint64 id = 0;
} g_addedRecord;

void addLinkedRecord(void (*add)())
{
    if (!imState->InsertingOK(imBox::dataBox) || imProgress::TellsThatTheDatabaseIsHeld())
        return;
    add();
    // A quit while the record was linked closes the main window before it is opened.
    if (!WindowMain)
        return;
    if (const auto controller = shownPage().controller; imState->IsEditMode())
        g_addedRecord = {controller, controller->curID()};
}

template <class Control>
bool anyHoldsText(imModul module)
{
    return std::ranges::any_of(WindowMain->fieldsOf<Control>(moduleInfo(module).word), [](const auto& control) {
        const auto& field = control->FldProperties;
        return !field->SysRequired && !field->IsNumberField && !text::same(control->Text(), field->DefaultValue) &&
               !control->Text().trimmed().isEmpty();
    });
}

// A script or another user may have filled the record meanwhile.
bool isAddedAndStillEmpty(const Page& page)
{
    return g_addedRecord.controller.lock() == page.controller && g_addedRecord.id == page.controller->curID() &&
           !anyHoldsText<imTextField>(page.module) && !anyHoldsText<imTextArea>(page.module);
}

void deleteFrom(const Page& page)
{
    if (imProgress::TellsThatTheDatabaseIsHeld())
        return;
    const qint64 deleted = page.isDetail ? page.controller->DoDetailDelete() : page.controller->DoListDelete();
    if (page.isDetail)
        WindowMain->cvCatchKey->SetFocus();
    else
        ActiveRecords::current->focusList(page.controller->pMod);
    if (deleted > 0) {
        const auto box = WindowMain->imDataBox1;
        im::poff(WindowMain->Left() + box->Left() + box->Width() / 2,
                 WindowMain->Top() + box->Top() + box->Height() / 2);
    }
}

// A filing into a folder of this database keeps it from being changed until the filing has committed, longer than the
// window waits for a write: the save waits for the filing, whose end the user sees in its window, with a busy pointer
// over this one and the reason in the status bar, and is made once it has ended. What the save will store stays on
// screen as it was at the press, its fields held disabled, so that the save cannot close the edit in the midst of what
// the user types; a save asked again waits with it, and a cancel of the edit drops it. While a modal window is shown,
// such as the question of a quit whether to discard the edit, it waits for that too, and while the question holds it,
// until its answer has been acted on: the answer decides what becomes of the edit, though the filing ends as the
// question closes.
struct SaveAfterFilings {
    PendingCall call;
    WeakRef<imUI_ToSQL> controller;
    qint64 id = 0;
    bool inserts = false;
    imModul module = imModul::address;
    std::vector<WeakRef<FieldControl>> heldFields;
    QString status; // of the status bar before the wait
} g_saveAfterFilings;
int g_waitingSaveHolds = 0;

bool filingHoldsTheDatabase()
{
    return imDB::imDBProps && imProgress::IsFilingUnderWayIn(*imDB::imDBProps);
}

// The fields, the pointer and the status bar as they were before the wait.
void endWaitForFilings(const SaveAfterFilings& waited)
{
    imUI::imEnableHeldFields(waited.heldFields);
    if (!WindowMain)
        return;
    if (imUI::isEditingRecord())
        imUI::imSetEditingColor(waited.module, true);
    WindowMain->SetMouseCursor(MouseCursor::None);
    WindowMain->imStatusBar1->SetText1(waited.status);
}

void dropSaveAfterFilings()
{
    if (!g_saveAfterFilings.call.isPending())
        return;
    g_saveAfterFilings.call.cancel();
    endWaitForFilings(std::exchange(g_saveAfterFilings, {}));
}

void saveOnceFilingsHaveEnded()
{
    g_saveAfterFilings.call = callLater(100, [] {
        if (!WindowMain)
            return;
        if (filingHoldsTheDatabase() || DesktopApplication::ModalWindowIsShown() || g_waitingSaveHolds > 0)
            return saveOnceFilingsHaveEnded();
        const SaveAfterFilings waited = std::exchange(g_saveAfterFilings, {});
        endWaitForFilings(waited);
        // The edit that waited, and not one begun since.
        const Page page = shownPage();
        if (imUI::isEditingRecord() && waited.controller.lock() == page.controller &&
            waited.inserts == imState->IsInsertMode() && waited.id == page.controller->curID())
            imMenuToolbarActions::imEditSave();
    });
}

bool waitsForFilings(const Page& page)
{
    if (!filingHoldsTheDatabase())
        return false;
    if (!g_saveAfterFilings.call.isPending()) {
        g_saveAfterFilings.controller = page.controller;
        g_saveAfterFilings.id = page.controller->curID();
        g_saveAfterFilings.inserts = imState->IsInsertMode();
        g_saveAfterFilings.module = page.module;
        g_saveAfterFilings.heldFields = imUI::imHoldEnabledFields(page.module);
        imUI::imSetEditingColor(page.module, false);
        g_saveAfterFilings.status = WindowMain->imStatusBar1->Text1();
        WindowMain->imStatusBar1->SetText1(imStrings::imSaveAfterFiling());
        WindowMain->Announce(imStrings::imSaveAfterFiling());
        WindowMain->cvCatchKey->SetFocus();
        WindowMain->SetMouseCursor(MouseCursor::Wait);
        saveOnceFilingsHaveEnded();
    }
    return true;
}

// False if the record was not stored. The user knows why, and goes on editing. Another program's long write is not
// waited for as a filing is, since nothing tells when it ends.
bool store(const Page& page)
{
    if (waitsForFilings(page))
        return false;
    if (const QString held = imProgress::WhyAnotherProgramKeepsTheSaveOut(); !held.isEmpty()) {
        MessageBox(held);
        return false;
    }
    if (imState->IsEditMode() ? page.controller->DoDetailUpdate() : page.controller->DoDetailInsert())
        return false;
    g_addedRecord = {};
    return true;
}

void beginEdit(const Page& page)
{
    // A record with an id below 1 is shown, but nothing typed into it could be stored.
    if (page.isDetail && page.controller->refusesEditOfRecordBelowOne(true))
        return;
    if (page.isDetail)
        imUI::imSwitchDataBoxToEditmode(page.module);
    else
        page.controller->DoListEdit();
}

enum class Outcome { nothing, editing, stored };

Outcome beginOrFinishEdit()
{
    if (!imState->DataEditActionOK() || !imDB::imUserMeetsMinimumPermission(imPermissions::level::user))
        return Outcome::nothing;
    const bool wasEditing = imUI::isEditingRecord();
    try {
        if (!wasEditing)
            beginEdit(shownPage());
        else if (!store(shownPage()))
            return Outcome::nothing;
    } catch (const RuntimeException& error) {
        MessageBox(error.Message);
        return Outcome::nothing;
    }
    WindowMain->SetChanged(false);
    return wasEditing ? Outcome::stored : Outcome::editing;
}

// The other boxes come back once the screen shows what is stored, or nothing.
void leaveEditing(const Page& page)
{
    if (imState->IsEditMode())
        imState->SetEditMode(imBox::dataBox, false);
    else
        imState->SetInsertMode(imBox::dataBox, false);
    page.controller->msql->Delete_NewlyAddedFiles_WhenCanceling();
    imUI::imSetEditingColor(page.module, false);
}

void cancelEdit(const Page& page, bool offersRemovingAnEmptyAddedRecord)
{
    const ScopeExit forgetAddedRecord([] { g_addedRecord = {}; });
    leaveEditing(page);
    page.controller->FillDetail(QString::number(page.controller->curID()));
    if (offersRemovingAnEmptyAddedRecord && isAddedAndStillEmpty(page)) {
        // The cancel is done; only the record that it would offer to delete must wait for the filing.
        if (filingHoldsTheDatabase()) {
            im::imMessageBox(imStrings::imAddedRecordKeptDuringFiling());
        } else {
            // It is linked to the records that it was added to.
            const ScopedValue mayDeleteLinked(imDB::imGlobalPrefs->AllowDeleteRecord, true);
            deleteFrom(page);
        }
    }
    imUI::imDisableOtherBoxesWhileEditOrInsert(imBox::dataBox, true);
}

void cancelInsert(const Page& page)
{
    leaveEditing(page);
    WindowMain->imDataBox1->imClearFields(page.module);
    imUI::imDisableOtherBoxesWhileEditOrInsert(imBox::dataBox, true);
    // The original of a duplicate is still selected, or shown ahead of its row. Modify must not find it under an empty
    // screen, and store that.
    if (page.controller->showRecordAheadAgain() || !WindowMain->imDataBox1->imSelectedRecordAvailable())
        return;
    imUI::imLoadDetailAfterTabSwitch();
    imLink::imSyncLinkedData(page.module, false);
}

imModul linkPartnerOf(imModul module)
{
    const bool prefersEvents = module == imModul::address || module == imModul::finance;
    return prefersEvents && imUI::isAvailable(imModul::event) ? imModul::event : imModul::address;
}

} // namespace

void MainWindowCommands::imEditInsert()
{
    if (!imState->InsertingOK(imBox::dataBox))
        return;
    imEditClearResultsActiveBoxOnly(false);
    const Page page = shownPage();
    imListboxClearSelection(*WindowMain->imDataBox1->lists[page.module]);
    const auto controller = page.controller;
    controller->DoPrepareInsert();
    controller->FirstFocusField.clear();
    controller->FocusWhereTypingBegins();
    // From the field where typing begins the focus does not move, and a screen reader would say nothing.
    if (imState->IsInsertMode())
        WindowMain->Announce(imStrings::imAnnounceNewRecord());
}

void MainWindowCommands::imEditModify()
{
    const Outcome outcome = beginOrFinishEdit();
    // Modify finishes an edit begun by a press or by typing as Save does; the focus then goes to the search field,
    // which alone would not tell that the record was stored.
    if (outcome == Outcome::stored)
        WindowMain->Announce(imStrings::imAnnounceRecordSaved());
    if (outcome != Outcome::editing)
        return;
    shownPage().controller->FocusWhereTypingBegins();
    if (imUI::isEditingRecord())
        WindowMain->Announce(imStrings::imAnnounceEditing());
}

void MainWindowCommands::imEditSave()
{
    const Outcome outcome = beginOrFinishEdit();
    if (outcome != Outcome::nothing)
        WindowMain->cvCatchKey->SetFocus();
    if (outcome == Outcome::stored)
        WindowMain->Announce(imStrings::imAnnounceRecordSaved());
}

void MainWindowCommands::imEditCancel()
{
    cancelShownEdit(true);
}

imMenuToolbarActions::WaitingSaveHeld::WaitingSaveHeld()
{
    ++g_waitingSaveHolds;
}

imMenuToolbarActions::WaitingSaveHeld::~WaitingSaveHeld()
{
    --g_waitingSaveHolds;
}

void imMenuToolbarActions::imEditDiscard()
{
    cancelShownEdit(false);
}

void imMenuToolbarActions::cancelShownEdit(bool offersRemovingAnEmptyAddedRecord)
{
    if (!WindowMain)
        return;
    if (!WindowMain->imWindowLinkIsVisible) {
        dropSaveAfterFilings();
        if (imState->IsEditMode()) {
            cancelEdit(shownPage(), offersRemovingAnEmptyAddedRecord);
            WindowMain->Announce(imStrings::imAnnounceEditCancelled());
        } else if (imState->IsInsertMode()) {
            cancelInsert(shownPage());
            WindowMain->Announce(imStrings::imAnnounceNewRecordDiscarded());
        }
        WindowMain->SetChanged(false);
        WindowMain->OSXMainToolbar->FocusSearchField();
    }
    WindowMain->cvCatchKey->SetFocus();
}

void MainWindowCommands::imEditDelete()
{
    if (imState->EditingOK(imBox::dataBox))
        deleteFrom(shownPage());
}

bool MainWindowCommands::imEditSaveWaits()
{
    return g_saveAfterFilings.call.isPending();
}

void imMenuToolbarActions::imEditDuplicate()
{
    if (!imState->EditingOK(imBox::dataBox))
        return;
    const auto list = WindowMain->imDataBox1->imGetActiveListbox();
    const auto controller = shownPage().controller;
    if (controller->waitsForKeptRecords() && !controller->selectKeptRecordsNow())
        return;
    // A record shown ahead of its row is duplicated as the selected one would be.
    if (!list->hasSelection()) {
        if (controller->showsRecordAheadOfItsRow())
            controller->DuplicateRecord(QString::number(controller->shownID()));
        return;
    }
    const auto tag = list->rowTag<imRowTag>(list->SelectedRowIndex());
    if (tag && !tag->ID.trimmed().isEmpty())
        controller->DuplicateRecord(tag->ID);
}

void MainWindowCommands::imEditRegister()
{
    if (!imState->MainActionOK())
        return;
    Main::WindowLink->Show(linkPartnerOf(WindowMain->imDataBox1->imGetActiveModul()), false);
}

void imMenuToolbarActions::imEditShowRegistrations()
{
    if (!imState->MainActionOK() || !WindowMain->imDataBox1->imHasRecords())
        return;
    if (!WindowMain->imDataBox1->imSelectedRecordAvailable())
        WindowMain->imDataBox1->imGetActiveListbox()->SetSelectedRowIndex(0);
    imEditRegister();
    if (WindowMain->imWindowLinkIsVisible)
        imLink::imLinkListB_AddRows_Registrations();
}

void MainWindowCommands::imLinkAddInfoToRecord()
{
    addLinkedRecord(imLink::imDataboxAddNewInfoToRecords);
}

void MainWindowCommands::imLinkAddFinanceToRecord()
{
    addLinkedRecord(imLink::imDataboxAddNewFinanceToRecords);
}

void MainWindowCommands::imLinkAddItemToLinkbox()
{
    const auto tree = WindowMain->imTreeViewBox1->imGetActiveTreeView();
    if (tree && tree->HasFocus())
        imLink::imLinkBox_AddFolder();
    else
        imLink::imLinkListA_AddRows(*WindowMain->imLinkBox1->ListboxLinkBox);
}
