// The editor of the script menus, driven through its window in the running program, and the entries it makes at work
// in the menus.
#include "controls/chrome/picture_button.h"
#include "controls/containers/box_buttons.h"
#include "controls/containers/splitter.h"
#include "controls/dialogs/table_windows.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/lists/list_field.h"
#include "core/db/session/memory_tables.h"
#include "core/db/session/session.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/input/mouse.h"
#include "script_runs.h"
#include "support/driver_lists.h"
#include "support/failing_statement.h"
#include "support/held_filing.h"
#include "support/logged_failures.h"
#include "support/program_fixture.h"
#include "support/ui/accessibility_events.h"
#include "windows/login/login_window.h"
#include "windows/main/main_window.h"
#include "windows/records/module_controller.h"
#include "windows/script/manager_window/script_manager_window.h"
#include "windows/script/menu_editor/menu_editor_window.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/commands/actions.h"

using imUI::imBoxButton;
using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Opens the menu editor, clicks and types in its window as a user would, and then compares its
// lists with the rows of im_scriptmenu. The editor works on a copy of the rows and writes to the
// database only at Save, so the tests store their rows before opening it. Statements executed
// while it is open stand for the work of other users.
class ScriptMenuEditor : public ProgramTest {
protected:
    // Looks the window up anew at each call, so a false result tells that the editor has closed.
    // Tests that keep the Ref in a variable still ask here whether it is open.
    static Ref<WindowScriptMenuClass> editor() { return existingWindow<WindowScriptMenuClass>(); }

    // From the data box's contextual menu, as the user opens it.
    void openForDataBox()
    {
        // The action switches both ways, so it runs only when the detail view is showing. The
        // right click below needs a list.
        if (!Main::WindowMain->imDataBox1->imIsListView())
            imMenuToolbarActions::imSwitchDetailAndListView();
        // One test opens the editor several times, so a row 101 that is already there has to be
        // accepted.
        execute("INSERT OR IGNORE INTO im_addresses (id, LastName, Linkbox) VALUES (101, 'Meier', 'Meier')");
        // Gives the list a row 0 to be right-clicked.
        imDB::moduleControllers[imModul::address]->FillListboxForID("101");
        // The choice is set before the click, since the click itself brings up the menu that asks
        // for it.
        answerMenu("Context Menu Editor");
        lists::rightClickCell(Main::WindowMain->imDataBox1->imGetActiveListbox(), 0);
        // A failure here leaves only this helper. The calling test goes on with its next
        // statement.
        ASSERT_TRUE(editor());
    }

    static void command(Qt::Key key) { press(key, Qt::ControlModifier); }
    static void pressButton(const Ref<imBoxButtons>& bar, imBoxButton button) { click(bar->button(button)); }
    static void addFolder() { pressButton(editor()->imBoxButtonsFolders, imBoxButton::Plus); }
    static void addEntry() { pressButton(editor()->imBoxButtonsMenus, imBoxButton::Plus); }

    // Replaces the whole table by the given rows. They are spliced in as SQL text, so each is a
    // bracketed tuple in the column order below and an apostrophe within a value is doubled. In
    // kAddressMenus, for example, the row with id 8 has parentId 7, which puts the entry E1 into
    // the folder F1.
    static void storeMenus(const QString& rows)
    {
        execute("DELETE FROM im_scriptmenu");
        execute("INSERT INTO im_scriptmenu (id, BoxName, ListBoxName, TableName, parentId, GUID, Modul, MenuName, "
                "Description, IsMenuFolder, MenuIndex, PermissionLevel, IsGlobalMenu) VALUES " +
                rows);
    }

    // The column name becomes part of the statement, while the GUID is bound. Numbers come back as
    // text too, so a MenuIndex of 1 is compared with "1".
    static QString stored(const QString& column, const QString& guid)
    {
        return value("SELECT " + column + " FROM im_scriptmenu WHERE GUID = ?", {guid}).StringValue();
    }
};

// One folder and two entries of the address list, one of them in the folder, at the levels user and guest.
const QString kAddressMenus =
    "(7, 'DataBox', 'ListboxAddresses', 'addresses', 0, 'F1', 'address', 'Letters', '', 1, 0, 2, 0),"
    "(8, 'DataBox', 'ListboxAddresses', 'addresses', 7, 'E1', 'address', 'Invitation', 'It''s for May', 0, 0, 2, 0),"
    "(9, 'DataBox', 'ListboxAddresses', 'addresses', 0, 'E2', 'address', 'Labels', '', 0, 0, 3, 0)";

