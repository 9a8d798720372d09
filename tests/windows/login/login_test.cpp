#include "controls/containers/tab_bar.h"
#include "controls/dialogs/notices/first_steps.h"
#include "controls/dialogs/notices/splash_screen.h"
#include "core/app/app.h"
#include "core/app/main_windows.h"
#include "core/app/ui_constants.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/translations.h"
#include "core/util/logging.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/base/guard.h"
#include "platform/base/thread.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/lists/tree_view.h"
#include "platform/ui/ui.h"
#include "support/failing_statement.h"
#include "support/linked_heading.h"
#include "support/personal_commit.h"
#include "support/program_fixture.h"
#include "support/ui/accessibility_events.h"
#include "windows/login/connection_form.h"
#include "windows/login/credentials_form.h"
#include "windows/login/database_list.h"
#include "windows/login/login_window.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/linked_data_box.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

using Tab = WindowLoginClass::Tab;

// Root writes wherever it likes. Without these capabilities the permissions of a folder hold for it too; they stay
// permitted, so that they can be taken up again.
class WithoutOverridingPermissions {
public:
    WithoutOverridingPermissions() { set(false); }
    ~WithoutOverridingPermissions() { set(true); }

private:
    static void set(bool overriding)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        syscall(SYS_capget, &header, data);
        for (const unsigned capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            auto& set = data[capability / 32];
            const unsigned bit = 1u << (capability % 32);
            set.effective = overriding ? set.effective | (set.permitted & bit) : set.effective & ~bit;
        }
        syscall(SYS_capset, &header, data);
    }
};

// Runs a handler at the first text that the schema check puts on the splash window.
class DuringTheSchemaCheck {
public:
    explicit DuringTheSchemaCheck(std::function<void()> action)
        : m_connection(imDB::PreparationProgress.connect([this, action = std::move(action)](const QString&) {
              if (!std::exchange(m_done, true))
                  action();
          }))
    {}
    ~DuringTheSchemaCheck() { imDB::PreparationProgress.disconnect(m_connection); }

private:
    bool m_done = false;
    EventBase::Connection m_connection;
};

// A link file to the database "courses" of a server whose name does not resolve here.
FolderItem linkToUnknownServer(imDB::isType kind, const QString& kindName, int port)
{
    imDBProperties server;
    server.DatabaseType = kind;
    server.DBTypeName = kindName;
    server.DatabaseName = "courses";
    server.Host = "db.example.org";
    server.Port = port;
    server.UserName = "anna";
    server.Password = "geheim";
    return server.SaveAsLinkFile();
}

class Login : public ProgramRunner {
protected:
    // After the first start, the user has chosen to open another database.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startPastFirstSteps());
        logOff();
    }

    static void logOff()
    {
        WindowLoginClass::openForAnotherDatabase();
        settle();
    }

    static QString openFileName() { return App().imSessionReady ? imDB::imDBProps->imDBFile.Name() : QString(); }

    static QStringList listed(int column = 0)
    {
        QStringList names;
        const auto list = find<DesktopListBox>("imListboxExistingDB");
        for (int row = 0; row < list->RowCount(); ++row)
            names << list->CellTextAt(row, column);
        return names;
    }

    static void select(const QString& name, int column = 0)
    {
        const auto list = find<DesktopListBox>("imListboxExistingDB");
        click(list, list->cellBounds(int(listed(column).indexOf(name)), 0).center());
    }

    // A recent connection "courses" of a kind that this version does not offer, and the login window.
    void logOffAfterAConnectionOfAKindNotOffered()
    {
        imSupport& settings = *imDB::SUPRT;
        settings.DBType = "PostgreSQL";
        settings.DBDatabaseName = "courses";
        settings.DBHost = "db.example.com";
        settings.SetPreviousDBConnections();
        ASSERT_TRUE(settings.Save());
        logOff();
    }

    static void selectExisting(const QString& name)
    {
        Main::WindowLogin->showTab(Tab::Existing);
        select(name);
    }

    void create(const QString& name, const QString& key = {})
    {
        Main::WindowLogin->showTab(Tab::Existing);
        answerWindow([=] {
            type("tfEncryption", key);
            type("TextField1", name);
            click("PushButtonOK");
        });
        // A new key is typed twice.
        if (!key.trimmed().isEmpty())
            answerWindow([=] {
                type("TextField1", key);
                click("PushButtonOK");
            });
        click("PushButtonNew");
    }

    void rename(const QString& name)
    {
        answerWindow([=] {
            type("TextField1", name);
            click("PushButtonOK");
        });
        click("PushButtonRename");
    }

    static void changeFile(const QString& name, const QString& sql)
    {
        SQLiteDatabase database;
        database.DatabaseFile = dataFolder().Child(name);
        database.CreateDatabase();
        database.ExecuteScript(sql);
    }
};

