#include "command_fixture.h"

#include "controls/containers/status_bar.h"
#include "controls/fields/lists/row_tag.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/memory_tables.h"
#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/base/guard.h"
#include "platform/base/thread.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/input/keyboard.h"
#include "support/another_programs_write.h"
#include "support/failing_statement.h"
#include "support/held_filing.h"
#include "support/progress_counts.h"
#include "support/quit_at_commit.h"
#include "windows/folders/progress.h"
#include "windows/link/link_window.h"
#include "windows/records/module_controller.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/toolbar/search_field.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <numeric>
#include <thread>

using testing::AllOf;

namespace {

class EditCommands : public CommandTest {
protected:
    void linkToEvents(const QStringList& titles)
    {
        for (const QString& title : titles)
            execute("INSERT INTO im_events (Linkbox) VALUES (?)", {title});
        execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) SELECT 1, id FROM im_events");
    }

    // The question that comes next is answered once the held filing has ended, after a look at what it shows
    // (lookWhileAsked); the test then lets the waiting save have its turns, as between the question's close and the
    // acting on its answer.
    void answerOnceTheFilingHasEnded(HeldFiling& held, bool discards, std::function<void()> lookWhileAsked = {})
    {
        answerMessageWith([&held, discards, lookWhileAsked = std::move(lookWhileAsked)] {
            held.letGo();
            EXPECT_TRUE(waitUntil([] { return !imProgress::IsFilingUnderWay(); }, 60000));
            if (lookWhileAsked)
                lookWhileAsked();
            if (discards)
                press(Qt::Key_Tab); // to Discard, past Continue Editing, the default
            press(Qt::Key_Space);
            const auto answered = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            waitUntil([&] { return std::chrono::steady_clock::now() > answered; }, 1000);
        });
    }

    // A filing of half a million ids into an emptied folder, its window, once the filing is held in the midst of its
    // parts; the main window is in front again. Null if it is not held.
    Ref<WindowProgress> fileAll(const HeldFiling& held)
    {
        std::vector<qint64> ids(500000);
        std::iota(ids.begin(), ids.end(), 1);
        execute("DELETE FROM im_key_adr");
        imProgress::RunTagging(imModul::address, std::move(ids), "50", "Members");
        const auto window = existingWindow<WindowProgress>();
        if (!held.isHeld())
            return {};
        activate(*Main::WindowMain->shell());
        return window;
    }
};

TEST_F(EditCommands, AddChangeAndDeleteARecordByKeyboard)
{
    command(Qt::Key_I);
    type("imTF_adr_LastName", "Zaugg");
    command(Qt::Key_S);
    EXPECT_EQ(storedNames().last(), "Zaugg");
    EXPECT_FALSE(Main::WindowMain->Changed());

    command(Qt::Key_M);
    type("imTF_adr_LastName", "Zwahlen");
    command(Qt::Key_S);
    EXPECT_THAT(storedNames(), ElementsAre("Meier", "Meierhofer", "Obermeier", "Zwahlen"));
    EXPECT_TRUE(imUI::isBrowsing());

    answer("Cancel");
    command(Qt::Key_D);
    EXPECT_EQ(count("im_addresses"), 4);
    answer("Delete");
    command(Qt::Key_D);
    EXPECT_THAT(storedNames(), ElementsAre("Meier", "Meierhofer", "Obermeier"));
    EXPECT_THAT(messages(), testing::Each(HasSubstr("delete this record")));
}

TEST_F(EditCommands, ModifyFinishesAnEditOrANewRecordAsSaveDoes)
{
    search("Obermeier");
    command(Qt::Key_M);
    type("imTF_adr_LastName", "Edited");
    ASSERT_TRUE(canChoose("EditModify"));
    command(Qt::Key_M);
    EXPECT_TRUE(imUI::isBrowsing());
    EXPECT_THAT(storedNames(), ElementsAre("Meier", "Meierhofer", "Edited"));

    command(Qt::Key_I);
    type("imTF_adr_LastName", "Zaugg");
    choose("EditModify");
    EXPECT_TRUE(imUI::isBrowsing());
    EXPECT_EQ(storedNames().last(), "Zaugg");
}

// The row of the saved record shows what was stored also where the list holds others, which keep their places.
TEST_F(EditCommands, TheSavedRecordsRowShowsWhatWasStoredAlsoInALongerList)
{
    search("meier");
    open("Meierhofer");
    command(Qt::Key_M);
    type("imTF_adr_LastName", "Hofer");
    command(Qt::Key_S);
    ASSERT_THAT(storedNames(), ElementsAre("Meier", "Hofer", "Obermeier"));
    const int names = columnWith("Obermeier");
    EXPECT_THAT(lists::column(list(), names), ElementsAre("Meier", "Hofer", "Obermeier"));
    EXPECT_EQ(list()->SelectedRowIndex(), 1);
    EXPECT_EQ(list()->rowTag<imRowTag>(1)->ID, "2");
}

