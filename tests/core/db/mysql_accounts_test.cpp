#include "core/db/mysql/mysql_backend.h"
#include "core/db/session/connection_properties.h"
#include "core/log/log.h"
#include "core/texts/texts.h"
#include "mysql_fixture.h"
#include "platform/sql/mysql_database.h"

#include <gmock/gmock.h>

#include <QScopeGuard>

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using level = imPermissions::level;

namespace {

// A database with its four groups, made by the server's administrator, and a member in each group.
class MySQLAccounts : public OnMySQLServer {
protected:
    void SetUp() override
    {
        OnMySQLServer::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(admin.OpenSession(settingsFor(server().user, server().password)));
        EXPECT_EQ(groups(admin), QStringList());
        ASSERT_TRUE(admin.CreateUserGroupRights()) << admin.ErrorMessage().toStdString();
        const char* const groupNames[] = {"_admin", "_superuser", "_user", "_guest"};
        for (int i = 0; i < 4; ++i) {
            members << account(QString("m%1").arg(i));
            ASSERT_EQ(admin.UserCreateWithPassword(members[i], "pw'" + members[i]), "");
            ASSERT_TRUE(admin.UserAddToGroup(members[i], scratch().name() + groupNames[i]))
                << admin.ErrorMessage().toStdString();
        }
    }

    void TearDown() override
    {
        if (IsSkipped())
            return;
        const auto root = server().connect();
        const auto accounts =
            root->SelectSQL("SELECT User, Host FROM mysql.user WHERE User LIKE ? AND Host<>''", {"%" + suffix() + "%"});
        for (const RowSet& row : *accounts)
            root->ExecuteSQL("DROP USER " + imDB_MySQL::AccountLiteral(row.StringAt(0)) + u'@' +
                             imDB_MySQL::AccountLiteral(row.StringAt(1)));
        dropGroupRoles(server(), scratch().name());
        OnMySQLServer::TearDown();
    }

    QString suffix() const { return scratch().name().right(8); }
    QString account(const QString& base) const { return base + u'_' + suffix(); }

    Ref<imDBProperties> settingsFor(const QString& user, const QString& password) const
    {
        return serverSettings(server(), scratch().name(), user, password);
    }

    // A session of the member of group `group` (0 admin to 3 guest).
    std::unique_ptr<imDB_MySQL> member(int group)
    {
        auto session = std::make_unique<imDB_MySQL>();
        EXPECT_TRUE(session->OpenSession(settingsFor(members[group], "pw'" + members[group])))
            << session->ErrorMessage().toStdString();
        return session;
    }

    static QStringList groups(imDB_MySQL& backend)
    {
        QStringList names;
        const auto rows = backend.ShowGroups();
        for (const RowSet& row : *rows)
            names << row.StringAt(0);
        return names;
    }

    // The admin group's role holds ALL on the database, as earlier versions made it, with which its members could
    // store routines there.
    void grantAllAsBefore(const QString& adminRole) const
    {
        server().connect()->ExecuteSQL("GRANT ALL PRIVILEGES ON `" + QString(scratch().name()).replace("_", "\\_") +
                                       "`.* TO " + adminRole + " WITH GRANT OPTION");
    }

    QStringList membersOf(const QString& group)
    {
        QStringList names;
        const auto rows = admin.ShowUsersInGroup(scratch().name() + group);
        EXPECT_TRUE(rows) << admin.ErrorMessage().toStdString();
        for (const RowSet& row : *rows)
            names << row.Column("accountidentity").StringValue();
        return names;
    }

    imDB_MySQL admin;
    QStringList members;
};

} // namespace

TEST_F(MySQLAccounts, MakesTheFourGroupsAgainWithoutHarm)
{
    const QString db = scratch().name();
    EXPECT_EQ(groups(admin), QStringList({db + "_admin", db + "_superuser", db + "_user", db + "_guest"}));
    ASSERT_TRUE(admin.CreateUserGroupRights()) << admin.ErrorMessage().toStdString();
    EXPECT_EQ(groups(admin).size(), 4);
    // The administrator who made the roles holds them to grant them, and is no member.
    for (const char* group : {"_admin", "_superuser", "_user", "_guest"})
        EXPECT_THAT(membersOf(group), Not(testing::Contains(server().user + "@%"))) << group;
    EXPECT_THAT(membersOf("_user"), testing::ElementsAre(members[2] + "@%"));
    EXPECT_EQ(admin.ShowUsersInGroup(db + "_USER"), nullptr);
    EXPECT_EQ(admin.ErrorMessage(), imStrings::imMySQLUIUnknownGroup());
}

TEST_F(MySQLAccounts, ShortensRoleNamesPastThirtyTwoCharacters)
{
    const QString name(26, u'd');
    const auto roles =
        admin.SelectChecked("SELECT rolename FROM " + imDB_MySQL::AccountRoleCatalog(imDB_MySQL::AccountLiteral(name)) +
                            " AS g ORDER BY sortorder");
    QStringList names;
    for (const RowSet& row : *roles)
        names << row.StringAt(0);
    EXPECT_EQ(names[0], name + "_admin");
    EXPECT_THAT(names[1].toStdString(), testing::MatchesRegex("kp_[0-9a-f]{29}"));
    EXPECT_EQ(names[2], name + "_user");
}

TEST_F(MySQLAccounts, EachGroupLogsInAtItsOwnLevel)
{
    EXPECT_EQ(admin.imPermissionLevel(), level::admin);
    // The login's steps that make the layout's registers when they are missing pass every group once they exist.
    ASSERT_TRUE(admin.imCreateTableDbFields()) << admin.ErrorMessage().toStdString();
    ASSERT_EQ(admin.imCreateScreenFieldsTable_AndGetNumRecs(), 0) << admin.ErrorMessage().toStdString();
    const level expected[] = {level::dbadmin, level::superuser, level::user, level::guest};
    for (int group = 0; group < 4; ++group) {
        const auto login = member(group);
        EXPECT_EQ(login->imPermissionLevel(), expected[group]) << group;
        EXPECT_TRUE(login->imCreateTableDbFields()) << group << login->ErrorMessage().toStdString();
        EXPECT_EQ(login->imCreateScreenFieldsTable_AndGetNumRecs(), 0) << group << login->ErrorMessage().toStdString();
    }

    ASSERT_EQ(admin.UserCreate(account("nobody")), "");
    imDB_MySQL outsider;
    EXPECT_FALSE(outsider.OpenSession(settingsFor(account("nobody"), "")));
    EXPECT_EQ(outsider.ErrorCode(), 1044);
}