TEST_F(ProgramRunner, TheFirstStartNeedsNoClickAndLaterStartsLogInByThemselves)
{
    start();
    EXPECT_TRUE(App().imSessionReady);
    EXPECT_FALSE(Main::WindowLogin);
    EXPECT_TRUE(existingWindow<WindowFirstSteps>());
    EXPECT_EQ(imDB::imDBProps->imDBFile, dataFolder().Child("database.kvadb"));
    EXPECT_TRUE(FolderItem(support::inHome("Documents/Kalvora Pro")).IsFolder());
    const QString identifier = imDB::imGlobalPrefs->DB_GUID;

    restart();
    EXPECT_TRUE(App().imSessionReady);
    EXPECT_FALSE(existingWindow<WindowFirstSteps>());
    EXPECT_EQ(imDB::imGlobalPrefs->DB_GUID, identifier);
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(ProgramRunner, ALinkFileFillsTheLoginWindowWithItsServer)
{
    ASSERT_NO_FATAL_FAILURE(startPastFirstSteps());
    const FolderItem link = linkToUnknownServer(imDB::isType::MySQL, "MySQL Server", 3307);
    // "Login automatically" is on, and the form is complete; the server's name does not resolve here, which the MySQL
    // backend says itself.
    app->open(link);
    settle();

    EXPECT_THAT(messages(), ElementsAre(HasSubstr("db.example.org")));
    ASSERT_TRUE(Main::WindowLogin && Main::WindowLogin->Visible());
    EXPECT_FALSE(App().imSessionReady);
    const auto& form = *Main::WindowLogin->imCONN;
    EXPECT_EQ(form.kind(), imDB::isType::MySQL);
    EXPECT_EQ(form.imTF_DatabaseName->Text() + " " + form.imTF_Host->Text() + " " + form.imTF_Port->Text(),
              "courses db.example.org 3307");
    const auto& credentials = *Main::WindowLogin->imPW;
    EXPECT_EQ(credentials.imTF_UserName->Text() + " " + credentials.imTF_Password->Text(), "anna geheim");
    EXPECT_TRUE(find("PushButtonConnect")->Enabled());
}

TEST_F(ProgramRunner, ACubeSQLServerThatDoesNotResolveMayStillBeTriedOrTheProgramEnds)
{
    ASSERT_NO_FATAL_FAILURE(startPastFirstSteps());
    const FolderItem link = linkToUnknownServer(imDB::isType::CubeSQL, "CubeSQLServer", 4430);
    answer("Retry");
    app->open(link);
    settle();
    // A message's first paragraph is its text, and the rest its explanation.
    EXPECT_THAT(messages(), ElementsAre("Server is not reachable.\nCheck your network connection.\n\n"
                                        "Try to connect to database anyway?",
                                        HasSubstr("Could not connect to Database: db.example.org:4430, courses\n\n")));
    ASSERT_TRUE(Main::WindowLogin && Main::WindowLogin->Visible());

    answer("Cancel");
    click("PushButtonConnect");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Server is not reachable.")));
    EXPECT_TRUE(app->hasEnded());
    EXPECT_FALSE(imDB::imDatabase);
}

// The lines that a login leaves in the log, and the texts that it shows.
TEST_F(Login, ALoginSaysWhatItDoes)
{
    im::setLogsEvents(true);
    const ScopeExit quiet([] { im::setLogsEvents(false); });
    click("PushButtonConnect");
    ASSERT_EQ(openFileName(), "database.kvadb");
    imLog::Flush();
    const QString log = imLog::Files().back().readText();
    for (const char* line : {"[WindowLoginClass.imShowSplash] WindowLogin.winSplash.Show ",
                             "[WindowLoginClass.imShowSplash] WindowLogin.winSplash.Close ",
                             "[WindowLoginClass.LoginToDB] SQL : PRAGMA cache_size = 20000;"})
        EXPECT_TRUE(log.contains(line)) << line;

    logOff();
    Main::WindowLogin->showTab(Tab::Recent);
    select("database.kvadb", 1);
    const QString size = QLocale().toString(dataFolder().Child("database.kvadb").Length());
    EXPECT_THAT(find<DesktopTextArea>("imTADescription")->Text().toStdString(),
                HasSubstr(("\rSize     : " + size + "Bytes\r\rLocation : \r").toStdString()));
}

// The window manager keeps Alt+Tab, so Ctrl+Tab steps through the tabs, also as the bridge to a screen reader hands it
// on after Ctrl has been let go.
TEST_F(Login, CtrlTabStepsThroughTheTabsAlsoWhenAScreenReaderHandsItOn)
{
    Main::WindowLogin->showTab(Tab::Recent);
    pressSentOn(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Main::WindowLogin->imTabBar1->imTabsActiveIndex, int(Tab::Existing));
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Main::WindowLogin->imTabBar1->imTabsActiveIndex, int(Tab::Details));
}

// A screen reader hears each tab that Ctrl+Tab and Alt+Tab step to, round the end, as the page it shows.
TEST_F(Login, AReaderHearsEachTabThatTheKeysStepTo)
{
    Main::WindowLogin->showTab(Tab::Recent);
    HeardEvents events;
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_THAT(events.pagesTold(), ElementsAre("EXISTING page"));
    press(Qt::Key_Tab, Qt::AltModifier);
    EXPECT_THAT(events.pagesTold(), ElementsAre("DETAILS page"));
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_THAT(events.pagesTold(), ElementsAre("RECENT page")) << "round the end";
}

TEST_F(Login, ANewDatabaseOpensAtOnceAndKeepsNothingOfTheLast)
{
    create("Course");
    EXPECT_EQ(openFileName(), "Course.kvadb");
    execute("INSERT INTO im_addresses (LastName) VALUES ('Meier')");
    const FolderItem temp = App().vFolderTemp;
    const WeakRef<SQLiteDatabase> memory = imDB::imTempTables;

    logOff();
    create("Course");
    EXPECT_EQ(openFileName(), "Course1.kvadb");
    EXPECT_EQ(count("im_addresses"), 0);
    EXPECT_NE(App().vFolderTemp, temp);
    EXPECT_FALSE(memory);
}

// A new database has no columns of its own in the personal file until its defaults are copied there, after its window
// has shown the linked lists without a record. They show those columns then, as the next login to the file does, also
// where the new database is made in a running session.
TEST_F(Login, ANewDatabaseShowsTheLinkedListsColumnsOnceItsDefaultsAreCopied)
{
    create("Course");
    ASSERT_EQ(openFileName(), "Course.kvadb");
    const QString afterTheFirstLogin = linkedListHeading();
    answerWindow([] {
        type("TextField1", "Event");
        click("PushButtonOK");
    });
    WindowLoginClass::openForNewDatabase();
    ASSERT_EQ(openFileName(), "Event.kvadb");
    const QString inTheRunningSession = linkedListHeading();

    logOff();
    selectExisting("Event.kvadb");
    click("PushButtonConnect");
    ASSERT_EQ(openFileName(), "Event.kvadb");
    const QString afterAnotherLogin = linkedListHeading();
    EXPECT_THAT(afterAnotherLogin.toStdString(), testing::StartsWith("heading: Last name,First name"));
    EXPECT_EQ(afterTheFirstLogin, afterAnotherLogin);
    EXPECT_EQ(inTheRunningSession, afterAnotherLogin);
}

TEST_F(Login, AnEncryptedDatabaseOpensOnlyWithItsKey)
{
    // A key typed otherwise the second time makes no database: a letter lost on the way would lock it for good.
    Main::WindowLogin->showTab(Tab::Existing);
    answerWindow([] {
        type("tfEncryption", "sésame");
        type("TextField1", "Secret");
        click("PushButtonOK");
    });
    answerWindow([] {
        type("TextField1", "sésam");
        click("PushButtonOK");
    });
    // The window opens again with the name typed, for the key to be typed anew.
    QString nameAgain, keyAgain = "unseen";
    answerWindow([&] {
        nameAgain = find<DesktopTextField>("TextField1")->Text();
        keyAgain = find<DesktopTextField>("tfEncryption")->Text();
        click("PushButtonCancel");
    });
    click("PushButtonNew");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("The two encryption keys differ")));
    EXPECT_EQ(nameAgain + "|" + keyAgain, "Secret|");
    EXPECT_FALSE(dataFolder().Child("Secret.kvadb").Exists());

    create("Secret", "sésame");
    restart();
    EXPECT_EQ(openFileName(), "Secret.kvadb") << "the saved key logs in";
    logOff();

    type("imTF_Password", "\b");
    click("PushButtonConnect");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("seems to be encrypted")));
    type("imTF_Password", "wrong\n");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("verify your encryption key")));
    EXPECT_EQ(imDB::SUPRT->DBPassword, "sésame");
    type("imTF_Password", " sésame \n");
    EXPECT_EQ(openFileName(), "Secret.kvadb");
}