// The insert script is read before anything is written: a file that cannot be read there, as while another program
// locks it, fails the save as its write would, and the new record stays in the window to be saved again.
TEST_F(EditCommands, AnUnreadableDatabaseIsNotBlamedOnAScriptAndTheEditGoesOn)
{
    command(Qt::Key_I);
    type("imTF_adr_LastName", "Zaugg");
    {
        const FailingStatement failure(imDB::connection(), 1, "im_scripts");
        command(Qt::Key_S);
    }
    EXPECT_THAT(messages(), ElementsAre("Save failed. disk I/O error"));
    command(Qt::Key_S);
    EXPECT_EQ(storedNames().last(), "Zaugg");
}

// Whatever keeps the record from being stored, a rule of the file or a failing disk, the user reads that the save
// failed, for a new record as for an edited one, and the edit stays on screen to be saved once the cause is gone.
TEST_F(EditCommands, AFailedWriteSaysThatTheSaveFailedForANewRecordAsForAnEditedOne)
{
    struct Case {
        Qt::Key edit;
        bool byRule;
        const char* statement;
        const char* name;
    };
    for (const Case& test : {Case{Qt::Key_I, true, "INSERT INTO im_addresses", "Zaugg"},
                             Case{Qt::Key_I, false, "INSERT INTO im_addresses", "Zbinden"},
                             Case{Qt::Key_M, true, "UPDATE im_addresses SET", "Zehnder"},
                             Case{Qt::Key_M, false, "UPDATE im_addresses SET", "Zimmerli"}}) {
        SCOPED_TRACE(test.name);
        if (test.byRule)
            execute(QString("CREATE TRIGGER refuse BEFORE %1 ON im_addresses WHEN new.LastName = '%2' BEGIN "
                            "SELECT RAISE(ABORT, 'not here'); END")
                        .arg(test.edit == Qt::Key_I ? "INSERT" : "UPDATE", test.name));
        command(test.edit);
        type("imTF_adr_LastName", test.name);
        {
            const FailingStatement failure(imDB::connection(), test.byRule ? 0 : 1, test.statement);
            command(Qt::Key_S);
        }
        EXPECT_THAT(messages(), ElementsAre(test.byRule ? "Save failed. not here" : "Save failed. disk I/O error"));
        EXPECT_FALSE(imUI::isBrowsing());
        EXPECT_EQ(shownLastName(), test.name);
        EXPECT_FALSE(storedNames().contains(test.name));
        execute("DROP TRIGGER IF EXISTS refuse");
        command(Qt::Key_S);
        EXPECT_THAT(messages(), IsEmpty());
        EXPECT_TRUE(imUI::isBrowsing());
        EXPECT_TRUE(storedNames().contains(test.name));
    }
}

// Another program's long write keeps the file from being changed for as long as it likes: a save says so at once,
// and the edit stays on screen and goes on, to be saved once that program has finished. A new record, an edited one,
// and a record deleted meanwhile, which is not.
TEST_F(EditCommands, ASaveOrDeletionWhileAnotherProgramWritesOrReadsSaysSoAndKeepsTheEdit)
{
    struct Case {
        Qt::Key edit;
        const char* edited;
        const char* name;
    };
    const std::pair<AnotherProgramsWrite::Holds, const char*> holders[] = {
        {AnotherProgramsWrite::write, "Another program is writing to the database"},
        {AnotherProgramsWrite::read, "Another program is reading the database"}};
    for (const auto& [holds, words] : holders) {
        // The records that the round before changed and deleted.
        for (const char* name : {"Meierhofer", "Obermeier"}) {
            if (!storedNames().contains(name))
                execute("INSERT INTO im_addresses (LastName, Linkbox) VALUES (?, ?)", {name, name});
        }
        for (const Case& test : {Case{Qt::Key_I, nullptr, "Zaugg"}, Case{Qt::Key_M, "Meierhofer", "Zbinden"},
                                 Case{Qt::Key_D, "Obermeier", nullptr}}) {
            SCOPED_TRACE(std::string(words) + ": " + (test.name ? test.name : test.edited));
            if (test.edited)
                search(test.edited);
            const QStringList before = storedNames();
            AnotherProgramsWrite other(holds);
            if (test.name) {
                command(test.edit);
                type("imTF_adr_LastName", test.name);
                command(Qt::Key_S);
                EXPECT_THAT(messages(),
                            ElementsAre(AllOf(HasSubstr(words), HasSubstr("Your changes are still on screen"))));
                EXPECT_FALSE(imUI::isBrowsing());
                EXPECT_TRUE(Main::WindowMain->find("imTF_adr_LastName")->control().Enabled());
                type("imTF_adr_LastName", QString(test.name) + "s");
            } else {
                command(test.edit);
                EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr(words), HasSubstr("Nothing was changed"))));
            }
            EXPECT_EQ(storedNames(), before);

            other.letGo();
            if (test.name) {
                command(Qt::Key_S);
                EXPECT_THAT(messages(), IsEmpty());
                EXPECT_TRUE(imUI::isBrowsing());
                EXPECT_TRUE(storedNames().contains(QString(test.name) + "s"));
            } else {
                answer("Delete");
                command(test.edit);
                EXPECT_THAT(messages(), ElementsAre(HasSubstr("Records to be deleted: 1")));
                EXPECT_FALSE(storedNames().contains(test.edited));
            }
        }
    }
}

