/*
 * Drives the login window of a started program against a MySQL test server and compares what the
 * window says with what the server then holds. SetUp opens the login window; a test then fills in
 * the scratch database, or opens a link file that names it, leaves the answer to the expected
 * question ready and presses a button. The answer has to be ready first, because the question
 * comes up while the click is being handled. A login is finished when App().imSessionReady turns
 * true, and imDB::imDatabase is used after that. The server's state is read through
 * scratch().connect(), apart from the program's own session, so it can also be checked when no
 * login succeeded.
 */
#include "core/app/app.h"
#include "core/app/link_file.h"
#include "core/app/main_windows.h"
#include "core/db/mysql/mysql_backend.h"
#include "core/db/mysql_fixture.h"
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/cipher.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/base/formats/encoding.h"
#include "platform/base/formats/json.h"
#include "platform/base/guard.h"
#include "platform/sql/sqlite_database.h"
#include "platform/system/desktop.h"
#include "platform/ui/ui.h"
#include "support/base/paths.h"
#include "support/failing_statement.h"
#include "support/linked_heading.h"
#include "support/personal_commit.h"
#include "support/program_fixture.h"
#include "support/server_login.h"
#include "windows/login/connection_form.h"
#include "windows/login/credentials_form.h"
#include "windows/login/database_list.h"
#include "windows/login/login_window.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/commands/actions.h"

#include <gmock/gmock.h>

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using Tab = WindowLoginClass::Tab;

namespace {

// The login window of a started program, filled in for a database on the test server.
class ServerLogin : public support::WithMySQLServer<ProgramRunner> {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test's body is not run, but GoogleTest still calls
        // TearDown.
        if (!takeServer())
            GTEST_SKIP();
        // A fatal failure inside a helper ends just the helper; the macro makes it end SetUp as
        // well, so that no login window is opened on a program that did not start.
        ASSERT_NO_FATAL_FAILURE(startPastFirstSteps());
        WindowLoginClass::openForAnotherDatabase();
        settle();
    }

    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, hence the question. Roles belong to the whole
        // MySQL server and not to one database, so they are dropped by the scratch database's
        // name, and before the base class ends the fixture.
        if (hasServer())
            dropGroupRoles(server(), scratch().name());
        ProgramRunner::TearDown();
    }

    // The password is the one value a test chooses: the right one for a login, or the right one
    // with an "x" behind it for a refusal. Everything else names the scratch database.
    void fillIn(const QString& password)
    {
        support::fillInServerLogin(
            {"MySQL Server", server().host, server().port, scratch().name(), server().user, password});
    }

    // Counts with the scratch's own login, so it gives 0 for an untouched database even while the
    // program has no session or was refused.
    qint64 tablesOnTheServer() const { return scratch().connect()->Tables()->RowCount(); }
};

} // namespace