TEST_F(Login, WhatCannotBeOpenedStaysAsItIsAndLeavesAWindowThatWorks)
{
    const QByteArray sound = dataFolder().Child("database.kvadb").readAll();
    dataFolder().Child("cut.kvadb").writeAll(sound.left(sound.size() / 3));
    dataFolder().Child("text.kvadb").writeAll(QByteArray(4096, 'x'));
    dataFolder().Child("settings.kvadb").writeAll(sound);
    changeFile("settings.kvadb", "DROP TABLE im_globalsettings; CREATE TABLE im_globalsettings (other)");
    changeFile("foreign.db", "CREATE TABLE notes (text)");

    const std::pair<QString, const char*> cases[] = {{"cut.kvadb", "Could not connect"},
                                                     {"text.kvadb", "Could not connect"},
                                                     {"settings.kvadb", "could not be loaded"},
                                                     {"foreign.db", "create new tables"}};
    for (const auto& [name, message] : cases) {
        const FolderItem file = dataFolder().Child(name);
        const QByteArray before = file.readAll();
        selectExisting(file.NameWithoutExtension());
        if (name == "foreign.db")
            answer("Cancel");
        click("PushButtonConnect");
        EXPECT_THAT(messages(), ElementsAre(HasSubstr(message)));
        EXPECT_TRUE(file.readAll() == before) << qPrintable(name);
        EXPECT_EQ(imDB::SUPRT->DBDatabaseName, "database.kvadb");
    }
    changeFile("gone.kvadb", "CREATE TABLE t (a)");
    selectExisting("gone");
    dataFolder().Child("gone.kvadb").Remove();
    click("PushButtonConnect");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Could not connect")));
    EXPECT_FALSE(dataFolder().Child("gone.kvadb").Exists());

    selectExisting("database");
    // As if pasted: typing refuses the blank.
    Main::WindowLogin->imCONN->imTF_Prefix->SetText("my prefix");
    click("PushButtonConnect");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("table prefix \"my prefix_\" is not valid")));
    EXPECT_EQ(imDB::SUPRT->DBTablePrefix, "im_");
    // So is a character that the field takes when typed (see below), and no table is made under another prefix.
    Main::WindowLogin->imCONN->imTF_Prefix->SetText("a;b");
    click("PushButtonConnect");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("table prefix \"a;b_\" is not valid")));
    EXPECT_EQ(imDB::SUPRT->DBTablePrefix, "im_");
    SQLiteDatabase file;
    file.DatabaseFile = dataFolder().Child("database.kvadb");
    file.Connect();
    EXPECT_EQ(file.SelectValue("SELECT count(*) FROM sqlite_master WHERE name NOT LIKE 'im!_%' ESCAPE '!' "
                               "AND name NOT LIKE 'sqlite!_%' ESCAPE '!'")
                  .IntegerValue(),
              0);

    Main::WindowLogin->imCONN->imTF_Prefix->SetText({});
    click("PushButtonConnect");
    EXPECT_EQ(openFileName(), "database.kvadb");
}

TEST_F(Login, AnExceptionInTheLoginBringsBackAWindowThatWorks)
{
    {
        const DuringTheSchemaCheck failing([] { throw RuntimeException("injected"); });
        answer("Cancel");
        click("PushButtonConnect");
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("unhandled exception")));
    EXPECT_FALSE(imDB::imDatabase);
    EXPECT_FALSE(existingWindow<WindowSplashScreen>() && existingWindow<WindowSplashScreen>()->Visible());
    ASSERT_TRUE(Main::WindowLogin && Main::WindowLogin->Visible());
    click("PushButtonConnect");
    EXPECT_EQ(openFileName(), "database.kvadb");
}

TEST_F(Login, TheLoginStopsWhenTheProgramIsToEnd)
{
    const DuringTheSchemaCheck quitting([] { App().imQuit(); });
    click("PushButtonConnect");
    EXPECT_TRUE(app->hasEnded());
    EXPECT_FALSE(App().imSessionReady);
    EXPECT_FALSE(Main::WindowMain);
    EXPECT_FALSE(imDB::imDatabase);
}

TEST_F(Login, ASecondConnectDuringALoginIsIgnored)
{
    const DuringTheSchemaCheck again([] { Main::WindowLogin->imDoDBConnect(); });
    click("PushButtonConnect");
    EXPECT_EQ(openFileName(), "database.kvadb");
    EXPECT_FALSE(Main::WindowLogin);
}

TEST_F(Login, ARecentConnectionOfAKindNotOfferedStaysSavedAndCannotConnect)
{
    ASSERT_NO_FATAL_FAILURE(logOffAfterAConnectionOfAKindNotOffered());

    Main::WindowLogin->showTab(Tab::Recent);
    select("courses", 1);
    EXPECT_EQ(find<DesktopTextArea>("imTADescription")->Text().toStdString(),
              "Database type PostgreSQL is not enabled in this version. The connection will remain saved.");
    EXPECT_FALSE(Main::WindowLogin->imCONN->kind());
    EXPECT_FALSE(find("PushButtonConnect")->Enabled());
    EXPECT_TRUE(imDB::SUPRT->GetPreviousDBConnections().first().startsWith("courses,db.example.com,"));

    select("database.kvadb", 1);
    click("PushButtonConnect");
    EXPECT_EQ(openFileName(), "database.kvadb");
}

// A selection of the row that was handled last leaves the form as the user has it since; a new list and a row of a
// kind not offered are handled again each time.
TEST_F(Login, TheRowHandledLastKeepsWhatWasTypedSince)
{
    EXPECT_EQ(imListboxConnections().LastSelectedIndex, -2);
    ASSERT_NO_FATAL_FAILURE(logOffAfterAConnectionOfAKindNotOffered());

    Main::WindowLogin->showTab(Tab::Recent);
    const auto list = Main::WindowLogin->imListboxExistingDB;
    const auto description = find<DesktopTextArea>("imTADescription");
    select("database.kvadb", 1);
    EXPECT_EQ(list->LastSelectedIndex, list->SelectedRowIndex());
    find<DesktopTextField>("imTF_Prefix")->SetText("club");
    list->SelectionChanged();
    EXPECT_EQ(find<DesktopTextField>("imTF_Prefix")->Text(), "club");

    // The list of existing files is a new list: its row is handled even where it is the recent list's row.
    selectExisting("database.kvadb");
    ASSERT_NE(list->SelectedRowIndex(), DesktopListBox::NoSelection);
    EXPECT_EQ(list->LastSelectedIndex, list->SelectedRowIndex());

    Main::WindowLogin->showTab(Tab::Recent);
    select("courses", 1);
    const int handled = list->LastSelectedIndex;
    description->SetText({});
    list->SelectionChanged();
    EXPECT_EQ(description->Text().toStdString(),
              "Database type PostgreSQL is not enabled in this version. The connection will remain saved.");
    EXPECT_EQ(list->LastSelectedIndex, handled);
}

