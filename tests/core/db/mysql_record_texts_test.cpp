// What another client of a server database writes is named as the program's own scripts name it, by the triggers that
// an administrator's login makes.
#include "core/app/app.h"
#include "core/db/mysql/mysql_backend.h"
#include "core/db/schema/record_texts.h"
#include "mysql_fixture.h"
#include "platform/sql/mysql_database.h"
#include "support/base/paths.h"
#include "support/statements_noted.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QProcess>

namespace {

class ServerNames : public OnMySQLServer {
protected:
    void SetUp() override
    {
        OnMySQLServer::SetUp();
        if (IsSkipped())
            return;
        admin.TablePrefix = "im_";
        ASSERT_TRUE(admin.OpenSession(serverSettings(server(), scratch().name())));
        ASSERT_TRUE(admin.PrepareLogin(true)) << admin.ErrorMessage().toStdString();
        const FolderItem folder(support::inHome("backups"));
        ASSERT_TRUE(QDir().mkpath(folder.NativePath()));
        App().vFolderBackup = folder;
    }

    void TearDown() override
    {
        if (IsSkipped())
            return;
        admin.Close();
        for (const QString& member : members)
            server().connect()->ExecuteSQL("DROP USER IF EXISTS " + imDB_MySQL::AccountLiteral(member) + "@'%'");
        dropGroupRoles(server(), scratch().name());
        OnMySQLServer::TearDown();
    }

    // The server's own command-line client, as another program that writes into the database.
    void asAnotherClient(const QString& sql)
    {
        QProcess client;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("MYSQL_PWD", server().password);
        client.setProcessEnvironment(environment);
        client.start("mariadb", {"--no-defaults", "--host=" + server().host, "--port=" + QString::number(server().port),
                                 "--user=" + server().user, "--ssl-ca=" + server().authority,
                                 "--default-character-set=utf8mb4", scratch().name(), "--execute=" + sql});
        ASSERT_TRUE(client.waitForFinished(30000));
        ASSERT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString() << sql.toStdString();
    }

    QString nameOf(const char* table, const QString& where)
    {
        const auto rows =
            admin.SelectChecked(QString("SELECT COALESCE(Linkbox, 'NULL') FROM im_") + table + " WHERE " + where);
        return rows->RowCount() == 1 ? rows->StringAt(0) : QString("%1 rows").arg(rows->RowCount());
    }

    qint64 namingTriggers()
    {
        return admin
            .SelectChecked("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA=DATABASE() AND "
                           "TRIGGER_NAME LIKE 'im\\_trg\\_%\\_texts\\_%'")
            ->ColumnAt(0)
            .IntegerValue();
    }

    // Logs `session` in as a new account of the database's group `group` ("superuser", "admin"), which the fixture
    // drops at its end.
    void memberOf(const QString& group, imDB_MySQL& session)
    {
        const QString member = group.left(1) + "_" + scratch().name().right(8);
        members << member;
        ASSERT_EQ(admin.UserCreateWithPassword(member, "pw-" + member), "");
        ASSERT_TRUE(admin.UserAddToGroup(member, scratch().name() + "_" + group)) << admin.ErrorMessage().toStdString();
        session.TablePrefix = "im_";
        ASSERT_TRUE(session.OpenSession(serverSettings(server(), scratch().name(), member, "pw-" + member)))
            << session.ErrorMessage().toStdString();
    }

    // Changes the script that makes the records' names by a space at its end, or takes that space away again.
    static void changeNamingScript(imDB_MySQL& session, bool back = false)
    {
        session.ExecuteChecked(QString("UPDATE im_scripts SET ScriptCode=") +
                               (back ? "LEFT(ScriptCode, CHAR_LENGTH(ScriptCode)-1)" : "CONCAT(ScriptCode, ' ')") +
                               " WHERE GUID='" + imDB::kRecordTextsScript + "'");
    }

    imDB_MySQL admin;
    QStringList members;
};

} // namespace

