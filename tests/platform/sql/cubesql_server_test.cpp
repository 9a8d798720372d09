// CubeSQLServer over the real transport against the double on 127.0.0.1.
#include "platform/base/exception.h"
#include "platform/sql/cubesql/cubesql_server.h"
#include "platform/sql/cubesql/wire.h"
#include "platform/sql/fixture.h"
#include "platform/sql/replaying_server.h"
#include "support/base/paths.h"
#include "support/cubesql/cubesql_double.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <future>

namespace {

class CubeSQL : public testing::Test {
protected:
    CubeSQL()
    {
        // The order matters: the home is reset before the double gets its folder there, and the
        // people file comes last because its path is taken from the running double.
        support::emptyHome();
        server = std::make_unique<CubeSQLDouble>(support::inHome("server"));
        // A blank and a letter beyond ASCII, so that each login with this password also shows that
        // client and double turn it into the same bytes.
        server->addUser("admin", "s3cret ü");
        // The double serves a file under its name without the extension: courses.sqlite is the
        // database "courses", which the default argument below and fileOf() rely on.
        createPeople(FolderItem(server->folder() + "/courses.sqlite"));
    }

    // Sets up a client without connecting it. The port is asked of the double at each call. An
    // empty database name gives a session with no database chosen, as the transfer tests use.
    Ref<CubeSQLServer> connection(int encryption = 256, const QString& database = "courses")
    {
        auto made = makeRef<CubeSQLServer>();
        made->Host = "127.0.0.1";
        made->Port = server->port();
        made->DatabaseName = database;
        made->UserName = "admin";
        made->Password = "s3cret ü";
        made->Encryption = encryption;
        return made;
    }

    // Connect() raises when it fails, so a test that gets past this call holds a session that is
    // logged in.
    Ref<CubeSQLServer> connected(int encryption = 256, const QString& database = "courses")
    {
        auto made = connection(encryption, database);
        made->Connect();
        return made;
    }

