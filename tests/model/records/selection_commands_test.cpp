// Deleting, linking and filing the records that are selected in the list.
#include "controls/dialogs/choice_dialogs.h"
#include "controls/dialogs/progress_windows.h"
#include "controls/fields/lists/row_tag.h"
#include "controls/fields/text_fields.h"
#include "controls/helpers/record_scroller.h"
#include "controls/state/edit_state.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "model/links/drag_payload.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/base/guard.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/app/application.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/toolbar/toolbar.h"
#include "support/base/event_loop.h"
#include "support/failing_statement.h"
#include "support/personal_commit.h"
#include "support/progress_counts.h"
#include "support/quit_at_commit.h"
#include "support/records_fixture.h"
#include "support/stepped_feed_clock.h"
#include "windows/folders/folder_view.h"
#include "windows/links/link.h"
#include "windows/lists/list_selection.h"
#include "windows/main/main_window.h"
#include "windows/records/deletion_progress.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/toolbar/main_toolbar.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <numeric>
#include <optional>
#include <ranges>
#include <thread>

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::IsSupersetOf;

class SelectedRecords : public RecordsTest {
protected:
    void TearDown() override
    {
        deletionProgress::now = &deletionProgress::Clock::now;
        RecordsTest::TearDown();
    }

    void SetUp() override
    {
        RecordsTest::SetUp();
        addAddresses({"A", "B", "C", "D", "E", "F"});
        execute("INSERT INTO im_events (Title, Linkbox) VALUES ('Course', 'Course')");
        listAll();
    }

    qint64 deleteRows(const std::vector<int>& rows)
    {
        list()->selectRows(rows);
        answer("Delete");
        return controller().DoListDelete();
    }

    // Opens the row in the detail view and deletes its record there.
    void deleteTheShown(int row)
    {
        list()->SetSelectedRowIndex(row);
        imMenuToolbarActions::imSwitchDetailAndListView();
        answer("Delete");
        EXPECT_EQ(controller().DoDetailDelete(), 1);
        messages();
    }

    static constexpr int kMore = 12'000;

    // All but B of the six and kMore more. Four of them have links, three folder rows and four rows in the link box.
    std::vector<int> aLongSelection()
    {
        imDB::imGlobalPrefs->AllowDeleteRecord = false;
        execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n",
                {kMore});
        execute("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to) VALUES (1, 2), (4, 3)");
        execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (5, 1)");
        execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (3, 50), (6, 50), (2000, 50)");
        for (const auto& [id, text] : {std::pair("2", "B"), {"3", "C"}, {"6", "F"}, {"2000", "N1994"}})
            imLink::imLinkBox_ItemSave(id, text, "address");
        imLink::imLinkBox_ItemsRestore();
        listAll();
        std::vector<int> allButB;
        for (int row = 0; row < list()->RowCount(); ++row) {
            if (row != 1)
                allButB.push_back(row);
        }
        return allButB;
    }

    // aLongSelection(), whose records may be deleted with their links, and `links` registrations more of each of the
    // addresses `ids`.
    std::vector<int> aLongSelectionWithManyLinks(int links, const QString& ids)
    {
        std::vector<int> selection = aLongSelection();
        imDB::imGlobalPrefs->AllowDeleteRecord = true;
        execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO im_link_adr_evt (id_adr, id_evt) SELECT a.id, n.i + 1 FROM n, im_addresses a "
                "WHERE a.id IN (" +
                    ids + ")",
                {links});
        return selection;
    }

    // Follows the progress window of the next deletion until it closes, and keeps each count that it showed, and in
    // `states` each text and count together; with `cancel`, presses Cancel once some records are deleted.
    void followProgress(std::vector<std::string>& counts, bool cancel = false,
                        std::vector<std::string>* states = nullptr)
    {
        // Each reading of the clock is 100 ms later, so that the window shows the count after every part.
        static deletionProgress::Clock::time_point ticks;
        deletionProgress::now = [] { return ticks += std::chrono::milliseconds(100); };
        answerWindow([&counts, cancel, states] {
            bool pressed = false;
            // One turn of the events at a time: each runs a part of the deletion at most.
            for (Ref<WindowProgress> window = progressWindow(); window && window->Visible();
                 QCoreApplication::processEvents()) {
                const std::string shown = window->lblCounter->Text().toStdString();
                if (counts.empty() || counts.back() != shown)
                    counts.push_back(shown);
                if (const std::string state = window->lblText->Text().toStdString() + " | " + shown;
                    states && (states->empty() || states->back() != state))
                    states->push_back(state);
                if (cancel && !pressed && window->lblCounter->Text().startsWith("Deleted: ") &&
                    !window->lblCounter->Text().startsWith("Deleted: 0 ")) {
                    window->PushButton1->Press();
                    pressed = true;
                }
            }
        });
    }

    // From a statement of the deletion: has the window's thread, busy with its events, run `call` within a few seconds?
    // A thread that runs the statement itself could not.
    static bool answersMeanwhile(const std::function<void()>& call)
    {
        auto answered = std::make_shared<std::atomic<bool>>(false);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [call, answered] {
                call();
                *answered = true;
            },
            Qt::QueuedConnection);
        for (int turn = 0; turn < 500 && !*answered; ++turn)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return *answered;
    }

    static Ref<WindowProgress> progressWindow()
    {
        for (int index = 0; index < DesktopApplication::WindowCount(); ++index) {
            if (const auto window = DesktopApplication::WindowAt(index).as<WindowProgress>())
                return window;
        }
        return {};
    }

    static std::vector<std::string> linkBoxIds()
    {
        return lists::column(Main::WindowMain->imLinkBox1->ListboxLinkBox, 0);
    }

    static std::vector<std::string> storedLinkBoxIds()
    {
        std::vector<std::string> ids;
        const auto stored = imDB::SUPRT->SupportDB->SelectSQL("SELECT FolderID FROM folders ORDER BY id");
        for (const RowSet& row : *stored)
            ids.push_back(row.StringAt(0).toStdString());
        return ids;
    }
};

TEST_F(SelectedRecords, DeletingSelectsTheRowAboveAndTakesTheLinksAlong)
{
    imDB::imGlobalPrefs->AllowDeleteRecord = true;
    execute("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to) VALUES (3, 1), (1, 5), (1, 2)");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (3, 1), (1, 3)");
    EXPECT_EQ(deleteRows({2, 4}), 2);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Records to be deleted: 2")));
    EXPECT_THAT(column(), ElementsAre("A", "B", "D", "F"));
    EXPECT_THAT(lists::selectedIds(*list()), ElementsAre("2"));
    EXPECT_THAT(rows("SELECT id_adr_from, id_adr_to FROM im_link_adr_adr"), ElementsAre("1|2"));
    EXPECT_THAT(rows("SELECT id_adr, id_evt FROM im_link_adr_evt"), ElementsAre("1|3"));
}

// A record with an id below 1, which a script's own INSERT can make, is not deleted from the list, and the user is told
// so: alone, it is not asked about; among others, the question counts the others and names it, and they go.
TEST_F(SelectedRecords, ARecordWithAnIdBelowOneIsNotDeletedAndTheUserIsToldWhy)
{
    imDB::imGlobalPrefs->AllowDeleteRecord = true;
    for (const auto& [id, other] : {std::pair{-5, "A"}, std::pair{0, "B"}}) {
        SCOPED_TRACE(id);
        execute("DELETE FROM im_addresses WHERE LastName = 'Minus'");
        execute("INSERT INTO im_addresses (id, LastName, Linkbox) VALUES (?, 'Minus', 'Minus')", {id});
        listAll();
        list()->selectRows({lists::rowWith(list(), "Minus")});
        EXPECT_EQ(controller().DoListDelete(), 0);
        EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("Nothing was deleted."),
                                                  HasSubstr("1 of the selected records cannot be deleted here"))));
        EXPECT_EQ(count(QString("im_addresses WHERE id = %1").arg(id)), 1);

        EXPECT_EQ(deleteRows({lists::rowWith(list(), other), lists::rowWith(list(), "Minus")}), 1);
        EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("Records to be deleted: 1"),
                                                  HasSubstr("1 of the selected records cannot be deleted here"))));
        EXPECT_THAT(column(), AllOf(Contains("Minus"), testing::Not(Contains(other))));
    }
}

