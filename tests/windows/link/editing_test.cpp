/*
 * Drives the link window through its buttons, keys, lists and tabs and compares what it shows with
 * the registrations stored in im_link_adr_evt. The window opens on one stored registration,
 * address 101 with event 201 and the note "pays later". One button, kEditSave, reads Add New or
 * Edit outside an edit and Save during it, so a full edit takes two clicks on it. An answer is
 * queued before the step that raises the question, and messages() hands over the texts shown since
 * it was last read. The last test checks RecordPair alone, without a window.
 */
#include "link_fixture.h"

#include "controls/containers/tab_bar.h"
#include "controls/dialogs/progress_windows.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/file_box.h"
#include "controls/state/edit_state.h"
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/db/sqlite/sqlite_backend.h"
#include "core/util/logging.h"
#include "core/util/poof_window.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/base/guard.h"
#include "platform/ui/graphics/clipboard.h"
#include "platform/ui/toolbar/toolbar_controls.h"
#include "support/failing_statement.h"
#include "support/held_filing.h"
#include "windows/folders/progress.h"
#include "windows/link/link_selection.h"
#include "windows/main/main_window.h"
#include "windows/script/script.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/toolbar/main_toolbar.h"

#include <numeric>

using imUI::imBoxButton;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

class LinkEditing : public LinkWindowTest {
protected:
    // Stores a script for an event of the link window under the GUID that imScript gives for it.
    // The old row is deleted first, so a second call for the same event replaces the script
    // instead of leaving two.
    static void setEventScript(const QString& event, const QString& source)
    {
        const QString guid = imScript(event, "WindowLink").properties().GUID;
        execute("DELETE FROM im_scripts WHERE GUID = ?", {guid});
        execute("INSERT INTO im_scripts (GUID, ScriptCode, WindowName) VALUES (?, ?, 'WindowLink')", {guid, source});
    }
};

TEST_F(LinkEditing, RegistersAPersonForAnEvent)
{
    open();
    // Row 1 of list B is event 202, with which address 101 has no registration yet: the notes are
    // empty and the button offers Add New. Brackets in buttons() mark a button that is disabled.
    lists::clickCell(listB(), 1, imLinkList::kTextColumn);
    EXPECT_EQ(notes(), "");
    EXPECT_EQ(buttons(), "[Cancel] [Delete] Add New");

    // The first click only begins the edit; the row is written by the second one, after the input.
    click(kEditSave);
    EXPECT_EQ(buttons(), "Cancel [Delete] Save");
    type(kNotes, "brings a boat");
    type("imTF_lnk_p01_Fee", "120");
    EXPECT_TRUE(window().Changed());
    click(kEditSave);

    EXPECT_THAT(registrations(), ElementsAre("101|201|pays later", "101|202|brings a boat"));
    EXPECT_EQ(value("SELECT Fee FROM im_link_adr_evt WHERE id_evt = 202").DoubleValue(), 120);
    // Ticks mark the rows of list B that are registered with the selected record of list A, here
    // events 201 and 202.
    EXPECT_THAT(tickedRows(), ElementsAre(0, 1));
    EXPECT_EQ(buttons(), "[Cancel] Delete Edit");
    EXPECT_FALSE(window().Changed());
    EXPECT_FALSE(find(kNotes)->Enabled());
}

