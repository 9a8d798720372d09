#include "controls/fields/button_fields.h"
#include "controls/fields/lists/row_tag.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/db/backend.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session_helpers.h"
#include "core/db/sqlite/keyword_batch.h"
#include "core/db/sqlite/sqlite_backend.h"
#include "core/mail/email_upload.h"
#include "core/settings/global_preferences.h"
#include "platform/base/guard.h"
#include "platform/base/thread.h"
#include "platform/basic/script_engine.h"
#include "platform/sql/sqlite_connection.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"
#include "platform/ui/app/application.h"
#include "platform/ui/controls/text/text_controls.h"
#include "support/another_programs_write.h"
#include "support/base/silent_link.h"
#include "support/base/smtp_server.h"
#include "support/failing_statement.h"
#include "support/held_filing.h"
#include "support/layout_editing.h"
#include "support/linking_fixture.h"
#include "support/progress_counts.h"
#include "support/stepped_feed_clock.h"
#include "windows/folders/progress.h"
#include "windows/links/link.h"
#include "windows/links/link_box/collected_rows.h"
#include "windows/login/login_window.h"
#include "windows/main/commands/list_actions.h"
#include "windows/preferences/preferences_fixture.h"
#include "windows/records/module_controller.h"
#include "windows/records/module_sql.h"
#include "windows/script/window_context.h"

#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;
using testing::UnorderedElementsAre;

class Filing : public LinkingTest {
protected:
    void SetUp() override
    {
        LinkingTest::SetUp();
        addRecords(imModul::address, {"Arnold", "Brunner", "Zeller"});
        addFolders("(1, 0, 'Members'), (2, 1, 'Active'), (3, 0, 'Board')");
        list(imModul::address, "1,2,3");
    }

    static QStringList filed() { return rows("SELECT key_id, adr_id FROM im_key_adr ORDER BY 1, 2"); }
    // What the next question before a filing says, once `button` has answered it.
    std::shared_ptr<QString> answerTheQuestion(const char* button)
    {
        auto asked = std::make_shared<QString>();
        answerWindow([asked, button] {
            *asked = find<DesktopLabel>("Label1")->Text();
            click(button);
        });
        return asked;
    }
    // The preferences, opened on the Admin page once `held` holds a filing, with the deletion of records switched from
    // what is stored; the setting that their save is to store.
    static QString switchDeletionDuringAFiling(const HeldFiling& held)
    {
        EXPECT_TRUE(held.fileHalfAMillion("3"));
        const bool allowed = imDB::imGlobalPrefs->AllowDeleteRecord;
        EXPECT_TRUE(openPreferences(WindowSettings::kAdminPage));
        click("imCB_AllowDeletion");
        return allowed ? "FALSE" : "TRUE";
    }
    static QStringList manyIds()
    {
        QStringList ids;
        for (int id = 1; id <= 500000; ++id)
            ids << QString::number(id);
        return ids;
    }
};

TEST_F(Filing, DroppedRecordsAreFiledCountedAndShownAndCanBeTakenOutAgain)
{
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 2), (3, 1)");
    records()->selectRows({0, 1});
    ASSERT_TRUE(drags::dragAndDrop(lists::cell(records(), 0), trees::node(folderTree(), "Active")));
    EXPECT_THAT(finishJobs(), ElementsAre("2 processed · 1 newly tagged: Active"));
    EXPECT_EQ(filed(), QStringList({"1|3", "2|1", "2|2"}));
    EXPECT_EQ(folderTree()->findFolder(2)->imKeywordsCount, 2);
    EXPECT_EQ(folderTree()->findFolder(1)->imKeywordsCount, 3);
    EXPECT_EQ(folderTree()->findFolder(3)->imKeywordsCount, -1);

    ASSERT_TRUE(drags::dragAndDrop(trees::node(folderTree(), "BOARD"), lists::cell(records(), 0)));
    finishJobs();
    EXPECT_THAT(trees::rows(linkedFolderTree()), ElementsAre("BOARD", "MEMBERS", "  Active"));
    EXPECT_EQ(linkedFolderTree()->selectedFolder()->id, 3);

    answerMenu("MenuUnlinkFolder");
    answer("Continue");
    rightClick(linkedFolderTree(), trees::node(linkedFolderTree(), "Active").point);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Active")));
    EXPECT_EQ(filed(), QStringList({"1|3", "3|1", "3|2"}));
    EXPECT_THAT(trees::rows(linkedFolderTree()), ElementsAre("BOARD"));
}

// A long selection goes to the folder under the pointer whole, as a short one does, and another program that the drag
// passes is offered every record's text.
TEST_F(Filing, ALongSelectionIsDraggedOntoAFolderWhole)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (id, LastName, Linkbox) SELECT i, 'Name' || i, 'Name ' || i FROM n");
    imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("%");
    ASSERT_TRUE(waitUntil([&] { return records()->RowCount() == 30000; }, 20000));
    records()->selectRows({0, 1});
    EXPECT_EQ(drags::dragTextOut(lists::cell(records(), 0)).text,
              "address}{1}{Arnold}{#adr#\naddress}{2}{Brunner}{#adr#");

    press(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(drags::dragAndDrop(lists::cell(records(), 5), trees::node(folderTree(), "Active")));
    EXPECT_THAT(finishJobs(), ElementsAre("30000 processed · 30000 newly tagged: Active"));
    EXPECT_EQ(count("im_key_adr WHERE key_id = 2"), 30000);
    EXPECT_EQ(count("im_key_adr"), 30000);
}

// Select All while the list still fills selects the records still to come as well: a drag begun before they have come
// files every record of the list, not those that were there, and the confirmation counts them all. Each is filed once,
// and a row that a Ctrl+click took out of the selection meanwhile is left out.
TEST_F(Filing, ASelectAllWhileTheListFillsIsDraggedOntoAFolderWhole)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (id, LastName, Linkbox) SELECT i, 'Name' || i, 'Name ' || i FROM n");
    imDB::SUPRT->DoConfirmKeywordLinking = true;
    const SteppedFeedClock clock(std::chrono::milliseconds(2));
    // Without a row, or with one that a Ctrl+click took out of the Select All, which is left out of the drop.
    for (const int deselected : {-1, 7}) {
        execute("DELETE FROM im_key_adr");
        imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("%");
        lists::clickCell(records(), 1);
        press(Qt::Key_A, Qt::ControlModifier);
        ASSERT_TRUE(records()->isFilling());
        QString left;
        if (deselected >= 0) {
            left = records()->rowTag<imRowTag>(deselected)->ID;
            lists::clickCell(records(), deselected, -1, Qt::ControlModifier);
        }
        ASSERT_TRUE(records()->isFilling());
        ASSERT_LT(records()->arrivedRowCount(), 30000);
        const int selected = deselected >= 0 ? 29999 : 30000;
        // A look-up in the folder first, which finds none of them there.
        support::followProgress(*this, false);
        const auto asked = answerTheQuestion("Continue");
        ASSERT_TRUE(drags::dragAndDrop(lists::cell(records(), 5), trees::node(folderTree(), "Active")));
        EXPECT_TRUE(asked->endsWith(QString(": %1").arg(selected))) << qPrintable(*asked);
        const QString done = QString("%1 processed · %1 newly tagged: Active").arg(selected);
        EXPECT_THAT(finishJobs(), ElementsAre(done.toStdString())) << deselected;
        EXPECT_THAT(rows("SELECT count(*), count(DISTINCT adr_id) FROM im_key_adr WHERE key_id = 2"),
                    ElementsAre(QString("%1|%1").arg(selected)))
            << deselected;
        EXPECT_EQ(count("im_key_adr WHERE adr_id = " + (left.isEmpty() ? "0" : left)), 0) << deselected;
        EXPECT_EQ(records()->SelectedRowCount(), selected) << deselected;
    }
}

