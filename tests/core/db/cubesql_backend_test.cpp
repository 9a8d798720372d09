// The CubeSQL backend over the real connection, against the server double.
#include "core/db/cubesql/cubesql_backend.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/texts/texts.h"
#include "platform/sql/cubesql/cubesql_server.h"
#include "platform/sql/sqlite_database.h"
#include "support/base/paths.h"
#include "support/cubesql/cubesql_double.h"
#include "support/failing_statement.h"

#include <QFile>
#include <QRegularExpression>

#include <functional>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using level = imPermissions::level;

// Gives each test a server double with the administrator root, the plain user bea and a database
// named courses that holds one empty table. Every logIn makes new properties and a new backend, so
// a test changes user simply by logging in again, while users, groups and data stay on the server.
class CubeSQLBackend : public testing::Test {
protected:
    CubeSQLBackend()
    {
        // The server's folder lies inside this home, so the home is emptied before the server is
        // made.
        support::emptyHome();
        server = std::make_unique<CubeSQLDouble>(support::inHome("server"));
        server->addUser("root", "r", true);
        server->addUser("bea", "b");
        SQLiteDatabase made;
        // The database is written as a plain SQLite file into the server's folder, not through the
        // server; its name without the ending is the one that logIn asks for.
        made.DatabaseFile = FolderItem(server->folder() + "/courses.sqlite");
        made.CreateDatabase();
        made.ExecuteSQL("CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT)");
    }
    ~CubeSQLBackend() override
    {
        // The connection is closed while the server still runs. The globals outlive the test and
        // are emptied, so that the next one does not find this session.
        if (backend)
            backend->Close();
        imDB::imDatabase = nullptr;
        imDB::imDBProps = nullptr;
    }

    // A new session's backend, as the login makes it, logged in as `user`.
    bool logIn(const QString& user, const QString& password, const QString& database = "courses")
    {
        imDB::imDBProps = makeRef<imDBProperties>();
        // Making the backend empties the host and port in the shared properties. The real settings
        // must therefore be written after it; written before, they would be lost and Connect would
        // have no server to go to.
        imDB::imDBProps->Host = "stale";
        backend = makeRef<imDB_CubeSQL>();
        imDB::imDatabase = backend;
        imDBProperties& settings = *imDB::imDBProps;
        settings.Host = "127.0.0.1";
        settings.Port = server->port();
        settings.DatabaseName = database;
        settings.UserName = user;
        settings.Password = password;
        settings.Encryption = 256;
        return backend->Connect();
    }

    // Works as root and leaves root logged in, so a test must log in as the member afterwards to
    // see the rights. The group has to exist before anything is granted to it. COURSES in capitals
    // still means the database courses.
    void grant(const QString& group, const QStringList& privileges, const QString& member)
    {
        ASSERT_TRUE(logIn("root", "r"));
        backend->ExecuteChecked("CREATE GROUP '" + group + "'");
        for (const QString& privilege : privileges)
            backend->ExecuteChecked("GRANT '" + privilege + "' TO GROUP '" + group + "' FOR DATABASE 'COURSES'");
        ASSERT_TRUE(backend->UserAddToGroup(member, group));
    }

    // Declared before the backend and so destroyed after it: the client goes first, then its
    // server.
    std::unique_ptr<CubeSQLDouble> server;
    Ref<imDB_CubeSQL> backend;
};