TEST_F(ServerLogin, AnEmptyDatabaseGetsItsTablesOnceTheUserAgreesAndThenOpens)
{
    fillIn(server().password);
    // The server's fields are taken without the blanks around them; the prefix's are pasted, since typing refuses them.
    type("imTF_Host", " " + server().host + " ");
    // " im " has to come out as "im_": the blanks go and the underscore is added, as the
    // question's text and the table name im_addresses below show.
    Main::WindowLogin->imCONN->imTF_Prefix->SetText(" im ");
    answer("Create tables");
    click("PushButtonConnect");
    // The session may become ready after the click has returned. The wait allows 60 seconds for
    // making the tables, and it is an ASSERT because the lines below use the open database.
    ASSERT_TRUE(waitUntil([] { return App().imSessionReady; }, 60'000));
    // ElementsAre with one matcher also demands that this was the sole message: a second question
    // or an error would fail here.
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("Create Kalvora Pro tables and default data in " +
                                                        scratch().name().toStdString()),
                                              HasSubstr("127.0.0.1 · im_\nIf an error occurs"))));
    EXPECT_TRUE(imDB::imDatabase.as<imDB_MySQL>());
    // A lower bound, so that a table added to the layout does not break the test.
    EXPECT_GT(tablesOnTheServer(), 50);
    EXPECT_EQ(imDB::imPermit->CurrentUserLevel(), imPermissions::level::admin);

    imDB::imDatabase->ExecuteChecked("INSERT INTO im_addresses (LastName) VALUES ('Meier')");
    // The next line reads through another connection, which sees the row once it is committed.
    imDB::imDatabase->Commit();
    EXPECT_EQ(scratch().connect()->SelectValue("SELECT LastName FROM im_addresses").StringValue(), "Meier");
    // The administrator's login gave the server the triggers that name what another client writes.
    const auto another = scratch().connect();
    // Neither statement names Linkbox, so its value comes from the triggers. The insert and the
    // update are both needed to get "Neumann-Vogt, Nora"; Meier has no first name and therefore no
    // comma.
    another->ExecuteSQL("INSERT INTO im_addresses (LastName, FirstName) VALUES ('Neumann', 'Nora')");
    another->ExecuteSQL("UPDATE im_addresses SET LastName='Neumann-Vogt' WHERE LastName='Neumann'");
    EXPECT_EQ(
        another->SelectValue("SELECT GROUP_CONCAT(Linkbox ORDER BY id SEPARATOR '|') FROM im_addresses").StringValue(),
        "Meier|Neumann-Vogt, Nora");

    // A copy of the database arrives in the download folder as a local database file, and nothing else does; it is
    // shown in its folder by a desktop that takes the request.
    desktop::interceptOpening([](const QString&) { return true; });
    // An ASSERT below returns early from the test; the guard takes the interception away on that
    // path too.
    const ScopeExit desktopBack([] { desktop::interceptOpening({}); });
    imMenuToolbarActions::imFileDownloadDatabase();
    const FolderItem downloaded = support::awaitDownloadedDatabase();
    ASSERT_TRUE(downloaded);
    // Opened as a plain SQLite file rather than through the program's backend. The tables keep the
    // server's prefix in the copy, so the query names im_addresses.
    SQLiteDatabase copy;
    copy.DatabaseFile = downloaded;
    copy.Connect();
    EXPECT_EQ(copy.SelectValue("SELECT LastName FROM im_addresses").StringValue(), "Meier");
}