// A member reaches the database through the role of its group, which its session takes at the login whatever roles
// a new session of the account starts with: a long read on a session of its own takes the same role, and reads what
// the member may.
TEST_F(MySQLAccounts, AMembersReadInBackgroundHasTheRightsOfItsSession)
{
    admin.connection().ExecuteSQL("CREATE TABLE shelf (id INT PRIMARY KEY)");
    admin.connection().ExecuteSQL("INSERT INTO shelf VALUES (1), (2), (3)");
    admin.Commit();
    if (admin.dialect().isMariaDB())
        server().connect()->ExecuteSQL("SET DEFAULT ROLE NONE FOR " + imDB_MySQL::AccountLiteral(members[3]) + "@'%'");
    const auto guest = member(3);
    ASSERT_TRUE(guest->connection().ReadsInBackground());
    QStringList ids;
    for (const auto& page : guest->connection().SelectInBackground("SELECT id FROM shelf ORDER BY id")->TakeRest())
        for (const RowSet& row : *page)
            ids << row.StringAt(0);
    EXPECT_EQ(ids.join(u','), "1,2,3");
}

TEST_F(MySQLAccounts, ListsTheDatabasesALoginMayUse)
{
    struct Case {
        int group;
        bool listed, administered;
    };
    for (const Case& test : {Case{0, true, true}, Case{2, true, false}, Case{3, true, false}}) {
        bool serverAdministrator = true;
        TextSet administered;
        const auto login = member(test.group);
        const auto rows = login->AccessibleLoginDatabases(serverAdministrator, administered);
        ASSERT_TRUE(rows) << login->ErrorMessage().toStdString();
        QStringList names;
        for (const RowSet& row : *rows)
            names << row.Column("SCHEMA_NAME").StringValue();
        EXPECT_FALSE(serverAdministrator);
        EXPECT_EQ(names.contains(scratch().name()), test.listed) << test.group;
        EXPECT_EQ(administered.contains(scratch().name()), test.administered) << test.group;
        EXPECT_FALSE(names.contains("mysql"));
    }
    bool serverAdministrator = false;
    TextSet administered;
    const auto all = admin.AccessibleLoginDatabases(serverAdministrator, administered);
    ASSERT_TRUE(all);
    EXPECT_TRUE(serverAdministrator);
    EXPECT_TRUE(administered.empty());
}

TEST_F(MySQLAccounts, AnAdministratorOfTheDatabaseManagesItsMembers)
{
    auto manager = member(0);
    const QString newcomer = account("o'new");
    ASSERT_EQ(manager->UserCreateInGroup(newcomer, "a\\b'c", scratch().name() + "_user"), "");
    imDB_MySQL login;
    EXPECT_TRUE(login.OpenSession(settingsFor(newcomer, "a\\b'c"))) << login.ErrorMessage().toStdString();
    EXPECT_EQ(login.imPermissionLevel(), level::user);

    EXPECT_THAT(manager->UserCreateInGroup(newcomer, "", scratch().name() + "_guest").toStdString(),
                HasSubstr("already exists"));
    EXPECT_EQ(manager->ErrorCode(), 1396);
    EXPECT_TRUE(manager->UserAddToGroup(newcomer, scratch().name() + "_guest"))
        << manager->ErrorMessage().toStdString();
    EXPECT_THAT(membersOf("_guest"), testing::Contains(newcomer + "@%"));
    EXPECT_THAT(membersOf("_user"), testing::Contains(newcomer + "@%"));

    EXPECT_TRUE(manager->UserSetPassword("fresh", newcomer + "@%"));
    EXPECT_TRUE(login.OpenSession(settingsFor(newcomer, "fresh")));
    EXPECT_EQ(manager->settings()->Password, "pw'" + members[0]);

    EXPECT_EQ(manager->UserRename(newcomer, account("renamed")), "");
    EXPECT_EQ(manager->settings()->UserName, members[0]);
    EXPECT_TRUE(manager->UserDrop(account("renamed")));
    EXPECT_FALSE(login.OpenSession(settingsFor(account("renamed"), "fresh")));
}

TEST_F(MySQLAccounts, RefusesBadAccountTextsBeforeAnyStatement)
{
    for (const QString& text : {QString("@host"), QString("name@"), QString(33, u'n'), "n@" + QString(256, u'h'),
                                QString("nul") + QChar(0) + "l"})
        EXPECT_EQ(admin.UserCreate(text), imStrings::imMySQLUIAccountInputFormat()) << text.size();
    EXPECT_EQ(admin.UserCreateWithPassword(account("n"), QString("a") + QChar(0)),
              imStrings::imMySQLUIPasswordUnsupportedNull());
    EXPECT_FALSE(admin.UserDrop(account("missing")));
    EXPECT_EQ(admin.ErrorMessage(), imStrings::imMySQLUIAccountMissing());
}

TEST_F(MySQLAccounts, AFailedStepIsReportedWithoutThePassword)
{
    auto superuser = member(1);
    const QString report = superuser->UserCreateWithPassword(account("x"), "Secret-123");
    EXPECT_EQ(report, imStrings::imMySQLUIStep().replace("{step}", "1").replace("{total}", "1") +
                          imStrings::imMySQLUIAccountPrivilegesMissing());
    EXPECT_THAT(report.toStdString(), Not(HasSubstr("Secret")));
}

// The administration session logs what it met; the report of this one is not logged a second time.
TEST_F(MySQLAccounts, AFailureOfTheAdministrationSessionIsLoggedOnce)
{
    imLog::Finish();
    imLog::Start();
    const auto failuresLogged = [] {
        imLog::Flush();
        qsizetype entries = 0;
        for (const FolderItem& file : imLog::Files())
            entries += file.readText().count(imStrings::imMySQLUIErrorLogPrefix());
        return entries;
    };
    auto superuser = member(1);
    const struct {
        const char* password; // that the administration session logs in with
        QString report;
        qint64 code; // 0 for any
    } cases[] = {
        {nullptr,
         imStrings::imMySQLUIStep().replace("{step}", "1").replace("{total}", "1") +
             imStrings::imMySQLUIAccountPrivilegesMissing(),
         0},
        {"wrong", imStrings::imMySQLUIAdminSessionUnavailable(), 1045},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report.toStdString());
        if (c.password)
            superuser->settings()->Password = c.password;
        const qsizetype before = failuresLogged();
        EXPECT_EQ(superuser->UserCreate(account("y")), c.report);
        EXPECT_EQ(failuresLogged(), before + 1);
        if (c.code != 0) {
            EXPECT_EQ(superuser->ErrorCode(), c.code);
        }
    }
}

