// The Logins page on a database of the test's MariaDB server: accounts made, changed and dropped there, and the
// session's own account renamed.
#include "preferences_fixture.h"

#include "core/app/app.h"
#include "core/db/backend.h"
#include "core/db/mysql_fixture.h"
#include "core/db/session/connection_properties.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/lists/list_box.h"
#include "support/driver_lists.h"
#include "support/server_login.h"
#include "windows/login/credentials_form.h"
#include "windows/login/login_window.h"

#include <QRandomGenerator>

#include <functional>

namespace {

using testing::Contains;
using testing::Not;

class OnMySQL : public support::WithMySQLServer<AwaitingSettingsWrites<ProgramRunner>> {
protected:
    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
        ASSERT_NO_FATAL_FAILURE(startPastFirstSteps());
        const QString suffix = QString::number(QRandomGenerator::global()->generate() % 1'000'000);
        anna = "kt_anna" + suffix;
        self = "kt_self" + suffix;
        wide = "kt_wide" + suffix;
        answer("Create tables");
        logIn(server().user, server().password);
    }

    void TearDown() override
    {
        if (hasServer()) {
            const auto root = server().connect();
            for (const QString& name : {anna, anna + "x", self, self + "x", wide})
                root->ExecuteSQL("DROP USER IF EXISTS " + imDB_MySQL::AccountLiteral(name) + "@'%'");
            dropGroupRoles(server(), scratch().name());
        }
        ProgramRunner::TearDown();
    }