// The double notes what a client did on its own thread.
template <class Condition>
bool waitFor(Condition condition)
{
    // Waits at most 500 times 10 milliseconds, about five seconds, and asks once more at the end,
    // so that a change during the last pause still counts.
    for (int i = 0; i < 500 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

} // namespace

TEST_F(CubeSQLBackend, ConnectsWithTheSettingsOrTellsWhyNot)
{
    ASSERT_TRUE(logIn("bea", "b"));
    EXPECT_FALSE(backend->Error());
    EXPECT_TRUE(imDB::imDBProps->myDB.as<CubeSQLServer>()->IsConnected());
    backend->ExecuteChecked("INSERT INTO people (name) VALUES ('Anna')");
    EXPECT_EQ(backend->SelectChecked("SELECT name FROM people")->ColumnAt(0).StringValue(), "Anna");

    // A failed login leaves a backend without a connection: the reason stays in its error state,
    // and a plain query answers null instead of throwing.
    EXPECT_FALSE(logIn("bea", "wrong"));
    EXPECT_TRUE(backend->Error());
    EXPECT_NE(backend->ErrorCode(), 0);
    EXPECT_FALSE(backend->ErrorMessage().isEmpty());
    EXPECT_FALSE(imDB::imDBProps->myDB->IsConnected());
    EXPECT_EQ(backend->SelectSQL("SELECT 1"), nullptr);

    // A new backend empties the server settings.
    imDB::imDBProps->Host = "somewhere";
    // Constructing it is enough, without Connect. As the properties are shared, this also empties
    // the host and port of the session that is already there.
    imDB_CubeSQL fresh;
    EXPECT_EQ(imDB::imDBProps->Host, "");
    EXPECT_EQ(imDB::imDBProps->Port, -1);
}

TEST_F(CubeSQLBackend, ThePermissionLevelFollowsThePrivilegesOnTheCurrentDatabase)
{
    const QStringList writing{"SELECT", "INSERT", "UPDATE", "DELETE"};
    const QStringList all = writing + QStringList{"DOWNLOAD", "PRAGMA", "CREATE", "DROP", "BACKUP", "DATABASES"};
    // Reading alone leaves a guest, all four writing privileges make a user, DOWNLOAD on top a
    // superuser and the whole list a dbadmin. The list has ten entries, so its first nine lack
    // only the last, DATABASES, and that one decides between superuser and dbadmin.
    const struct {
        QStringList privileges;
        level expected;
    } cases[] = {
        {{}, level::guest},     {{"select"}, level::guest},
        {writing, level::user}, {writing + QStringList{"download"}, level::superuser},
        {all, level::dbadmin},  {QStringList(all).mid(0, 9), level::superuser}, // without DATABASES
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(number);
        // The server keeps its users and groups through the whole loop, so each case takes names
        // of its own: u1 in g1, u2 in g2.
        const QString user = "u" + QString::number(++number);
        ASSERT_TRUE(logIn("root", "r"));
        ASSERT_EQ(backend->UserCreateWithPassword(user, "p"), "");
        grant("g" + QString::number(number), c.privileges, user);
        ASSERT_TRUE(logIn(user, "p"));
        EXPECT_EQ(backend->imPermissionLevel(), c.expected);
        // The second answer must come from what the backend remembers, so the server's list of
        // statements may not grow. A new login brings a new backend, which has to ask again.
        const qsizetype asked = server->statements().size();
        EXPECT_EQ(backend->imPermissionLevel(), c.expected);
        EXPECT_EQ(server->statements().size(), asked);
    }
    ASSERT_TRUE(logIn("root", "r"));
    // Nothing was granted to root here, and yet it ranks as admin, a level that none of the cases
    // above reaches.
    EXPECT_EQ(backend->imPermissionLevel(), level::admin);
}

TEST_F(CubeSQLBackend, TheFourGroupsOfADatabaseGetTheirRights)
{
    ASSERT_TRUE(logIn("root", "r"));
    EXPECT_TRUE(backend->CreateUserGroupRights());
    EXPECT_TRUE(backend->CreateUserGroupRights()); // the groups are there: only the grants go again
    QStringList groups;
    const auto rows = backend->ShowGroups();
    ASSERT_TRUE(rows);
    for (const RowSet& row : *rows)
        groups << row.Column("groupname").StringValue();
    // The groups carry the database's name in front, which keeps those of several databases on one
    // server apart.
    EXPECT_EQ(groups, (QStringList{"admin", "courses_admin", "courses_guest", "courses_superuser", "courses_user"}));
    ASSERT_TRUE(backend->UserAddToGroup("bea", "courses_admin"));
    EXPECT_TRUE(backend->UserMoveToGroup("bea", "courses_superuser"));
    EXPECT_EQ(backend->ShowUsersInGroup("courses_superuser")->ColumnAt(0).StringValue(), "bea");
    // Moving takes the user out of the old group. A group without members gives an empty row set,
    // an unknown one gives null and records an error, so a caller can tell the two apart.
    EXPECT_EQ(backend->ShowUsersInGroup("courses_admin")->RowCount(), 0);
    EXPECT_EQ(backend->ShowUsersInGroup("nobody's"), nullptr);
    EXPECT_TRUE(backend->Error());
    ASSERT_TRUE(logIn("bea", "b"));
    EXPECT_EQ(backend->imPermissionLevel(), level::superuser);
    EXPECT_FALSE(backend->CreateUserGroupRights()); // not an administrator
    imDB::imDBProps->DatabaseName.clear();
    EXPECT_FALSE(backend->CreateUserGroupRights());
}

TEST_F(CubeSQLBackend, UsersAreManagedOnTheServer)
{
    ASSERT_TRUE(logIn("root", "r"));
    // Creating and renaming answer with the error's text, empty when all went well; dropping,
    // setting a password and adding to a group answer true or false.
    EXPECT_EQ(backend->UserCreate("carl"), "");
    EXPECT_NE(backend->UserCreate("carl"), "");
    // The apostrophes have to be doubled on their way into the command, or the quoted text would
    // end early: o'neil is sent as 'o''neil'.
    EXPECT_EQ(backend->UserCreateWithPassword("o'neil", "p'w"), "");
    // The password comes first and the user second.
    EXPECT_TRUE(backend->UserSetPassword("new'pw", "o'neil"));
    EXPECT_EQ(backend->UserRename("o'neil", "oneil"), "");
    EXPECT_NE(backend->UserRename("ghost", "spirit"), "");
    EXPECT_FALSE(backend->UserDrop("ghost"));
    EXPECT_TRUE(logIn("oneil", "new'pw"));
    // Changes the password of whoever is logged in; the login with the new one below proves it.
    EXPECT_TRUE(backend->imSetPassword("mine"));
    // The user carl exists and eve does not, so both calls would be in order for root. They fail
    // because oneil may not manage users.
    EXPECT_FALSE(backend->UserAddToGroup("carl", "admin"));
    EXPECT_NE(backend->UserCreate("eve"), "");
    EXPECT_TRUE(logIn("oneil", "mine"));
    ASSERT_TRUE(logIn("root", "r"));
    EXPECT_TRUE(backend->UserDrop("oneil"));
    EXPECT_FALSE(logIn("oneil", "mine"));

    // A command whose commit the server refuses is reported as not done.
    ASSERT_TRUE(logIn("root", "r"));
    // The pattern meets only the commit, so the command before it is accepted and the failure
    // comes at the last step.
    server->refusePattern = "^COMMIT";
    EXPECT_EQ(backend->UserCreate("dora"), "The server refuses the command.");
    EXPECT_FALSE(backend->UserSetPassword("pw", "dora"));
    EXPECT_FALSE(backend->imSetPassword("r2"));
}

// Every refused command leaves one line in the log that names the operation and the command. Where the command carries
// a password the line says only that the password command failed, and the log keeps no more of it than its source.
TEST_F(CubeSQLBackend, LogsEachRefusedCommandWithoutItsPassword)
{
    ASSERT_TRUE(logIn("root", "r"));
    imLog::Start();
    // Set only after the login, and anchored at the start, so it refuses the commands that begin
    // with these words and lets others pass.
    server->refusePattern = "^(CREATE|ADD|MOVE|RENAME|DROP|SET|SHOW (GROUPS|USERS)|GRANT)";
    const QString refused = server->refusal;
    // Password commands are logged in another form: the operation stands as the source and a fixed
    // text takes the place of the message, so neither the command nor the server's answer is
    // repeated.
    const auto omitted = [](const char* operation) {
        return QString("\"source\":\"imDB_CubeSQL.%1\",\"message\":\"[Sensitive diagnostic information omitted]\"")
            .arg(operation);
    };
    // The expected lines stop after the command's fixed words, before the names.
    // CreateUserGroupRights stands here twice because a refused CREATE GROUP does not stop it: it
    // goes on to the grants, and both kinds leave a line.
    const struct {
        std::function<void()> run;
        QString line;
    } cases[] = {
        {[&] { backend->UserCreate("carl"); }, "[imDB_CubeSQL.UserCreate] SQL failed : " + refused + ", CREATE USER "},
        {[&] { backend->UserCreateWithPassword("carl", "Sesame-1"); }, omitted("UserCreateWithPassword")},
        {[&] { backend->UserAddToGroup("carl", "g"); },
         "[imDB_CubeSQL.UserAddToGroup] SQL failed : " + refused + ", ADD USER "},
        {[&] { backend->UserMoveToGroup("carl", "g"); },
         "[imDB_CubeSQL.UserMoveToGroup] SQL failed : " + refused + ", MOVE USER "},
        {[&] { backend->UserRename("carl", "karl"); },
         "[imDB_CubeSQL.UserRename] SQL failed : " + refused + ", RENAME USER "},
        {[&] { backend->UserDrop("carl"); }, "[imDB_CubeSQL.UserDrop] SQL failed : " + refused + ", DROP USER "},
        {[&] { backend->UserSetPassword("Sesame-1", "carl"); }, omitted("UserSetPassword")},
        {[&] { backend->imSetPassword("Sesame-1"); }, omitted("imSetPassword")},
        {[&] { backend->ShowGroups(); }, "[imDB_CubeSQL.ShowGroups] SQL failed : " + refused + ", SHOW GROUPS"},
        {[&] { backend->ShowUsersInGroup("g"); },
         "[imDB_CubeSQL.ShowUsersInGroup] SQL failed : " + refused + ", SHOW USERS IN GROUP "},
        {[&] { backend->CreateUserGroupRights(); },
         "[imDB_CubeSQL.CreateUserGroupRights] ERROR : " + refused + ", SQL : CREATE GROUP "},
        {[&] { backend->CreateUserGroupRights(); },
         "[imDB_CubeSQL.CreateUserGroupRights] ERROR : " + refused + ", SQL : GRANT "},
        {[&] { backend->SetAutoCommit(false); }, "[imDB_CubeSQL.SetAutoCommit] " + refused},
    };
    const auto lines = [] {
        // Entries may still be waiting to be written; without the flush the file could lack the
        // line just logged.
        imLog::Flush();
        return imLog::Files().back().readText();
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.line.toStdString());
        test.run();
        EXPECT_TRUE(lines().contains(test.line));
    }
    // The three password commands all carried Sesame-1; searching for its first part also finds a
    // copy that was cut short.
    EXPECT_FALSE(lines().contains("Sesame"));
    imLog::Finish();
}

