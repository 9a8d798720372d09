// A team shares one database on the test's MariaDB server: the administrator makes it from the login window and gives
// each group a member, who logs in over TLS and works there as on a local file, each as far as the group allows; two
// members work at once, each in a program of her own.
#include "journey.h"

#include "controls/containers/panel_box.h"
#include "controls/containers/tab_bar.h"
#include "controls/dialogs/notices/first_steps.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/db/mysql_fixture.h"
#include "core/db/session/session.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/text/text_controls.h"
#include "support/base/silent_link.h"
#include "support/server_login.h"
#include "windows/link/link_list.h"
#include "windows/link/link_window.h"
#include "windows/links/link_controller.h"
#include "windows/login/connection_form.h"
#include "windows/login/login_window.h"
#include "windows/main/main_window.h"
#include "windows/preferences/preferences_fixture.h"
#include "windows/records/module_controller.h"
#include "windows/script/manager_window/script_manager_window.h"
#include "windows/shell/commands/actions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

namespace {

using Tab = WindowLoginClass::Tab;
using testing::Not;
using testing::StartsWith;

// A member of the team in the program, on the test's server.
class ServerUser : public Journey {
protected:
    void SetUp() override
    {
        m_server = support::requireMySQLServer();
        if (!m_server)
            GTEST_SKIP();
        Journey::SetUp();
    }

    // At `port`, where it is not the server's own.
    void fillInLogin(const QString& user, const QString& password, int port = 0)
    {
        if (!Main::WindowLogin || !Main::WindowLogin->Visible())
            WindowLoginClass::openForAnotherDatabase();
        settle();
        support::fillInServerLogin(
            {"MySQL Server", m_server->host, port ? port : m_server->port, database, user, password});
    }

    void logIn(const QString& user, const QString& password = kPassword, int port = 0)
    {
        fillInLogin(user, password, port);
        scrollTo("PushButtonConnect");
        click("PushButtonConnect");
        ASSERT_TRUE(waitUntil([] { return App().imSessionReady && Main::WindowMain; }, 60'000));
        EXPECT_EQ(imDB::imDBProps->UserName, user);
        EXPECT_THAT(value("SHOW SESSION STATUS LIKE 'Ssl_cipher'").StringValue().toStdString(), Not(IsEmpty()));
    }

    static constexpr char kPassword[] = "Team-2468";
    std::optional<support::MySQLServer> m_server;
    QString database;
};

// Another member of the team, in a program of her own: this test program run again for one step of the team's
// journey, which the environment names.
class TeamMember : public ServerUser {
public:
    static constexpr char kStep[] = "KALVORA_TEST_TEAM_MEMBER";
    static constexpr char kChangesACity[] = "TeamMember.DISABLED_ChangesTheCityOfAPerson";

    // Runs the step as that member, while this program goes on, and gives the member's exit code and output.
    static std::pair<int, QString> run(const char* step, const QStringList& arguments)
    {
        QProcess member;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kStep, arguments.join(u'|'));
        member.setProcessEnvironment(environment);
        member.setProcessChannelMode(QProcess::MergedChannels);
        member.start(QCoreApplication::applicationFilePath(),
                     {"--gtest_also_run_disabled_tests", QString("--gtest_filter=") + step});
        if (!waitUntil([&] { return member.state() == QProcess::NotRunning; }, 120'000))
            member.kill();
        member.waitForFinished();
        return {member.exitStatus() == QProcess::NormalExit ? member.exitCode() : -1,
                QString::fromUtf8(member.readAll())};
    }

protected:
    void SetUp() override
    {
        ServerUser::SetUp();
        step = qEnvironmentVariable(kStep).split(u'|');
        if (!IsSkipped() && step.size() < 2)
            GTEST_SKIP() << "a step of the team's journey, run by it";
        database = step.value(0);
    }

    QStringList step;
};

// As a superuser: opens the person by her last name and moves her to another city.
TEST_F(TeamMember, DISABLED_ChangesTheCityOfAPerson)
{
    ASSERT_EQ(step.size(), 4);
    // Her first login to the team's database asks whether its scripts may run on her computer: her team wrote them.
    answer("Run scripts");
    logIn(step[1]);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Run the scripts of \"" + database.toStdString() + "\"?")));
    EXPECT_EQ(imDB::imPermit->CurrentUserLevel(), imPermissions::level::superuser);
    search(step[2]);
    open(step[2]);
    command(Qt::Key_M);
    type("imTF_adr_City", step[3]);
    command(Qt::Key_S);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_FALSE(imUI::isEditingRecord());
}

class ServerJourney : public ServerUser {
protected:
    void SetUp() override
    {
        ServerUser::SetUp();
        if (IsSkipped())
            return;
        const QString suffix = QString::number(QRandomGenerator::global()->generate() % 1'000'000);
        database = "kalvora_team" + suffix;
        for (const char* group : {"admin", "superuser", "user", "guest"})
            members[group] = "kt_" + QString(group).left(5) + suffix;
    }