    // The messages shown on the way.
    std::vector<std::string> logIn(const QString& user, const QString& password)
    {
        if (!Main::WindowLogin || !Main::WindowLogin->Visible())
            WindowLoginClass::openForAnotherDatabase();
        settle();
        support::fillInServerLogin({"MySQL Server", server().host, server().port, scratch().name(), user, password});
        click("PushButtonConnect");
        EXPECT_TRUE(waitUntil([] { return App().imSessionReady && Main::WindowMain; }, 60'000));
        return messages();
    }

    Ref<WindowSettings> openLogins()
    {
        const auto window = openPreferences(WindowSettings::kUserPage);
        clickPreferencesTab("LOGINS");
        return window;
    }

    QString group(const char* role) const { return scratch().name() + "_" + role; }

    // The admin group's role holds ALL on the database, as earlier versions made it, routines included.
    void grantAllAsBefore() const
    {
        server().connect()->ExecuteSQL("GRANT ALL PRIVILEGES ON `" + QString(scratch().name()).replace("_", "\\_") +
                                       "`.* TO " + imDB_MySQL::AccountLiteral(group("admin")) + " WITH GRANT OPTION");
    }

    QString routineRight() const
    {
        return server()
            .connect()
            ->SelectValue("SELECT MAX(Create_routine_priv) FROM mysql.db WHERE User=? AND Host=''", {group("admin")})
            .StringValue();
    }

    static void selectRow(const Target& list, const QString& text)
    {
        lists::clickCell(list, lists::rowWith(list, text));
    }

    static std::vector<std::string> users() { return lists::column("Login_lbUsers"); }

    void add(const QString& name, const QString& password, const QString& into)
    {
        selectRow("Login_lbGroups", into);
        type("Login_tfNewUserName", name);
        type("Login_tfPassword", password);
        click("Login_pbNewUserAdd");
    }

    // Gives the account a password on the page; the account then connects with it, to the database when one is named.
    void changePassword(const QString& name, const QString& password, const QString& database = {})
    {
        selectRow("Login_lbUsers", name);
        type("Login_tfPassword", password);
        click("Login_pbPasswordChange");
        EXPECT_THAT(messages(), IsEmpty());
        MySQLDatabase account;
        account.Host = server().host;
        account.Port = server().port;
        account.UserName = name;
        account.Password = password;
        account.DatabaseName = database;
        EXPECT_NO_THROW(account.Connect()) << name.toStdString();
    }

    // The strict group move: the account leaves its group for the one chosen, and the page shows that group.
    void moveToGroup(WindowSettings& window, const QString& name, const QString& into)
    {
        selectRow("Login_lbUsers", name);
        pick("Login_popMoveToGroup", into);
        click("Login_pbMoveToGroupSave");
        EXPECT_THAT(messages(), IsEmpty());
        EXPECT_EQ(window.Login_lbGroups->SelectedRowText(), into);
        EXPECT_THAT(users(), Contains(name.toStdString()));
    }

    // Makes `self` a member of the admin group, on the Logins page, which it then closes.
    void addSelfToTheAdminGroup()
    {
        openLogins();
        add(self, "Self-1234", group("admin"));
        ASSERT_THAT(messages(), IsEmpty());
        press(Qt::Key_Escape);
    }

    // The member of the admin group, `self`, logs in and adds an account to the guest group.
    void addAsTheAdminGroupsMember()
    {
        logIn(self, "Self-1234");
        openLogins();
        add(anna, "Anna-1234", group("guest"));
    }

    bool accountExists(const QString& name) const
    {
        return server()
                   .connect()
                   ->SelectValue("SELECT COUNT(*) FROM mysql.user WHERE User = ?", {name})
                   .IntegerValue() > 0;
    }

    QString anna, self, wide;
};

TEST_F(OnMySQL, AccountsAreMadeRenamedGivenAPasswordAndDropped)
{
    const auto window = openLogins();
    EXPECT_EQ(lists::column("Login_lbGroups"),
              (std::vector<std::string>{group("admin").toStdString(), group("superuser").toStdString(),
                                        group("user").toStdString(), group("guest").toStdString()}));
    for (const char* button : {"Login_pbNewUserAdd", "Login_pbNewUserRemove", "Login_pbNewUserRename",
                               "Login_pbPasswordChange", "Login_pbMoveToGroupSave"})
        EXPECT_FALSE(find(button)->Enabled()) << button << " with no group or account picked";
    // The server's administrator made the groups' roles and holds them to grant them, as no member of any.
    for (const char* role : {"admin", "superuser", "user", "guest"}) {
        selectRow("Login_lbGroups", group(role));
        EXPECT_THAT(users(), Not(Contains(server().user.toStdString()))) << role;
    }
    add(anna, "Pass-1234", group("user"));
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(window->Login_lbGroups->SelectedRowText(), group("user"));
    ASSERT_THAT(users(), Contains(anna.toStdString()));
    EXPECT_EQ(window->Login_lbUsers->RowTagAt(lists::rowWith("Login_lbUsers", anna)).toString(), anna + "@%");

    changePassword(anna, "Other-5678", scratch().name());

    moveToGroup(*window, anna, group("guest"));
    selectRow("Login_lbGroups", group("user"));
    EXPECT_THAT(users(), Not(Contains(anna.toStdString())));
    selectRow("Login_lbGroups", group("guest"));

    selectRow("Login_lbUsers", anna);
    type("Login_tfNewUserName", anna + "x");
    click("Login_pbNewUserRename");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(users(), AllOf(Contains((anna + "x").toStdString()), Not(Contains(anna.toStdString()))));
    EXPECT_EQ(imDB::imDBProps->UserName, server().user);

    selectRow("Login_lbUsers", anna + "x");
    click("Login_pbNewUserRemove");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(users(), Not(Contains((anna + "x").toStdString())));
    EXPECT_EQ(
        server().connect()->SelectValue("SELECT COUNT(*) FROM mysql.user WHERE User = ?", {anna + "x"}).IntegerValue(),
        0);

    // The server's refusal comes with its reason, and the lists stay.
    add(anna, "Pass-1234", group("user"));
    add(anna, "Pass-1234", group("user"));
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr(anna.toStdString() + " could not be added!\n\n"),
                                              HasSubstr("already exists"))));
}

// An account is made only with a password: anyone could log in to one without.
TEST_F(OnMySQL, ANewAccountIsMadeOnlyWithAPassword)
{
    const auto window = openLogins();
    add(anna, " ", group("user"));
    EXPECT_THAT(messages(), ElementsAre(anna.toStdString() + " was not added: give the new login a password first, as "
                                                             "anyone could log in to an account without one."));
    EXPECT_FALSE(accountExists(anna));
    EXPECT_TRUE(window->Login_tfPassword->HasFocus());
    EXPECT_EQ(window->Login_tfNewUserName->Text(), anna);

    type("Login_tfPassword", "Pass-1234");
    click("Login_pbNewUserAdd");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_TRUE(accountExists(anna));
}