// The Edit menu's keys do what the buttons under the registration do, while those would: Alt+N adds, Alt+M edits,
// Ctrl+S saves, Ctrl+Alt+C cancels and Alt+D deletes, where they were dimmed and did nothing.
TEST_F(LinkEditing, TheEditMenusKeysDoWhatTheButtonsDo)
{
    // Gives the items that can be chosen, in the order of this array, so that a comparison also
    // catches an item that is enabled when it should not be.
    const auto choosable = [] {
        QStringList items;
        for (const char* item : {"EditInsertNew", "EditModify", "EditSave", "EditCancel", "EditDelete"})
            if (canChoose(item))
                items << item;
        return items;
    };
    open();
    lists::clickCell(listB(), 1, imLinkList::kTextColumn);
    ASSERT_EQ(buttons(), "[Cancel] [Delete] Add New");
    EXPECT_EQ(choosable(), QStringList{"EditInsertNew"});
    press(Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(buttons(), "Cancel [Delete] Save");
    EXPECT_EQ(choosable(), QStringList({"EditSave", "EditCancel"}));
    type(kNotes, "brings a boat");
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_THAT(registrations(), ElementsAre("101|201|pays later", "101|202|brings a boat"));
    EXPECT_EQ(buttons(), "[Cancel] Delete Edit");
    EXPECT_EQ(choosable(), QStringList({"EditModify", "EditDelete"}));

    press(Qt::Key_M, Qt::AltModifier);
    type(kNotes, "sails");
    // The typed note makes the cancel ask, so the answer has to be waiting before the key is
    // pressed.
    answer("Discard");
    press(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(buttons(), "[Cancel] Delete Edit");
    EXPECT_EQ(notes(), "brings a boat");
    answer("Delete");
    press(Qt::Key_D, Qt::AltModifier);
    EXPECT_THAT(registrations(), ElementsAre("101|201|pays later"));
    // Exactly two questions in the whole run: adding and saving by key raised none.
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Discard"), HasSubstr("delete")));
}

TEST_F(LinkEditing, PastingBeginsTheEditOfARegistrationThatExists)
{
    // Selects a row of list B, then right-clicks the notes with Paste as the choice waiting for
    // the menu.
    const auto pasteAt = [this](int row) {
        lists::clickCell(listB(), row, imLinkList::kTextColumn);
        answerMenu("EditPaste");
        rightClick(find(kNotes));
    };
    open();
    Clipboard().SetText("pasted");
    // Row 1 has no registration, so the paste must neither change the notes nor begin an edit.
    pasteAt(1);
    EXPECT_EQ(notes(), "");
    pasteAt(0);
    // This click saves only because the paste has already begun the edit. Had it not, the click
    // would merely begin one and nothing would be stored.
    click(kEditSave);
    EXPECT_THAT(registrations(),
                ElementsAre(testing::Truly([](const QString& row) { return row.contains("pasted"); })));
}

TEST_F(LinkEditing, TheLinkedListOfTheMainWindowFollowsWhatIsSavedAndDeleted)
{
    // The linked list of the main window must show events, as its row count is what the test
    // follows: 2 after the save, 1 after the deletion.
    Main::WindowMain->imLinkedDataBox1->imSetActiveModul(imModul::event);
    open();
    const auto linkedEvents = Main::WindowMain->imLinkedDataBox1->lists[imModul::event];
    lists::clickCell(listB(), 1, imLinkList::kTextColumn);
    click(kEditSave);
    click(kEditSave);
    EXPECT_EQ(linkedEvents->RowCount(), 2);

    answer("Delete");
    click(kDelete);
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(linkedEvents->RowCount(), 1);

    click("imLinkPushButtonClose");
    EXPECT_TRUE(Main::WindowMain->OSXMainToolbar->BtEditor->isEnabledForSegment(0));
}

TEST_F(LinkEditing, AListsOwnScriptRunsOnceForANewSelection)
{
    open();
    // The script is stored under the GUID of list B itself, not under that of an event of the
    // window.
    execute("INSERT INTO im_scripts (GUID, ScriptCode, WindowName, RunOn) VALUES (?, ?, 'WindowLink', 1)",
            {window().imLinkListB->GUID, R"(MsgBox("Notes: " + GetText("imTA_lnk_p01_Notes")))"});
    lists::clickCell(listB(), 1, imLinkList::kTextColumn);
    lists::clickCell(listB(), 0, imLinkList::kTextColumn);
    lists::clickCell(listA(), 1, imLinkList::kTextColumn);
    // Three clicks give two messages. Row 1 of B has no notes, row 0 shows "pays later", and the
    // click in list A does not run the script of list B.
    EXPECT_THAT(messages(), ElementsAre(testing::StartsWith("Notes:"), "Notes: pays later"));
}

TEST_F(LinkEditing, ReadsAndWritesAPairThatIsListedTheOtherWayRound)
{
    // Opened from the events, list A holds events and list B addresses. The table still keeps the
    // address first, so the pair must be turned round for reading and for writing.
    open(imModul::event);
    EXPECT_EQ(notes(), "pays later");
    click(kEditSave);
    type(kNotes, "has paid");
    click(kEditSave);

    // Row 1 of list B is now address 102, so the new row reads 102|201 and not 201|102.
    lists::clickCell(listB(), 1, imLinkList::kTextColumn);
    click(kEditSave);
    type(kNotes, "new");
    click(kEditSave);
    EXPECT_THAT(registrations(), ElementsAre("101|201|has paid", "102|201|new"));
}

TEST_F(LinkEditing, AClickOnTheScreenEditsOnlyALinkThatExists)
{
    open();
    // Without a registration for this row a click on the notes has nothing to edit; adding one
    // takes the button.
    lists::clickCell(listB(), 1, imLinkList::kTextColumn);
    click(kNotes);
    EXPECT_FALSE(imUI::isEditingLink());

    lists::clickCell(listB(), 0, imLinkList::kTextColumn);
    // A click with Control held is no request to edit, on a field or beside one.
    click(kNotes, Qt::ControlModifier);
    // The point lies 8 from the top and the right edge of the panel, beside the fields.
    click(window().imPagePanelLink, {window().imPagePanelLink->Width() - 8, 8}, Qt::ControlModifier);
    EXPECT_FALSE(imUI::isEditingLink());
    click(window().imPagePanelLink, {window().imPagePanelLink->Width() - 8, 8});
    EXPECT_TRUE(imUI::isEditingLink());
    // Ends the edit begun by the click beside the fields, so that the next click shows that a
    // field begins one too and takes the focus with it.
    click(kEditSave);
    click(kNotes);
    EXPECT_TRUE(imUI::isEditingLink());
    EXPECT_TRUE(find(kNotes)->HasFocus());
}

// Each press of Add New registers one person: a click with Control or Shift held does not gather more rows, so none
// is left highlighted that the save would pass over.
TEST_F(LinkEditing, RegistersTheOneSelectedRecordWhateverKeysTheClicksHeld)
{
    open();
    lists::clickCell(listB(), 1, imLinkList::kTextColumn);
    // In a list that gathers rows, Control would add row 2, Shift would stretch the selection to
    // row 0, and Control on row 2 again would toggle it. Here each click simply selects its own
    // row, so the last one leaves row 2, event 203.
    lists::clickCell(listB(), 2, imLinkList::kTextColumn, Qt::ControlModifier);
    lists::clickCell(listB(), 0, imLinkList::kTextColumn, Qt::ShiftModifier);
    lists::clickCell(listB(), 2, imLinkList::kTextColumn, Qt::ControlModifier);
    EXPECT_EQ(listB()->SelectedRowCount(), 1);
    EXPECT_EQ(listB()->SelectedRowIndex(), 2);
    ASSERT_EQ(buttons(), "[Cancel] [Delete] Add New");
    click(kEditSave);
    type(kNotes, "vegetarian");
    click(kEditSave);
    EXPECT_THAT(registrations(), ElementsAre("101|201|pays later", "101|203|vegetarian"));
    EXPECT_THAT(tickedRows(), ElementsAre(0, 2));
}

TEST_F(LinkEditing, AChangeByAnotherUserEndsTheEditAndIsShown)
{
    open();
    lists::clickCell(listB(), 0, imLinkList::kTextColumn);
    click(kEditSave);
    // Written straight to the database after the edit has begun, this stands for the save of
    // another user. LastEditedBy supplies the name that the message must give.
    execute("UPDATE im_link_adr_evt SET Notes = 'theirs', LastEditedBy = 'anna' WHERE id_evt = 201");
    type(kNotes, "mine");
    click(kEditSave);
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("has not been saved"), HasSubstr("anna"))));
    // The refused save drops "mine", shows the stored note and ends the edit.
    EXPECT_EQ(notes(), "theirs");
    EXPECT_EQ(buttons(), "[Cancel] Delete Edit");

    // The new edit starts from "theirs", which is what is stored, so this time the same input is
    // saved without a message.
    click(kEditSave);
    type(kNotes, "mine");
    click(kEditSave);
    EXPECT_THAT(registrations(), ElementsAre("101|201|mine"));
}

