// Filing records into a folder of a database on the test server, and taking them out again.
#include "controls/dialogs/progress_windows.h"
#include "core/db/mysql/mysql_backend.h"
#include "core/settings/support.h"
#include "platform/ui/controls/text/text_controls.h"
#include "support/progress_counts.h"
#include "support/server_records_fixture.h"
#include "windows/folders/progress.h"
#include "windows/records/module_controller.h"

#include <QScopeGuard>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

class ServerFiling : public support::RecordsOnTestServer {
protected:
    static constexpr int kRecords = 20'000;

    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
        ASSERT_NO_FATAL_FAILURE(logInToANewDatabase());
        execute("INSERT INTO im_addresses (LastName, Linkbox) SELECT CONCAT('Name', seq), CONCAT('L', seq) FROM "
                "seq_1_to_" +
                QString::number(kRecords));
        execute("INSERT INTO im_keyword_adr (id, keyword, parent_id) VALUES (7, 'Members', 0)");
        execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (3, 7), (5, 7)");
        imDB::imDatabase->Commit();
    }

    static std::vector<qint64> allIds()
    {
        std::vector<qint64> ids(kRecords);
        std::iota(ids.begin(), ids.end(), 1);
        return ids;
    }

    // What another session sees filed in the folder.
    qint64 filedElsewhere() const
    {
        return server()
            .connect()
            ->SelectValue("SELECT COUNT(*) FROM `" + scratch().name() + "`.im_key_adr WHERE key_id = 7")
            .IntegerValue();
    }

    // Waits for the job's end, closes its window and gives its last words.
    static std::string finishedJob()
    {
        const auto window = existingWindow<WindowProgress>();
        if (!window)
            return "no job";
        EXPECT_TRUE(waitUntil([&] { return window->PushButton1->Caption() == "Done"; }, 60000));
        const std::string result = window->lblText->Text().toStdString();
        window->closeWithoutAsking();
        settle();
        return result;
    }
};