TEST_F(ScriptMenuEditor, SavesNewFoldersAndEntriesUnderTheIdsThatTheDatabaseGives)
{
    openForDataBox();
    // The new folder is left selected, so the two entries added next go into it.
    addFolder();
    addEntry();
    addEntry();
    EXPECT_THAT(lists::column(editor()->imListboxFolders), ElementsAre("Folder"));
    // The second entry gets a number because the name "Script" is taken.
    EXPECT_THAT(lists::column(editor()->imListboxMenus), ElementsAre("Script", "Script1"));
    // The caption reads "Cancel" while there are edits that closing would drop.
    EXPECT_EQ(editor()->pbClose->Caption(), "Cancel");
    // Another user takes the next number meanwhile.
    execute("INSERT INTO im_scriptmenu (BoxName, GUID, MenuName, IsMenuFolder, parentId) "
            "VALUES ('DataBox', 'other', 'Theirs', 1, 0)");

    click(editor()->pbSave);
    EXPECT_FALSE(editor());
    const qint64 folder = value("SELECT id FROM im_scriptmenu WHERE MenuName = 'Folder'").IntegerValue();
    // The folder's id has to be given at the save. One fixed when the folder was added could by
    // now belong to the other user's row.
    EXPECT_GT(folder, value("SELECT id FROM im_scriptmenu WHERE GUID = 'other'").IntegerValue());
    // The entries were made before the folder had its final id, so the save has to carry that id
    // over into their parentId. Otherwise they would hang under a wrong folder or under none.
    EXPECT_EQ(count("im_scriptmenu WHERE IsMenuFolder = 0 AND parentId = " + QString::number(folder)), 2);
    EXPECT_EQ(stored("MenuName", "other"), "Theirs");
    // The session's copy, from which the menus are made, has them too.
    EXPECT_EQ(imDB::imTempTables->SelectValue("SELECT count(1) FROM scriptmenu").IntegerValue(),
              count("im_scriptmenu"));
}

TEST_F(ScriptMenuEditor, WorksByKeyboardAndDropsItsEditsOnEscape)
{
    storeMenus(kAddressMenus);
    openForDataBox();
    const auto window = editor();
    window->imListboxMenus->SetFocus();
    // With the focus in the list, the plus key does what the bar's Plus button does.
    type("+");
    EXPECT_THAT(lists::column(window->imListboxMenus), ElementsAre("Labels", "Script"));
    EXPECT_EQ(window->mTag()->MenuName, "Script");
    // Return starts the renaming in place of the selected entry, here the new "Script".
    press(Qt::Key_Return);
    // The keys of the bar's buttons go to the name while it is typed.
    type("Badgesx");
    // Takes the x off again, which leaves "Badges". The plus that follows is then a character of
    // the name and adds no entry, and the line feed ends the renaming, giving "Badges+".
    press(Qt::Key_Backspace);
    type("+\n");
    EXPECT_THAT(lists::column(window->imListboxMenus), ElementsAre("Labels", "Badges+"));
    // Moves from "Badges+" up to "Labels", so Delete removes the stored entry E2 and not the new
    // one.
    press(Qt::Key_Up);
    press(Qt::Key_Delete);
    EXPECT_THAT(lists::column(window->imListboxMenus), ElementsAre("Badges+"));
    EXPECT_EQ(window->pbClose->Caption(), "Cancel");

    // Both edits were made in the working copy alone: after Escape the removed E2 is still stored
    // and the added "Badges+" never was.
    press(Qt::Key_Escape);
    EXPECT_FALSE(editor());
    EXPECT_EQ(count("im_scriptmenu WHERE GUID = 'E2'"), 1);
    EXPECT_EQ(count("im_scriptmenu WHERE MenuName = 'Badges+'"), 0);
}