// The question before a filing counts only the records that the folder does not hold yet, whether the records are
// dropped on the folder or the folder on them, and a long selection is looked up behind a window whose button files
// nothing; where the folder holds them all it says so and asks nothing. One record is named by its name.
TEST_F(Filing, TheQuestionCountsOnlyTheRecordsNotInTheFolderYet)
{
    imDB::SUPRT->DoConfirmKeywordLinking = true;
    const qsizetype perPart = imUI_ToSQL::recordsSoughtInFolderPerPart;
    const ScopeExit partsBack([perPart] { imUI_ToSQL::recordsSoughtInFolderPerPart = perPart; });
    struct Case {
        std::vector<int> rows;
        const char* filedBefore;
        bool folderDropped;
        qsizetype perPart;
        QString asked;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {{0, 1, 2},
         "(1, 2)",
         false,
         perPart,
         "Number of records that you are about to add to this tag: 2\n"
         "One of the selected records is in this tag already and is left as it is.",
         {}},
        {{0, 1, 2},
         "(1, 2)",
         true,
         perPart,
         "Number of records that you are about to add to this tag: 2\n"
         "One of the selected records is in this tag already and is left as it is.",
         {}},
        {{0, 1, 2},
         "(1, 2), (3, 2)",
         false,
         1,
         "Number of records that you are about to add to this tag: 1\n"
         "2 of the selected records are in this tag already and are left as they are.",
         {}},
        {{0, 2}, "", false, perPart, "Number of records that you are about to add to this tag: 2", {}},
        // One record is named, where the question said only "the currently selected record".
        {{0}, "", false, perPart, "Do you want to add the currently selected record to this tag?\nArnold", {}},
        {{1}, "", true, perPart, "Do you want to add the currently selected record to this tag?\nBrunner", {}},
        {{1}, "(2, 2)", false, perPart, "", {"The selected record is in this tag already: nothing was added."}},
        {{0, 1, 2},
         "(1, 2), (2, 2), (3, 2)",
         false,
         1,
         "",
         {"All 3 selected records are in this tag already: nothing was added."}},
    };
    for (const Case& each : cases) {
        execute("DELETE FROM im_key_adr");
        if (*each.filedBefore)
            execute(QString("INSERT INTO im_key_adr (adr_id, key_id) VALUES ") + each.filedBefore);
        const QStringList before = filed();
        imUI_ToSQL::recordsSoughtInFolderPerPart = each.perPart;
        records()->selectRows(each.rows);
        const auto lookedUp =
            each.perPart < qsizetype(each.rows.size()) ? support::followProgress(*this, false) : nullptr;
        const auto asked = each.asked.isEmpty() ? std::make_shared<QString>() : answerTheQuestion("Cancel");
        if (each.folderDropped)
            imDB::moduleControllers[imModul::address]->DoFolderAddTo("2", "Active");
        else
            ASSERT_TRUE(drags::dragAndDrop(lists::cell(records(), each.rows[0]), trees::node(folderTree(), "Active")));
        EXPECT_EQ(*asked, each.asked) << each.filedBefore;
        EXPECT_THAT(messages(), testing::ElementsAreArray(each.said)) << each.filedBefore;
        EXPECT_EQ(filed(), before);
        if (lookedUp) {
            EXPECT_THAT(*lookedUp, ElementsAre("Looked for: 0 of 3", "Looked for: 1 of 3", "Looked for: 2 of 3"));
        }
    }

    // Continue files them; a cancel of the look-up files nothing and asks nothing.
    execute("DELETE FROM im_key_adr");
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 2)");
    imUI_ToSQL::recordsSoughtInFolderPerPart = perPart;
    records()->selectRows({0, 1, 2});
    answerWindow([] { click("Continue"); });
    ASSERT_TRUE(drags::dragAndDrop(lists::cell(records(), 0), trees::node(folderTree(), "Active")));
    EXPECT_THAT(finishJobs(), ElementsAre("3 processed · 2 newly tagged: Active"));
    EXPECT_EQ(filed(), QStringList({"2|1", "2|2", "2|3"}));

    execute("DELETE FROM im_key_adr");
    imUI_ToSQL::recordsSoughtInFolderPerPart = 1;
    support::followProgress(*this, true);
    ASSERT_TRUE(drags::dragAndDrop(lists::cell(records(), 0), trees::node(folderTree(), "Active")));
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(filed(), IsEmpty());

    // A look-up that fails, at once or in parts, says so, and asks and files nothing.
    for (const qsizetype each : {perPart, qsizetype(1)}) {
        execute("DELETE FROM im_key_adr");
        imUI_ToSQL::recordsSoughtInFolderPerPart = each;
        records()->selectRows({0, 1});
        if (each == 1)
            support::followProgress(*this, false);
        std::optional<FailingStatement> failure(std::in_place, imDB::connection(), FailingStatement::kEvery,
                                                "AND adr_id IN");
        ASSERT_TRUE(drags::dragAndDrop(lists::cell(records(), 0), trees::node(folderTree(), "Active")));
        failure.reset();
        EXPECT_THAT(messages(), ElementsAre("Tag assignment did not complete successfully: disk I/O error")) << each;
        EXPECT_THAT(finishJobs(), IsEmpty()) << each;
        EXPECT_THAT(filed(), IsEmpty()) << each;
    }

    // A record that the folder holds twice, as a table without the unique index can, counts once, in a look-up in parts
    // as in one at once: counted twice, the question said that both records were in the folder and filed neither.
    execute("DROP INDEX im_idx_key_adr_adr_id_unique");
    for (const qsizetype each : {perPart, qsizetype(1)}) {
        execute("DELETE FROM im_key_adr");
        execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 2), (1, 2)");
        imUI_ToSQL::recordsSoughtInFolderPerPart = each;
        records()->selectRows({0, 1});
        if (each == 1)
            support::followProgress(*this, false);
        const auto asked = answerTheQuestion("Continue");
        ASSERT_TRUE(drags::dragAndDrop(lists::cell(records(), 0), trees::node(folderTree(), "Active")));
        EXPECT_EQ(*asked, "Number of records that you are about to add to this tag: 1\n"
                          "One of the selected records is in this tag already and is left as it is.")
            << each;
        EXPECT_THAT(finishJobs(), ElementsAre("2 processed · 1 newly tagged: Active")) << each;
        EXPECT_EQ(filed(), QStringList({"2|1", "2|1", "2|2"})) << each;
    }
}

// In the order of a list, with a record filed already and one named twice, whose two lie in two parts once ordered.
TEST_F(Filing, EachRecordIsFiledAndCountedOnce)
{
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (700, 3)");
    QStringList ids;
    for (int id = 1200; id >= 1; --id)
        ids << QString::number(id);
    ids.insert(100, "500");
    imProgress::RunTagging(imModul::address, ids, "3", "Board");
    EXPECT_THAT(finishJobs(), ElementsAre("1201 processed · 1199 newly tagged: Board"));
    EXPECT_THAT(rows("SELECT count(*), count(DISTINCT adr_id) FROM im_key_adr"), ElementsAre("1200|1200"));
}

// A filing writes the folders' table alone, on a connection of its own: a search goes on asking the search index after
// it, where it looked into every record until the index had been compared with every record again.
TEST_F(Filing, ASearchAsksTheIndexAfterAFiling)
{
    const auto searched = [] {
        return imDB::imDatabase
            ->SearchPredicateOfColumns("addresses", {"LastName", "FirstName", "City", "Linkbox"},
                                       imDB::imDatabase->PrepareSearch("%Brunner%"))
            .toStdString();
    };
    ASSERT_THAT(searched(), HasSubstr("rowid IN"));
    imProgress::RunTagging(imModul::address, QStringList{"1", "2"}, "3", "Board");
    EXPECT_THAT(finishJobs(), ElementsAre("2 processed · 2 newly tagged: Board"));
    EXPECT_THAT(searched(), HasSubstr("rowid IN"));
    EXPECT_EQ(rows("SELECT id FROM im_addresses WHERE " +
                   imDB::imDatabase->SearchPredicateOfColumns("addresses", {"LastName", "FirstName", "City", "Linkbox"},
                                                              imDB::imDatabase->PrepareSearch("%Brunner%"))),
              QStringList{"2"});
}

// The rows of a drag are read when they are dropped, yet the drag holds the records that were selected when it began,
// however the list has changed meanwhile.
TEST_F(Filing, TheRecordsDroppedAreThoseSelectedWhenTheDragBegan)
{
    for (const QString later : {"3", ""}) {
        execute("DELETE FROM im_key_adr");
        list(imModul::address, "1,2,3");
        records()->selectRows({1, 2});
        ASSERT_TRUE(drags::dragAndDrop(lists::cell(records(), 1), trees::node(folderTree(), "Active"), {}, [&] {
            list(imModul::address, later);
        })) << qPrintable(later);
        EXPECT_THAT(finishJobs(), ElementsAre("2 processed · 2 newly tagged: Active")) << qPrintable(later);
        EXPECT_EQ(filed(), QStringList({"2|2", "2|3"})) << qPrintable(later);
    }
}

// Deleted records leave the numbers of the folders that held them, a record in a folder and in the one above it the
// upper number once; a folder that showed none shows none, and one that held none of them keeps its number uncounted
// (a count would say 1 here).
TEST_F(Filing, DeletedRecordsLeaveTheNumbersOfTheirFolders)
{
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 1), (1, 2), (2, 2), (3, 3)");
    imLink::imRefreshKeywordCounters(imModul::address, "2");
    ASSERT_EQ(folderTree()->findFolder(2)->imKeywordsCount, 2);
    ASSERT_EQ(folderTree()->findFolder(1)->imKeywordsCount, 2);
    const auto deleteFirstRow = [&](const char* name) {
        ASSERT_EQ(lists::column(records(), 0).front(), name);
        records()->selectRows({0});
        answer("Delete");
        EXPECT_EQ(imDB::moduleControllers[imModul::address]->DoListDelete(), 1);
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("delete the selected records")));
    };
    deleteFirstRow("Arnold");
    EXPECT_EQ(folderTree()->findFolder(2)->imKeywordsCount, 1);
    EXPECT_EQ(folderTree()->findFolder(1)->imKeywordsCount, 1);
    EXPECT_EQ(folderTree()->findFolder(3)->imKeywordsCount, -1);

    folderTree()->findFolder(3)->imKeywordsCount = 7;
    deleteFirstRow("Brunner");
    EXPECT_EQ(folderTree()->findFolder(2)->imKeywordsCount, 0);
    EXPECT_EQ(folderTree()->findFolder(1)->imKeywordsCount, 0);
    EXPECT_EQ(folderTree()->findFolder(3)->imKeywordsCount, 7);
}