    void TearDown() override
    {
        // The program ends first, with its sessions in the database.
        stop();
        if (m_server) {
            const auto root = m_server->connect();
            for (const QString& name : members)
                root->ExecuteSQL("DROP USER IF EXISTS " + imDB_MySQL::AccountLiteral(name) + "@'%'");
            dropGroupRoles(*m_server, database);
            // On a loaded machine the server may leave the copy of a table's trigger file that it keeps while it
            // makes the table's triggers ("im_links.TRG-"), which its DROP DATABASE does not know: the folder
            // would stay, and the drop fail with "Directory not empty".
            const QDir folder(root->SelectValue("SELECT @@datadir").StringValue() + u'/' + database);
            for (const QString& copy : folder.entryList({"*.TRG-"}, QDir::Files))
                QFile::remove(folder.filePath(copy));
            root->ExecuteSQL("DROP DATABASE IF EXISTS " + imDB_MySQL::SchemaName(database));
        }
        Journey::TearDown();
    }

    // Logs in as the server's administrator to a new database, at `port` where it is not the server's own.
    void logInToANewDatabase(int port = 0)
    {
        m_server->connect()->ExecuteSQL("CREATE DATABASE " + imDB_MySQL::SchemaName(database) +
                                        " CHARACTER SET utf8mb4");
        answer("Create tables");
        logIn(m_server->user, m_server->password, port);
        messages();
    }

    // The server behind `link` stops while a record is being changed or made: each save says that it does not answer
    // yet, and the main window's next look at the connection leaves the session and what was typed on screen. Then
    // the server starts again.
    // Saves by Ctrl+S, or by `save` where one is given, as the registration window's button does.
    void keepWhatIsTypedWhileTheServerIsAway(SilentLink& link, const char* field, const QString& typed,
                                             const std::function<void()>& save = {})
    {
        link.stopServer();
        const auto away = AllOf(HasSubstr("Save failed."), HasSubstr("The server does not answer yet"));
        const auto saveNow = [&] { save ? save() : command(Qt::Key_S); };
        saveNow();
        EXPECT_THAT(messages(), ElementsAre(away));
        saveNow();
        EXPECT_THAT(messages(), ElementsAre(away));
        // A tick of the watch, as comes every few seconds.
        Main::WindowMain->TimerConnection.Action();
        settle();
        EXPECT_THAT(messages(), IsEmpty());
        ASSERT_TRUE(App().windows().hasMain());
        EXPECT_TRUE(imUI::isEditingRecordOrLink());
        EXPECT_EQ(find<DesktopTextField>(field)->Text(), typed);
        link.startServer();
    }

    // A list's read that meets the server away, as a search or a refresh of the main window makes; its end of the
    // session, which it posts, has been carried out or let go of on return.
    static void readAListWhileTheServerIsAway()
    {
        imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("%");
        settle();
    }

    // Opens a person of Bern and types Basel as her city.
    void beginToChangeACity(int port = 0)
    {
        logInToANewDatabase(port);
        addPerson("Anna", "Meier", "Bern");
        search("Meier");
        open("Meier");
        command(Qt::Key_M);
        type("imTF_adr_City", "Basel");
    }

    // As beginToChangeACity, then has the server end the session. Gives the number that the server gave the session.
    qint64 cutTheSessionWhileACityIsChanged()
    {
        beginToChangeACity();
        const qint64 session = value("SELECT CONNECTION_ID()").IntegerValue();
        m_server->connect()->ExecuteSQL(QString("KILL CONNECTION %1").arg(session));
        return session;
    }

    // Logs in at `port` to a new database, which gets Anna Meier and the course Pottery.
    void addAPersonAndACourse(int port)
    {
        logInToANewDatabase(port);
        addPerson("Anna", "Meier", "Bern");
        command(Qt::Key_2);
        command(Qt::Key_I);
        fillIn({{"imTF_evt_Title", "Pottery"}});
        command(Qt::Key_S);
    }

