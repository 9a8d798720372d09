// The preferences window on a database of the CubeSQL server double: the accounts of the Logins page, the encryption
// state, vacuum, and the login's own password.
#include "preferences_fixture.h"

#include "controls/fields/button_fields.h"
#include "core/app/app.h"
#include "core/db/backend.h"
#include "core/db/session/connection_properties.h"
#include "core/log/log.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/util/cipher.h"
#include "platform/base/guard.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/lists/list_box.h"
#include "support/base/paths.h"
#include "support/cubesql/cubesql_double.h"
#include "support/driver_lists.h"
#include "support/server_login.h"
#include "windows/login/login_window.h"

namespace {

// Keeps the order of the rows, so a comparison with it checks the sorting too.
QStringList rowsOf(const DesktopListBox& list)
{
    QStringList texts;
    for (int row = 0; row < list.RowCount(); ++row)
        texts << list.CellTextAt(row);
    return texts;
}

// Each test starts logged in to the database courses as root, on a server double of its own. A
// second database and two groups whose names begin with the same letters are there to be told
// apart, and anna is in the group courses_user.
class OnCubeSQL : public AwaitingSettingsWrites<ProgramRunner> {
protected:
    void SetUp() override
    {
        // A fatal failure in a called function ends only that function; the macro makes it end
        // SetUp as well.
        ASSERT_NO_FATAL_FAILURE(startPastFirstSteps());
        server = std::make_unique<CubeSQLDouble>(support::inHome("server"));
        server->addUser("root", "r", true);
        for (const char* database : {"courses", "coursesx"})
            server->addDatabase(database);
        WindowLoginClass::openForAnotherDatabase();
        settle();
        support::fillInServerLogin({"CubeSQLServer", "127.0.0.1", server->port(), "courses", "root", "r"});
        click("PushButtonConnect");
        // The click only starts the login, so the session is waited for, up to a minute, before
        // anything uses the database.
        ASSERT_TRUE(waitUntil([] { return App().imSessionReady; }, 60'000));
        messages();
        // The groups of a database whose name begins with this one's.
        for (const char* group : {"coursesx_admin", "coursesx_user"})
            imDB::imDatabase->ExecuteChecked(QString("CREATE GROUP '%1'").arg(group));
        // The account has to exist before the next statement can put it into a group.
        server->addUser("anna", "a");
        imDB::imDatabase->ExecuteChecked("ADD USER 'anna' TO GROUP 'courses_user'");
    }

    // The program ends first, while its server still answers, and the server goes after it.
    void TearDown() override
    {
        ProgramRunner::TearDown();
        server.reset();
    }

    // Opens the window on another page and turns to the logins by their tab, as a user does. The
    // window is returned so that a test can look at its controls.
    Ref<WindowSettings> openLogins()
    {
        const auto window = openPreferences(WindowSettings::kUserPage);
        clickPreferencesTab("LOGINS");
        return window;
    }

    static void selectRow(const Ref<DesktopListBox>& list, const QString& text)
    {
        lists::clickCell(list, lists::rowWith(list, text));
    }

    // Looks the open window up anew at each call, so a test needs no reference to it; the window
    // must be open.
    static QStringList shownUsers() { return rowsOf(*existingWindow<WindowSettings>()->Login_lbUsers); }

    // Made by SetUp and kept until the program has ended. Tests read from it what reached the
    // server, and set on it which statements it refuses.
    std::unique_ptr<CubeSQLDouble> server;
};

TEST_F(OnCubeSQL, TheLoginsPageListsOnlyThisDatabasesGroupsAndTheirUsers)
{
    const auto window = openLogins();
    EXPECT_EQ(window->imTabBar1->imTabs, (QStringList{"DISPLAY", "USER", "ADMIN", "LOGINS"}));
    // The groups coursesx_admin and coursesx_user exist on the server too. Matching only the
    // beginning "courses" would list six groups here instead of four.
    EXPECT_EQ(rowsOf(*window->Login_lbGroups),
              (QStringList{"courses_admin", "courses_guest", "courses_superuser", "courses_user"}));
    // An account can be moved only to a group of this database, so the menu has as many rows as
    // the list.
    EXPECT_EQ(window->Login_popMoveToGroup->RowCount(), 4);
    EXPECT_FALSE(window->imPushButtonSave->isShown());
    EXPECT_FALSE(window->imPushButtonCancel->isShown());
    EXPECT_TRUE(window->imPushButtonClose->isShown());
    // With nothing to save on this page, Save and Cancel are hidden and Close stands where Save
    // was.
    EXPECT_EQ(window->imPushButtonClose->Bounds().topLeft(), window->imPushButtonSave->Bounds().topLeft());
    selectRow(window->Login_lbGroups, "courses_user");
    EXPECT_EQ(shownUsers(), QStringList{"anna"});

    // Return saves nothing here; Escape closes.
    press(Qt::Key_Return);
    EXPECT_TRUE(shownPreferences());
    EXPECT_FALSE(window->mSettingsSaved);
    press(Qt::Key_Escape);
    EXPECT_FALSE(shownPreferences());
}

TEST_F(OnCubeSQL, AccountsAreAddedRenamedGivenAPasswordMovedAndRemoved)
{
    const auto window = openLogins();
    selectRow(window->Login_lbGroups, "courses_user");
    // Only letters, digits and "_" reach the field.
    type("Login_tfNewUserName", " be@r.t-a ");
    // Both blanks, "@", "." and "-" are dropped from what was typed, which leaves "berta".
    EXPECT_EQ(window->Login_tfNewUserName->Text(), "berta");
    type("Login_tfPassword", "b");
    click("Login_pbNewUserAdd");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(shownUsers(), (QStringList{"anna", "berta"}));
    EXPECT_EQ(server->groupsOf("berta"), QStringList{"courses_user"});
    // An account that was added empties the field for the next one; a refused one, at the end of
    // this test, leaves its name there.
    EXPECT_EQ(window->Login_tfNewUserName->Text(), "");

    // Each step selects its account again and does not rely on the selection that the step before
    // left.
    selectRow(window->Login_lbUsers, "berta");
    type("Login_tfNewUserName", "bertha");
    click("Login_pbNewUserRename");
    EXPECT_EQ(shownUsers(), (QStringList{"anna", "bertha"}));
    // The renamed account is not the one logged in, so the session has to keep its own user name.
    EXPECT_EQ(imDB::imDBProps->UserName, "root");

    selectRow(window->Login_lbUsers, "bertha");
    type("Login_tfPassword", "secret");
    click("Login_pbPasswordChange");
    EXPECT_THAT(messages(), IsEmpty());
    // A changed password shows in no list, so the test looks for the statement that the server
    // got.
    EXPECT_TRUE(server->statements().contains("SET PASSWORD 'secret' FOR USER 'bertha'"));

    selectRow(window->Login_lbUsers, "bertha");
    pick("Login_popMoveToGroup", "courses_guest");
    click("Login_pbMoveToGroupSave");
    // The page follows the account to its new group, so the list of users shows bertha there and
    // no longer anna.
    EXPECT_EQ(window->Login_lbGroups->SelectedRowText(), "courses_guest");
    EXPECT_EQ(shownUsers(), QStringList{"bertha"});
    EXPECT_EQ(server->groupsOf("bertha"), QStringList{"courses_guest"});

    selectRow(window->Login_lbUsers, "bertha");
    click("Login_pbNewUserRemove");
    // Removing the last account of a group leaves that group selected, with an empty list.
    EXPECT_EQ(window->Login_lbGroups->SelectedRowText(), "courses_guest");
    EXPECT_THAT(shownUsers(), IsEmpty());
    EXPECT_TRUE(server->groupsOf("bertha").isEmpty());

    // What the server refuses is said, and the lists stay.
    selectRow(window->Login_lbGroups, "courses_user");
    type("Login_tfNewUserName", "anna");
    type("Login_tfPassword", "a");
    click("Login_pbNewUserAdd");
    EXPECT_THAT(messages(), ElementsAre("anna could not be added!\n\nUser anna already exists."));
    EXPECT_EQ(window->Login_tfNewUserName->Text(), "anna");
}

// Each account change that the server refuses is said, with what it names, and the page stays as it was; a listing
// that fails is logged.
TEST_F(OnCubeSQL, RefusedAccountChangesAreSaidAndFailedListingsLogged)
{
    const auto window = openLogins();
    selectRow(window->Login_lbGroups, "courses_user");
    selectRow(window->Login_lbUsers, "anna");
    // One change to an account: a pattern for the statement that the server refuses, the steps in
    // the window that send it, and the one message that has to follow.
    struct Refusal {
        const char* statement;
        std::function<void()> change;
        std::string message;
    };
    // None of these steps selects an account. They work on anna, who has to stay selected after
    // each refusal for the next one to work.
    const Refusal refusals[] = {
        {"^DROP USER", [] { click("Login_pbNewUserRemove"); }, "Username could not be removed from this Server!"},
        {"^SET PASSWORD",
         [] {
             type("Login_tfPassword", "p");
             click("Login_pbPasswordChange");
         },
         "ERROR: Password could not be set for user : anna"},
        {"^MOVE USER",
         [] {
             pick("Login_popMoveToGroup", "courses_admin");
             click("Login_pbMoveToGroupSave");
         },
         "anna could not be moved to group : courses_admin\nThe server refuses the command."},
        {"^RENAME USER",
         [] {
             type("Login_tfNewUserName", "bob");
             click("Login_pbNewUserRename");
         },
         "anna could not be renamed!\n\nThe server refuses the command."},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.statement);
        // Replaces the pattern of the round before, so that one kind of statement is refused at a
        // time.
        server->refusePattern = refusal.statement;
        refusal.change();
        EXPECT_THAT(messages(), ElementsAre(refusal.message));
        EXPECT_EQ(window->Login_lbGroups->SelectedRowText(), "courses_user");
        EXPECT_EQ(window->Login_lbUsers->SelectedRowText(), "anna");
    }
    // The page could show the old group although the server had moved the account, so the server
    // is asked as well.
    EXPECT_EQ(server->groupsOf("anna"), QStringList{"courses_user"});

    // A list left empty by a refusal looks like that of a group without users; only the log, read
    // below, tells them apart.
    server->refusePattern = "^SHOW USERS IN GROUP";
    selectRow(window->Login_lbGroups, "courses_admin");
    EXPECT_THAT(shownUsers(), IsEmpty());
    server->refusePattern = "^SHOW GROUPS";
    // A click on the tab that is already shown reads the groups again, which is how the refusal
    // comes to be met.
    clickPreferencesTab("LOGINS");
    EXPECT_THAT(rowsOf(*window->Login_lbGroups), IsEmpty());
    // Entries may still be waiting to be written, so they are written out before the file is read.
    imLog::Flush();
    const QString log = imLog::Files().back().readText();
    for (const char* entry : {"[WindowSettings.imLoginsShowUsersRows] The server refuses the command.",
                              "[WindowSettings.imLoginsInitRows] SQL failed : The server refuses the command., "
                              "SHOW GROUPS"})
        EXPECT_TRUE(log.contains(entry)) << entry;
}

// The account is made, but the group refuses it: the user is told, and sees the lists as they now are.
TEST_F(OnCubeSQL, AnAccountThatCannotJoinItsGroupIsReported)
{
    const auto window = openLogins();
    selectRow(window->Login_lbGroups, "courses_user");
    // Matches the statement that puts an account into a group, but not the one that makes the
    // account. The first step therefore succeeds and the second fails.
    server->refusePattern = "^ADD USER";
    type("Login_tfNewUserName", "carl");
    type("Login_tfPassword", "c");
    click("Login_pbNewUserAdd");
    EXPECT_THAT(messages(), ElementsAre("The account carl was made, but could not be put into the group courses_user, "
                                        "so it has no rights on this database.\n\nThe server refuses the command."));
    EXPECT_EQ(window->Login_lbGroups->SelectedRowText(), "courses_user");
    // The new account is in no group, so it does not appear among the users of this one.
    EXPECT_EQ(shownUsers(), QStringList{"anna"});
    // Unlike after a refused account, the name is cleared, as adding it a second time would meet
    // an account that exists.
    EXPECT_EQ(window->Login_tfNewUserName->Text(), "");
}

TEST_F(OnCubeSQL, TheAdminPageShowsTheServersEncryptionAndVacuums)
{
    auto window = openPreferences(WindowSettings::kAdminPage);
    EXPECT_TRUE(window->LabelEncryptHelp->isShown());
    // On a server the page offers no field for a key, only the help and the state.
    EXPECT_FALSE(window->TextFieldEncryptKey->isShown());
    EXPECT_EQ(window->LabelEncryptCubeSQL->Text(), "Database is not encrypted");
    EXPECT_EQ(imDB::imDBProps->EncryptionKey, "");
    EXPECT_TRUE(window->sharedMail.box->isShown());
    clickPreferencesTab("ADMIN");
    EXPECT_TRUE(window->pbVacuum->isShown());
    click("pbVacuum");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_TRUE(server->statements().contains("vacuum"));
    // The window is closed before the database is encrypted, so that opening it again has to read
    // the new state.
    press(Qt::Key_Escape);

    imDB::imDatabase->ExecuteChecked("ENCRYPT DATABASE courses WITH KEY 'k'");
    window = openPreferences(WindowSettings::kAdminPage);
    EXPECT_EQ(window->LabelEncryptCubeSQL->Text(), "Database is encrypted");
    EXPECT_TRUE(window->imDBIsEncrypted);
    // The session gets these dashes and not the key "k" that the statement used.
    EXPECT_EQ(imDB::imDBProps->EncryptionKey, "---");
}

// Run on a screen of 800 x 500 points: the database's mail settings and the helper service stand whole beside the rest.
TEST_F(OnCubeSQL, OnASmallScreenTheAdminPageShowsWholeAcross)
{
    const auto window = openPreferences(WindowSettings::kAdminPage);
    // On a wider screen the page is not short of room and the checks would prove nothing, so the
    // test is reported as skipped and not as passed.
    if (!screenIsNarrow())
        GTEST_SKIP() << "for a screen narrower than the window";
    ASSERT_TRUE(window->sharedMail.box->isShown());
    expectTheShownPageWhole(*window);
    clickPreferencesTab("LOGINS");
    expectTheShownPageWhole(*window);
}

// A colleague stored the database's mail password under another installation's key: the page says why the field is
// empty, and a save keeps that password until one is typed.
TEST_F(OnCubeSQL, TheAdminPageSaysWhyTheDatabasesMailPasswordIsEmptyAndKeepsIt)
{
    // These are the settings that the program itself uses, so what is saved and loaded here is
    // what the window will show.
    imGlobalPreferences& shared = *imDB::imGlobalPrefs;
    shared.MailUser = "office";
    shared.MailUserPassword = "theirs";
    ASSERT_TRUE(shared.SaveToDB());
    const QByteArray key = im::keyFile().readAll();
    // Puts the installation's key back however the test ends, also when an ASSERT leaves it early.
    const ScopeExit restoreKey([&] { im::keyFile().writeAll(key); });
    // Reads the stored password with the given key into settings of its own, then puts back the
    // key that was in use. The program's settings stay untouched, and the answer tells under which
    // key the password was stored.
    const auto storedUnder = [](const QByteArray& readingKey) {
        const QByteArray current = im::keyFile().readAll();
        im::keyFile().writeAll(readingKey);
        imGlobalPreferences stored;
        EXPECT_TRUE(stored.LoadFromDB());
        im::keyFile().writeAll(current);
        return stored.MailUserPassword.toStdString();
    };
    // From here on the installation has a key that does not fit the stored password, and the
    // settings are loaded again so that they meet it.
    im::keyFile().writeText("another key");
    ASSERT_TRUE(shared.LoadFromDB());

    auto window = openPreferences(WindowSettings::kAdminPage);
    const auto note = window->LabelMailPasswordProblemGlobal;
    EXPECT_EQ(window->sharedMail.password->Text(), "");
    EXPECT_TRUE(note->isShown());
    EXPECT_THAT(
        note->Text().toStdString(),
        HasSubstr("The mail password that is stored in this database is damaged, or was made under another key"));
    press(Qt::Key_Return);
    EXPECT_FALSE(shownPreferences());
    // Still readable under the first key, so the save with an empty field neither cleared the
    // password nor wrote it anew under the second one.
    EXPECT_EQ(storedUnder(key), "theirs");

    window = openPreferences(WindowSettings::kAdminPage);
    type("tfMailPasswordGlobal", "ours");
    press(Qt::Key_Return);
    // The typed password replaces the unreadable one and is stored under the key that the
    // installation has now.
    EXPECT_EQ(storedUnder("another key"), "ours");
    window = openPreferences(WindowSettings::kAdminPage);
    EXPECT_FALSE(window->LabelMailPasswordProblemGlobal->isShown());
    // The one that this installation can read is not shown either, and stays while the field is empty.
    EXPECT_EQ(window->sharedMail.password->Text(), "");
    // The hint tells the user that a password is stored, which the empty field alone would not.
    EXPECT_EQ(window->sharedMail.password->Hint(), "Stored; type to replace");
    press(Qt::Key_Return);
    EXPECT_FALSE(shownPreferences());
    EXPECT_EQ(storedUnder("another key"), "ours");
}

// The login's own password changes on the server only when the user has typed one into the field, which never holds
// the session's, and a shared mail server that the user can see is checked.
TEST_F(OnCubeSQL, TheLoginsPasswordChangesOnlyWhenEdited)
{
    // Counts over everything that the server has got since it started, so the expected numbers
    // below add up through the test: 0 until the first accepted change, then 1.
    const auto changes = [this] { return server->statements().filter("SET MY PASSWORD").size(); };
    auto window = openPreferences(WindowSettings::kUserPage);
    EXPECT_EQ(window->GB_UserPassword->Caption(), "User: root");
    EXPECT_EQ(window->TF_Password->Text(), "") << "the session's password is not shown";
    press(Qt::Key_Return);
    EXPECT_FALSE(shownPreferences());
    EXPECT_EQ(changes(), 0);

    // A password with blanks at its ends, as the login took it, is no change either.
    imDB::imDBProps->Password = " r ";
    openPreferences(WindowSettings::kUserPage);
    press(Qt::Key_Return);
    EXPECT_FALSE(shownPreferences());
    EXPECT_EQ(changes(), 0);
    // The blanks are kept as they were: the save neither trims the session's password nor takes it
    // for an edited one.
    EXPECT_EQ(imDB::imDBProps->Password, " r ");
    // Back to the password that the server knows, before the steps that really change it.
    imDB::imDBProps->Password = "r";

    window = openPreferences(WindowSettings::kUserPage);
    type("TF_Password", " r2 ");
    press(Qt::Key_Return);
    EXPECT_THAT(messages(),
                ElementsAre("The new password begins or ends with a blank. Remove the blank and save again."));
    // The field to correct has the focus, so the next typing goes there.
    EXPECT_EQ(window->Focus(), find("TF_Password"));
    EXPECT_EQ(changes(), 0);

    type("TF_Password", "r2");
    clickPreferencesTab("ADMIN");
    // A valid new password now stands beside a port that is out of range, on another page of the
    // same window.
    type("tfMailPortGlobal", "0");
    press(Qt::Key_Return);
    EXPECT_THAT(messages(), ElementsAre("Enter a global SMTP port between 1 and 65535."));
    // The port is checked before the password is sent. Otherwise the server would have the new
    // password while the window still reports a mistake.
    EXPECT_EQ(changes(), 0);
    type("tfMailPortGlobal", "587");
    press(Qt::Key_Return);
    EXPECT_FALSE(shownPreferences());
    EXPECT_THAT(messages(), IsEmpty());
    // The password typed before the refused save was still in its field, and the corrected save
    // sends it once.
    EXPECT_EQ(changes(), 1);
    EXPECT_EQ(imDB::imDBProps->Password, "r2");
    // The settings keep a copy of the password only where saving it is switched on; otherwise
    // theirs stays empty.
    EXPECT_EQ(imDB::SUPRT->DBPassword, imDB::SUPRT->DBSavePassword ? "r2" : "");

    // Nor is the new one; typed again, it is no change.
    window = openPreferences(WindowSettings::kUserPage);
    EXPECT_EQ(window->TF_Password->Text(), "");
    type("TF_Password", "r2");
    press(Qt::Key_Return);
    EXPECT_FALSE(shownPreferences());
    // What was typed equals the session's password, so nothing is sent and the count stays at 1.
    EXPECT_EQ(changes(), 1);
}

} // namespace

namespace {

// What the server refuses is said; the window stays open while the database's settings are not all stored, and what
// was stored stays.
TEST_F(OnCubeSQL, RefusalsAreReportedAndAnIncompleteSaveKeepsTheWindowOpen)
{
    server->refusePattern = "^SET MY PASSWORD";
    auto window = openPreferences(WindowSettings::kUserPage);
    type("TF_Password", "r2");
    press(Qt::Key_Return);
    EXPECT_THAT(messages(), ElementsAre("The password could not be changed.\n\nThe server refuses the command.\n\n"
                                        "Continue using your previous password."));
    EXPECT_FALSE(shownPreferences()) << "the rest was saved";
    // The session keeps the password that the server still accepts.
    EXPECT_EQ(imDB::imDBProps->Password, "r");

    server->refusePattern.clear();
    // With the table renamed, the settings cannot be stored, and its rows are kept for when it
    // gets its name back.
    imDB::imDatabase->ExecuteChecked("ALTER TABLE im_globalsettings RENAME TO im_set_aside");
    window = openPreferences(WindowSettings::kAdminPage);
    // The box stays as clicked in the window that remains open, so the save after the repair needs
    // no second click.
    click("imCB_AllowDeletion");
    press(Qt::Key_Return);
    EXPECT_THAT(messages(), ElementsAre("Global settings could not be saved completely.",
                                        HasSubstr("The window will remain open so you can correct the settings.")));
    EXPECT_TRUE(shownPreferences());
    EXPECT_FALSE(window->mSettingsSaved);

    imDB::imDatabase->ExecuteChecked("ALTER TABLE im_set_aside RENAME TO im_globalsettings");
    // The same window saves again without being opened anew, which shows that the failed save left
    // it usable.
    press(Qt::Key_Return);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_FALSE(shownPreferences());
    // Read from the table itself, as the window closing does not prove that the setting was
    // stored.
    EXPECT_EQ(imDB::imDatabase
                  ->SelectChecked("SELECT setting FROM im_globalsettings WHERE keyname = "
                                  "'CanDeleteModuleRecord'")
                  ->StringAt(0),
              "TRUE");
}

} // namespace
