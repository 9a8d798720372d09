// Sending the whole database by mail: packed into an archive of the download folder and handed to the mail program,
// a server's database downloaded first.
#include "controls/dialogs/progress_windows.h"
#include "core/app/app.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/db/sqlite/sqlite_backend.h"
#include "platform/base/thread.h"
#include "platform/system/desktop.h"
#include "support/base/paths.h"
#include "support/driver.h"
#include "support/session_fixture.h"
#include "windows/shell/commands/actions.h"

#include <QProcess>
#include <QTimer>
#include <QUrlQuery>

using testing::ElementsAre;

namespace {

// Sends the chunks it is given, or fails at the second.
class Server : public imDB_SQLITE, public IDBDatabaseDownload {
public:
    // The database's information gives its size.
    Ref<RowSet> SelectChecked(const QString& sql, const QVariantList& values = {}) override
    {
        if (sql.startsWith("SHOW DATABASE INFO"))
            return imDB_SQLITE::SelectChecked("SELECT 'dbsize' AS key, 6 AS value");
        return imDB_SQLITE::SelectChecked(sql, values);
    }
    qint64 BeginDatabaseDownload() override
    {
        m_sent = 0;
        return 6;
    }
    QByteArray ReadDatabaseDownloadChunk(bool& finished) override
    {
        if (failing && m_sent == 1)
            throw DatabaseException("the server went away");
        finished = m_sent == 2;
        return QByteArrayList{"one", "two"}.value(m_sent++);
    }
    void CloseDatabaseDownload() override { closed = true; }

    bool failing = false;
    bool closed = false;

private:
    int m_sent = 0;
};

// The names and contents of an archive's entries, "name=content".
QStringList entries(const FolderItem& archive)
{
    QProcess python;
    python.start("python3", {"-c",
                             "import sys, zipfile\n"
                             "z = zipfile.ZipFile(sys.argv[1])\n"
                             "for n in z.namelist(): print(n + '=' + z.read(n)[:16].hex())",
                             archive.NativePath()});
    python.waitForFinished();
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class DatabaseMail : public support::SessionFixture, public Driver {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        App().vFolderDownload = FolderItem(support::inHome("Downloads"));
        App().vFolderDownload.CreateFolder();
        desktop::interceptOpening([this](const QString& url) { return (opened << url).size() > 0; });
    }

    void TearDown() override
    {
        desktop::interceptOpening({});
        SessionFixture::TearDown();
    }

    // The attachment of the message that the mail program was asked to start.
    QString attachment()
    {
        if (opened.isEmpty())
            return "nothing";
        return QUrlQuery(QUrl(opened.takeFirst())).queryItemValue("attach", QUrl::FullyDecoded);
    }

    QStringList opened;
};

TEST_F(DatabaseMail, PacksTheLocalFileOrDownloadsTheServersFirst)
{
    imMenuToolbarActions::imFileSendDatabaseByEmail();
    const QString local = databaseFile().Name();
    const FolderItem localArchive = App().vFolderDownload.Child(local + ".zip");
    EXPECT_EQ(attachment(), localArchive.NativePath());
    const QStringList packed = entries(localArchive);
    ASSERT_EQ(packed.size(), 1);
    EXPECT_EQ(packed[0], local + "=" + QByteArray("SQLite format 3").toHex() + "00");

    const auto server = makeRef<Server>();
    imDB::imDatabase = server;
    imDB::imDBProps->DatabaseType = imDB::isType::CubeSQL;
    imDB::imDBProps->DatabaseName = "Courses/2026";
    imMenuToolbarActions::imFileSendDatabaseByEmail();
    const FolderItem archive = App().vFolderDownload.Child("Courses_2026.kvadb.zip");
    EXPECT_EQ(attachment(), archive.NativePath()) << "the server's name chooses no folder";
    EXPECT_THAT(entries(archive), ElementsAre("Courses_2026.kvadb=" + QByteArray("onetwo").toHex()));
    EXPECT_TRUE(server->closed);

    // A download that fails is told, sends nothing and leaves the earlier copy as it was.
    server->failing = true;
    imMenuToolbarActions::imFileSendDatabaseByEmail();
    EXPECT_THAT(messages(), ElementsAre("ERROR receiving download chunk from server\n\nthe server went away"));
    EXPECT_EQ(attachment(), "nothing");
    EXPECT_EQ(App().vFolderDownload.Child("Courses_2026.kvadb").readAll(), "onetwo");
    EXPECT_EQ(existingWindow<WindowProgress>(), nullptr) << "the progress window is closed";
    imDB::imDBProps->DatabaseType = imDB::isType::SQLite;
}

// The compression of a server's copy, seconds at a million records, needs no connection: it runs beside the window's
// events behind the wheel, as the file's does, though a server's connection cannot be lent.
TEST_F(DatabaseMail, AServersCopyIsPackedBesideTheWindowsEvents)
{
    imDB::imDatabase = makeRef<Server>();
    imDB::imDBProps->DatabaseType = imDB::isType::CubeSQL;
    imDB::imDBProps->DatabaseName = "Courses";
    bool besideTheEvents = false;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] { besideTheEvents = besideTheEvents || callsLaterHeld(); });
    turns.start();
    imMenuToolbarActions::imFileSendDatabaseByEmail();
    turns.stop();
    EXPECT_TRUE(besideTheEvents);
    EXPECT_EQ(attachment(), App().vFolderDownload.Child("Courses.kvadb.zip").NativePath());
    EXPECT_THAT(entries(App().vFolderDownload.Child("Courses.kvadb.zip")),
                ElementsAre("Courses.kvadb=" + QByteArray("onetwo").toHex()));
    imDB::imDBProps->DatabaseType = imDB::isType::SQLite;
}