TEST_F(Filing, CountsAgainTheNodesWhoseNumberTakesInTheFolderInBothTrees)
{
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 2), (2, 2), (2, 1), (3, 3)");
    const auto counts = [] {
        std::vector<qint64> shown;
        for (const auto& tree : {folderTree(), linkedFolderTree()})
            for (const qint64 id : {1, 2, 3})
                shown.push_back(tree->findFolder(id) ? tree->findFolder(id)->imKeywordsCount : -2);
        return shown;
    };
    const auto refresh = [&] {
        imDB::folderViews[imModul::address]->Load_Tree();
        imDB::folderViews[imModul::address]->Load_Tree_for_ID("2");
        imLink::imRefreshKeywordCounters(imModul::address, "2");
        return counts();
    };
    // Members holds Active: its number counts a record filed in both once. Board is not in the second tree.
    EXPECT_THAT(refresh(), ElementsAre(2, 2, -1, 2, 2, -2));
    {
        // Each folder and its sub-folders are counted once for both trees.
        const FailingStatement counting(imDB::connection(), 0, " AS t ");
        imLink::imRefreshKeywordCounters(imModul::address, "2");
        EXPECT_EQ(counting.statementCount(), 2);
    }
    {
        // A count that fails leaves its node without a number and the others counted.
        folderTree()->findFolder(2)->imKeywordsCount = 99;
        const FailingStatement failure(imDB::connection(), 1, " AS t ");
        imLink::imRefreshKeywordCounters(imModul::address, "2");
        EXPECT_THAT(counts(), ElementsAre(2, -1, -1, 2, 2, -2));
        EXPECT_TRUE(failure.happened());
    }
    const ScopedValue ownRecordsOnly(imDB::SUPRT->DoShowKeywordChildren, false);
    EXPECT_THAT(refresh(), ElementsAre(-1, 2, -1, -1, 2, -2));
}

TEST_F(Filing, SeveralFoldersOfOneDropTakeTheirTurns)
{
    collectRows(*linkBox(), {{"2", "Active", "folder_adr"}, {"3", "Board", "folder_adr"}});
    linkBox()->SelectAll();
    ASSERT_TRUE(drags::dragAndDrop(lists::cell(linkBox(), 0, imLinkBox::kTextColumn), lists::cell(records(), 0)));
    EXPECT_THAT(finishJobs(), testing::SizeIs(2));
    EXPECT_EQ(count("im_key_adr"), 6);
}

TEST_F(Filing, ACancelKeepsWhatWasFiled)
{
    imProgress::RunTagging(imModul::address, manyIds(), "3", "Board");
    const auto window = existingWindow<WindowProgress>();
    ASSERT_TRUE(waitUntil([&] { return window->ProgressBar1->Value() > 0; }, 20000));
    EXPECT_EQ(count("im_addresses"), 3);
    click(window->PushButton1);
    EXPECT_FALSE(window->isClosed());

    const auto results = finishJobs();
    const qint64 kept = count("im_key_adr");
    EXPECT_THAT(results, ElementsAre(StartsWith("Canceled: " + std::to_string(kept) + " processed")));
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 500000);
}

// Ctrl+Q stops the job first, and the program ends once it has stopped, without a second quit. What was filed stays
// filed, as after a Cancel, whose window tells how many; the window goes with the program, so the user reads it first.
// A quit of the program's own, for a restart or for an update's installer, waits for nobody: it tells nothing, and it
// stays what it was.
struct QuitDuringAJob {
    const char* name;
    enum { Keys, Restart, Installer } ask;
    bool tells;
    bool restarts;
};

class QuitDuringFiling : public Filing, public testing::WithParamInterface<QuitDuringAJob> {};

TEST_P(QuitDuringFiling, EndsTheProgramOnceTheJobHasStoppedAndSaysWhatItKeptToAUserWhoQuit)
{
    // Held in its parts until the quit has come, which on a busy machine came after the last part.
    HeldFiling held;
    imProgress::RunTagging(imModul::address, manyIds(), "3", "Board");
    ASSERT_TRUE(held.isHeld());
    switch (GetParam().ask) {
    case QuitDuringAJob::Keys: press(Qt::Key_Q, Qt::ControlModifier); break;
    case QuitDuringAJob::Restart: im::restart(false); break;
    case QuitDuringAJob::Installer: App().quitUnattended(); break;
    }
    held.letGo();
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }, 20000));
    const qint64 kept = count("im_key_adr");
    EXPECT_LT(kept, 500000);
    const QString n = QString::number(kept);
    if (GetParam().tells) {
        EXPECT_THAT(messages(), ElementsAre(("Canceled: " + n + " processed · " + n +
                                             " newly tagged: Board\n\nProcessed: " + n + " of 500000 · new: " + n)
                                                .toStdString()));
    } else {
        EXPECT_THAT(messages(), IsEmpty());
    }
    EXPECT_EQ(App().IsRestart, GetParam().restarts);
}

INSTANTIATE_TEST_SUITE_P(Filing, QuitDuringFiling,
                         testing::Values(QuitDuringAJob{"ByTheUser", QuitDuringAJob::Keys, true, false},
                                         QuitDuringAJob{"ForARestart", QuitDuringAJob::Restart, false, true},
                                         QuitDuringAJob{"ForAnInstaller", QuitDuringAJob::Installer, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A Cancel or a quit asked while the last part is filed stops nothing: the whole filing is committed, and the window
// and the message of a quit say what was filed, not that it was canceled.
class StopDuringTheLastPart : public Filing, public testing::WithParamInterface<bool> {};

TEST_P(StopDuringTheLastPart, TellsThatEveryRecordWasFiled)
{
    const bool quits = GetParam();
    struct Hold {
        std::atomic<bool> reached = false;
        std::atomic<bool> kept = true;
    };
    const auto hold = std::make_shared<Hold>();
    // The three records make one part, which is the last.
    imDB::imDatabase.as<SQLiteDialectBatch>()->BeforeBatchPart = [hold] {
        hold->reached = true;
        while (hold->kept)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    imProgress::RunTagging(imModul::address, QStringList{"1", "2", "3"}, "3", "Board");
    const auto window = existingWindow<WindowProgress>();
    ASSERT_TRUE(waitUntil([&] { return hold->reached.load(); }, 20000));
    if (quits)
        press(Qt::Key_Q, Qt::ControlModifier);
    else
        click(window->PushButton1);
    settle();
    hold->kept = false;

    const std::string told = "3 processed · 3 newly tagged: Board";
    if (quits) {
        ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }, 20000));
        EXPECT_THAT(messages(), ElementsAre(told + "\n\nProcessed: 3 of 3 · new: 3"));
    } else {
        EXPECT_THAT(finishJobs(), ElementsAre(told));
    }
    EXPECT_EQ(count("im_key_adr"), 3);
}

INSTANTIATE_TEST_SUITE_P(Filing, StopDuringTheLastPart, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Quit" : "Cancel"; });

// The main window closed while a filing commits ends the session at once, where the window stood still until the commit
// and the counts had ended. The filing goes on in its own window, which tells what it filed before the program ends.
TEST_F(Filing, TheMainWindowClosedDuringTheCommitOfAFilingClosesAtOnce)
{
    // Another program's read keeps the commit waiting until it lets go.
    AnotherProgramsWrite reader(AnotherProgramsWrite::read);
    SQLiteDatabase file;
    file.DatabaseFile = imDB::imDBProps->imDBFile;
    imProgress::RunTagging(imModul::address, QStringList{"1", "2", "3"}, "3", "Board");
    const auto window = existingWindow<WindowProgress>();
    ASSERT_TRUE(
        waitUntil([&] { return window->ProgressBar1->Value() == window->ProgressBar1->MaximumValue(); }, 20000));
    settle();
    const auto main = Main::WindowMain;
    main->Close();
    EXPECT_TRUE(main->isClosed());
    EXPECT_TRUE(imProgress::IsFilingUnderWay()) << "the commit had ended before the session";

    reader.letGo();
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }, 20000));
    EXPECT_THAT(messages(), ElementsAre("3 processed · 3 newly tagged: Board\n\nProcessed: 3 of 3 · new: 3"));
    // The session's connection has closed.
    file.Connect();
    EXPECT_EQ(file.SelectValue("SELECT count(*) FROM im_key_adr").IntegerValue(), 3);
}

// A new database opened while a filing commits opens at once; the filing's commit and counts go on into its own file,
// and its end leaves the new session's folders and connection as they are.
TEST_F(Filing, ANewDatabaseOpenedDuringTheCommitOfAFilingLeavesItWhole)
{
    AnotherProgramsWrite reader(AnotherProgramsWrite::read);
    const FolderItem filedInto = imDB::imDBProps->imDBFile;
    imProgress::RunTagging(imModul::address, QStringList{"1", "2", "3"}, "3", "Board");
    const auto window = existingWindow<WindowProgress>();
    ASSERT_TRUE(
        waitUntil([&] { return window->ProgressBar1->Value() == window->ProgressBar1->MaximumValue(); }, 20000));
    settle();
    answerWindow([] {
        type("TextField1", "second");
        click("PushButtonOK");
    });
    WindowLoginClass::openForNewDatabase();
    ASSERT_TRUE(Main::WindowMain && App().imSessionReady);
    EXPECT_TRUE(imProgress::IsFilingUnderWay()) << "the commit had ended before the new session";
    EXPECT_EQ(imDB::imDBProps->imDBFile.Name(), "second.kvadb");

    reader.letGo();
    ASSERT_TRUE(waitUntil([&] { return window->PushButton1->Caption() == "Done"; }, 20000));
    settle();
    EXPECT_THAT(window->lblText->Text().toStdString(), StartsWith("3 processed · 3 newly tagged"));
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(count("im_key_adr"), 0) << "the new database has no folders filled";
    SQLiteDatabase filed;
    filed.DatabaseFile = filedInto;
    filed.Connect();
    EXPECT_EQ(filed.SelectValue("SELECT COUNT(*) FROM im_key_adr").IntegerValue(), 3);
}

