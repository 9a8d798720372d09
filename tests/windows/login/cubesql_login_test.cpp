#include "controls/containers/tab_bar.h"
#include "controls/dialogs/progress_windows.h"
#include "controls/fields/lists/list_field.h"
#include "core/app/app.h"
#include "core/app/main_windows.h"
#include "core/db/cubesql/cubesql_backend.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/base/guard.h"
#include "platform/sql/sqlite_database.h"
#include "platform/system/desktop.h"
#include "support/base/paths.h"
#include "support/cubesql/cubesql_double.h"
#include "support/driver_lists.h"
#include "support/program_fixture.h"
#include "support/server_login.h"
#include "windows/link/link_list.h"
#include "windows/link/link_window.h"
#include "windows/links/link.h"
#include "windows/login/login_window.h"
#include "windows/main/main_window.h"
#include "windows/records/module_controller.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/commands/actions.h"

#include <gmock/gmock.h>

#include <QProcess>
#include <QUrlQuery>

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Tab = WindowLoginClass::Tab;

namespace {

// The login window of a started program, filled in for a database on the server double.
class CubeSQLLogin : public ProgramRunner {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startPastFirstSteps());
        server = std::make_unique<CubeSQLDouble>(support::inHome("server"));
        server->addUser("root", "r", true);
        server->addDatabase("courses");
        WindowLoginClass::openForAnotherDatabase();
        settle();
    }

    void TearDown() override
    {
        ProgramRunner::TearDown();
        server.reset();
    }

    void fillIn(const QString& password)
    {
        support::fillInServerLogin({"CubeSQLServer", "127.0.0.1", server->port(), "courses", "root", password});
    }

    // The messages that the login shows until it has ended.
    std::vector<std::string> shownByTheLogin()
    {
        std::vector<std::string> shown;
        EXPECT_TRUE(waitUntil(
            [&] {
                for (const std::string& message : messages())
                    shown.push_back(message);
                return !App().imLoginInProgress && !shown.empty();
            },
            30'000));
        return shown;
    }

    std::unique_ptr<CubeSQLDouble> server;
};

} // namespace