TEST_F(CubeSQLBackend, TheCheckForTheTablesOfAPrefixLeavesTheErrorStateAlone)
{
    ASSERT_TRUE(logIn("root", "r"));
    EXPECT_FALSE(backend->imCheckTableExisting());
    backend->ExecuteChecked("CREATE TABLE im_db_fields (id INTEGER PRIMARY KEY)");
    EXPECT_TRUE(backend->imCheckTableExisting());
    // The table is still there, only the question about it is refused. The answer is false as for
    // a missing table, and no error is recorded, so false can mean either.
    server->refusePattern = "^PRAGMA table_info";
    EXPECT_FALSE(backend->imCheckTableExisting());
    EXPECT_FALSE(backend->Error());
}

TEST_F(CubeSQLBackend, BacksUpTheSessionsDatabaseByItsOwnName)
{
    // The server knows a database by its file's name, so the copy is a second database whose name
    // contains an apostrophe.
    QFile::copy(server->folder() + "/courses.sqlite", server->folder() + "/it's.sqlite");
    ASSERT_TRUE(logIn("root", "r"));
    EXPECT_TRUE(backend->imBackup());
    ASSERT_TRUE(logIn("root", "r", "it's"));
    imDB::imDBProps->DatabaseName = "it's";
    EXPECT_TRUE(backend->imBackup());
    EXPECT_EQ(server->backups(), (QStringList{"courses-1.sqlite", "it's-2.sqlite"}));
    // The apostrophe is doubled inside the quoted name, while the backup's file above keeps the
    // name as it is.
    EXPECT_TRUE(server->statements().contains("BACKUP NOW 'it''s'"));
}

