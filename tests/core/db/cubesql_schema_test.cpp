// A session on a CubeSQL database: the login's preparation makes the tables, groups and rights over the real
// connection, against the server double.
#include "core/app/app.h"
#include "core/db/cubesql/cubesql_backend.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/settings/support.h"
#include "core/util/im.h"
#include "platform/sql/sqlite_database.h"
#include "support/base/paths.h"
#include "support/cubesql/cubesql_double.h"
#include "support/driver.h"
#include "support/session_fixture.h"
#include "windows/login/session/login_splash.h"
#include "windows/login/session/session_preparation.h"

#include <gtest/gtest.h>

// One session runs through the whole test and each step builds on what the last one left: a login
// that is refused and then accepted, the making of the default layout, a rebuild, statements that
// the server refuses, and last a user with fewer rights. The steps can therefore not be reordered
// freely. Results are read back over the session's own connection, so most checks count rows of
// sqlite_master or of the layout's tables.
TEST(CubeSQLSchema, ANewServerDatabaseGetsTheDefaultLayoutAndItsGroups)
{
    support::emptyHome();
    CubeSQLDouble server(support::inHome("server"));
    // The third argument makes root an administrator. The permission level is admin for this user
    // below, but guest for bea, who is added without it.
    server.addUser("root", "r", true);
    SQLiteDatabase made;
    // The name in the login, "courses", stands for courses.sqlite in the server's folder. The file
    // starts without tables, so the ones counted below were made by the preparation.
    made.DatabaseFile = FolderItem(server.folder() + "/courses.sqlite");
    made.CreateDatabase();
    made.Close();

    Driver::startToolkit();
    App().imQuitHasBeenCalled = false;
    imDB::resetSession();
    imDB::SUPRT = makeRef<imSupport>();
    imDBProperties login;
    login.DatabaseType = imDB::isType::CubeSQL;
    login.Host = "127.0.0.1";
    login.Port = server.port();
    login.DatabaseName = "courses";
    login.UserName = "root";
    login.Password = "wrong";
    login.Encryption = 256;
    // The same properties are used twice with only the password changed, so a refused login must
    // leave nothing behind that stops the next one.
    EXPECT_THROW(login::connect(login, "im_"), LoginFailure);
    login.Password = "r";
    ASSERT_NO_THROW(login::connect(login, "im_"));
    ASSERT_TRUE(imDB::imDatabase.as<imDB_CubeSQL>());
    const imDBProperties& settings = *imDB::imDBProps;
    LoginSplash unseen;
    EXPECT_NO_THROW(login::prepareSession(unseen)) << imDB::imLastErrorMessage.toStdString();

    EXPECT_GT(support::SessionQueries::count("im_screen_fields"), 0);
    // Each table that the server was given is logged with its statement.
    imLog::Flush();
    const QString created = imLog::Files().back().readText();
    for (const char* made : {"[imDB_CubeSQL.imCreateTableDbFields] Create table success : , CREATE TABLE",
                             "[imDB_CubeSQL.DoCreateComboBoxTables] Create table success : , CREATE TABLE"})
        EXPECT_TRUE(created.contains(made)) << made;
    EXPECT_EQ(support::SessionQueries::count("sqlite_master WHERE type = 'table' AND name LIKE 'im_link%'"), 21);
    // The same number is expected again after the rebuild. SQLite drops a table's triggers along
    // with the table, so a rebuild that forgot to make them again would show there.
    EXPECT_EQ(support::SessionQueries::count("sqlite_master WHERE type = 'trigger'"), 77);
    EXPECT_EQ(imDB::imDatabase->imPermissionLevel(), imPermissions::level::admin);
    const auto groups = imDB::imDatabase->ShowGroups();
    ASSERT_TRUE(groups);
    EXPECT_EQ(groups->RowCount(), 5); // admin and the database's four

    // A rebuild looks at every module, also while one module's layout is imported.
    const QString modul = imDB::connection()
                              .SelectValue("SELECT Modul FROM im_screen_fields WHERE DBFieldName = 'LastName'")
                              .StringValue();
    // The field takes the Modul of LastName and so belongs to the same table. The layout is now
    // ahead of im_addresses, which gives the rebuild a column to add; the list of names below
    // looks for it.
    imDB::connection().AddRow("im_screen_fields", {{"GUID", "Nickname"},
                                                   {"Modul", modul},
                                                   {"ScreenFieldName", "Nickname"},
                                                   {"DBFieldName", "Nickname"},
                                                   {"DBFieldType", "text"},
                                                   {"TabOrder", 9000}});
    // Rows stay, and an id that was given out once is not given again.
    for (const char* name : {"Aebi", "Brunner", "Carvalho"})
        imDB::connection().ExecuteSQL("INSERT INTO im_addresses (LastName) VALUES (?)", {name});
    imDB::connection().ExecuteSQL("DELETE FROM im_addresses WHERE LastName = 'Carvalho'");
    App().import_modul_name = "evt";
    EXPECT_TRUE(imDB::imDatabase->imAlterTables()) << imDB::imDatabase->imLastMessage().toStdString();
    // App() is shared by the whole program, so the name must not outlast the rebuild that it was
    // set for.
    App().import_modul_name.clear();
    EXPECT_EQ(support::SessionQueries::count("im_addresses WHERE LastName IN ('Aebi', 'Brunner')"), 2);
    // Aebi, Brunner and Carvalho had the ids 1, 2 and 3. With Carvalho deleted the highest id left
    // is 2, so a counter taken from the remaining rows would give 3 here. Getting 4 shows that the
    // counter itself came through the rebuild.
    imDB::connection().ExecuteSQL("INSERT INTO im_addresses (LastName) VALUES ('Dubois')");
    EXPECT_EQ(imDB::connection().SelectValue("SELECT id FROM im_addresses WHERE LastName = 'Dubois'").IntegerValue(),
              4);
    // An underscore in LIKE matches any character, so both are escaped to find names that really
    // contain _bak_. The backslashes are doubled for C++ only; SQL sees one. A hit would be a
    // table or index left over from the rebuild.
    EXPECT_EQ(support::SessionQueries::count("sqlite_master WHERE name LIKE '%\\_bak\\_%' ESCAPE '\\'"), 0);
    EXPECT_EQ(support::SessionQueries::count("sqlite_master WHERE type = 'trigger'"), 77);
    const auto columns = imDB::connection().TableColumns("im_addresses");
    QStringList names;
    for (const RowSet& row : *columns)
        names << row.Column("ColumnName").StringValue();
    EXPECT_TRUE(names.contains("Nickname"));

    // A layout that cannot be read is told in this backend's words: the fields' failure is kept for the caller and
    // not logged, that of the combo boxes' tables is logged with its query.
    // What the log was told since the last call; earlier tests of the program write to the same log.
    qsizetype logRead = 0;
    // Flushing first brings waiting entries into the file. The newest file is then read whole and
    // cut at the length seen last time: after 1000 characters and then 1200, the second call
    // returns the last 200. The mark counts within one file, so it holds as long as the log stays
    // in that file.
    const auto loggedSince = [&logRead] {
        imLog::Flush();
        const QString log = imLog::Files().back().readText();
        const QString since = log.mid(logRead);
        logRead = log.size();
        return since;
    };
    // The result is dropped on purpose: this call only moves the mark past all that was logged so
    // far.
    loggedSince();
    const QString refused = server.refusal;
    // Statements that match the pattern are refused with the server's refusal text. It is
    // anchored, so it meets the query that reads the fields and not one that merely contains these
    // words.
    server.refusePattern = "^SELECT GUID, DBFieldName";
    EXPECT_FALSE(imDB::imDatabase->imCreateIndexes(false));
    const QString fieldsFailure = imDB::imDatabase->imLastMessage();
    EXPECT_TRUE(fieldsFailure.startsWith("ERROR in imDatabase" + im::nl2() + refused + im::nl2() +
                                         "SELECT GUID, DBFieldName, "))
        << fieldsFailure.toStdString();
    // This call moves the mark too, so the text read after the next refusal holds nothing of this
    // one.
    EXPECT_FALSE(loggedSince().contains(refused)) << "the fields' failure is not logged";
    server.refusePattern = "^SELECT DISTINCT DBTableName";
    EXPECT_FALSE(imDB::imDatabase->imCreateTables());
    const QString log = loggedSince();
    const QString entry = "[imDB_CubeSQL.DoCreateComboBoxTables] Error creating ComboBox foreign key code tables! " +
                          refused + " : SELECT DISTINCT DBTableName FROM ";
    EXPECT_TRUE(log.contains(entry)) << log.toStdString();
    // One entry only: the callers further up must not log the same failure again.
    EXPECT_EQ(log.count(refused), 1);
    server.refusePattern.clear();
    // Once the pattern is cleared the same backend must succeed, so a failure may not stick to it.
    EXPECT_TRUE(imDB::imDatabase->imCreateIndexes(false)) << imDB::imDatabase->imLastMessage().toStdString();
    // So is a statement that the server refuses, under the step that makes it.
    imDB::connection().ExecuteSQL("DROP INDEX im_idx_FILESNAME");
    server.refusePattern = "^CREATE INDEX IF NOT EXISTS `im_idx_FILESNAME`";
    EXPECT_FALSE(imDB::imDatabase->imCreateIndexes(false));
    // The message names the index without the prefix im_ that was given at the login, while the
    // statement below it carries the prefix.
    EXPECT_EQ(imDB::imDatabase->imLastMessage(), "Create Index failed: idx_FILESNAME\n" + refused +
                                                     "\nCREATE INDEX IF NOT EXISTS `im_idx_FILESNAME` ON `im_files` "
                                                     "(`FileName`)");
    const QString refusedIndex = loggedSince();
    EXPECT_TRUE(refusedIndex.contains("[imDB_CubeSQL.DoCreateIndex] Create Index failed: idx_FILESNAME"))
        << refusedIndex.toStdString();
    EXPECT_EQ(refusedIndex.count(refused), 1);
    server.refusePattern.clear();
    EXPECT_TRUE(imDB::imDatabase->imCreateIndexes(false)) << imDB::imDatabase->imLastMessage().toStdString();

    // A user who is no administrator finds the layout's table and changes nothing of it.
    imDB::connection().ExecuteSQL("DROP TRIGGER im_trg_screenfields_delete");
    server.addUser("bea", "b");
    // A copy by value, because settings refers to the live properties. It is written back once the
    // backend has been replaced, and only the user and password then differ.
    const imDBProperties saved = settings;
    imDB::imDatabase = makeRef<imDB_CubeSQL>();
    *imDB::imDBProps = saved;
    imDB::imDBProps->UserName = "bea";
    imDB::imDBProps->Password = "b";
    ASSERT_TRUE(imDB::imDatabase->Connect());
    EXPECT_EQ(imDB::imDatabase->imPermissionLevel(), imPermissions::level::guest);
    EXPECT_EQ(imDB::imDatabase->imCreateScreenFieldsTable_AndGetNumRecs(),
              support::SessionQueries::count("im_screen_fields"));
    // The trigger dropped above serves as a probe: had bea's call set up the layout's table again,
    // it would be back.
    EXPECT_EQ(support::SessionQueries::count("sqlite_master WHERE name = 'im_trg_screenfields_delete'"), 0);
    imDB::imDBProps->DatabaseName = "other";
    imDB::imDBProps->myDB = nullptr;
    SQLiteDatabase other;
    other.DatabaseFile = FolderItem(server.folder() + "/other.sqlite");
    other.CreateDatabase();
    ASSERT_TRUE(imDB::imDatabase->Connect());
    // This database is empty and bea may not make the table, so the answer is -1 instead of a
    // number of rows, and sqlite_master must stay empty.
    EXPECT_EQ(imDB::imDatabase->imCreateScreenFieldsTable_AndGetNumRecs(), -1);
    EXPECT_EQ(support::SessionQueries::count("sqlite_master"), 0);
    // The session is closed while the server double, a local of this test, is still there to
    // answer.
    support::closeSession();
}