// Opening a database handed over by a second start ends the session that the filing writes to: it waits until the
// filing has ended, as during a dialog. The filing is held in its parts meanwhile, so that it cannot end before the
// hand-over has been looked at again, however long that takes on a busy machine.
TEST_F(Filing, ADatabaseHandedOverDuringAJobIsOpenedOnceTheJobHasEnded)
{
    HeldFiling held;
    imProgress::RunTagging(imModul::address, manyIds(), "3", "Board");
    const auto window = existingWindow<WindowProgress>();
    ASSERT_TRUE(held.isHeld());
    const auto main = Main::WindowMain;
    DesktopApplication::current()->documentsHandedOver({imDB::imDBProps->imDBFile.NativePath()});
    waitOutTimersOf(500);
    EXPECT_EQ(Main::WindowMain, main);
    EXPECT_TRUE(imDB::imServerIsConnected);
    held.letGo();

    ASSERT_TRUE(waitUntil([&] { return window->PushButton1->Caption() == "Done"; }, 60000));
    EXPECT_EQ(count("im_key_adr"), 500000);
    EXPECT_TRUE(waitUntil([&] { return Main::WindowMain != main; }, 5000)) << "the database is opened afterwards";
}

// Another database opened while a filing runs: the filing goes on beside the login window and the next session's
// main window, and shows its end above them, where they covered it. That session opens once the filing has ended, since
// the filing's writes would keep the login from reading the tables of its database. The close of the session asks
// nothing of the file that waits for the filing's lock: the window stood still for as long as it may wait, in which
// time a short filing ended, and the login then went on at once.
TEST_F(Filing, AJobStaysInSightWhileAnotherDatabaseIsOpened)
{
    // Held until the login has been asked for, however long the steps before take on a busy machine: a filing that
    // ended first let the login open the database at once.
    HeldFiling held;
    imProgress::RunTagging(imModul::address, manyIds(), "3", "Board");
    const auto window = existingWindow<WindowProgress>();
    ASSERT_TRUE(held.isHeld());
    const auto above = [&](const auto& beneath) { return window->isKeptAbove(*beneath); };
    EXPECT_TRUE(above(Main::WindowMain));
    const auto closeWaited = std::make_shared<std::atomic<bool>>(false);
    dynamic_cast<SQLiteDatabase&>(imDB::connection()).KeptOutByAnothersLock = [closeWaited] { *closeWaited = true; };
    imMenuToolbarActions::imFileOpen();
    EXPECT_FALSE(*closeWaited) << "the close waited for the filing's lock";
    settle();
    ASSERT_TRUE(Main::WindowLogin);
    EXPECT_FALSE(Main::WindowMain);
    EXPECT_TRUE(window->Visible());
    EXPECT_TRUE(above(Main::WindowLogin));
    EXPECT_TRUE(Main::WindowLogin->isActiveWindow()) << "the login window keeps the keyboard";

    click("PushButtonConnect");
    EXPECT_FALSE(Main::WindowLogin->PushButtonConnect->Enabled()) << "a second press has nothing to do meanwhile";
    wait(300);
    EXPECT_NE(window->PushButton1->Caption(), "Done");
    EXPECT_FALSE(App().imSessionReady);
    held.letGo();
    ASSERT_TRUE(waitUntil([] { return App().imSessionReady; }, 60000));
    settle();
    EXPECT_EQ(window->PushButton1->Caption(), "Done");
    EXPECT_THAT(window->lblText->Text().toStdString(), StartsWith("500000 processed · 500000 newly tagged"));
    EXPECT_FALSE(window->isClosed());
    EXPECT_TRUE(above(Main::WindowMain));
    EXPECT_EQ(count("im_key_adr"), 500000);
}

// The filing holds only its own file: a new database opens at once, and the filing ends in its window above it.
TEST_F(Filing, ANewDatabaseMadeWhileAFilingRunsOpensAtOnce)
{
    // The filing is held in the midst of its parts, its file's write lock taken, until the new database is open,
    // however long the opening takes on a busy machine; an opening that waits for the filing to end gets it after a
    // minute, and fails.
    struct Hold {
        std::atomic<int> parts = 0;
        std::atomic<bool> reached = false;
        std::atomic<bool> kept = true;
        std::atomic<bool> gaveUp = false;
    };
    const auto hold = std::make_shared<Hold>();
    const struct LetGo {
        std::shared_ptr<Hold> hold;
        ~LetGo() { hold->kept = false; }
    } letGo{hold};
    const auto batch = imDB::imDatabase.as<SQLiteDialectBatch>();
    ASSERT_TRUE(batch);
    batch->BeforeBatchPart = [hold] {
        constexpr int kPartsBeforeTheHold = 20;
        if (++hold->parts != kPartsBeforeTheHold)
            return;
        hold->reached = true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (hold->kept && !hold->gaveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            hold->gaveUp = std::chrono::steady_clock::now() > giveUp;
        }
    };

    imProgress::RunTagging(imModul::address, manyIds(), "3", "Board");
    const auto window = existingWindow<WindowProgress>();
    ASSERT_TRUE(waitUntil([&] { return hold->reached.load(); }, 20000));
    const auto main = Main::WindowMain;
    const FolderItem filedInto = imDB::imDBProps->imDBFile;
    answerWindow([] {
        type("TextField1", "second");
        click("PushButtonOK");
    });
    WindowLoginClass::openForNewDatabase();
    ASSERT_TRUE(Main::WindowMain && Main::WindowMain != main && App().imSessionReady);
    EXPECT_FALSE(hold->gaveUp) << "the opening waited for the filing";
    EXPECT_NE(window->PushButton1->Caption(), "Done");
    hold->kept = false;
    EXPECT_EQ(imDB::imDBProps->imDBFile.Name(), "second.kvadb");
    EXPECT_TRUE(window->isKeptAbove(*Main::WindowMain));
    EXPECT_THAT(messages(), IsEmpty());

    ASSERT_TRUE(waitUntil([&] { return window->PushButton1->Caption() == "Done"; }, 60000));
    EXPECT_THAT(window->lblText->Text().toStdString(), StartsWith("500000 processed · 500000 newly tagged"));
    EXPECT_EQ(count("im_key_adr"), 0) << "the new database has no folders filled";
    SQLiteDatabase filed;
    filed.DatabaseFile = filedInto;
    filed.Connect();
    EXPECT_EQ(filed.SelectValue("SELECT COUNT(*) FROM im_key_adr").IntegerValue(), 500000);
}

// The database's settings cannot be written before the filing has committed: Save waits for it with the window open,
// and then stores them and closes, with nothing to do again.
TEST_F(Filing, PreferencesSavedDuringAFilingAreStoredOnceItHasEnded)
{
    imProgress::RunTagging(imModul::address, manyIds(), "3", "Board");
    const auto progress = existingWindow<WindowProgress>();
    ASSERT_TRUE(waitUntil([&] { return progress->ProgressBar1->Value() > 0; }, 20000));
    const bool allowed = imDB::imGlobalPrefs->AllowDeleteRecord;
    const auto window = openPreferences(WindowSettings::kAdminPage);
    click("imCB_AllowDeletion");
    click("imPushButtonSave");
    EXPECT_NE(progress->PushButton1->Caption(), "Done") << "the filing was too short for the test";
    EXPECT_FALSE(window->isClosed());
    EXPECT_FALSE(window->imPushButtonSave->Enabled()) << "a second press has nothing to do meanwhile";

    ASSERT_TRUE(waitUntil([&] { return window->isClosed(); }, 60000));
    EXPECT_EQ(progress->PushButton1->Caption(), "Done");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(value("SELECT setting FROM im_globalsettings WHERE keyname = 'CanDeleteModuleRecord'").StringValue(),
              allowed ? "FALSE" : "TRUE");
    EXPECT_EQ(count("im_key_adr"), 500000);
}

// A quit after a Save that waits for a filing waits for the save: the settings are stored once the filing has ended,
// and the program then ends by itself, where it ended with nothing stored. The window tells what the save and the quit
// wait for, where it told nothing.
TEST_F(Filing, PreferencesSavedDuringAFilingAreStoredBeforeAQuitEndsTheProgram)
{
    HeldFiling held;
    const QString stored = switchDeletionDuringAFiling(held);
    const auto window = shownPreferences();
    EXPECT_FALSE(window->LabelSaveWaits->Visible());
    click("imPushButtonSave");
    ASSERT_FALSE(window->isClosed());
    EXPECT_TRUE(window->LabelSaveWaits->Visible());
    EXPECT_EQ(window->LabelSaveWaits->Text(),
              "The settings will be stored once the records being filed into a folder are all filed.");
    SQLiteDatabase file;
    file.DatabaseFile = dynamic_cast<SQLiteDatabase&>(imDB::connection()).DatabaseFile;
    App().imQuit();
    waitOutTimersOf(200);
    EXPECT_FALSE(app->hasEnded());
    EXPECT_TRUE(window->LabelSaveWaits->Visible());
    EXPECT_EQ(window->LabelSaveWaits->Text(), "The settings will be stored once the records being filed into a folder "
                                              "are all filed. The program then quits.");
    held.letGo();
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }, 60000));
    file.Connect();
    EXPECT_EQ(
        file.SelectValue("SELECT setting FROM im_globalsettings WHERE keyname = 'CanDeleteModuleRecord'").StringValue(),
        stored);
}