TEST_F(ServerNames, NameWhatAnotherClientInsertsAndRenamesAsTheScriptsDo)
{
    // Written by another program before the triggers were there: named once they are made.
    asAnotherClient("INSERT INTO im_addresses (LastName, FirstName) VALUES ('Alt', 'Anna')");
    admin.ExecuteChecked("INSERT INTO im_addresses (LastName, FirstName, Linkbox) VALUES "
                         "('Weiß', 'Jörg', 'Weiß, Jörg'), ('Boss', 'Ben', 'The boss'), ('Pad', 'Pia', 'Pad, Pia '), "
                         "('Case', 'Cleo', 'Case, Cleo'), ('Own', 'Olga', 'Own, Olga')");
    EXPECT_FALSE(admin.KeepOwnTriggers().isEmpty());
    EXPECT_EQ(namingTriggers(), 12);
    EXPECT_EQ(nameOf("addresses", "LastName='Alt'"), "Alt, Anna");
    // Nothing has changed since: nothing is made again.
    EXPECT_EQ(admin.KeepOwnTriggers(), QStringList());
    // A backup writes them as the server shows them, each one statement.
    EXPECT_TRUE(admin.imBackup()) << admin.ErrorMessage().toStdString();

    struct Case {
        const char* statement;
        const char* table;
        const char* where;
        const char* name;
    };
    const Case cases[] = {
        {"INSERT INTO im_addresses (LastName, FirstName, Organisation) VALUES ('Neumann', ' Nora\u00a0\u3000', 'Ton')",
         "addresses", "LastName='Neumann'", "Neumann, Nora - Ton"},
        {"INSERT INTO im_addresses (Organisation) VALUES ('Töpferei Zett')", "addresses",
         "Organisation='Töpferei Zett'", "Töpferei Zett"},
        {"UPDATE im_addresses SET LastName='Weißenburg' WHERE LastName='Weiß'", "addresses", "FirstName='Jörg'",
         "Weißenburg, Jörg"},
        // A name that a script gave otherwise stays, also one that the server's collation takes for the rule's.
        {"UPDATE im_addresses SET LastName='Bossy' WHERE LastName='Boss'", "addresses", "FirstName='Ben'", "The boss"},
        {"UPDATE im_addresses SET FirstName='Pina' WHERE LastName='Pad'", "addresses", "LastName='Pad'", "Pad, Pia "},
        // A change of case alone is a rename.
        {"UPDATE im_addresses SET LastName='CASE' WHERE LastName='Case'", "addresses", "FirstName='Cleo'",
         "CASE, Cleo"},
        // A name that the statement gives is kept.
        {"UPDATE im_addresses SET LastName='Owen', Linkbox='Mine' WHERE LastName='Own'", "addresses",
         "FirstName='Olga'", "Mine"},
        {"INSERT INTO im_events (Title, StartDate) VALUES ('Raku', '2019-03-07')", "events", "Title='Raku'",
         "Raku, 2019-03-07"},
        {"INSERT INTO im_locations (LocationName, City) VALUES ('Halle', 'Bern')", "locations", "City='Bern'",
         "Halle, Bern"},
    };
    for (const Case& test : cases) {
        asAnotherClient(test.statement);
        EXPECT_EQ(nameOf(test.table, test.where), test.name) << test.statement;
    }
}

// Rows written before the triggers are named a range of ids at a time, each range a statement of its own: one statement
// over a long table held every row it had read until its end, and another client's write of any of them waited for it,
// on a table of a million rows until the server refused the write.
TEST_F(ServerNames, NameWhatWasWrittenBeforeARangeOfRowsAtATime)
{
    admin.ExecuteChecked("INSERT INTO im_addresses (LastName, FirstName) SELECT CONCAT('N', seq), 'Nia' FROM "
                         "seq_1_to_12000");
    admin.ExecuteChecked("INSERT INTO im_addresses (id, LastName, FirstName) VALUES (900000000000, 'Far', 'Fay')");
    const auto root = server().connect();
    const support::StatementsNoted noted(root);
    admin.KeepOwnTriggers();
    const qint64 session = admin.SelectChecked("SELECT CONNECTION_ID()")->ColumnAt(0).IntegerValue();
    const auto logged =
        root->SelectSQL("SELECT CONVERT(argument USING utf8mb4) FROM mysql.general_log WHERE "
                        "thread_id=? AND CONVERT(argument USING utf8mb4) LIKE 'UPDATE `im\\_addresses`%'",
                        {session});
    QStringList catchUps;
    for (const RowSet& row : *logged)
        catchUps << row.StringAt(0);
    // Ranges of 5,000 rows, each ending where the next begins, the last one open, however far apart the ids.
    ASSERT_EQ(catchUps.size(), 3) << catchUps.join(u'\n').toStdString();
    for (qsizetype i = 0; i + 1 < catchUps.size(); ++i)
        EXPECT_THAT(
            catchUps[i].toStdString(),
            testing::EndsWith(" AND id<" + catchUps[i + 1].section(" AND id>=", -1).section(u' ', 0, 0).toStdString()));
    EXPECT_EQ(
        admin.SelectChecked("SELECT COUNT(*) FROM im_addresses WHERE Linkbox IS NULL")->ColumnAt(0).IntegerValue(), 0);
    EXPECT_EQ(nameOf("addresses", "LastName='N5001'"), "N5001, Nia");
    EXPECT_EQ(nameOf("addresses", "LastName='Far'"), "Far, Fay");
}