// The save script runs inside the save, after the check, so that what it writes to the link is no other user's change.
TEST_F(LinkEditing, WhatTheSaveScriptWritesToTheLinkIsNoOtherUsersChange)
{
    setEventScript(
        "RegistrationSave",
        R"(Dim result As String = SQLExecute("UPDATE im_link_adr_evt SET Notes = 'script' WHERE id_evt = 201"))");
    openAndEdit();
    click(kEditSave);
    EXPECT_THAT(messages(), IsEmpty());
    // The window writes its own fields after the script has run, so "has paid" replaces "script".
    EXPECT_THAT(registrations(), ElementsAre("101|201|has paid"));
    EXPECT_EQ(buttons(), "[Cancel] Delete Edit");

    // The same script is still in place, and a real change by someone else is still noticed. The
    // note stays "theirs", so nothing that the script may write survives the refused save.
    click(kEditSave);
    type(kNotes, "mine");
    execute("UPDATE im_link_adr_evt SET Notes = 'theirs', LastEditedBy = 'anna' WHERE id_evt = 201");
    click(kEditSave);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("has not been saved")));
    EXPECT_THAT(registrations(), ElementsAre("101|201|theirs"));
}

// A commit that fails, as while another program reads the file, leaves the link as it was shown: the next save takes
// it for no change of someone else's, and still finds one that another user stores meanwhile.
TEST_F(LinkEditing, AFailedSaveKeepsTheInput)
{
    openAndEdit();
    // The two failures strike at different moments: the first before the row is changed, the
    // second after it, when the change has to be taken back.
    for (const char* failing : {"UPDATE ", "COMMIT"}) {
        {
            // The failure lasts only as long as this object, so the clicks after the block reach a
            // working database.
            const FailingStatement failure(imDB::connection(), 1, failing);
            click(kEditSave);
        }
        EXPECT_THAT(messages(), testing::Contains(HasSubstr("Update failed"))) << failing;
        EXPECT_EQ(buttons(), "Cancel [Delete] Save");
        EXPECT_EQ(notes(), "has paid");
    }
    // The input is still in the fields, so one more click stores it without typing it again.
    click(kEditSave);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(registrations(), ElementsAre("101|201|has paid"));

    click(kEditSave);
    type(kNotes, "mine");
    {
        const FailingStatement failure(imDB::connection(), 1, "COMMIT");
        click(kEditSave);
    }
    EXPECT_THAT(messages(), testing::Contains(HasSubstr("Update failed")));
    // The change arrives after the failed commit. A window that took its own lost write for the
    // stored state would misjudge what it finds here.
    execute("UPDATE im_link_adr_evt SET Notes = 'theirs', LastEditedBy = 'anna' WHERE id_evt = 201");
    click(kEditSave);
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("has not been saved"), HasSubstr("anna"))));
    EXPECT_THAT(registrations(), ElementsAre("101|201|theirs"));
}