// Renaming the account of the session ends the session: the user logs in again under the new name.
TEST_F(OnMySQL, RenamingTheOwnAccountLeadsBackToTheLogin)
{
    ASSERT_NO_FATAL_FAILURE(addSelfToTheAdminGroup());
    logIn(self, "Self-1234");
    ASSERT_EQ(imDB::imDBProps->UserName, self);

    // The User page's field for a new password never holds the session's, which its toggle would show; left empty, it
    // changes nothing.
    auto window = openPreferences(WindowSettings::kUserPage);
    EXPECT_TRUE(window->GB_UserPassword->isShown());
    EXPECT_EQ(window->TF_Password->Text(), "");
    press(Qt::Key_Return);
    EXPECT_FALSE(shownPreferences());
    EXPECT_EQ(imDB::imDBProps->Password, "Self-1234");

    // Its own password, set on the Logins page, becomes the session's and the saved one. Opened as the modules
    // command opens it, on the Admin page, the window has not made the User page yet, which then holds no password
    // either.
    window = openPreferences(WindowSettings::kAdminPage);
    clickPreferencesTab("LOGINS");
    ASSERT_FALSE(window->pageBuilt(WindowSettings::kUserPage));
    selectRow("Login_lbGroups", group("admin"));
    selectRow("Login_lbUsers", self);
    type("Login_tfPassword", "Self-5678");
    click("Login_pbPasswordChange");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(imDB::imDBProps->Password, "Self-5678");
    EXPECT_EQ(imDB::SUPRT->DBPassword, imDB::SUPRT->DBSavePassword ? "Self-5678" : "");
    clickPreferencesTab("USER");
    EXPECT_EQ(window->TF_Password->Text(), "");

    clickPreferencesTab("LOGINS");
    selectRow("Login_lbGroups", group("admin"));
    selectRow("Login_lbUsers", self);
    type("Login_tfNewUserName", self + "x");
    click("Login_pbNewUserRename");
    EXPECT_THAT(messages(), ElementsAre("Your username has changed. Please log in again."));
    EXPECT_FALSE(shownPreferences());
    EXPECT_FALSE(Main::WindowMain);
    ASSERT_TRUE(Main::WindowLogin);
    EXPECT_EQ(Main::WindowLogin->imPW->imTF_UserName->Text(), self + "x");
    EXPECT_EQ(Main::WindowLogin->imPW->imTF_Password->Text(), "");
    EXPECT_TRUE(Main::WindowLogin->imPW->imTF_Password->HasFocus());
}

// A member of the admin group, who holds no right on the whole server, manages the members of its database on the
// page; an account that holds more than a role of the database is not the member's to change.
TEST_F(OnMySQL, AMemberOfTheAdminGroupManagesTheMembersOfItsDatabase)
{
    openLogins();
    add(self, "Self-1234", group("admin"));
    ASSERT_THAT(messages(), IsEmpty());
    // One of the database's users who also holds a right on another database.
    add(wide, "Wide-1234", group("user"));
    ASSERT_THAT(messages(), IsEmpty());
    const support::ScratchDatabase other(server());
    server().connect()->ExecuteSQL("GRANT SELECT ON `" + other.name() + "`.* TO " + imDB_MySQL::AccountLiteral(wide) +
                                   "@'%'");
    press(Qt::Key_Escape);
    logIn(self, "Self-1234");
    ASSERT_EQ(imDB::imDBProps->UserName, self);

    const auto window = openLogins();
    EXPECT_FALSE(window->Login_lblServerWide->Visible());
    add(anna, "Anna-1234", group("user"));
    EXPECT_THAT(messages(), IsEmpty());
    ASSERT_THAT(users(), Contains(anna.toStdString()));
    changePassword(anna, "Anna-5678");

    selectRow("Login_lbGroups", group("user"));
    moveToGroup(*window, anna, group("guest"));

    selectRow("Login_lbGroups", group("user"));
    selectRow("Login_lbUsers", wide);
    click("Login_pbNewUserRemove");
    EXPECT_THAT(messages(), ElementsAre("Username could not be removed from this Server!"));
    EXPECT_TRUE(accountExists(wide));
    selectRow("Login_lbUsers", wide);
    type("Login_tfPassword", "Taken-1234");
    click("Login_pbPasswordChange");
    EXPECT_THAT(messages(), ElementsAre("ERROR: Password could not be set for user : " + wide.toStdString() + "@%"));

    selectRow("Login_lbGroups", group("guest"));
    selectRow("Login_lbUsers", anna);
    click("Login_pbNewUserRemove");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_FALSE(accountExists(anna));
}