TEST_F(ServerNames, FollowTheScriptsAndTheLayoutAndAreLeftAloneByMembers)
{
    admin.KeepOwnTriggers();
    ASSERT_EQ(namingTriggers(), 12);

    // A member without the right to make triggers leaves them as they are, and is told nothing.
    imDB_MySQL superuser;
    ASSERT_NO_FATAL_FAILURE(memberOf("superuser", superuser));
    EXPECT_EQ(superuser.KeepOwnTriggers(), QStringList());
    EXPECT_FALSE(superuser.Error());

    // A naming script changed by that member stops them at once; the next administrator's login drops them.
    changeNamingScript(superuser);
    asAnotherClient("INSERT INTO im_addresses (LastName) VALUES ('Later')");
    EXPECT_EQ(nameOf("addresses", "LastName='Later'"), "NULL");
    admin.KeepOwnTriggers();
    EXPECT_EQ(namingTriggers(), 0);
    changeNamingScript(superuser, true);
    superuser.Close();
    admin.KeepOwnTriggers();
    EXPECT_EQ(nameOf("addresses", "LastName='Later'"), "Later");

    // A layout change takes Organisation away: the name is made without it, and no write fails on its column.
    auto working = workingLayoutOf(admin);
    working->ExecuteSQL("DELETE FROM screen_fields WHERE ScreenFieldName='imTF_adr_Organisation'");
    ASSERT_TRUE(admin.MigrateLayout(*working, {}, {}, false)) << admin.ErrorMessage().toStdString();
    EXPECT_EQ(namingTriggers(), 12);
    asAnotherClient("INSERT INTO im_addresses (LastName, FirstName) VALUES ('Kahn', 'Kai')");
    EXPECT_EQ(nameOf("addresses", "LastName='Kahn'"), "Kahn, Kai");
    asAnotherClient("UPDATE im_addresses SET FirstName='Kira' WHERE LastName='Kahn'");
    EXPECT_EQ(nameOf("addresses", "LastName='Kahn'"), "Kahn, Kira");
}

// A trigger runs with its maker's own rights, without its roles: a member of the admin group, who holds the right to
// make triggers through the group's role only, makes none, nor do its layout changes leave one that names a column
// they took away. Every write goes on.
TEST_F(ServerNames, AreNotMadeByAMemberWhoseRightsComeFromTheGroup)
{
    admin.KeepOwnTriggers();
    ASSERT_EQ(namingTriggers(), 12);
    imDB_MySQL administrator;
    ASSERT_NO_FATAL_FAILURE(memberOf("admin", administrator));
    ASSERT_EQ(administrator.imPermissionLevel(), imPermissions::level::dbadmin);
    changeNamingScript(admin);
    EXPECT_EQ(administrator.KeepOwnTriggers(), QStringList());
    EXPECT_FALSE(administrator.Error());
    EXPECT_EQ(namingTriggers(), 12);
    changeNamingScript(admin, true);

    auto working = workingLayoutOf(administrator);
    working->ExecuteSQL("DELETE FROM screen_fields WHERE ScreenFieldName='imTF_adr_Organisation'");
    ASSERT_TRUE(administrator.MigrateLayout(*working, {}, {}, false)) << administrator.ErrorMessage().toStdString();
    EXPECT_EQ(namingTriggers(), 10);
    asAnotherClient("INSERT INTO im_addresses (LastName, FirstName) VALUES ('Roth', 'Rita')");
    administrator.ExecuteChecked(
        "INSERT INTO im_addresses (LastName, FirstName, Linkbox) VALUES ('Rau', 'Ria', 'Rau')");
    administrator.ExecuteChecked("INSERT INTO im_events (Title) VALUES ('Raku')");
    EXPECT_EQ(nameOf("events", "Title='Raku'"), "Raku");
    administrator.Close();
    // The next login of one who may makes them anew, and names what was written meanwhile.
    admin.KeepOwnTriggers();
    EXPECT_EQ(namingTriggers(), 12);
    EXPECT_EQ(nameOf("addresses", "LastName='Roth'"), "Roth, Rita");
}