// The question before a deletion, of the selected rows or of the record shown, takes Return as a no, as it does
// Escape: a Return typed on by habit deletes nothing. Tab reaches Delete, and Return there deletes.
TEST_F(SelectedRecords, ReturnOnTheQuestionBeforeADeletionKeepsTheRecords)
{
    for (const bool detail : {false, true}) {
        const auto deleteAfter = [&](const std::vector<Qt::Key>& keys) {
            list()->selectRows(detail ? std::vector<int>{2} : std::vector<int>{2, 4});
            if (detail)
                imMenuToolbarActions::imSwitchDetailAndListView();
            answerMessageWith([&] {
                for (const Qt::Key key : keys)
                    press(key);
            });
            const qint64 deleted = detail ? controller().DoDetailDelete() : controller().DoListDelete();
            if (detail)
                imMenuToolbarActions::imSwitchDetailAndListView();
            return deleted;
        };
        const std::string name = detail ? "detail" : "list";
        const auto before = column();
        EXPECT_EQ(deleteAfter({Qt::Key_Return}), 0) << name;
        EXPECT_EQ(deleteAfter({Qt::Key_Escape}), 0) << name;
        EXPECT_EQ(column(), before) << name;
        EXPECT_EQ(deleteAfter({Qt::Key_Tab, Qt::Key_Return}), detail ? 1 : 2) << name;
        messages();
    }
    // C and E went from the list, then D from the detail screen.
    EXPECT_THAT(column(), ElementsAre("A", "B", "F"));
}

TEST_F(SelectedRecords, ThoseThatCannotBeDeletedAreReportedOnceAndTheRestGo)
{
    imDB::imGlobalPrefs->AllowDeleteRecord = false;
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1), (2, 1)");
    execute(
        "CREATE TRIGGER keep BEFORE DELETE ON im_addresses WHEN old.id = 4 BEGIN SELECT RAISE(ABORT, 'D stays'); END");
    EXPECT_EQ(deleteRows({0, 1, 2, 3, 4}), 2);
    EXPECT_THAT(messages(),
                ElementsAre(HasSubstr("selected records"), HasSubstr("linked registrations"), HasSubstr("D stays")));
    EXPECT_THAT(column(), ElementsAre("A", "B", "D", "F"));
}

// A long selection costs a few statements for each few thousand records, not some for each: the check for links, the
// deletion and the link box's rows all go by the batch, with a window that counts the records deleted. The records
// that have links stay, also two that are linked only to each other, and with them their folder rows and their rows in
// the link box; those of the others go.
TEST_F(SelectedRecords, ALongSelectionIsDeletedInAFewStatementsWithWhatBelongsToIt)
{
    const std::vector<int> selection = aLongSelection();
    Database& personal = *imDB::SUPRT->SupportDB;
    // The login's save of the settings waits for the commit before it, and on a busy disk it would be written while
    // the deletion's window counts: only the deletion's own statements are counted.
    WhileThePersonalSettingsAreCommitted::awaitWrites();
    ASSERT_FALSE(imDB::SUPRT->WritesWaiting());
    const FailingStatement sessionStatements(imDB::connection(), 0);
    const FailingStatement personalStatements(personal, 0);
    std::vector<std::string> counts;
    followProgress(counts);

    EXPECT_EQ(deleteRows(selection), kMore + 6 - 1 - 4);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Records to be deleted: " + std::to_string(kMore + 5)),
                                        HasSubstr("linked registrations")));
    // The window says what has been done: the links of every record are asked for before the first is deleted, and
    // those that have links are not counted among those to delete.
    EXPECT_EQ(counts.front(), "Checked for links: 0 of 12005");
    EXPECT_THAT(counts, IsSupersetOf({"Deleted: 1000 of 12001", "Deleted: 11000 of 12001"}));
    const auto shows = [](const std::string& shown, std::string_view what, std::string_view total) {
        return shown.starts_with(what) && shown.ends_with(total);
    };
    const auto firstDeleted =
        std::ranges::find_if(counts, [&](const auto& shown) { return shows(shown, "Deleted: ", ""); });
    EXPECT_TRUE(std::all_of(counts.begin(), firstDeleted,
                            [&](const auto& shown) { return shows(shown, "Checked for links: ", " of 12005"); }));
    EXPECT_TRUE(std::all_of(firstDeleted, counts.end(),
                            [&](const auto& shown) { return shows(shown, "Deleted: ", " of 12001"); }));
    EXPECT_LT(sessionStatements.statementCount(), 250);
    EXPECT_LT(personalStatements.statementCount(), 10);
    EXPECT_THAT(column(), ElementsAre("A", "B", "C", "D", "E"));
    EXPECT_THAT(rows("SELECT adr_id FROM im_key_adr"), ElementsAre("3"));
    EXPECT_THAT(rows("SELECT id_adr_from, id_adr_to FROM im_link_adr_adr ORDER BY 1"), ElementsAre("1|2", "4|3"));
    EXPECT_THAT(linkBoxIds(), ElementsAre("2", "3"));
    EXPECT_THAT(storedLinkBoxIds(), ElementsAre("2", "3"));
}

// More records than a part deletes, if fewer than a part asks about, are deleted in parts behind the window that
// counts them, as a longer selection is: in a long table the window's thread held a deletion of two thousand records
// for a third of a second. A part's worth is deleted at once.
TEST_F(SelectedRecords, MoreRecordsThanAPartDeletesAreDeletedInPartsBehindTheirWindow)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2494) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    listAll();
    const auto allRows = [this] {
        std::vector<int> rows(size_t(list()->RowCount()));
        std::iota(rows.begin(), rows.end(), 0);
        return rows;
    };
    std::vector<std::string> counts;
    followProgress(counts);
    EXPECT_EQ(deleteRows(allRows()), 2500);
    messages();
    EXPECT_THAT(counts, IsSupersetOf({"Deleted: 1000 of 2500", "Deleted: 2000 of 2500"}));
    EXPECT_EQ(count("im_addresses"), 0);

    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    listAll();
    EXPECT_EQ(deleteRows(allRows()), 1000);
    messages();
    EXPECT_FALSE(progressWindow());
    EXPECT_EQ(count("im_addresses"), 0);
}

// The selected rows name their records in the list's order, not the table's, and rows that a script added may name a
// record a second time, in another way, or not at all: each record is deleted once and counted once, in a long
// deletion, whose window counts the records, not the rows, and in a short one.
TEST_F(SelectedRecords, RowsThatNameARecordTwiceOrNoneDeleteEachRecordOnce)
{
    const auto addRowsNaming = [&](const std::vector<QString>& ids) {
        std::vector<int> rows;
        for (const QString& id : ids) {
            list()->AddRow({"Added"});
            list()->SetRowTagAt(list()->LastAddedRowIndex(), makeRef<imRowTag>(imRowTag{.ID = id}));
            rows.push_back(list()->LastAddedRowIndex());
        }
        return rows;
    };
    // The linked views tell once the selection is made that some of its rows name no record.
    const auto deleteSelected = [&](std::vector<int> rows) {
        list()->selectRows(rows);
        messages();
        answer("Delete");
        return controller().DoListDelete();
    };
    std::vector<int> selection = aLongSelection();
    // N1 is the record 7, N11998 the record 12004.
    std::ranges::copy(addRowsNaming({"7", "00012004", "x"}), std::back_inserter(selection));
    std::ranges::reverse(selection);
    std::vector<std::string> counts;
    std::vector<std::string> states;
    followProgress(counts, false, &states);
    EXPECT_EQ(deleteSelected(selection), kMore + 1);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Records to be deleted: " + std::to_string(kMore + 5 + 3)),
                                        HasSubstr("linked registrations")));
    EXPECT_THAT(counts, IsSupersetOf(
                            {"Checked for links: 5000 of 12005", "Deleted: 1000 of 12001", "Deleted: 11000 of 12001"}));
    // Until the first part has put them in order, the ids are counted as the rows give them; from then on the window's
    // text, as its count, tells the records.
    const auto inOrder = std::ranges::find_if(
        states, [](const std::string& state) { return !state.ends_with("Checked for links: 0 of 12007"); });
    EXPECT_NE(inOrder, states.end());
    EXPECT_TRUE(std::all_of(inOrder, states.end(), [](const std::string& state) {
        return state.starts_with("Deleting 12005 records ... | ") || state.starts_with("Saving the deletion of 12001 ");
    })) << testing::PrintToString(states);
    EXPECT_THAT(column(), ElementsAre("A", "B", "C", "D", "E"));

    imDB::imGlobalPrefs->AllowDeleteRecord = true;
    std::vector<int> few = {4, 2};
    std::ranges::copy(addRowsNaming({"3", "005", "x", ""}), std::back_inserter(few));
    EXPECT_EQ(deleteSelected(few), 2);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Records to be deleted: 6")));
    EXPECT_THAT(column(), ElementsAre("A", "B", "D"));
    EXPECT_EQ(count("im_addresses"), 3);
}

