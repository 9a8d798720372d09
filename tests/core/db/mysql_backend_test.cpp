/*
 * Runs the MySQL backend against a live server and checks its name, literal and identifier helpers
 * without a session. The fixture opens one session in a scratch database and builds two small
 * tables there, which the server tests fill and query through the backend. Outcomes are read from
 * the backend's own error state, and a later successful statement clears it, so each error check
 * has to follow its statement directly. Several tests also compare the connection's count of round
 * trips to show what is settled without asking the server.
 */
#include "core/db/mysql/mysql_backend.h"
#include "core/db/session/connection_properties.h"
#include "core/texts/texts.h"
#include "mysql_fixture.h"
#include "platform/sql/mysql_database.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

using testing::HasSubstr;

namespace {

class MySQLBackend : public OnMySQLServer {
protected:
    void SetUp() override
    {
        OnMySQLServer::SetUp();
        // A skip raised in the base SetUp ends only that function. Without this return the code
        // below would go on to open a session.
        if (IsSkipped())
            return;
        settings = serverSettings(server(), scratch().name());
        ASSERT_TRUE(backend.OpenSession(settings)) << backend.ErrorMessage().toStdString();
        // Must match the im_ written out in the tables below. UpdateRecord is later given
        // "addresses" and AddKeyword "adr", both without the prefix.
        backend.TablePrefix = "im_";
        // The unique index on LastName makes a repeated name fail. It also needs a collation that
        // keeps accents apart, because a later test stores both "Arger" and "Ärger".
        backend.ExecuteChecked("CREATE TABLE im_addresses (id BIGINT AUTO_INCREMENT PRIMARY KEY, "
                               "LastName VARCHAR(80) NOT NULL DEFAULT '', FirstName VARCHAR(80), Notes LONGTEXT, "
                               "UNIQUE INDEX im_addresses_name (LastName)) DEFAULT COLLATE " +
                               backend.dialect().collation());
        backend.ExecuteChecked("CREATE TABLE im_key_adr (id BIGINT AUTO_INCREMENT PRIMARY KEY, adr_id BIGINT, "
                               "key_id BIGINT, UNIQUE INDEX idx_pair (adr_id, key_id))");
    }

    // Call it afresh after every OpenSession, because a new session brings a new connection object
    // and an old reference would no longer belong to the backend.
    MySQLDatabase& server_connection() { return static_cast<MySQLDatabase&>(backend.connection()); }

    // Returns the new row's id, or 0 when the name is already taken. That duplicate is recorded as
    // an error and not thrown.
    qint64 insert(const QString& lastName)
    {
        return backend.InsertChecked("INSERT INTO im_addresses (LastName) VALUES (" +
                                         imDB_MySQL::SchemaLiteral(lastName) + u')',
                                     "im_addresses");
    }

    // SelectChecked throws when the query fails, so a broken query ends the test and is not
    // compared as empty text.
    QString value(const QString& sql) { return backend.SelectChecked(sql)->ColumnAt(0).StringValue(); }

    Ref<imDBProperties> settings;
    imDB_MySQL backend;
};

} // namespace

TEST_F(MySQLBackend, OpensAnEncryptedSessionThatTakesBackslashesAsThemselves)
{
    EXPECT_FALSE(backend.Error());
    EXPECT_EQ(settings->myDB.get(), &backend.connection());
    EXPECT_FALSE(value("SHOW SESSION STATUS LIKE 'Ssl_cipher'").isEmpty());
    EXPECT_THAT(value("SELECT @@SESSION.sql_mode").toStdString(), HasSubstr("NO_BACKSLASH_ESCAPES"));
    EXPECT_EQ(value("SELECT @@collation_connection"), backend.dialect().collation());
    // The server receives 'a\b'. Taken literally that is three characters; with backslash escapes
    // it would be "a" and a backspace, so two.
    EXPECT_EQ(value("SELECT CHAR_LENGTH('a\\b')"), "3");
}