    // Reads the stored file straight from the double's folder, past the client. A file that is
    // missing or cannot be opened gives an empty array, so a comparison says something only where
    // the expected bytes are not empty.
    QByteArray fileOf(const QString& name) const
    {
        QFile file(server->folder() + '/' + name + ".sqlite");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Belongs to the fixture and so outlives the clients, which are locals of the test bodies:
    // they let go of their sessions before the double goes.
    std::unique_ptr<CubeSQLDouble> server;
};

} // namespace

TEST_F(CubeSQL, EachEncryptionLogsInAndRunsStatements)
{
    // All rounds share one double and one file, so each has to leave the table as it found it.
    for (const int encryption : {0, 128, 192, 256, 2, 4}) {
        SCOPED_TRACE(encryption);
        auto db = connected(encryption);
        EXPECT_TRUE(db->IsConnected());
        db->AddRow("people", {{"name", "Bea"}});
        // Anna has id 1. The check asks only for a higher id, as later rounds may or may not be
        // given the id of a deleted row again.
        EXPECT_GT(db->LastRowID(), 1);
        // The value holds both kinds of quotes and a letter beyond ASCII: it comes through only if
        // it travels as a bound value and not as part of the SQL text.
        db->ExecuteSQL("UPDATE people SET name = ? WHERE name = ?", {QString("Bea ü ' \"x\""), QString("Bea")});
        EXPECT_EQ(db->ChangedRowCount(), 1);
        EXPECT_EQ(namesIn(*db), "Anna,Bea ü ' \"x\"");
        // Leaves Anna alone for the next round, whose expected list would otherwise have this
        // round's name in it too.
        db->ExecuteSQL("DELETE FROM people WHERE id > 1");
    }
}

TEST_F(CubeSQL, ValuesKeepTheirKinds)
{
    auto db = connected();
    db->ExecuteSQL("CREATE TABLE kinds (i INTEGER, r REAL, t TEXT, b BLOB, n TEXT)");
    // The length is given because the first byte is zero: read as a C string the blob would be
    // empty. The last byte, 0xff, is not valid UTF-8 either, so a detour through text would show.
    const QByteArray blob("\0\1\2\xff", 4);
    // The integer is 1,099,511,627,776 and does not fit into 32 bits. The empty QVariant is bound
    // as NULL and has to come back as NULL, not as an empty text.
    db->ExecuteSQL("INSERT INTO kinds VALUES (?, ?, ?, ?, ?)",
                   {qint64(1) << 40, 0.1 + 0.2, QString("zwölf"), blob, QVariant()});
    const auto rows = db->SelectSQL("SELECT * FROM kinds");
    ASSERT_EQ(rows->RowCount(), 1);
    EXPECT_EQ(rows->Column("i").IntegerValue(), qint64(1) << 40);
    EXPECT_DOUBLE_EQ(rows->Column("r").DoubleValue(), 0.1 + 0.2);
    EXPECT_EQ(rows->Column("t").StringValue(), "zwölf");
    EXPECT_EQ(rows->Column("b").BlobValue(), blob);
    EXPECT_TRUE(rows->Column("n").IsNull());

    // One prepared statement runs twice with different values: the stored 2^40 is above 0, which
    // counts 1, and below 2^41, which counts 0.
    auto statement = db->Prepare("SELECT count(*) FROM kinds WHERE i > ?");
    EXPECT_EQ(statement->SelectSQL({0})->ColumnAt(0).IntegerValue(), 1);
    EXPECT_EQ(statement->SelectSQL({qint64(1) << 41})->ColumnAt(0).IntegerValue(), 0);
    db->Close();
    // The statement object outlives the session it was prepared in. Using it after Close() has to
    // raise.
    EXPECT_THROW(statement->SelectSQL({0}), DatabaseException);
}

TEST_F(CubeSQL, AServerErrorRaisesWithItsTextAndTheConnectionGoesOn)
{
    auto db = connected();
    const DatabaseException error = failureOf([&] { db->ExecuteSQL("BAD SQL"); });
    EXPECT_TRUE(error.Message.contains("syntax error")) << error.Message.toStdString();
    EXPECT_NE(error.ErrorNumber, 0);
    // The exception does not clear the flag: Error stays set until the next statement succeeds, as
    // the check after the count shows.
    EXPECT_TRUE(db->Error);
    EXPECT_EQ(db->SelectValue("SELECT count(*) FROM people").IntegerValue(), 1);
    EXPECT_FALSE(db->Error);
    // Anna is in the table already and is refused a second time. The error comes from running a
    // well-formed statement with a bound value, where the one above came from its syntax.
    EXPECT_THROW(db->ExecuteSQL("INSERT INTO people (name) VALUES (?)", {QString("Anna")}), DatabaseException);
    EXPECT_EQ(namesIn(*db), "Anna");
}

TEST_F(CubeSQL, AConnectionThatWasNotMadeIsNeverReported)
{
    // Each case spoils the working settings of connection() before Connect(). Codes 2 and 7 go
    // with refusals by a running server, of the login and of the database; 800 and 802 go with a
    // host or port where nobody answers and with an encryption number that has no meaning. The
    // wrong password is tried encrypted and in the clear.
    const struct {
        const char* what;
        std::function<void(CubeSQLServer&)> change;
        int code;
    } cases[] = {
        {"wrong password", [](CubeSQLServer& db) { db.Password = "wrong"; }, 2},
        {"unknown user", [](CubeSQLServer& db) { db.UserName = "nobody"; }, 2},
        {"wrong password, clear", [](CubeSQLServer& db) { db.Password = "x", db.Encryption = 0; }, 2},
        {"no such database", [](CubeSQLServer& db) { db.DatabaseName = "missing"; }, 7},
        {"no server", [](CubeSQLServer& db) { db.Port = 1; }, 802},
        {"unknown host", [](CubeSQLServer& db) { db.Host = "no-such-host.invalid"; }, 800},
        {"unknown encryption", [](CubeSQLServer& db) { db.Encryption = 99; }, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto db = connection();
        c.change(*db);
        const DatabaseException error = failureOf([&] { db->Connect(); });
        EXPECT_EQ(error.ErrorNumber, c.code) << error.Message.toStdString();
        EXPECT_FALSE(error.Message.isEmpty());
        // This matters most for the missing database: it is chosen by a statement after the login,
        // so the login itself had succeeded, and the client must still not count as connected.
        EXPECT_FALSE(db->IsConnected());
        EXPECT_THROW(db->SelectSQL("SELECT 1"), DatabaseException);
    }
}

TEST_F(CubeSQL, ALargeResultComesInPacketsCompressedAndEncrypted)
{
    // With 7 rows to a packet the 41 rows below take six packets, five full ones and one of 6.
    // Both settings are made before the client connects.
    server->rowsPerPacket = 7;
    server->compressCursors = true;
    auto db = connected();
    db->BeginTransaction();
    EXPECT_TRUE(db->InTransaction());
    for (int i = 0; i < 40; ++i)
        addPerson(*db, "P" + QString::number(i));
    db->CommitTransaction();
    EXPECT_FALSE(db->InTransaction());
    const auto rows = db->SelectSQL("SELECT id, name FROM people ORDER BY id");
    ASSERT_EQ(rows->RowCount(), 41);
    rows->MoveToFirstRow();
    // Anna has id 1 and P0 has id 2, so the ids run from 1 to 41 without a gap. A packet lost,
    // repeated or out of order would break the run.
    for (int i = 0; i < 41; ++i, rows->MoveToNextRow())
        EXPECT_EQ(rows->Column("id").IntegerValue(), i + 1);
    // The connection is in step afterwards.
    EXPECT_EQ(db->SelectValue("SELECT name FROM people WHERE id = 41").StringValue(), "P39");
}

TEST_F(CubeSQL, TablesColumnsAndIndexes)
{
    auto db = connected();
    // A row set stands at its first row when it is handed out, so the value is read without moving
    // first.
    EXPECT_EQ(db->Tables()->Column("TableName").StringValue(), "people");
    const auto columns = db->TableColumns("people");
    ASSERT_EQ(columns->RowCount(), 2);
    columns->MoveToNextRow();
    EXPECT_EQ(columns->Column("ColumnName").StringValue(), "name");
    EXPECT_EQ(columns->Column("Length").IntegerValue(), 40);
    // The quote in the name would end the SQL literal if it were not doubled. An unknown table
    // gives no rows and no error.
    EXPECT_EQ(db->TableColumns("no ' such")->RowCount(), 0);
    EXPECT_EQ(db->TableIndexes("people")->Column("IndexName").StringValue(), "people_name");
}

TEST_F(CubeSQL, ADatabaseDownloadsInBlocksAndUploadsAgain)
{
    // This session has no database chosen. It moves whole files, while other sessions fill and
    // read them.
    auto db = connected(256, "");
    {
        // The block ends this client before the file is read, so that its session does not stay
        // open beside the transfer.
        auto filler = connected();
        filler->ExecuteSQL("CREATE TABLE padding (p BLOB)");
        // Random bytes cannot be compressed away, so the file is sure to need several blocks.
        filler->ExecuteSQL("INSERT INTO padding VALUES (randomblob(300000))");
    }
    const QByteArray original = fileOf("courses");
    // The statement only starts the transfer. The content then comes block by block through
    // ReceiveChunk() until IsEndChunk() is true.
    db->ExecuteSQL("DOWNLOAD DATABASE 'courses'");
    QByteArray received;
    int blocks = 0;
    while (!db->IsEndChunk()) {
        received += db->ReceiveChunk();
        // ReceiveChunk() raises nothing when it fails, so the flag has to be looked at each time.
        // Without this the loop could go on without ever reaching the end.
        ASSERT_FALSE(db->Error) << db->ErrorMessage.toStdString();
        ++blocks;
    }
    EXPECT_EQ(received, original);
    EXPECT_GT(blocks, 4);
    // The stray acknowledgement after the end is passed over and the session is in step.
    EXPECT_EQ(db->SelectValue("SHOW AUTOCOMMIT").IntegerValue(), 1);

    db->ExecuteSQL("UPLOAD DATABASE 'copy'");
    // mid() stops at the end of the data, so the last block may be shorter than kChunkSize.
    for (qsizetype at = 0; at < received.size(); at += CubeSQLServer::kChunkSize) {
        db->SendChunk(received.mid(at, CubeSQLServer::kChunkSize));
        ASSERT_FALSE(db->Error) << db->ErrorMessage.toStdString();
    }
    // The end chunk completes the upload: the file is compared, and opened as a database, only
    // after it.
    db->SendEndChunk();
    EXPECT_FALSE(db->Error) << db->ErrorMessage.toStdString();
    EXPECT_EQ(fileOf("copy"), original);
    EXPECT_EQ(namesIn(*connected(256, "copy")), "Anna");

    // A block one byte over kChunkSize is reported through Error, not by an exception.
    db->SendChunk(QByteArray(CubeSQLServer::kChunkSize + 1, 'x'));
    EXPECT_TRUE(db->Error);
}

TEST_F(CubeSQL, AFailedTransferSetsTheErrorMembersAndRaisesNothing)
{
    auto db = connected(128, "");
    // The target exists already and holds Anna. The failed upload must leave it as it was, which
    // the read through a new connection confirms.
    db->ExecuteSQL("UPLOAD DATABASE 'courses' WITH REPLACE");
    db->SendChunk("this is no database");
    // Blocks are taken as they come. Whether they make up a database shows only once the upload
    // ends, so the error appears at SendEndChunk().
    EXPECT_FALSE(db->Error);
    db->SendEndChunk();
    EXPECT_TRUE(db->Error);
    EXPECT_NE(db->ErrorCode, 0);
    EXPECT_TRUE(db->ErrorMessage.contains("no database")) << db->ErrorMessage.toStdString();
    EXPECT_EQ(namesIn(*connected()), "Anna");

    // Blocks of 1000 bytes make even this small file take more than two, so the cut after the
    // second falls within the download.
    server->downloadChunkSize = 1000;
    server->cutDownloadAfter = 2;
    db->ExecuteSQL("DOWNLOAD DATABASE courses");
    int blocks = 0;
    // The limit of 100 ends the loop even if neither an error nor the end is ever reported.
    while (!db->Error && !db->IsEndChunk() && blocks < 100) {
        db->ReceiveChunk();
        ++blocks;
    }
    EXPECT_TRUE(db->Error);
    EXPECT_FALSE(db->IsEndChunk());
    // Two blocks arrive and the third call meets the cut. The failing call is counted too, which
    // makes 3.
    EXPECT_EQ(blocks, 3);
    EXPECT_FALSE(db->IsConnected());
    // On a session that is already gone the call still raises nothing and sets a code of its own.
    db->ReceiveChunk();
    EXPECT_EQ(db->ErrorCode, 805);
}

TEST_F(CubeSQL, AnAbortedDownloadClosesTheSession)
{
    // Small blocks again, so that the download is still unfinished after one of them.
    server->downloadChunkSize = 1000;
    auto db = connected(0, "");
    db->ExecuteSQL("DOWNLOAD DATABASE 'courses'");
    EXPECT_FALSE(db->ReceiveChunk().isEmpty());
    // Aborting ends the session, and the remaining blocks are not read. This is no error, but the
    // client has to connect again before its next statement.
    db->SendAbortChunk();
    EXPECT_FALSE(db->Error);
    EXPECT_FALSE(db->IsConnected());
    // The same object is used again. Its database name was empty, so it is set before the new
    // login to let people be found.
    db->DatabaseName = "courses";
    db->Connect();
    EXPECT_EQ(namesIn(*db), "Anna");
}

TEST_F(CubeSQL, ThreeConnectionsAtOnceTwoOfThemOnWorkers)
{
    auto main = connected();
    main->ExecuteSQL("CREATE TABLE counts (worker INTEGER, n INTEGER)");
    // Each worker makes a connection of its own on its own thread and shares none. With 128, 0 and
    // the main connection's 256, three encryptions are in use at once.
    const auto work = [this](int worker) {
        auto db = connected(worker == 1 ? 128 : 0);
        for (int n = 0; n < 30; ++n)
            db->ExecuteSQL("INSERT INTO counts VALUES (?, ?)", {worker, n});
        return db->SelectValue("SELECT count(*) FROM counts WHERE worker = ?", {worker}).IntegerValue();
    };
    // std::launch::async forces a thread. The default policy might put the work off until get(),
    // and then nothing would run at the same time.
    auto first = std::async(std::launch::async, work, 1);
    auto second = std::async(std::launch::async, work, 2);
    for (int n = 0; n < 30; ++n)
        main->ExecuteSQL("INSERT INTO counts VALUES (0, ?)", {n});
    // get() waits for the worker and passes on an exception from it. Both come before the total,
    // which is complete only then: 3 times 30 rows are 90.
    EXPECT_EQ(first.get(), 30);
    EXPECT_EQ(second.get(), 30);
    EXPECT_EQ(main->SelectValue("SELECT count(*) FROM counts").IntegerValue(), 90);
    EXPECT_GE(server->connectionsServed(), 3);
}

TEST_F(CubeSQL, StatementsReachTheServerUnchanged)
{
    auto db = connected();
    db->ExecuteSQL("SET AUTOCOMMIT TO OFF");
    // Written in lower case on purpose: the double understands it either way, and the 0 shows that
    // the SET before it took effect in this session.
    EXPECT_EQ(db->SelectValue("show autocommit").IntegerValue(), 0);
    db->ExecuteSQL("select 'a''b' -- as it is");
    // Doubled quotes, the trailing comment and the missing semicolon all arrive as written.
    EXPECT_TRUE(server->statements().contains("select 'a''b' -- as it is"));
    // The client sends this statement itself while connecting, to choose DatabaseName.
    EXPECT_TRUE(server->statements().contains("USE DATABASE 'courses';"));
    // A database name with quotes goes quoted, and the server refuses one with a slash.
    auto odd = connection(256, "it's");
    EXPECT_EQ(failureOf([&] { odd->Connect(); }).ErrorNumber, 7);
    EXPECT_TRUE(server->statements().contains("USE DATABASE 'it''s';"));
    // Code 6 refuses the name itself, because of the slash. Code 7 above stands for a proper name
    // that no database has.
    EXPECT_EQ(failureOf([&] { db->ExecuteSQL("DOWNLOAD DATABASE '../courses'"); }).ErrorNumber, 6);
    EXPECT_EQ(failureOf([&] { db->ExecuteSQL("USE DATABASE 'a/b'"); }).ErrorNumber, 6);
}

TEST_F(CubeSQL, TlsChecksTheCertificateAgainstTheTrustedAuthorities)
{
    const QString dir = support::inHome("tls");
    QDir().mkpath(dir);
    // Runs one openssl command in the test's folder. It returns nothing because the ASSERT macros
    // need a function without a result.
    const auto run = [&](const QStringList& arguments) {
        QProcess openssl;
        openssl.setWorkingDirectory(dir);
        openssl.start("openssl", arguments);
        ASSERT_TRUE(openssl.waitForFinished(30'000));
        ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    };
    // Makes the authority that signs the server's certificate below. -nodes leaves the keys
    // without a passphrase, so that nothing stops to ask for one.
    run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
         "/CN=Test authority"});
    run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
         "/CN=localhost"});
    QFile extensions(dir + "/ext.cnf");
    ASSERT_TRUE(extensions.open(QIODevice::WriteOnly));
    extensions.write("subjectAltName=DNS:localhost\n");
    // Closing writes the buffered text out, which has to be done before openssl reads the file.
    extensions.close();
    run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
         "server.pem", "-days", "2", "-extfile", "ext.cnf"});
    server->useTls(dir + "/server.pem", dir + "/server.key");
    // The other tests of this program trust what they trusted before.
    const QByteArray trusted = qgetenv("SSL_CERT_FILE");
    // Asked separately because qgetenv() gives an empty array both for a variable that is unset
    // and for one that is empty.
    const bool wasTrusted = qEnvironmentVariableIsSet("SSL_CERT_FILE");
    // A guard rather than a last line, so that the variable is put back however the test is left.
    const auto restore = qScopeGuard([&] {
        if (wasTrusted)
            qputenv("SSL_CERT_FILE", trusted);
        else
            qunsetenv("SSL_CERT_FILE");
    });
    qputenv("SSL_CERT_FILE", (dir + "/ca.pem").toLocal8Bit());

    for (const int encryption : {8, 12}) {
        auto db = connection(encryption);
        db->Host = "localhost";
        db->Connect();
        EXPECT_EQ(namesIn(*db), "Anna");
    }
    // Same server, same authority: only the name asked for differs, so the code 888 comes from the
    // name check.
    auto otherName = connection(8);
    otherName->Host = "127.0.0.1";
    const DatabaseException refused = failureOf([&] { otherName->Connect(); });
    EXPECT_EQ(refused.ErrorNumber, 888) << refused.Message.toStdString();
    EXPECT_FALSE(otherName->IsConnected());
    // A client set to 256 does not speak TLS. Against a server that does, it has to fail with an
    // exception.
    auto plain = connection(256);
    EXPECT_THROW(plain->Connect(), DatabaseException);
}