// A change, an addition and a removal are stored together or not at all, whichever statement fails.
TEST_F(ScriptMenuEditor, StaysOpenWithItsEditsWhenTheSaveFails)
{
    storeMenus(kAddressMenus + ",(10, 'DataBox', 'ListboxAddresses', 'addresses', 0, 'E3', 'address', 'Badges', "
                               "'', 0, 1, 2, 0)");
    openForDataBox();
    const auto window = editor();
    // Rows follow MenuIndex: row 0 is "Labels" (E2, index 0) and row 1 is "Badges" (E3, index 1).
    lists::clickCell(window->imListboxMenus, 1);
    // E3 has no script, so it goes without a question. A question would show up in the messages
    // checked below.
    pressButton(window->imBoxButtonsMenus, imBoxButton::Minus);
    lists::clickCell(window->imListboxMenus, 0);
    // Together with the removal above and the addition below, this gives the save one change of
    // each kind: an UPDATE for E2, a DELETE for E3 and an INSERT for "Script".
    type(window->taDescription, "Name tags");
    addEntry();
    // The menus' own statements alone: the search index's upkeep, begun behind the window as the list rests, has
    // statements of these kinds too, and one begun during the click would fail in the save's place.
    for (const QString statement :
         {"UPDATE im_scriptmenu", "INSERT INTO `im_scriptmenu`", "DELETE FROM im_scriptmenu"}) {
        SCOPED_TRACE(statement.toStdString());
        {
            // Lives only in this block, so the checks after it and the next round run without the
            // failure.
            FailingStatement failure(imDB::connection(), 1, statement);
            click(window->pbSave);
            // Proves that the save reached the statement named in this round.
            EXPECT_TRUE(failure.happened());
        }
        // Taking the messages also empties them, so each round sees just the one from its own
        // save.
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("Menus Not Saved!")));
        ASSERT_TRUE(editor());
        // The three checks cover all three kinds of change in every round, so a statement that
        // succeeded before the failing one has to be undone as well.
        EXPECT_EQ(stored("Description", "E2"), "");
        EXPECT_EQ(count("im_scriptmenu WHERE GUID = 'E3'"), 1);
        EXPECT_EQ(count("im_scriptmenu WHERE MenuName = 'Script'"), 0);
        EXPECT_THAT(lists::column(window->imListboxMenus), ElementsAre("Labels", "Script"));
    }

    // The same edits now go through, which shows that the failed attempts took nothing from the
    // working copy.
    click(window->pbSave);
    EXPECT_FALSE(editor());
    EXPECT_EQ(stored("Description", "E2"), "Name tags");
    EXPECT_EQ(count("im_scriptmenu WHERE GUID = 'E3'"), 0);
    EXPECT_EQ(count("im_scriptmenu WHERE MenuName = 'Script'"), 1);
}

// A filing into a folder keeps the database from being changed until it has committed, longer than the window waits:
// a save meanwhile says so at once, and the editor stays open with its edits, to be saved once the filing has ended.
TEST_F(ScriptMenuEditor, ASaveDuringAFilingSaysWhyAtOnceAndKeepsTheEdits)
{
    storeMenus(kAddressMenus);
    openForDataBox();
    const auto window = editor();
    addEntry();
    HeldFiling held;
    const auto progress = held.fileHalfAMillion("1");
    ASSERT_TRUE(progress);
    // The filing shows its progress in a window of its own, so the editor is brought to the front
    // again before the click.
    activate(*window->shell());
    click(window->pbSave);
    // Both phrases have to stand in one and the same message, as the list must hold exactly one.
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("Menus Not Saved!"), HasSubstr("Nothing was changed"))));
    ASSERT_TRUE(editor());
    EXPECT_EQ(count("im_scriptmenu WHERE MenuName = 'Script'"), 0);
    EXPECT_THAT(lists::column(window->imListboxMenus), ElementsAre("Labels", "Script"));

    held.letGo();
    // Letting go does not end the filing at once. A save before its end would be refused again.
    ASSERT_TRUE(waitUntil([] { return !imProgress::IsFilingUnderWay(); }, 60000));
    click(window->pbSave);
    EXPECT_FALSE(editor());
    EXPECT_EQ(count("im_scriptmenu WHERE MenuName = 'Script'"), 1);
    progress->closeWithoutAsking();
}

TEST_F(ScriptMenuEditor, WritesOnlyWhatItChangedAndLeavesTheEditsOfOthers)
{
    storeMenus(kAddressMenus);
    openForDataBox();
    lists::clickCell(editor()->imListboxMenus, 0);
    type(editor()->taDescription, "Name tags");
    // These updates come after the editor has read its copy, so it knows neither of the new names.
    execute("UPDATE im_scriptmenu SET MenuName = 'Envelopes' WHERE GUID = 'F1'");
    execute("UPDATE im_scriptmenu SET MenuName = 'Badges' WHERE GUID = 'E2'");

    click(editor()->pbSave);
    EXPECT_EQ(stored("Description", "E2"), "Name tags");
    // Both sides changed E2, the editor its description and the other user its name. Both survive
    // only if the save writes the changed columns; writing the whole row would bring back
    // "Labels".
    EXPECT_EQ(stored("MenuName", "E2"), "Badges");
    EXPECT_EQ(stored("MenuName", "F1"), "Envelopes");
    EXPECT_EQ(stored("Description", "E1"), "It's for May");
}