TEST_F(MySQLBackend, RefusesSettingsThatCannotReachAServerWithoutTrying)
{
    struct Case {
        const char* what;
        std::function<void(imDBProperties&)> change;
        bool passesTheCheck;
    };
    // Ports 1 and 65535 are the ends of the accepted range. They pass the check of the settings,
    // and opening then fails with some other error, so OpenSession returns false in every case.
    const Case cases[] = {
        {"blank host", [](imDBProperties& s) { s.Host = "  "; }, false},
        {"blank user", [](imDBProperties& s) { s.UserName = " \t"; }, false},
        {"port 0", [](imDBProperties& s) { s.Port = 0; }, false},
        {"port 65536", [](imDBProperties& s) { s.Port = 65536; }, false},
        {"port 1", [](imDBProperties& s) { s.Port = 1; }, true},
        {"port 65535", [](imDBProperties& s) { s.Port = 65535; }, true},
    };
    for (const Case& test : cases) {
        auto other = makeRef<imDBProperties>(*settings);
        // The copy would otherwise share the fixture's open connection through myDB.
        other->myDB = nullptr;
        test.change(*other);
        imDB_MySQL refused;
        EXPECT_FALSE(refused.OpenSession(other)) << test.what;
        // The message must appear exactly when the check fails. For port 65536 both sides are
        // true; for port 65535 both are false.
        EXPECT_EQ(refused.ErrorMessage() == imStrings::imDBUICheckConnectionSettings(), !test.passesTheCheck)
            << test.what;
        EXPECT_EQ(refused.ErrorCode() == -1, !test.passesTheCheck) << test.what;
    }
    imDB_MySQL none;
    EXPECT_FALSE(none.OpenSession(nullptr));
    EXPECT_EQ(none.ErrorMessage(), imStrings::imDBUICheckConnectionSettings());
}

TEST_F(MySQLBackend, TellsAWrongPasswordFromAServerItCannotTrust)
{
    auto wrong = makeRef<imDBProperties>(*settings);
    wrong->myDB = nullptr;
    wrong->Password += "x";
    imDB_MySQL refused;
    EXPECT_FALSE(refused.OpenSession(wrong));
    EXPECT_EQ(refused.ErrorCode(), MySQLDatabase::kAccessDenied);
    EXPECT_EQ(refused.ErrorMessage(), imStrings::imDBUILoginFailed());

    auto otherName = makeRef<imDBProperties>(*wrong);
    // With the right password restored, only the host name differs from the working settings, so
    // the refusal must come from that name.
    otherName->Password = settings->Password;
    otherName->Host = server().otherHost;
    EXPECT_FALSE(refused.OpenSession(otherName));
    EXPECT_EQ(refused.ErrorCode(), MySQLDatabase::kEncryptionRefused);
    EXPECT_THAT(refused.ErrorMessage().toStdString(), HasSubstr("certificate"));
    EXPECT_FALSE(otherName->myDB);
}

TEST_F(MySQLBackend, ANewSessionEndsTheOldOneAndClosingKeepsTheError)
{
    // Holding this reference keeps the old connection object alive. It can still be asked whether
    // it is connected, and its address cannot be reused by the new one.
    const Ref<Database> first = settings->myDB;
    ASSERT_TRUE(backend.OpenSession(settings));
    EXPECT_FALSE(first->IsConnected());
    EXPECT_NE(settings->myDB.get(), first.get());

    backend.ExecuteSQL("SELECT nonsense FROM nowhere");
    backend.Close();
    EXPECT_FALSE(settings->myDB);
    // 1146 is the server's code for a missing table. It has to survive the first Close and also a
    // second one with no session left.
    EXPECT_EQ(backend.ErrorCode(), 1146);
    backend.Close();
    EXPECT_EQ(backend.ErrorCode(), 1146);
}

TEST_F(MySQLBackend, PlainStatementsRecordAndCheckedOnesAlsoThrow)
{
    EXPECT_FALSE(backend.SelectSQL("SELEC 1"));
    EXPECT_EQ(backend.ErrorCode(), 1064);
    EXPECT_THAT(backend.ErrorMessage().toStdString(), HasSubstr("SELEC"));
    try {
        backend.SelectChecked("SELECT * FROM nowhere");
        ADD_FAILURE() << "no exception";
    } catch (const DatabaseException& error) {
        EXPECT_EQ(backend.ErrorCode(), error.ErrorNumber);
        EXPECT_EQ(backend.ErrorMessage(), error.Message);
    }
    EXPECT_TRUE(backend.SelectSQL("SELECT 1"));
    EXPECT_FALSE(backend.Error());

    backend.Close();
    // Without a session nothing reaches the server, so the code is -1. ExecuteSQL and Begin record
    // different messages, while BeginTransaction throws.
    backend.ExecuteSQL("SELECT 1");
    EXPECT_EQ(backend.ErrorCode(), -1);
    EXPECT_EQ(backend.ErrorMessage(), imStrings::imDBUINoConnection());
    backend.Begin();
    EXPECT_EQ(backend.ErrorMessage(), imStrings::imDBUIMySQLNoConnection());
    EXPECT_THROW(backend.BeginTransaction(), DatabaseException);
    EXPECT_FALSE(backend.inTransaction());
}

