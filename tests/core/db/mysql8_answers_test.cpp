// The MySQL 8 forms of the backend, which a MariaDB server refuses, against answers recorded from such a server.
#include "core/db/mysql/mysql_backend.h"
#include "core/db/session/connection_properties.h"
#include "core/texts/texts.h"
#include "platform/sql/mysql_database.h"

#include <gmock/gmock.h>

#include <QRegularExpression>

using testing::AllOf;
using testing::AnyOf;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

namespace {

// One canned result. A statement gets it when its text begins with statementStart, compared with
// case; each row lists its values in the order of columns.
struct Answer {
    QString statementStart;
    QStringList columns;
    QList<QVariantList> rows;
};

// A connection that answers as a MySQL 8.0 server did, and keeps what it was sent.
class RecordedServer : public MySQLDatabase {
public:
    // Both arguments are kept by reference, so a test can add or change answers after the login
    // and the next statement sees them. The two lists must outlive every connection made with
    // them.
    RecordedServer(const std::vector<Answer>& answers, QStringList& sent) : m_answers(answers), m_sent(sent) {}

    void Connect() override { m_connected = true; }
    void Close() override { m_connected = false; }
    bool IsConnected() const override { return m_connected; }
    bool InTransaction() const override { return false; }
    // The version text does not name MariaDB, and the tests rest on the backend taking MySQL 8's
    // forms for it.
    QString ServerVersion() const override { return "8.0.36"; }
    QString Cipher() const override { return "TLS_AES_256_GCM_SHA384"; }

protected:
    // Answers by the start of the text alone: the bound values are not compared and the visitor is
    // not called, so rows come back in the returned set.
    Ref<RowSet> run(const QString& sql, const QVariantList&, const RowVisitor&) override
    {
        // Kept before the search, so that a statement without an answer is in the list too.
        m_sent << sql;
        // The first match wins. Where one start is the beginning of another, the longer one has to
        // stand earlier in the list.
        for (const Answer& answer : m_answers) {
            if (sql.startsWith(answer.statementStart)) {
                auto rows = makeRef<RowSet>(answer.columns);
                for (const QVariantList& row : answer.rows)
                    rows->appendRow(row);
                return rows;
            }
        }
        // An unknown statement does not fail: a GRANT or CREATE counts as done, and a query nobody
        // recorded reads as one that found no rows.
        return makeRef<RowSet>();
    }

private:
    const std::vector<Answer>& m_answers;
    QStringList& m_sent;
    bool m_connected = false;
};

class OnMySQL8 : public testing::Test {
protected:
    void SetUp() override
    {
        // The maker is shared by the whole class, not set on one backend, so the earlier one is
        // kept for TearDown. Every connection made meanwhile gets the same two lists, and the
        // statements of a second session land in sent beside those of the first.
        m_previous = imDB_MySQL::setConnectionMaker([this] { return makeRef<RecordedServer>(answers, sent); });
    }
    // The maker set above holds this fixture's pointer, so it must be gone before the fixture is.
    void TearDown() override { imDB_MySQL::setConnectionMaker(m_previous); }

    // Answers that the login itself should see have to be inserted before this call.
    void open()
    {
        auto settings = makeRef<imDBProperties>();
        settings->DatabaseType = imDB::isType::MySQL;
        // No network is used, since Connect() just sets a flag. The database name does matter: the
        // recorded roles and grants are those of "shop".
        settings->Host = "db.example.org";
        settings->Port = 3306;
        settings->UserName = "bob";
        settings->DatabaseName = "shop";
        ASSERT_TRUE(backend.OpenSession(settings)) << backend.ErrorMessage().toStdString();
    }

    // A database made before its admin group had commands of its own: none of the procedures, and the admin group's
    // role holds CREATE USER on the whole server, so that its members' commands are the plain statements.
    void recordAnOlderDatabase()
    {
        // The bound name and host are not compared, so the count is 1 for whatever account or role
        // the question is about.
        answers.insert(answers.begin(), {"SELECT COUNT(*) FROM mysql.user WHERE BINARY User=? AND Host=? AND "
                                         "Create_user_priv='Y'",
                                         {"n"},
                                         {{1}}});
    }