TEST_F(ScriptMenuEditor, ShowsTheEntryThatTheKeyboardSelectsWithoutStoringWhatItShows)
{
    storeMenus(kAddressMenus + ",(10, 'DataBox', 'ListboxAddresses', 'addresses', 0, 'E3', 'address', 'Badges', "
                               "'For the door', 0, 1, 0, 0)");
    openForDataBox();
    const auto window = editor();
    lists::clickCell(window->imListboxMenus, 0);
    // Goes from "Labels" to "Badges", the entry with the next MenuIndex, with no click on the new
    // row.
    press(Qt::Key_Down);
    ASSERT_TRUE(window->mTag());
    EXPECT_EQ(window->mTag()->GUID_Script, "E3");
    EXPECT_EQ(window->taDescription->Text(), "For the door");
    EXPECT_EQ(window->popPermissions->SelectedRowText(), "admin");
    // Showing an entry fills the same fields that the user edits. If that counted as an edit,
    // merely looking through the entries would enable Save.
    EXPECT_FALSE(window->pbSave->Enabled());

    pick(window->popPermissions, "dbadmin");
    type(window->taDescription, "Back door");
    // Stored as it is typed, while the description still has the focus.
    EXPECT_EQ(
        window->workingCopy().select("SELECT Description FROM scriptmenu WHERE GUID = 'E3'")->ColumnAt(0).StringValue(),
        "Back door");
    click(window->pbSave);
    EXPECT_EQ(stored("PermissionLevel", "E3"), "4");
    EXPECT_EQ(stored("Description", "E3"), "Back door");
    // E2 was selected first and keeps its level 3 and its empty description: the edits have to go
    // to the entry selected when they were made.
    EXPECT_EQ(stored("PermissionLevel", "E2"), "3");
    EXPECT_EQ(stored("Description", "E2"), "");
}

TEST_F(ScriptMenuEditor, ListsFoldersAndEntriesAndTheirDetails)
{
    storeMenus(kAddressMenus);
    storeScript("E1", "Print(\"invited\")");
    openForDataBox();
    const auto window = editor();
    EXPECT_THAT(lists::column(window->imListboxFolders), ElementsAre("Letters"));
    // "Invitation" is missing here because it lies in the folder. With no folder selected, the
    // list shows the entries whose parentId is 0.
    EXPECT_THAT(lists::column(window->imListboxMenus), ElementsAre("Labels"));
    EXPECT_FALSE(window->pbEditScript->Enabled());
    // The light beside "Script" reads to the desktop's assistive tools as what its colour tells.
    EXPECT_EQ(readerOf(*window->cvHasScriptIndicator)->role(), QAccessible::StaticText);
    EXPECT_EQ(nameOf(*window->cvHasScriptIndicator), "No entry to edit");

    lists::clickCell(window->imListboxFolders, 0);
    // Selecting a folder selects no entry, so the light still has nothing to tell about.
    EXPECT_EQ(nameOf(*window->cvHasScriptIndicator), "No entry to edit");
    EXPECT_EQ(window->imListboxMenus->HeaderAt(0), "Submenus of Letters");
    EXPECT_THAT(lists::column(window->imListboxMenus), ElementsAre("Invitation"));
    EXPECT_EQ(window->lblTitle->Text(), "Letters");
    EXPECT_THAT(window->lblInfo->Text().toStdString(), HasSubstr("ID    : 7"));

    // Row 0 is now "Invitation", since the list shows the content of the selected folder.
    lists::clickCell(window->imListboxMenus, 0);
    EXPECT_EQ(window->lblTitle->Text(), "Invitation");
    EXPECT_EQ(window->taDescription->Text(), "It's for May");
    EXPECT_TRUE(window->HasScript());
    EXPECT_EQ(nameOf(*window->cvHasScriptIndicator), "A script is stored");
    EXPECT_TRUE(window->pbEditScript->Enabled());
    EXPECT_THAT(window->lblInfo->Text().toStdString(), HasSubstr("Parent ID : 7"));
}