TEST_F(MySQLBackend, KnowsTheLastIdentifierUntilAPlainRollback)
{
    const qint64 anna = insert("Anna");
    EXPECT_GT(anna, 0);
    EXPECT_EQ(backend.LastInsertID("im_addresses"), anna);

    const qint64 trips = server_connection().RoundTrips();
    // The failed insert and the question for the last identifier cost one exchange together, so
    // the 0 is answered without asking the server.
    EXPECT_EQ(insert("Anna"), 0);
    EXPECT_EQ(backend.ErrorCode(), 1062);
    EXPECT_EQ(backend.LastInsertID("im_addresses"), 0);
    EXPECT_EQ(server_connection().RoundTrips() - trips, 1);

    backend.BeginTransaction();
    backend.ExecuteChecked("INSERT INTO im_addresses (LastName) VALUES ('Bert')");
    const qint64 bert = backend.LastInsertID("");
    backend.RollbackTransaction();
    // RollbackTransaction leaves the last identifier in place although its row is gone. The plain
    // Rollback below resets it to 0.
    EXPECT_EQ(backend.LastInsertID(""), bert);

    backend.Begin();
    EXPECT_TRUE(backend.inTransaction());
    backend.ExecuteChecked("INSERT INTO im_addresses (LastName) VALUES ('Cleo')");
    backend.Rollback();
    EXPECT_FALSE(backend.inTransaction());
    EXPECT_EQ(backend.LastInsertID(""), 0);
    EXPECT_EQ(value("SELECT GROUP_CONCAT(LastName) FROM im_addresses"), "Anna");
}

TEST_F(MySQLBackend, SwitchesAutomaticCommitWithoutOpeningATransaction)
{
    backend.SetAutoCommit(false);
    EXPECT_EQ(value("SELECT @@SESSION.autocommit"), "0");
    // inTransaction reports a transaction that was begun through the backend, not the state of
    // automatic commit.
    EXPECT_FALSE(backend.inTransaction());
    backend.SetAutoCommit(true);
    EXPECT_EQ(value("SELECT @@SESSION.autocommit"), "1");
}

TEST(MySQLBackendNames, AcceptOnlyPlainIdentifiersAndHexLiterals)
{
    // An accepted name comes back in backticks and a refused one as empty text. 64 characters pass
    // and 65 do not; a leading digit is accepted, while a space, dash, dot, backtick or "ä" is
    // refused.
    const std::pair<QString, QString> names[] = {
        {QString(64, u'a'), '`' + QString(64, u'a') + '`'},
        {QString(65, u'a'), ""},
        {"im_addresses", "`im_addresses`"},
        {"9Lives", "`9Lives`"},
        {"", ""},
        {"two words", ""},
        {"a-b", ""},
        {"db.table", ""},
        {"a`b", ""},
        {"Käse", ""},
    };
    for (const auto& [name, quoted] : names)
        EXPECT_EQ(imDB_MySQL::SchemaName(name), quoted) << name.toStdString();

    EXPECT_EQ(imDB_MySQL::SchemaLiteral(""), "''");
    // Text is written as the hex of its UTF-8 bytes: "ä" is c3 a4, and in 4f274e5c the quote is 27
    // and the backslash 5c. Neither character can therefore end or alter the literal.
    EXPECT_EQ(imDB_MySQL::SchemaLiteral("ä"), "_utf8mb4 X'c3a4'");
    EXPECT_EQ(imDB_MySQL::SchemaLiteral("O'N\\"), "_utf8mb4 X'4f274e5c'");

    EXPECT_EQ(imDB_MySQL::SchemaTarget("link_adr_evt"), "link_adr_evt");
    EXPECT_EQ(imDB_MySQL::SchemaTarget("Address"), "addresses");
    EXPECT_EQ(imDB_MySQL::SchemaTarget("finance"), "finances");
    const QStringList& modules = imDB_MySQL::SchemaModules();
    ASSERT_EQ(modules.size(), 27);
    // Positions count from 0, so these are entries 5 to 7, and mid(24) gives the last three of the
    // 27.
    EXPECT_EQ(modules.mid(5, 3), QStringList({"location", "link_adr_adr", "link_adr_evt"}));
    EXPECT_EQ(modules.mid(24), QStringList({"link_fin_fin", "link_fin_loc", "link_loc_loc"}));

    const imDB_MySQL backend;
    // Blank input becomes NULL for dates, times and numbers, but a space in a text column is kept
    // as the byte 20.
    EXPECT_EQ(backend.EditLiteral("  ", "date", false), "NULL");
    EXPECT_EQ(backend.EditLiteral("", "BIGINT", false), "NULL");
    EXPECT_EQ(backend.EditLiteral(" ", "time", false), "NULL");
    EXPECT_EQ(backend.EditLiteral(" ", "text", false), "_utf8mb4 X'20'");
    EXPECT_EQ(backend.EditLiteral("2.5", "double", true), "_utf8mb4 X'322e35'");
    // A name that cannot be a column gives a condition that is never true, so the search finds
    // nothing instead of failing.
    EXPECT_EQ(backend.SearchPredicate("Last Name", "%a%"), "0=1");
    // Only the quote is doubled. This is right only in a session with NO_BACKSLASH_ESCAPES, where
    // a backslash stands for itself.
    EXPECT_EQ(backend.SQLEscape("O'N\\"), "O''N\\");
}