TEST(CubeSQLMaker, ATestMayPutAnotherMakerInPlace)
{
    EXPECT_EQ(sql::makeCubeSQLServer()->Port, 4430);
    EXPECT_EQ(sql::makeCubeSQLServer()->Encryption, 256);
    // The maker set below captures this one object and hands it out at each call; port 1 makes it
    // recognisable.
    auto made = makeRef<CubeSQLServer>();
    made->Port = 1;
    // Returns the maker that was in place. It has to be put back, or whatever asks for a server
    // later in this process would get the one with port 1.
    const auto before = sql::setCubeSQLMaker([made] { return made; });
    EXPECT_EQ(sql::makeCubeSQLServer()->Port, 1);
    sql::setCubeSQLMaker(before);
    EXPECT_EQ(sql::makeCubeSQLServer()->Port, 4430);
}

namespace {

// Collects one column as texts in row order, so that a test compares values and their order at
// once. Numbers come as texts too, such as "1" and "0".
QStringList column(const Ref<RowSet>& rows, const QString& name)
{
    QStringList values;
    for (const RowSet& row : *rows)
        values << row.Column(name).StringValue();
    return values;
}

} // namespace

TEST_F(CubeSQL, UsersGroupsAndRightsAsTheServerKeepsThem)
{
    // The third argument makes root an administrator, shown by the privilege ADMIN below. Users
    // without it are refused with code 9.
    server->addUser("root", "r", true);
    auto root = connection();
    root->UserName = "root";
    root->Password = "r";
    root->Connect();
    // The order counts: the group exists before rights are granted to it, and the users before
    // they join it. The keywords come in mixed case, and 'b''1' is the password b'1 with its quote
    // doubled.
    for (const char* command :
         {"CREATE GROUP 'courses_user'", "grant 'select' TO GROUP 'courses_user' FOR DATABASE 'courses'",
          "GRANT 'INSERT' TO GROUP 'courses_user' FOR DATABASE 'courses'", "CREATE USER 'bea' WITH PASSWORD 'b''1'",
          "CREATE USER 'carl'", "Add User 'bea' TO GROUP 'courses_user'", "MOVE USER 'carl' TO GROUP 'courses_user'"})
        root->ExecuteSQL(command);
    EXPECT_EQ(column(root->SelectSQL("SHOW GROUPS"), "groupname"), (QStringList{"admin", "courses_user"}));
    EXPECT_EQ(column(root->SelectSQL("SHOW USERS IN GROUP 'courses_user'"), "username"), (QStringList{"bea", "carl"}));
    EXPECT_EQ(column(root->SelectSQL("SHOW MY PRIVILEGES"), "privilege"), QStringList{"ADMIN"});
    EXPECT_THROW(root->ExecuteSQL("CREATE GROUP 'courses_user'"), DatabaseException);

    auto bea = connection();
    bea->UserName = "bea";
    bea->Password = "b'1";
    bea->Connect();
    const auto privileges = bea->SelectSQL("SHOW MY PRIVILEGES");
    // One row for each grant, in the order granted. Bea has both only through her group.
    EXPECT_EQ(column(privileges, "privilege"), (QStringList{"SELECT", "INSERT"}));
    EXPECT_EQ(column(privileges, "databasename"), (QStringList{"courses", "courses"}));
    EXPECT_EQ(column(bea->SelectSQL("show my groups"), "groupname"), QStringList{"courses_user"});
    EXPECT_EQ(failureOf([&] { bea->ExecuteSQL("CREATE USER 'eve'"); }).ErrorNumber, 9);
    // The change takes effect at the next login, where the old password is refused.
    bea->ExecuteSQL("SET MY PASSWORD TO 'new'");
    bea->Password = "b'1";
    EXPECT_THROW(bea->Connect(), DatabaseException);

    root->ExecuteSQL("RENAME USER 'bea' TO 'beatrix'");
    root->ExecuteSQL("SET PASSWORD 'p2' FOR USER 'beatrix'");
    bea->UserName = "beatrix";
    bea->Password = "p2";
    bea->Connect();
    // Membership follows the user through the rename and the new password.
    EXPECT_EQ(column(bea->SelectSQL("SHOW MY GROUPS"), "groupname"), QStringList{"courses_user"});
    bea->Close();
    root->ExecuteSQL("DROP USER 'beatrix'");
    EXPECT_THROW(bea->Connect(), DatabaseException);
    EXPECT_THROW(root->ExecuteSQL("DROP USER 'beatrix'"), DatabaseException);
}