// A filing into a folder keeps the database from being changed until it has committed, longer than the window waits:
// a save meanwhile says so at once and keeps the input, which is saved once the filing has ended.
TEST_F(LinkEditing, ASaveDuringAFilingSaysWhyAndKeepsTheInput)
{
    openAndEdit();
    HeldFiling held;
    // The filing stays open until letGo(), so the save is sure to fall into it. The progress
    // window is kept in order to close it without a question at the end.
    const auto progress = held.fileHalfAMillion("1");
    ASSERT_TRUE(progress);
    click(kEditSave);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Nothing was changed")));
    EXPECT_EQ(buttons(), "Cancel [Delete] Save");
    EXPECT_EQ(notes(), "has paid");

    held.letGo();
    // letGo() only lets the filing run on. Saving before it has ended would be refused once more.
    ASSERT_TRUE(waitUntil([] { return !imProgress::IsFilingUnderWay(); }, 60000));
    click(kEditSave);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(registrations(), ElementsAre("101|201|has paid"));
    progress->closeWithoutAsking();
}

// A deletion during a filing says so at once, with no question first, and deletes nothing; once the filing has ended it
// is asked and made.
TEST_F(LinkEditing, ADeletionDuringAFilingSaysWhyAtOnceAndAsksNothing)
{
    open();
    const QStringList before = registrations();
    ASSERT_FALSE(before.isEmpty());
    HeldFiling held;
    const auto progress = held.fileHalfAMillion("1");
    ASSERT_TRUE(progress);
    // No answer is queued, and the only text shown is the refusal, so the question was not asked.
    click(kDelete);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Nothing was changed")));
    EXPECT_EQ(registrations(), before);
    EXPECT_THAT(tickedRows(), ElementsAre(0));

    held.letGo();
    ASSERT_TRUE(waitUntil([] { return !imProgress::IsFilingUnderWay(); }, 60000));
    // The same click now gets as far as the question, which needs its answer beforehand.
    answer("Delete");
    click(kDelete);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("delete")));
    EXPECT_THAT(registrations(), IsEmpty());
    progress->closeWithoutAsking();
}