// Storing the deletion can no longer be cancelled: when it begins the window says so, with the whole count. While it is
// stored, the window's thread handles its events, but whatever it would ask of the database waits for the deletion's
// end, and sees it whole.
TEST_F(SelectedRecords, ALongDeletionShowsThatItIsStoredAndTheWindowAnswersMeanwhile)
{
    const std::vector<int> selection = aLongSelection();
    std::vector<std::string> counts;
    followProgress(counts);
    std::vector<std::string> atCommit;
    bool answered = false;
    std::atomic<qint64> addressesSeen = -1;
    imDB::connection().BeforeStatement = [&](const QString& sql) {
        if (sql != "COMMIT" || answered)
            return;
        answered = answersMeanwhile([&] {
            if (const auto window = progressWindow())
                atCommit = {window->lblText->Text().toStdString(), window->lblCounter->Text().toStdString(),
                            window->PushButton1->Enabled() ? "enabled" : "disabled",
                            std::to_string(window->ProgressBar1->Value())};
        });
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { addressesSeen = count("im_addresses"); }, Qt::QueuedConnection);
    };
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });

    EXPECT_EQ(deleteRows(selection), kMore + 1);
    messages();
    EXPECT_TRUE(answered);
    EXPECT_THAT(atCommit,
                ElementsAre("Saving the deletion of 12001 records ...", "Deleted: 12001 of 12001", "disabled", "100"));
    EXPECT_TRUE(support::eventually([&] { return addressesSeen >= 0; }));
    EXPECT_EQ(addressesSeen, 5);
}

// A long deletion begins with its first part, beside the window's events: beginning, it waits for every reader of the
// file to read to its end, such as that of a long list still filling, and the window answers meanwhile.
TEST_F(SelectedRecords, ALongDeletionBeginsWhileTheWindowAnswers)
{
    const std::vector<int> selection = aLongSelection();
    std::vector<std::string> counts;
    followProgress(counts);
    bool asked = false;
    bool answered = false;
    imDB::connection().BeforeStatement = [&](const QString& sql) {
        if (sql.startsWith("BEGIN") && !std::exchange(asked, true))
            answered = answersMeanwhile([] {});
    };
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });

    EXPECT_EQ(deleteRows(selection), kMore + 1);
    messages();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(answered);
    EXPECT_EQ(count("im_addresses"), 5);
}

// A deletion whose storing fails, as on a full disk or a file that another program keeps locked, is undone whole and
// the user is told why, and only why: the records with links were not what kept the others.
TEST_F(SelectedRecords, ADeletionThatCannotBeStoredIsReportedAndUndone)
{
    imDB::imGlobalPrefs->AllowDeleteRecord = false;
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1)");
    const FailingStatement failure(imDB::connection(), 1, "COMMIT");
    EXPECT_EQ(deleteRows({0, 1, 2}), 0);
    EXPECT_TRUE(failure.happened());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("selected records"), HasSubstr("disk I/O error")));
    EXPECT_EQ(count("im_addresses"), 6);
}

TEST_F(SelectedRecords, ALongDeletionThatCannotBeStoredIsReportedAndUndone)
{
    const std::vector<int> selection = aLongSelection();
    std::vector<std::string> counts;
    followProgress(counts);
    const FailingStatement failure(imDB::connection(), 1, "COMMIT");

    EXPECT_EQ(deleteRows(selection), 0);
    EXPECT_TRUE(failure.happened());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Records to be deleted"), HasSubstr("disk I/O error")));
    EXPECT_FALSE(imDB::connection().InTransaction());
    EXPECT_EQ(count("im_addresses"), kMore + 6);
    EXPECT_EQ(count("im_key_adr"), 3);
    EXPECT_EQ(count("im_link_adr_adr"), 2);
    EXPECT_EQ(list()->RowCount(), kMore + 6);
}

// A cancel undoes what was deleted before it: every record stays, with its links, folder rows and link box rows. The
// records with links were found before the cancel, but none was kept back for them, so that is not told.
TEST_F(SelectedRecords, ACancelledDeletionKeepsEveryRecord)
{
    const std::vector<int> selection = aLongSelection();
    std::vector<std::string> counts;
    followProgress(counts, true);

    EXPECT_EQ(deleteRows(selection), 0);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Records to be deleted")));
    EXPECT_EQ(list()->RowCount(), kMore + 6);
    EXPECT_EQ(count("im_addresses"), kMore + 6);
    EXPECT_EQ(count("im_key_adr"), 3);
    EXPECT_EQ(count("im_link_adr_adr"), 2);
    EXPECT_THAT(linkBoxIds(), ElementsAre("2", "3", "6", "2000"));
    EXPECT_THAT(storedLinkBoxIds(), ElementsAre("2", "3", "6", "2000"));
}

// A record with more links than a part deletes, as a new info added to a long selection has, is deleted behind the
// window as a long selection is: its links a part at a time, all in the one transaction, which only the deletion's end
// commits. A cancel in the middle keeps the record with every link, as a failure keeps the record that failed; Delete
// takes it with its links and leaves those of the others.
TEST_F(SelectedRecords, ARecordWithManyLinksIsDeletedInPartsBehindTheWindow)
{
    imDB::imGlobalPrefs->AllowDeleteRecord = true;
    constexpr int kLinks = 100'000;
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO im_link_adr_evt (id_adr, id_evt) SELECT 3, i FROM n",
            {kLinks});
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (2, 1)");
    QStringList statements;
    imDB::connection().BeforeStatement = [&](const QString& sql) { statements << sql.left(40); };
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    // Each reading of the clock is 100 ms later, so that the window shows the state after every part.
    static deletionProgress::Clock::time_point ticks;
    deletionProgress::now = [] { return ticks += std::chrono::milliseconds(100); };
    const auto follow = [&](bool cancel, std::vector<int>& bar) {
        answerWindow([&bar, cancel] {
            for (Ref<WindowProgress> window = progressWindow(); window && window->Visible();
                 QCoreApplication::processEvents()) {
                if (bar.empty() || bar.back() != window->ProgressBar1->Value())
                    bar.push_back(window->ProgressBar1->Value());
                // Once the links have begun to go: the first part only counts them.
                if (cancel && bar.size() >= 3 && window->PushButton1->Enabled())
                    window->PushButton1->Press();
            }
        });
    };
    const auto linkDeletions = [&] {
        return std::ranges::count_if(
            statements, [](const QString& sql) { return sql.startsWith("DELETE FROM im_link_adr_evt WHERE id IN"); });
    };

    std::vector<int> bar;
    follow(true, bar);
    EXPECT_EQ(deleteRows({2}), 0);
    messages();
    EXPECT_GE(linkDeletions(), 1);
    EXPECT_FALSE(statements.contains("COMMIT"));
    EXPECT_FALSE(imDB::connection().InTransaction());
    EXPECT_EQ(count("im_link_adr_evt"), kLinks + 1);
    EXPECT_THAT(column(), ElementsAre("A", "B", "C", "D", "E", "F"));
    // A record that the database will not delete once its links have gone gets them back.
    {
        const FailingStatement failure(imDB::connection(), 1, "DELETE FROM im_addresses");
        follow(false, bar);
        EXPECT_EQ(deleteRows({2}), 0);
        EXPECT_TRUE(failure.happened());
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("Records to be deleted"), HasSubstr("disk I/O error")));
        EXPECT_EQ(count("im_link_adr_evt"), kLinks + 1);
        EXPECT_EQ(count("im_addresses"), 6);
    }

    bar.clear();
    follow(false, bar);
    statements.clear();
    imDB::connection().BeforeStatement = [&](const QString& sql) { statements << sql.left(40); };
    deleteTheShown(2);
    EXPECT_GE(linkDeletions(), kLinks / 10'000);
    EXPECT_EQ(statements.count("COMMIT"), 1);
    const auto lastDeletion = std::ranges::find_if(statements | std::views::reverse,
                                                   [](const QString& sql) { return sql.startsWith("DELETE"); });
    EXPECT_LT(statements.rend() - lastDeletion, statements.indexOf("COMMIT") + 1);
    EXPECT_GE(bar.size(), 3U) << testing::PrintToString(bar);
    EXPECT_THAT(rows("SELECT id_adr, id_evt FROM im_link_adr_evt"), ElementsAre("2|1"));
    EXPECT_THAT(column(), ElementsAre("A", "B", "D", "E", "F"));
}