// A filing into a folder holds the file's write lock until every record is filed, longer than the window waits: a save
// meanwhile waits for the filing, says so in the status bar, and holds the fields as they were at the press, so that
// keys typed meanwhile change nothing and the save stores what was there then, once the filing has ended. A save asked
// again waits with it; a cancel of the edit drops it and gives the fields back, also to an edit begun since.
TEST_F(EditCommands, ASaveDuringAFilingWaitsForItAndStoresTheEditAsItWasAtThePress)
{
    struct Case {
        Qt::Key edit;
        const char* edited; // the record that is changed
        bool cancelled;
        const char* name;
    };
    const auto status = [] { return Main::WindowMain->imStatusBar1->Text1().toStdString(); };
    // Every kind of field that the save stores: a text, a check box, a date, a picture, and the file box, whose files a
    // drop or a removal would change.
    const auto enabledFields = [] {
        std::vector<std::string> enabled;
        for (const char* name : {"imTF_adr_LastName", "imCB_adr_WantsNewsletter", "imDC_adr_Birthday", "imCV_adr_Photo",
                                 "imFB_adr_Attachments"})
            if (Main::WindowMain->find(name)->control().Enabled())
                enabled.emplace_back(name);
        return enabled;
    };
    for (const Case& test :
         {Case{Qt::Key_I, nullptr, false, "Zaugg"}, Case{Qt::Key_M, "Meierhofer", false, "Zbinden"},
          Case{Qt::Key_I, nullptr, true, "Zehnder"}, Case{Qt::Key_M, "Obermeier", true, "Zimmerli"}}) {
        SCOPED_TRACE(test.name);
        if (test.edited)
            search(test.edited);
        const QStringList before = storedNames();
        const std::string statusBefore = status();
        command(test.edit);
        type("imTF_adr_LastName", test.name);
        HeldFiling held;
        const auto window = fileAll(held);
        ASSERT_TRUE(window);
        const auto enabledBefore = enabledFields();
        command(Qt::Key_S);
        EXPECT_THAT(status(), AllOf(HasSubstr("saved once the filing"), HasSubstr("cannot be changed")));
        EXPECT_THAT(enabledFields(), IsEmpty());
        type("Typed after the save");
        command(Qt::Key_S);
        EXPECT_THAT(messages(), IsEmpty());
        EXPECT_FALSE(imUI::isBrowsing());
        EXPECT_EQ(shownLastName(), test.name);
        if (test.cancelled) {
            command(Qt::Key_E);
            EXPECT_EQ(status(), statusBefore);
            command(test.edit);
            type("imTF_adr_LastName", "Begun after the cancel");
            EXPECT_EQ(shownLastName(), "Begun after the cancel");
            EXPECT_EQ(enabledFields(), enabledBefore);
        }
        EXPECT_EQ(storedNames(), before);

        held.letGo();
        ASSERT_TRUE(waitUntil([] { return !imProgress::IsFilingUnderWay(); }, 60000));
        if (test.cancelled) {
            const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            waitUntil([&] { return std::chrono::steady_clock::now() > settled; }, 1000);
            EXPECT_EQ(storedNames(), before);
            EXPECT_FALSE(imUI::isBrowsing());
            command(Qt::Key_E);
        } else {
            ASSERT_TRUE(waitUntil([] { return imUI::isBrowsing(); }, 5000));
            EXPECT_EQ(storedNames().size(), before.size() + (test.edit == Qt::Key_I ? 1 : 0));
            EXPECT_TRUE(storedNames().contains(test.name));
            EXPECT_FALSE(Main::WindowMain->Changed());
            EXPECT_EQ(enabledFields(), enabledBefore);
        }
        EXPECT_EQ(status(), statusBefore);
        EXPECT_THAT(messages(), IsEmpty());
        window->Close();
    }
}