TEST_F(MySQLAccounts, EveryoneChangesTheirOwnPassword)
{
    admin.connection().ExecuteSQL("CREATE TABLE shelf (id INT PRIMARY KEY)");
    admin.connection().ExecuteSQL("INSERT INTO shelf VALUES (1), (2), (3)");
    admin.Commit();
    auto guest = member(3);
    ASSERT_TRUE(guest->imSetPassword("mine")) << guest->ErrorMessage().toStdString();
    EXPECT_EQ(guest->settings()->Password, "mine");
    imDB_MySQL again;
    EXPECT_TRUE(again.OpenSession(settingsFor(members[3], "mine")));
    // The new password serves the next administration session too, and the sessions that read long lists behind the
    // window, which log in anew each time.
    EXPECT_TRUE(guest->imSetPassword("mine2"));
    QStringList ids;
    for (const auto& page : guest->connection().SelectInBackground("SELECT id FROM shelf ORDER BY id")->TakeRest())
        for (const RowSet& row : *page)
            ids << row.StringAt(0);
    EXPECT_EQ(ids.join(u','), "1,2,3");
}

// Account names differ in case: changing the other one's password must leave one's own alone.
TEST_F(MySQLAccounts, TellsItsOwnAccountFromOneThatDiffersInCase)
{
    const QString own = members[0];
    const QString twin = own.toUpper();
    ASSERT_EQ(admin.UserCreateInGroup(twin, "twin", scratch().name() + "_user"), "");
    auto manager = member(0);
    EXPECT_TRUE(manager->UserSetPassword("changed", twin + "@%"));
    EXPECT_EQ(manager->settings()->Password, "pw'" + own);
}

TEST_F(MySQLAccounts, KeepsTheAccountThatOwnsTheTriggers)
{
    auto manager = member(0);
    manager->ExecuteChecked("CREATE TABLE t (id INT)");
    manager->ExecuteChecked("CREATE TRIGGER t_insert BEFORE INSERT ON t FOR EACH ROW SET NEW.id = NEW.id + 1");
    EXPECT_FALSE(admin.UserDrop(members[0]));
    EXPECT_EQ(admin.ErrorMessage(), imStrings::imMySQLUITriggerDefiner());
    EXPECT_EQ(admin.UserRename(members[0], account("other")), imStrings::imMySQLUITriggerDefiner());
    manager->ExecuteChecked("INSERT INTO t VALUES (1)");
}

TEST_F(MySQLAccounts, MovesAMemberIntoOneGroupAndOutOfEveryOtherWayToTheDatabase)
{
    const QString db = scratch().name(), user = members[2];
    const auto root = server().connect(db);
    root->ExecuteSQL("CREATE TABLE notes (id INT)");
    root->ExecuteSQL("GRANT SELECT ON `" + db + "`.`notes` TO " + imDB_MySQL::AccountLiteral(user) + "@'%'");
    const support::ScratchDatabase other(server());
    root->ExecuteSQL("GRANT SELECT ON `" + other.name() + "`.* TO " + imDB_MySQL::AccountLiteral(user) + "@'%'");

    ASSERT_TRUE(admin.UserMoveToGroup(user + "@%", db + "_guest")) << admin.ErrorMessage().toStdString();
    EXPECT_THAT(membersOf("_guest"), testing::UnorderedElementsAre(members[3] + "@%", user + "@%"));
    EXPECT_THAT(membersOf("_user"), Not(testing::Contains(user + "@%")));
    EXPECT_EQ(member(2)->imPermissionLevel(), level::guest);
    // Its own grant on a table of this database went; the one on another database stays.
    EXPECT_EQ(root->SelectValue("SELECT COUNT(*) FROM mysql.tables_priv WHERE User=?", {user}).IntegerValue(), 0);
    EXPECT_EQ(
        root->SelectValue("SELECT COUNT(*) FROM mysql.db WHERE User=? AND Db=?", {user, other.name()}).IntegerValue(),
        1);

    // Into the group it is in already, and back up to the administrators.
    EXPECT_TRUE(admin.UserMoveToGroup(user, db + "_guest")) << admin.ErrorMessage().toStdString();
    EXPECT_TRUE(admin.UserMoveToGroup(user, db + "_admin")) << admin.ErrorMessage().toStdString();
    EXPECT_EQ(member(2)->imPermissionLevel(), level::dbadmin);
    EXPECT_THAT(membersOf("_guest"), Not(testing::Contains(user + "@%")));

    // An administrator of the database, who holds no right on the server, moves members too.
    auto manager = member(0);
    EXPECT_TRUE(manager->UserMoveToGroup(members[3], db + "_superuser")) << manager->ErrorMessage().toStdString();
    EXPECT_EQ(member(3)->imPermissionLevel(), level::superuser);
}

TEST_F(MySQLAccounts, RefusesAMoveThatCannotBeMadeSelectivelyAndChangesNothing)
{
    const QString db = scratch().name(), user = members[2];
    const QString literal = imDB_MySQL::AccountLiteral(user) + "@'%'";
    const auto root = server().connect();
    const QString guestRole =
        root->SelectValue("SELECT rolename FROM " + imDB_MySQL::AccountRoleCatalog(imDB_MySQL::AccountLiteral(db)) +
                          " AS g WHERE sortorder=3")
            .StringValue();
    const struct {
        QString grant, revoke, target, message;
    } cases[] = {
        {"GRANT PROCESS ON *.* TO " + literal, "REVOKE PROCESS ON *.* FROM " + literal, "_guest",
         imStrings::imMySQLUIGlobalPrivilegesPreserved()},
        {"GRANT SELECT ON `" + db.left(db.size() - 2) + "%`.* TO " + literal,
         "REVOKE SELECT ON `" + db.left(db.size() - 2) + "%`.* FROM " + literal, "_guest",
         imStrings::imMySQLUIDatabasePatternAmbiguous()},
        {"GRANT DROP ON `" + db + "`.* TO " + imDB_MySQL::AccountLiteral(guestRole),
         "REVOKE DROP ON `" + db + "`.* FROM " + imDB_MySQL::AccountLiteral(guestRole), "_guest",
         imStrings::imMySQLUIAdditionalPrivileges() + "DROP."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.grant.toStdString());
        root->ExecuteSQL(test.grant);
        EXPECT_FALSE(admin.UserMoveToGroup(user, db + test.target));
        EXPECT_THAT(admin.ErrorMessage().toStdString(), AllOf(HasSubstr(test.message.toStdString()),
                                                              HasSubstr(imStrings::imMySQLNoChanges().toStdString())));
        EXPECT_THAT(membersOf("_user"), testing::Contains(user + "@%"));
        EXPECT_THAT(membersOf(test.target), Not(testing::Contains(user + "@%")));
        root->ExecuteSQL(test.revoke);
    }
    // An administrator of the database would lock themselves out of the session that moves them.
    auto manager = member(0);
    EXPECT_FALSE(manager->UserMoveToGroup(members[0], db + "_user"));
    EXPECT_THAT(manager->ErrorMessage().toStdString(),
                HasSubstr(imStrings::imMySQLUIOwnAdminRolePreserved().toStdString()));
    EXPECT_THAT(membersOf("_admin"), testing::Contains(members[0] + "@%"));

    EXPECT_FALSE(admin.UserMoveToGroup(user, db + "_nothing"));
    EXPECT_EQ(admin.ErrorMessage(), imStrings::imMySQLUIUnknownGroup());
    EXPECT_FALSE(admin.UserMoveToGroup(account("missing"), db + "_user"));
    EXPECT_EQ(admin.ErrorMessage(), imStrings::imMySQLUIAccountMissing());
}