TEST_F(CubeSQLLogin, ADatabaseOnTheServerGetsItsTablesAndOpens)
{
    fillIn("wrong");
    click("PushButtonConnect");
    const auto shown = shownByTheLogin();
    EXPECT_THAT(shown, testing::Contains(HasSubstr("WRONG PASSWORD")));
    EXPECT_FALSE(App().imSessionReady);

    fillIn("r");
    click("PushButtonConnect");
    ASSERT_TRUE(waitUntil([] { return App().imSessionReady; }, 60'000));
    EXPECT_TRUE(imDB::imDatabase.as<imDB_CubeSQL>());
    EXPECT_EQ(imDB::imDatabase->imPermissionLevel(), imPermissions::level::admin);
    SQLiteDatabase stored;
    stored.DatabaseFile = FolderItem(server->folder() + "/courses.sqlite");
    stored.Connect();
    EXPECT_GT(stored.Tables()->RowCount(), 50);
}

TEST_F(CubeSQLLogin, ALayoutTableThatTheServerRefusesIsReportedInTheServersTexts)
{
    server->refusePattern = "^CREATE TABLE IF NOT EXISTS im_screen_fields";
    fillIn("r");
    click("PushButtonConnect");
    const auto shown = shownByTheLogin();
    EXPECT_FALSE(App().imSessionReady);
    EXPECT_THAT(shown, testing::Contains(AllOf(HasSubstr("ERROR in imCreateScreenFieldsTable_AndGetNumRecs\n\n"),
                                               HasSubstr("The server refuses the command."))));
    EXPECT_THAT(shown, testing::Not(testing::Contains(HasSubstr("imDB_SQLITE"))));
}

TEST_F(CubeSQLLogin, TheDatabaseOnTheServerIsMailedAsADownloadedCopy)
{
    QStringList opened;
    desktop::interceptOpening([&](const QString& url) { return (opened << url).size() > 0; });
    const ScopeExit stopIntercepting([] { desktop::interceptOpening({}); });
    fillIn("r");
    click("PushButtonConnect");
    ASSERT_TRUE(waitUntil([] { return App().imSessionReady; }, 60'000));
    imMenuToolbarActions::imFileSendDatabaseByEmail();
    ASSERT_EQ(opened.size(), 1);
    const FolderItem archive = App().vFolderDownload.Child("courses.kvadb.zip");
    EXPECT_EQ(QUrlQuery(QUrl(opened[0])).queryItemValue("attach", QUrl::FullyDecoded), archive.NativePath());
    const FolderItem copy = App().vFolderDownload.Child("courses.kvadb");
    EXPECT_EQ(copy.readAll(), FolderItem(server->folder() + "/courses.sqlite").readAll());
    QProcess python;
    python.start("python3",
                 {"-c", "import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read('courses.kvadb').hex())",
                  archive.NativePath()});
    ASSERT_TRUE(python.waitForFinished());
    EXPECT_EQ(QByteArray::fromHex(python.readAllStandardOutput().trimmed()), copy.readAll());

    // A server that cannot tell of the database, or tells a size below the unknown one (-1), is said so, and nothing
    // is fetched.
    const auto downloadsAsked = [&] { return server->statements().filter(QRegularExpression("^DOWNLOAD ")).size(); };
    const qsizetype asked = downloadsAsked();
    server->refusePattern = "^SHOW DATABASE INFO";
    imMenuToolbarActions::imFileSendDatabaseByEmail();
    EXPECT_THAT(messages(), ElementsAre("ERROR : Cannot Retrieve Database Information!"));
    server->refusePattern.clear();
    server->reportedSize = -2;
    imMenuToolbarActions::imFileSendDatabaseByEmail();
    EXPECT_THAT(messages(), ElementsAre("ERROR : Cannot Retrieve Database Size! (size = -2)"));
    EXPECT_EQ(downloadsAsked(), asked);
    EXPECT_EQ(opened.size(), 1);
    server->reportedSize = -1;
    imMenuToolbarActions::imFileSendDatabaseByEmail();
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(CubeSQLLogin, TheDatabaseOnTheServerIsDownloadedInChunksToALocalFileWholeOrNotAtAll)
{
    // The copy is shown in its folder by a desktop that takes the request.
    desktop::interceptOpening([](const QString&) { return true; });
    const ScopeExit desktopBack([] { desktop::interceptOpening({}); });
    fillIn("r");
    click("PushButtonConnect");
    ASSERT_TRUE(waitUntil([] { return App().imSessionReady; }, 60'000));
    imDB::imDatabase->ExecuteChecked("INSERT INTO im_addresses (LastName) VALUES ('Meier')");
    imDB::imDatabase->Commit();
    server->downloadChunkSize = 4096;
    const FolderItem folder = App().vFolderDownload;
    const auto downloads = [&] {
        QStringList names;
        for (const FolderItem& file : folder.Children())
            names << file.Name();
        return names;
    };
    // The job's window says when it is done, also after a failure.
    const auto download = [&] {
        imMenuToolbarActions::imFileDownloadDatabase();
        const auto window = existingWindow<WindowProgress>();
        EXPECT_TRUE(waitUntil([&] { return window->PushButton1->Caption() == "Done"; }, 60'000));
        const QString said = window->lblText->Text();
        window->Close();
        settle();
        return said;
    };

    // A server that hangs up halfway leaves nothing that could pass for the database.
    server->cutDownloadAfter = 2;
    download();
    const auto saysWhy = AllOf(HasSubstr("CubeSQL chunk reception failed (error "),
                               HasSubstr(").\n\nThe connection to the server broke."));
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("Download failed"), saysWhy)));
    EXPECT_THAT(downloads(), IsEmpty());
    imMenuToolbarActions::imFileSendDatabaseByEmail();
    EXPECT_THAT(messages(), Contains(AllOf(HasSubstr("ERROR receiving download"), saysWhy)));
    EXPECT_THAT(downloads(), IsEmpty());

    server->cutDownloadAfter = -1;
    EXPECT_EQ(download(), "Download is complete!");
    ASSERT_EQ(downloads().size(), 1);
    const FolderItem copy = folder.Child(downloads()[0]);
    EXPECT_TRUE(downloads()[0].startsWith("courses-") && downloads()[0].endsWith(".kvadb"));
    EXPECT_EQ(copy.readAll(), FolderItem(server->folder() + "/courses.sqlite").readAll());
    EXPECT_GT(copy.Length(), 4 * 4096);
    SQLiteDatabase local;
    local.DatabaseFile = copy;
    local.Connect();
    EXPECT_EQ(local.SelectValue("SELECT LastName FROM im_addresses").StringValue(), "Meier");
    // A download that came to its end is not given up.
    EXPECT_EQ(server->transfersAborted(), 0);
}

// The server knows no collation of the program's, and gives names in its plain order, with letters with accents after
// Z: the main list and the linked list put them in the order of the user's language themselves, unless the preferences
// keep the plain order.
TEST_F(CubeSQLLogin, NamesFromTheServerComeInTheOrderOfTheUsersLanguage)
{
    fillIn("r");
    click("PushButtonConnect");
    ASSERT_TRUE(waitUntil([] { return App().imSessionReady; }, 60'000));
    // A first login stores the database's default columns in the personal settings beside the events; a linked list
    // read before they are stored has none, and is read again once they are.
    ASSERT_TRUE(waitUntil([] { return !imDB::SUPRT->WritesWaiting(); }, 60'000));
    for (const char* name : {"Zbinden", "Öztürk", "dell'Acqua", "Ångström", "Oberli", "Aebi"})
        imDB::imDatabase->ExecuteChecked("INSERT INTO im_addresses (LastName, FirstName, Linkbox) VALUES (?, ?, ?)",
                                         {name, "B", name});
    imDB::imDatabase->ExecuteChecked(
        "INSERT INTO im_addresses (LastName, FirstName, Linkbox) VALUES ('oberli', 'A', 'oberli, A')");
    imDB::imDatabase->ExecuteChecked("INSERT INTO im_events (Title, Linkbox) VALUES ('Course', 'Course')");
    imDB::imDatabase->ExecuteChecked("INSERT INTO im_link_adr_evt (id_adr, id_evt) SELECT id, 1 FROM im_addresses");
    imDB::imDatabase->Commit();
    const auto addresses = imDB::moduleControllers[imModul::address]->pListBox();
    const auto listAll = [&] {
        imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("%");
        return lists::column(addresses, 0);
    };
    const auto linked = [] {
        imMenuToolbarActions::imViewModul(imModul::event);
        Main::WindowMain->imLinkedDataBox1->imSetActiveModul(imModul::address);
        imLink::imLinkedDataboxFillList(imModul::event, imModul::address, "1");
        const auto names = lists::column(imDB::moduleControllers[imModul::event]->pLinkedListBox(), 0);
        imMenuToolbarActions::imViewModul(imModul::address);
        return names;
    };

    imMenuToolbarActions::imSwitchDetailAndListView();
    // Case counts for nothing, and the first names order the rest.
    EXPECT_THAT(listAll(), ElementsAre("Aebi", "Ångström", "dell'Acqua", "oberli", "Oberli", "Öztürk", "Zbinden"));
    // The linked list goes by the texts shown for the records.
    EXPECT_THAT(linked(), ElementsAre("Aebi", "Ångström", "dell'Acqua", "Oberli", "oberli", "Öztürk", "Zbinden"));
    // So do the records that the link window finds, which the empty list of links between addresses offers to look
    // for; Return looks for all.
    addresses->SelectAll();
    choose("EditRegister");
    const auto& window = *Main::WindowLink;
    click(window.imLinkTabBar, window.imLinkTabBar->tabBounds(moduleInfo(imModul::address).index).center());
    type("\n");
    EXPECT_THAT(lists::column(window.imLinkListB->imGetVisibleListbox(), imLinkList::kTextColumn),
                ElementsAre("Aebi", "Ångström", "dell'Acqua", "Oberli", "oberli, A", "Öztürk", "Zbinden"));
    click("imLinkPushButtonCancel");

    imDB::SUPRT->DoQuickSort = true;
    EXPECT_THAT(listAll(), ElementsAre("Aebi", "Oberli", "Zbinden", "dell'Acqua", "oberli", "Ångström", "Öztürk"));
    EXPECT_THAT(linked(), ElementsAre("Aebi", "Oberli", "Zbinden", "dell'Acqua", "oberli", "Ångström", "Öztürk"));
}