// Commands that no longer run with a server administrator's rights are offered to be made again, in words that do not
// claim the group can reach every account, and the page says nothing of a right on the whole server.
TEST_F(OnMySQL, CommandsWithoutAServerAdministratorsRightsAreOfferedAgain)
{
    const auto root = server().connect(scratch().name());
    root->ExecuteSQL("DROP PROCEDURE kp_account_drop");
    answer("Switch");
    EXPECT_THAT(logIn(server().user, server().password),
                ElementsAre(AllOf(HasSubstr("The account commands of the admin group of the database " +
                                            scratch().name().toStdString() + " do not run with"),
                                  Not(HasSubstr("every account of the server")), Not(HasSubstr("loses CREATE USER")))));
    auto window = openLogins();
    EXPECT_FALSE(window->Login_lblServerWide->Visible());
    EXPECT_EQ(root->SelectValue("SELECT COUNT(*) FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA=DATABASE() AND "
                                "ROUTINE_NAME='kp_account_drop'")
                  .IntegerValue(),
              1);
}

// A database whose admin group still holds CREATE USER on the whole server says so on the page, and a server
// administrator's next login offers the switch, after which the members keep their groups.
TEST_F(OnMySQL, AnOlderDatabaseSaysSoAndSwitchesAtAServerAdministratorsLogin)
{
    openLogins();
    add(anna, "Anna-1234", group("guest"));
    ASSERT_THAT(messages(), IsEmpty());
    press(Qt::Key_Escape);
    const auto root = server().connect(scratch().name());
    root->ExecuteSQL("DROP PROCEDURE kp_account_drop");
    root->ExecuteSQL("GRANT CREATE USER ON *.* TO " + imDB_MySQL::AccountLiteral(group("admin")) +
                     " WITH GRANT OPTION");
    grantAllAsBefore();

    // Asked, and not now: the page says what the admin group can do.
    answer("Not Now");
    EXPECT_THAT(logIn(server().user, server().password),
                ElementsAre(AllOf(HasSubstr("The admin group of the database " + scratch().name().toStdString() +
                                            " can change every account of the server"),
                                  HasSubstr("The admin group loses CREATE USER on the whole server"),
                                  HasSubstr("only the admin and superuser groups can change the database's scripts"),
                                  HasSubstr("also loses the right to store procedures and functions"))));
    auto window = openLogins();
    EXPECT_TRUE(window->Login_lblServerWide->Visible());
    EXPECT_EQ(window->Login_lblServerWide->Text(), imStrings::imSettingsAdminGroupServerWide());
    press(Qt::Key_Escape);

    answer("Switch");
    logIn(server().user, server().password);
    window = openLogins();
    EXPECT_FALSE(window->Login_lblServerWide->Visible());
    selectRow("Login_lbGroups", group("guest"));
    EXPECT_THAT(users(), Contains(anna.toStdString()));
    EXPECT_EQ(root->SelectValue("SELECT Create_user_priv FROM mysql.user WHERE User=? AND Host=''", {group("admin")})
                  .StringValue(),
              "N");
}