// A script chosen from the Script menu while a save waits for a filing could change the fields that the save is to
// store as they were at the press: it is not run, and says why; the save stores what was shown at the press.
TEST_F(EditCommands, AScriptChosenWhileASaveWaitsForAFilingIsNotRunAndSaysWhy)
{
    execute("INSERT INTO im_scriptmenu (BoxName, ListBoxName, TableName, parentId, GUID, Modul, MenuName, "
            "IsMenuFolder, MenuIndex, PermissionLevel, IsGlobalMenu) VALUES "
            "('MenuBarMain', 'ListboxAddresses', 'addresses', 0, 'R1', 'address', 'Rename', 0, 0, 2, 0)");
    execute("INSERT INTO im_scripts (GUID, ScriptName, ScriptCode) VALUES "
            "('R1', 'Rename', 'SetText(\"imTF_adr_LastName\", \"From the script\")')");
    ASSERT_TRUE(imDB::imCreateTemporaryContextMenuTable());
    search("Meierhofer");
    command(Qt::Key_M);
    type("imTF_adr_LastName", "Zbinden");
    HeldFiling held;
    const auto window = fileAll(held);
    ASSERT_TRUE(window);
    command(Qt::Key_S);
    choose("Rename");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("no script is run")));
    EXPECT_EQ(shownLastName(), "Zbinden");

    held.letGo();
    ASSERT_TRUE(waitUntil([] { return imUI::isBrowsing(); }, 60000));
    EXPECT_TRUE(storedNames().contains("Zbinden"));
    EXPECT_FALSE(storedNames().contains("From the script"));
    command(Qt::Key_M);
    choose("Rename");
    EXPECT_EQ(shownLastName(), "From the script");
    window->Close();
}

// A quit while a save waits for a filing asks whether to discard the edit. A filing that ends while that is asked
// leaves the save to the answer: Continue Editing saves it then, and Discard quits with nothing stored.
TEST_F(EditCommands, ASaveWaitingForAFilingThatEndsWhileAQuitAsksAboutTheEditFollowsTheAnswer)
{
    search("Obermeier");
    for (const char* answered : {"Continue Editing", "Discard"}) {
        SCOPED_TRACE(answered);
        const bool discards = answered == std::string_view("Discard");
        const QStringList before = storedNames();
        command(Qt::Key_M);
        type("imTF_adr_LastName", answered);
        HeldFiling held;
        const auto window = fileAll(held);
        ASSERT_TRUE(window);
        command(Qt::Key_S);
        ASSERT_FALSE(imUI::isBrowsing());

        QStringList storedWhileAsked;
        bool editingWhileAsked = false;
        answerOnceTheFilingHasEnded(held, discards, [&] {
            const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            waitUntil([&] { return std::chrono::steady_clock::now() > settled; }, 1000);
            storedWhileAsked = storedNames();
            editingWhileAsked = imUI::isEditingRecord();
        });
        SQLiteDatabase file;
        file.DatabaseFile = dynamic_cast<SQLiteDatabase&>(imDB::connection()).DatabaseFile;
        press(Qt::Key_Q, Qt::ControlModifier);
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("Discard changes to this record?")));
        EXPECT_EQ(storedWhileAsked, before);
        EXPECT_TRUE(editingWhileAsked);
        if (discards) {
            ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
            file.Connect();
            EXPECT_EQ(file.SelectValue("SELECT COUNT(*) FROM im_addresses WHERE LastName = 'Discard'").IntegerValue(),
                      0);
            return;
        }
        EXPECT_FALSE(app->hasEnded());
        ASSERT_TRUE(waitUntil([] { return imUI::isBrowsing(); }, 5000));
        EXPECT_TRUE(storedNames().contains(answered));
        EXPECT_FALSE(Main::WindowMain->Changed());
        EXPECT_THAT(messages(), IsEmpty());
        window->Close();
    }
}

// The main window's close box asks as a quit does, and its Discard is not overtaken by the waiting save either, though
// the filing ends as the question closes.
TEST_F(EditCommands, ASaveWaitingForAFilingStoresNothingWhenTheClosedWindowsEditIsDiscarded)
{
    search("Obermeier");
    command(Qt::Key_M);
    type("imTF_adr_LastName", "Discard");
    HeldFiling held;
    ASSERT_TRUE(fileAll(held));
    command(Qt::Key_S);
    ASSERT_FALSE(imUI::isBrowsing());
    answerOnceTheFilingHasEnded(held, true);
    SQLiteDatabase file;
    file.DatabaseFile = dynamic_cast<SQLiteDatabase&>(imDB::connection()).DatabaseFile;
    Main::WindowMain->Close();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Discard changes to this record?")));
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
    file.Connect();
    EXPECT_EQ(file.SelectValue("SELECT COUNT(*) FROM im_addresses WHERE LastName = 'Discard'").IntegerValue(), 0);
}

TEST_F(EditCommands, CancellingShowsTheStoredRecordAgain)
{
    search("Obermeier");
    command(Qt::Key_M);
    type("imTF_adr_LastName", "Mistake");
    command(Qt::Key_E);
    EXPECT_EQ(shownLastName(), "Obermeier");
    EXPECT_TRUE(imUI::isBrowsing());
    EXPECT_FALSE(Main::WindowMain->Changed());
    EXPECT_EQ(count("im_addresses WHERE LastName = 'Mistake'"), 0);
}