    QMap<QString, QString> members;
};

TEST_F(ServerJourney, ATeamWorksInOneDatabaseOnTheServer)
{
    // The administrator makes the database on the login window's list, and its tables once asked.
    fillInLogin(m_server->user, m_server->password);
    Main::WindowLogin->showTab(Tab::Existing);
    answerWindow([this] {
        type("TextField1", database);
        click("PushButtonOK");
    });
    scrollTo("PushButtonNew");
    click("PushButtonNew");
    ASSERT_EQ(Main::WindowLogin->imCONN->imTF_DatabaseName->Text(), database) << testing::PrintToString(messages());
    answer("Create tables");
    logIn(m_server->user, m_server->password);
    EXPECT_THAT(messages(),
                Contains(HasSubstr("Create Kalvora Pro tables and default data in " + database.toStdString())));
    EXPECT_EQ(imDB::imPermit->CurrentUserLevel(), imPermissions::level::admin);

    // A member for each group, made on the Logins page.
    openPreferences(WindowSettings::kUserPage);
    clickPreferencesTab("LOGINS");
    for (const char* group : {"admin", "superuser", "user", "guest"}) {
        lists::clickCell("Login_lbGroups", lists::rowWith("Login_lbGroups", database + "_" + group));
        type("Login_tfNewUserName", members[group]);
        type("Login_tfPassword", kPassword);
        click("Login_pbNewUserAdd");
        ASSERT_THAT(messages(), IsEmpty()) << group;
    }
    press(Qt::Key_Escape);

    // A user of the user group enters people; the records carry the login that stored them.
    logIn(members["user"]);
    EXPECT_EQ(imDB::imPermit->CurrentUserLevel(), imPermissions::level::user);
    addPerson("Anna", "Meier", "Bern");
    addPerson("Ben", "O'Neil", "Zürich");
    EXPECT_THAT(rows("SELECT LastName, City, LastEditedBy FROM im_addresses ORDER BY id"),
                ElementsAre("Meier|Bern|" + members["user"], "O'Neil|Zürich|" + members["user"]));
    search("zür");
    EXPECT_EQ(list()->RowCount(), 1);

    // She enters a course and registers Anna for it through the link box.
    command(Qt::Key_2);
    command(Qt::Key_I);
    fillIn({{"imTF_evt_Title", "Pottery"}, {"imTF_evt_Places", "12"}});
    command(Qt::Key_S);
    ASSERT_NO_FATAL_FAILURE(registerThroughLinkBox("pott", "Pottery", "Meier"));
    EXPECT_THAT(rows("SELECT a.LastName, e.Title FROM im_link_adr_evt l JOIN im_addresses a ON a.id = l.id_adr "
                     "JOIN im_events e ON e.id = l.id_evt"),
                ElementsAre("Meier|Pottery"));
    // The course's registrations are listed from the server as well.
    const QString course = value("SELECT id FROM im_events").StringValue();
    EXPECT_EQ(imDB::linkController(imModul::event, imModul::address)->FillListbox(course, imModul::event), 1);

    // She files Anna into a folder she makes, and gives her record a letter.
    ASSERT_NO_FATAL_FAILURE(showTagPane());
    answerWindow([] {
        type("Members");
        click("Add");
    });
    chooseAt(Target(folders()), "MenuKeywordAdd");
    ASSERT_THAT(trees::rows(folders()), ElementsAre("MEMBERS"));
    search("Meier");
    answerWindow([] { click("Continue"); });
    drags::dragAndDrop(row("Meier"), trees::node(folders(), "MEMBERS"));
    ASSERT_TRUE(waitUntil([] { return exists("Done"); }, 20'000));
    click("Done");
    EXPECT_THAT(rows("SELECT a.LastName FROM im_key_adr k JOIN im_addresses a ON a.id = k.adr_id"),
                ElementsAre("Meier"));
    const FolderItem letter(support::inHome("Anmeldung für Töpfern.pdf"));
    letter.writeAll("%PDF-1.4 a letter");
    open("Meier");
    command(Qt::Key_M);
    const auto pages = find<imPanelBox>("imPanelBox_adr_Pages")->imTabBar1;
    click(pages, pages->tabBounds(pages->imGetTabIndex("Files")).center());
    ASSERT_TRUE(drags::dropFiles(inView("imFB_adr_Attachments"), {letter.NativePath()}));
    command(Qt::Key_S);
    EXPECT_THAT(rows("SELECT FileName, LENGTH(File) > 0 FROM im_files"), ElementsAre("Anmeldung für Töpfern.pdf|1"));
    click(pages, pages->tabBounds(0).center());

    // While she edits Anna's record, a superuser in a program of her own stores it: her save is refused with whose
    // change it met, and she is shown what was stored.
    search("%");
    open("Meier");
    command(Qt::Key_M);
    type("imTF_adr_City", "Basel");
    const auto [exitCode, output] =
        TeamMember::run(TeamMember::kChangesACity, {database, members["superuser"], "Meier", "Chur"});
    ASSERT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_THAT(rows("SELECT City, LastEditedBy FROM im_addresses WHERE LastName='Meier'"),
                ElementsAre("Chur|" + members["superuser"]));
    EXPECT_TRUE(imUI::isEditingRecord());
    command(Qt::Key_S);
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("WARNING : Your record has not been saved!"),
                                              HasSubstr("by user : " + members["superuser"].toStdString()))));
    EXPECT_THAT(rows("SELECT City FROM im_addresses WHERE LastName='Meier'"), ElementsAre("Chur"));
    EXPECT_EQ(find<DesktopTextField>("imTF_adr_City")->Text(), "Chur");

    // What the program offers on Anna's record: to her every change, to a guest none.
    const auto changesOffered = [] {
        search("Meier");
        open("Meier");
        QStringList offered;
        for (const char* item : {"EditModify", "EditInsertNew", "EditDelete"})
            if (canChoose(item))
                offered << item;
        return offered;
    };
    EXPECT_THAT(changesOffered(), ElementsAre("EditModify", "EditInsertNew", "EditDelete"));

    // A guest reads, and may change nothing: the keys of an edit or a new record do nothing, and the server refuses
    // what the group may not do.
    logIn(members["guest"]);
    EXPECT_EQ(imDB::imPermit->CurrentUserLevel(), imPermissions::level::guest);
    EXPECT_EQ(count("im_addresses"), 2);
    EXPECT_THAT(changesOffered(), IsEmpty());
    command(Qt::Key_M);
    command(Qt::Key_I);
    EXPECT_FALSE(imUI::isEditingRecord());
    EXPECT_THROW(execute("UPDATE im_addresses SET City='X'"), DatabaseException);
    EXPECT_THAT(rows("SELECT City FROM im_addresses ORDER BY id"), ElementsAre("Chur", "Zürich"));