    // Order counts here. "SELECT DATABASE(),CURRENT_ROLE(),@@partial_revokes" begins with "SELECT
    // DATABASE()", so with the short entry first the long query would get one column instead of
    // three. Tests insert their own answers at the front for the same reason.
    std::vector<Answer> answers = {
        {"SHOW SESSION STATUS LIKE 'Ssl_cipher'",
         {"Variable_name", "Value"},
         {{"Ssl_cipher", "TLS_AES_256_GCM_SHA384"}}},
        {"SELECT @@lower_case_table_names", {"@@lower_case_table_names"}, {{0}}},
        {"SELECT DATABASE(),CURRENT_ROLE(),@@partial_revokes",
         {"DATABASE()", "CURRENT_ROLE()", "@@partial_revokes"},
         {{"shop", "`shop_user`@`%`", 0}}},
        {"SELECT DATABASE()", {"DATABASE()"}, {{"shop"}}},
        {"SELECT groupname, rolename FROM",
         {"groupname", "rolename"},
         {{"shop_admin", "shop_admin"},
          {"shop_superuser", "shop_superuser"},
          {"shop_user", "shop_user"},
          {"shop_guest", "shop_guest"}}},
        {"SELECT rolename FROM", {"rolename"}, {{"shop_user"}}},
        {"SELECT sortorder FROM", {"sortorder"}, {{2}}},
        {"SELECT @@partial_revokes", {"@@partial_revokes"}, {{0}}},
        {"SHOW GRANTS FOR CURRENT_USER() USING `shop_user`@`%`",
         {"Grants for bob@%"},
         {{"GRANT USAGE ON *.* TO `bob`@`%`"},
          {"GRANT SELECT, INSERT, UPDATE, DELETE ON `shop`.* TO `bob`@`%`"},
          {"GRANT `shop_user`@`%` TO `bob`@`%`"}}},
        {"SELECT BINARY ? LIKE BINARY ? ESCAPE '='", {"match"}, {{1}}},
        {"SELECT User,Host FROM mysql.user WHERE BINARY CONCAT", {"User", "Host"}, {{"bob", "%"}}},
        {"SELECT DEFAULT_ROLE_USER,DEFAULT_ROLE_HOST",
         {"DEFAULT_ROLE_USER", "DEFAULT_ROLE_HOST"},
         {{"shop_guest", "%"}}},
    };
    // Grows with each statement of each connection. Tests clear it after open() when their checks
    // are about one command and not the login.
    QStringList sent;
    // Declared after answers and sent, so it is destroyed before them, along with a connection it
    // may still hold that refers to both.
    imDB_MySQL backend;

    // Converted to std::string because gMock's HasSubstr and StartsWith work on that and not on
    // QString; a failed check then also prints readable text.
    std::vector<std::string> statements() const
    {
        std::vector<std::string> texts;
        for (const QString& statement : sent)
            texts.push_back(statement.toStdString());
        return texts;
    }

private:
    imDB_MySQL::ConnectionMaker m_previous;
};

} // namespace

TEST_F(OnMySQL8, TheSessionSpeaksMySQL8)
{
    open();
    EXPECT_FALSE(backend.dialect().isMariaDB());
    EXPECT_THAT(statements(), Contains("SET NAMES utf8mb4 COLLATE utf8mb4_0900_as_ci"));
    // The recorded session already has `shop_user`@`%` as its active role.
    EXPECT_THAT(statements(), Not(Contains(HasSubstr("SET ROLE"))));
    EXPECT_THAT(statements(), Contains("USE `shop`"));
    EXPECT_EQ(backend.AddressOrder(),
              " ORDER BY LastName COLLATE utf8mb4_0900_as_ci, FirstName COLLATE utf8mb4_0900_as_ci, id");
    // The C++ literal is the five characters %a\b%, and the predicate carries them as the bytes 25
    // 61 5c 62 25. In hex, neither the backslash nor a quote could be read as part of the SQL
    // syntax.
    EXPECT_EQ(backend.SearchPredicate("City", "%a\\b%"),
              "CAST(`City` AS CHAR CHARACTER SET utf8mb4) COLLATE utf8mb4_0900_as_ci LIKE _utf8mb4 X'25615c6225'");
}