// Fields are looked up among those that are still there, not by counting them.
TEST_F(LinkEditing, AClosedFieldLeavesTheOthersToBeFoundAndSaved)
{
    // Closes one label of the screen, so that the fields left no longer match a count taken
    // before.
    window().find("imST_lnk_p01_Fee")->control().Close();
    const auto fields = window().fields();
    for (const auto& field : fields)
        EXPECT_TRUE(window().find(field->imName)) << field->imName.toStdString();
    // Compared by identity: the last field is where a lookup by position would go wrong first once
    // one is missing.
    EXPECT_EQ(window().find(fields.back()->imName), fields.back());
    EXPECT_FALSE(window().find("imST_lnk_p01_Fee"));

    openAndEdit();
    click(kEditSave);
    EXPECT_THAT(registrations(), ElementsAre("101|201|has paid"));
}

TEST_F(LinkEditing, AFailedLookupDoesNotRegisterAPersonTwice)
{
    openAndEdit();
    {
        // Breaks the query that finds out whether the pair already has a row. If its error were
        // read as "no row", the save would insert a second 101|201 beside the first.
        const FailingStatement failure(imDB::connection(), 1, "SELECT id FROM im_link_adr_evt WHERE");
        click(kEditSave);
    }
    EXPECT_THAT(messages(), ElementsAre("Save failed. disk I/O error"));
    click(kEditSave);
    EXPECT_THAT(registrations(), ElementsAre("101|201|has paid"));
}

TEST_F(LinkEditing, AGuestCanNeitherEditNorAdminister)
{
    // Behaves as the SQLite backend in all but the permission level, which is always guest.
    struct GuestsBackend : imDB_SQLITE {
        imPermissions::level imPermissionLevel() override { return imPermissions::level::guest; }
    };
    open();
    // Checked beforehand, so that the refusal at the end can only come from the guest's rights.
    ASSERT_TRUE(canChoose("AdminScreenFieldsExport"));
    const ScopedValue<Ref<imDBInterface>> backend(imDB::imDatabase, makeRef<GuestsBackend>());
    const ScopedValue permit(imDB::imPermit, makeRef<imPermissions>());
    // The window was opened under the former rights, so its buttons have to be set anew. Edit is
    // then disabled although the registration exists.
    window().imLinkSetButtons();

    EXPECT_EQ(buttons(), "[Cancel] [Delete] [Edit]");
    click(kNotes);
    EXPECT_FALSE(imUI::isEditingLink());
    EXPECT_FALSE(canChoose("AdminScreenFieldsExport"));
}