TEST_F(Login, HoldingShiftOffersToRepairCirclesOfFolders)
{
    changeFile(
        "database.kvadb",
        "INSERT INTO im_keyword_adr (id, parent_id, keyword) VALUES (12, 15, 'a'), (15, 20, 'b'), (20, 12, 'c')");
    const Keyboard::HeldModifiers shift(Qt::ShiftModifier);
    const auto question = HasSubstr("Circular references check");
    answer("No");
    click("PushButtonConnect");
    EXPECT_THAT(messages(), ElementsAre(question));
    EXPECT_TRUE(App().imSessionReady);

    logOff();
    answer("Yes");
    click("PushButtonConnect");
    EXPECT_THAT(messages(), ElementsAre(question, HasSubstr("Circular reference fixed in table keyword_adr:")));
    logOff();
    answer("Yes");
    click("PushButtonConnect");
    EXPECT_THAT(messages(), ElementsAre(question)) << "nothing is left to repair";
    EXPECT_EQ(openFileName(), "database.kvadb");
}

TEST_F(Login, AnExtraFolderAmongTheDocumentsIsNotNeeded)
{
    const FolderItem extra(support::inHome("Documents/Kalvora Pro"));
    extra.RemoveFolderAndContents();
    extra.writeAll("a file, where the folder should be");
    click("PushButtonConnect");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("additional documents folder could not be created")));
    EXPECT_EQ(openFileName(), "database.kvadb");
}

TEST_F(Login, AnIdentifierOrFolderThatCannotBeUsedEndsTheLogin)
{
    dataFolder().Child("blocked").writeAll("a file, where the folder should be");
    const std::pair<QString, const char*> cases[] = {{"../up", "Invalid database identifier"},
                                                     {"blocked", "A file exists at the folder path"}};
    for (const auto& [identifier, message] : cases) {
        changeFile("database.kvadb",
                   "UPDATE im_globalsettings SET setting = '" + identifier + "' WHERE keyname = 'DB_GUID'");
        click("PushButtonConnect");
        EXPECT_THAT(messages(), ElementsAre(HasSubstr(message)));
        EXPECT_FALSE(App().vFolderData);
        EXPECT_FALSE(imDB::imDatabase);
    }
}

TEST_F(Login, AFileThatHasGoneIsNeverTakenForAnother)
{
    create("With_comma");
    logOff();
    selectExisting("with_comma");
    rename("a, b");
    click("PushButtonConnect");
    logOff();
    ASSERT_THAT(listed(1), ElementsAre("a, b.kvadb", "database.kvadb"));

    select("database.kvadb", 1);
    dataFolder().Child("a, b.kvadb").Remove();
    select("a, b.kvadb", 1);
    EXPECT_FALSE(find("PushButtonConnect")->Enabled());
    EXPECT_FALSE(Main::WindowLogin->dbFile);

    changeFile("gone.kvadb", "CREATE TABLE t (a)");
    selectExisting("database");
    dataFolder().Child("gone.kvadb").Remove();
    select("gone");
    for (const char* button : {"PushButtonConnect", "PushButtonRename", "PushButtonDelete"})
        EXPECT_FALSE(find(button)->Enabled()) << button;
}

TEST_F(Login, AListWithoutDatabasesLeavesNoneToConnectTo)
{
    changeFile("other.kvadb", "CREATE TABLE t (a)");
    selectExisting("other");
    ASSERT_TRUE(find("PushButtonConnect")->Enabled());
    for (const FolderItem& file : dataFolder().Children())
        if (file.Name().endsWith(".kvadb"))
            file.Remove();
    Main::WindowLogin->imListExistingDatabaseFiles({});
    EXPECT_THAT(listed(), IsEmpty());
    EXPECT_FALSE(Main::WindowLogin->dbFile);
    EXPECT_FALSE(find("PushButtonConnect")->Enabled());
}

TEST_F(Login, RenamingNeverOverwritesOrLeavesTheFolder)
{
    changeFile("other.kvadb", "CREATE TABLE t (a)");
    selectExisting("other");
    for (const char* name : {"database", "a/b", "im.support.rsd"}) {
        rename(name);
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("could not be renamed"))) << name;
    }
    // Its own name, in whatever case, is no new name.
    rename("OTHER.kvadb");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(Main::WindowLogin->dbFile.Name(), "other.kvadb");
    rename("Archive.DB");
    EXPECT_THAT(listed(), ElementsAre("archive", "database"));
    EXPECT_EQ(Main::WindowLogin->dbFile.Name(), "Archive.DB");
}

TEST_F(Login, ARenamedDatabaseKeepsItsSavedKey)
{
    changeFile("other.kvadb", "CREATE TABLE t (a)");
    selectExisting("other");
    const auto& credentials = *Main::WindowLogin->imPW;
    credentials.CheckBoxSavePassword->SetValue(true);
    credentials.imTF_Password->SetText("secret");
    rename("archive");
    EXPECT_EQ(Main::WindowLogin->dbFile.Name(), "archive.kvadb");
    EXPECT_EQ(credentials.imTF_Password->Text(), "secret");
}

TEST_F(Login, ANewDatabaseNeedsAUsableNameAndKey)
{
    const struct {
        const char* name;
        const char* key;
        const char* message;
        bool staysOpen; // refused by the window itself, else the window opens again with the name typed
    } cases[] = {{"a/b", "", "may contain only", true}, {"Blank", "   ", "blanks alone", false}};
    for (const auto& [name, key, message, staysOpen] : cases) {
        Main::WindowLogin->showTab(Tab::Existing);
        answerWindow([&] {
            type("tfEncryption", key);
            // As if pasted: typing refuses the slash.
            find<DesktopTextField>("TextField1")->SetText(name);
            click("PushButtonOK");
            if (staysOpen)
                click("PushButtonCancel");
        });
        QString nameAgain, keyAgain = "unseen";
        if (!staysOpen)
            answerWindow([&] {
                nameAgain = find<DesktopTextField>("TextField1")->Text();
                keyAgain = find<DesktopTextField>("tfEncryption")->Text();
                click("PushButtonCancel");
            });
        click("PushButtonNew");
        EXPECT_THAT(messages(), ElementsAre(HasSubstr(message))) << name;
        if (!staysOpen) {
            EXPECT_EQ(nameAgain + "|" + keyAgain, QString(name) + "|") << "the name is kept, the key typed anew";
        }
    }
    EXPECT_THAT(listed(), ElementsAre("database"));
    EXPECT_FALSE(App().imSessionReady);
}

