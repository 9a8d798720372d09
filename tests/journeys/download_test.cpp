// An organiser takes the team's database from the MariaDB server home: downloaded from the toolbar to a local file,
// which she imports on the login window and opens there, with the records and the screens that the server has.
#include "screen_design.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/shape_fields.h"
#include "core/app/app.h"
#include "core/db/mysql_fixture.h"
#include "core/db/session/session.h"
#include "support/server_login.h"
#include "windows/login/login_window.h"

#include <QRandomGenerator>

namespace {

using Tab = WindowLoginClass::Tab;

class DownloadJourney : public ScreenDesignJourney {
protected:
    void SetUp() override
    {
        m_server = support::requireMySQLServer();
        if (!m_server)
            GTEST_SKIP();
        ScreenDesignJourney::SetUp();
        database = "kalvora_copy" + QString::number(QRandomGenerator::global()->generate() % 1'000'000);
        m_server->connect()->ExecuteSQL("CREATE DATABASE " + imDB_MySQL::SchemaName(database) +
                                        " CHARACTER SET utf8mb4");
    }

    void TearDown() override
    {
        // The database was made by its login, with the roles of its groups, which outlive it.
        if (m_server) {
            dropGroupRoles(*m_server, database);
            m_server->connect()->ExecuteSQL("DROP DATABASE IF EXISTS " + imDB_MySQL::SchemaName(database));
        }
        ScreenDesignJourney::TearDown();
    }

    static void clickLoginTab(Tab tab)
    {
        const auto tabs = Main::WindowLogin->imTabBar1;
        click(tabs, tabs->tabBounds(int(tab)).center());
    }

    static void connect()
    {
        scrollTo("PushButtonConnect");
        click("PushButtonConnect");
        ASSERT_TRUE(waitUntil([] { return App().imSessionReady && Main::WindowMain; }, 60'000));
    }

    // What must arrive whole: the records with their link, and every field of the screens where it was.
    static QStringList records()
    {
        return rows("SELECT id, FirstName, LastName, City FROM im_addresses ORDER BY id") +
               rows("SELECT id, Title, Places FROM im_events ORDER BY id") +
               rows("SELECT id_adr, id_evt FROM im_link_adr_evt ORDER BY id_adr");
    }
    static QStringList layout()
    {
        return rows("SELECT GUID, ScreenFieldName, ControlType, Modul, Caption, X, Y, Width, Height, ParentName, "
                    "DBFieldName FROM im_screen_fields ORDER BY GUID");
    }

    std::optional<support::MySQLServer> m_server;
    QString database;
};

TEST_F(DownloadJourney, ADownloadedServerDatabaseOpensLocallyWithItsRecordsAndScreens)
{
    click("open");
    support::fillInServerLogin(
        {"MySQL Server", m_server->host, m_server->port, database, m_server->user, m_server->password});
    answer("Create tables");
    ASSERT_NO_FATAL_FAILURE(connect());
    messages();
    ASSERT_EQ(imDB::imDBProps->DatabaseType, imDB::isType::MySQL);

    addPerson("Anna", "Meier", "Bern");
    addPerson("Ben", "O'Neil", "Zürich");
    command(Qt::Key_2);
    command(Qt::Key_I);
    fillIn({{"imTF_evt_Title", "Pottery"}, {"imTF_evt_Places", "12"}});
    command(Qt::Key_S);
    ASSERT_NO_FATAL_FAILURE(registerThroughLinkBox("pott", "Pottery", "O'Neil"));

    // The team's own word on the address screen.
    command(Qt::Key_1);
    support::enterLayoutMode();
    const auto label = labelOf("address", "Extra line");
    ASSERT_TRUE(label);
    const QString labelName = label->ScreenFieldName;
    // The first click chooses the group around the label, the second the label itself.
    clickCover(label);
    ASSERT_NO_FATAL_FAILURE(select(label));
    retype("Caption", "c/o");
    ASSERT_NO_FATAL_FAILURE(saveLayout());
    ASSERT_EQ(imDB::imDBProps->DatabaseName, database);
    const QStringList onServer = records();
    ASSERT_EQ(onServer.size(), 2 + 1 + 1);
    const QStringList screens = layout();
    ASSERT_TRUE(screens.join('\n').contains(labelName + "|caption|address|c/o|"));

    answerMenu("Download Database…");
    click("options");
    const FolderItem downloaded = support::awaitDownloadedDatabase();
    ASSERT_TRUE(downloaded);
    // Once the file is in place, the download folder is shown.
    EXPECT_TRUE(waitUntil([this] { return opened.contains(App().vFolderDownload.NativePath()); }))
        << opened.join(',').toStdString();

    // The login window imports the file into the folder of local databases and connects to it there.
    click("open");
    clickLoginTab(Tab::Details);
    pick("imPM_DBType", "SQLiteDatabase");
    clickLoginTab(Tab::Existing);
    answerFile(downloaded.NativePath());
    scrollTo("PushButtonImport");
    click("PushButtonImport");
    ASSERT_NO_FATAL_FAILURE(connect());
    EXPECT_THAT(messages(), IsEmpty());
    ASSERT_EQ(imDB::imDBProps->DatabaseType, imDB::isType::SQLite);
    // The copy of a database whose scripts ran here runs them too.
    EXPECT_TRUE(imDB::StoredScriptsRun);
    EXPECT_EQ(imDB::imDBProps->imDBFile.Name(), downloaded.Name());
    EXPECT_NE(imDB::imDBProps->imDBFile, downloaded);

    EXPECT_EQ(records(), onServer);
    EXPECT_EQ(layout(), screens);
    search("%");
    EXPECT_THAT(lists::column(list()), UnorderedElementsAre("Meier", "O'Neil"));
    open("O'Neil");
    EXPECT_EQ(window().imST(labelName)->Text(), "c/o");
    clickTab(*window().imLinkedDataBox1, imModul::event);
    EXPECT_EQ(lists::rowWith(linkedList(), "Pottery"), 0);
}

} // namespace