TEST_F(LinkEditing, EveryWayOutOfAnEditAsksAndCanBeCalledOff)
{
    // The action button opens a menu, so the choice is queued before the click. It does not get in
    // the way of the answer to the question, which is queued separately.
    const auto listAction = [this](const Ref<imLinkList>& list, const char* item) {
        answerMenu(item);
        clickListButton(list, imBoxButton::Action);
    };
    // Each entry is one way to leave, tried in turn on the same edit without opening the window
    // again.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Cancel", [] { click(kCancel); }},
        {"Escape", [] { press(Qt::Key_Escape); }},
        {"Close", [] { click("imLinkPushButtonClose"); }},
        {"close box", [] { window().Close(); }},
        {"row of A", [] { lists::clickCell(listA(), 1, imLinkList::kTextColumn); }},
        {"row of B", [] { lists::clickCell(listB(), 2, imLinkList::kTextColumn); }},
        {"tab", [] { clickTab(imModul::item); }},
        {"plus", [] { clickListButton(window().imLinkListA, imBoxButton::Plus); }},
        {"minus", [] { clickListButton(window().imLinkListB, imBoxButton::Minus); }},
        {"Clear List A", [&] { listAction(window().imLinkListA, "Clear List"); }},
        {"Clear List B", [&] { listAction(window().imLinkListB, "Clear List"); }},
        {"Show Registrations", [&] { listAction(window().imLinkListA, "Show Registrations"); }},
    };
    openAndEdit();
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        answer("Continue Editing");
        leave();
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("Discard changes to this link?")));
        // An assertion and not an expectation, because the next way starts from this very state
        // and would fail for the wrong reason.
        ASSERT_TRUE(imUI::isEditingLink() && window().Visible());
        EXPECT_EQ(notes(), "has paid");
        // The click has moved nothing: both lists keep row 0 and the tab stays on the events, even
        // for the ways that aim at another row or tab.
        EXPECT_THAT(listA()->selectedRows(), ElementsAre(0));
        EXPECT_THAT(listB()->selectedRows(), ElementsAre(0));
        EXPECT_EQ(window().imLinkTabBar->imGetActiveTabTitle(), "EVENTS");
    }
}

TEST_F(LinkEditing, DiscardingShowsWhatIsStoredAndThenFollowsTheClick)
{
    openAndEdit();
    answer("Discard");
    // Escape ends the edit only; the window stays open with the stored note.
    press(Qt::Key_Escape);
    EXPECT_EQ(notes(), "pays later");
    EXPECT_TRUE(window().Visible());
    EXPECT_FALSE(window().Changed());

    click(kEditSave);
    type(kNotes, "has paid");
    answer("Discard");
    // After Discard the click is carried out as well: row 2 is selected and, having no
    // registration, offers Add New.
    lists::clickCell(listB(), 2, imLinkList::kTextColumn);
    EXPECT_THAT(listB()->selectedRows(), ElementsAre(2));
    EXPECT_EQ(buttons(), "[Cancel] [Delete] Add New");
    EXPECT_THAT(registrations(), ElementsAre("101|201|pays later"));
    EXPECT_EQ(messages().size(), 2);
}

TEST_F(LinkEditing, ClearingAListLeavesNoFileOfTheDiscardedEditBehind)
{
    // Gives the window a file box for files of registrations, so that the edit has something to
    // leave behind.
    const auto files = window().createField("filebox").cast<imFilebox>();
    files->imModul = "link_adr_evt";
    files->SetColumnCount(5);
    openAndEdit();
    // The file is in im_files at once, before the registration is saved, so discarding the edit
    // has to delete it again.
    ASSERT_TRUE(files->imFileImportedSaveToDB(FolderItem(support::inSources("CMakeLists.txt"))));
    ASSERT_EQ(count("im_files"), 1);

    answerMenu("Clear List");
    answer("Discard");
    clickListButton(window().imLinkListB, imBoxButton::Action);
    // One question covers both the discarding and the clearing.
    EXPECT_EQ(messages().size(), 1);
    EXPECT_THAT(names(listB()), IsEmpty());
    EXPECT_EQ(count("im_files"), 0);
}

TEST_F(LinkEditing, OnlyARealDeletionUnticksTheRowAndPuffs)
{
    open();
    answer("Cancel");
    // Calling off the deletion keeps the tick and opens no puff window.
    click(kDelete);
    EXPECT_THAT(tickedRows(), ElementsAre(0));
    EXPECT_FALSE(existingWindow<PoofWindow>());

    answer("Delete");
    click(kDelete);
    EXPECT_TRUE(existingWindow<PoofWindow>());
    EXPECT_THAT(registrations(), IsEmpty());
    EXPECT_THAT(tickedRows(), IsEmpty());
    EXPECT_EQ(notes(), "");
    // The row stays selected after the deletion, and as its pair is no longer stored the button
    // offers Add New again.
    EXPECT_EQ(buttons(), "[Cancel] [Delete] Add New");
    EXPECT_EQ(messages().size(), 2);
}