    // The administrator of the database renames a column of the layout: the table follows and keeps every row, and a
    // backup of the database was written before.
    logIn(members["admin"]);
    EXPECT_EQ(imDB::imPermit->CurrentUserLevel(), imPermissions::level::dbadmin);
    const QStringList before = rows("SELECT id, FirstName, LastName, City FROM im_addresses ORDER BY id");
    const FolderItem file = exportChangedLayout("UPDATE screen_fields SET DBFieldName = 'Town', Caption = 'Town' "
                                                "WHERE ScreenFieldName = 'imTF_adr_City'");
    // A changed script in the file is asked about before it can run; the administrator wrote it. A label of the
    // file reads otherwise too.
    {
        SQLiteDatabase layout;
        layout.DatabaseFile = file;
        layout.Connect();
        layout.ExecuteSQL("UPDATE scripts SET ScriptCode = ScriptCode || ? WHERE ScriptName = 'Next invoice number'",
                          {"\n' Checked by the team"});
        layout.ExecuteSQL("UPDATE screen_fields SET Caption = 'Organisation L' "
                          "WHERE ScreenFieldName = 'imST_adr_Organisation'");
    }
    ASSERT_EQ(find<DesktopLabel>("imST_adr_Organisation")->Text(), "Organisation");
    // She closes the notice of the restart by its window's button: the session does not go on with the layout it had.
    answerFile(file.NativePath());
    const auto press = [](const char* caption) {
        return [caption] {
            for (QPushButton* button : QApplication::activeModalWidget()->findChildren<QPushButton*>())
                if (button->accessibleName() == caption)
                    return button->click();
        };
    };
    answerMessageWith(press("Continue"));
    answerMessageWith(press("Run scripts"));
    answerMessageWith([] { QApplication::activeModalWidget()->close(); });
    choose("AdminScreenFieldsImport");
    EXPECT_THAT(messages(), AllOf(Contains(HasSubstr("The layout file " + file.NativePath().toStdString() +
                                                     " brings one stored script")),
                                  Contains(HasSubstr("will restart"))));
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
    // The program starts again in the same database, as the same member.
    restart();
    ASSERT_TRUE(App().imSessionReady) << testing::PrintToString(messages());
    EXPECT_EQ(imDB::imDBProps->UserName, members["admin"]);
    EXPECT_EQ(find<DesktopLabel>("imST_adr_Organisation")->Text(), "Organisation L");
    EXPECT_EQ(rows("SELECT id, FirstName, LastName, Town FROM im_addresses ORDER BY id"), before);
    QStringList dumps;
    for (const FolderItem& dump : App().vFolderBackup.Children())
        if (dump.Name().startsWith("im_backup_") && dump.Name().endsWith(".sql"))
            dumps << dump.readText();
    ASSERT_EQ(dumps.size(), 1);
    // Before the change, with its triggers and the rows, whose texts go as hexadecimal literals.
    for (const QString& part : QStringList{"`City` longtext", "CREATE TRIGGER `im_trg_addresses_update`",
                                           "X'" + QString::fromLatin1(QByteArray("Zürich").toHex().toUpper()) + u'\'',
                                           "-- Kalvora Pro backup complete\n"})
        EXPECT_TRUE(dumps[0].contains(part)) << part.toStdString();

    // The database arrives as a local file in the download folder, with its records.
    imMenuToolbarActions::imFileDownloadDatabase();
    const FolderItem downloaded = support::awaitDownloadedDatabase();
    ASSERT_TRUE(downloaded);
    SQLiteDatabase copy;
    copy.DatabaseFile = downloaded;
    copy.Connect();
    EXPECT_EQ(copy.SelectValue("SELECT GROUP_CONCAT(Town, ',') FROM (SELECT Town FROM im_addresses ORDER BY id)")
                  .StringValue(),
              "Chur,Zürich");
    copy.Close();

    // Opened in the program, the copy is taken into the data folder and offered on the login window, where it opens
    // as a database of its own with the team's records.
    answer("Import");
    app->open(downloaded);
    settle();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to import")));
    scrollTo("PushButtonConnect");
    click("PushButtonConnect");
    ASSERT_TRUE(waitUntil([] { return App().imSessionReady && Main::WindowMain; }, 20'000))
        << testing::PrintToString(messages());
    EXPECT_EQ(imDB::imDBProps->DatabaseType, imDB::isType::SQLite);
    command(Qt::Key_1);
    search("%");
    EXPECT_THAT(lists::column(list()), UnorderedElementsAre("Meier", "O'Neil"));
}

} // namespace

// The server ends the session while a record is being changed: the save says so, keeps what was typed, and stores
// nothing of it.
TEST_F(ServerJourney, ASaveOverACutConnectionSaysSoAndStoresNothing)
{
    cutTheSessionWhileACityIsChanged();
    command(Qt::Key_S);
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("Save failed."), HasSubstr("Lost connection to the server"))));
    EXPECT_TRUE(imUI::isEditingRecord());
    EXPECT_EQ(find<DesktopTextField>("imTF_adr_City")->Text(), "Basel");
    EXPECT_EQ(m_server->connect(database)->SelectValue("SELECT City FROM im_addresses").StringValue(), "Bern");
}

