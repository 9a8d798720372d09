/*
 * Downloads a database through the progress window from a server that lives in the test, then
 * checks the file, the window's last text and the messages. The server hands out its data in two
 * chunks and calls a test's hooks at fixed points of the transfer. The fixture installs a fresh
 * server for each test; its run() starts the download, lets the test act meanwhile, waits for the
 * end and returns the window's text. Hooks run on the worker while the test body runs beside them,
 * so the flags they share are atomic.
 */
#include "controls/dialogs/progress_windows.h"
#include "core/db/session/session.h"
#include "core/db/sqlite/sqlite_backend.h"
#include "core/settings/support.h"
#include "platform/system/desktop.h"
#include "support/driver.h"
#include "support/session_fixture.h"
#include "windows/folders/progress.h"

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Sends "one" and "two", and runs `betweenChunks` on the worker.
class Server : public imDB_SQLITE, public IDBDatabaseDownload {
public:
    qint64 BeginDatabaseDownload() override
    {
        isOpen = true;
        // One server serves several runs of a test. A run that throws between the chunks leaves
        // this at 1, and the next would otherwise start with "two".
        m_sent = 0;
        // Three bytes of "one" and three of "two".
        return 6;
    }
    QByteArray ReadDatabaseDownloadChunk(bool& finished) override
    {
        if (m_sent == 1 && betweenChunks)
            betweenChunks();
        // Read before the increment below: calls with m_sent at 0 and 1 give "one" and "two"
        // unfinished, and the third gives an empty chunk with finished set.
        finished = m_sent == 2;
        return QByteArrayList{"one", "two"}.value(m_sent++);
    }
    void CloseDatabaseDownload() override
    {
        isOpen = false;
        if (whenClosed)
            whenClosed();
    }

    std::function<void()> betweenChunks;
    std::function<void()> whenClosed;
    std::atomic<bool> isOpen = false;

private:
    int m_sent = 0;
};

} // namespace

class Download : public support::SessionFixture, public Driver {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        folder.CreateFolder();
        imDB::imDatabase = server = makeRef<Server>();
    }

    QString run(const std::function<void(WindowProgress&)>& meanwhile = {}, bool reveal = false)
    {
        imProgress::RunDownload(file, reveal);
        const auto window = existingWindow<WindowProgress>();
        if (meanwhile)
            meanwhile(*window);
        EXPECT_TRUE(waitUntil([&] { return window->PushButton1->Caption() == "Done"; }));
        // Holds after a success, a failure and a cancel alike.
        EXPECT_FALSE(server->isOpen);
        window->Close();
        return window->lblText->Text();
    }

    const FolderItem folder = SpecialFolder::UserHome().Child("download");
    const FolderItem file = folder.Child("Courses.kvadb");
    Ref<Server> server;
};

TEST_F(Download, GivesTheFileItsNameOnlyWhenItIsComplete)
{
    server->betweenChunks = [&] { EXPECT_FALSE(file.Exists()); };
    EXPECT_EQ(run(), "Download is complete!");
    EXPECT_EQ(file.readAll(), "onetwo");
    EXPECT_EQ(folder.Children().size(), 1);
}

// The copy of a database whose scripts run here is imported as this installation's own. Whoever opens it the moment it
// has its name must find it known as such, not asked about as a stranger's: the worker is held there if it gets that
// far while the file is named.
TEST_F(Download, NamesTheFileOnlyOnceItIsKnownAsMadeHere)
{
    imDB::StoredScriptsRun = true;
    std::atomic<bool> held = false, looked = false;
    server->whenClosed = [&] {
        // A close that comes before the file has its name returns without using up the one hold.
        if (!file.Exists() || held.exchange(true))
            return;
        // Returns at once if the test has looked already, so the wake-up cannot be missed.
        looked.wait(false);
    };
    const auto openAtOnce = [&](WindowProgress&) {
        EXPECT_TRUE(waitUntil([&] { return file.Exists(); }));
        EXPECT_TRUE(imDB::SUPRT->scriptTrust.isMadeHere(file.NativePath()));
        looked = true;
        looked.notify_one();
    };
    EXPECT_EQ(run(openAtOnce), "Download is complete!");
    EXPECT_TRUE(imDB::SUPRT->scriptTrust.isMadeHere(file.NativePath()));
    EXPECT_EQ(folder.Children().size(), 1);
}

// The folder of the copy is shown where a file manager can; where none could, the user is told where the copy is.
TEST_F(Download, SaysWhereTheCopyIsWhereNoFileManagerShowsIt)
{
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        QStringList opened;
        desktop::interceptOpening([&](const QString& url) { return (opened << url), shown; });
        // The second pass would otherwise meet the first one's copy and be refused.
        if (file.Exists())
            file.Remove();
        EXPECT_EQ(run({}, true), "Download is complete!");
        EXPECT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
        settle();
        EXPECT_THAT(opened, ElementsAre(folder.URLPath()));
        const std::vector<std::string> told = {"The file is saved as " + file.NativePath().toStdString() +
                                               ". No file manager could be opened to show it."};
        EXPECT_EQ(messages(), shown ? std::vector<std::string>{} : told);
    }
    // The interceptor refers to a local of the loop that is gone by now.
    desktop::interceptOpening({});
}

TEST_F(Download, NeverOverwrites)
{
    // The first run finds the name free at its start and taken at its end; the second finds it
    // taken already.
    server->betweenChunks = [&] { file.writeAll("theirs"); };
    run();
    run();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("was created during the download"), HasSubstr("already exists")));
    EXPECT_EQ(file.readAll(), "theirs");
    EXPECT_EQ(folder.Children().size(), 1);
}

TEST_F(Download, LeavesNothingAfterAFailureOrACancel)
{
    server->betweenChunks = [] { throw DatabaseException("The line is dead."); };
    run();
    EXPECT_THAT(messages(), ElementsAre("Download failed: The line is dead."));

    std::atomic<bool> receiving = false, cancelled = false;
    server->betweenChunks = [&] {
        receiving = true;
        cancelled.wait(false);
    };
    const auto cancel = [&](WindowProgress& window) {
        EXPECT_TRUE(waitUntil([&] { return receiving.load(); }));
        // Closed while the worker is still held, so that the transfer cannot complete before the
        // cancel.
        window.Close();
        cancelled = true;
        cancelled.notify_one();
    };
    EXPECT_EQ(run(cancel), "Download canceled.");
    EXPECT_TRUE(folder.Children().empty());
}