TEST_F(LinkEditing, EventScriptsCanRefuseEachStep)
{
    open();
    setEventScript("RegistrationDelete", "AbortDelete(1)");
    click(kDelete);
    EXPECT_THAT(registrations(), ElementsAre("101|201|pays later"));
    // The flag set by the script must be back to false, or it would stop the next deletion too.
    EXPECT_FALSE(imDB::RegistrationAbortDelete);

    // A script that cannot run counts as a refusal: its error is shown and no edit begins.
    setEventScript("RegistrationEdit", "NoSuchFunction");
    click(kEditSave);
    // The one message belongs to the failing edit script, so the deletion refused before it raised
    // no question.
    EXPECT_EQ(messages().size(), 1);
    EXPECT_FALSE(imUI::isEditingLink());

    // Replaces the failing script, which would keep the next click from beginning an edit.
    setEventScript("RegistrationEdit", "");
    // Refuses the save only for the note "no". The edit then stays open with nothing written, and
    // "yes" goes through in that same edit.
    setEventScript("RegistrationSave", R"(If GetText("imTA_lnk_p01_Notes") = "no" Then AbortSave(1))");
    click(kEditSave);
    type(kNotes, "no");
    click(kEditSave);
    EXPECT_TRUE(imUI::isEditingLink());
    EXPECT_THAT(registrations(), ElementsAre("101|201|pays later"));

    type(kNotes, "yes");
    click(kEditSave);
    EXPECT_THAT(registrations(), ElementsAre("101|201|yes"));
}

} // namespace

// Each step of an edit leaves its line in the log, under the link window's own name.
TEST_F(LinkEditing, EachStepOfAnEditIsLoggedUnderTheWindowsName)
{
    open();
    im::setLogsEvents(true);
    // Switches the logging of events off again even if the test is left early, so that later tests
    // do not inherit it.
    const ScopeExit eventsOff([] { im::setLogsEvents(false); });
    // Remembers where the log ends now, so that only what this edit adds is searched.
    const qsizetype before = sessionLog().size();
    click(kEditSave);
    type(kNotes, "pays on arrival");
    click(kEditSave);
    const std::string log = sessionLog().mid(before).toStdString();

    // The pieces stop short of record IDs that the test does not fix, such as the one after
    // "Record ID : ".
    for (const std::string line : {
             "[WindowLinkClass.imLinkDoEdit] imState.IsLinkMode=TRUE",
             ", FromModul=address, ToModul=event, FromID=101, ToID=201",
             "[WindowLinkClass.imLinkTableGetID] Linktable ID = ",
             "[WindowLinkClass.imLinkRecordUpdate] Record was UPDATED = TRUE, FromModul=address, ToModul=event, "
             "Record ID : ",
             "[WindowLinkClass.imLinkFillDetail] imLinkCurrentRecordID=",
             "[WindowLinkClass.imLinkDoEdit] imState.IsLinkMode=FALSE",
         })
        EXPECT_THAT(log, HasSubstr(line));
    // The lookup of the ID must not appear under the name imLink in place of WindowLinkClass.
    EXPECT_THAT(log, testing::Not(HasSubstr("[imLink.imLinkTableGetID]")));
}

TEST(LinkPair, TheMissingPartsAreListedEachEndingWithALineBreakButTheLastOne)
{
    const ModuleInfo* address = moduleByWord("address");
    const QString head = "Some required information is missing:\r";
    // A module is missing when it is null, an ID when it is empty. The parts come in a fixed
    // order: both modules, then both IDs. Only the line for the second ID has no break after it,
    // so the first case, where just the first module is missing, still ends with one.
    const std::pair<RecordPair, QString> cases[] = {
        {{{nullptr, "3"}, {address, "4"}}, head + "Modul to link from is not defined\r"},
        {{{address, ""}, {nullptr, "4"}},
         head + "Modul to link to is not defined\rRecord ID to link from is not defined\r"},
        {{{address, "3"}, {address, ""}}, head + "Record ID to link to is not defined"},
        {{{nullptr, ""}, {nullptr, ""}},
         head + "Modul to link from is not defined\rModul to link to is not defined\rRecord ID to link from is not "
                "defined\rRecord ID to link to is not defined"},
    };
    for (const auto& [pair, text] : cases)
        EXPECT_EQ(pair.describeWhatIsMissing(), text);
}