// The server ends the session, as a restart does, while a record is being changed: the save that meets the cut says
// so and keeps what was typed, and the next Ctrl+S stores it on a session opened anew, under the same login.
TEST_F(ServerJourney, ASaveCutOffByTheServerIsStoredByTheNextSave)
{
    const qint64 session = cutTheSessionWhileACityIsChanged();
    command(Qt::Key_S);
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("Save failed."), HasSubstr("save once more"))));
    EXPECT_TRUE(imUI::isEditingRecord());

    command(Qt::Key_S);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_FALSE(imUI::isEditingRecord());
    EXPECT_EQ(m_server->connect(database)->SelectValue("SELECT City FROM im_addresses").StringValue(), "Basel");
    EXPECT_NE(value("SELECT CONNECTION_ID()").IntegerValue(), session);
    EXPECT_EQ(value("SELECT CURRENT_USER()").StringValue().section(u'@', 0, 0), m_server->user);
    EXPECT_EQ(value("SELECT DATABASE()").StringValue(), database);
}

// The server stops while a record is being changed and stays away past the main window's next look at the connection:
// that look leaves the session and the edit on screen, which the save made once the server is back stores.
TEST_F(ServerJourney, AnEditKeptWhileTheServerIsAwayIsStoredOnceItIsBack)
{
    SilentLink link(m_server->port);
    beginToChangeACity(link.port());
    ASSERT_NO_FATAL_FAILURE(keepWhatIsTypedWhileTheServerIsAway(link, "imTF_adr_City", "Basel"));
    command(Qt::Key_S);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_FALSE(imUI::isEditingRecord());
    EXPECT_EQ(m_server->connect(database)->SelectValue("SELECT City FROM im_addresses").StringValue(), "Basel");
}

// The server restarts while nothing is being done: the next search and the record opened next are read on a session
// opened anew, under the same login, and the session goes on.
TEST_F(ServerJourney, AnIdleSessionThatTheServerDroppedGoesOnOnceItIsBack)
{
    SilentLink link(m_server->port);
    logInToANewDatabase(link.port());
    addPerson("Anna", "Meier", "Bern");
    addPerson("Ben", "Keller", "Basel");
    const qint64 session = value("SELECT CONNECTION_ID()").IntegerValue();
    const auto restartTheServer = [&] {
        link.stopServer();
        link.startServer();
    };
    restartTheServer();
    search("Meier");
    EXPECT_THAT(messages(), IsEmpty());
    ASSERT_TRUE(App().windows().hasMain());
    EXPECT_EQ(list()->RowCount(), 1);
    EXPECT_EQ(lists::rowWith(list(), "Meier"), 0);
    EXPECT_NE(value("SELECT CONNECTION_ID()").IntegerValue(), session);

    search("Keller");
    restartTheServer();
    open("Keller");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(find<DesktopTextField>("imTF_adr_City")->Text(), "Basel");
    // A tick of the watch, as comes every few seconds, finds nothing to end.
    Main::WindowMain->TimerConnection.Action();
    settle();
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_TRUE(App().windows().hasMain());
}

// As a new record, whose insert script is read from the server before the record is stored, and meets the cut first.
TEST_F(ServerJourney, ANewRecordKeptWhileTheServerIsAwayIsStoredOnceItIsBack)
{
    SilentLink link(m_server->port);
    logInToANewDatabase(link.port());
    command(Qt::Key_I);
    fillIn({{"imTF_adr_FirstName", "Ben"}, {"imTF_adr_LastName", "Keller"}});
    ASSERT_NO_FATAL_FAILURE(keepWhatIsTypedWhileTheServerIsAway(link, "imTF_adr_LastName", "Keller"));
    command(Qt::Key_S);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_FALSE(imUI::isEditingRecord());
    EXPECT_EQ(m_server->connect(database)->SelectValue("SELECT LastName FROM im_addresses").StringValue(), "Keller");
}

// As a registration changed in the registration window, whose save button stores it.
TEST_F(ServerJourney, ARegistrationKeptWhileTheServerIsAwayIsStoredOnceItIsBack)
{
    SilentLink link(m_server->port);
    ASSERT_NO_FATAL_FAILURE(addAPersonAndACourse(link.port()));
    ASSERT_NO_FATAL_FAILURE(registerThroughLinkBox("pott", "Pottery", "Meier"));
    search("%");
    command(Qt::Key_A);
    command(Qt::Key_R);
    const auto registrations = Main::WindowLink->imLinkListA->imGetVisibleListbox();
    lists::clickCell(registrations, lists::rowWith(registrations, "Meier, Anna"), imLinkList::kTextColumn);
    const auto editOrSave = [] { click("imLinkPushButtonEditSave"); };
    editOrSave();
    type("imTF_lnk_p01_Fee", "240");
    ASSERT_NO_FATAL_FAILURE(keepWhatIsTypedWhileTheServerIsAway(link, "imTF_lnk_p01_Fee", "240", editOrSave));
    editOrSave();
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_FALSE(imUI::isEditingLink());
    EXPECT_EQ(m_server->connect(database)->SelectValue("SELECT Fee FROM im_link_adr_evt").DoubleValue(), 240);
}