TEST_F(CubeSQLBackend, DownloadsTheDatabaseOnAConnectionOfItsOwn)
{
    // Small enough for the file to arrive in several chunks, which the stop halfway and the cut
    // further down depend on. With pages of 4096 bytes, a file of two pages makes eight chunks.
    server->downloadChunkSize = 1024;
    ASSERT_TRUE(logIn("bea", "b"));
    backend->SetAutoCommit(false);
    EXPECT_EQ(backend->SelectChecked("SHOW AUTOCOMMIT")->ColumnAt(0).IntegerValue(), 0);
    backend->SetAutoCommit(true);
    // The file is read directly from the server's folder as the measure for what the download
    // delivers.
    QFile file(server->folder() + "/courses.sqlite");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();

    // Beginning answers with the size in bytes. The second attempt is refused without disturbing
    // the first, which still delivers the whole file.
    EXPECT_EQ(backend->BeginDatabaseDownload(), original.size());
    EXPECT_EQ(failureOf([&] { backend->BeginDatabaseDownload(); }), imStrings::imDBUIDownloadAlreadyRunning());
    QByteArray received;
    bool finished = false;
    // The call sets finished itself when no more is to come, so the loop needs no count of bytes.
    while (!finished)
        received += backend->ReadDatabaseDownloadChunk(finished);
    // Closing is needed after a complete download too; from then on, reading is refused until
    // another begins.
    backend->CloseDatabaseDownload();
    EXPECT_EQ(received, original);
    EXPECT_EQ(failureOf([&] { backend->ReadDatabaseDownloadChunk(finished); }), imStrings::imDBUIDownloadNotActive());
    // The main connection went on beside it.
    EXPECT_EQ(backend->SelectChecked("SELECT count(*) FROM people")->ColumnAt(0).IntegerValue(), 0);

    // A download read to its end does not count as aborted, so the one awaited below can only be
    // the download given up.
    EXPECT_EQ(server->transfersAborted(), 0);
    // Given up halfway, the download tells the server so.
    backend->BeginDatabaseDownload();
    backend->ReadDatabaseDownloadChunk(finished);
    backend->CloseDatabaseDownload();
    EXPECT_TRUE(waitFor([&] { return server->transfersAborted() == 1; }));
    EXPECT_EQ(backend->SelectChecked("SELECT count(*) FROM people")->ColumnAt(0).IntegerValue(), 0);

    // The first chunk still arrives and the second fails. Only the start of the message is
    // compared, as details may follow the fixed text.
    server->cutDownloadAfter = 1;
    backend->BeginDatabaseDownload();
    backend->ReadDatabaseDownloadChunk(finished);
    EXPECT_TRUE(failureOf([&] {
                    backend->ReadDatabaseDownloadChunk(finished);
                }).startsWith(imStrings::imDBUIChunkReceiveFailed()));
    backend->CloseDatabaseDownload();

    // Without a connection to spare, the download does not begin and says so with the server's words.
    imDB::imDBProps->Password = "wrong";
    // The main session stays logged in; only the stored password has changed. That the download
    // fails shows that it logs in by itself, with the settings as they are at that moment.
    const QString refused = failureOf([&] { backend->BeginDatabaseDownload(); });
    // The text is a template, so only the part before its placeholder can be compared; the next
    // check makes sure that the placeholder was filled.
    EXPECT_TRUE(refused.startsWith(imStrings::imDBUICubeConnectionUnavailable().section("{message}", 0, 0)))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains("{message}"));
    imDB::imDBProps->Password = "b";
    // The failed attempt left no download marked as running, so the next one can begin at once.
    EXPECT_GT(backend->BeginDatabaseDownload(), 0);
    backend->CloseDatabaseDownload();
}