TEST_F(Login, AFolderThatCannotBeWrittenChangesNothingAndSaysWhy)
{
    const FolderItem outside(support::inHome("outside.kvadb"));
    dataFolder().Child("database.kvadb").CopyTo(outside);
    const auto folderContents = [] {
        QStringList names;
        for (const FolderItem& item : dataFolder().Children())
            names << item.Name();
        return names;
    };
    const QStringList before = folderContents();
    const QString folder = dataFolder().NativePath();
    const auto permissions = QFile::permissions(folder);
    {
        const WithoutOverridingPermissions asAnyUser;
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        create("Course");
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("Database file was not created")));

        selectExisting("database");
        rename("archive");
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("could not be renamed")));

        answer("Delete");
        click("PushButtonDelete");
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("will be deleted"), HasSubstr("could not be deleted")));

        answerFile(outside.NativePath());
        click("PushButtonImport");
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("Could not import")));
        QFile::setPermissions(folder, permissions);
    }
    EXPECT_EQ(folderContents(), before);
    EXPECT_THAT(listed(), ElementsAre("database"));
    click("PushButtonConnect");
    EXPECT_EQ(openFileName(), "database.kvadb");
}

// A file that may only be read, as one of another user's or on a medium that is read-only: the login changes nothing
// in it. Where it can be read as it is, though it lacks an index, its records are shown and nothing can be changed;
// where it would first have to be changed, the login ends and says why.
TEST_F(Login, AFileThatMayOnlyBeReadIsShownAsItIsOrRefusedWithoutAChange)
{
    const FolderItem ours = dataFolder().Child("database.kvadb");
    const auto copyOfOurs = [&](const QString& name, const QString& sql) {
        ours.CopyTo(dataFolder().Child(name));
        changeFile(name, sql);
    };
    copyOfOurs("shared.kvadb", "INSERT INTO im_addresses (LastName, FirstName) VALUES ('Meier', 'Anna'); "
                               "DROP INDEX im_idx_addresses_Country");
    copyOfOurs("changed.kvadb", "UPDATE im_screen_fields SET LastUpdated = '2030-01-01 00:00:00' WHERE rowid = "
                                "(SELECT min(rowid) FROM im_screen_fields WHERE DBFieldName <> '')");
    changeFile("foreign.kvadb", "CREATE TABLE notes (text)");

    const std::pair<QString, const char*> refused[] = {
        {"changed.kvadb", "may only be read, and its tables must first be made to match its changed layout"},
        {"foreign.kvadb", "may only be read, and it holds no tables with the prefix \"im_\""}};
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    for (const auto& [name, message] : refused) {
        const FolderItem file = dataFolder().Child(name);
        QFile::setPermissions(file.NativePath(), readOnly);
        const QByteArray before = file.readAll();
        {
            const WithoutOverridingPermissions asAnyUser;
            selectExisting(file.NameWithoutExtension());
            click("PushButtonConnect");
        }
        EXPECT_THAT(messages(), ElementsAre(HasSubstr(message))) << qPrintable(name);
        EXPECT_FALSE(App().imSessionReady) << qPrintable(name);
        EXPECT_TRUE(file.readAll() == before) << qPrintable(name);
    }

    const FolderItem shared = dataFolder().Child("shared.kvadb");
    QFile::setPermissions(shared.NativePath(), readOnly);
    const QByteArray before = shared.readAll();
    answer("Don't run scripts");
    {
        const WithoutOverridingPermissions asAnyUser;
        selectExisting("shared");
        click("PushButtonConnect");
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Run the scripts of \"shared\"?"),
                                        HasSubstr("shared.kvadb may only be read: its records are shown")));
    ASSERT_EQ(openFileName(), "shared.kvadb");
    EXPECT_THAT(Main::face()->statusText().toStdString(), HasSubstr("(may only be read)"));
    EXPECT_EQ(imDB::connection().SelectValue("SELECT LastName FROM im_addresses").StringValue(), "Meier");
    // Nothing offers a change, and a change that a script asks for is refused with the reason.
    EXPECT_FALSE(imDB::imUserMeetsMinimumPermission(imPermissions::level::user));
    EXPECT_FALSE(imUI::imIsEnabledModifyLayout);
    try {
        imDB::connection().ExecuteSQL("DELETE FROM im_addresses");
        ADD_FAILURE() << "the file was written";
    } catch (const DatabaseException& error) {
        EXPECT_THAT(error.Message.toStdString(), HasSubstr("may only be read"));
    }
    logOff();
    EXPECT_TRUE(shared.readAll() == before);
    EXPECT_FALSE(dataFolder().Child("shared.kvadb-journal").Exists());

    // So is a file that may be written in a folder that may not, where no journal of a write could be made; the data
    // folder reaches it by a link.
    const FolderItem folder(support::inHome("readonly"));
    folder.CreateFolder();
    const FolderItem inFolder = folder.Child("team.kvadb");
    shared.CopyTo(inFolder);
    QFile::setPermissions(inFolder.NativePath(), QFile::ReadOwner | QFile::WriteOwner);
    inFolder.createAliasAt(dataFolder().Child("team.kvadb"));
    const auto folderPermissions = QFile::permissions(folder.NativePath());
    QFile::setPermissions(folder.NativePath(), QFile::ReadOwner | QFile::ExeOwner);
    answer("Don't run scripts");
    {
        const WithoutOverridingPermissions asAnyUser;
        selectExisting("team");
        click("PushButtonConnect");
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Run the scripts of \"team\"?"),
                                        HasSubstr("team.kvadb may only be read: its records are shown")));
    EXPECT_EQ(openFileName(), "team.kvadb");
    logOff();
    QFile::setPermissions(folder.NativePath(), folderPermissions);
    EXPECT_TRUE(inFolder.readAll() == before);
}

TEST_F(Login, TheSelectedDatabaseIsWrittenLightOnTheGradient)
{
    selectExisting("database");
    const auto list = find<DesktopListBox>("imListboxExistingDB");
    const QRect row = list->cellBounds(0, 0);
    const QImage shot = screenshot(list);
    const int scale = qRound(shot.devicePixelRatio());
    const QColor bottom = shot.pixelColor((row.left() + 2) * scale, (row.bottom() + 1) * scale - 1);
    const auto near = [&](QColor wanted) {
        return std::abs(bottom.red() - wanted.red()) + std::abs(bottom.green() - wanted.green()) +
                   std::abs(bottom.blue() - wanted.blue()) <
               30;
    };
    EXPECT_TRUE(near({0, 117, 215}) || near({121, 121, 121})) << qPrintable(bottom.name());

    // Dark text would hardly read on either gradient.
    int darkest = 255;
    int lightest = 0;
    for (int y = row.top() * scale; y < (row.bottom() + 1) * scale; ++y) {
        for (int x = row.left() * scale; x < (row.right() + 1) * scale; ++x) {
            darkest = std::min(darkest, qGray(shot.pixel(x, y)));
            lightest = std::max(lightest, qGray(shot.pixel(x, y)));
        }
    }
    EXPECT_GT(darkest, 60);
    EXPECT_GT(lightest, 200);
}