// As a new registration, made in the registration window and not stored yet, whose scripts are read from the server:
// the server restarts as well before Add New is clicked, which begins the registration on a session opened anew.
TEST_F(ServerJourney, ANewRegistrationKeptWhileTheServerIsAwayIsStoredOnceItIsBack)
{
    SilentLink link(m_server->port);
    ASSERT_NO_FATAL_FAILURE(addAPersonAndACourse(link.port()));
    ASSERT_NO_FATAL_FAILURE(showTagPane());
    search("pott");
    ASSERT_TRUE(drags::dragAndDrop(row("Pottery"), Target(linkBox())));
    command(Qt::Key_1);
    search("Meier");
    select("Meier");
    command(Qt::Key_R);
    ASSERT_TRUE(Main::WindowLink && Main::WindowLink->Visible());
    const auto candidates = Main::WindowLink->imLinkListB->imGetVisibleListbox();
    lists::clickCell(candidates, lists::rowWith(candidates, "Pottery"), imLinkList::kTextColumn);
    const auto addOrSave = [] { click("imLinkPushButtonEditSave"); };
    link.stopServer();
    link.startServer();
    addOrSave();
    EXPECT_THAT(messages(), IsEmpty());
    ASSERT_TRUE(imUI::isEditingLink());
    type("imTF_lnk_p01_Fee", "240");
    ASSERT_NO_FATAL_FAILURE(keepWhatIsTypedWhileTheServerIsAway(link, "imTF_lnk_p01_Fee", "240", addOrSave));
    addOrSave();
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_FALSE(imUI::isEditingLink());
    EXPECT_EQ(m_server->connect(database)->SelectValue("SELECT Fee FROM im_link_adr_evt").DoubleValue(), 240);
}

// As a new script written in the script manager, which is not a record's edit: while it holds the code unsaved, the
// main window's look at the connection and a list's read that meets the loss leave the session on, and the save made
// once the server is back stores it. Each failed save is told as a failure of the database, as a record's is, and not
// as a script's run.
TEST_F(ServerJourney, AScriptKeptWhileTheServerIsAwayIsStoredOnceItIsBack)
{
    SilentLink link(m_server->port);
    logInToANewDatabase(link.port());
    choose("ScriptManageScripts");
    const auto manager = DesktopWindow::front().as<WindowScriptClass>();
    ASSERT_TRUE(manager);
    click("ScriptEditor");
    type("MsgBox \"kept\"");
    const auto save = [] { click("PushButtonScriptSave"); };
    const auto away =
        AllOf(StartsWith("Save failed."), HasSubstr("The server does not answer yet"), Not(HasSubstr("Script Error")));
    link.stopServer();
    save();
    EXPECT_THAT(messages(), ElementsAre(away));
    save();
    EXPECT_THAT(messages(), ElementsAre(away));
    Main::WindowMain->TimerConnection.Action();
    settle();
    EXPECT_THAT(messages(), IsEmpty());
    ASSERT_TRUE(App().windows().hasMain());
    ASSERT_FALSE(manager->isClosed());
    readAListWhileTheServerIsAway();
    EXPECT_THAT(messages(), IsEmpty());
    ASSERT_TRUE(App().windows().hasMain());
    ASSERT_FALSE(manager->isClosed());
    link.startServer();
    save();
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_FALSE(manager->imContentHasChanged(true));
    EXPECT_EQ(m_server->connect(database)
                  ->SelectValue("SELECT ScriptCode FROM im_scripts WHERE GUID = ?", {manager->ScriptGUID()})
                  .StringValue(),
              "MsgBox \"kept\"");
}

// As a new tag typed into its dialog, which stays with the name while the server is away: its Add once the server is
// back stores it.
TEST_F(ServerJourney, ATagTypedWhileTheServerIsAwayIsStoredOnceItIsBack)
{
    SilentLink link(m_server->port);
    logInToANewDatabase(link.port());
    ASSERT_NO_FATAL_FAILURE(showTagPane());
    const Ref<imTreeView> tree = Main::WindowMain->imTreeViewBox1->trees[imModul::address];
    const auto away = HasSubstr("The server does not answer yet");
    answerMenu("MenuKeywordAdd");
    answerWindow([&] {
        type("imTextFieldFolderNew", "Members");
        link.stopServer();
        click("Add");
        EXPECT_THAT(messages(), ElementsAre(away));
        click("Add");
        EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("Save failed."), away)));
        ASSERT_TRUE(Main::WindowMain);
        Main::WindowMain->TimerConnection.Action();
        settle();
        EXPECT_THAT(messages(), IsEmpty());
        EXPECT_EQ(find<DesktopTextField>("imTextFieldFolderNew")->Text(), "Members");
        link.startServer();
        click("Add");
    });
    rightClick(tree, QPoint(10, tree->Height() - 5));
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(m_server->connect(database)->SelectValue("SELECT keyword FROM im_keyword_adr").StringValue(), "Members");
}