TEST_F(CubeSQLBackend, ABatchFilesRecordsOnItsOwnConnectionUntilItCommits)
{
    ASSERT_TRUE(logIn("bea", "b"));
    // The table has no unique constraint on record and key, so it is the batch that keeps a record
    // from being filed twice.
    backend->ExecuteChecked("CREATE TABLE im_key_adr (id INTEGER PRIMARY KEY, adr_id INTEGER, key_id INTEGER)");
    backend->ExecuteChecked("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 7)");
    // Counts on the main connection, which sees the batch's rows only once they are committed.
    const auto filed = [&] {
        return backend->SelectChecked("SELECT count(*) FROM im_key_adr")->ColumnAt(0).IntegerValue();
    };

    backend->BeginKeywordBatch();
    // The refused second begin leaves the first batch running, as the calls after it show.
    EXPECT_THROW(backend->BeginKeywordBatch(), DatabaseException);
    EXPECT_FALSE(backend->AddKeywordBatch("adr", "7", "1")); // filed already
    EXPECT_TRUE(backend->AddKeywordBatch("adr", "7", "2"));
    EXPECT_TRUE(backend->AddKeywordBatch("adr", "7", "3"));
    EXPECT_THROW(backend->AddKeywordBatch("adr", "7", "3 OR 1"), DatabaseException);
    EXPECT_THROW(backend->AddKeywordBatch("xyz", "7", "3"), DatabaseException);
    backend->FinishKeywordBatch(false);
    EXPECT_EQ(filed(), 1);
    // Given up, the batch says so to the server rather than leaving its transaction to the end of the connection.
    EXPECT_EQ(server->statements().filter(QRegularExpression("^ROLLBACK")).size(), 1);

    backend->BeginKeywordBatch();
    // True again for record 2, since its first filing was rolled back.
    EXPECT_TRUE(backend->AddKeywordBatch("adr", "7", "2"));
    backend->FinishKeywordBatch(true);
    EXPECT_EQ(filed(), 2);
    EXPECT_THROW(backend->AddKeywordBatch("adr", "7", "4"), DatabaseException);
    // The main connection keeps its autocommit.
    EXPECT_EQ(backend->SelectChecked("SHOW AUTOCOMMIT")->ColumnAt(0).IntegerValue(), 1);
    backend->Close();
    // A closed backend begins no new batch, whereas one begun before the close can still be
    // finished, as the next test shows.
    EXPECT_THROW(backend->BeginKeywordBatch(), DatabaseException);
}