// A database whose commands an earlier version of the program set up as this one does, but whose admin group may still
// store routines there, which would run with a server administrator's rights: that administrator's login offers to
// take the right, and the members go on as before.
TEST_F(OnMySQL, AServerAdministratorsLoginTakesFromTheAdminGroupTheRightToStoreRoutines)
{
    ASSERT_NO_FATAL_FAILURE(addSelfToTheAdminGroup());
    EXPECT_EQ(routineRight(), "N");
    grantAllAsBefore();

    answer("Not Now");
    EXPECT_THAT(logIn(server().user, server().password),
                ElementsAre(AllOf(HasSubstr("The admin group of the database " + scratch().name().toStdString() +
                                            " may store procedures and functions in it"),
                                  HasSubstr("every member keeps its group"), Not(HasSubstr("CREATE USER")))));
    EXPECT_FALSE(openLogins()->Login_lblServerWide->Visible());
    press(Qt::Key_Escape);
    EXPECT_EQ(routineRight(), "Y");

    answer("Switch");
    logIn(server().user, server().password);
    EXPECT_EQ(routineRight(), "N");
    EXPECT_THAT(logIn(server().user, server().password), IsEmpty());

    addAsTheAdminGroupsMember();
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(users(), Contains(anna.toStdString()));
}

// Account commands that a member cannot use: the member is told what a server administrator must do and nothing is
// made; that administrator's next login says why and offers to make them again, after which the member's commands
// work. `spoil` leaves them so, as the server's administrator.
struct CommandsNotToUse {
    const char* name;
    std::function<void(MySQLDatabase& root)> spoil;
    QString (*memberIsTold)();
    std::string administratorIsTold;
};

const CommandsNotToUse kCommandsNotToUse[] = {
    // Commands that an earlier version of the program made are not taken.
    {"CommandsOfAnEarlierVersion",
     [](MySQLDatabase& root) {
         for (const char* procedure :
              {"kp_account_create", "kp_account_password", "kp_account_group", "kp_account_rename", "kp_account_drop"})
             root.ExecuteSQL(QString("ALTER PROCEDURE %1 COMMENT ''").arg(procedure));
     },
     imStrings::imMySQLUIAccountProceduresOfAnotherVersion, " were set up by another version of Kalvora Pro"},
    // A renewal of the commands cut off midway leaves one of them missing.
    {"ACommandMissing", [](MySQLDatabase& root) { root.ExecuteSQL("DROP PROCEDURE kp_account_group"); },
     imStrings::imMySQLUIAccountProcedureOwnerMissing, " do not run with a server administrator's"},
};

class OnMySQLWithCommandsNotToUse : public OnMySQL, public testing::WithParamInterface<CommandsNotToUse> {};

TEST_P(OnMySQLWithCommandsNotToUse, AMemberIsToldWhatAServerAdministratorMustDoWhoseLoginMakesThemAgain)
{
    const CommandsNotToUse& commands = GetParam();
    ASSERT_NO_FATAL_FAILURE(addSelfToTheAdminGroup());
    const auto root = server().connect(scratch().name());
    commands.spoil(*root);

    addAsTheAdminGroupsMember();
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr(anna.toStdString() + " could not be added"),
                                              HasSubstr(commands.memberIsTold().toStdString()))));
    EXPECT_FALSE(accountExists(anna));
    press(Qt::Key_Escape);

    answer("Switch");
    EXPECT_THAT(logIn(server().user, server().password),
                ElementsAre(AllOf(HasSubstr("The account commands of the admin group of the database " +
                                            scratch().name().toStdString() + commands.administratorIsTold),
                                  Not(HasSubstr("every account of the server")))));
    EXPECT_EQ(root->SelectValue("SELECT COUNT(*) FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA=DATABASE() AND "
                                "ROUTINE_COMMENT LIKE 'Kalvora Pro account command %'")
                  .IntegerValue(),
              5);
    // Made again, nothing more is asked.
    EXPECT_THAT(logIn(server().user, server().password), IsEmpty());

    addAsTheAdminGroupsMember();
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(users(), Contains(anna.toStdString()));
}

INSTANTIATE_TEST_SUITE_P(OnMySQL, OnMySQLWithCommandsNotToUse, testing::ValuesIn(kCommandsNotToUse),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