TEST_F(OnMySQL8, TheGroupsAreRolesWithAHost)
{
    open();
    // Without this the checks that a text is absent would cover the login's statements as well.
    sent.clear();
    ASSERT_TRUE(backend.CreateUserGroupRights()) << backend.ErrorMessage().toStdString();
    // These are compared as whole statements. ALL PRIVILEGES includes the two routine rights,
    // which is why a REVOKE belongs with it. Contains checks that both were sent, not which came
    // first.
    for (const char* statement : {
             "CREATE ROLE IF NOT EXISTS 'shop_admin'@'%'",
             "GRANT ALL PRIVILEGES ON `shop`.* TO 'shop_admin'@'%'",
             "REVOKE CREATE ROUTINE, ALTER ROUTINE, GRANT OPTION ON `shop`.* FROM 'shop_admin'@'%'",
             "GRANT SELECT ON mysql.`global_grants` TO 'shop_admin'@'%'",
             "REVOKE GRANT OPTION ON mysql.`global_grants` FROM 'shop_admin'@'%'",
             "GRANT SELECT ON mysql.`role_edges` TO 'shop_admin'@'%'",
             "GRANT SELECT ON mysql.`default_roles` TO 'shop_admin'@'%'",
             "REVOKE GRANT OPTION ON mysql.`default_roles` FROM 'shop_admin'@'%'",
             "GRANT SELECT ON `shop`.* TO 'shop_guest'@'%'",
         })
        EXPECT_THAT(statements(), Contains(statement));
    // Nor does it store routines or pass rights on.
    EXPECT_THAT(statements(), Not(Contains(HasSubstr("WITH GRANT OPTION"))));
    // The grant on mysql.user lists columns instead of opening the whole table. AllOf inside
    // Contains asks for both parts in one and the same statement.
    EXPECT_THAT(statements(), Contains(AllOf(HasSubstr("GRANT SELECT (User,Host,account_locked,"),
                                             HasSubstr("`Create_role_priv`,`Drop_role_priv`) ON mysql.user"))));
    // A role held with ADMIN OPTION can be handed on by its holder.
    EXPECT_THAT(statements(), Not(Contains(HasSubstr("ADMIN OPTION"))));
    // The admin group holds no right on the whole server; it manages its members through the database's procedures,
    // in MySQL 8's forms.
    EXPECT_THAT(statements(), Not(Contains(HasSubstr(" ON *.*"))));
    // A stored routine runs under the sql_mode it was created with, so the mode has to be set in
    // the session that makes the procedures, not in the one that calls them.
    EXPECT_THAT(statements(), Contains("SET SESSION sql_mode='STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION'"));
    // The opening parenthesis ends each name, so a longer name cannot match. MySQL 8 has neither
    // EXECUTE IMMEDIATE nor mysql.roles_mapping. Its PREPARE takes a literal or a user variable,
    // hence @kp_sql, which is nulled once prepared so that the statement's text does not stay in
    // the session.
    for (const char* procedure :
         {"kp_account_create(", "kp_account_password(", "kp_account_group(", "kp_account_rename(", "kp_account_drop("})
        EXPECT_THAT(statements(),
                    Contains(AllOf(HasSubstr(std::string("CREATE DEFINER=CURRENT_USER PROCEDURE ") + procedure),
                                   HasSubstr("SQL SECURITY DEFINER"),
                                   HasSubstr("PREPARE kp_stmt FROM @kp_sql; SET @kp_sql=NULL;"),
                                   Not(HasSubstr("EXECUTE IMMEDIATE")), Not(HasSubstr("roles_mapping")))))
            << procedure;
    // The doubled quotes are SQL escapes: for the role shop_user the CONCAT gives 'shop_user'@'%'.
    // The procedure sets default roles through ALTER USER, while the plain commands tested further
    // down send SET DEFAULT ROLE.
    EXPECT_THAT(
        statements(),
        Contains(AllOf(HasSubstr("PROCEDURE kp_account_group("),
                       HasSubstr("FROM mysql.role_edges WHERE BINARY TO_USER=BINARY p_name"),
                       HasSubstr("FROM mysql.global_grants"), HasSubstr("'Y' IN (Select_priv,"),
                       HasSubstr("CONCAT(QUOTE(v_role),'@''%''')"), HasSubstr("mysql.default_roles"),
                       HasSubstr("CONCAT('ALTER USER ',CONCAT(QUOTE(p_name),'@',QUOTE(p_host)),' DEFAULT ROLE ',"),
                       Not(HasSubstr("SET DEFAULT ROLE")))));
}