// A connection test of the mail settings begun while a Save waits for a filing runs to its end, and the save follows
// it, where the save was given up without a word once the filing had ended beneath the test.
TEST_F(Filing, PreferencesSavedDuringAFilingWaitAlsoForAConnectionTestBegunMeanwhile)
{
    const auto smtp = support::requireSMTPServer();
    if (!smtp)
        GTEST_SKIP();
    // The server says nothing until the filing has ended, however long its end takes on a busy machine: the test
    // waits for it as long as the link keeps silent, where it gave up after its own few seconds.
    imEmailUploadCURL::setConnectionTestSeconds(60, 60);
    const ScopeExit limitsBack([] { imEmailUploadCURL::setConnectionTestSeconds(4, 8); });
    SilentLink link(smtp->startTLSPort);
    link.goSilent(60);
    HeldFiling held;
    const QString stored = switchDeletionDuringAFiling(held);
    const auto window = shownPreferences();
    clickPreferencesTab("USER");
    type("tfMailServer", smtp->host);
    type("tfMailPort", QString::number(link.port()));
    pick("imPmMailSecurity", "STARTTLS (required)");
    click("imPushButtonSave");
    click("imPbTestMailConnection");
    ASSERT_TRUE(window->mMailProbeRunning);
    held.letGo();
    ASSERT_TRUE(waitUntil([] { return !imProgress::IsFilingUnderWay(); }, 60000));
    // The save's next look, after the filing's end, while the test still runs.
    waitOutTimersOf(200);
    EXPECT_FALSE(window->isClosed());
    EXPECT_FALSE(window->imPushButtonSave->Enabled());
    link.goSilent(0);
    ASSERT_TRUE(waitUntil([&] { return window->isClosed() || window->imPushButtonSave->Enabled(); }, 60000));
    EXPECT_TRUE(window->isClosed());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Connection successful.")));
    EXPECT_EQ(value("SELECT setting FROM im_globalsettings WHERE keyname = 'CanDeleteModuleRecord'").StringValue(),
              stored);
    EXPECT_EQ(imDB::SUPRT->MailServerPort, link.port());
}

// A deletion, a drop of records onto a record, Add Info or the deletion of links during a filing would wait a second
// for the database and then fail: each says at once that the filing holds it, and asks and changes nothing; once the
// filing has ended it is made.
TEST_F(Filing, AChangeAskedForDuringAFilingSaysAtOnceThatNothingWasChanged)
{
    addRecords(imModul::event, {"Yoga"});
    collectRows(*linkBox(), {{"1", "Yoga", "event"}});
    struct Change {
        const char* what;
        std::function<void()> make;
        std::function<qint64()> made;
        const char* question = nullptr;
    };
    const std::vector<Change> changes = {
        {"delete",
         [] {
             records()->selectRows({0});
             imMenuToolbarActions::imEditDelete();
         },
         [] { return 3 - count("im_addresses"); }, "Delete"},
        {"link",
         [] {
             EXPECT_TRUE(
                 drags::dragAndDrop(lists::cell(linkBox(), 0, imLinkBox::kTextColumn), lists::cell(records(), 0)));
         },
         [] { return count("im_link_adr_evt"); }},
        // The link that the drop above made.
        {"delete links",
         [] {
             Main::WindowMain->imLinkedDataBox1->imSetActiveModul(imModul::event);
             records()->selectRows({0});
             settle();
             linked(imModul::event)->SetSelectedRowIndex(0);
             listActions::deleteSelectedLinks();
         },
         [] { return 1 - count("im_link_adr_evt"); }, "Delete"},
        {"add info",
         [] {
             records()->selectRows({0});
             imMenuToolbarActions::imLinkAddInfoToRecord();
         },
         [] { return count("im_infos"); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Records already in the folder are not written again.
        execute("DELETE FROM im_key_adr");
        HeldFiling held;
        imProgress::RunTagging(imModul::address, manyIds(), "3", "Board");
        ASSERT_TRUE(held.isHeld());
        change.make();
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("Nothing was changed")));
        EXPECT_EQ(change.made(), 0);

        held.letGo();
        finishJobs();
        if (change.question)
            answer(change.question);
        change.make();
        EXPECT_EQ(change.made(), 1);
        messages();
    }
    imMenuToolbarActions::imEditDiscard();
}

// Changing the folders during a filing would wait a second for the database and then fail, and the dialog closed with
// what was typed: a folder dragged onto another asks nothing and says at once that nothing was changed, and so does the
// dialog, which stays open as it was, so that the same press makes the change once the filing has ended.
TEST_F(Filing, AFolderChangedDuringAFilingSaysAtOnceThatNothingWasChangedAndTheDialogStaysOpen)
{
    const auto filingHeld = [](const HeldFiling& held) {
        execute("DELETE FROM im_key_adr");
        imProgress::RunTagging(imModul::address, manyIds(), "3", "Board");
        return held.isHeld();
    };
    const auto parents = [] { return rows("SELECT parent_id FROM im_keyword_adr ORDER BY id").join(' '); };
    {
        HeldFiling held;
        ASSERT_TRUE(filingHeld(held));
        drags::dragAndDrop(trees::node(folderTree(), "Active"), trees::node(folderTree(), "BOARD"));
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("Nothing was changed")));
        EXPECT_EQ(parents(), "0 1 0");
        held.letGo();
        finishJobs();
        answer("Yes");
        drags::dragAndDrop(trees::node(folderTree(), "Active"), trees::node(folderTree(), "BOARD"));
        messages();
        EXPECT_EQ(parents(), "0 3 0");
    }

    struct Change {
        const char *folder, *item, *field, *typed, *button;
        const char* counted;
        qint64 changed; // by the change, in the rows counted
    };
    for (const Change& change :
         {Change{"MEMBERS", "MenuKeywordAdd", "imTextFieldFolderNew", "Guests", "Add", "keyword = 'Guests'", 1},
          Change{"MEMBERS", "MenuKeywordRename", "imTextFieldFolderRename", "Club", "Rename", "keyword = 'Members'",
                 -1},
          Change{"Active", "MenuKeywordDelete", nullptr, nullptr, "Delete", "keyword = 'Active'", -1}}) {
        SCOPED_TRACE(change.item);
        const auto counted = [&] { return count(QString("im_keyword_adr WHERE ") + change.counted); };
        const qint64 before = counted();
        HeldFiling held;
        ASSERT_TRUE(filingHeld(held));
        answerMenu(change.item);
        answerWindow([&] {
            if (change.field)
                type(change.field, change.typed);
            click(change.button);
            EXPECT_THAT(messages(), ElementsAre(HasSubstr("Nothing was changed")));
            EXPECT_EQ(counted(), before);
            EXPECT_TRUE(find("imPushButtonOK")->Window()->Visible());
            if (change.field) {
                EXPECT_EQ(find<DesktopTextField>(change.field)->Text(), change.typed);
            }
            held.letGo();
            EXPECT_TRUE(waitUntil([] { return !imProgress::IsFilingUnderWay(); }, 60000));
            click(change.button);
        });
        folderTree()->ExpandAll(true);
        rightClick(folderTree(), trees::node(folderTree(), change.folder).point);
        finishJobs();
        EXPECT_EQ(counted(), before + change.changed);
        EXPECT_THAT(messages(), IsEmpty());
    }
}

// Saving a layout during a filing would wait a second for the database and then fail after the backup: it says at once
// that nothing was changed, and layout mode stays on with the edits, to be saved once the filing has ended.
TEST_F(Filing, ALayoutSavedDuringAFilingSaysAtOnceThatNothingWasChangedAndStaysInLayoutMode)
{
    HeldFiling held;
    imProgress::RunTagging(imModul::address, manyIds(), "3", "Board");
    ASSERT_TRUE(held.isHeld());
    activate(*Main::WindowMain->shell());
    support::enterLayoutMode();
    choose("AdminModifyScreenLayoutSave");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Nothing was changed")));
    EXPECT_TRUE(imUI::isLayouting());
    EXPECT_FALSE(app->hasEnded());
    held.letGo();
    finishJobs();
    activate(*Main::WindowMain->shell());
    choose("AdminModifyScreenLayoutSave");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("will restart")));
    EXPECT_TRUE(waitUntil([this] { return app->hasEnded(); }));
}