// A long selection whose records have more links than a part deletes, a hundred thousand to one of them, deletes them
// a part at a time as well, before their records: a cancel once they have begun to go keeps every record and link.
TEST_F(SelectedRecords, ALongSelectionWithManyLinksDeletesThemInParts)
{
    constexpr int kLinks = 100'000;
    const std::vector<int> selection = aLongSelectionWithManyLinks(kLinks, "5");
    QStringList statements;
    imDB::connection().BeforeStatement = [&](const QString& sql) { statements << sql.left(40); };
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    const auto linkDeletions = [&] {
        return std::ranges::count_if(
            statements, [](const QString& sql) { return sql.startsWith("DELETE FROM im_link_adr_evt WHERE id IN"); });
    };
    std::vector<std::string> counts;
    followProgress(counts, true);
    EXPECT_EQ(deleteRows(selection), 0);
    messages();
    EXPECT_EQ(count("im_link_adr_evt"), kLinks + 1);
    EXPECT_EQ(count("im_addresses"), kMore + 6);

    statements.clear();
    followProgress(counts);
    EXPECT_EQ(deleteRows(selection), kMore + 5);
    messages();
    EXPECT_GE(linkDeletions(), kLinks / 10'000);
    EXPECT_FALSE(statements.contains("DELETE FROM im_link_adr_evt WHERE id_adr"));
    EXPECT_EQ(count("im_link_adr_evt"), 0);
    EXPECT_THAT(column(), ElementsAre("B"));
}

// In a long selection whose links go before their records a part at a time, a record that the database then refuses
// keeps every link, also those that went in earlier parts, and is reported; the others go with theirs. A link
// statement that fails half way undoes the whole deletion and is reported.
TEST_F(SelectedRecords, ALongSelectionWhoseLinksGoInPartsKeepsARefusedRecordWithItsLinks)
{
    constexpr int kLinks = 35'000;
    const std::vector<int> selection = aLongSelectionWithManyLinks(kLinks, "4, 5");
    std::vector<std::string> counts;
    {
        const FailingStatement failure(imDB::connection(), 3, "DELETE FROM im_link_adr_evt WHERE id IN");
        followProgress(counts);
        EXPECT_EQ(deleteRows(selection), 0);
        EXPECT_TRUE(failure.happened());
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("Records to be deleted"), HasSubstr("disk I/O error")));
        EXPECT_FALSE(imDB::connection().InTransaction());
        EXPECT_EQ(count("im_link_adr_evt"), 2 * kLinks + 1);
        EXPECT_EQ(count("im_link_adr_adr"), 2);
        EXPECT_EQ(count("im_addresses"), kMore + 6);
    }

    execute(
        "CREATE TRIGGER keep BEFORE DELETE ON im_addresses WHEN old.id = 4 BEGIN SELECT RAISE(ABORT, 'D stays'); END");
    followProgress(counts);
    EXPECT_EQ(deleteRows(selection), kMore + 4);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Records to be deleted"), HasSubstr("D stays")));
    EXPECT_THAT(column(), ElementsAre("B", "D"));
    EXPECT_THAT(rows("SELECT DISTINCT id_adr FROM im_link_adr_evt"), ElementsAre("4"));
    EXPECT_EQ(count("im_link_adr_evt"), kLinks);
    // D's link to C went with C.
    EXPECT_EQ(count("im_link_adr_adr"), 0);
}

TEST_F(SelectedRecords, DeletingTheOpenRecordShowsItsNeighbour)
{
    list()->SetSelectedRowIndex(3);
    imMenuToolbarActions::imSwitchDetailAndListView();
    answer("Cancel");
    EXPECT_EQ(controller().DoDetailDelete(), 0);
    answer("Delete");
    EXPECT_EQ(controller().DoDetailDelete(), 1);
    EXPECT_EQ(messages().size(), 2);
    EXPECT_EQ(controller().curID(), 3);
    EXPECT_THAT(column(), ElementsAre("A", "B", "C", "E", "F"));
}

// After a deletion a long list fills again behind its first rows: the row above the first deleted one is among those,
// and is selected, or shown, without waiting for the rest.
TEST_F(SelectedRecords, ADeletionInALongListChoosesItsNeighbourAmongTheFirstRows)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    listAll();
    const auto idAt = [this](int row) { return list()->rowTag<imRowTag>(row)->ID; };
    const QString aboveTheDeleted = idAt(2);

    // The rest of each fill is held until the checks are done, where the turns of the window during the deletion could
    // take every row of a fast reader.
    std::optional<HeldFeed> held(std::in_place);
    EXPECT_EQ(deleteRows({3, 4}), 2);
    messages();
    EXPECT_TRUE(list()->isFilling());
    EXPECT_THAT(lists::selectedIds(*list()), ElementsAre(aboveTheDeleted));
    held.reset();

    const QString aboveTheShown = idAt(4);
    held.emplace();
    deleteTheShown(5);
    EXPECT_TRUE(list()->isFilling());
    EXPECT_EQ(QString::number(controller().curID()), aboveTheShown);
    EXPECT_THAT(lists::selectedIds(*list()), ElementsAre(aboveTheShown));
    held.reset();
    EXPECT_EQ(list()->RowCount(), 30'006 - 3);
}