// Where the database has the procedures, a member's commands call them with the account as values, and a server
// administrator's switch takes the admin group's rights on the whole server.
TEST_F(OnMySQL8, AMembersCommandsCallTheDatabasesProcedures)
{
    // The question with Create_user_priv stands before the one that ends at Host=?, which is its
    // beginning. Likewise the catalogue query must come before the general "SELECT rolename FROM",
    // which would give one role instead of four.
    answers.insert(
        answers.begin(),
        {
            {"SELECT COUNT(*) FROM mysql.user WHERE BINARY User=? AND Host=? AND Create_user_priv='Y'", {"n"}, {{1}}},
            {"SELECT COUNT(*) FROM mysql.user WHERE BINARY User=? AND Host=?", {"n"}, {{1}}},
            {"SELECT COUNT(*) FROM information_schema.TRIGGERS", {"n"}, {{0}}},
            {"SELECT rolename FROM " + imDB_MySQL::AccountRoleCatalog() + " AS g ORDER BY",
             {"rolename"},
             {{"shop_admin"}, {"shop_superuser"}, {"shop_user"}, {"shop_guest"}}},
            {"SELECT 1 FROM mysql.global_grants", {"1"}, {{1}}},
            // As earlier versions gave them: ALL on the database and the grant tables to read, with the grant option.
            {"SELECT Db FROM mysql.db", {"Db"}, {{"shop"}}},
            {"SELECT Db,Table_name FROM mysql.tables_priv", {"Db", "Table_name"}, {{"mysql", "role_edges"}}},
        });
    open();
    // The procedures with the COMMENT each was made with, and, as MySQL 8 shows them to an account that did not make
    // them, without their text; first as an earlier version made them, without a mark.
    QList<QVariantList> earlier, marked;
    // Takes name and mark from the backend's own statements, so the test follows when a mark
    // changes. The dot does not match a line break, so the parameters must stay on one line with
    // the COMMENT.
    const QRegularExpression made("PROCEDURE (kp_account_\\w+)\\(.*\\) COMMENT '([^']+)' SQL SECURITY DEFINER");
    for (const QString& statement : backend.AccountProcedureStatements()) {
        if (const auto match = made.match(statement); match.hasMatch()) {
            // The four values are name, definer, comment and definition; the empty QVariant stands
            // for a NULL definition.
            earlier << QVariantList{match.captured(1), "root@%", "", QVariant()};
            marked << QVariantList{match.captured(1), "root@%", match.captured(2), QVariant()};
        }
    }
    // If the pattern stopped matching, both lists would be short or empty and the refusals below
    // would come for the wrong reason. The later cut of one row also counts on five.
    ASSERT_EQ(marked.size(), 5);
    const QString routines = "SELECT ROUTINE_NAME,DEFINER,ROUTINE_COMMENT,ROUTINE_DEFINITION FROM "
                             "information_schema.ROUTINES";
    // Must stay the first entry, because the steps below swap its rows through answers.front().
    answers.insert(answers.begin(), {routines, {"name", "definer", "comment", "definition"}, earlier});
    sent.clear();
    EXPECT_FALSE(backend.UserDrop("bob"));
    EXPECT_EQ(backend.ErrorMessage(), imStrings::imMySQLUIAccountProceduresOfAnotherVersion());
    // Although the recorded count for Create_user_priv is 1, the refusal must not fall back to the
    // plain statement.
    EXPECT_THAT(statements(), Not(Contains(AnyOf(testing::StartsWith("CALL"), HasSubstr("DROP USER")))));

    // Without one of them, as a renewal cut off midway leaves the set, nothing runs either.
    answers.front().rows = marked.mid(0, 2) + marked.mid(3);
    // mid(0, 2) and mid(3) keep rows 0, 1, 3 and 4, so the third procedure is the missing one. Its
    // four neighbours carry valid marks.
    sent.clear();
    EXPECT_FALSE(backend.UserDrop("bob"));
    EXPECT_EQ(backend.ErrorMessage(), imStrings::imMySQLUIAccountProcedureOwnerMissing());
    EXPECT_THAT(statements(), Not(Contains(AnyOf(testing::StartsWith("CALL"), HasSubstr("DROP USER")))));

    // The open connection sees the full set at its next query; no new login is needed.
    answers.front().rows = marked;
    sent.clear();
    ASSERT_TRUE(backend.UserAddToGroup("bob", "shop_user")) << backend.ErrorMessage().toStdString();
    ASSERT_TRUE(backend.UserDrop("bob")) << backend.ErrorMessage().toStdString();
    EXPECT_THAT(statements(), Contains("CALL kp_account_group(?,?,?,?)"));
    EXPECT_THAT(statements(), Contains("CALL kp_account_drop(?,?)"));
    EXPECT_THAT(statements(), Not(Contains(AnyOf(testing::StartsWith("GRANT"), HasSubstr("DROP USER")))));

    EXPECT_TRUE(backend.AdminGroupServerWide());
    // The marks were good enough for the two commands above, yet the set still counts as outdated
    // for the switch.
    EXPECT_TRUE(backend.AccountProceduresOutdated());
    // The tables of the scripts are there and get their guards.
    answers.insert(answers.begin(), {"SELECT 1 FROM information_schema.TABLES", {"1"}, {{1}}});
    sent.clear();
    ASSERT_TRUE(backend.SwitchAccountProcedures()) << backend.ErrorMessage().toStdString();
    // In mysql.role_edges the FROM columns name the role and the TO columns the account that holds
    // it. MySQL 8 makes roles as locked accounts, so account_locked='N' keeps a role from being
    // taken for a user.
    EXPECT_THAT(statements(),
                Contains(AllOf(HasSubstr("CREATE DEFINER=CURRENT_USER PROCEDURE kp_scripts_guard() SQL SECURITY"),
                               HasSubstr("FROM mysql.user u WHERE BINARY u.User=BINARY v_name AND "
                                         "u.account_locked='N'"),
                               HasSubstr("FROM mysql.role_edges m WHERE BINARY m.TO_USER=BINARY u.User AND "
                                         "m.TO_HOST=u.Host AND m.FROM_HOST='%' AND BINARY m.FROM_USER IN (v_r0,v_r1)"),
                               Not(HasSubstr("roles_mapping")))));
    // An exact count, so a lost trigger and a surplus one both fail. Names and tables are left
    // open, but each trigger must do nothing except call the guard.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const QString& statement) {
                                return statement.startsWith("CREATE DEFINER=CURRENT_USER TRIGGER ") &&
                                       statement.endsWith(" FOR EACH ROW CALL kp_scripts_guard()");
                            }),
              6);
    EXPECT_THAT(statements(), Contains("REVOKE CREATE USER ON *.* FROM 'shop_admin'@'%'"));
    // ROLE_ADMIN is a dynamic privilege, which MySQL 8 keeps in mysql.global_grants and not in a
    // column of mysql.user, so it needs a REVOKE of its own.
    EXPECT_THAT(statements(), Contains("REVOKE ROLE_ADMIN ON *.* FROM 'shop_admin'@'%'"));
    // Compared up to FROM, leaving the grantee open. The last one answers the recorded tables_priv
    // row for mysql.role_edges.
    for (const char* revoke :
         {"REVOKE GRANT OPTION ON *.* FROM ", "REVOKE CREATE ROUTINE, ALTER ROUTINE, GRANT OPTION ON `shop`.* FROM ",
          "REVOKE GRANT OPTION ON `mysql`.`role_edges` FROM "})
        EXPECT_THAT(statements(), Contains(testing::StartsWith(revoke)));
    EXPECT_THAT(statements(), Contains(HasSubstr("CREATE DEFINER=CURRENT_USER PROCEDURE kp_account_drop(")));
}