// The end of the session, as when the server is lost, does not wait while a filing's own session logs in, on a
// server slow to let it in: the filing took the session's settings as it began, logs in on its own once the next
// session has logged in to another database, and files and commits into the database of its own session.
TEST_F(CubeSQLBackend, TheSessionEndsWithoutWaitingForABatchsLogin)
{
    // The database courses exists from the fixture and archive does not, hence the two ways to
    // open them. Both need the table, so that a count in the wrong database gives 0 and not an
    // error.
    for (const char* name : {"courses", "archive"}) {
        SQLiteDatabase made;
        made.DatabaseFile = FolderItem(server->folder() + "/" + name + ".sqlite");
        if (!made.DatabaseFile.Exists())
            made.CreateDatabase();
        else
            made.Connect();
        made.ExecuteSQL("CREATE TABLE im_key_adr (id INTEGER PRIMARY KEY, adr_id INTEGER, key_id INTEGER)");
    }
    ASSERT_TRUE(logIn("bea", "b"));
    // This second reference keeps the old backend alive when logIn puts a new one in its place.
    const Ref<imDB_CubeSQL> ended = backend;
    std::mutex mutex;
    std::condition_variable changed;
    int logins = 0;
    bool batchLoggingIn = false, nextSessionIn = false;
    // Only the batch's login waits, until the next session is in. Where the end of the session waits for that login
    // instead, the client gives the login up at its limit for an answer, and the batch fails with it.
    server->beforeLogin = [&] {
        std::unique_lock lock(mutex);
        // The session's own login came before this hook was set, so the first one counted is the
        // batch's. The next session's login is the second and must pass: if it waited too, nothing
        // would ever set nextSessionIn.
        if (++logins > 1)
            return;
        batchLoggingIn = true;
        changed.notify_all();
        // Waiting releases the mutex; otherwise the test could neither see that the login has
        // begun nor set the flag that ends the wait.
        changed.wait(lock, [&] { return nextSessionIn; });
    };
    std::string began = "not yet";
    std::thread batch([&] {
        // An exception that left the thread's function would end the whole program, so its text is
        // kept and shown by the checks after the join.
        try {
            ended->BeginKeywordBatch();
            began = "began";
        } catch (const DatabaseException& error) {
            began = error.Message.toStdString();
        }
    });
    bool held = false;
    {
        std::unique_lock lock(mutex);
        // Closing before the batch is really in its login would prove nothing, so the test waits
        // for that, though no longer than 30 seconds.
        held = changed.wait_for(lock, std::chrono::seconds(30), [&] { return batchLoggingIn; });
    }
    ended->Close();
    const bool nextLoggedIn = logIn("bea", "b", "archive");
    {
        const std::lock_guard lock(mutex);
        // Set even when the login before it failed, so that the batch is let go and the join can
        // return.
        nextSessionIn = true;
        changed.notify_all();
    }
    batch.join();
    // The checks that end the test come only after the join: leaving earlier would destroy a
    // running thread, which ends the program.
    ASSERT_TRUE(held) << began;
    ASSERT_TRUE(nextLoggedIn) << backend->ErrorMessage().toStdString();
    ASSERT_EQ(began, "began");
    EXPECT_TRUE(ended->AddKeywordBatch("adr", "7", "2"));
    ended->FinishKeywordBatch(true);
    // The hook refers to this test's local variables, so it is removed before the next login.
    server->beforeLogin = nullptr;
    // The current session is in archive, where nothing may have arrived; after the login to
    // courses below, the one filed record is there.
    EXPECT_EQ(backend->SelectChecked("SELECT count(*) FROM im_key_adr")->ColumnAt(0).IntegerValue(), 0);
    ASSERT_TRUE(logIn("bea", "b"));
    EXPECT_EQ(backend->SelectChecked("SELECT count(*) FROM im_key_adr")->ColumnAt(0).IntegerValue(), 1);
}

TEST_F(CubeSQLBackend, ABareLiteralIsANumberOrNull)
{
    ASSERT_TRUE(logIn("bea", "b"));
    // The last argument asks for a bare literal. Without it the text is quoted and its apostrophes
    // are doubled.
    EXPECT_EQ(backend->EditLiteral("O'Neil", "text", false), "'O''Neil'");
    // A bare literal stands in the statement without quotes, so it has to be a number; blanks
    // around it are dropped.
    EXPECT_EQ(backend->EditLiteral(" 42 ", "integer", true), "42");
    EXPECT_EQ(backend->EditLiteral("-2.5e3", "double", true), "-2.5e3");
    EXPECT_EQ(backend->EditLiteral("", "integer", true), "NULL");
    // Text that is not one plain decimal number throws instead of being cut down to a part that
    // would fit. Even 0x10 is refused, though SQLite itself reads it as 16.
    for (const char* bad : {"1); DROP TABLE people; --", "1 2", "0x10", "abc"})
        EXPECT_THROW(backend->EditLiteral(bad, "integer", true), DatabaseException) << bad;
}