TEST_F(MySQLBackend, LiteralsAndSearchesMeanWhatTheyShowOnTheServer)
{
    for (const QString text : {"O'Neil", "C:\\temp\\n", "😀 ä", "x'41'"})
        EXPECT_EQ(value("SELECT " + imDB_MySQL::SchemaLiteral(text)), text);

    for (const char* name : {"Ärger", "C:\\temp", "Arger"})
        insert(name);
    const auto found = [this](const QString& pattern) {
        QStringList names;
        // AddressOrder is appended directly to the condition, so it must bring its own leading
        // space and ORDER BY.
        const auto rows = backend.SelectChecked("SELECT LastName FROM im_addresses WHERE " +
                                                backend.SearchPredicate("LastName", pattern) + backend.AddressOrder());
        for (const RowSet& row : *rows)
            names << row.StringAt(0);
        return names.join(',');
    };
    // Case is ignored but the accent counts: "ärg%" finds "Ärger" and not "Arger".
    EXPECT_EQ(found("ärg%"), "Ärger");
    // The pattern is %:\t% and its backslash must match a backslash. Read as an escape it would
    // look for ":t", which no name contains.
    EXPECT_EQ(found("%:\\t%"), "C:\\temp");
    EXPECT_EQ(found("%"), "Arger,Ärger,C:\\temp");
}

TEST_F(MySQLBackend, NamesComeWithLettersWithAccentsBesideTheirBaseLetters)
{
    for (const char* name : {"Zbinden", "Öztürk", "dell'Acqua", "Ångström", "Oberli", "Ščerbakov", "aebi"})
        insert(name);
    const auto names = [this](const QString& query) {
        QStringList found;
        const auto rows = backend.SelectChecked(query);
        for (const RowSet& row : *rows)
            found << row.StringAt(0);
        return found.join(',');
    };
    // Accented capitals stand beside their base letters and case does not matter, so "aebi" comes
    // first and "Ångström" precedes "dell'Acqua". The union below splits the names by id, so its
    // order must span both halves.
    const QString inOrder = "aebi,Ångström,dell'Acqua,Oberli,Öztürk,Ščerbakov,Zbinden";
    EXPECT_EQ(names("SELECT LastName FROM im_addresses" + backend.AddressOrder()), inOrder);
    // The linked lists order a union by its column's name.
    EXPECT_EQ(names("SELECT LastName LINKBOX$ FROM im_addresses WHERE id < 4 UNION ALL SELECT LastName FROM "
                    "im_addresses WHERE id >= 4 ORDER BY " +
                    backend.OrderedText("LINKBOX$")),
              inOrder);
}

TEST(MySQLBackendRecords, TakeOnlyPositiveDecimalIdentifiers)
{
    const imDB_MySQL backend;
    // The 20-digit value exceeds a signed 64-bit integer, whose maximum has 19 digits. Leading
    // zeros are accepted if another digit follows that is not zero, and a digit outside ASCII is
    // refused.
    const std::pair<const char*, bool> ids[] = {
        {"0", false},  {"", false},    {"12345678901234567890", false}, {"-5", false},  {" 5", false},
        {"5a", false}, {"0007", true}, {"1234567890123456789", true},   {"000", false}, {"٣", false},
    };
    for (const auto& [id, valid] : ids)
        EXPECT_EQ(backend.ValidRecordID(QString::fromUtf8(id)), valid) << id;
}