TEST_F(OnMySQL8, TheLevelComesFromTheGrantsOfTheActiveRoles)
{
    open();
    sent.clear();
    // The recorded grants hold SELECT, INSERT, UPDATE and DELETE on `shop`.*, which makes the
    // level user. Without USING, SHOW GRANTS would name the role but not list the rights that come
    // through it.
    EXPECT_EQ(backend.imPermissionLevel(), imPermissions::level::user);
    EXPECT_THAT(statements(), Contains("SHOW GRANTS FOR CURRENT_USER() USING `shop_user`@`%`"));
    EXPECT_THAT(statements(),
                Contains(AllOf(HasSubstr("information_schema.enabled_roles"), HasSubstr("e.ROLE_HOST='%'"))));
}

TEST_F(OnMySQL8, AMemberKeepsItsDefaultRolesAndGainsTheGroups)
{
    // Has to precede open(), so that the login already meets the older database.
    recordAnOlderDatabase();
    open();
    sent.clear();
    ASSERT_TRUE(backend.UserAddToGroup("bob", "shop_user")) << backend.ErrorMessage().toStdString();
    EXPECT_THAT(statements(), Contains("GRANT 'shop_user'@'%' TO 'bob'@'%'"));
    // SET DEFAULT ROLE replaces the account's whole list. The recorded default, shop_guest, must
    // therefore be repeated beside the new role or the member would lose it at the next login.
    EXPECT_THAT(statements(), Contains("SET DEFAULT ROLE 'shop_guest'@'%','shop_user'@'%' TO 'bob'@'%'"));
}