// Each refusal says why in its own words, and the server is left as it was.
TEST_F(MySQLAccounts, SaysWhyACommandOnAccountsOrGroupsCannotRun)
{
    const QString db = scratch().name(), user = members[2];
    const auto root = server().connect();
    const support::ScratchDatabase other(server());
    const QString guestRole = imDB_MySQL::AccountLiteral(
        root->SelectValue("SELECT rolename FROM " + imDB_MySQL::AccountRoleCatalog(imDB_MySQL::AccountLiteral(db)) +
                          " AS g WHERE sortorder=3")
            .StringValue());
    // Roles of no group, granted to the member; they carry the suffix, so that the test server keeps none of them.
    const QString wide = account("wide"), global = account("global");
    ASSERT_EQ(admin.UserCreate(account("dup")), "");
    ASSERT_EQ(admin.UserCreate(account("dup") + "@localhost"), "");
    const QString nul = QString("pass") + QChar(0);
    const struct {
        const char* what;
        QStringList before, after;
        std::function<bool()> run;
        QString message;
    } cases[] = {
        {"a bare name of two hosts",
         {},
         {},
         [&] { return admin.UserDrop(account("dup")); },
         imStrings::imMySQLUIMultipleHosts()},
        {"an account that is there",
         {},
         {},
         [&] { return admin.UserCreate(account("dup") + "@localhost").isEmpty(); },
         imStrings::imMySQLUIUserExists().replace("{user}", account("dup")).replace("{host}", "localhost")},
        {"a null in a member's password",
         {},
         {},
         [&] { return admin.UserSetPassword(nul, members[3]); },
         imStrings::imMySQLUIPasswordNull()},
        {"a null in one's own password",
         {},
         {},
         [&] { return admin.imSetPassword(nul); },
         imStrings::imMySQLUIPasswordNull()},
        {"a target group whose role holds rights elsewhere",
         {"GRANT SELECT ON `" + other.name() + "`.* TO " + guestRole},
         {"REVOKE SELECT ON `" + other.name() + "`.* FROM " + guestRole},
         [&] { return admin.UserMoveToGroup(user, db + "_guest"); },
         imStrings::imMySQLUITargetRoleForeignPrivileges() + " " + imStrings::imMySQLNoChanges()},
        {"a role of the member on this database and another",
         {"CREATE ROLE " + wide, "GRANT SELECT ON `" + db + "`.* TO " + wide,
          "GRANT SELECT ON `" + other.name() + "`.* TO " + wide, "GRANT " + wide + " TO '" + user + "'@'%'"},
         {"DROP ROLE " + wide},
         [&] { return admin.UserMoveToGroup(user, db + "_guest"); },
         imStrings::imMySQLUIRoleOtherDatabases().replace("{account}", wide + "@") + imStrings::imMySQLNoChanges()},
        {"a role of the member with a right on the whole server",
         {"CREATE ROLE " + global, "GRANT PROCESS ON *.* TO " + global, "GRANT " + global + " TO '" + user + "'@'%'"},
         {"DROP ROLE " + global},
         [&] { return admin.UserMoveToGroup(user, db + "_guest"); },
         imStrings::imMySQLUIRoleGlobal().replace("{account}", global + "@") + imStrings::imMySQLNoChanges()},
        {"a target group whose role is gone",
         {"DROP ROLE " + guestRole},
         {"CREATE ROLE " + guestRole},
         [&] { return admin.UserMoveToGroup(user, db + "_guest"); },
         imStrings::imMySQLUITargetRoleInvalid() + " " + imStrings::imMySQLNoChanges()},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        for (const QString& statement : test.before)
            root->ExecuteSQL(statement);
        EXPECT_FALSE(test.run());
        EXPECT_EQ(admin.ErrorMessage(), test.message);
        EXPECT_THAT(membersOf("_user"), testing::Contains(user + "@%"));
        for (const QString& statement : test.after)
            root->ExecuteSQL(statement);
    }

    // A session without a database has no groups to make.
    imDB_MySQL serverWide;
    ASSERT_TRUE(serverWide.OpenSession(serverSettings(server(), {})));
    EXPECT_FALSE(serverWide.CreateUserGroupRights());
    EXPECT_EQ(serverWide.ErrorMessage(), imStrings::imMySQLUINoDatabase());
}

namespace {

QString accountLiteral(const QString& name, const QString& host = "%")
{
    return imDB_MySQL::AccountLiteral(name) + u'@' + imDB_MySQL::AccountLiteral(host);
}

QString refusedReport()
{
    return imStrings::imMySQLUIStep().replace("{step}", "1").replace("{total}", "1") +
           imStrings::imMySQLUIAccountPrivilegesMissing();
}

// Whether the account logs in with the password.
bool logsIn(const support::MySQLServer& server, const QString& user, const QString& password)
{
    MySQLDatabase connection;
    connection.Host = server.host;
    connection.Port = server.port;
    connection.UserName = user;
    connection.Password = password;
    try {
        connection.Connect();
        return true;
    } catch (const DatabaseException&) {
        return false;
    }
}

// A member's own connection, as any client of the server would make it.
Ref<MySQLDatabase> plainConnection(const support::MySQLServer& server, const QString& user, const QString& password,
                                   const QString& database)
{
    auto connection = makeRef<MySQLDatabase>();
    connection->Host = server.host;
    connection->Port = server.port;
    connection->UserName = user;
    connection->Password = password;
    connection->DatabaseName = database;
    connection->Connect();
    return connection;
}

} // namespace