// Select All at any moment of a long list's fill selects the records still to come as well, also before the first row
// of a long search has come: a deletion asked for before they have all come counts and deletes every record listed.
TEST_F(SelectedRecords, ASelectAllAtAnyMomentOfTheFillDeletesEveryRecord)
{
    const auto whole = [this] { return waitUntil([this] { return !list()->isFilling(); }, 20000); };
    // A slice takes as many rows however loaded the machine, so that a click still comes between pages.
    const SteppedFeedClock clock(std::chrono::milliseconds(2));
    // The search's reader may have its first rows before the search returns, or before the key comes: they are held
    // until the Select All.
    std::optional<HeldFeed> held;
    const struct {
        const char* moment;
        std::function<void()> fill;
        int listed;
    } moments[] = {
        // A search's first rows come from the reader, some time after the search.
        {"before the first row",
         [&] {
             held.emplace();
             controller().FillListboxWithSearchResult("%N%");
             ASSERT_EQ(list()->arrivedRowCount(), 0);
             list()->SetFocus();
         },
         30'000},
        {"after a click between pages",
         [this] {
             listAll();
             lists::clickCell(list(), 1);
             ASSERT_TRUE(list()->isFilling());
             ASSERT_LT(list()->arrivedRowCount(), 30'006);
         },
         30'006},
        {"after the last row",
         [&] {
             listAll();
             ASSERT_TRUE(whole());
             lists::clickCell(list(), 1);
         },
         30'006},
    };
    for (const auto& [moment, fill, listed] : moments) {
        SCOPED_TRACE(moment);
        execute("DELETE FROM im_addresses");
        execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
                "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
        addAddresses({"A", "B", "C", "D", "E", "F"});
        ASSERT_NO_FATAL_FAILURE(fill());
        press(Qt::Key_A, Qt::ControlModifier);
        held.reset();
        ASSERT_TRUE(waitUntil([this] { return list()->hasRows(); }, 20000));
        EXPECT_EQ(list()->selectedRowCountUpTo(2), 2);
        std::vector<std::string> counts;
        followProgress(counts);
        answer("Delete");
        EXPECT_EQ(controller().DoListDelete(), listed);
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("Records to be deleted: " + std::to_string(listed))));
        EXPECT_EQ(count("im_addresses"), 30'006 - listed);
        ASSERT_TRUE(whole());
    }
}

// A long search comes again from the reader, whose first rows come some time after the deletion: the row above the
// first deleted one is selected, or its record shown, as they come, and a row beyond them once the last has come,
// without the window waiting for the rest.
TEST_F(SelectedRecords, ADeletionInALongSearchChoosesItsNeighbourAsTheRowsCome)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    const auto idAt = [this](int row) { return list()->rowTag<imRowTag>(row)->ID; };
    const auto whole = [this] { return waitUntil([this] { return !list()->isFilling(); }, 20000); };
    // Each deletion's search is held until its rows are looked for, where a fast reader could have had its first rows
    // in before the deletion returns.
    std::optional<HeldFeed> held;
    const auto firstRowsCome = [&] {
        EXPECT_TRUE(list()->isFilling());
        EXPECT_EQ(list()->arrivedRowCount(), 0);
        held.reset();
        return waitUntil([this] { return list()->arrivedRowCount() > 0; }, 20000);
    };
    controller().FillListboxWithSearchResult("%N%");
    ASSERT_TRUE(whole());
    const int found = list()->RowCount();
    const QString aboveTheDeleted = idAt(2);

    held.emplace();
    EXPECT_EQ(deleteRows({3, 4}), 2);
    messages();
    ASSERT_TRUE(firstRowsCome());
    EXPECT_THAT(lists::selectedIds(*list()), ElementsAre(aboveTheDeleted));
    ASSERT_TRUE(whole());
    EXPECT_THAT(lists::selectedIds(*list()), ElementsAre(aboveTheDeleted));

    const QString aboveTheShown = idAt(4);
    held.emplace();
    deleteTheShown(5);
    ASSERT_TRUE(firstRowsCome());
    EXPECT_EQ(QString::number(controller().curID()), aboveTheShown);
    EXPECT_THAT(lists::selectedIds(*list()), ElementsAre(aboveTheShown));
    ASSERT_TRUE(whole());

    imMenuToolbarActions::imSwitchDetailAndListView();
    const QString aboveTheLast = idAt(found - 5);
    held.emplace();
    EXPECT_EQ(deleteRows({found - 4}), 1);
    messages();
    ASSERT_TRUE(firstRowsCome());
    EXPECT_EQ(list()->SelectedRowIndex(), 0);
    ASSERT_TRUE(whole());
    EXPECT_THAT(lists::selectedIds(*list()), ElementsAre(aboveTheLast));
    EXPECT_EQ(list()->RowCount(), found - 4);
}

// A neighbour beyond the first rows of a long list is chosen as soon as its row has come, while the rows below it still
// come: the record shown in the detail view and the row selected. In the detail view the record is shown at once, also
// in a search, whose first rows come later, and its row selected once it has come: no row is selected meanwhile, not
// even the first when the first rows come.
TEST_F(SelectedRecords, ANeighbourBeyondTheFirstRowsIsChosenOnceItsRowHasCome)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    constexpr int kDeleted = 5'000;
    const auto chosen = [this] { return list()->rowTag<imRowTag>(list()->SelectedRowIndex())->ID; };
    const auto whole = [this] { return waitUntil([this] { return !list()->isFilling(); }, 20000); };
    const struct {
        QString pattern;
        bool detail;
        bool shownAtOnce;
    } cases[] = {{"%", true, true}, {"%", false, false}, {"%N%", true, true}, {"%N%", false, false}};
    for (const auto& [pattern, detail, shownAtOnce] : cases) {
        SCOPED_TRACE(pattern.toStdString() + (detail ? " in the detail view" : " in the list"));
        controller().FillListboxWithSearchResult(pattern);
        ASSERT_TRUE(whole());
        const QString neighbour = list()->rowTag<imRowTag>(kDeleted - 1)->ID;
        {
            // Until the checks of the moment after the deletion, where its turns of the window could take the
            // neighbour's row from a fast reader.
            const HeldFeed held;
            if (detail) {
                deleteTheShown(kDeleted);
            } else {
                EXPECT_EQ(deleteRows({kDeleted}), 1);
                messages();
            }
            ASSERT_LT(list()->arrivedRowCount(), kDeleted);
            if (shownAtOnce) {
                EXPECT_EQ(QString::number(controller().shownID()), neighbour);
                EXPECT_EQ(list()->SelectedRowIndex(), DesktopListBox::NoSelection);
            }
        }
        if (shownAtOnce) {
            {
                // A slice takes as many rows however loaded the machine: the first rows come well before the
                // neighbour's.
                const SteppedFeedClock clock(std::chrono::milliseconds(2));
                ASSERT_TRUE(waitUntil([this] { return list()->arrivedRowCount() > 0; }, 20000));
            }
            ASSERT_LT(list()->arrivedRowCount(), kDeleted);
            EXPECT_EQ(list()->SelectedRowIndex(), DesktopListBox::NoSelection);
            EXPECT_EQ(QString::number(controller().shownID()), neighbour);
        }
        ASSERT_TRUE(waitUntil([this] { return list()->arrivedRowCount() >= kDeleted; }, 20000));
        ASSERT_TRUE(list()->isFilling());
        EXPECT_EQ(list()->SelectedRowIndex(), kDeleted - 1);
        EXPECT_EQ(chosen(), neighbour);
        if (detail) {
            EXPECT_EQ(QString::number(controller().shownID()), neighbour);
        }
        ASSERT_TRUE(whole());
        EXPECT_EQ(chosen(), neighbour);
        EXPECT_EQ(list()->SelectedRowCount(), 1);
        if (detail)
            imMenuToolbarActions::imSwitchDetailAndListView();
    }

    // The last record: its neighbour is the one before it.
    controller().FillListboxWithSearchResult("%");
    ASSERT_TRUE(whole());
    const int last = list()->LastRowIndex();
    const QString beforeLast = list()->rowTag<imRowTag>(last - 1)->ID;
    deleteTheShown(last);
    ASSERT_TRUE(list()->isFilling());
    EXPECT_EQ(QString::number(controller().shownID()), beforeLast);
    ASSERT_TRUE(whole());
    EXPECT_EQ(list()->SelectedRowIndex(), last - 1);
    EXPECT_EQ(chosen(), beforeLast);

    // The record shown before its row has come is deleted in turn: the one above it is chosen once its row has come.
    deleteTheShown(list()->LastRowIndex());
    ASSERT_TRUE(list()->isFilling());
    const QString shownAhead = QString::number(controller().shownID());
    answer("Delete");
    EXPECT_EQ(controller().DoDetailDelete(), 1);
    messages();
    ASSERT_TRUE(whole());
    EXPECT_EQ(list()->RowCount(), last - 2);
    EXPECT_EQ(list()->SelectedRowIndex(), last - 3);
    EXPECT_EQ(QString::number(controller().shownID()), chosen());
    EXPECT_NE(chosen(), shownAhead);

    // The first record of a search: the one below it, which takes its row, is shown before the first rows come.
    controller().FillListboxWithSearchResult("%N%");
    ASSERT_TRUE(whole());
    const QString second = list()->rowTag<imRowTag>(1)->ID;
    {
        const HeldFeed held;
        deleteTheShown(0);
        ASSERT_EQ(list()->arrivedRowCount(), 0);
        EXPECT_EQ(QString::number(controller().shownID()), second);
    }
    ASSERT_TRUE(whole());
    EXPECT_EQ(list()->SelectedRowIndex(), 0);
    EXPECT_EQ(chosen(), second);
    EXPECT_EQ(QString::number(controller().shownID()), second);
}

// The record shown at once after a deletion stands for its row until the row comes, as the selected record it will be:
// its linked records are listed, and it may be edited, deleted and duplicated.
TEST_F(SelectedRecords, ARecordShownAheadOfItsRowIsTheOneThatTheLinkedViewsAndCommandsTake)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    constexpr int kDeleted = 5'000;
    controller().FillListboxWithSearchResult("%N%");
    ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }, 20000));
    const QString neighbour = list()->rowTag<imRowTag>(kDeleted - 1)->ID;
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (?, 1)", {neighbour.toLongLong()});
    const auto events = Main::WindowMain->imLinkedDataBox1->lists[imModul::event];

    {
        // The neighbour's row is held until the checks are done, however fast the search's reader.
        const HeldFeed held;
        deleteTheShown(kDeleted);
        ASSERT_LT(list()->arrivedRowCount(), kDeleted);
        ASSERT_EQ(QString::number(controller().shownID()), neighbour);
        EXPECT_EQ(list()->SelectedRowIndex(), DesktopListBox::NoSelection);
        EXPECT_TRUE(imUI::imState->EditingOK(imUI::imBox::dataBox));
        EXPECT_THAT(lists::column(events), ElementsAre("Course"));
    }

    ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }, 20000));
    EXPECT_EQ(list()->SelectedRowIndex(), kDeleted - 1);
    EXPECT_TRUE(imUI::imState->EditingOK(imUI::imBox::dataBox));
    EXPECT_THAT(lists::column(events), ElementsAre("Course"));

    // An edit begun before the row comes changes the record shown.
    Main::WindowMain->imDataBox1->imRecordScrollerClicked(imDataBox::Step::previous);
    const QString next = list()->rowTag<imRowTag>(kDeleted - 3)->ID;
    {
        const HeldFeed held;
        answer("Delete");
        ASSERT_EQ(controller().DoDetailDelete(), 1);
        messages();
        ASSERT_LT(list()->arrivedRowCount(), kDeleted - 3);
        ASSERT_EQ(QString::number(controller().shownID()), next);
        imMenuToolbarActions::imEditModify();
        ASSERT_TRUE(imUI::imState->IsEditMode());
        find<imTextField>("imTF_adr_LastName")->SetText("Edited");
        imMenuToolbarActions::imEditSave();
        messages();
    }
    EXPECT_EQ(rows("SELECT LastName FROM im_addresses WHERE id = " + next), QStringList{"Edited"});
}