TEST_F(EditCommands, NothingLeadsAwayFromAnOpenEdit)
{
    search("Obermeier");
    command(Qt::Key_M);
    type("imTF_adr_LastName", "Edited");
    for (const Qt::Key key : {Qt::Key_2, Qt::Key_Y, Qt::Key_I, Qt::Key_R, Qt::Key_L, Qt::Key_O, Qt::Key_N})
        command(key);
    imMenuToolbarActions::imViewModul(imModul::event);
    imMenuToolbarActions::imAspectSettingsLoad(1);
    imMenuToolbarActions::imLinkAddInfoToRecord();
    toolbar()->SearchField->SetText("Meierhofer");
    toolbar()->SearchField->onKeyDown(Keys::Return);
    toolbar()->SearchField->onKeyUp(Keys::Return);
    EXPECT_FALSE(dataBox().imIsListView());
    command(Qt::Key_S);
    EXPECT_THAT(storedNames(), ElementsAre("Meier", "Meierhofer", "Edited"));
    EXPECT_EQ(count("im_events") + count("im_infos"), 0);
}

TEST_F(EditCommands, ADuplicateIsStoredBesideItsOriginalAndACancelledOneLeavesThatAlone)
{
    search("Obermeier");
    choose("EditDuplicateRecord");
    command(Qt::Key_E);
    command(Qt::Key_M);
    command(Qt::Key_S);
    EXPECT_THAT(storedNames(), ElementsAre("Meier", "Meierhofer", "Obermeier"));

    search("Obermeier");
    choose("EditDuplicateRecord");
    command(Qt::Key_S);
    EXPECT_THAT(storedNames(), ElementsAre("Meier", "Meierhofer", "Obermeier", "Obermeier"));
    EXPECT_THAT(messages(), testing::Each(HasSubstr("duplicated record")));
}

// While a record is edited, or a new one, nothing begins behind the window that the save would have to wait for, as
// the commit of an index of a long table, which writes to disk for hundreds of milliseconds and cannot be stopped.
TEST_F(EditCommands, WhileARecordIsEditedNothingBeginsBehindTheWindowThatItsSaveWouldWaitFor)
{
    auto& file = dynamic_cast<SQLiteDatabase&>(imDB::connection());
    const QStringList index = {"CREATE INDEX addresses_by_length ON im_addresses (length(LastName))"};
    for (const Qt::Key edit : {Qt::Key_M, Qt::Key_I}) {
        search("Obermeier");
        command(edit);
        ASSERT_TRUE(imUI::isEditingRecord());
        EXPECT_FALSE(file.ExecuteInBackground(index)) << edit;
        command(Qt::Key_E);
        ASSERT_TRUE(imUI::isBrowsing());
    }
    EXPECT_TRUE(file.ExecuteInBackground(index));
    EXPECT_TRUE(file.AwaitBackgroundWrites());
}

// The index in the order of the user's language that was to be made behind the window while a record was edited, as
// the login leaves it for a long table, is made once the edit ends, also when it is cancelled and no list is filled.
TEST_F(EditCommands, AnIndexInTheLanguagesOrderHeldBackByAnEditIsMadeOnceItEnds)
{
    const auto ordered = [] {
        return rows("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'im_idx_addresses_in_order_%'");
    };
    const QStringList made = ordered();
    ASSERT_EQ(made.size(), 1);
    auto& file = dynamic_cast<SQLiteDatabase&>(imDB::connection());
    const ScopeExit restore([delay = imUI_ToSQL::KeptSortIndexDelayMs] { imUI_ToSQL::KeptSortIndexDelayMs = delay; });
    imUI_ToSQL::KeptSortIndexDelayMs = 0;
    for (const Qt::Key end : {Qt::Key_E, Qt::Key_S}) {
        search("Obermeier");
        execute("DROP INDEX " + made[0]);
        command(Qt::Key_M);
        ASSERT_TRUE(imUI::isEditingRecord());
        imDB::moduleControllers[imModul::address]->keepIndexesWhenIdle();
        settle();
        file.AwaitBackgroundWrites();
        EXPECT_THAT(ordered(), IsEmpty()) << end;
        command(end);
        ASSERT_TRUE(imUI::isBrowsing());
        settle();
        EXPECT_TRUE(file.AwaitBackgroundWrites()) << end;
        EXPECT_EQ(ordered(), made) << end;
    }
}