// A read that meets the lost server asks for the end of the session while the tag dialog holds a name typed, as a list
// that reads while the server restarts does: the session goes on, and the name is stored once the server is back. Where
// the dialog holds nothing typed, the session ends, and a name typed afterwards is told plainly that it cannot be
// stored any more.
TEST_F(ServerJourney, TheEndOfTheSessionWaitsWhileTheTagDialogHoldsANameTyped)
{
    SilentLink link(m_server->port);
    logInToANewDatabase(link.port());
    ASSERT_NO_FATAL_FAILURE(showTagPane());
    const Ref<imTreeView> tree = Main::WindowMain->imTreeViewBox1->trees[imModul::address];
    answerMenu("MenuKeywordAdd");
    answerWindow([&] {
        type("imTextFieldFolderNew", "Members");
        link.stopServer();
        click("Add");
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("The server does not answer yet")));
        imDB::imQuitIfNotConnected();
        settle();
        EXPECT_THAT(messages(), IsEmpty());
        ASSERT_TRUE(Main::WindowMain);
        link.startServer();
        click("Add");
    });
    rightClick(tree, QPoint(10, tree->Height() - 5));
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(m_server->connect(database)->SelectValue("SELECT keyword FROM im_keyword_adr").StringValue(), "Members");

    answerMenu("MenuKeywordAdd");
    answerWindow([&] {
        link.stopServer();
        imDB::imQuitIfNotConnected();
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("The network connection to the server was lost!")));
        type("imTextFieldFolderNew", "Guests");
        link.startServer();
        click("Add");
        EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("Save failed."), HasSubstr("The session has ended"))));
        EXPECT_EQ(find<DesktopTextField>("imTextFieldFolderNew")->Text(), "Guests");
        click("Cancel");
    });
    rightClick(tree, QPoint(10, tree->Height() - 5));
    settle();
    EXPECT_THAT(unhandledExceptions(), IsEmpty());
    EXPECT_EQ(m_server->connect(database)->SelectValue("SELECT COUNT(*) FROM im_keyword_adr").IntegerValue(), 1);
}

// As the database's own settings, which the administrator changes in the preferences: the window stays with them while
// the server is away, and its Save once the server is back stores them.
TEST_F(ServerJourney, SettingsOfTheDatabaseKeptWhileTheServerIsAwayAreStoredOnceItIsBack)
{
    SilentLink link(m_server->port);
    logInToANewDatabase(link.port());
    const auto window = openPreferences(WindowSettings::kAdminPage);
    ASSERT_TRUE(window);
    type(window->sharedMail.server, "smtp.example.org");
    const auto save = [&] {
        click(window->imPushButtonSave);
        EXPECT_TRUE(waitUntil([&] { return window->isClosed() || window->imPushButtonSave->Enabled(); }));
        settle();
    };
    const auto away =
        AllOf(HasSubstr("Global settings could not be saved"), HasSubstr("The server does not answer yet"));
    const auto stays = HasSubstr("The window will remain open");
    link.stopServer();
    save();
    EXPECT_THAT(messages(), ElementsAre(away, stays));
    save();
    EXPECT_THAT(messages(),
                ElementsAre(AllOf(HasSubstr("Save failed."), HasSubstr("The server does not answer yet")), stays));
    Main::WindowMain->TimerConnection.Action();
    settle();
    EXPECT_THAT(messages(), IsEmpty());
    ASSERT_TRUE(App().windows().hasMain());
    ASSERT_FALSE(window->isClosed());
    EXPECT_EQ(window->sharedMail.server->Text(), "smtp.example.org");
    link.startServer();
    save();
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_TRUE(window->isClosed());
    EXPECT_EQ(m_server->connect(database)
                  ->SelectValue("SELECT setting FROM im_globalsettings WHERE keyname = 'MailServer'")
                  .StringValue(),
              "smtp.example.org");
}

// The preferences keep the session from ending while the server is away only while they hold a change: a read that
// meets the loss leaves the session on while an option differs from what was loaded, and ends it, as without the
// window, once the option is back as loaded. An unchanged window has nothing typed to keep.
TEST_F(ServerJourney, ThePreferencesKeepTheSessionWhileTheServerIsAwayOnlyWithAChange)
{
    SilentLink link(m_server->port);
    logInToANewDatabase(link.port());
    const auto window = openPreferences(WindowSettings::kUserPage);
    ASSERT_TRUE(window);
    clickPreferencesTab("ADMIN");
    link.stopServer();
    // By the keys, which bring the box into view on a small screen.
    const auto switchDeletion = [&] {
        window->imCB_AllowDeletion->SetFocus();
        press(Qt::Key_Space);
    };
    switchDeletion();
    readAListWhileTheServerIsAway();
    EXPECT_THAT(messages(), IsEmpty());
    ASSERT_TRUE(App().windows().hasMain());
    ASSERT_FALSE(window->isClosed());

    switchDeletion();
    readAListWhileTheServerIsAway();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("The network connection to the server was lost!")));
    EXPECT_TRUE(window->isClosed());
    EXPECT_FALSE(imDB::imServerIsConnected);
}