// The navigation's entry is chosen in one colour with and without the keys, so Tab into it frames the entry, in a
// colour that stands out from it, and Tab on takes the frame away.
TEST_F(Login, TheNavigationShowsThatItHasTheKeys)
{
    const auto navigation = find<DesktopTreeView>("loginNavigation");
    ASSERT_GE(navigation->SelectedIndex(), 0);
    const QPoint edge(1, navigation->SelectedIndex() * navigation->NodeHeight() + navigation->NodeHeight() / 2);
    const auto entryEdge = [&] { return colorsAt(navigation, {edge})[0]; };
    find("imTF_UserName")->SetFocus();
    settle();
    const QColor without = entryEdge();
    press(Qt::Key_Backtab);
    ASSERT_TRUE(navigation->HasFocus());
    const QColor with = entryEdge();
    EXPECT_GE(SystemColors::contrast(with, without), 3)
        << qPrintable(with.name()) << " on " << qPrintable(without.name());
    press(Qt::Key_Tab);
    EXPECT_EQ(entryEdge(), without);
}

TEST_F(Login, ImportsCopiesAndDeletesOnlyAfterAsking)
{
    const FolderItem outside(support::inHome("database.kvadb"));
    dataFolder().Child("database.kvadb").CopyTo(outside);
    Main::WindowLogin->showTab(Tab::Existing);
    answerFile(outside.NativePath());
    click("PushButtonImport");
    EXPECT_EQ(Main::WindowLogin->dbFile.Name(), "database1.kvadb");

    answer("Cancel");
    click("PushButtonDelete");
    EXPECT_THAT(listed(), ElementsAre("database", "database1"));
    answer("Delete");
    click("PushButtonDelete");
    EXPECT_THAT(messages(), testing::Each(HasSubstr("'database1.kvadb' will be deleted")));
    EXPECT_THAT(listed(), ElementsAre("database"));
    EXPECT_TRUE(outside.Exists());
}

TEST_F(Login, TreeKindAndButtonsFollowEachOther)
{
    const auto form = Main::WindowLogin->imCONN;
    Main::WindowLogin->showTab(Tab::Details);
    click("loginNavigation", {50, 60});
    EXPECT_EQ(form->kind(), imDB::isType::CubeSQL);
    EXPECT_TRUE(find("PushButtonEncrypt")->Visible());

    // Nothing of a server can be administered before its databases are listed.
    Main::WindowLogin->showTab(Tab::Existing);
    for (const char* button : {"PushButtonNew", "PushButtonImport", "PushButtonRename", "PushButtonEncrypt"})
        EXPECT_FALSE(find(button)->Enabled()) << button;
    Main::WindowLogin->showTab(Tab::Details);

    pick("imPM_DBType", "MySQL Server");
    EXPECT_FALSE(find("PushButtonDelete")->Visible());
    type("imTF_Host", "db");
    type("imTF_DatabaseName", "courses");
    type("imTF_Port", "65x536");
    EXPECT_FALSE(find("PushButtonConnect")->Enabled());
    type("imTF_Port", "3306");
    EXPECT_TRUE(find("PushButtonConnect")->Enabled());

    type("imTF_Prefix", "ab-;cdefghijK");
    press(Qt::Key_Left);
    EXPECT_EQ(form->imTF_Prefix->Text(), "ab;cdefghK");

    pick("imPM_DBType", "SQLiteDatabase");
    EXPECT_TRUE(find<DesktopTextField>("imTF_Password")->Password());
    EXPECT_FALSE(form->imTF_Host->Visible());
    press(Qt::Key_Escape);
    EXPECT_TRUE(app->hasEnded());
}

// As on screens of 1600 x 1000 and 1280 x 800 pixels at double size, narrower than the window with its frame: the
// window shows its width whole, without a sideways scroll bar, and its controls keep apart. Wider screens keep its
// design.
TEST_F(Login, OnASmallScreenTheWindowShowsItsWidthWhole)
{
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    if (screen.width() > 820)
        GTEST_SKIP() << "for a screen about as wide as the window";
    const auto window = Main::WindowLogin;
    ASSERT_TRUE(window);
    EXPECT_GE(window->outerBounds().left(), screen.left());
    EXPECT_LE(window->outerBounds().right(), screen.right());
    EXPECT_LT(window->Width(), 800);
    EXPECT_FALSE(window->scrollContentBy({1, 0}));
    const auto right = [](const char* name) { return find(name)->Left() + find(name)->Width(); };
    // Each pair stands apart from left to right, the first before the second; and nothing passes the window's edge.
    const std::pair<const char*, const char*> apart[] = {
        {"loginNavigation", "imPW"},
        {"loginNavigation", "imTabBar1"},
        {"loginNavigation", "PushButtonNew"},
        {"imListboxExistingDB", "imTADescription"},
        {"PushButtonNew", "PushButtonRename"},
        {"PushButtonRename", "PushButtonEncrypt"},
        {"PushButtonImport", "PushButtonDelete"},
        {"PushButtonDelete", "PushButtonDecrypt"},
        {"PushButtonCancel", "PushButtonConnect"},
        {"imPW", nullptr},
        {"imTADescription", nullptr},
        {"imTabBar1", nullptr},
        {"PushButtonConnect", nullptr},
    };
    for (const auto& [first, second] : apart) {
        SCOPED_TRACE(std::string(first) + " " + (second ? second : "the window's edge"));
        EXPECT_LE(right(first), second ? find(second)->Left() : window->Width());
    }
    EXPECT_GE(find("PushButtonCancel")->Left() - right("PushButtonDecrypt"), 12) << "the two rows keep apart";
    EXPECT_GE(find("imTADescription")->Width(), 100) << "the description keeps what its splitter allows";

    // Back on a screen as wide as the design, the window is as it was designed.
    window->SetBounds({window->Left(), window->Top(), 800, 450});
    if (window->Width() == 800) {
        for (const auto& [name, bounds] :
             {std::pair("loginNavigation", QRect(0, 0, 200, 450)), std::pair("imPW", QRect(220, 16, 450, 103)),
              std::pair("PushButtonEncrypt", QRect(442, 382, 100, 20)),
              std::pair("PushButtonCancel", QRect(566, 408, 100, 22)),
              std::pair("PushButtonConnect", QRect(678, 408, 100, 22))}) {
            EXPECT_EQ(find(name)->Bounds(), bounds) << name;
        }
    }
}