// A duplicate of the record shown ahead of its row that is not stored gives the screen back to that record, as to a
// selected original, and its row is selected once it comes: before the cancel or after it.
TEST_F(SelectedRecords, ADuplicateOfARecordShownAheadOfItsRowThatIsCancelledShowsItAgain)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    const auto whole = [this] { return waitUntil([this] { return !list()->isFilling(); }, 20000); };
    const auto lastName = [] { return find<imTextField>("imTF_adr_LastName"); };
    for (const bool rowComesFirst : {false, true}) {
        SCOPED_TRACE(rowComesFirst ? "the row comes before the cancel" : "the row comes after the cancel");
        constexpr int kDeleted = 5'000;
        controller().FillListboxWithSearchResult("%N%");
        ASSERT_TRUE(whole());
        const QString neighbour = list()->rowTag<imRowTag>(kDeleted - 1)->ID;
        const QString name = rows("SELECT LastName FROM im_addresses WHERE id = " + neighbour).value(0);
        const qint64 stored = count("im_addresses");
        // The neighbour's row is held until it is to come, before the cancel or after it, however fast the reader.
        std::optional<HeldFeed> held(std::in_place);
        deleteTheShown(kDeleted);
        ASSERT_LT(list()->arrivedRowCount(), kDeleted);
        ASSERT_EQ(QString::number(controller().shownID()), neighbour);

        imMenuToolbarActions::imEditDuplicate();
        EXPECT_THAT(messages(), ElementsAre(testing::HasSubstr("duplicated")));
        ASSERT_TRUE(imUI::imState->IsInsertMode());
        EXPECT_EQ(lastName()->Text(), name);
        if (rowComesFirst) {
            held.reset();
            ASSERT_TRUE(whole());
            EXPECT_EQ(list()->SelectedRowIndex(), DesktopListBox::NoSelection);
        }
        imMenuToolbarActions::imEditCancel();
        messages();
        ASSERT_TRUE(imUI::isBrowsing());
        held.reset();
        if (!rowComesFirst) {
            EXPECT_EQ(QString::number(controller().shownID()), neighbour);
            EXPECT_EQ(lastName()->Text(), name);
            ASSERT_TRUE(whole());
        }
        EXPECT_EQ(list()->SelectedRowIndex(), kDeleted - 1);
        EXPECT_EQ(QString::number(controller().shownID()), neighbour);
        EXPECT_EQ(lastName()->Text(), name);
        EXPECT_EQ(count("im_addresses"), stored - 1);
        imMenuToolbarActions::imSwitchDetailAndListView();
    }
}

// While the record shown ahead of its row stands for that row, the toolbar's commands for the records of a list that
// has rows are on although none has come in a search, and the record browser counts the record at its row and steps
// from there, as from that row selected.
TEST_F(SelectedRecords, TheRecordBrowserAndTheToolbarTakeARecordShownAheadOfItsRow)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    const auto box = Main::WindowMain->imDataBox1;
    const auto toolbar = Main::WindowMain->OSXMainToolbar;
    constexpr int kDeleted = 5'000;
    for (const auto step : {imDataBox::Step::next, imDataBox::Step::previous}) {
        const bool next = step == imDataBox::Step::next;
        SCOPED_TRACE(next ? "next" : "previous");
        controller().FillListboxWithSearchResult("%N%");
        ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }, 20000));
        const QString stepped = list()->rowTag<imRowTag>(next ? kDeleted + 1 : kDeleted - 2)->ID;
        {
            const HeldFeed held;
            deleteTheShown(kDeleted);
            ASSERT_EQ(list()->arrivedRowCount(), 0);
            ASSERT_NE(controller().shownID(), 0);
            for (const char* item : {"linkbox", "addinfo"})
                EXPECT_TRUE(toolbar->item(item)->Enabled()) << item;
            EXPECT_TRUE(box->imRecordBrowser->Visible());
            EXPECT_EQ(box->imRecordBrowser->displayText(), "5000/5000");
        }

        box->imRecordScrollerClicked(step);
        ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }, 20000));
        EXPECT_EQ(list()->SelectedRowIndex(), next ? kDeleted : kDeleted - 2);
        EXPECT_EQ(QString::number(controller().shownID()), stepped);
        EXPECT_EQ(box->imRecordBrowser->displayText(),
                  QString::number(list()->SelectedRowIndex() + 1) + "/" + QString::number(list()->RowCount()));
        imMenuToolbarActions::imSwitchDetailAndListView();
    }
}

// Until the neighbour of a record deleted in the detail view is shown, the screen shows no record, as for an empty
// list: nothing that acts on the current record meanwhile reaches the deleted one, nor reports it deleted again. Here
// the record above, which would be shown at once, has gone meanwhile, as another user may delete it: the row above
// then holds the record after it.
TEST_F(SelectedRecords, ADeletedRecordIsNoCurrentRecordWhileItsNeighbourIsToCome)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    imDB::SUPRT->DoConfirmKeywordLinking = false;
    controller().FillListboxWithSearchResult("%N%");
    ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }, 20000));
    execute("DELETE FROM im_addresses WHERE id = " + list()->rowTag<imRowTag>(4)->ID);
    const QString neighbour = list()->rowTag<imRowTag>(6)->ID;
    const auto lastName = [] { return find<imTextField>("imTF_adr_LastName"); };

    {
        // Until the checks are done, however fast the search's reader.
        const HeldFeed held;
        deleteTheShown(5);
        ASSERT_EQ(list()->arrivedRowCount(), 0);
        EXPECT_EQ(lastName()->Text(), "");
        EXPECT_FALSE(lastName()->Enabled());
        EXPECT_LT(Main::WindowMain->imDataBox1->imGetCurrentID(), 1);
        EXPECT_EQ(controller().shownID(), 0);
        // As a folder and an event dropped on the screen would be.
        controller().DoFolderAddTo("50", "Folder");
        EXPECT_EQ(controller().DoDragDropLinking({{imModul::event, "1"}}), -1);
        EXPECT_EQ(controller().DoDetailDelete(), 0);
        EXPECT_THAT(messages(), testing::IsEmpty());
        EXPECT_EQ(count("im_key_adr"), 0);
        EXPECT_EQ(count("im_link_adr_evt"), 0);
    }

    ASSERT_TRUE(waitUntil([this] { return list()->arrivedRowCount() > 0; }, 20000));
    EXPECT_EQ(QString::number(controller().curID()), neighbour);
    EXPECT_EQ(QString::number(controller().shownID()), neighbour);
    EXPECT_EQ(lastName()->Text(), rows("SELECT LastName FROM im_addresses WHERE id = " + neighbour).value(0));
    EXPECT_TRUE(lastName()->Enabled());
}