// A script's writes during a filing or another program's long write, its statements and its properties, would wait a
// second for the database and then fail: they fail at once, saying why, and change nothing; once the filing or the
// other program's write has ended they are made.
TEST_F(Filing, AScriptsWritesWhileTheDatabaseIsHeldFailAtOnceSayingWhy)
{
    struct Case {
        const char* source;
        const char* refused; // what the script prints during the filing, at its start
        bool tells;          // in a message box
        const char* changed; // the rows that the script's write makes
        int rows;
        const char* made; // what it prints afterwards
    };
    const auto run = [](const QString& source) {
        QStringList lines;
        ScriptEngine engine;
        engine.Context = makeRef<script::WindowContext>(script::Window::main, "Test");
        engine.Source = source;
        engine.Print.connect([&](const QString& text) { lines << text; });
        engine.Run();
        return lines.join('|').toStdString();
    };
    const Case cases[] = {
        {R"(Print SQLExecute("UPDATE im_addresses SET City = 'Bern'"))", "[imScriptWindowMain.SQLExecute] ERROR", false,
         "im_addresses WHERE City = 'Bern'", 3, ""},
        // A loop of them is told once, and each call returns false.
        {"Dim refused As Integer\nFor i As Integer = 1 To 1000\nIf Not SetProperty(\"Town\", \"Bern\") Then "
         "refused = refused + 1\nNext\nPrint \"refused \" + Str(refused)",
         "refused 1000", true, "im_customproperties WHERE PropertyName = 'Town' AND PropertyValue = 'Bern'", 1,
         "refused 0"}};
    // Also while the program's own work behind the window runs, as an index made after a rest, which waits for the
    // other program's lock as well.
    const std::pair<const char*, bool> holders[] = {{"Records are being filed", false},
                                                    {"Another program is writing", false},
                                                    {"Another program is writing", true},
                                                    {"Another program is reading", false},
                                                    {"Another program is reading", true}};
    for (const auto& [holder, workBehind] : holders) {
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(holder) + (workBehind ? " beside work behind the window: " : ": ") + test.source);
            execute("DELETE FROM im_key_adr WHERE key_id = 3");
            execute("DELETE FROM im_customproperties WHERE PropertyName = 'Town'");
            execute("UPDATE im_addresses SET City = NULL WHERE City = 'Bern'");
            execute("DROP INDEX IF EXISTS addresses_by_town");
            HeldFiling held;
            std::optional<AnotherProgramsWrite> other;
            if (std::string_view(holder).ends_with("filed")) {
                imProgress::RunTagging(imModul::address, manyIds(), "3", "Board");
                ASSERT_TRUE(held.isHeld());
            } else {
                other.emplace(std::string_view(holder).ends_with("reading") ? AnotherProgramsWrite::read
                                                                            : AnotherProgramsWrite::write);
            }
            if (workBehind) {
                ASSERT_TRUE(imDB::connection().ExecuteInBackground(
                    {"CREATE INDEX addresses_by_town ON im_addresses (City, LastName)"}));
                ASSERT_TRUE(imDB::connection().WritesInBackground());
            }
            EXPECT_THAT(run(test.source), StartsWith(test.refused));
            const auto told = AllOf(HasSubstr("[imScriptWindowMain.SetProperty]"), HasSubstr(holder),
                                    HasSubstr("Nothing was changed"));
            if (test.tells)
                EXPECT_THAT(messages(), ElementsAre(told));
            else
                EXPECT_THAT(messages(), IsEmpty());
            EXPECT_EQ(count(test.changed), 0);

            held.letGo();
            other.reset();
            finishJobs();
            EXPECT_EQ(run(test.source), test.made);
            EXPECT_EQ(count(test.changed), test.rows);
        }
    }
}

TEST_F(Filing, AFailureFilesNothing)
{
    imProgress::RunTagging(imModul::address, {"1", "2", "3 OR 1"}, "3", "Board");
    finishJobs();
    EXPECT_THAT(messages(), ElementsAre(StartsWith("Tag assignment did not complete")));
    EXPECT_THAT(filed(), IsEmpty());
}

TEST_F(Filing, WaitsForALockedDatabaseWithoutFreezingTheWindow)
{
    SQLiteDatabase otherUser;
    otherUser.DatabaseFile = imDB::imDBProps->imDBFile;
    otherUser.Connect();
    Transaction lock(otherUser);

    imProgress::RunTagging(imModul::address, {"1"}, "3", "Board");
    callLater(300, [&] { lock.rollback(); });
    EXPECT_THAT(finishJobs(), ElementsAre("1 processed · 1 newly tagged: Board"));
}

TEST_F(Filing, AJobThatEndsInAnotherSessionLeavesItsTreesAlone)
{
    SQLiteDatabase otherUser;
    otherUser.DatabaseFile = imDB::imDBProps->imDBFile;
    otherUser.Connect();
    Transaction lock(otherUser);
    imProgress::RunTagging(imModul::address, {"1"}, "3", "Board");
    const auto window = existingWindow<WindowProgress>();
    {
        const Ref<imDBInterface> nextSession = makeRef<imDB_SQLITE>();
        const ScopedValue sessionChanged(imDB::imDatabase, nextSession);
        lock.rollback();
        ASSERT_TRUE(waitUntil([&] { return window->PushButton1->Caption() == "Done"; }, 20000));
    }
    EXPECT_EQ(filed(), QStringList{"3|1"});
    EXPECT_EQ(folderTree()->findFolder(3)->imKeywordsCount, -1);
    finishJobs();
}

// The folders shown are counted again away from the window once a long deletion has been committed, or records have
// been taken out of a folder: until the numbers have come the window shows those it had, and goes on with its events.
TEST_F(Filing, TheFoldersShownAreCountedAgainAwayFromTheWindowAfterALongDeletionOrARemoval)
{
    const auto deleteTheList = [this] {
        records()->SelectAll();
        answer("Delete");
        support::followProgress(*this, false);
        EXPECT_EQ(imDB::moduleControllers[imModul::address]->DoListDelete(), 5010);
    };
    const auto takeTheListOutOfActive = [this] {
        records()->SelectAll();
        imLink::imSyncLinkedData(imModul::address, true);
        linkedFolderTree()->selectShown(linkedFolderTree()->findFolder(2));
        // More than a part are looked up in the folder behind a window before the question.
        support::followProgress(*this, false);
        answer("Continue");
        imLink::imTreeViewBox2_UnlinkFolder(*linkedFolderTree(), imModul::address);
    };
    // The removal, on a worker, shows the numbers that it counts there once it has ended, whenever that is.
    const std::tuple<const char*, std::function<void()>, bool> changes[] = {{"deletion", deleteTheList, true},
                                                                            {"removal", takeTheListOutOfActive, false}};
    const auto shown = [] {
        return std::vector<qint64>{folderTree()->findFolder(1)->imKeywordsCount,
                                   folderTree()->findFolder(2)->imKeywordsCount,
                                   folderTree()->findFolder(3)->imKeywordsCount};
    };
    for (const auto& [what, change, countedLater] : changes) {
        execute("DELETE FROM im_key_adr");
        execute("DELETE FROM im_addresses WHERE id > 3");
        execute("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 5013) "
                "INSERT INTO im_addresses (id, LastName, Linkbox) SELECT i, 'Name' || i, 'Name ' || i FROM n");
        execute("INSERT INTO im_key_adr (adr_id, key_id) SELECT id, 2 FROM im_addresses WHERE id > 3");
        execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 1), (2, 3)");
        imLink::imRefreshKeywordCounters(imModul::address, "2");
        imLink::imRefreshKeywordCounters(imModul::address, "3");
        imDB::moduleControllers[imModul::address]->FillListbox("2");
        waitUntilEnded([] { return !records()->isFilling(); });
        ASSERT_EQ(records()->RowCount(), 5010) << what;
        ASSERT_THAT(shown(), ElementsAre(5011, 5010, 1)) << what;

        {
            // The counts, and the list's fill, are held before they read, where the window might take the numbers
            // within the change, as while it waits for a commit behind the window before the list is read again.
            const sql::ReaderHeldBeforeItsStatement counts;
            change();
            if (countedLater) {
                EXPECT_THAT(shown(), ElementsAre(5011, 5010, 1)) << what;
            }
        }
        messages();
        EXPECT_TRUE(waitUntil([&] { return shown() == std::vector<qint64>{1, 0, 1}; })) << what;
        finishJobs();
        settle();
        EXPECT_THAT(shown(), ElementsAre(1, 0, 1)) << what;
        EXPECT_EQ(count("im_key_adr WHERE key_id = 2 AND adr_id IN (SELECT id FROM im_addresses)"), 0) << what;
    }
}