TEST_F(ScriptMenuEditor, EditsTheScriptOfAnEntryInTheScriptManager)
{
    openForDataBox();
    addEntry();
    const auto menuEditor = editor();
    // The entry has its GUID before it is saved. The script is stored under it, and this is what
    // ties the two together.
    const QString guid = menuEditor->mTag()->GUID_Script;
    EXPECT_FALSE(menuEditor->HasScript());
    EXPECT_EQ(nameOf(*menuEditor->cvHasScriptIndicator), "No script is stored");
    click(menuEditor->pbEditScript);
    const auto manager = DesktopWindow::front().as<WindowScriptClass>();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->tfGUID->Text(), guid);
    EXPECT_EQ(manager->coControlType->Text(), "scriptmenuitem");
    click("ScriptEditor");
    type("MsgBox(\"hello\")");
    click("PushButtonScriptSave");
    // The script manager writes to the database by itself, while the menu entry is still unsaved
    // in the editor.
    EXPECT_EQ(count("im_scripts WHERE GUID = '" + guid + "' AND ControlType = 'scriptmenuitem'"), 1);

    manager->closeWithoutAsking();
    // Selecting the entry again makes the editor look for its script anew, which turns the light.
    lists::clickCell(menuEditor->imListboxMenus, 0);
    EXPECT_TRUE(menuEditor->HasScript());
    EXPECT_EQ(nameOf(*menuEditor->cvHasScriptIndicator), "A script is stored");
}

TEST_F(ScriptMenuEditor, RenamesInPlaceAndReordersByDragging)
{
    storeMenus(kAddressMenus + ",(10, 'DataBox', 'ListboxAddresses', 'addresses', 0, 'E3', 'address', 'Badges', "
                               "'', 0, 1, 2, 0)");
    openForDataBox();
    const auto window = editor();
    lists::clickCell(window->imListboxMenus, 0);
    pressButton(window->imBoxButtonsMenus, imBoxButton::Edit);
    // The blanks at both ends are dropped, and the apostrophe within the name has to reach the
    // database unharmed.
    type("  Name's tags \n");
    EXPECT_THAT(lists::column(window->imListboxMenus), ElementsAre("Name's tags", "Badges"));
    // Dragging row 1 to place 0 renumbers the entries by their new order: "Badges" gets index 0
    // and the renamed entry index 1.
    lists::reorderRow(window->imListboxMenus, 1, 0);
    EXPECT_THAT(lists::column(window->imListboxMenus), ElementsAre("Badges", "Name's tags"));

    click(window->pbSave);
    EXPECT_EQ(stored("MenuName", "E2"), "Name's tags");
    EXPECT_EQ(stored("MenuIndex", "E2"), "1");
    EXPECT_EQ(stored("MenuIndex", "E3"), "0");
}

TEST_F(ScriptMenuEditor, RemovesAnEntryWithItsScriptOnlyWhenAskedAndNoFolderThatHoldsEntries)
{
    storeMenus(kAddressMenus);
    storeScript("E2", "Print(\"labels\")");
    openForDataBox();
    const auto window = editor();
    lists::clickCell(window->imListboxMenus, 0);
    // The first answer keeps the entry, the second removes it. The answer is set before the button
    // is pressed, as the press brings up the question.
    answer("Cancel");
    pressButton(window->imBoxButtonsMenus, imBoxButton::Minus);
    EXPECT_THAT(lists::column(window->imListboxMenus), ElementsAre("Labels"));
    answer("OK");
    pressButton(window->imBoxButtonsMenus, imBoxButton::Minus);
    EXPECT_TRUE(lists::column(window->imListboxMenus).empty());
    // Even after OK the script stays stored until Save, so that a cancelled editor loses none.
    EXPECT_EQ(count("im_scripts WHERE GUID = 'E2'"), 1);

    lists::clickCell(window->imListboxFolders, 0);
    // "Letters" still holds "Invitation", so the removal is refused with the count of 1 instead of
    // being offered as a question.
    pressButton(window->imBoxButtonsFolders, imBoxButton::Minus);
    const std::string asked = "Do you want to delete this menu and script?";
    EXPECT_THAT(messages(), ElementsAre(asked, asked, "Folder cannot be deleted!\n\nNumber of Menus assigned: 1"));
    EXPECT_THAT(lists::column(window->imListboxFolders), ElementsAre("Letters"));

    click(window->pbSave);
    EXPECT_EQ(count("im_scriptmenu WHERE GUID = 'E2'"), 0);
    EXPECT_EQ(count("im_scripts WHERE GUID = 'E2'"), 0);
    // Of the three stored rows, the folder F1 and its entry E1 remain.
    EXPECT_EQ(count("im_scriptmenu"), 2);
}