TEST_F(CubeSQL, WholeDatabasesAreMadeRenamedEncryptedAndBackedUp)
{
    server->addUser("root", "r", true);
    auto root = connection(256, "");
    root->UserName = "root";
    root->Password = "r";
    root->Connect();
    root->ExecuteSQL("CREATE DATABASE 'events' IF NOT EXISTS");
    // IF NOT EXISTS makes the second creation pass silently; without it the same name raises.
    root->ExecuteSQL("CREATE DATABASE 'events' IF NOT EXISTS");
    EXPECT_THROW(root->ExecuteSQL("CREATE DATABASE 'events'"), DatabaseException);
    root->ExecuteSQL("RENAME DATABASE 'events' TO 'fairs'");
    // The quote is doubled in the statement, and the key that the server keeps has it once: k'ey.
    root->ExecuteSQL("ENCRYPT DATABASE 'courses' WITH KEY 'k''ey'");
    EXPECT_EQ(server->keyOf("courses"), "k'ey");
    const auto details = root->SelectSQL("Show Databases with details");
    EXPECT_EQ(column(details, "databasename"), (QStringList{"courses", "fairs"}));
    EXPECT_EQ(column(details, "encrypted"), (QStringList{"1", "0"}));
    EXPECT_TRUE(details->HasColumn("restore_status"));
    // The client gives no key: the server opens the encrypted file with the one it keeps.
    EXPECT_EQ(namesIn(*connected()), "Anna");
    EXPECT_THROW(root->ExecuteSQL("ENCRYPT DATABASE 'courses' WITH KEY 'again'"), DatabaseException);
    root->ExecuteSQL("DECRYPT DATABASE 'courses'");
    EXPECT_EQ(server->keyOf("courses"), "");
    // Opens the file directly, without the server and without a key, which works only if it has
    // really been decrypted.
    EXPECT_EQ(namesIn(*connectTo(FolderItem(server->folder() + "/courses.sqlite"))), "Anna");

    root->ExecuteSQL("BACKUP NOW courses");
    EXPECT_EQ(server->backups(), QStringList{"courses-1.sqlite"});
    root->ExecuteSQL("DROP DATABASE 'fairs'");
    EXPECT_FALSE(QFile::exists(server->folder() + "/fairs.sqlite"));
    EXPECT_EQ(column(root->SelectSQL("SHOW INFO"), "key").first(), "server_version");

    auto user = connected(); // not an administrator
    // Despite its name, the user "admin" has no administrator rights. The refusal comes before the
    // file is touched.
    EXPECT_EQ(failureOf([&] { user->ExecuteSQL("DROP DATABASE 'courses'"); }).ErrorNumber, 9);
    EXPECT_TRUE(QFile::exists(server->folder() + "/courses.sqlite"));
}