// A long selection is taken out of a folder on the filing's worker, and the trees follow once it has committed: the
// folder leaves the second tree without its folders being read again, and the first tree, reloaded where it lists that
// folder, keeps the numbers of the others.
TEST_F(Filing, ALongSelectionLeavesAFolderOnAWorkerAndTheTreesKeepWhatStillHolds)
{
    const std::pair<const char*, bool> cases[] = {{"the folder listed", true}, {"another list", false}};
    const auto shown = [] {
        std::vector<qint64> numbers;
        for (const qint64 id : {1, 2, 3})
            numbers.push_back(folderTree()->findFolder(id)->imKeywordsCount);
        return numbers;
    };
    for (const auto& [what, listed] : cases) {
        execute("DELETE FROM im_key_adr");
        execute("DELETE FROM im_addresses WHERE id > 3");
        execute("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 603) "
                "INSERT INTO im_addresses (id, LastName, Linkbox) SELECT i, 'Name' || i, 'Name ' || i FROM n");
        execute("INSERT INTO im_key_adr (adr_id, key_id) SELECT id, k FROM im_addresses, (SELECT 2 AS k UNION "
                "SELECT 3) WHERE id > 3");
        execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 3)");
        imDB::folderViews[imModul::address]->Load_Tree(listed ? 2 : imFolderView::kNoFolder);
        for (const char* folder : {"2", "3"})
            imLink::imRefreshKeywordCounters(imModul::address, folder);
        if (listed)
            imDB::moduleControllers[imModul::address]->FillListbox("2");
        else
            imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("Name%");
        waitUntilEnded([] { return !records()->isFilling(); });
        ASSERT_EQ(records()->RowCount(), 600) << what;
        ASSERT_THAT(shown(), ElementsAre(600, 600, 601)) << what;
        records()->SelectAll();
        imLink::imSyncLinkedData(imModul::address, true);
        ASSERT_THAT(trees::rows(linkedFolderTree()), ElementsAre("BOARD", "MEMBERS", "  Active")) << what;
        linkedFolderTree()->selectShown(linkedFolderTree()->findFolder(2));

        answer("Continue");
        imLink::imTreeViewBox2_UnlinkFolder(*linkedFolderTree(), imModul::address);
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("600"))) << what;
        {
            // The records whose folders the second tree shows have only left Active.
            const FailingStatement reading(imDB::connection(), 0, "im_key_adr");
            EXPECT_THAT(finishJobs(), ElementsAre("600 processed · 600 untagged: Active")) << what;
            if (!listed) {
                EXPECT_EQ(reading.statementCount(), 0) << what;
            }
        }
        EXPECT_EQ(count("im_key_adr WHERE key_id = 2"), 0) << what;
        EXPECT_EQ(count("im_key_adr WHERE key_id = 3"), 601) << what;
        // The listed folder lists none of them any more, and none is selected.
        EXPECT_EQ(trees::rows(linkedFolderTree()),
                  listed ? std::vector<std::string>{} : std::vector<std::string>{"BOARD"})
            << what;
        EXPECT_THAT(shown(), ElementsAre(0, 0, 601)) << what;
        settle();
        EXPECT_THAT(shown(), ElementsAre(0, 0, 601)) << what;
        EXPECT_EQ(records()->RowCount(), listed ? 0 : 600) << what;
    }

    // One that ends once the user has turned to another module, or begun to edit a record, leaves what is shown alone:
    // the module stays, and the record edited stays in the list.
    imDataBox& box = *Main::WindowMain->imDataBox1;
    const std::pair<const char*, std::function<void()>> meanwhile[] = {
        {"another module", [&] { box.imSetActiveModul(imModul::event); }},
        {"an edit", [&] {
             box.SetimIsListView(false);
             imUI::imState->SetEditMode(imUI::imBox::dataBox, true);
         }}};
    for (const auto& [what, turn] : meanwhile) {
        box.imSetActiveModul(imModul::address);
        execute("INSERT INTO im_key_adr (adr_id, key_id) SELECT id, 2 FROM im_addresses WHERE id > 3");
        imDB::folderViews[imModul::address]->Load_Tree(2);
        imLink::imRefreshKeywordCounters(imModul::address, "3");
        imDB::moduleControllers[imModul::address]->FillListbox("2");
        waitUntilEnded([] { return !records()->isFilling(); });
        ASSERT_EQ(records()->RowCount(), 600) << what;
        records()->SelectAll();
        imLink::imSyncLinkedData(imModul::address, true);
        linkedFolderTree()->selectShown(linkedFolderTree()->findFolder(2));
        answer("Continue");
        imLink::imTreeViewBox2_UnlinkFolder(*linkedFolderTree(), imModul::address);
        messages();
        turn();
        const imModul module = box.imGetActiveModul();
        const bool listView = box.imIsListView();
        EXPECT_THAT(finishJobs(), ElementsAre("600 processed · 600 untagged: Active")) << what;
        EXPECT_EQ(box.imGetActiveModul(), module) << what;
        EXPECT_EQ(box.imIsListView(), listView) << what;
        EXPECT_EQ(records()->RowCount(), 600) << what;
        EXPECT_EQ(count("im_key_adr WHERE key_id = 2"), 0) << what;
        EXPECT_EQ(folderTree()->selectedFolder()->id, 2) << what;
        EXPECT_THAT(shown(), ElementsAre(0, 0, 601)) << what;
    }
    imUI::imState->SetEditMode(imUI::imBox::dataBox, false);
    box.SetimIsListView(true);

    // One that fails takes nothing out and says so; what is shown is still so, and is not read again.
    const auto board = linkedFolderTree()->findFolder(3);
    imProgress::RunUntagging(imModul::address, QStringList{"1", "1 OR 1"}, "3", "Board", {});
    {
        // Of the folders' tables and the list's. Some seconds after each fill the list reads the file's catalogue and
        // layout, to see whether its table lacks an index of its order, and on a busy machine that came meanwhile.
        const FailingStatement reading(imDB::connection(), 0, "key", "im_addresses");
        finishJobs();
        EXPECT_EQ(reading.statementCount(), 0);
    }
    EXPECT_THAT(messages(), ElementsAre(StartsWith("Removing the tag did not complete")));
    EXPECT_EQ(count("im_key_adr WHERE key_id = 3"), 601);
    EXPECT_EQ(linkedFolderTree()->findFolder(3), board);
}

// A selection longer than a part is looked up in the folder behind a window that counts it, and whose button stops the
// removal before its question. Only what a removal changes is shown again: where it takes the folder off every record
// whose folders the second tree shows, the folder leaves that tree; where it takes nothing out, because the look-up or
// the question was called off or the deletion failed, the trees, the list and its selection stay as they are.
TEST_F(Filing, ARemovalShowsAgainOnlyWhatItHasChanged)
{
    const qsizetype perPart = std::exchange(imUI_ToSQL::recordsSoughtInFolderPerPart, 2);
    const ScopeExit partsBack([perPart] { imUI_ToSQL::recordsSoughtInFolderPerPart = perPart; });
    // Active, chosen in the second tree for all three records.
    const auto chooseActive = [] {
        execute("DELETE FROM im_key_adr");
        execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 2), (3, 2), (3, 3)");
        records()->SelectAll();
        imDB::folderViews[imModul::address]->Load_Tree_for_ID("1,2,3");
        linkedFolderTree()->selectShown(linkedFolderTree()->findFolder(2));
        return linkedFolderTree()->findFolder(2);
    };
    const auto takeOutOfActive = [] { imLink::imTreeViewBox2_UnlinkFolder(*linkedFolderTree(), imModul::address); };
    const std::vector<std::string> lookedUp = {"Looked for: 0 of 3", "Looked for: 2 of 3"};

    // Taken out: asked about the two of the three that are in it.
    auto counts = support::followProgress(*this, false);
    answer("Continue");
    chooseActive();
    {
        const FailingStatement reading(imDB::connection(), 0, "depth");
        takeOutOfActive();
        EXPECT_EQ(reading.statementCount(), 0);
    }
    EXPECT_EQ(*counts, lookedUp);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Number of records to be untagged: 2")));
    EXPECT_EQ(filed(), QStringList{"3|3"});
    EXPECT_THAT(trees::rows(linkedFolderTree()), ElementsAre("BOARD"));

    const struct {
        const char* what;
        bool stopped;
        const char* answer; // to the question, if it comes
        const char* failure;
    } nothingTakenOut[] = {
        {"the look-up stopped", true, nullptr, nullptr},
        {"the question called off", false, "Cancel", nullptr},
        {"the deletion failed", false, "Continue", "ERROR! Number of folders which could not be unlinked : 2"},
    };
    for (const auto& each : nothingTakenOut) {
        SCOPED_TRACE(each.what);
        counts = support::followProgress(*this, each.stopped);
        if (each.answer)
            answer(each.answer);
        const auto before = chooseActive();
        std::optional<FailingStatement> failure;
        if (each.failure)
            failure.emplace(imDB::connection(), FailingStatement::kEvery, "DELETE FROM im_key_adr");
        takeOutOfActive();
        failure.reset();
        ASSERT_FALSE(counts->empty());
        EXPECT_EQ(counts->front(), lookedUp.front());
        if (!each.stopped) {
            EXPECT_EQ(*counts, lookedUp);
        }
        std::vector<testing::Matcher<std::string>> said;
        if (each.answer)
            said.push_back(HasSubstr("Number of records to be untagged: 2"));
        if (each.failure)
            said.push_back(each.failure);
        EXPECT_THAT(messages(), testing::ElementsAreArray(said));
        EXPECT_EQ(filed(), QStringList({"2|1", "2|3", "3|3"}));
        // Not read again: the same folder, still selected, and the list's selection kept.
        EXPECT_EQ(linkedFolderTree()->findFolder(2), before);
        EXPECT_EQ(linkedFolderTree()->selectedFolder(), before);
        EXPECT_EQ(records()->SelectedRowCount(), 3);
    }
}