// A record with an id below 1, which a script's own INSERT can make, shows its fields and can be duplicated; it is
// neither changed nor deleted here, from the list or the detail screen, and the user reads why rather than nothing.
// Typing into it says so once. 0 is among them, and -1, which stands for no current record elsewhere.
TEST_F(EditCommands, ARecordWithAnIdBelowOneIsShownAndDuplicatedButNeitherChangedNorDeleted)
{
    for (const int id : {-5, -1, 0}) {
        SCOPED_TRACE(id);
        execute("DELETE FROM im_addresses WHERE LastName = 'Minus'");
        execute("INSERT INTO im_addresses (id, LastName, Linkbox) VALUES (?, 'Minus', 'Minus')", {id});
        search("Minus");
        open("Minus");
        ASSERT_FALSE(dataBox().imIsListView());
        EXPECT_EQ(shownLastName(), "Minus");
        type("imTF_adr_LastName", "Plus");
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("id is below 1")));
        EXPECT_TRUE(imUI::isBrowsing());
        EXPECT_EQ(shownLastName(), "Minus");
        for (const bool fromList : {false, true}) {
            if (fromList)
                imMenuToolbarActions::imSwitchDetailAndListView();
            for (const Qt::Key key : {Qt::Key_D, Qt::Key_M}) {
                command(key);
                EXPECT_THAT(messages(), ElementsAre(HasSubstr("id is below 1"))) << fromList << key;
                EXPECT_TRUE(imUI::isBrowsing());
                EXPECT_EQ(shownLastName(), "Minus");
            }
        }
        // Modify from the list showed it and said why: typing into it then says nothing more.
        type("imTF_adr_LastName", "Plus");
        EXPECT_THAT(messages(), IsEmpty());
        EXPECT_TRUE(imUI::isBrowsing());
        EXPECT_EQ(count(QString("im_addresses WHERE id = %1 AND LastName = 'Minus'").arg(id)), 1);

        choose("EditDuplicateRecord");
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("duplicated record")));
        EXPECT_EQ(shownLastName(), "Minus");
        command(Qt::Key_S);
        EXPECT_THAT(rows("SELECT id > 0 FROM im_addresses WHERE LastName = 'Minus' ORDER BY id"),
                    ElementsAre("0", "1"));
    }
}

// Duplicating leaves the focus where it was, on the list that the detail view replaced; Escape still cancels there.
TEST_F(EditCommands, EscapeCancelsADuplicate)
{
    search("Obermeier");
    choose("EditDuplicateRecord");
    ASSERT_TRUE(imUI::isEditingRecord());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("duplicated record")));
    press(Qt::Key_Escape);
    EXPECT_TRUE(imUI::isBrowsing());
    EXPECT_FALSE(Main::WindowMain->Changed());
    command(Qt::Key_S);
    EXPECT_THAT(storedNames(), ElementsAre("Meier", "Meierhofer", "Obermeier"));
}

TEST_F(EditCommands, OnlyAnInfoThatWasJustAddedIsOfferedForDeletionOnCancel)
{
    search("Obermeier");
    click("addinfo");
    ASSERT_EQ(count("im_link_adr_inf"), 1);
    answer("Delete");
    command(Qt::Key_E);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("delete this record")));
    EXPECT_EQ(count("im_infos") + count("im_link_adr_inf"), 0);
    EXPECT_FALSE(imDB::imGlobalPrefs->AllowDeleteRecord);

    command(Qt::Key_1);
    search("Obermeier");
    click("addinfo");
    command(Qt::Key_S);
    command(Qt::Key_M);
    ASSERT_TRUE(imUI::isEditingRecord());
    command(Qt::Key_E);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(count("im_infos"), 1);
}

// A cancel of the edit of an info that Add Info has just made is done during a filing too; the info, which it would
// offer to delete, stays as it is, and the user is told so.
TEST_F(EditCommands, ACancelDuringAFilingKeepsTheInfoThatWasJustAddedAndSaysSo)
{
    search("Obermeier");
    click("addinfo");
    ASSERT_EQ(count("im_link_adr_inf"), 1);
    HeldFiling held;
    const auto window = fileAll(held);
    ASSERT_TRUE(window);
    command(Qt::Key_E);
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("The edit was cancelled"), HasSubstr("new record stays"))));
    EXPECT_TRUE(imUI::isBrowsing());
    EXPECT_EQ(count("im_infos"), 1);
    EXPECT_EQ(count("im_link_adr_inf"), 1);

    held.letGo();
    ASSERT_TRUE(waitUntil([] { return !imProgress::IsFilingUnderWay(); }, 60000));
    window->Close();
}