// The linked list below the main list shows its columns on a database just set up on the server, without a record
// chosen first.
TEST_F(ServerLogin, ANewDatabaseShowsTheLinkedListsColumnsOnceItsDefaultsAreCopied)
{
    fillIn(server().password);
    answer("Create tables");
    click("PushButtonConnect");
    ASSERT_TRUE(waitUntil([] { return App().imSessionReady; }, 60'000));
    ASSERT_TRUE(imDB::imDatabase.as<imDB_MySQL>());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Create Kalvora Pro tables")));
    EXPECT_THAT(linkedListHeading().toStdString(), testing::StartsWith("heading: Last name,First name"));
}

// The wrapping of an earlier version, which anybody who has the file can change: a key stream without nonce or seal.
QString wrappedInTheFirstForm(const QString& text)
{
    // The text, the key and the end mark are joined and enciphered as one run, then written as
    // Base64 in lines of MIME length. The link file test uses this twice: for the password alone,
    // and for the whole JSON text that already contains the wrapped password.
    const QString key = im::CryptoKey();
    return QString::fromLatin1(
        encoding::toBase64(im::RC4(text.toUtf8() + key.toUtf8() + "#kvp-end", key), encoding::kMimeLineLength));
}

TEST_F(ServerLogin, ALinkFileOfTheFirstFormConnectsOnlyWhenAskedAndIsThenWrittenSealed)
{
    JSONItem settings;
    // The port is stored as text, as it is compared again after the file has been rewritten. The
    // prefix is given in its finished form, with the underscore.
    const std::pair<const char*, QString> members[] = {{"DatabaseName", scratch().name()},
                                                       {"DBTypeName", "MySQL Server"},
                                                       {"Host", server().host},
                                                       {"Port", QString::number(server().port)},
                                                       {"DataSource", ""},
                                                       {"UserName", server().user},
                                                       {"Password", wrappedInTheFirstForm(server().password)},
                                                       {"Prefix", "im_"}};
    for (const auto& [name, value] : members)
        settings.SetValue(name, value);
    const FolderItem link(support::inHome("Team.kvadblink"));
    link.writeText(wrappedInTheFirstForm(settings.ToString()));

    // "Login automatically" is on and the form complete, yet nothing connects: the login window shows the server.
    app->open(link);
    settle();
    // ElementsAre without arguments matches an empty list: opening the link asked nothing and
    // reported nothing.
    EXPECT_THAT(messages(), ElementsAre());
    EXPECT_FALSE(App().imSessionReady);
    ASSERT_TRUE(Main::WindowLogin && Main::WindowLogin->Visible());
    EXPECT_TRUE(find("imTF_Host")->Visible());
    EXPECT_EQ(Main::WindowLogin->imCONN->imTF_Host->Text(), server().host);
    // Taken before Connect is pressed, so it shows that opening the file alone made no table.
    EXPECT_EQ(tablesOnTheServer(), 0);

    answer("Create tables");
    click("PushButtonConnect");
    ASSERT_TRUE(waitUntil([] { return App().imSessionReady; }, 60'000));
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Create Kalvora Pro tables")));
    // The successful login rewrote the same file. Its new start tells the sealed form, and
    // LinkFile::read then has to give back the six values that the old form held.
    EXPECT_TRUE(link.readText().startsWith("kv2:"));
    const LinkFile sealed = LinkFile::read(link);
    EXPECT_TRUE(sealed.isSealed);
    EXPECT_EQ(
        QStringList({sealed.host, sealed.port, sealed.databaseName, sealed.prefix, sealed.userName, sealed.password}),
        QStringList({server().host, QString::number(server().port), scratch().name(), "im_", server().user,
                     server().password}));
}

TEST_F(ServerLogin, DecliningTheTablesLeavesTheServerUntouched)
{
    fillIn(server().password);
    answer("Cancel");
    click("PushButtonConnect");
    // No wait is needed: the question was asked and declined before the click returned.
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Create Kalvora Pro tables")));
    EXPECT_FALSE(App().imSessionReady);
    EXPECT_EQ(tablesOnTheServer(), 0);
    ASSERT_TRUE(Main::WindowLogin);
    EXPECT_TRUE(Main::WindowLogin->Visible());
}

TEST_F(ServerLogin, AWrongPasswordSaysSoAndConnectsNothing)
{
    fillIn(server().password + "x");
    click("PushButtonConnect");
    EXPECT_FALSE(App().imSessionReady);
    // Contains rather than ElementsAre: the refusal has to be among the messages, whatever else is
    // told with it.
    EXPECT_THAT(messages(), Contains(HasSubstr(imStrings::imDBUILoginFailed().toStdString())));
    EXPECT_EQ(tablesOnTheServer(), 0);
}

TEST_F(ServerLogin, NewOnAServerThatRefusedTheLoginSaysWhy)
{
    fillIn(server().password + "x");
    click("PushButtonNew");
    // A refused login says nothing about the user's rights, so the message must give the refusal
    // as the reason and not the lack of administrator rights.
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr(imStrings::imDBUILoginFailed().toStdString()),
                                              Not(HasSubstr(imStrings::imDBUINewDatabaseNeedsAdmin().toStdString())))));
}

TEST_F(ServerLogin, TheServersDatabasesAreListedAndAnAdministratorMayMakeOne)
{
    fillIn(server().password);
    // Showing the tab is enough to list the databases with the login from the form; Connect is not
    // pressed in this test.
    Main::WindowLogin->showTab(Tab::Existing);
    const auto list = find<DesktopListBox>("imListboxExistingDB");
    QStringList names;
    for (int row = 0; row < list->RowCount(); ++row)
        names << list->CellTextAt(row, 0);
    EXPECT_TRUE(names.contains(scratch().name())) << names.join(',').toStdString();
    // MySQL's own system database exists on the server but is not offered.
    EXPECT_FALSE(names.contains("mysql"));
    EXPECT_TRUE(find("PushButtonNew")->Enabled());
    EXPECT_FALSE(find("PushButtonImport")->Visible());

    // Derived from the scratch name, so that it belongs to this run's database.
    const QString made = scratch().name() + "_new";
    // Registered before the click on New, which opens the window that it answers.
    answerWindow([=] {
        type("TextField1", made);
        click("PushButtonOK");
    });
    click("PushButtonNew");
    EXPECT_EQ(list->CellTextAt(list->SelectedRowIndex(), 0), made);
    EXPECT_EQ(Main::WindowLogin->imCONN->imTF_DatabaseName->Text(), made);
    // The new database is a second one beside the scratch database, so the test drops it itself.
    server().connect()->ExecuteSQL("DROP DATABASE " + imDB_MySQL::SchemaName(made));
}

namespace {

// A connection that the server drops while the layout's rows are written, after every table change of the layout
// change has run: what the server holds afterwards is what a program killed there leaves.
class DroppedAtTheLayoutsRows : public MySQLDatabase {
protected:
    // Passes statements through until the one that writes the layout's rows. MySQL commits a table
    // change at once, so the columns added before stay, while the connection ends before the rows
    // are written. If that statement's wording changes, nothing is dropped here and the
    // EXPECT_FALSE on MigrateLayout fails.
    Ref<RowSet> run(const QString& sql, const QVariantList& values, const RowVisitor& visit) override
    {
        if (sql.startsWith("UPDATE `im_screen_fields` o JOIN")) {
            Close();
            // 2013 is the MySQL client's code for a connection lost during a query.
            throw DatabaseException("Lost connection to server during query", 2013);
        }
        return MySQLDatabase::run(sql, values, visit);
    }
};

} // namespace

TEST_F(ServerLogin, TheLoginOfAnAdministratorTakesBackALayoutChangeThatWasCutOff)
{
    {
        // Gives the scratch database its im_ tables over an ordinary connection, before the
        // connection maker is exchanged.
        imDB_MySQL setUp;
        setUp.TablePrefix = "im_";
        ASSERT_TRUE(setUp.OpenSession(serverSettings(server(), scratch().name())));
        ASSERT_TRUE(setUp.PrepareLogin(true)) << setUp.ErrorMessage().toStdString();
    }
    const FolderItem backups(support::inHome("backups"));
    backups.CreateFolder();
    App().vFolderBackup = backups;
    // The previous maker is kept and put back before the login below; otherwise the program would
    // log in over the dropping connection as well.
    const auto maker = imDB_MySQL::setConnectionMaker([] { return makeRef<DroppedAtTheLayoutsRows>(); });
    {
        imDB_MySQL cutOff;
        cutOff.TablePrefix = "im_";
        ASSERT_TRUE(cutOff.OpenSession(serverSettings(server(), scratch().name())));
        const auto working = workingLayoutOf(cutOff);
        // One new field makes the change one column long: type 'text' on table addresses becomes
        // `CutOff` LONGTEXT on im_addresses, which the login's message names later.
        working->ExecuteSQL("INSERT INTO screen_fields (GUID, Modul, DBTableName, DBFieldName, DBFieldType, "
                            "ScreenFieldName, ControlType, WindowName) VALUES ('T-CUT', 'address', 'addresses', "
                            "'CutOff', 'text', 'imTF_CutOff', 'text', 'WindowMain')");
        EXPECT_FALSE(cutOff.MigrateLayout(*working, {}, {}, false));
        EXPECT_THAT(cutOff.ErrorMessage().toStdString(), HasSubstr("Check the backup"));
    }
    imDB_MySQL::setConnectionMaker(maker);
    const auto columnIsThere = [this] {
        return scratch()
                   .connect()
                   ->SelectSQL("SELECT 1 FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE() AND "
                               "TABLE_NAME='im_addresses' AND COLUMN_NAME='CutOff'")
                   ->RowCount() > 0;
    };
    // Shows that the column did reach the server. Without this, its absence at the end would prove
    // nothing.
    ASSERT_TRUE(columnIsThere());
    // Reading the messages empties the list, so that what is checked below comes from the login.
    messages();

    fillIn(server().password);
    answer("Don't run scripts");
    click("PushButtonConnect");
    ASSERT_TRUE(waitUntil([] { return App().imSessionReady; }, 60'000));
    EXPECT_THAT(messages(), Contains(AllOf(HasSubstr("was cut off before it ended"),
                                           HasSubstr("`im_addresses` ADD COLUMN `CutOff` LONGTEXT"))));
    // The login removed the column although the answer was not to run the scripts.
    EXPECT_FALSE(columnIsThere());
}

// A history that the file refuses to give up shows again the server of the last login, with its kind, port and user,
// beside the local database of the login before, and the server takes the login again.
TEST_F(ServerLogin, AServerConnectionThatCannotBeForgottenIsShownAsStored)
{
    fillIn(server().password);
    answer("Create tables");
    click("PushButtonConnect");
    ASSERT_TRUE(waitUntil([] { return App().imSessionReady; }, 60'000));
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Create Kalvora Pro tables")));
    WindowLoginClass::openForAnotherDatabase();
    settle();
    // Goes through Main::WindowLogin on each call, so the same function reads the form before and
    // after the history is to be cleared.
    const auto form = [] {
        const imConnections& shown = *Main::WindowLogin->imCONN;
        return QStringList{shown.imTF_Host->Text(), shown.imTF_Port->Text(), shown.imTF_DatabaseName->Text(),
                           Main::WindowLogin->imPW->imTF_UserName->Text()};
    };
    const QStringList stored = form();
    ASSERT_EQ(stored, (QStringList{server().host, QString::number(server().port), scratch().name(), server().user}));
    Main::WindowLogin->showTab(Tab::Recent);
    const QStringList recent = imDB::SUPRT->GetPreviousDBConnections();
    ASSERT_FALSE(recent[1].isEmpty()) << "the local database of the first login";
    // The login's save of the settings waits for the write before it, and on a busy disk it would be made while the
    // deletion is refused: only the deletion's statements are refused.
    WhileThePersonalSettingsAreCommitted::awaitWrites();
    // With no write left waiting, the statement refused in the block below can only be the
    // deletion's own.
    ASSERT_FALSE(imDB::SUPRT->WritesWaiting());
    {
        const FailingStatement failure(*imDB::SUPRT->SupportDB, FailingStatement::kEvery, "DELETE FROM settings");
        choose("FileHistoryClear");
        // Waiting inside the block matters: the refusal lasts as long as `failure` lives, and the
        // deletion has to be tried before that ends.
        WhileThePersonalSettingsAreCommitted::awaitWrites();
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Could not clear connection history")));
    EXPECT_EQ(imDB::SUPRT->GetPreviousDBConnections(), recent);
    EXPECT_EQ(Main::WindowLogin->imCONN->kind(), imDB::isType::MySQL);
    EXPECT_EQ(form(), stored);
    Main::WindowLogin->showTab(Tab::Details);
    // The comparison covers host, port, database and user; the password is typed again for the new
    // login.
    type("imTF_Password", server().password);
    click("PushButtonConnect");
    EXPECT_TRUE(waitUntil([] { return App().imSessionReady; }, 60'000));
    EXPECT_TRUE(imDB::imDatabase.as<imDB_MySQL>());
}