// The answers do not change with the statements sent, so the check afterwards finds the same roles still to revoke.
TEST_F(OnMySQL8, AGroupMoveRevokesTheOtherRolesInOneStatementAndSetsTheDefaults)
{
    // Rows shaped like the two privilege queries: 31 global columns all "N", and a database name
    // with four "Y", filled up with 15 "N" to 20. The sizes must equal those of the column lists
    // below.
    QVariantList privileges(31, "N"), schema = {"shop", "Y", "Y", "Y", "Y"};
    while (schema.size() < 20)
        schema << "N";
    // "SELECT @@partial_revokes" is among the fixture's answers and would also match the query
    // that asks for the mandatory roles, so the longer one has to go in front.
    answers.insert(answers.begin(),
                   {
                       {"SELECT @@partial_revokes,@@mandatory_roles", {"p", "m"}, {{0, ""}}},
                       {"SELECT rolename,sortorder FROM",
                        {"rolename", "sortorder"},
                        {{"shop_admin", 0}, {"shop_superuser", 1}, {"shop_user", 2}, {"shop_guest", 3}}},
                       {"SELECT account_locked FROM mysql.user", {"account_locked"}, {{"Y"}}},
                       {"SELECT `Select_priv`", QStringList(31, "c"), {privileges}},
                       {"SELECT Db,`Select_priv`", QStringList(20, "c"), {schema}},
                       {"SELECT FROM_USER,FROM_HOST FROM mysql.role_edges",
                        {"FROM_USER", "FROM_HOST"},
                        {{"shop_guest", "%"}, {"shop_admin", "%"}, {"shop_user", "%"}}},
                       {"SELECT CURRENT_USER()", {"CURRENT_USER()"}, {{"boss@%"}}},
                   });
    recordAnOlderDatabase();
    open();
    sent.clear();
    EXPECT_FALSE(backend.UserMoveToGroup("bob", "shop_user"));
    EXPECT_EQ(backend.ErrorMessage(), imStrings::imMySQLUIGroupPrivilegesRemain());
    // The member holds guest, admin and user. The move to user revokes the first two in the order
    // recorded, and the four "Y" become the REVOKE on `shop`.*. Unlike UserAddToGroup, it leaves
    // the target as the sole default role.
    for (const char* statement : {
             "REVOKE SELECT, INSERT, UPDATE, DELETE ON `shop`.* FROM 'bob'@'%'",
             "REVOKE 'shop_guest'@'%','shop_admin'@'%' FROM 'bob'@'%'",
             "GRANT 'shop_user'@'%' TO 'bob'@'%'",
             "SET DEFAULT ROLE 'shop_user'@'%' TO 'bob'@'%'",
         })
        EXPECT_THAT(statements(), Contains(statement));
    // A look at mysql.user alone would miss dynamic privileges, which have no column there.
    EXPECT_THAT(statements(), Contains(HasSubstr("FROM mysql.global_grants")));
    EXPECT_THAT(statements(), Not(Contains(HasSubstr("roles_mapping"))));
}