// A quit while a just added info is still empty asks only whether to discard the edit: the session ends with the info
// and its links as they are stored, and no question about deleting them, whose answer could delete a million links
// while the program ends. Cancel keeps the session and the edit.
TEST_F(EditCommands, AQuitAfterAnInfoWasAddedKeepsItAndAsksNothingMore)
{
    search("Obermeier");
    click("addinfo");
    ASSERT_EQ(count("im_link_adr_inf"), 1);
    answer("Continue Editing");
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Discard changes to this record?")));
    EXPECT_FALSE(app->hasEnded());
    EXPECT_TRUE(imUI::isEditingRecord());

    SQLiteDatabase file;
    file.DatabaseFile = dynamic_cast<SQLiteDatabase&>(imDB::connection()).DatabaseFile;
    answer("Discard");
    press(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Discard changes to this record?")));
    file.Connect();
    EXPECT_EQ(file.SelectSQL("SELECT (SELECT count(*) FROM im_infos) || ' ' || count(*) FROM im_link_adr_inf")
                  ->ColumnAt(0)
                  .StringValue(),
              "1 1");
}

// An info for more records than can be linked in a moment is linked behind a window that counts the links. Its button
// stops it, before the first link or after some, and then neither the info nor any of its links is kept, and the list
// is shown again as it was. So it is too where storing them fails, which is told once.
TEST_F(EditCommands, AnInfoForALongSelectionIsLinkedBehindAWindowThatCanStopIt)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'Meiermann', 'Meiermann' FROM n");
    const struct {
        bool stopped;
        bool afterAPart;
        bool storingFails;
    } runs[] = {{true, false, false}, {true, true, false}, {false, false, true}, {false, false, false}};
    for (const auto [stopped, afterAPart, storingFails] : runs) {
        SCOPED_TRACE(testing::Message() << "stopped " << stopped << ", after a part " << afterAPart
                                        << ", storing fails " << storingFails);
        selectAllAddresses();
        ASSERT_TRUE(dataBox().imIsListView());
        const auto counts = support::followProgress(*this, stopped, afterAPart);
        std::string countWhileStored;
        {
            const FailingStatement failure(imDB::connection(), storingFails ? 1 : 0, "COMMIT");
            std::optional<support::PartsOfAFewSteps> held;
            if (afterAPart)
                held.emplace();
            // Found by the statements of the click, until the failure's end takes the watch off them.
            decltype(existingWindow<WindowProgress>()) window;
            if (!stopped && !storingFails) {
                // The links are made on the window's thread, which finds the window; the storing may run beside it.
                imDB::connection().BeforeStatement = [&](const QString& sql) {
                    if (!sql.startsWith("COMMIT"))
                        window = existingWindow<WindowProgress>();
                    else if (window && countWhileStored.empty())
                        countWhileStored = window->lblCounter->Text().toStdString();
                };
            }
            click("addinfo");
            EXPECT_EQ(failure.happened(), storingFails);
        }
        ASSERT_FALSE(counts->empty());
        EXPECT_EQ(counts->front(), "Linked: 0 of 1503");
        if (afterAPart) {
            ASSERT_GT(counts->size(), 1u);
        }
        if (storingFails) {
            EXPECT_THAT(messages(), ElementsAre(HasSubstr("disk I/O error")));
        }
        if (stopped || storingFails) {
            EXPECT_EQ(count("im_infos") + count("im_link_adr_inf"), 0);
            EXPECT_TRUE(imUI::isBrowsing());
            EXPECT_EQ(dataBox().imGetActiveModul(), imModul::address);
            EXPECT_TRUE(dataBox().imIsListView());
            continue;
        }
        // While the links are stored, the window counts them all.
        EXPECT_EQ(countWhileStored, "Linked: 1503 of 1503");
        EXPECT_EQ(count("im_infos"), 1);
        EXPECT_EQ(rows("SELECT count(DISTINCT id_adr) || ' ' || count(*) FROM im_link_adr_inf"),
                  QStringList{"1503 1503"});
        EXPECT_TRUE(imUI::isEditingRecord());
        EXPECT_EQ(dataBox().imGetActiveModul(), imModul::info);
    }
}

// A stopped info shows the list again with the toolbar's commands for its rows. What the window's events bring while
// the links are made, such as the linked views' answers for a long selection, set the toolbar for the infos' empty
// list.
TEST_F(EditCommands, AStoppedInfoGivesTheToolbarBackToTheListShownAgain)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'Meiermann', 'Meiermann' FROM n");
    selectAllAddresses();
    answerWindow([] {
        imUI::imSetOSXToolbar();
        const auto window = existingWindow<WindowProgress>();
        ASSERT_TRUE(window);
        window->PushButton1->Press();
    });
    click("addinfo");
    ASSERT_EQ(count("im_infos"), 0);
    ASSERT_EQ(dataBox().imGetActiveModul(), imModul::address);
    for (const char* item : {"linkbox", "addinfo", "addfinance"})
        EXPECT_TRUE(toolbar()->item(item)->Enabled()) << item;
}

// Ctrl+Q while an info is linked to a long selection stops it and keeps nothing of it; the program then ends. The
// quit comes between two parts, once the window counts some links made.
TEST_F(EditCommands, AQuitWhileAnInfoIsLinkedToALongSelectionKeepsNothingOfIt)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'Meiermann', 'Meiermann' FROM n");
    selectAllAddresses();
    const QuitBetweenTheParts quit;
    answerWindow([] { ASSERT_TRUE(waitUntil(QuitBetweenTheParts::windowClosed, 20000)); });
    click("addinfo");
    ASSERT_TRUE(quit.pressed());
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
    EXPECT_EQ(quit.storedValue("SELECT (SELECT count(*) FROM im_infos) || ' ' || count(*) FROM im_link_adr_inf"),
              "0 0");
}

