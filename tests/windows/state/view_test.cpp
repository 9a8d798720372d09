#include "main_window_fixture.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/text_fields.h"
#include "core/app/app.h"
#include "core/settings/global_preferences.h"
#include "model/folders/folder_tree.h"
#include "platform/base/guard.h"
#include "platform/base/thread.h"
#include "platform/base/timer.h"
#include "platform/sql/sqlite_database.h"
#include "support/another_programs_write.h"
#include "windows/records/detail_view.h"
#include "windows/records/module_controller.h"
#include "windows/shell/boxes/tree_box.h"

#include <QTimer>

#include <functional>
#include <thread>

namespace {

class Views : public MainWindowFixture {
protected:
    static constexpr int kDetail = 0;
    static constexpr int kList = 1;

    static void show(int view) { toolbars::clickSegment("viewswitcher", view); }
    static QString shownName() { return find<imTextField>("imTF_adr_LastName")->Text(); }
};

TEST_F(Views, EveryModuleHasItsPagesAndItsTrees)
{
    const std::array<int, 2> pages[] = {{3, 0}, {4, 1}, {5, 2}, {7, 6}, {9, 8}, {11, 10}};
    for (const ModuleInfo& info : modules()) {
        SCOPED_TRACE(info.word.toStdString());
        click(dataBox().imTabBar1, dataBox().imTabBar1->tabBounds(info.index).center());
        EXPECT_EQ(dataBox().imGetActivePanelValue(), pages[info.index][kDetail]);
        EXPECT_TRUE(window().imTreeViewBox1->trees[info.module]->Visible());
        EXPECT_TRUE(window().imTreeViewBox2->trees[info.module]->Visible());
        show(kList);
        EXPECT_EQ(dataBox().imGetActivePanelValue(), pages[info.index][kList]);
        EXPECT_TRUE(dataBox().lists[info.module]->HasFocus());
        show(kDetail);
    }
}

TEST_F(Views, TheDetailViewShowsTheFirstSelectedRecordOrNone)
{
    const auto list = listAddresses();
    lists::clickCell(list, 2);
    lists::clickCell(list, 1, -1, Qt::ControlModifier);
    show(kDetail);
    EXPECT_EQ(shownName(), "Berger");
    EXPECT_EQ(dataBox().imGetCurrentID(), 2);
    EXPECT_EQ(list->SelectedRowCount(), 1);

    show(kList);
    list->SetSelectedRowIndex(-1);
    show(kDetail);
    EXPECT_EQ(shownName(), "");
    EXPECT_EQ(dataBox().imGetCurrentID(), -1);

    EXPECT_EQ(imUI::imLoadDetailRecordAfterAspectSettingsSwitch(), "1");
    EXPECT_EQ(shownName(), "Adler");
}

TEST_F(Views, ARecordThatIsGoneDoesNotKeepTheValuesOfTheOneBefore)
{
    const auto list = listAddresses();
    lists::clickCell(list, 0);
    show(kDetail);
    show(kList);
    execute("DELETE FROM im_addresses WHERE id = 2");
    lists::clickCell(list, 1);
    show(kDetail);
    EXPECT_EQ(shownName(), "");
    messages();
}

TEST_F(Views, AnArrangementForAModuleThatIsOffShowsTheAddresses)
{
    App().vMODUL_EVENT = App().vMODUL_INFO = App().vMODUL_ITEM = App().vMODUL_FINANCE = App().vMODUL_LOCATION = false;
    ASSERT_TRUE(imDB::imGlobalPrefs->SaveToDB());
    restart();

    toolbars::clickSegment("view", 2);
    EXPECT_EQ(dataBox().imTabBar1->imTabsActiveIndex, 0);
    EXPECT_EQ(dataBox().imGetActivePanelValue(), 0);
    show(kDetail);
    EXPECT_EQ(dataBox().imGetActivePanelValue(), 3);
}

// The commit of an index that the list made behind the window keeps every reader from the file while it lasts; another
// program's read keeps it from ending here until the window waits for it. A row clicked, the detail view and the
// address tab asked for meanwhile read once the commit has ended, with the window taking its events while it waits: in
// a statement of the window's thread they would wait for the file, and give up on it after a second.
TEST_F(Views, WhatIsAskedWhileAnIndexMadeBehindTheWindowCommitsIsReadOnceTheCommitHasEnded)
{
    const auto list = listAddresses();
    auto& file = dynamic_cast<SQLiteDatabase&>(imDB::connection());
    // The other's read stands in for a commit that takes long: the window is told of that program only after as long.
    const ScopeExit restore([&file, wait = file.WindowBusyTimeoutMs] { file.WindowBusyTimeoutMs = wait; });
    file.WindowBusyTimeoutMs = file.BusyTimeoutMs;
    const struct {
        const char* asked;
        std::function<void()> before, ask, expect;
    } cases[] = {
        {"a row clicked", [] {}, [&] { lists::clickCell(list, 1); }, [&] { EXPECT_EQ(list->SelectedRowIndex(), 1); }},
        {"the detail view", [&] { lists::clickCell(list, 2); }, [] { show(kDetail); },
         [] {
             EXPECT_EQ(shownName(), "Conrad");
             EXPECT_EQ(dataBox().imGetCurrentID(), 3);
         }},
        {"the address tab", [] { clickTab(dataBox(), imModul::event); }, [] { clickTab(dataBox(), imModul::address); },
         [] {
             EXPECT_EQ(dataBox().imGetActiveModul(), imModul::address);
             EXPECT_EQ(shownName(), "Conrad");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        c.before();
        settle();
        AnotherProgramsWrite read(AnotherProgramsWrite::read);
        ASSERT_TRUE(read.holdsTheCommitOfAnIndexMadeBehindTheWindow(file));
        // The read is let go of once the window takes its events while it waits, from a thread of its own, as the
        // window's thread uses no connection meanwhile.
        std::thread lettingGo;
        QTimer letGo;
        letGo.setInterval(0);
        QObject::connect(&letGo, &QTimer::timeout, [&] {
            if (callsLaterHeld() && !lettingGo.joinable())
                lettingGo = std::thread([&read] { read.letGo(); });
        });
        letGo.start();
        c.ask();
        settle();
        letGo.stop();
        EXPECT_TRUE(lettingGo.joinable()) << "the window did not take its events while it waited";
        EXPECT_THAT(messages(), testing::IsEmpty());
        c.expect();
        if (lettingGo.joinable())
            lettingGo.join();
        read.letGo();
        EXPECT_TRUE(file.AwaitBackgroundWrites());
        execute("DROP INDEX IF EXISTS addresses_by_length");
    }
}

// A transaction of the window's own that has read keeps the commit of an index made behind the window from the file
// until it ends, while its own reads get through: a row clicked meanwhile reads at once, and the commit ends after the
// transaction. Waiting for that commit first, the click waited until the commit's wait for the file ran out, and the
// index was not made.
TEST_F(Views, ARowClickedInsideATransactionOfTheWindowsOwnDoesNotWaitForTheCommitThatWaitsForIt)
{
    const auto list = listAddresses();
    auto& file = dynamic_cast<SQLiteDatabase&>(imDB::connection());
    file.BeginTransaction();
    ASSERT_EQ(file.SelectValue("SELECT count(*) FROM im_addresses").IntegerValue(), 3);
    ASSERT_TRUE(AnotherProgramsWrite::anIndexMadeBehindTheWindowCommits(file));
    lists::clickCell(list, 1);
    settle();
    EXPECT_EQ(list->SelectedRowIndex(), 1);
    EXPECT_TRUE(file.OwnCommitUnderway()) << "the click waited for the commit's end";
    EXPECT_THAT(messages(), testing::IsEmpty());
    file.CommitTransaction();
    EXPECT_TRUE(file.AwaitBackgroundWrites()) << "the commit ended, the index made";
    EXPECT_EQ(count("sqlite_master WHERE name = 'addresses_by_length'"), 1);
}

// The index in the order of the user's language that the login leaves to a rest of the window reads the file's
// catalogue. A rest that ends while a commit of the program's own is under way, which another program's read holds
// here, begins again, and the index is made once the commit has ended, with nothing said of it: reading then, the
// window stood in the statement until the read gave up on the other program, and the index was never made.
TEST_F(Views, TheIndexInTheLanguagesOrderLeftToARestIsMadeOnceACommitOfTheProgramsOwnHasEnded)
{
    const auto ordered = [] {
        return rows("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'im_idx_addresses_in_order_%'");
    };
    auto& file = dynamic_cast<SQLiteDatabase&>(imDB::connection());
    const ScopeExit restore([delay = imUI_ToSQL::KeptSortIndexDelayMs] { imUI_ToSQL::KeptSortIndexDelayMs = delay; });
    imUI_ToSQL::KeptSortIndexDelayMs = 0;
    // The list's own rest after its fill is over before the index is gone.
    listAddresses();
    settle();
    ASSERT_TRUE(file.AwaitBackgroundWrites());
    const QStringList made = ordered();
    ASSERT_EQ(made.size(), 1);
    execute("DROP INDEX " + made[0]);
    AnotherProgramsWrite read(AnotherProgramsWrite::read);
    ASSERT_TRUE(read.holdsTheCommitOfAnIndexMadeBehindTheWindow(file));
    imDB::moduleControllers[imModul::address]->keepIndexesWhenIdle();
    // Calls later come in their order: this one once the rest has ended.
    bool rested = false;
    callLater(0, [&rested] { rested = true; });
    while (!rested)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(file.OwnCommitUnderway());
    // The next rest begins the index behind the window, whose commit takes as long as the disk on a busy machine.
    bool begun = false;
    file.BeforeStatement = [&begun](const QString& sql) {
        begun = begun || (sql.startsWith("CREATE INDEX") && sql.contains("_in_order_"));
    };
    const ScopeExit unwatched([&file] { file.BeforeStatement = nullptr; });
    read.letGo();
    EXPECT_TRUE(file.AwaitBackgroundWrites());
    waitUntilEnded([&] { return begun; });
    EXPECT_TRUE(file.AwaitBackgroundWrites());
    EXPECT_EQ(ordered(), made) << "the index was not made after the commit";
    EXPECT_THAT(messages(), testing::IsEmpty());
    execute("DROP INDEX IF EXISTS addresses_by_length");
}

} // namespace