// The record shown at once after a deletion is the one that will take the neighbour's row, as the rows before the
// deletion foretell. Where other records have gone meanwhile, as another user may delete them, the row comes to hold
// another record, which is shown then; where the record above has gone, the screen shows none until then; and where
// the list no longer reaches that row, the screen shows no record.
TEST_F(SelectedRecords, ARecordShownAheadOfItsRowGivesWayToWhatTheRowHolds)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    const auto idAt = [this](int row) { return list()->rowTag<imRowTag>(row)->ID; };
    const auto lastName = [] { return find<imTextField>("imTF_adr_LastName"); };
    const struct {
        std::vector<int> gone; // rows deleted by another statement before the deletion
        int deleted;           // from the end of the list for a negative number
        bool aboveIsShown;
    } cases[] = {{{0, 1, 2}, 5'000, true}, {{4'999}, 5'000, false}, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, -1, true}};
    for (const auto& [gone, deletedRow, aboveIsShown] : cases) {
        SCOPED_TRACE("row " + std::to_string(deletedRow) + ", " + std::to_string(gone.size()) + " gone");
        controller().FillListboxWithSearchResult("%N%");
        ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }, 20000));
        const int deleted = deletedRow < 0 ? list()->RowCount() + deletedRow : deletedRow;
        const QString above = idAt(deleted - 1);
        // The record that the row above holds once the others and the deleted one have gone.
        QStringList left = lists::allIds(*list());
        left[deleted].clear();
        for (const int row : gone) {
            execute("DELETE FROM im_addresses WHERE id = " + idAt(row));
            left[row].clear();
        }
        left.removeAll(QString());
        const QString nowAbove = left.value(deleted - 1);

        {
            const HeldFeed held;
            deleteTheShown(deleted);
            ASSERT_EQ(list()->arrivedRowCount(), 0);
            EXPECT_EQ(controller().shownID(), aboveIsShown ? above.toLongLong() : 0);
        }
        ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }, 20000));
        if (!nowAbove.isEmpty()) {
            EXPECT_EQ(list()->SelectedRowIndex(), deleted - 1);
            EXPECT_EQ(idAt(deleted - 1), nowAbove);
            EXPECT_EQ(QString::number(controller().shownID()), nowAbove);
            EXPECT_EQ(lastName()->Text(), rows("SELECT LastName FROM im_addresses WHERE id = " + nowAbove).value(0));
        } else {
            EXPECT_EQ(list()->SelectedRowIndex(), DesktopListBox::NoSelection);
            EXPECT_EQ(controller().shownID(), 0);
            EXPECT_LT(Main::WindowMain->imDataBox1->imGetCurrentID(), 1);
            EXPECT_EQ(lastName()->Text(), "");
        }
        imMenuToolbarActions::imSwitchDetailAndListView();
    }
}

// What the user does while a neighbour beyond the first rows is still to come is kept: a record that the user opened
// and edits in the detail view meanwhile is not replaced by the neighbour, nor a Select All of the list by its row.
TEST_F(SelectedRecords, WhatTheUserDoesWhileTheNeighbourIsToComeIsKept)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    const auto whole = [this] { return waitUntil([this] { return !list()->isFilling(); }, 20000); };
    // After `act`, whose turns of the window could take every row of a fast reader, the first rows come while the
    // rest is still to: a slice takes as many rows however loaded the machine.
    const auto firstRowsComeAfter = [this](const std::function<void()>& act) {
        {
            const HeldFeed held;
            act();
        }
        const SteppedFeedClock clock(std::chrono::milliseconds(2));
        return waitUntil([this] { return list()->arrivedRowCount() > 0; }, 20000) && list()->isFilling();
    };
    controller().FillListboxWithSearchResult("%N%");
    ASSERT_TRUE(whole());
    const int found = list()->RowCount();
    const auto lastName = [] { return find<imTextField>("imTF_adr_LastName"); };

    ASSERT_TRUE(firstRowsComeAfter([&] { deleteTheShown(found - 2); }));
    const QString first = list()->rowTag<imRowTag>(0)->ID;
    Main::WindowMain->imDataBox1->imRecordScrollerClicked(imDataBox::Step::first);
    ASSERT_EQ(QString::number(controller().shownID()), first);
    imMenuToolbarActions::imEditModify();
    ASSERT_TRUE(imUI::imState->IsEditMode());
    lastName()->SetText("Edited");
    ASSERT_TRUE(whole());
    EXPECT_TRUE(imUI::imState->IsEditMode());
    EXPECT_EQ(lastName()->Text(), "Edited");
    EXPECT_EQ(QString::number(controller().shownID()), first);
    EXPECT_EQ(QString::number(controller().curID()), first);
    EXPECT_THAT(lists::selectedIds(*list()), ElementsAre(first));
    imMenuToolbarActions::imEditCancel();
    messages();
    ASSERT_TRUE(imUI::isBrowsing());

    imMenuToolbarActions::imSwitchDetailAndListView();
    ASSERT_TRUE(firstRowsComeAfter([&] {
        EXPECT_EQ(deleteRows({found - 3}), 1);
        messages();
    }));
    list()->SelectAll();
    ASSERT_TRUE(whole());
    EXPECT_EQ(list()->SelectedRowCount(), found - 2);

    // A neighbour shown before its row has come, in the list of every record, gives way to a step to the first record.
    controller().FillListboxWithSearchResult("%");
    ASSERT_TRUE(whole());
    {
        // The rows are held until the neighbour is seen shown ahead of them, where the deletion's turns of the window
        // could take every row of a fast reader.
        const HeldFeed held;
        deleteTheShown(list()->LastRowIndex());
        ASSERT_TRUE(list()->isFilling());
        ASSERT_NE(controller().shownID(), 0);
    }
    Main::WindowMain->imDataBox1->imRecordScrollerClicked(imDataBox::Step::first);
    const QString firstOfAll = list()->rowTag<imRowTag>(0)->ID;
    ASSERT_TRUE(whole());
    EXPECT_EQ(QString::number(controller().shownID()), firstOfAll);
    EXPECT_EQ(list()->SelectedRowIndex(), 0);
    EXPECT_EQ(list()->SelectedRowCount(), 1);
}

// The record browser's last record, asked for while a long list still fills, is shown once the last row has come,
// without waiting for it; a step that the user takes before then wins.
TEST_F(SelectedRecords, TheLastRecordOfAListThatStillFillsIsShownOnceItsRowHasCome)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    const auto box = Main::WindowMain->imDataBox1;
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"the last alone", {}},
        {"then the first", [&] { box->imRecordScrollerClicked(imDataBox::Step::first); }},
        // Back in the detail view, or done with the edit, before the last row has come: the record is where the user
        // left it.
        {"then the list view and back",
         [&] {
             imMenuToolbarActions::imSwitchDetailAndListView();
             imMenuToolbarActions::imSwitchDetailAndListView();
         }},
        {"then another module and back",
         [&] {
             box->imSetActiveModul(imModul::event);
             box->imSetActiveModul(imModul::address);
         }},
        {"then an edit, cancelled",
         [&] {
             imMenuToolbarActions::imEditModify();
             ASSERT_TRUE(imUI::imState->IsEditMode());
             imMenuToolbarActions::imEditCancel();
             messages();
         }},
    };
    for (const auto& [name, meanwhile] : cases) {
        {
            // The rows are held until the user's steps are taken, where the turns of the window as the view is
            // switched could take every row of a fast reader.
            const HeldFeed held;
            controller().FillListboxWithSearchResult("%");
            if (box->imIsListView())
                imMenuToolbarActions::imSwitchDetailAndListView();
            ASSERT_FALSE(box->imIsListView()) << name;
            ASSERT_TRUE(list()->isFilling()) << name;
            box->imRecordScrollerClicked(imDataBox::Step::last);
            EXPECT_TRUE(list()->isFilling()) << name;
            if (meanwhile)
                meanwhile();
        }
        ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }, 20000)) << name;
        settle();
        const int row = meanwhile ? 0 : list()->LastRowIndex();
        EXPECT_EQ(list()->SelectedRowIndex(), row) << name;
        EXPECT_EQ(list()->SelectedRowCount(), 1) << name;
        EXPECT_EQ(QString::number(controller().shownID()), list()->rowTag<imRowTag>(row)->ID) << name;
        EXPECT_EQ(QString::number(box->imGetCurrentID()), list()->rowTag<imRowTag>(row)->ID) << name;
    }
}

// The last row comes while the user is asked whether to delete the record shown: that record stays in view, and once
// deleted the record that took its row is shown.
TEST_F(SelectedRecords, TheLastRecordStillToComeIsNotShownWhileTheUserIsAskedAboutTheShownOne)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    const auto box = Main::WindowMain->imDataBox1;
    // The last row is still to come as the last record is asked for, however fast the reader.
    std::optional<HeldFeed> held(std::in_place);
    controller().FillListboxWithSearchResult("%");
    if (box->imIsListView())
        imMenuToolbarActions::imSwitchDetailAndListView();
    ASSERT_TRUE(list()->isFilling());
    box->imRecordScrollerClicked(imDataBox::Step::first);
    const QString first = list()->rowTag<imRowTag>(0)->ID;
    const QString second = list()->rowTag<imRowTag>(1)->ID;
    box->imRecordScrollerClicked(imDataBox::Step::last);
    held.reset();
    QString shownWhileAsked;
    answerMessageWith([&] {
        ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }, 20000));
        settle();
        shownWhileAsked = QString::number(controller().shownID());
        press(Qt::Key_Tab); // to Delete, past Cancel, the default
        press(Qt::Key_Space);
    });
    ASSERT_EQ(controller().DoDetailDelete(), 1);
    messages();
    EXPECT_EQ(shownWhileAsked, first);
    ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }, 20000));
    settle();
    EXPECT_EQ(list()->SelectedRowIndex(), 0);
    EXPECT_EQ(QString::number(controller().shownID()), second);
}