// Where the selected records cannot be looked up in the folder, nothing is asked or taken out, and the user is told
// why, the selection short or looked up in parts. Where the list is listed anew while they are looked up, as a job that
// ends does with the folder it listed, its rows are no longer those selected: nothing is asked or taken out.
TEST_F(Filing, ALookUpThatFailsOrOutlivesTheSelectionTakesNothingOut)
{
    const qsizetype perPart = imUI_ToSQL::recordsSoughtInFolderPerPart;
    const ScopeExit partsBack([perPart] { imUI_ToSQL::recordsSoughtInFolderPerPart = perPart; });
    const struct {
        const char* what;
        qsizetype perPart;
        bool fails;
        std::vector<std::string> said;
    } cases[] = {
        {"a short look-up fails", 2'000, true, {"Removing the tag did not complete successfully: disk I/O error"}},
        {"a look-up in parts fails", 1, true, {"Removing the tag did not complete successfully: disk I/O error"}},
        {"the list is listed anew meanwhile", 1, false, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        imUI_ToSQL::recordsSoughtInFolderPerPart = each.perPart;
        execute("DELETE FROM im_key_adr");
        execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 2), (3, 2), (3, 3)");
        list(imModul::address, "1,2,3");
        // Arnold and Brunner, of whom only Arnold is in Active; Zeller, who is too, is not selected.
        records()->selectRows({0, 1});
        imDB::folderViews[imModul::address]->Load_Tree_for_ID("1,2");
        linkedFolderTree()->selectShown(linkedFolderTree()->findFolder(2));
        if (each.fails && each.perPart == 1)
            support::followProgress(*this, false);
        if (!each.fails) {
            answerWindow([] {
                imDB::moduleControllers[imModul::address]->FillListboxForID("3");
                for (auto window = existingWindow<WindowProgress>(); window && window->Visible();
                     QCoreApplication::processEvents()) {
                }
            });
        }
        std::optional<FailingStatement> failure;
        if (each.fails)
            failure.emplace(imDB::connection(), FailingStatement::kEvery, "AND adr_id IN");
        imLink::imTreeViewBox2_UnlinkFolder(*linkedFolderTree(), imModul::address);
        failure.reset();
        EXPECT_THAT(messages(), testing::ElementsAreArray(each.said));
        EXPECT_EQ(filed(), QStringList({"2|1", "2|3", "3|3"}));
    }
}

// Rows that name a record twice, as rows added by a script may, are looked up and asked about once: the window's text,
// as its count, tells the records once their ids are read.
TEST_F(Filing, RowsThatNameARecordTwiceAreLookedUpOnce)
{
    const qsizetype perPart = std::exchange(imUI_ToSQL::recordsSoughtInFolderPerPart, 2);
    const ScopeExit partsBack([perPart] { imUI_ToSQL::recordsSoughtInFolderPerPart = perPart; });
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 2), (3, 2), (3, 3)");
    for (const char* id : {"1", "3"}) {
        records()->AddRow({"Added"});
        records()->SetRowTagAt(records()->LastAddedRowIndex(), makeRef<imRowTag>(imRowTag{.ID = id}));
    }
    records()->SelectAll();
    imDB::folderViews[imModul::address]->Load_Tree_for_ID("1,2,3");
    linkedFolderTree()->selectShown(linkedFolderTree()->findFolder(2));
    std::vector<std::string> states;
    answerWindow([&states] {
        for (auto window = existingWindow<WindowProgress>(); window && window->Visible();
             QCoreApplication::processEvents()) {
            const std::string state = (window->lblText->Text() + " | " + window->lblCounter->Text()).toStdString();
            if (states.empty() || states.back() != state)
                states.push_back(state);
        }
    });
    answer("Cancel");
    imLink::imTreeViewBox2_UnlinkFolder(*linkedFolderTree(), imModul::address);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Number of records to be untagged: 2")));
    EXPECT_THAT(states, ElementsAre("Looking for the 5 selected records in the tag ... | Looked for: 0 of 5",
                                    "Looking for the 3 selected records in the tag ... | Looked for: 0 of 3",
                                    "Looking for the 3 selected records in the tag ... | Looked for: 2 of 3"));
    EXPECT_EQ(filed(), QStringList({"2|1", "2|3", "3|3"}));
}

// A short removal from a folder while a long one has yet to commit takes its turn after it, where the window would wait
// for the other's writes and give up after some seconds.
TEST_F(Filing, AShortRemovalDuringALongOneTakesItsTurn)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 603) "
            "INSERT INTO im_addresses (id, LastName, Linkbox) SELECT i, 'Name' || i, 'Name ' || i FROM n");
    execute("INSERT INTO im_key_adr (adr_id, key_id) SELECT id, 2 FROM im_addresses WHERE id > 3");
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 3), (2, 3)");
    imDB::folderViews[imModul::address]->Load_Tree(3);
    imDB::moduleControllers[imModul::address]->FillListbox("3");
    waitUntilEnded([] { return !records()->isFilling(); });
    ASSERT_EQ(records()->RowCount(), 2);
    records()->SelectAll();
    imLink::imSyncLinkedData(imModul::address, true);
    linkedFolderTree()->selectShown(linkedFolderTree()->findFolder(3));

    // Another user's write keeps the long removal from committing until the short one has been asked for.
    SQLiteDatabase other;
    other.DatabaseFile = imDB::imDBProps->imDBFile;
    other.Connect();
    other.ExecuteSQL("BEGIN IMMEDIATE");
    QStringList ids;
    for (int id = 4; id <= 603; ++id)
        ids << QString::number(id);
    ASSERT_TRUE(imProgress::RunUntagging(imModul::address, ids, "2", "Active", {}));
    answer("Continue");
    imLink::imTreeViewBox2_UnlinkFolder(*linkedFolderTree(), imModul::address);
    other.ExecuteSQL("ROLLBACK");

    EXPECT_THAT(finishJobs(),
                UnorderedElementsAre("600 processed · 600 untagged: Active", "2 processed · 2 untagged: BOARD"));
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Number of records to be untagged: 2")));
    EXPECT_EQ(count("im_key_adr"), 0);
    EXPECT_EQ(records()->RowCount(), 0);
}

// A filing reads its numbers once it has committed; a later change whose own count begins before the filing's numbers
// are shown has the last word, whichever comes first. The shown numbers of a deletion stay those of the newer count
// too.
TEST_F(Filing, ACountThatANewerChangeOfTheFolderHasOvertakenIsNotShown)
{
    imLink::imRefreshKeywordCounters(imModul::address, "3");
    ASSERT_EQ(folderTree()->findFolder(3)->imKeywordsCount, 0);
    imProgress::RunTagging(imModul::address, QStringList{"1", "2", "3"}, "3", "Board");
    // Without a turn of the window's events, so that the job cannot show its numbers yet: once the batch is through,
    // the next one begins, and the filing has counted the folder with its three records.
    const auto batch = imDB::imDatabase.as<IDBKeywordBatch>();
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         count("im_key_adr WHERE key_id = 3") < 3 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    batch->BeginKeywordBatch();
    batch->FinishKeywordBatch(false);

    execute("DELETE FROM im_key_adr WHERE adr_id = 1");
    imLink::recountShownFolders(imModul::address);
    EXPECT_THAT(finishJobs(), ElementsAre("3 processed · 3 newly tagged: Board"));
    EXPECT_TRUE(waitUntil([] { return folderTree()->findFolder(3)->imKeywordsCount == 2; }));
    settle();
    EXPECT_EQ(folderTree()->findFolder(3)->imKeywordsCount, 2);

    // A short deletion takes its records out of the numbers; one whose count is still to come is counted again.
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 2)");
    imLink::imRefreshKeywordCounters(imModul::address, "2");
    ASSERT_EQ(folderTree()->findFolder(2)->imKeywordsCount, 1);
    imLink::recountShownFolders(imModul::address);
    records()->selectRows({0});
    answer("Delete");
    EXPECT_EQ(imDB::moduleControllers[imModul::address]->DoListDelete(), 1);
    messages();
    EXPECT_TRUE(waitUntil([] {
        return folderTree()->findFolder(3)->imKeywordsCount == 2 && folderTree()->findFolder(2)->imKeywordsCount == 0;
    }));
    settle();
    EXPECT_EQ(folderTree()->findFolder(3)->imKeywordsCount, 2);
    EXPECT_EQ(folderTree()->findFolder(2)->imKeywordsCount, 0);
}

// A filing's commit keeps every reader from the file until the disk has taken it, however long that is. A list asked
// for meanwhile waits for the commit's end with the window taking its events, and then lists its records: in its first
// statement it would stand without painting. Here a commit of the program's holds the file to itself, as a slow disk
// does, until the window shows that it takes its events while it waits.
TEST_F(Filing, AListAskedForWhileAFilingsCommitWritesWaitsForItsEndAndPaints)
{
    const QString path = imDB::imDBProps->imDBFile.NativePath();
    SQLiteDatabase disk;
    disk.DatabaseFile = imDB::imDBProps->imDBFile;
    disk.Connect();
    std::optional<sql::OwnCommit> commit(std::in_place, path);
    disk.ExecuteSQL("BEGIN EXCLUSIVE");
    disk.ExecuteSQL("INSERT INTO im_key_adr (adr_id, key_id) VALUES (2, 3)");
    std::mutex mutex;
    std::condition_variable taken;
    bool eventsTaken = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!callsLaterHeld())
            return;
        {
            const std::lock_guard lock(mutex);
            eventsTaken = true;
        }
        taken.notify_all();
    });
    watch.start();
    // Where the window never takes its events, the commit ends all the same, for the test to tell so.
    std::thread commitEnds([&] {
        std::unique_lock lock(mutex);
        taken.wait_for(lock, std::chrono::seconds(10), [&] { return eventsTaken; });
        disk.ExecuteSQL("COMMIT");
        commit.reset();
    });
    list(imModul::address, "1,2,3");
    watch.stop();
    commitEnds.join();
    EXPECT_TRUE(eventsTaken) << "the window did not take its events while it waited";
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(records()->RowCount(), 3);
    EXPECT_EQ(filed(), QStringList({"3|2"}));
}

// Where another program's read keeps a filing's commit from the file, it is that program that a list asked for
// meanwhile waits for: the list says so after the window's wait for another's lock, where it stood ten seconds. The
// filing ends whole once the other program lets go, and the list shows every record again.
TEST_F(Filing, AListAskedForWhileAnotherProgramKeepsAFilingsCommitOutSaysSoAndTheFilingEndsWhole)
{
    AnotherProgramsWrite reader(AnotherProgramsWrite::read);
    imProgress::RunTagging(imModul::address, QStringList{"1", "2", "3"}, "3", "Board");
    const QString path = imDB::imDBProps->imDBFile.NativePath();
    ASSERT_TRUE(waitUntil([&] { return sql::ownCommitsOn(path).keptOutSince.has_value(); }, 20000));
    list(imModul::address, "1,2,3");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("in use by another program or connection; try again in a moment")));
    EXPECT_TRUE(imProgress::IsFilingUnderWay()) << "the list waited for the commit to give up";

    reader.letGo();
    EXPECT_THAT(finishJobs(), ElementsAre("3 processed · 3 newly tagged: Board"));
    EXPECT_EQ(count("im_key_adr"), 3);
    list(imModul::address, "1,2,3");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(records()->RowCount(), 3);
}