TEST_F(MySQLBackend, UpdatesOnlyARecordThatStillExists)
{
    const qint64 anna = insert("Anna");
    const QString id = QString::number(anna);
    EXPECT_TRUE(backend.UpdateRecord("UPDATE im_addresses SET FirstName='A' WHERE id=" + id, "addresses", id));
    EXPECT_EQ(value("SELECT FirstName FROM im_addresses"), "A");

    backend.ExecuteChecked("DELETE FROM im_addresses");
    EXPECT_FALSE(backend.UpdateRecord("UPDATE im_addresses SET FirstName='B' WHERE id=" + id, "addresses", id));
    EXPECT_EQ(backend.ErrorMessage(), imStrings::imDBUIRecordMissing());

    // A malformed id such as "1a" and a table name with a space are both turned away before
    // anything is sent, so the count of round trips stays the same.
    const qint64 trips = server_connection().RoundTrips();
    EXPECT_FALSE(backend.UpdateRecord("UPDATE im_addresses SET FirstName='C'", "addresses", id + "a"));
    EXPECT_FALSE(backend.UpdateRecord("UPDATE im_addresses SET FirstName='C'", "address es", id));
    EXPECT_EQ(backend.ErrorMessage(), imStrings::imDBUIRecordIDInvalid());
    EXPECT_EQ(server_connection().RoundTrips(), trips);
}

// The list of a save is the same whatever the size of the table.
TEST_F(MySQLBackend, SavesARecordInAFixedNumberOfExchanges)
{
    // Counts the insert and the update together. Each call needs a new name, since a duplicate
    // would give id 0.
    const auto exchangesOfASave = [this](const QString& name) {
        const qint64 before = server_connection().RoundTrips();
        const QString id = QString::number(insert(name));
        EXPECT_TRUE(backend.UpdateRecord("UPDATE im_addresses SET FirstName='x' WHERE id=" + id, "addresses", id));
        return server_connection().RoundTrips() - before;
    };
    const qint64 small = exchangesOfASave("first");
    // seq_1_to_5000 is a virtual table of MariaDB's Sequence engine, so this single statement adds
    // the names n1 to n5000.
    backend.ExecuteChecked("INSERT INTO im_addresses (LastName) SELECT CONCAT('n', seq) FROM seq_1_to_5000");
    EXPECT_EQ(exchangesOfASave("last"), small);
    EXPECT_EQ(small, 6);
}

TEST_F(MySQLBackend, FilesRecordsIntoAFolderOnceEach)
{
    backend.ExecuteChecked("INSERT INTO im_key_adr (adr_id, key_id) VALUES (2, 7)");
    // Record 2 is already in folder 7, so only 1 and 3 are added and the result is 2.
    EXPECT_EQ(backend.AddKeyword("adr", "7", {"1", "2", "3"}), 2);
    EXPECT_EQ(backend.AddKeyword("adr", "7", {"1", "2", "3"}), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM im_key_adr"), "3");

    // One malformed id rejects the whole list; 1 and 3 are not stored either.
    EXPECT_EQ(backend.AddKeyword("adr", "8", {"1", "2); DROP TABLE im_key_adr; --", "3"}), 0);
    EXPECT_EQ(backend.AddKeyword("adr", "0", {"1"}), 0);
    EXPECT_EQ(backend.AddKeyword("adr;", "8", {"1"}), 0);
    EXPECT_EQ(backend.AddKeyword("adr", "8", {}), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM im_key_adr"), "3");
    // "evt" is a well-formed name, but the fixture creates no such table. The statement therefore
    // fails on the server and throws, unlike the refused input above, which returns 0.
    EXPECT_THROW(backend.AddKeyword("evt", "8", {"1"}), DatabaseException);
}

// Two users save one record: the second waits for the first, and then its check sees what the first stored.
TEST_F(MySQLBackend, TheCheckBeforeASaveHoldsOffOtherWritersOfTheRecord)
{
    const QString id = QString::number(insert("Anna"));
    backend.BeginTransaction();
    // The row lock lasts until the transaction ends, so the read has to come after
    // BeginTransaction.
    backend.SelectChecked("SELECT FirstName FROM im_addresses WHERE id=" + id + backend.LockForUpdate());
    std::atomic<bool> stored = false;
    // The second user needs a connection of its own, because a session is never held up by its own
    // locks.
    const auto other = scratch().connect();
    std::thread otherUser([&] {
        other->ExecuteSQL("UPDATE im_addresses SET FirstName='Bert' WHERE id=" + id);
        stored = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(stored);
    backend.ExecuteChecked("UPDATE im_addresses SET FirstName='Anna' WHERE id=" + id);
    // The commit must come before the join. The other thread waits for the lock released here, so
    // joining first would block until its lock wait timed out.
    backend.CommitTransaction();
    otherUser.join();
    EXPECT_TRUE(stored);
}