TEST_F(SelectedRecords, DroppedRecordsAreLinkedOnceAndNeverToThemselves)
{
    const std::vector<imLinkDragItemProperties> dropped{
        {imModul::event, "1"}, {imModul::event, "1"}, {imModul::address, "2"}};
    list()->selectRows({1, 2});
    answerWindow([] {
        EXPECT_EQ(find<DesktopLabel>("Label1")->Text(), "3 data records will be linked to 2 addresses");
        click("Cancel");
    });
    EXPECT_EQ(controller().DoDragDropLinking(dropped), -1);
    answerWindow([] { click("Register"); });
    EXPECT_EQ(controller().DoDragDropLinking(dropped), 3);
    EXPECT_THAT(rows("SELECT id_adr, id_evt FROM im_link_adr_evt"), ElementsAre("2|1", "3|1"));

    list()->selectRows({});
    imDB::SUPRT->DoConfirmRecordLinking = false;
    EXPECT_EQ(controller().DoDragDropLinking({{imModul::event, "1"}}), 4);
    EXPECT_EQ(existingWindow<WindowProgress>()->lblCounter->Text(), "4 of 6");
}

// A record dropped on more records than can be linked in a moment is linked behind a window that counts the links.
// Its button stops the run and keeps what it has linked; the window that stays then shows where the run ended. A run
// that cannot be stored keeps nothing. The parts of a stopped run are held to a few steps each, so that a run of 156
// links leaves many parts after any that can come before the button, whatever the machine's speed; the count that the
// window opened with is read at each run's first step, before any part has ended, where the window's first look at it
// may come after one.
TEST_F(SelectedRecords, ALongDropIsLinkedBehindAWindowThatCanStopIt)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    listAll();
    imDB::SUPRT->DoConfirmRecordLinking = false;
    const struct {
        bool stopped;
        bool afterAPart;
    } runs[] = {{true, false}, {true, true}, {false, false}};
    qint64 before = 0;
    for (const auto [stopped, afterAPart] : runs) {
        SCOPED_TRACE(testing::Message() << "stopped " << stopped << ", after a part " << afterAPart);
        list()->selectRows({});
        const auto counts = support::followProgress(*this, stopped, afterAPart);
        QString firstCount;
        const support::PartsOfAFewSteps held([&](WindowProgress& window) {
            if (firstCount.isEmpty())
                firstCount = window.lblCounter->Text();
        });
        const qint64 linked = controller().DoDragDropLinking({{imModul::event, "1"}});
        ASSERT_FALSE(counts->empty());
        EXPECT_EQ(firstCount.toStdString(), "0 of 156");
        const auto kept = existingWindow<WindowProgress>();
        ASSERT_TRUE(kept && kept->Visible());
        EXPECT_EQ(kept->lblCounter->Text(), QString("%1 of 156").arg(linked));
        EXPECT_EQ(kept->PushButton1->Caption(), "Close");
        kept->Close();
        if (stopped) {
            EXPECT_LT(linked, 156);
        }
        if (afterAPart) {
            EXPECT_GT(linked, 0);
        }
        // What a stopped run linked is stored, and a later drop links only the rest.
        EXPECT_FALSE(imDB::connection().InTransaction());
        EXPECT_EQ(count("im_link_adr_evt"), before + linked);
        before += linked;
    }
    EXPECT_EQ(rows("SELECT count(DISTINCT id_adr) || ' ' || count(*) FROM im_link_adr_evt WHERE id_evt = 1"),
              QStringList{"156 156"});

    // A run whose links cannot be stored keeps none of them, and says so once.
    const auto counts = support::followProgress(*this, false);
    const FailingStatement failure(imDB::connection(), 1, "COMMIT");
    EXPECT_EQ(controller().DoDragDropLinking({{imModul::event, "2"}}), -1);
    EXPECT_TRUE(failure.happened());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("disk I/O error")));
    EXPECT_FALSE(imDB::connection().InTransaction());
    EXPECT_EQ(count("im_link_adr_evt WHERE id_evt = 2"), 0);
}

// Ctrl+Q while a long drop links stops it; what it has linked is kept, and the program then ends without a second quit
// and without a message. The quit comes between two parts, once the window counts some links made.
TEST_F(SelectedRecords, AQuitDuringALongDropKeepsWhatItLinkedAndEndsTheProgram)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    listAll();
    imDB::SUPRT->DoConfirmRecordLinking = false;
    list()->selectRows({});
    const QuitBetweenTheParts quit;
    answerWindow([] { ASSERT_TRUE(waitUntil(QuitBetweenTheParts::windowClosed, 20000)); });
    const qint64 linked = controller().DoDragDropLinking({{imModul::event, "1"}});
    ASSERT_TRUE(quit.pressed());
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
    EXPECT_GT(linked, 0);
    EXPECT_LT(linked, 20006);
    EXPECT_EQ(quit.storedValue("SELECT count(*) FROM im_link_adr_evt"), QString::number(linked));
    EXPECT_TRUE(messages().empty());
}

// The links of a long drop are stored while its progress window still shows: a quit then waits for them, keeps them
// all and ends the program, also where the drop was to show the registrations after it. The quit ends the session, so
// each answer to the question before the drop has a test of its own.
class AQuitWhileTheLinksOfALongDropAreStored : public SelectedRecords,
                                               public testing::WithParamInterface<const char*> {};

TEST_P(AQuitWhileTheLinksOfALongDropAreStored, KeepsThemAndEndsTheProgram)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    listAll();
    list()->selectRows({});
    const QuitAtTheCommit quit;
    answerWindow([] { click(GetParam()); });
    answerWindow([&] { ASSERT_TRUE(waitUntil([&] { return quit.asked(); }, 20000)); });
    DragItem drag;
    dragPayload::write(drag, {{dragPayload::Kind::linkBoxRecord, imModul::event, "1", "Course"}});
    EXPECT_TRUE(imLink::imDoDropLink(drag));
    ASSERT_TRUE(quit.asked());
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
    EXPECT_EQ(quit.storedValue("SELECT count(*) FROM im_link_adr_evt"), "306");
    EXPECT_THAT(messages(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Answers, AQuitWhileTheLinksOfALongDropAreStored, testing::Values("Register", "Show Details"));

TEST_F(SelectedRecords, GoIntoAFolderAndOutOfIt)
{
    const QString folder = QString::number(imDB::folderViews[module]->KeywordInsertNew(0, "Guests"));
    const QString filed = "im_key_adr WHERE key_id = " + folder;
    list()->selectRows({0, 1, 2});
    answerWindow([] { click("Continue"); });
    controller().DoFolderAddTo(folder, "Guests");
    ASSERT_TRUE(waitUntil([&] { return count(filed) == 3; }));
    wait(300);

    listAll();
    list()->selectRows({1, 2, 3});
    answer("Continue");
    controller().DoFolderDeleteFrom(folder, "Guests");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Number of records to be untagged: 2")));
    EXPECT_THAT(rows("SELECT adr_id FROM " + filed), ElementsAre("1"));
}

TEST_F(SelectedRecords, AFailedRemovalFromAFolderIsReportedAndRemovesNone)
{
    const QString folder = QString::number(imDB::folderViews[module]->KeywordInsertNew(0, "Guests"));
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, ?), (2, ?)", {folder, folder});
    const std::pair<std::vector<int>, const char*> cases[] = {
        {{0}, "ERROR! One folder could not be unlinked!"},
        {{0, 1, 2}, "ERROR! Number of folders which could not be unlinked : 2"},
    };
    for (const auto& [selected, message] : cases) {
        list()->selectRows(selected);
        answer("Continue");
        const FailingStatement failure(imDB::connection(), 1, "DELETE FROM im_key_adr");
        controller().DoFolderDeleteFrom(folder, "Guests");
        EXPECT_THAT(messages(), Contains(message));
        EXPECT_EQ(count("im_key_adr"), 2);
    }
}