TEST_F(ScriptMenuEditor, EachStepOfASaveFailsAndSucceedsInItsOwnWords)
{
    storeMenus(kAddressMenus);
    storeScript("E2", "Print(\"labels\")");
    openForDataBox();
    const auto window = editor();
    lists::clickCell(window->imListboxMenus, 0);
    answer("OK");
    pressButton(window->imBoxButtonsMenus, imBoxButton::Minus);
    // Takes away the question just asked, so that it is not found among the messages of the cases
    // below.
    messages();
    lists::clickCell(window->imListboxFolders, 0);
    lists::clickCell(window->imListboxMenus, 0);
    // The save now has two things to do: remove E2 with its script, and update the description of
    // E1.
    type(window->taDescription, "Name tags");

    // The log writes no value out: the GUIDs of the statements show as the mark of a value.
    const QString error = "disk I/O error";
    const auto save = [&] { click(window->pbSave); };
    // Each case names a piece of the statement to fail, the action that runs it and the line
    // expected in the log. The first three are steps of the save, while the last is the lookup
    // made when an entry is selected. That one binds its GUID, so its line shows the question mark
    // and no mark of a value.
    const support::LoggedFailure cases[] = {
        {"numrec from im_scriptmenu",
         save,
         {"[WindowScriptMenuClass.imMenuExists] ERROR : Check for existing menu failed. " + error +
          ", SQL : SELECT count(1) numrec from im_scriptmenu WHERE GUID = '[Value]'"}},
        {"DELETE FROM im_scripts",
         save,
         {"[WindowScriptMenuClass.imScriptDelete] ERROR : Delete of existing script failed. " + error +
          ", SQL : DELETE FROM im_scripts WHERE GUID='[Value]'"}},
        {"DELETE FROM im_scriptmenu",
         save,
         {"[WindowScriptMenuClass.imMenuScriptDelete] ERROR : Couldn't delete record from Database! " + error +
          ", SQL: DELETE FROM im_scriptmenu WHERE GUID='[Value]'"}},
        {"count(1) FROM im_scripts",
         [&] { lists::clickCell(window->imListboxMenus, 0); },
         {"[WindowScriptMenuClass.imScriptExists] ERROR : Check for existing script failed. " + error +
          ", SQL : SELECT count(1) FROM im_scripts WHERE GUID = ?"}},
    };
    support::expectLoggedFailures(*this, cases, true);
    ASSERT_TRUE(editor());
    // The deletion of the script comes before that of its menu row, and whichever failed, the row
    // is still there for the next attempt.
    EXPECT_EQ(count("im_scriptmenu WHERE GUID = 'E2'"), 1);

    save();
    EXPECT_FALSE(editor());
    // Lines may still be waiting to be written, so the log is flushed before its file is read.
    imLog::Flush();
    const QString log = imLog::Files().back().readText();
    EXPECT_THAT(log.toStdString(),
                HasSubstr("[WindowScriptMenuClass.imScriptDelete] Script Deleted, SQL : DELETE FROM im_scripts WHERE "
                          "GUID='[Value]'"));
    EXPECT_THAT(log.toStdString(), HasSubstr("[WindowScriptMenuClass.imMenuScriptDelete] Menu Deleted, SQL : DELETE "
                                             "FROM im_scriptmenu WHERE GUID='[Value]'"));
    EXPECT_EQ(stored("Description", "E1"), "Name tags");
}

TEST_F(ScriptMenuEditor, ListsWhatTheUsersLevelShowsAndKeepsTheRest)
{
    // Stored levels 0 admin, 1 superuser, 2 user, 3 guest, 4 dbadmin.
    storeMenus("(1, 'DataBox', 'ListboxAddresses', 'addresses', 0, 'L0', 'address', 'Admin', '', 0, 0, 0, 0),"
               "(2, 'DataBox', 'ListboxAddresses', 'addresses', 0, 'L1', 'address', 'Super', '', 0, 1, 1, 0),"
               "(3, 'DataBox', 'ListboxAddresses', 'addresses', 0, 'L3', 'address', 'Guest', '', 0, 2, 3, 0),"
               "(4, 'DataBox', 'ListboxAddresses', 'addresses', 0, 'L4', 'address', 'DBA', '', 0, 3, 4, 0),"
               "(5, 'LinkBox', 'ListboxAddresses', 'addresses', 0, 'LB', 'address', 'Elsewhere', '', 0, 0, 2, 0)");
    // The stored number is not the rank: dbadmin is 4 but stands between admin (0) and superuser
    // (1). It sees "Super", "Guest" and "DBA" but not "Admin", and a superuser does not see "DBA".
    // "Elsewhere" is in no list, as it belongs to the LinkBox.
    const struct {
        Level level;
        std::vector<std::string> shown;
    } cases[] = {
        {Level::admin, {"Admin", "Super", "Guest", "DBA"}},
        {Level::dbadmin, {"Super", "Guest", "DBA"}},
        {Level::superuser, {"Super", "Guest"}},
    };
    for (const auto& [level, shown] : cases) {
        SCOPED_TRACE(int(level));
        // The level is taken on before the editor opens, as each opening lists the entries for the
        // level of that moment.
        become(level);
        openForDataBox();
        EXPECT_EQ(lists::column(editor()->imListboxMenus), shown);
        // The first row is "Admin" in the first round and "Super" in the other two, so the edits
        // fall on L0 and L1.
        lists::clickCell(editor()->imListboxMenus, 0);
        type(editor()->taDescription, "changed");
        click(editor()->pbSave);
    }
    EXPECT_EQ(stored("Description", "L0"), "changed");
    EXPECT_EQ(stored("Description", "L1"), "changed");
    EXPECT_EQ(stored("Description", "LB"), "");
    // A save must not take rows that the editor did not list for removed ones.
    EXPECT_EQ(count("im_scriptmenu"), 5);
}