// A long selection is filed on a worker over a session of its own, in parts, while the window goes on with its events:
// the window shows the job, what it files is seen by others only once it is committed whole, and records in the
// folder already are counted as processed, not as new. Taking them out again runs so too.
TEST_F(ServerFiling, ALongSelectionIsFiledBesideTheWindowAndCommittedWhole)
{
    const auto backend = imDB::imDatabase.as<imDB_MySQL>();
    ASSERT_TRUE(backend);
    struct Hold {
        std::atomic<int> parts = 0;
        std::atomic<bool> reached = false;
        std::atomic<bool> kept = true;
    };
    const auto hold = std::make_shared<Hold>();
    backend->BeforeBatchPart = [hold] {
        if (++hold->parts != 3)
            return;
        hold->reached = true;
        while (hold->kept)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    const auto letGo = qScopeGuard([&] {
        hold->kept = false;
        backend->BeforeBatchPart = nullptr;
    });

    imProgress::RunTagging(imModul::address, allIds(), "7", "Members");
    // The call has returned, and the window answers, while the filing is held in its midst.
    ASSERT_TRUE(waitUntil([&] { return hold->reached.load(); }, 20000));
    EXPECT_TRUE(imProgress::IsFilingUnderWay());
    int turns = 0;
    QTimer::singleShot(0, [&] { ++turns; });
    settle();
    EXPECT_EQ(turns, 1);
    ASSERT_TRUE(existingWindow<WindowProgress>());
    EXPECT_EQ(existingWindow<WindowProgress>()->PushButton1->Caption(), "Cancel");
    EXPECT_EQ(filedElsewhere(), 2);
    hold->kept = false;
    EXPECT_EQ(finishedJob(), "20000 processed · 19998 newly tagged: Members");
    EXPECT_FALSE(imProgress::IsFilingUnderWay());
    EXPECT_EQ(filedElsewhere(), kRecords);

    ASSERT_TRUE(imProgress::RunUntagging(imModul::address, allIds(), "7", "Members", {}));
    EXPECT_THAT(finishedJob(), testing::HasSubstr("20000"));
    EXPECT_EQ(filedElsewhere(), 0);
}

// The question before a filing counts only the records that the folder does not hold yet, looked up on the server in
// parts behind a window, as on a file; where the folder holds every one it says so and asks nothing.
TEST_F(ServerFiling, TheQuestionCountsOnlyTheRecordsNotInTheFolderYet)
{
    imDB::SUPRT->DoConfirmKeywordLinking = true;
    const auto controller = imDB::moduleControllers[imModul::address];
    const auto counts = support::followProgress(*this, false);
    QString asked;
    answerWindow([&asked] {
        asked = find<DesktopLabel>("Label1")->Text();
        click("Cancel");
    });
    controller->DoAddRecordsToFolder("7", "Members", allIds());
    EXPECT_EQ(asked, "Number of records that you are about to add to this tag: 19998\n"
                     "2 of the selected records are in this tag already and are left as they are.");
    ASSERT_FALSE(counts->empty());
    EXPECT_EQ(counts->front(), "Looked for: 0 of 20000");
    EXPECT_EQ(filedElsewhere(), 2);

    controller->DoAddRecordsToFolder("7", "Members", {5, 3});
    EXPECT_THAT(messages(), testing::ElementsAre("All 2 selected records are in this tag already: nothing was added."));
    EXPECT_EQ(filedElsewhere(), 2);
}

// A failure in the midst, here an id that is no record's number, files nothing, and says why.
TEST_F(ServerFiling, AnInvalidIdFilesNothing)
{
    std::vector<qint64> ids = allIds();
    ids.push_back(-1);
    imProgress::RunTagging(imModul::address, ids, "7", "Members");
    EXPECT_THAT(finishedJob(), testing::StartsWith("Tag assignment did not complete successfully"));
    EXPECT_THAT(messages(), testing::ElementsAre(testing::HasSubstr("Invalid ID for tag assignment")));
    EXPECT_EQ(filedElsewhere(), 2);
}

// A filing on a session of its own outlives the window's, which a lost server ends: the end does not wait for the
// filing's login, on a server slow to let it in, and while the user reads why the session ended, the filing logs in,
// files and commits, and says so in its own window, without showing anything of it in the window of the ended session.
class FilingOnAnEndedSession : public support::RecordsOnTestServer {
protected:
    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
        ASSERT_NO_FATAL_FAILURE(logInThroughALink());
        execute("INSERT INTO im_addresses (LastName) VALUES ('a'), ('b'), ('c')");
        execute("INSERT INTO im_keyword_adr (id, keyword, parent_id) VALUES (7, 'Members', 0)");
        imDB::imDatabase->Commit();
        // What the first login does beside the window's events is done before the session ends.
        settle();
    }
};

TEST_F(FilingOnAnEndedSession, EndsAtOnceAndTheFilingCommitsOnItsOwn)
{
    const QString database = scratch().name();
    m_link->slowLogins(5);
    const int before = m_link->connections();
    imProgress::RunTagging(imModul::address, std::vector<qint64>{1, 2, 3}, "7", "Members");
    ASSERT_TRUE(waitUntil([&] { return m_link->connections() > before; }, 10000));

    // Watched from beside the window's thread, which the end of the session would hold.
    std::atomic<bool> told = false;
    std::atomic<bool> toldSoon = false;
    std::thread watch([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
        while (!told && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        toldSoon = told.load();
    });
    std::string filed = "no job";
    answerMessageWith([&] {
        told = true;
        if (const auto window = existingWindow<WindowProgress>()) {
            EXPECT_TRUE(waitUntil([&] { return window->PushButton1->Caption() == "Done"; }, 30000));
            filed = window->lblText->Text().toStdString();
        }
        press(Qt::Key_Return);
    });
    imDB::imQuitIfNotConnected();
    watch.join();
    EXPECT_TRUE(toldSoon);
    EXPECT_EQ(filed, "3 processed · 3 newly tagged: Members");
    EXPECT_THAT(messages(), testing::ElementsAre(testing::HasSubstr("The network connection to the server was lost")));
    if (const auto window = existingWindow<WindowProgress>())
        window->closeWithoutAsking();
    settle();
    EXPECT_EQ(server().connect()->SelectValue("SELECT COUNT(*) FROM `" + database + "`.im_key_adr").IntegerValue(), 3);
}