// Answers that no sound server gives end in a DatabaseException, as a broken packet does, and never in another kind,
// which the program would take for its own fault.
TEST(CubeSQLAnswers, MalformedOnesAreDatabaseErrors)
{
    using namespace cubesql;
    // Puts a header in front of the payload and fills in its size, so that each answer is a
    // well-formed packet and only its content is at fault.
    const auto reply = [](const QByteArray& payload, Reply header = {}) {
        header.packetSize = quint32(payload.size());
        return encode(header) + payload;
    };
    // Builds a result in one packet, all columns as text. The cells are listed row by row, and the
    // row count follows from them: four names and four cells make one row.
    const auto cursorOf = [&](const QStringList& names, const QList<std::optional<QByteArray>>& cells) {
        const Cursor cursor{.types = QList<quint32>(names.size(), kText), .names = names, .cells = cells};
        return reply(encodeCursor(cursor, 0, cursor.rowCount(), true),
                     {.rows = quint32(cursor.rowCount()), .columns = quint32(names.size())});
    };
    // The clear login takes two answers: a challenge of 20 bytes, then an empty reply that
    // accepts. The replies are played in order, so the prepared cursor meets the first question
    // after the login.
    const QByteArray login = reply(QByteArray(20, 'c')) + reply({});
    const struct {
        const char* what;
        QByteArray answers;
        std::function<void(CubeSQLServer&)> call;
    } cases[] = {
        {"table_info without notnull", cursorOf({"cid", "name", "type", "pk"}, {"0", "id", "INTEGER", "1"}),
         [](CubeSQLServer& db) { db.TableColumns("people"); }},
        {"index_list without name", cursorOf({"seq", "unique"}, {"0", "1"}),
         [](CubeSQLServer& db) { db.TableIndexes("people"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the client, so that it is destroyed after it.
        const ReplayingServer server(login + c.answers);
        CubeSQLServer db;
        db.Host = "127.0.0.1";
        db.Port = server.port();
        // The prepared bytes are plain, so the session must not be encrypted.
        db.Encryption = 0;
        db.Connect();
        // The same code as for a packet with a wrong signature, so callers handle both alike.
        EXPECT_EQ(failureOf([&] { c.call(db); }).ErrorNumber, kBadSignature);
    }
}