// Another member takes a field out of the layout while this one works, as a layout save of hers does: the record
// that this one opens next cannot be read with the layout that her program holds, nor an edit begun before be saved by
// it, so the program tells her why and starts again with the new layout, in which the record opens whole and is
// saved. The edit is let go only when she agrees.
TEST_F(ServerJourney, ALayoutChangedByAnotherMemberStartsTheProgramAgainWithIt)
{
    m_server->connect()->ExecuteSQL("CREATE DATABASE " + imDB_MySQL::SchemaName(database) + " CHARACTER SET utf8mb4");
    answer("Create tables");
    logIn(m_server->user, m_server->password);
    messages();
    addPerson("Anna", "Meier", "Bern");
    const auto anotherMemberTakesOut = [&](const QString& field) {
        imDB_MySQL other;
        other.TablePrefix = "im_";
        ASSERT_TRUE(other.OpenSession(serverSettings(*m_server, database))) << other.ErrorMessage().toStdString();
        const auto working = workingLayoutOf(other);
        working->ExecuteSQL("DELETE FROM screen_fields WHERE ScreenFieldName IN (?, ?)",
                            {"imTF_adr_" + field, "imST_adr_" + field});
        ASSERT_EQ(working->ChangedRowCount(), 2);
        ASSERT_TRUE(other.MigrateLayout(*working, {}, {}, false)) << other.ErrorMessage().toStdString();
    };
    const auto told = AllOf(HasSubstr("Another member has changed the layout"), HasSubstr("will restart"),
                            Not(HasSubstr("Unknown column")));
    const auto startsAgain = [&] {
        ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
        restart();
        ASSERT_TRUE(App().imSessionReady) << testing::PrintToString(messages());
        search("Meier");
        open("Meier");
        EXPECT_THAT(messages(), IsEmpty());
        EXPECT_EQ(find<DesktopTextField>("imTF_adr_City")->Text(), "Bern");
    };

    ASSERT_NO_FATAL_FAILURE(anotherMemberTakesOut("AcademicTitle"));
    search("Meier");
    open("Meier");
    settle();
    EXPECT_THAT(messages(), ElementsAre(told));
    ASSERT_NO_FATAL_FAILURE(startsAgain());

    command(Qt::Key_M);
    type("imTF_adr_City", "Basel");
    ASSERT_NO_FATAL_FAILURE(anotherMemberTakesOut("WorkPhone"));
    const auto saveFailed =
        AllOf(HasSubstr("Save failed. Another member has changed the layout"), Not(HasSubstr("Unknown column")));
    const auto letGo = HasSubstr("Discard changes to this record?");
    answer("Continue Editing");
    command(Qt::Key_S);
    settle();
    EXPECT_THAT(messages(), ElementsAre(saveFailed, letGo));
    EXPECT_TRUE(imUI::isEditingRecord());
    EXPECT_EQ(find<DesktopTextField>("imTF_adr_City")->Text(), "Basel");
    answer("Discard");
    command(Qt::Key_S);
    settle();
    EXPECT_THAT(messages(), ElementsAre(saveFailed, letGo, told));
    ASSERT_NO_FATAL_FAILURE(startsAgain());
}

// A stored script deleted in the script manager after the server restarted while nothing was being done, and again
// while the server is away: the first Delete deletes it on a session opened anew under the same login; one made while
// the server is away says why it failed, and the next, once the server is back, deletes. Every Delete failed with
// "Server has gone away" before, however long the server had been back.
TEST_F(ServerJourney, AScriptIsDeletedOnceTheServerIsBack)
{
    SilentLink link(m_server->port);
    logInToANewDatabase(link.port());
    choose("ScriptManageScripts");
    const auto manager = DesktopWindow::front().as<WindowScriptClass>();
    ASSERT_TRUE(manager);
    const auto storedScripts = [&](const QString& guid) {
        return m_server->connect(database)
            ->SelectValue("SELECT count(*) FROM im_scripts WHERE GUID = ?", {guid})
            .IntegerValue();
    };
    const auto storeAScript = [&] {
        click("ScriptEditor");
        type("MsgBox \"gone\"");
        click("PushButtonScriptSave");
        EXPECT_THAT(messages(), IsEmpty());
        return manager->ScriptGUID();
    };
    const auto deleteIt = [&] {
        answer("Delete");
        click("PushButtonScriptDelete");
    };
    const QString first = storeAScript();
    link.stopServer();
    link.startServer();
    deleteIt();
    EXPECT_THAT(messages(), ElementsAre(StartsWith("Do you want to delete this script?")));
    EXPECT_EQ(storedScripts(first), 0);

    const QString second = storeAScript();
    ASSERT_NE(second, first);
    link.stopServer();
    deleteIt();
    EXPECT_THAT(messages(), ElementsAre(StartsWith("Do you want to delete this script?"),
                                        StartsWith("[WindowScriptClass.imScriptDelete] Script Error")));
    EXPECT_EQ(manager->ScriptGUID(), second);
    link.startServer();
    deleteIt();
    EXPECT_THAT(messages(), ElementsAre(StartsWith("Do you want to delete this script?")));
    EXPECT_EQ(storedScripts(second), 0);
}