// The tip of the password toggle begins with a word of its own after a click and after a change of kind, which a
// translation may word apart.
TEST_F(Login, ThePasswordToggleSaysWhatAClickWillDo)
{
    const ScopeExit backToEnglish([] { translations::load({}, {}); });
    const FolderItem texts(support::inHome("texts"));
    texts.CreateFolder();
    texts.Child("de.json").writeAll(R"({"arbStrings.Show_2": "Anzeigen", "arbStrings.Show_3": "Zeigen",
                                        "arbStrings.Hide": "Verbergen"})");
    translations::load(texts.NativePath(), {"de"});

    Main::WindowLogin->showTab(Tab::Details);
    pick("imPM_DBType", "MySQL Server");
    const auto toggle = find("LabelTogglePW");
    EXPECT_EQ(toggle->Tooltip(), "Anzeigen Password");
    click(toggle);
    EXPECT_FALSE(find<DesktopTextField>("imTF_Password")->Password());
    EXPECT_EQ(toggle->Tooltip(), "Verbergen Password");
    click(toggle);
    EXPECT_TRUE(find<DesktopTextField>("imTF_Password")->Password());
    EXPECT_EQ(toggle->Tooltip(), "Zeigen Password");
    pick("imPM_DBType", "SQLiteDatabase");
    EXPECT_EQ(toggle->Tooltip(), "Anzeigen Encryption Key");
}

// The field holds a server's password or a local database's key, so what was typed for the one is gone for the other.
TEST_F(Login, NoServerPasswordBecomesTheKeyOfALocalDatabase)
{
    const auto secret = find<DesktopTextField>("imTF_Password");
    click("loginNavigation", {50, 60});
    type("imTF_Password", "server secret");
    click("loginNavigation", {50, 15});
    EXPECT_EQ(Main::WindowLogin->imCONN->kind(), imDB::isType::SQLite);
    EXPECT_EQ(secret->Text(), "");

    type("imTF_Password", "local key");
    click("loginNavigation", {50, 60});
    EXPECT_EQ(secret->Text(), "");
    Main::WindowLogin->showTab(Tab::Details);
    pick("imPM_DBType", "MySQL Server");
    type("imTF_Password", "mysql secret");
    pick("imPM_DBType", "CubeSQLServer");
    EXPECT_EQ(secret->Text(), "mysql secret") << "one server's password may be another's";
}

TEST_F(Login, RecentConnectionsToOneFileShowTheirPrefixes)
{
    Main::WindowLogin->showTab(Tab::Details);
    type("imTF_Prefix", "club");
    answer("Create tables");
    click("PushButtonConnect");
    ASSERT_EQ(openFileName(), "database.kvadb");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("prefix 'club_'")));
    logOff();
    Main::WindowLogin->showTab(Tab::Recent);
    EXPECT_THAT(listed(1), ElementsAre("database.kvadb", "database.kvadb"));
    EXPECT_THAT(listed(2), ElementsAre("Prefix : club_", "Prefix : im_"));
}

// A history that the file refuses to give up is said to stay, and shown again as the file still holds it: the recent
// connection and the form of the last one, which connects. One that is deleted leaves both empty.
TEST_F(Login, AHistoryThatCannotBeDeletedIsShownAsStored)
{
    Main::WindowLogin->showTab(Tab::Recent);
    ASSERT_THAT(listed(1), ElementsAre("database.kvadb"));
    // The login's save of the settings waits for the write before it, and on a busy disk it would be made while the
    // deletion is refused: only the deletion's statements are refused.
    WhileThePersonalSettingsAreCommitted::awaitWrites();
    ASSERT_FALSE(imDB::SUPRT->WritesWaiting());
    {
        const FailingStatement failure(*imDB::SUPRT->SupportDB, FailingStatement::kEvery, "DELETE FROM settings");
        choose("FileHistoryClear");
        WhileThePersonalSettingsAreCommitted::awaitWrites();
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Could not clear connection history")));
    EXPECT_THAT(listed(1), ElementsAre("database.kvadb"));
    EXPECT_TRUE(find("PushButtonConnect")->Enabled());
    click("PushButtonConnect");
    EXPECT_EQ(openFileName(), "database.kvadb");

    logOff();
    Main::WindowLogin->showTab(Tab::Recent);
    choose("FileHistoryClear");
    WhileThePersonalSettingsAreCommitted::awaitWrites();
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(listed(), IsEmpty());
    EXPECT_FALSE(find("PushButtonConnect")->Enabled());
}

// The deletion waits for the disk while the window takes input: what the user typed into the emptied form meanwhile is
// kept when the file refuses the deletion, and the recent connections are listed again beside it.
TEST_F(Login, WhatIsTypedWhileARefusedHistoryDeletionWaitsIsKept)
{
    Main::WindowLogin->showTab(Tab::Recent);
    ASSERT_THAT(listed(1), ElementsAre("database.kvadb"));
    // The login's save of the settings, which reseals whose scripts run, waits for the write before it: only the
    // deletion is held.
    WhileThePersonalSettingsAreCommitted::awaitWrites();
    ASSERT_FALSE(imDB::SUPRT->WritesWaiting());
    {
        HeldFailingStatement refused(*imDB::SUPRT->SupportDB, "DELETE FROM settings WHERE");
        choose("FileHistoryClear");
        Main::WindowLogin->imPW->imTF_UserName->SetText("anna");
        refused.release();
        WhileThePersonalSettingsAreCommitted::awaitWrites();
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Could not clear connection history")));
    EXPECT_EQ(Main::WindowLogin->imPW->imTF_UserName->Text(), "anna");
    EXPECT_THAT(listed(1), ElementsAre("database.kvadb"));
}

// A user's first login to a database copies its default list columns into the personal file beside the window's
// events, and the main window reads them back once the file holds them. A save of the defaults meanwhile waits for the
// copy, so that the database keeps them. A session that has ended by then, as while the message of a lost connection
// is on screen, is left alone: nothing reads from it or tells of it, and the file holds the columns for the next login,
// unless the write failed, which is only logged then. A quit waits for the write.
TEST_F(Login, TheFirstLoginsCopyOfTheDefaultColumnsEndingAfterItsSessionTouchesNothingOfIt)
{
    click("PushButtonConnect");
    ASSERT_TRUE(App().imSessionReady);
    const QString guid = imDB::imGlobalPrefs->DB_GUID;
    imDB::imGlobalPrefs->DefaultColumnList_Save();
    const qint64 defaults = count("im_listcolumns");
    ASSERT_GT(defaults, 0) << "the database has default columns";
    logOff();
    const auto personalColumns = [&] {
        return imDB::SUPRT->SupportDB->SelectValue("SELECT count(*) FROM listcolumns WHERE DB_GUID = ?", {guid})
            .IntegerValue();
    };
    // A first login again, whose copy's write waits until it is released, and then fails where asked.
    std::atomic<bool> released = false;
    const auto firstLogin = [&](bool writeFails) {
        // The file holds what the sessions before asked of it before the test takes the columns out of it.
        WhileThePersonalSettingsAreCommitted::awaitWrites();
        SQLiteDatabase& personal = *imDB::SUPRT->SupportDB;
        personal.ExecuteSQL("DELETE FROM listcolumns WHERE DB_GUID = ?", {guid});
        released = false;
        personal.BeforeStatement = [&released, writeFails](const QString& sql) {
            if (!sql.startsWith("DELETE FROM listcolumns"))
                return;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!released && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (writeFails)
                throw DatabaseException("disk I/O error", 10);
        };
        click("PushButtonConnect");
        ASSERT_TRUE(App().imSessionReady && imDB::SUPRT->WritesWaiting());
    };

    {
        ASSERT_NO_FATAL_FAILURE(firstLogin(false));
        // The copy is let go of once the save waits for it, or once the save reads the file without waiting.
        bool readFirst = false;
        const auto before = showWhileTheMainThreadWaits([&released]() -> std::shared_ptr<void> {
            released = true;
            return {};
        });
        SQLiteDatabase& personal = *imDB::SUPRT->SupportDB;
        personal.BeforeStatement = [held = personal.BeforeStatement, &released, &readFirst](const QString& sql) {
            if (isMainThread() && sql.contains("FROM listcolumns WHERE") && !released) {
                readFirst = true;
                released = true;
            }
            held(sql);
        };
        imDB::imGlobalPrefs->DefaultColumnList_Save();
        showWhileTheMainThreadWaits(before);
        EXPECT_FALSE(readFirst) << "the save read the file before the copy had come";
        EXPECT_EQ(count("im_listcolumns"), defaults) << "the defaults were saved before the copy had come";
        EXPECT_EQ(personalColumns(), defaults);
        imDB::SUPRT->SupportDB->BeforeStatement = nullptr;
        logOff();
    }

    for (const bool writeFails : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(firstLogin(writeFails));
        bool endedDuringTheMessage = false;
        int readBack = 0;
        answerMessageWith([&] {
            // The read-back replaces the session memory's columns with those of the file.
            const auto memory = imDB::imTempTables;
            memory->BeforeStatement = [&readBack](const QString& sql) {
                readBack += sql.startsWith("DELETE FROM listcolumns") ? 1 : 0;
            };
            released = true;
            WhileThePersonalSettingsAreCommitted::awaitWrites();
            endedDuringTheMessage = !imDB::SUPRT->WritesWaiting();
            memory->BeforeStatement = nullptr;
            press(Qt::Key_Return);
        });
        imDB::imQuitIfNotConnected();
        imDB::SUPRT->SupportDB->BeforeStatement = nullptr;
        EXPECT_TRUE(endedDuringTheMessage) << writeFails;
        EXPECT_EQ(readBack, 0) << "the ended session's columns were read back, " << writeFails;
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("connection to the server was lost"))) << writeFails;
        EXPECT_EQ(personalColumns() > 0, !writeFails);
    }

    ASSERT_NO_FATAL_FAILURE(firstLogin(false));
    App().imQuit();
    released = true;
    ASSERT_TRUE(waitUntil([&] { return app->hasEnded(); }));
    start();
    EXPECT_GT(personalColumns(), 0);
    EXPECT_THAT(messages(), IsEmpty());
}