TEST_F(ScriptMenuEditor, GrowsWithinItsLimitsAndSplitsItsListsByTheBar)
{
    openForDataBox();
    const auto window = editor();
    // Asks for more than the window allows; it stops at 700 by 650. The lists keep their distance
    // of 20 from the right edge: 301 + 379 = 680, and at a width of 600 below, 301 + 279 = 580.
    window->SetBounds({window->Left(), window->Top(), 900, 900});
    settle();
    EXPECT_EQ(window->Width(), 700);
    EXPECT_EQ(window->Height(), 650);
    EXPECT_EQ(window->imListboxMenus->Bounds(), QRect(301, 194, 379, 375));
    EXPECT_EQ(window->imListboxFolders->Bounds(), QRect(301, 34, 379, 123));
    EXPECT_EQ(window->pbSave->Bounds().topLeft(), QPoint(560, 610));
    EXPECT_EQ(window->GroupBox1->Top(), 426);

    window->SetBounds({window->Left(), window->Top(), 600, 535});
    settle();
    // Pulls the bar upwards, and everything around it follows. The folder list ends at 34 + 91 =
    // 125, where its buttons begin, the bar lies at 150 and the entry list starts 12 below that,
    // at 162.
    drag(window->imSplitterH, {100, 6}, {100, -100});
    EXPECT_EQ(window->imSplitterH->Top(), 150);
    EXPECT_EQ(window->imListboxFolders->Height(), 91);
    EXPECT_EQ(window->imBoxButtonsFolders->Top(), 125);
    EXPECT_EQ(window->imListboxMenus->Bounds(), QRect(301, 162, 279, 292));
}

// On a screen lower than the window, as one of 1280 x 800 pixels at double size, the window lies on the screen and
// scrolls, and Close and Save stay in view at its foot, where they are, whatever the focus brings into view; Save
// saves from there.
TEST_F(ScriptMenuEditor, OnASmallScreenCloseAndSaveStayInViewWhileTheWindowScrolls)
{
    storeMenus(kAddressMenus);
    openForDataBox();
    const auto window = editor();
    settle();
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    const auto onScreen = [&](const DesktopControl& control) {
        return screen.contains(QRect(control.originOnScreen(), control.Bounds().size()));
    };
    EXPECT_TRUE(screen.contains(window->outerBounds()));
    ASSERT_TRUE(onScreen(*window->pbClose));
    ASSERT_TRUE(onScreen(*window->pbSave));
    // Taken before anything scrolls, as the place that the button has to keep throughout.
    const QPoint closeAt = window->pbClose->originOnScreen();
    for (const Ref<DesktopControl>& control :
         std::initializer_list<Ref<DesktopControl>>{window->pbShowTable, window->imListboxMenus, window->pbEditScript,
                                                    window->taDescription, window->imListboxFolders}) {
        SCOPED_TRACE(control->Name().toStdString());
        // The focus makes the window scroll to the control, and the order of the controls sends it
        // to and fro.
        control->SetFocus();
        settle();
        EXPECT_TRUE(onScreen(*window->pbClose));
        EXPECT_TRUE(onScreen(*window->pbSave));
        EXPECT_EQ(window->pbClose->originOnScreen(), closeAt);
    }
    window->pbShowTable->SetFocus();
    settle();
    EXPECT_TRUE(onScreen(*window->pbShowTable)) << "the group beside the buttons comes into view";

    lists::clickCell(window->imListboxMenus, 0);
    type(window->taDescription, "changed");
    settle();
    ASSERT_TRUE(window->pbSave->Enabled());
    click(window->pbSave);
    EXPECT_EQ(stored("Description", "E2"), "changed");
}