// The admin group holds no right on the server: its commands reach only accounts that hold nothing but roles of this
// database, whether they come from the program or from a plain connection, and a refused one changes nothing.
TEST_F(MySQLAccounts, TheAdminGroupChangesOnlyTheAccountsOfItsDatabase)
{
    const QString db = scratch().name();
    const auto root = server().connect();
    const support::ScratchDatabase other(server());
    imDB_MySQL otherAdmin;
    ASSERT_TRUE(otherAdmin.OpenSession(serverSettings(server(), other.name())));
    ASSERT_TRUE(otherAdmin.CreateUserGroupRights()) << otherAdmin.ErrorMessage().toStdString();
    const auto dropOtherRoles = qScopeGuard([&] { dropGroupRoles(server(), other.name()); });
    const QString foreign = account("foreign"), bare = account("bare"), wide = members[1];
    ASSERT_EQ(otherAdmin.UserCreateInGroup(foreign, "pw-foreign", other.name() + "_user"), "");
    ASSERT_EQ(admin.UserCreate(bare), "");
    // A member of this database that also holds a right on another one.
    root->ExecuteSQL("GRANT SELECT ON `" + other.name() + "`.* TO " + accountLiteral(wide));

    const auto dropStandIns = qScopeGuard([&] {
        for (const QString& name : {server().user, foreign})
            root->ExecuteSQL("DROP USER IF EXISTS " + accountLiteral(name, "localhost"));
    });
    auto manager = member(0);
    const struct {
        const char* what;
        std::function<bool()> run;
    } cases[] = {
        {"the server administrator's password", [&] { return manager->UserSetPassword("taken", server().user); }},
        {"the server administrator dropped", [&] { return manager->UserDrop(server().user); }},
        {"another database's member's password", [&] { return manager->UserSetPassword("taken", foreign); }},
        {"another database's member renamed",
         [&] { return manager->UserRename(foreign, account("stolen")).isEmpty(); }},
        {"another database's member dropped", [&] { return manager->UserDrop(foreign); }},
        {"another database's member put into a group", [&] { return manager->UserAddToGroup(foreign, db + "_admin"); }},
        {"another database's member moved", [&] { return manager->UserMoveToGroup(foreign, db + "_guest"); }},
        {"an account of no group dropped", [&] { return manager->UserDrop(bare); }},
        {"a member with a right elsewhere given a password", [&] { return manager->UserSetPassword("taken", wide); }},
        {"a member with a right elsewhere renamed", [&] { return manager->UserRename(wide, account("w2")).isEmpty(); }},
        // The server would let such an account stand in for the other at the hosts it names.
        {"an account made in the server administrator's name at another host",
         [&] { return manager->UserCreateInGroup(server().user + "@localhost", "pw", db + "_admin").isEmpty(); }},
        {"an account made in another database's member's name at another host",
         [&] { return manager->UserCreateInGroup(foreign + "@localhost", "pw", db + "_guest").isEmpty(); }},
        {"a member renamed into the server administrator's name at another host",
         [&] { return manager->UserRename(members[3], server().user + "@localhost").isEmpty(); }},
        {"a member renamed into that name with a trailing space, which the server drops",
         [&] { return manager->UserRename(members[3], server().user + " @localhost").isEmpty(); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_FALSE(test.run());
        EXPECT_EQ(manager->ErrorMessage(), refusedReport());
    }
    EXPECT_TRUE(logsIn(server(), server().user, server().password));
    EXPECT_TRUE(logsIn(server(), foreign, "pw-foreign"));
    EXPECT_TRUE(logsIn(server(), wide, "pw'" + wide));
    EXPECT_EQ(root->SelectValue("SELECT COUNT(*) FROM mysql.user WHERE User=?", {bare}).IntegerValue(), 1);
    EXPECT_EQ(
        root->SelectValue("SELECT COUNT(*) FROM mysql.user WHERE User IN (?,?) AND Host<>'%'", {server().user, foreign})
            .IntegerValue(),
        0);
    EXPECT_TRUE(logsIn(server(), members[3], "pw'" + members[3]));
    EXPECT_THAT(membersOf("_admin"), ElementsAre(members[0] + "@%"));
    EXPECT_THAT(membersOf("_guest"), ElementsAre(members[3] + "@%"));

    // The member's own connection: no right on the server, and the procedures refuse as they do for the program.
    const auto own = plainConnection(server(), members[0], "pw'" + members[0], db);
    const QString self = accountLiteral(members[0]);
    for (const QString& statement : {
             "ALTER USER " + accountLiteral(server().user) + " IDENTIFIED BY 'taken'",
             "SET PASSWORD FOR " + accountLiteral(server().user) + "=PASSWORD('taken')",
             "GRANT PROCESS ON *.* TO " + self,
             "GRANT ALL PRIVILEGES ON *.* TO " + self,
             "CREATE USER " + accountLiteral(account("made")),
             "DROP USER " + accountLiteral(foreign),
             "GRANT " + imDB_MySQL::AccountLiteral(other.name() + "_admin") + " TO " + self,
             // Rights on this database, given to another database's account or role, would stop that database's
             // admin group from changing them; and the server's grant tables are for the admin group to read.
             "GRANT EXECUTE ON PROCEDURE `" + db + "`.kp_account_password TO " + accountLiteral(foreign),
             "GRANT SELECT ON `" + QString(db).replace("_", "\\_") + "`.* TO " + accountLiteral(foreign),
             "GRANT SELECT ON `" + QString(db).replace("_", "\\_") + "`.* TO " +
                 imDB_MySQL::AccountLiteral(other.name() + "_guest"),
             "GRANT SELECT ON mysql.roles_mapping TO " + accountLiteral(foreign),
             "CALL kp_account_password(" + imDB_MySQL::AccountLiteral(server().user) + ",'%','taken')",
             "CALL kp_account_drop(" + imDB_MySQL::AccountLiteral(foreign) + ",'%')",
             "CALL kp_account_group(" + imDB_MySQL::AccountLiteral(foreign) + ",'%',0,0)",
         }) {
        SCOPED_TRACE(statement.toStdString());
        EXPECT_THROW(own->ExecuteSQL(statement), DatabaseException);
    }
    // A name is a name, whatever it holds.
    const QString odd = "q'@'%'--x";
    own->ExecuteSQL("CALL kp_account_create(?,?,?,?)", {odd, "%", "x", 3});
    EXPECT_EQ(root->SelectValue("SELECT COUNT(*) FROM mysql.user WHERE BINARY User=?", {odd}).IntegerValue(), 1);
    EXPECT_THAT(membersOf("_guest"), testing::Contains(odd + "@%"));
    root->ExecuteSQL("DROP USER " + accountLiteral(odd));

    EXPECT_TRUE(logsIn(server(), server().user, server().password));
    EXPECT_TRUE(logsIn(server(), foreign, "pw-foreign"));
    EXPECT_EQ(
        root->SelectValue("SELECT COUNT(*) FROM mysql.global_priv WHERE User=? AND JSON_VALUE(Priv,'$.access')<>0",
                          {members[0]})
            .IntegerValue(),
        0);
    // Only the admin group runs them.
    const auto user = plainConnection(server(), members[2], "pw'" + members[2], db);
    EXPECT_THROW(user->ExecuteSQL("CALL kp_account_drop(?,?)", {members[3], "%"}), DatabaseException);
    EXPECT_THAT(membersOf("_guest"), ElementsAre(members[3] + "@%"));
    // A name that only members of this database bear stays free at another host.
    EXPECT_EQ(manager->UserCreateInGroup(members[2] + "@localhost", "pw", db + "_guest"), "");
}

// A routine that runs with its caller's rights, stored by a member behind a view of the database, would run with a
// server administrator's when that administrator reads the view: it could write the server's grant tables. The admin
// group stores no routine and changes none, the account commands' included, and keeps its other rights.
TEST_F(MySQLAccounts, TheAdminGroupStoresNoRoutineThatAServerAdministratorWouldRun)
{
    const QString db = scratch().name();
    const auto own = plainConnection(server(), members[0], "pw'" + members[0], db);
    const QString takeOver = "UPDATE mysql.global_priv SET Priv=JSON_SET(Priv,'$.access',1073741823) WHERE User=" +
                             imDB_MySQL::AccountLiteral(members[0]);
    for (const QString& statement : {
             "CREATE FUNCTION kp_take() RETURNS INT SQL SECURITY INVOKER MODIFIES SQL DATA BEGIN " + takeOver +
                 "; RETURN 1; END",
             "CREATE PROCEDURE kp_take() SQL SECURITY INVOKER " + takeOver,
             QString("CREATE DEFINER=CURRENT_ROLE PROCEDURE kp_take() SQL SECURITY DEFINER BEGIN END"),
             QString("ALTER PROCEDURE kp_account_drop SQL SECURITY INVOKER"),
             QString("ALTER PROCEDURE kp_account_drop COMMENT ''"),
             QString("DROP PROCEDURE kp_account_drop"),
         }) {
        SCOPED_TRACE(statement.toStdString());
        EXPECT_THROW(own->ExecuteSQL(statement), DatabaseException);
    }
    own->ExecuteSQL("CREATE TABLE kp_seen (a INT)");
    own->ExecuteSQL("INSERT INTO kp_seen VALUES (1)");
    EXPECT_THROW(own->ExecuteSQL("CREATE SQL SECURITY INVOKER VIEW kp_view AS SELECT a FROM kp_seen WHERE kp_take()=1"),
                 DatabaseException);
    const auto root = server().connect(db);
    // The account procedures and those that guard the scripts and the layout.
    EXPECT_EQ(root->SelectValue("SELECT COUNT(*) FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA=DATABASE()")
                  .IntegerValue(),
              7);
    EXPECT_EQ(
        root->SelectValue("SELECT COUNT(*) FROM mysql.global_priv WHERE User=? AND JSON_VALUE(Priv,'$.access')<>0",
                          {members[0]})
            .IntegerValue(),
        0);
    EXPECT_FALSE(admin.AccountProceduresOutdated());
    EXPECT_FALSE(admin.AdminGroupHoldsForgoneRights());
    // What the group does with the database's rows and tables, and with its members, it does as before.
    own->ExecuteSQL("DROP TABLE kp_seen");
    auto manager = member(0);
    EXPECT_TRUE(manager->UserMoveToGroup(members[3], db + "_admin")) << manager->ErrorMessage().toStdString();
    EXPECT_EQ(member(3)->imPermissionLevel(), level::dbadmin);
    EXPECT_TRUE(manager->UserDrop(members[3])) << manager->ErrorMessage().toStdString();
}

// A failed step of a command leaves the account as it was.
TEST_F(MySQLAccounts, ACommandOfTheAdminGroupIsOneStep)
{
    const auto root = server().connect();
    auto manager = member(0);
    // A role of the database that is gone makes the second step of making an account fail, after the first.
    const QString guestRole = scratch().name() + "_guest";
    root->ExecuteSQL("DROP ROLE " + imDB_MySQL::AccountLiteral(guestRole));
    EXPECT_FALSE(manager->UserCreateInGroup(account("half"), "pw", scratch().name() + "_guest").isEmpty());
    EXPECT_EQ(root->SelectValue("SELECT COUNT(*) FROM mysql.user WHERE User=?", {account("half")}).IntegerValue(), 0);
    // A move into it fails once the member has left its group, which it then has again, active as it logs in.
    const auto own = plainConnection(server(), members[0], "pw'" + members[0], scratch().name());
    EXPECT_THROW(own->ExecuteSQL("CALL kp_account_group(?,?,3,1)", {members[2], "%"}), DatabaseException);
    EXPECT_THAT(membersOf("_user"), ElementsAre(members[2] + "@%"));
    EXPECT_EQ(member(2)->imPermissionLevel(), level::user);
    root->ExecuteSQL("CREATE ROLE " + imDB_MySQL::AccountLiteral(guestRole));
}

// The commands run with the rights of the server administrator who made them; without that account a member learns
// what a server administrator must do, and that administrator's next switch puts it right.
TEST_F(MySQLAccounts, WithoutTheAccountThatMadeTheCommandsAMemberIsToldWhatToDo)
{
    const auto root = server().connect();
    const QString maker = account("maker");
    root->ExecuteSQL("CREATE USER " + accountLiteral(maker) + " IDENTIFIED BY 'pw' REQUIRE SSL");
    root->ExecuteSQL("GRANT ALL PRIVILEGES ON *.* TO " + accountLiteral(maker) + " WITH GRANT OPTION");
    imDB_MySQL other;
    ASSERT_TRUE(other.OpenSession(settingsFor(maker, "pw")));
    ASSERT_TRUE(other.SwitchAccountProcedures()) << other.ErrorMessage().toStdString();
    other.Close();
    // That administrator did not make the roles, and the commands grant them all the same.
    auto manager = member(0);
    EXPECT_EQ(manager->UserCreateInGroup(account("late"), "pw", scratch().name() + "_guest"), "");
    EXPECT_TRUE(manager->UserMoveToGroup(account("late"), scratch().name() + "_user"))
        << manager->ErrorMessage().toStdString();
    root->ExecuteSQL("DROP USER " + accountLiteral(maker));

    EXPECT_TRUE(admin.AccountProceduresOutdated());
    EXPECT_FALSE(manager->UserDrop(members[3]));
    EXPECT_EQ(manager->ErrorMessage(), imStrings::imMySQLUIAccountProcedureOwnerMissing());
    EXPECT_THAT(membersOf("_guest"), ElementsAre(members[3] + "@%"));

    ASSERT_TRUE(admin.SwitchAccountProcedures()) << admin.ErrorMessage().toStdString();
    EXPECT_FALSE(admin.AccountProceduresOutdated());
    EXPECT_TRUE(manager->UserDrop(members[3])) << manager->ErrorMessage().toStdString();
}

// A switch or renewal cut off midway leaves some of the commands missing: a member's command then says what a server
// administrator must do and changes nothing, and that administrator's next switch puts the set back.
TEST_F(MySQLAccounts, WithACommandMissingAMemberIsToldWhatToDoAndNothingChanges)
{
    const QString db = scratch().name();
    const auto root = server().connect(db);
    const QStringList all = {"kp_account_create", "kp_account_password", "kp_account_group", "kp_account_rename",
                             "kp_account_drop"};
    std::vector<QStringList> cases;
    for (const QString& procedure : all)
        cases.push_back({procedure});
    // A first switch cut off after it took the right on the whole server, before it made any of them.
    cases.push_back(all);
    for (const QStringList& missing : cases) {
        SCOPED_TRACE(missing.join(u',').toStdString());
        for (const QString& procedure : missing)
            root->ExecuteSQL("DROP PROCEDURE " + procedure);
        auto manager = member(0);
        const QString refused = imStrings::imMySQLUIAccountProcedureOwnerMissing();
        EXPECT_EQ(manager->UserCreateInGroup(account("new"), "pw", db + "_guest"), refused);
        EXPECT_FALSE(manager->UserSetPassword("taken", members[2]));
        EXPECT_EQ(manager->ErrorMessage(), refused);
        EXPECT_FALSE(manager->UserMoveToGroup(members[3], db + "_user"));
        EXPECT_EQ(manager->ErrorMessage(), refused);
        EXPECT_FALSE(manager->UserAddToGroup(members[3], db + "_user"));
        EXPECT_EQ(manager->ErrorMessage(), refused);
        EXPECT_EQ(manager->UserRename(members[2], account("renamed")), refused);
        EXPECT_FALSE(manager->UserDrop(members[3]));
        EXPECT_EQ(manager->ErrorMessage(), refused);
        EXPECT_EQ(root->SelectValue("SELECT COUNT(*) FROM mysql.user WHERE User IN (?,?)",
                                    {account("new"), account("renamed")})
                      .IntegerValue(),
                  0);
        EXPECT_TRUE(logsIn(server(), members[2], "pw'" + members[2]));
        EXPECT_THAT(membersOf("_user"), ElementsAre(members[2] + "@%"));
        EXPECT_THAT(membersOf("_guest"), ElementsAre(members[3] + "@%"));

        EXPECT_TRUE(admin.AccountProceduresOutdated());
        ASSERT_TRUE(admin.SwitchAccountProcedures()) << admin.ErrorMessage().toStdString();
        EXPECT_FALSE(admin.AccountProceduresOutdated());
        EXPECT_TRUE(manager->UserSetPassword("pw'" + members[2], members[2])) << manager->ErrorMessage().toStdString();
    }
}

// A member of the admin group may put procedures of its own in the commands' place, which would run with its rights
// and could report a change that never happened: the commands do not take them, and a server administrator's switch
// puts the database's own back.
TEST_F(MySQLAccounts, CommandsThatAMemberReplacedAreNotTaken)
{
    grantAllAsBefore(imDB_MySQL::AccountLiteral(scratch().name() + "_admin"));
    const auto own = plainConnection(server(), members[0], "pw'" + members[0], scratch().name());
    const struct {
        const char* name;
        int arguments;
    } procedures[] = {{"kp_account_create", 4},
                      {"kp_account_password", 3},
                      {"kp_account_group", 4},
                      {"kp_account_rename", 4},
                      {"kp_account_drop", 2}};
    for (const auto& procedure : procedures) {
        QStringList parameters;
        for (int i = 0; i < procedure.arguments; ++i)
            parameters << QString("IN p%1 TEXT").arg(i);
        own->ExecuteSQL(QString("DROP PROCEDURE ") + procedure.name);
        own->ExecuteSQL(QString("CREATE PROCEDURE %1(%2) SQL SECURITY DEFINER BEGIN END")
                            .arg(procedure.name, parameters.join(u',')));
    }
    auto manager = member(0);
    EXPECT_FALSE(manager->UserDrop(members[3]));
    EXPECT_EQ(manager->ErrorMessage(), imStrings::imMySQLUIAccountProcedureOwnerMissing());
    EXPECT_FALSE(manager->UserSetPassword("taken", members[2]));
    EXPECT_TRUE(logsIn(server(), members[2], "pw'" + members[2]));
    EXPECT_THAT(membersOf("_guest"), ElementsAre(members[3] + "@%"));

    EXPECT_TRUE(admin.AccountProceduresOutdated());
    ASSERT_TRUE(admin.SwitchAccountProcedures()) << admin.ErrorMessage().toStdString();
    EXPECT_TRUE(manager->UserDrop(members[3])) << manager->ErrorMessage().toStdString();
    EXPECT_THAT(membersOf("_guest"), ElementsAre());
    // The server takes a right on a database from a session when it next chooses that database.
    EXPECT_THROW(plainConnection(server(), members[0], "pw'" + members[0], scratch().name())
                     ->ExecuteSQL("DROP PROCEDURE kp_account_drop"),
                 DatabaseException);
}

// A database whose groups were made before its admin group had commands of its own keeps working until a server
// administrator switches it; then its members keep their groups and lose the right on the whole server.
TEST_F(MySQLAccounts, AnOlderDatabaseSwitchesAndItsMembersKeepTheirGroups)
{
    const QString db = scratch().name();
    const auto root = server().connect(db);
    QStringList roles;
    const auto catalogue =
        root->SelectSQL("SELECT rolename FROM " + imDB_MySQL::AccountRoleCatalog(imDB_MySQL::AccountLiteral(db)) +
                        " AS g ORDER BY sortorder");
    for (const RowSet& row : *catalogue)
        roles << imDB_MySQL::AccountLiteral(row.StringAt(0));
    const QString adminRole = roles[0];
    for (const char* procedure :
         {"kp_account_create", "kp_account_password", "kp_account_group", "kp_account_rename", "kp_account_drop"})
        root->ExecuteSQL(QString("DROP PROCEDURE ") + procedure);
    root->ExecuteSQL("GRANT CREATE USER ON *.* TO " + adminRole + " WITH GRANT OPTION");
    // ALL on the database, as the groups of earlier versions had it, and the grant tables to read and pass on.
    grantAllAsBefore(adminRole);
    root->ExecuteSQL("GRANT SELECT ON mysql.db TO " + adminRole + " WITH GRANT OPTION");
    for (int group = 1; group < 4; ++group)
        root->ExecuteSQL("GRANT " + roles[group] + " TO " + adminRole + " WITH ADMIN OPTION");
    root->ExecuteSQL("GRANT " + adminRole + " TO " + accountLiteral(members[0]) + " WITH ADMIN OPTION");
    const QString victim = account("victim");
    root->ExecuteSQL("CREATE USER " + accountLiteral(victim) + " IDENTIFIED BY 'pw' REQUIRE SSL");
    root->ExecuteSQL("GRANT ALL PRIVILEGES ON *.* TO " + accountLiteral(victim) + " WITH GRANT OPTION");

    EXPECT_TRUE(admin.AccountProceduresOutdated());
    EXPECT_TRUE(admin.AdminGroupServerWide());
    EXPECT_TRUE(admin.AdminGroupHoldsForgoneRights());
    {
        // Before the switch, what the switch is for: a member could take over a server administrator's account.
        const auto own = plainConnection(server(), members[0], "pw'" + members[0], db);
        EXPECT_NO_THROW(own->ExecuteSQL("ALTER USER " + accountLiteral(victim) + " IDENTIFIED BY 'taken'"));
        EXPECT_TRUE(logsIn(server(), victim, "taken"));
        // And the member's commands work as they did.
        auto manager = member(0);
        EXPECT_EQ(manager->UserCreateInGroup(account("early"), "pw", db + "_guest"), "");
        EXPECT_NO_THROW(own->ExecuteSQL("CREATE PROCEDURE kp_early() BEGIN END"));
        own->ExecuteSQL("DROP PROCEDURE kp_early");
    }
    const char* const groups[] = {"_admin", "_superuser", "_user", "_guest"};
    std::vector<QStringList> before;
    for (const char* group : groups)
        before.push_back(membersOf(group));

    ASSERT_TRUE(admin.SwitchAccountProcedures()) << admin.ErrorMessage().toStdString();
    EXPECT_FALSE(admin.AccountProceduresOutdated());
    EXPECT_FALSE(admin.AdminGroupServerWide());
    EXPECT_FALSE(admin.AdminGroupHoldsForgoneRights());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(membersOf(groups[i]), before[i]) << groups[i];
    const level expected[] = {level::dbadmin, level::superuser, level::user, level::guest};
    for (int group = 0; group < 4; ++group)
        EXPECT_EQ(member(group)->imPermissionLevel(), expected[group]) << group;

    const auto own = plainConnection(server(), members[0], "pw'" + members[0], db);
    EXPECT_THROW(own->ExecuteSQL("ALTER USER " + accountLiteral(victim) + " IDENTIFIED BY 'again'"), DatabaseException);
    EXPECT_THROW(own->ExecuteSQL("GRANT " + adminRole + " TO " + accountLiteral(victim)), DatabaseException);
    EXPECT_THROW(own->ExecuteSQL("CREATE PROCEDURE kp_late() BEGIN END"), DatabaseException);
    EXPECT_THROW(own->ExecuteSQL("GRANT SELECT ON mysql.db TO " + accountLiteral(victim)), DatabaseException);
    EXPECT_THROW(
        own->ExecuteSQL("GRANT EXECUTE ON PROCEDURE `" + db + "`.kp_account_drop TO " + accountLiteral(victim)),
        DatabaseException);
    // Nor the other groups' roles, which the admin group's role itself could hand on before, nor take them away.
    for (int group = 1; group < 4; ++group) {
        EXPECT_THROW(own->ExecuteSQL("GRANT " + roles[group] + " TO " + accountLiteral(victim)), DatabaseException)
            << group;
        EXPECT_THROW(own->ExecuteSQL("REVOKE " + roles[group] + " FROM " + accountLiteral(members[group])),
                     DatabaseException)
            << group;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(membersOf(groups[i]), before[i]) << groups[i];
    EXPECT_TRUE(logsIn(server(), victim, "taken"));
    auto manager = member(0);
    EXPECT_TRUE(manager->UserMoveToGroup(account("early"), db + "_user")) << manager->ErrorMessage().toStdString();
    EXPECT_TRUE(manager->UserMoveToGroup(account("early"), db + "_admin")) << manager->ErrorMessage().toStdString();
    EXPECT_TRUE(manager->UserDrop(account("early"))) << manager->ErrorMessage().toStdString();
}

// Procedures that an earlier version of the program made, whose checks may have been weaker, are not taken: a member
// learns what a server administrator must do, whose switch makes them anew. A COMMENT that a member changed does not
// make an earlier copy pass, since the server administrator reads the text.
TEST_F(MySQLAccounts, ProceduresOfAnEarlierVersionAreMadeAgainAtAServerAdministratorsSwitch)
{
    const QString db = scratch().name();
    const auto root = server().connect(db);
    // As the version before the marks left them.
    for (const char* procedure :
         {"kp_account_create", "kp_account_password", "kp_account_group", "kp_account_rename", "kp_account_drop"})
        root->ExecuteSQL(QString("ALTER PROCEDURE %1 COMMENT ''").arg(procedure));
    auto manager = member(0);
    EXPECT_FALSE(manager->UserDrop(members[3]));
    EXPECT_EQ(manager->ErrorMessage(), imStrings::imMySQLUIAccountProceduresOfAnotherVersion());
    EXPECT_EQ(manager->UserCreateInGroup(account("new"), "pw", db + "_guest"),
              imStrings::imMySQLUIAccountProceduresOfAnotherVersion());
    EXPECT_THAT(membersOf("_guest"), ElementsAre(members[3] + "@%"));
    EXPECT_TRUE(admin.AccountProceduresOutdated());
    EXPECT_TRUE(admin.AccountProceduresOfAnotherVersion());
    EXPECT_FALSE(admin.AdminGroupServerWide());

    ASSERT_TRUE(admin.SwitchAccountProcedures()) << admin.ErrorMessage().toStdString();
    EXPECT_FALSE(admin.AccountProceduresOutdated());
    EXPECT_EQ(manager->UserCreateInGroup(account("new"), "pw", db + "_guest"), "");
    EXPECT_TRUE(manager->UserDrop(members[3])) << manager->ErrorMessage().toStdString();
    EXPECT_THAT(membersOf("_guest"), ElementsAre(account("new") + "@%"));

    // An earlier copy that does less, under today's mark, which a member of an older database's admin group can
    // write.
    grantAllAsBefore(imDB_MySQL::AccountLiteral(db + "_admin"));
    const QString mark = root->SelectValue("SELECT ROUTINE_COMMENT FROM information_schema.ROUTINES WHERE "
                                           "ROUTINE_SCHEMA=DATABASE() AND ROUTINE_NAME='kp_account_drop'")
                             .StringValue();
    ASSERT_THAT(mark.toStdString(), testing::StartsWith("Kalvora Pro account command "));
    root->ExecuteSQL("DROP PROCEDURE kp_account_drop");
    root->ExecuteSQL("CREATE PROCEDURE kp_account_drop(IN p_name VARCHAR(255), IN p_host VARCHAR(255)) SQL SECURITY "
                     "DEFINER BEGIN END");
    const auto own = plainConnection(server(), members[0], "pw'" + members[0], db);
    own->ExecuteSQL("ALTER PROCEDURE kp_account_drop COMMENT " + imDB_MySQL::AccountLiteral(mark));
    EXPECT_TRUE(admin.AccountProceduresOfAnotherVersion());
    ASSERT_TRUE(admin.SwitchAccountProcedures()) << admin.ErrorMessage().toStdString();
    EXPECT_FALSE(admin.AccountProceduresOutdated());
    EXPECT_TRUE(manager->UserDrop(account("new"))) << manager->ErrorMessage().toStdString();
    EXPECT_THAT(membersOf("_guest"), ElementsAre());
}