// The login window stays, on the databases there are, and the old session with it until another database is chosen.
TEST_F(Login, BackingOutOfANewDatabaseLeavesTheSessionSoundAndTheLoginWindowUp)
{
    click("PushButtonConnect");
    const auto main = Main::WindowMain;
    answerWindow([] { click("PushButtonCancel"); });
    WindowLoginClass::openForNewDatabase();
    ASSERT_TRUE(Main::WindowLogin);
    EXPECT_TRUE(Main::WindowLogin->Visible());
    EXPECT_EQ(Main::WindowMain, main);
    EXPECT_TRUE(App().imSessionReady);
    EXPECT_EQ(openFileName(), "database.kvadb");
    EXPECT_EQ(count("im_addresses"), 0);

    click("PushButtonConnect");
    EXPECT_FALSE(Main::WindowLogin);
    EXPECT_NE(Main::WindowMain, main);
    EXPECT_EQ(openFileName(), "database.kvadb");
}

TEST_F(Login, AFileFromTheDesktopIsOpenedWithoutTheKeyOfAnother)
{
    create("Secret", "key");
    app->open(dataFolder().Child("database.kvadb"));
    settle();
    EXPECT_EQ(openFileName(), "database.kvadb");
    app->open(dataFolder().Child("Secret.kvadb"));
    settle();
    EXPECT_EQ(openFileName(), "Secret.kvadb");
}

TEST_F(Login, AnAliasOpensTheDatabaseThatItStandsFor)
{
    const FolderItem elsewhere(support::inHome("shared.kvadb"));
    dataFolder().Child("database.kvadb").CopyTo(elsewhere);
    elsewhere.createAliasAt(dataFolder().Child("team.kvadb"));
    // The copy put beside the user's database by hand is asked about, whatever identifier it carries.
    answer("Don't run scripts");
    for (const QString name : {"database.kvadb", "team.kvadb"}) {
        const FolderItem alias(support::inHome(name + " alias"));
        dataFolder().Child(name).createAliasAt(alias);
        app->open(alias);
        EXPECT_EQ(openFileName(), name);
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Run the scripts of \"team\"?")));
}

TEST_F(Login, ADatabaseThatCrashedIsImportedAndRenamedWithItsJournal)
{
    // With so small a cache, half of the change is in the file and only the journal can take it back.
    const FolderItem crashed(support::inHome("crashed.kvadb"));
    SQLiteDatabase database;
    database.DatabaseFile = dataFolder().Child("database.kvadb");
    database.CreateDatabase();
    database.ExecuteScript("INSERT INTO im_addresses (LastName) VALUES ('Meier'); PRAGMA cache_size = 1; BEGIN;"
                           "UPDATE im_addresses SET LastName = 'half'; CREATE TABLE t AS SELECT zeroblob(9000000)");
    for (const QString suffix : {"", "-journal"})
        dataFolder().Child("database.kvadb" + suffix).CopyTo(FolderItem(crashed.NativePath() + suffix));
    ASSERT_TRUE(crashed.readAll().contains("half"));

    answer("Import");
    app->open(crashed);
    messages();
    rename("rescued");
    // An imported file is asked about under its new name too.
    answer("Don't run scripts");
    click("PushButtonConnect");
    ASSERT_EQ(openFileName(), "rescued.kvadb");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Run the scripts of \"rescued\"?")));
    EXPECT_THAT(rows("SELECT LastName FROM im_addresses"), ElementsAre("Meier"));
}

} // namespace