TEST_F(ScriptMenuEditor, ClosesWithTheSession)
{
    openForDataBox();
    addEntry();
    // The shortcut has to reach the main window, as the editor is in front until now.
    Main::WindowMain->Show();
    // Ctrl+O ends the session and leads back to the login window. The editor closes with it,
    // although it holds an unsaved entry.
    command(Qt::Key_O);
    ASSERT_EQ(DesktopWindow::front().get(), Main::WindowLogin.get());
    EXPECT_FALSE(editor());
}

TEST_F(ScriptMenuEditor, OpensOnlyForThoseWhoMayEditMenus)
{
    for (const Level level : {Level::user, Level::guest}) {
        // Opened directly and not through a menu, so it is the editor itself that refuses these
        // levels.
        become(level);
        EXPECT_FALSE(WindowScriptMenuClass::open({imUI::imBox::dataBox}));
    }
    become(Level::superuser);
    EXPECT_TRUE(WindowScriptMenuClass::open({imUI::imBox::dataBox}));
}

TEST_F(ScriptMenuEditor, ShowsItsWorkingCopyWithTheUnsavedRows)
{
    storeMenus(kAddressMenus);
    openForDataBox();
    addEntry();
    click(editor()->pbShowTable);
    const auto viewer = DesktopWindow::front().cast<WindowRecordsetViewer>();
    ASSERT_TRUE(viewer);
    const auto rows = find<DesktopListBox>("lbRecordset");
    // The row more than in the database is the entry just added, which exists only in the working
    // copy.
    EXPECT_EQ(rows->RowCount(), count("im_scriptmenu") + 1);
    // The names are in the sixth column from the end. In the column order of storeMenus this is
    // MenuName too: 13 columns less 6 gives index 7.
    EXPECT_THAT(lists::column(rows, rows->ColumnCount() - 6), Contains("Script"));
    viewer->Close();
}

TEST_F(ScriptMenuEditor, OffersTheMenuBarsEntriesInEveryModuleWhenAskedTo)
{
    // Opened from the menu bar, the editor works on the bar's own entries and shows the box for
    // all modules.
    choose("ScriptMenuEdit");
    ASSERT_TRUE(editor());
    EXPECT_TRUE(editor()->cbShowMenuOnAllModules->Visible());
    addEntry();
    click(editor()->cbShowMenuOnAllModules);
    click(editor()->pbSave);
    // The entry keeps the module it was made in; IsGlobalMenu alone marks it for the others.
    EXPECT_EQ(count("im_scriptmenu WHERE BoxName = 'MenuBarMain' AND Modul = 'address' AND IsGlobalMenu = 1"), 1);
}

TEST_F(ScriptMenuEditor, EntriesRunTheirScriptsAndTellWhenTheScriptIsGone)
{
    storeMenus("(1, 'MenuBarMain', '', 'addresses', 0, 'S1', 'address', 'Greet', '', 0, 0, 2, 0),"
               "(2, 'MenuBarMain', '', 'addresses', 0, 'S2', 'address', 'Orphan', '', 0, 1, 2, 0)");
    storeScript("S1", "MsgBox(\"ran\")");
    // The rows were stored past the editor, so the session's copy, from which the menus are made,
    // has to be built anew before they can be chosen.
    ASSERT_TRUE(imDB::imCreateTemporaryContextMenuTable());
    choose("Greet");
    EXPECT_THAT(messages(), ElementsAre("ran"));
    EXPECT_FALSE(editor());
    // S2 has a menu row but no row in im_scripts, so choosing it gives a message that names the
    // entry.
    choose("Orphan");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("“Orphan” has no stored script")));
}

// The editor entry is known by its own handler: a user's entry of the same name runs its script, at every level.
TEST_F(ScriptMenuEditor, AnEntryNamedLikeTheEditorEntryRunsItsScript)
{
    // Level 3 makes the entry visible to guests, the level at which it is chosen below.
    storeMenus("(1, 'MenuBarMain', '', 'addresses', 0, 'S1', 'address', 'ScriptMenuEdit', '', 0, 0, 3, 0)");
    storeScript("S1", "MsgBox(\"mine\")");
    ASSERT_TRUE(imDB::imCreateTemporaryContextMenuTable());
    // A guest may not open the editor, so an entry told by its name alone would run into that
    // limit instead of its script.
    become(Level::guest);
    choose("ScriptMenuEdit");
    EXPECT_THAT(messages(), ElementsAre("mine"));
    EXPECT_FALSE(editor());
}

} // namespace