// The links are stored while the progress window still shows and its events go on: a quit then waits for them, and
// what was stored stays.
TEST_F(EditCommands, AQuitWhileTheLinksOfANewInfoAreStoredKeepsThemAndEndsTheProgram)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'Meiermann', 'Meiermann' FROM n");
    selectAllAddresses();
    const QuitAtTheCommit quit;
    answerWindow([&] { ASSERT_TRUE(waitUntil([&] { return quit.asked(); }, 20000)); });
    click("addinfo");
    ASSERT_TRUE(quit.asked());
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
    // The quit ends no loop that begins after it: a next session in this process shows its dialogs and menus.
    QEventLoop later;
    QTimer::singleShot(0, &later, [&] { later.exit(1); });
    EXPECT_EQ(later.exec(), 1);
    EXPECT_EQ(quit.storedValue("SELECT (SELECT count(*) FROM im_infos) || ' ' || count(*) FROM im_link_adr_inf"),
              "1 303");
}

TEST_F(EditCommands, TheLinkWindowShutsTheRecordCommandsOff)
{
    linkToEvents({"Yoga"});
    search("meier");
    command(Qt::Key_L);
    ASSERT_TRUE(Main::WindowLink->Visible());
    EXPECT_EQ(Main::WindowLink->imLinkTo, imModul::event);
    EXPECT_FALSE(toolbar()->AllowsUserCustomization);
    imMenuToolbarActions::imEditInsert();
    imMenuToolbarActions::imEditModify();
    imMenuToolbarActions::imEditDelete();
    EXPECT_FALSE(imUI::isEditingRecord());

    imMenuToolbarActions::imModifyLayoutCancel();
    EXPECT_FALSE(Main::WindowLink->Visible());
    EXPECT_TRUE(toolbar()->AllowsUserCustomization);
    EXPECT_TRUE(toolbar()->item("link")->Enabled());
}

TEST_F(EditCommands, DeletingRegistrationsRemovesTheSelectedLinksAndNoRecord)
{
    linkToEvents({"Yoga", "Tango", "Chess"});
    search("meier");
    const auto linked = Main::WindowMain->imLinkedDataBox1->imGetActiveListbox();
    ASSERT_EQ(linked->RowCount(), 3);
    lists::clickCell(linked, 0);
    lists::clickCell(linked, 2, -1, Qt::ControlModifier);
    for (const auto& [button, remaining] : {std::pair{"Cancel", 3}, {"Delete", 1}}) {
        answerMenu("Listbox_DeleteRegistration_FromLinkedDataBox");
        answer(button);
        lists::rightClickCell(linked, 2);
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("to be deleted is: 2")));
        EXPECT_EQ(count("im_link_adr_evt"), remaining);
        EXPECT_EQ(linked->RowCount(), remaining);
    }
    EXPECT_EQ(count("im_events"), 3);
}

TEST_F(EditCommands, ADeletedRecordLeavesTheLinkBoxAtOnceAndForGood)
{
    imDB::imGlobalPrefs->AllowDeleteRecord = true;
    selectAllAddresses();
    click("linkbox");
    const auto collected = Main::WindowMain->imLinkBox1->ListboxLinkBox;
    ASSERT_EQ(collected->RowCount(), 3);
    for (int row = 0; row < 3; ++row)
        lists::clickCheckBox(collected, row, imLinkBox::kKeepColumn);

    search("Obermeier");
    answer("Delete");
    command(Qt::Key_D);
    EXPECT_THAT(lists::column(collected, imLinkBox::kTextColumn), ElementsAre("Meier", "Meierhofer"));
    search("Meierhofer");
    answer("Delete");
    choose("EditDelete");
    EXPECT_THAT(messages(), testing::SizeIs(2));
    EXPECT_THAT(lists::column(collected, imLinkBox::kTextColumn), ElementsAre("Meier"));
    EXPECT_EQ(imDB::SUPRT->SupportDB->SelectValue("SELECT count(*) FROM folders").IntegerValue(), 1);
}

TEST_F(EditCommands, TheLinkBoxCollectsAndGivesUpRecords)
{
    selectAllAddresses();
    click("linkbox");
    click("linkbox");
    const auto collected = Main::WindowMain->imLinkBox1->ListboxLinkBox;
    ASSERT_EQ(collected->RowCount(), 3);

    lists::clickCell(collected, 0, imLinkBox::kTextColumn);
    lists::clickCell(collected, 2, imLinkBox::kTextColumn, Qt::ControlModifier);
    answerMenu("LinkBoxListRemove");
    lists::rightClickCell(collected, 2, imLinkBox::kTextColumn);
    EXPECT_THAT(lists::column(collected, imLinkBox::kTextColumn), ElementsAre("Meierhofer"));
}

} // namespace
