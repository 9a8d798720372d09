#include "fixture.h"

#include "platform/base/free_memory.h"
#include "platform/base/language_order.h"

#include "handshake_only_server.h"
#include "platform/sql/mysql_database.h"
#include "platform/sql/transaction.h"
#include "support/base/mysql_server.h"
#include "support/base/resident_memory.h"
#include "support/base/silent_link.h"

#include <gmock/gmock.h>

#include <QRegularExpression>
#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

using testing::HasSubstr;

namespace {

// Sets an environment variable for the scope of a test, and restores it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_wasSet;
    QByteArray m_old;
};

class MySQLConnecting : public OnMySQLServer {
protected:
    Ref<MySQLDatabase> unconnected() const
    {
        auto database = makeRef<MySQLDatabase>();
        database->Host = server().host;
        database->Port = server().port;
        database->UserName = server().user;
        database->Password = server().password;
        database->DatabaseName = scratch().name();
        database->ConnectTimeoutSeconds = 5;
        return database;
    }

    // Connected through `link`, waiting `loginSeconds` for a login and `askAfterMs` before the server is asked.
    Ref<MySQLDatabase> connectedThrough(const SilentLink& link, int askAfterMs = 2000, int loginSeconds = 1) const
    {
        auto database = unconnected();
        database->Host = "127.0.0.1";
        database->Port = link.port();
        database->ConnectTimeoutSeconds = loginSeconds;
        database->AskAfterMilliseconds = askAfterMs;
        database->Connect();
        return database;
    }
};

class MySQLStatements : public OnMySQLServer {
protected:
    void SetUp() override
    {
        OnMySQLServer::SetUp();
        if (IsSkipped())
            return;
        db = scratch().connect();
        db->ExecuteSQL("CREATE TABLE people (id BIGINT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(40) NOT NULL, "
                       "notes LONGTEXT, photo LONGBLOB, born DATETIME, weight DOUBLE, UNIQUE INDEX people_name (name))"
                       " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
        db->AddRow("people", {{"name", "Anna"}});
    }

    QString names() { return db->SelectValue("SELECT GROUP_CONCAT(name ORDER BY id) FROM people").StringValue(); }

    Ref<MySQLDatabase> db;
};

} // namespace

TEST_F(MySQLConnecting, IsEncryptedAndKnowsTheServer)
{
    const auto database = unconnected();
    database->Connect();
    EXPECT_FALSE(database->Cipher().isEmpty());
    EXPECT_EQ(database->SelectSQL("SHOW SESSION STATUS LIKE 'Ssl_cipher'")->Column("Value").StringValue(),
              database->Cipher());
    EXPECT_TRUE(database->IsMariaDB());
    EXPECT_EQ(database->Dialect().collation(), "utf8mb4_uca1400_nopad_as_ci");
    // The dialect's collation is one the server has, so the session can be set to it.
    database->ExecuteSQL("SET NAMES utf8mb4 COLLATE " + database->Dialect().collation());
    EXPECT_EQ(database->SelectValue("SELECT DATABASE()").StringValue(), scratch().name());
}

// The server's socket file is not where the library would look, so only TCP reaches it.
TEST_F(MySQLConnecting, ReachesLocalhostOverTCP)
{
    const auto database = unconnected();
    database->Host = "localhost";
    database->DatabaseName = "";
    database->Connect();
    EXPECT_FALSE(database->Cipher().isEmpty());
    EXPECT_TRUE(database->SelectValue("SELECT DATABASE()").IsNull());
}

TEST_F(MySQLConnecting, RefusesEachBadLoginWithItsOwnError)
{
    struct Case {
        const char* what;
        std::function<void(MySQLDatabase&)> change;
        int error;
    };
    const Case cases[] = {
        {"wrong password", [](MySQLDatabase& db) { db.Password += "x"; }, MySQLDatabase::kAccessDenied},
        {"unknown user", [](MySQLDatabase& db) { db.UserName = "nobody_here"; }, MySQLDatabase::kAccessDenied},
        {"another name than the certificate's", [this](MySQLDatabase& db) { db.Host = server().otherHost; },
         MySQLDatabase::kEncryptionRefused},
        {"closed port", [](MySQLDatabase& db) { db.Port = 1; }, MySQLDatabase::kCannotReachHost},
        {"unknown host", [](MySQLDatabase& db) { db.Host = "no-such-host.invalid"; }, MySQLDatabase::kUnknownHost},
        {"missing database", [](MySQLDatabase& db) { db.DatabaseName += "_gone"; }, 1049},
    };
    for (const Case& test : cases) {
        const auto database = unconnected();
        test.change(*database);
        EXPECT_EQ(errorOf([&] { database->Connect(); }), test.error) << test.what;
        EXPECT_FALSE(database->IsConnected()) << test.what;
    }
}

TEST_F(MySQLConnecting, RefusesACertificateFromAnAuthorityTheSystemDoesNotTrust)
{
    const ScopedEnvironment systemOnly("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt");
    const auto database = unconnected();
    const auto failure = failureOf([&] { database->Connect(); });
    EXPECT_EQ(failure.ErrorNumber, MySQLDatabase::kEncryptionRefused);
    EXPECT_THAT(failure.Message.toStdString(), HasSubstr("certificate"));
}

TEST(MySQLConnection, RefusesAServerWithoutEncryptionBeforeSendingThePassword)
{
    HandshakeOnlyServer plain;
    MySQLDatabase database;
    database.Host = "127.0.0.1";
    database.Port = plain.port();
    database.UserName = "anna_k";
    database.Password = "SecretWord";
    // The client waits for the greeting as long as it takes: a bound would fail the check on a machine so loaded that
    // the double greets late, with no fault of the client's.
    database.ConnectTimeoutSeconds = 0;
    EXPECT_EQ(errorOf([&] { database.Connect(); }), MySQLDatabase::kEncryptionRefused);
    EXPECT_FALSE(database.IsConnected());
    const QByteArray sent = plain.received();
    EXPECT_FALSE(sent.contains("anna_k")) << sent.toHex().toStdString();
}

TEST_F(MySQLStatements, BoundValuesComeBackAsStored)
{
    // Backslashes, which the server takes as escapes in its own string literals, come back as they are.
    BoundValueCases cases = boundValuesOnEveryEngine();
    cases.emplace_back(QString(R"(C:\temp\n "quoted" ?)"), QString(R"(C:\temp\n "quoted" ?)"));
    expectBoundValuesComeBack(*db, cases);
}

// Rows read by text (no values) and by the binary protocol (values) give the same cells.
TEST_F(MySQLStatements, ReadsColumnsAsTheirKindByBothProtocols)
{
    const QByteArray photo("\x89PNG\0\x01", 6);
    db->ExecuteSQL("UPDATE people SET notes = ?, photo = ?, born = ?, weight = ? WHERE name = 'Anna'",
                   {QString("ä\\b"), photo, QDateTime(QDate(1990, 5, 17), QTime(8, 30)), 61.5});
    const QString query = "SELECT id, name, notes, photo, born, weight, COUNT(*) AS n, SUM(weight) AS total, "
                          "CAST(2.50 AS DECIMAL(5,2)) AS price, NULL AS nothing FROM people WHERE id > ? GROUP BY id";
    for (const auto& rows : {db->SelectSQL(QString(query).replace("?", "0")), db->SelectSQL(query, {0})}) {
        ASSERT_EQ(rows->RowCount(), 1);
        EXPECT_EQ(rows->Column("id").Value().typeId(), QMetaType::LongLong);
        EXPECT_EQ(rows->Column("name").Value(), QVariant(QString("Anna")));
        EXPECT_EQ(rows->Column("notes").StringValue(), "ä\\b");
        EXPECT_EQ(rows->Column("photo").Value(), QVariant(photo));
        EXPECT_EQ(rows->Column("born").StringValue(), "1990-05-17 08:30:00");
        EXPECT_EQ(rows->Column("weight").Value(), QVariant(61.5));
        EXPECT_EQ(rows->Column("n").Value(), QVariant(1LL));
        EXPECT_EQ(rows->Column("total").DoubleValue(), 61.5);
        EXPECT_EQ(rows->Column("price").DoubleValue(), 2.5);
        EXPECT_TRUE(rows->Column("nothing").IsNull());
    }
}

TEST_F(MySQLStatements, TakesOneStatementAndNeverScansTextForMarks)
{
    EXPECT_NE(errorOf([&] { db->ExecuteSQL("INSERT INTO people (name) VALUES ('Bert'); DROP TABLE people"); }), 0);
    EXPECT_EQ(names(), "Anna");
    EXPECT_EQ(db->SelectValue("SELECT 'what?'").StringValue(), "what?");
    db->ExecuteSQL("  ");
    EXPECT_EQ(errorOf([&] { db->SelectSQL("SELECT ?, ?", {1}); }), MySQLDatabase::kWrongValueCount);
}

TEST_F(MySQLStatements, CountsChangesAndKnowsTheNewKey)
{
    db->AddRow("people", {{"name", "Bert"}});
    const qint64 bert = db->LastRowID();
    EXPECT_EQ(db->SelectValue("SELECT id FROM people WHERE name = 'Bert'").IntegerValue(), bert);
    db->ExecuteSQL("UPDATE people SET weight = 70");
    EXPECT_EQ(db->ChangedRowCount(), 2);
    // Rows that already held the value are not counted as changed.
    db->ExecuteSQL("UPDATE people SET weight = ? WHERE id = ?", {70.0, bert});
    EXPECT_EQ(db->ChangedRowCount(), 0);
    db->SelectSQL("SELECT * FROM people");
    EXPECT_EQ(db->LastRowID(), bert);
}

TEST_F(MySQLStatements, GuardsKeepAllOrNothingAndNest)
{
    {
        Transaction outer(*db);
        EXPECT_TRUE(db->InTransaction());
        db->AddRow("people", {{"name", "Bert"}});
        {
            Transaction inner(*db);
            db->AddRow("people", {{"name", "Cleo"}});
        }
        outer.commit();
    }
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(names(), "Anna,Bert");
    {
        Transaction dropped(*db);
        db->AddRow("people", {{"name", "Dora"}});
    }
    EXPECT_EQ(names(), "Anna,Bert");
    db->CommitTransaction(); // with none open
}

TEST_F(MySQLStatements, AConnectionCutDuringAChangeStoresNothingOfIt)
{
    const qint64 id = db->SelectValue("SELECT CONNECTION_ID()").IntegerValue();
    Transaction change(*db);
    db->AddRow("people", {{"name", "Bert"}});
    scratch().connect()->ExecuteSQL(QString("KILL CONNECTION %1").arg(id));
    const qint64 error = errorOf([&] {
        db->AddRow("people", {{"name", "Cleo"}});
        change.commit();
    });
    EXPECT_TRUE(error == MySQLDatabase::kLostConnection || error == MySQLDatabase::kNotConnected) << error;
    EXPECT_EQ(scratch().connect()->SelectValue("SELECT GROUP_CONCAT(name) FROM people").StringValue(), "Anna");
}

TEST_F(MySQLStatements, ListsTablesColumnsAndIndexes)
{
    const auto tables = db->Tables();
    ASSERT_EQ(tables->RowCount(), 1);
    EXPECT_EQ(tables->Column("TableName").StringValue(), "people");

    QStringList columns;
    const auto info = db->TableColumns("people");
    for (const RowSet& row : *info)
        columns << QString("%1 %2 %3%4 %5")
                       .arg(row.Column("ColumnName").StringValue(), row.Column("FieldType").StringValue())
                       .arg(row.Column("IsPrimary").IntegerValue())
                       .arg(row.Column("NotNull").IntegerValue())
                       .arg(row.Column("Length").IntegerValue());
    EXPECT_EQ(columns.join(" | "), "id bigint(20) 11 20 | name varchar(40) 01 40 | notes longtext 00 0 | "
                                   "photo longblob 00 0 | born datetime 00 0 | weight double 00 0");
    EXPECT_EQ(db->TableColumns("missing")->RowCount(), 0);

    QStringList indexes;
    const auto list = db->TableIndexes("people");
    for (const RowSet& row : *list)
        indexes << row.Column("IndexName").StringValue();
    EXPECT_EQ(indexes.join(","), "PRIMARY,people_name");
}

TEST_F(MySQLStatements, PreparedStatementsRunAgainAndFailOnceClosed)
{
    const auto insert = db->Prepare("INSERT INTO people (name, weight) VALUES (?, ?)");
    insert->ExecuteSQL({"Bert", 80});
    insert->ExecuteSQL({"Cleo", QVariant()});
    EXPECT_EQ(names(), "Anna,Bert,Cleo");
    EXPECT_EQ(db->Prepare("SELECT name FROM people WHERE weight = ?")->SelectSQL({80})->StringAt(0), "Bert");
    db->Close();
    EXPECT_EQ(errorOf([&] { insert->ExecuteSQL({"Dora", 1}); }), MySQLDatabase::kNotConnected);
}

TEST_F(MySQLStatements, CountsItsExchangesWithTheServer)
{
    const qint64 before = db->RoundTrips();
    db->ExecuteSQL("UPDATE people SET weight = 1");
    db->ExecuteSQL("UPDATE people SET weight = ?", {2});
    db->ExecuteSQL("");
    EXPECT_EQ(db->RoundTrips() - before, 3);
}

// The plan of a walk along an index is asked once, until the connection changes a table's definition or closes; one
// that sorts every row each time, as an index may be on its way.
TEST_F(MySQLStatements, KeepsThePlanOfAWalkAlongAnIndexForTheSession)
{
    for (const char* name : {"Bert", "Cleo", "Dora", "Emil"})
        db->AddRow("people", {{"name", name}});
    const QString byName = "SELECT id FROM people ORDER BY name LIMIT 2";
    const QString byWeight = "SELECT id FROM people ORDER BY weight LIMIT 2";
    int plans = 0;
    db->BeforeStatement = [&](const QString& sql) { plans += sql.startsWith("EXPLAIN ") ? 1 : 0; };
    // How many plans three asks of `query` take, each of which answers `sorts`.
    const auto plansOf = [&](const QString& query, bool sorts) {
        plans = 0;
        for (int time = 0; time < 3; ++time)
            EXPECT_EQ(db->SortsEveryRowAlongItsIndexes(query), sorts) << query.toStdString();
        return plans;
    };
    EXPECT_EQ(plansOf(byName, false), 1);
    EXPECT_EQ(plansOf(byWeight, true), 3);
    db->ExecuteSQL("UPDATE people SET weight = 1");
    EXPECT_EQ(plansOf(byName, false), 0);
    // Without its index, the walk sorts every row: it is asked again once that index is gone.
    db->ExecuteSQL("ALTER TABLE people DROP INDEX people_name");
    EXPECT_EQ(plansOf(byName, true), 3);
    db->ExecuteSQL("CREATE INDEX people_weight ON people (weight)");
    EXPECT_EQ(plansOf(byWeight, false), 1);
    db->BeforeStatement = nullptr;
    db->Close();
    db->Connect();
    db->BeforeStatement = [&](const QString& sql) { plans += sql.startsWith("EXPLAIN ") ? 1 : 0; };
    EXPECT_EQ(plansOf(byWeight, false), 1);
    db->BeforeStatement = nullptr;
}

TEST_F(MySQLStatements, HandsOverRowsOneByOne)
{
    for (const char* name : {"Bert", "Cleo", "Dora"})
        db->AddRow("people", {{"name", name}});
    QStringList seen;
    db->ForEachRow("SELECT name FROM people WHERE id > ? ORDER BY id", {0}, [&](const RowSet& row) {
        EXPECT_EQ(row.RowCount(), 1);
        seen << row.StringAt(0);
    });
    db->ForEachRow("SELECT name FROM people ORDER BY id", {}, [&](const RowSet& row) { seen << row.StringAt(0); });
    EXPECT_EQ(seen.join(","), "Anna,Bert,Cleo,Dora,Anna,Bert,Cleo,Dora");
}

TEST(MySQLDialects, DifferWhereTheServersDo)
{
    const auto& mysql = MySQLDialect::ForServerVersion("8.0.36");
    const auto& maria = MySQLDialect::ForServerVersion("10.11.19-MariaDB-0+deb12u1");
    EXPECT_FALSE(mysql.isMariaDB());
    EXPECT_TRUE(maria.isMariaDB());
    EXPECT_EQ(mysql.collation(), "utf8mb4_0900_as_ci");
    EXPECT_EQ(mysql.textDefault("\xc3\xa4"), "(_utf8mb4 X'c3a4')");
    EXPECT_EQ(maria.textDefault("\xc3\xa4"), "(CONVERT(X'c3a4' USING utf8mb4))");
    EXPECT_EQ(mysql.serverIdentity(), "@@server_uuid");
    EXPECT_EQ(mysql.upsertTail({"`a`", "`b`"}),
              "AS incoming ON DUPLICATE KEY UPDATE `a`=incoming.`a`,`b`=incoming.`b`");
    EXPECT_EQ(maria.upsertTail({"`a`"}), "ON DUPLICATE KEY UPDATE `a`=VALUES(`a`)");
    EXPECT_EQ(mysql.likePattern(R"(%a\b%)"), R"(%a\b%)");
}

// The MariaDB forms are what the server takes, with the session as the program sets it up.
TEST_F(MySQLStatements, TheMariaDBFormsRunAsMeant)
{
    const MySQLDialect& dialect = db->Dialect();
    db->ExecuteSQL("SET SESSION sql_mode=CONCAT_WS(',',NULLIF(@@SESSION.sql_mode,''),'NO_BACKSLASH_ESCAPES')");
    const QString text = "ä'\\b";
    db->ExecuteSQL("ALTER TABLE people ADD COLUMN remark LONGTEXT DEFAULT " + dialect.textDefault(text.toUtf8()));
    db->AddRow("people", {{"name", "Bert"}});
    EXPECT_EQ(db->SelectValue("SELECT remark FROM people WHERE name = 'Bert'").StringValue(), text);

    db->ExecuteSQL("INSERT INTO people (id, name) VALUES (1, 'Anne') " + dialect.upsertTail({"`name`"}));
    EXPECT_EQ(names(), "Anne,Bert");

    db->ExecuteSQL("UPDATE people SET notes = 'C:\\temp' WHERE name = 'Bert'");
    EXPECT_EQ(db->SelectValue("SELECT name FROM people WHERE notes LIKE '" + dialect.likePattern("%:\\t%") + "'")
                  .StringValue(),
              "Bert");
    EXPECT_FALSE(db->SelectValue("SELECT " + dialect.serverIdentity()).StringValue().isEmpty());
}

// A long read goes on a session of its own, opened with this one's login and set up by the same statements, and its
// rows come in pages while this connection goes on with its own statements. It sees what was committed when it began,
// not what this connection's open transaction holds.
TEST_F(MySQLStatements, ReadsInBackgroundOnASessionSetUpAsThisOne)
{
    db->ExecuteSQL("INSERT INTO people (name) SELECT CONCAT('person ', seq) FROM seq_1_to_20000");
    db->SetUpSession("SET @mark = 'set up'");
    ASSERT_TRUE(db->ReadsInBackground());
    Transaction transaction(*db);
    db->ExecuteSQL("INSERT INTO people (name) VALUES ('not yet committed')");
    const auto pages = db->SelectInBackground("SELECT name, @mark AS mark FROM people ORDER BY id DESC");
    EXPECT_EQ(db->SelectValue("SELECT count(*) FROM people").IntegerValue(), 20'002);
    std::vector<Ref<RowSet>> taken = pages->TakeNext();
    ASSERT_FALSE(taken.empty());
    while (!pages->AtEnd()) {
        const auto next = pages->TakeNext();
        taken.insert(taken.end(), next.begin(), next.end());
    }
    QStringList names, marks;
    for (const auto& page : taken) {
        for (const RowSet& row : *page) {
            names << row.StringAt(0);
            marks << row.StringAt(1);
        }
    }
    ASSERT_EQ(names.size(), 20'001);
    EXPECT_EQ(names.first(), "person 20000");
    EXPECT_EQ(names.last(), "Anna");
    EXPECT_GT(taken.size(), 3u);
    EXPECT_EQ(marks.removeAll("set up"), 20'001);
    EXPECT_TRUE(pages->TakeArrived().empty());
}

// A reader tells its taker once it has ended, so that a list that looks for pages now and then takes the last ones at
// once: by then every row is there and the read is at its end; a failure is told too, and one that asks after the end
// is told at once. Each is told once.
TEST_F(MySQLStatements, AReadInBackgroundTellsItsTakerOnceItHasEnded)
{
    for (const QString statement : {"SELECT name, SLEEP(0.2) FROM people WHERE id = 1", "SELECT nothing FROM people"}) {
        SCOPED_TRACE(statement.toStdString());
        std::promise<void> told;
        int tellings = 0;
        const auto pages = db->SelectInBackground(statement);
        pages->CallWhenRead([&] {
            if (++tellings == 1)
                told.set_value();
        });
        ASSERT_EQ(told.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
        if (statement.contains("nothing")) {
            EXPECT_EQ(errorOf([&] { pages->TakeArrived(); }), 1054);
        } else {
            const auto taken = pages->TakeArrived();
            ASSERT_EQ(taken.size(), 1u);
            EXPECT_EQ(taken.front()->StringAt(0), "Anna");
        }
        EXPECT_TRUE(pages->AtEnd());
        bool toldAtOnce = false;
        pages->CallWhenRead([&] { toldAtOnce = true; });
        EXPECT_TRUE(toldAtOnce);
        EXPECT_EQ(tellings, 1);
    }
}

// The rows of a long read, let go of on this thread as they are taken, go back to the system once the reader is let
// go of, though the allocator keeps the free top of its heaps for the next large document: they lie in the reader's
// own part of the heap, whose top no trim of the whole heap gives back. With or without a sort of the reader's own.
TEST_F(MySQLStatements, TheRowsOfALongReadGoBackToTheSystemOnceItIsLetGoOf)
{
    freeMemory::keepForReuse();
    db->ExecuteSQL("INSERT INTO people (name) SELECT CONCAT('person ', seq, ' of a long list') FROM seq_1_to_300000");
    constexpr size_t kRead = 8 << 20;
    constexpr size_t kLeftOver = 4 << 20;
    for (const bool arranged : {false, true}) {
        SCOPED_TRACE(arranged ? "put in order by the reader" : "in the server's order");
        const size_t before = support::residentBytes();
        qint64 rows = 0;
        {
            const QString statement = "SELECT id, name FROM people";
            const auto pages = arranged ? db->SelectArrangedInBackground(statement, std::make_shared<LargestFirst>())
                                        : db->SelectInBackground(statement);
            // All kept until the reader has ended, as pages wait for a window that is slower than the reader.
            std::vector<Ref<RowSet>> taken;
            while (!pages->AtEnd())
                for (Ref<RowSet>& page : pages->TakeNext()) {
                    rows += page->RowCount();
                    taken.push_back(std::move(page));
                }
            if (support::kFreedMemoryGoesBack) {
                ASSERT_GT(support::residentBytes(), before + kRead);
            }
        }
        EXPECT_EQ(rows, 300'001);
        // Where that cannot be measured, the rows are still read and let go of, for the sanitizer to watch.
        if (support::kFreedMemoryGoesBack) {
            EXPECT_LT(support::residentBytes(), before + kLeftOver);
        }
    }
}

namespace {

// People whose weight is a key with many ties (seq % 97) and whose notes make each row some 200 bytes.
void addWeighedPeople(Database& db, int count)
{
    db.ExecuteSQL("INSERT INTO people (name, notes, weight) SELECT CONCAT('person ', seq), REPEAT(CHAR(65 + seq % 26), "
                  "200), seq % 97 FROM seq_1_to_" +
                  QString::number(count));
}

const QString kWeighed = "SELECT FLOOR(weight), id, name, notes FROM people";

// The rows (id, a digest of the notes) that the taker ends up with, each page that gives the rows from one on again in
// their places.
using Taken = std::vector<std::pair<qint64, size_t>>;
void takeInto(Taken& taken, const std::vector<Ref<RowSet>>& pages, bool* replaced = nullptr)
{
    for (const Ref<RowSet>& page : pages) {
        if (page->ReplacesFrom() >= 0) {
            ASSERT_LE(page->ReplacesFrom(), qint64(taken.size()));
            taken.resize(size_t(page->ReplacesFrom()));
            if (replaced)
                *replaced = true;
        }
        for (const RowSet& row : *page)
            taken.emplace_back(row.IntegerAt(1), qHash(row.StringAt(3)));
    }
}

// The rows of a read of the statement as a whole, put in order by the reader.
Taken wholeRead(Database& db)
{
    Taken taken;
    takeInto(taken,
             db.SelectArrangedInBackground(kWeighed + " ORDER BY id", std::make_shared<LargestFirst>())->TakeRest());
    return taken;
}

// Where a test holds the reader, in the first arrangement it makes, until it lets go of it.
struct Hold {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool letGo = false;

    void waitUntilHolding()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return holding; });
    }
    void release()
    {
        const std::lock_guard lock(mutex);
        letGo = true;
        changed.notify_all();
    }
    void holdHere()
    {
        std::unique_lock lock(mutex);
        holding = true;
        changed.notify_all();
        changed.wait(lock, [this] { return letGo; });
    }
};

// Holds at its first row, or at its first comparison, when the reader has read every row.
class Held : public LargestFirst {
public:
    enum class At { firstRow, firstComparison };
    Held(std::shared_ptr<Hold> hold, At at) : m_hold(std::move(hold)), m_at(at) {}
    void add(const RowSet& row) override
    {
        if (m_at == At::firstRow)
            m_hold->holdHere();
        LargestFirst::add(row);
    }
    int compare(qsizetype first, qsizetype second) const override
    {
        if (m_at == At::firstComparison)
            m_hold->holdHere();
        return LargestFirst::compare(first, second);
    }

private:
    std::shared_ptr<Hold> m_hold;
    At m_at;
};

// An arranged read of the records of kWeighed by their ids, each arrangement made by `arrangement`.
Ref<RowPages> readByIds(Database& db, const std::function<std::shared_ptr<RowArrangement>()>& arrangement,
                        std::shared_ptr<const sql::KeptRecords> kept = {})
{
    return db.SelectArrangedRecordsInBackground(kWeighed + " ORDER BY id", arrangement, 1, kWeighed + " WHERE id IN",
                                                {}, std::move(kept));
}

// An arranged read of the records of kWeighed by their ids whose first arrangement holds as `at` says; `made` counts
// the arrangements.
Ref<RowPages> readHeld(Database& db, const std::shared_ptr<Hold>& hold, Held::At at, std::atomic<int>& made)
{
    return readByIds(db, [&made, hold, at]() -> std::shared_ptr<RowArrangement> {
        if (made++ == 0)
            return std::make_shared<Held>(hold, at);
        return std::make_shared<LargestFirst>();
    });
}

// Lets `change` be made once every row is read, as it sorts them.
class Changing : public LargestFirst {
public:
    explicit Changing(std::function<void()> change) : m_change(std::move(change)) {}
    int compare(qsizetype first, qsizetype second) const override
    {
        std::call_once(m_changed, m_change);
        return LargestFirst::compare(first, second);
    }

private:
    std::function<void()> m_change;
    mutable std::once_flag m_changed;
};

// What the process holds: its resident memory, or where the sanitizer's allocator keeps freed memory aside, the heap's
// bytes in use. There the resident memory grows with every page let go of, and by as little as what the tests before
// left free gives room for: a whole read of the same rows grew it by 400 MB in a run of its own and by 54 MB after the
// tests before it.
size_t held()
{
    return support::kFreedMemoryGoesBack ? support::residentBytes() : support::heapBytesInUse();
}

// The most that the process held beyond what it held before, while the taker let go of each page as it came, as a
// list that takes the rows into its own does.
size_t mostHeldBy(const std::function<Ref<RowPages>()>& read, Taken& taken)
{
    const size_t before = held();
    std::atomic<size_t> most = before;
    std::atomic<bool> reading = true;
    std::thread sampler([&] {
        while (reading) {
            most = std::max(most.load(), held());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    {
        const auto pages = read();
        while (!pages->AtEnd())
            takeInto(taken, pages->TakeNext());
    }
    reading = false;
    sampler.join();
    return most - before;
}

} // namespace

// A long read of records in an order of the reader's own holds only a few pages of rows at a time, where a read of
// every row holds them all until the last is read, and gives the same rows in the same order, ties in the order read.
TEST_F(MySQLStatements, AnArrangedReadOfRecordsHoldsAFewPagesAtATimeAndGivesTheRowsOfAWholeRead)
{
    addWeighedPeople(*db, 300'000);
    Taken whole, byIds;
    const size_t heldByTheWholeRead = mostHeldBy(
        [&] { return db->SelectArrangedInBackground(kWeighed + " ORDER BY id", std::make_shared<LargestFirst>()); },
        whole);
    const size_t heldByIds =
        mostHeldBy([&] { return readByIds(*db, [] { return std::make_shared<LargestFirst>(); }); }, byIds);
    ASSERT_EQ(whole.size(), 300'001u);
    EXPECT_TRUE(byIds == whole);
    EXPECT_TRUE(std::ranges::all_of(byIds, [](const auto& row) {
        return row.first == 1 || row.second == qHash(QString(200, QChar(char16_t(u'A' + (row.first - 1) % 26))));
    }));
    EXPECT_LT(heldByIds, heldByTheWholeRead / 3) << heldByIds << " against " << heldByTheWholeRead;
}

// Where another session changes the records between the read of their order and that of their rows by their ids, the
// rows are read again whole, in place of those handed on: the taker ends with the rows of a fresh read, whether the
// change is found before the first page or after some were handed on.
TEST_F(MySQLStatements, AnArrangedReadOfRecordsChangedMeanwhileEndsAsAFreshReadWould)
{
    addWeighedPeople(*db, 100'000);
    struct Case {
        const char* what;
        bool beforeTheFirstPage;
    };
    for (const Case& each : {Case{"the first record moved last, before the first page", true},
                             Case{"a late record moved first and another deleted, after pages", false}}) {
        SCOPED_TRACE(each.what);
        const Taken before = wholeRead(*db);
        // The first arrangement holds at its first comparison, the order of every row read, until let go of.
        const auto hold = std::make_shared<Hold>();
        std::atomic<int> made = 0;
        const auto pages = readHeld(*db, hold, Held::At::firstComparison, made);
        Taken taken;
        bool replaced = false;
        if (each.beforeTheFirstPage) {
            hold->waitUntilHolding();
            db->ExecuteSQL("UPDATE people SET weight = -1 WHERE id = ?", {before.front().first});
            hold->release();
        } else {
            hold->release();
            takeInto(taken, pages->TakeNext());
            ASSERT_FALSE(taken.empty());
            db->ExecuteSQL("UPDATE people SET weight = 1000 WHERE id = ?", {before[before.size() - 2].first});
            db->ExecuteSQL("DELETE FROM people WHERE id = ?", {before[before.size() / 2].first});
        }
        while (!pages->AtEnd())
            takeInto(taken, pages->TakeNext(), &replaced);
        EXPECT_EQ(made, 2);
        EXPECT_EQ(replaced, !each.beforeTheFirstPage);
        const Taken fresh = wholeRead(*db);
        EXPECT_FALSE(fresh == before);
        EXPECT_TRUE(taken == fresh);
    }
}

// Only a row read again that differs from the row read first, cell for cell and in the kind of each cell, has the
// records' order read again: an empty note where there was none does, a name changed and changed back before its second
// read does not, and the rows are then those of the first read. A record deleted between is left out, the others keep
// their places. The rows handed on that the order read again gives in their places are passed over, also past a record
// found gone among them; they come again only from a record that moved before them on. The changed row of a record
// whose row the taker keeps as it is (as a list keeps a record saved in it) comes in its place, where the same change
// to another record has the order read again.
TEST_F(MySQLStatements, AnArrangedReadOfRecordsReadsTheirOrderAgainOnlyWhereARowReadAgainDiffers)
{
    addWeighedPeople(*db, 10'000);
    db->ExecuteSQL("UPDATE people SET notes = NULL WHERE id = 7");
    enum class Ends { asReadFirst, asAFreshRead, withTheKeptRowInItsPlace };
    struct Case {
        const char* what;
        QStringList changes;
        QList<qint64> kept;
        bool readAgain;
        bool replaced; // rows handed on come again
        Ends ends;
    };
    const QString moved = "UPDATE people SET weight = 1000, notes = 'moved' WHERE id = 12";
    for (const Case& each : {
             Case{"no note to an empty one",
                  {"UPDATE people SET notes = '' WHERE id = 7"},
                  {},
                  true,
                  false,
                  Ends::asAFreshRead},
             Case{"a name changed and back",
                  {"UPDATE people SET name = 'x' WHERE id = 9", "UPDATE people SET name = 'person 8' WHERE id = 9"},
                  {},
                  false,
                  false,
                  Ends::asReadFirst},
             Case{"two records deleted",
                  {"DELETE FROM people WHERE id = 9", "DELETE FROM people WHERE id = 9000"},
                  {},
                  false,
                  false,
                  Ends::asAFreshRead},
             Case{"one of the first records deleted and a late note changed",
                  {"DELETE FROM people WHERE id = 96", "UPDATE people SET notes = 'late' WHERE id = 8"},
                  {},
                  true,
                  false,
                  Ends::asAFreshRead},
             Case{"a kept record moved", {moved}, {12}, false, false, Ends::withTheKeptRowInItsPlace},
             Case{"another record moved", {moved}, {13}, true, true, Ends::asAFreshRead},
         }) {
        SCOPED_TRACE(each.what);
        const Taken before = wholeRead(*db);
        const auto elsewhere = scratch().connect();
        // The first arrangement lets another session make the changes once every row is read, as it sorts them.
        const auto kept = std::make_shared<sql::KeptRecords>();
        for (const qint64 id : each.kept)
            kept->add(id);
        int made = 0;
        Taken taken;
        bool replaced = false;
        {
            const auto pages = readByIds(
                *db,
                [&]() -> std::shared_ptr<RowArrangement> {
                    if (made++ > 0)
                        return std::make_shared<LargestFirst>();
                    return std::make_shared<Changing>([&] {
                        for (const QString& change : each.changes)
                            elsewhere->ExecuteSQL(change);
                    });
                },
                kept);
            while (!pages->AtEnd())
                takeInto(taken, pages->TakeNext(), &replaced);
        }
        EXPECT_EQ(made, each.readAgain ? 2 : 1);
        Taken expected = each.ends == Ends::asAFreshRead ? wholeRead(*db) : before;
        if (each.ends == Ends::withTheKeptRowInItsPlace)
            std::ranges::find(expected, 12, &Taken::value_type::first)->second = qHash(QString("moved"));
        EXPECT_EQ(replaced, each.replaced);
        EXPECT_TRUE(taken == expected);
        EXPECT_TRUE(std::ranges::any_of(taken, [](const auto& row) { return row.first == 7; }));
        db->ExecuteSQL("UPDATE people SET weight = 12 % 97, notes = REPEAT(CHAR(65 + 11 % 26), 200) WHERE id = 12");
        db->ExecuteSQL("UPDATE people SET notes = REPEAT(CHAR(65 + 8 % 26), 200) WHERE id = 8");
    }
}

// Where another session changes a record late in the order between the read of the order and that of the rows, the
// order is read again and the rows from there on: the read holds a few pages of rows at a time as an undisturbed one
// does, where reading every row again held them all. Where the records change each time their order is read, the rows
// are read whole at last, so that the read ends. Either way the taker ends with the rows of a fresh read.
TEST_F(MySQLStatements, AnArrangedReadOfRecordsChangedMeanwhileHoldsAFewPagesAndEndsHoweverOftenTheyChange)
{
    addWeighedPeople(*db, 300'000);
    const auto elsewhere = scratch().connect();
    // The last record of the order, whose weight is 0.
    const auto changeTheLast = [&](int time) {
        elsewhere->ExecuteSQL("UPDATE people SET notes = ? WHERE id = 97", {QString("changed %1").arg(time)});
    };
    Taken undisturbed, changedOnce;
    const size_t heldUndisturbed =
        mostHeldBy([&] { return readByIds(*db, [] { return std::make_shared<LargestFirst>(); }); }, undisturbed);
    int made = 0;
    const size_t heldChangedOnce = mostHeldBy(
        [&] {
            return readByIds(*db, [&]() -> std::shared_ptr<RowArrangement> {
                if (made++ > 0)
                    return std::make_shared<LargestFirst>();
                return std::make_shared<Changing>([&] { changeTheLast(1); });
            });
        },
        changedOnce);
    EXPECT_EQ(made, 2);
    EXPECT_FALSE(changedOnce == undisturbed);
    EXPECT_TRUE(changedOnce == wholeRead(*db));
    EXPECT_LT(heldChangedOnce, heldUndisturbed * 3 / 2 + (8 << 20))
        << heldChangedOnce << " against " << heldUndisturbed;

    made = 0;
    Taken changedEachTime;
    {
        const auto pages = readByIds(*db, [&]() -> std::shared_ptr<RowArrangement> {
            // The last, of every row, is not changed under.
            const int time = ++made;
            if (time > 3)
                return std::make_shared<LargestFirst>();
            return std::make_shared<Changing>([&, time] { changeTheLast(time + 1); });
        });
        while (!pages->AtEnd())
            takeInto(changedEachTime, pages->TakeNext());
    }
    EXPECT_EQ(made, 4);
    EXPECT_TRUE(changedEachTime == wholeRead(*db));
}

// A session of the reader that the server or the network drops while it reads the rows again by their ids is opened
// again, and the reading goes on from the part it was at: the taker gets every row, as from a read undisturbed; one
// dropped while it reads their order reads that again from the start. Where no new session comes either, as for an
// account taken away meanwhile, the failure of the dropped one comes to the taker once the rows before it are taken.
TEST_F(MySQLStatements, AnArrangedReadOfRecordsWhoseSessionIsDroppedGoesOnOnANewOne)
{
    addWeighedPeople(*db, 100'000);
    const Taken whole = wholeRead(*db);
    const auto killReader = [&](Database& reading) {
        const QString own = QString("%1, %2")
                                .arg(db->SelectValue("SELECT CONNECTION_ID()").IntegerValue())
                                .arg(reading.SelectValue("SELECT CONNECTION_ID()").IntegerValue());
        // With the sessions that earlier readers left for the next.
        const auto readers = db->SelectSQL("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" +
                                           scratch().name() + "' AND ID NOT IN (" + own + ")");
        ASSERT_GE(readers->RowCount(), 1);
        for (const RowSet& reader : *readers)
            db->ExecuteSQL(QString("KILL CONNECTION %1").arg(reader.IntegerAt(0)));
    };
    {
        SCOPED_TRACE("dropped while the order is read");
        // The first arrangement holds at its first row until the session has been killed.
        const auto hold = std::make_shared<Hold>();
        std::atomic<int> made = 0;
        const auto pages = readHeld(*db, hold, Held::At::firstRow, made);
        hold->waitUntilHolding();
        killReader(*db);
        hold->release();
        Taken taken;
        while (!pages->AtEnd())
            takeInto(taken, pages->TakeNext());
        EXPECT_EQ(made, 2);
        EXPECT_TRUE(taken == whole);
    }
    const QString account = "'reader_" + scratch().name() + "'@'%'";
    db->ExecuteSQL("CREATE USER " + account + " IDENTIFIED BY 'read'");
    db->ExecuteSQL("GRANT ALL ON `" + scratch().name() + "`.* TO " + account);
    const auto dropAccount = qScopeGuard([&] { db->ExecuteSQL("DROP USER IF EXISTS " + account); });
    for (const bool comesBack : {true, false}) {
        SCOPED_TRACE(comesBack ? "a new session comes" : "no new session comes");
        Ref<MySQLDatabase> reading = db;
        if (!comesBack) {
            reading = makeRef<MySQLDatabase>();
            reading->Host = server().host;
            reading->Port = server().port;
            reading->UserName = account.section(u'\'', 1, 1);
            reading->Password = "read";
            reading->DatabaseName = scratch().name();
            reading->Connect();
        }
        int made = 0;
        const auto pages = reading->SelectArrangedRecordsInBackground(
            kWeighed + " ORDER BY id",
            [&] {
                ++made;
                return std::make_shared<LargestFirst>();
            },
            1, kWeighed + " WHERE id IN");
        // The first page is read by its ids; the reader then waits, a few pages ahead, for the taker.
        Taken taken;
        takeInto(taken, pages->TakeNext());
        ASSERT_FALSE(taken.empty());
        ASSERT_LT(taken.size(), whole.size());
        if (!comesBack)
            db->ExecuteSQL("DROP USER " + account);
        ASSERT_NO_FATAL_FAILURE(killReader(*reading));
        if (comesBack) {
            while (!pages->AtEnd())
                takeInto(taken, pages->TakeNext());
            EXPECT_EQ(made, 1);
            EXPECT_TRUE(taken == whole);
            continue;
        }
        try {
            while (!pages->AtEnd())
                takeInto(taken, pages->TakeNext());
            ADD_FAILURE() << "the read ended without its session";
        } catch (const DatabaseException& error) {
            constexpr qint64 kKilledByTheServer = 1927;
            EXPECT_TRUE(error.ErrorNumber == MySQLDatabase::kLostConnection ||
                        error.ErrorNumber == MySQLDatabase::kNotConnected || error.ErrorNumber == kKilledByTheServer)
                << error.ErrorNumber << " " << error.Message.toStdString();
            EXPECT_LT(taken.size(), whole.size());
            EXPECT_TRUE(std::equal(taken.begin(), taken.end(), whole.begin()));
        }
    }
}

// A statement with values is read as a prepared one, whose cells of some columns come in other kinds than those of a
// plain statement: the rows read again by their ids come as the first did, and are not read whole again for it.
TEST_F(MySQLStatements, AnArrangedReadOfRecordsWithValuesReadsThemWholeOnlyOnce)
{
    db->ExecuteSQL("CREATE TABLE counted (id BIGINT AUTO_INCREMENT PRIMARY KEY, grade INT, whole DECIMAL(10,0), "
                   "part FLOAT, made DATETIME)");
    db->ExecuteSQL("INSERT INTO counted (grade, whole, part, made) SELECT seq % 7, seq, seq / 3, "
                   "DATE_ADD('2001-02-03 04:05:06', INTERVAL seq MINUTE) FROM seq_1_to_5000");
    const QString columns = "SELECT grade, id, whole, part, made FROM counted";
    const auto cellsOf = [](const std::vector<Ref<RowSet>>& pages) {
        std::vector<QVariantList> rows;
        for (const Ref<RowSet>& page : pages)
            for (const RowSet& row : *page)
                rows.push_back({row.IntegerAt(1), row.ColumnAt(2).Value(), row.ColumnAt(3).Value(), row.StringAt(4)});
        return rows;
    };
    const QString statement = columns + " WHERE id > ? ORDER BY id";
    int made = 0;
    const auto arrangement = [&] {
        ++made;
        return std::make_shared<LargestFirst>();
    };
    const auto byIds = cellsOf(
        db->SelectArrangedRecordsInBackground(statement, arrangement, 1, columns + " WHERE id IN", {10})->TakeRest());
    EXPECT_EQ(made, 1);
    ASSERT_EQ(byIds.size(), 4990u);
    EXPECT_TRUE(byIds ==
                cellsOf(db->SelectArrangedInBackground(statement, std::make_shared<LargestFirst>(), {10})->TakeRest()));
}

// A failure of the read comes to the taker, once the rows before it are taken. A reader that is dropped before its end
// ends its statement on the server too, whether that still works towards its first row or sends rows without end.
TEST_F(MySQLStatements, AReadInBackgroundSaysWhyItFailedAndEndsOnTheServerOnceDropped)
{
    const auto failing = db->SelectInBackground("SELECT nothing FROM people");
    EXPECT_EQ(errorOf([&] { failing->TakeRest(); }), 1054);
    EXPECT_TRUE(failing->AtEnd());

    db->ExecuteSQL("INSERT INTO people (name) SELECT CONCAT('person ', seq) FROM seq_1_to_2000");
    const auto runs = [&](const QString& statement) {
        return db->SelectValue("SELECT count(*) FROM information_schema.PROCESSLIST WHERE DB = ? AND INFO = ?",
                               {scratch().name(), statement})
                   .IntegerValue() > 0;
    };
    const auto endsOnceDropped = [&](const QString& statement, bool rowsFirst) {
        SCOPED_TRACE(statement.toStdString());
        auto pages = db->SelectInBackground(statement);
        if (rowsFirst) {
            EXPECT_FALSE(pages->TakeNext().empty());
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!runs(statement) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(runs(statement));
        pages.reset();
        while (runs(statement) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(runs(statement));
    };
    endsOnceDropped("SELECT 'endless read', a.name, b.name, c.name FROM people a, people b, people c", true);
    endsOnceDropped("SELECT 'long wait', SLEEP(60)", false);
    EXPECT_EQ(db->SelectValue("SELECT count(*) FROM people").IntegerValue(), 2001);
}

// The database of a test whose process ends while a read runs, and whether that read's statement still runs there.
struct Exiting {
    MySQLDatabase* db = nullptr;
    QString name;
};
Exiting& exiting()
{
    static auto* const test = new Exiting;
    return *test;
}
bool theReadAtTheExitRuns()
{
    return exiting()
               .db
               ->SelectValue("SELECT count(*) FROM information_schema.PROCESSLIST WHERE DB = ? AND INFO LIKE ?",
                             {exiting().name, "SELECT 'at the exit'%"})
               .IntegerValue() > 0;
}

// A read still under way on the server at the program's exit, one that no one waited for nor let go of, is ended there
// and its thread joined by the time that what was made before it goes: the statement runs no more when the exit
// handlers made before the reader run, where the reader's thread still waited for it.
TEST_F(MySQLStatements, AReadUnderWayAtTheExitEndsOnTheServerBeforeWhatWasMadeBeforeIt)
{
    // A process of its own, in which no reader has begun before this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    exiting() = {&*db, scratch().name()};
    const auto exitDuringARead = [this] {
        std::atexit([] { std::_Exit(theReadAtTheExitRuns() ? 2 : 0); });
        const auto pages = db->SelectInBackground("SELECT 'at the exit', SLEEP(60)");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!theReadAtTheExitRuns() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::exit(theReadAtTheExitRuns() ? 1 : 3);
    };
    EXPECT_EXIT(exitDuringARead(), testing::ExitedWithCode(0), "");
}

// The server's collation for the user's language is taken where it orders that language's letters as the program
// does, ties included: the default one for a language that keeps the Unicode default order, none where the server
// orders otherwise (Hungarian's doubled letter groups, Turkish dotted I) or has no collation for it. Names ordered by
// it come as the program orders them, with Å, Ä and Ö after Z in Swedish.
TEST_F(MySQLStatements, OrdersTextInTheUsersLanguageOnlyWhereItsCollationAgrees)
{
    db->SetUpSession("SET NAMES utf8mb4 COLLATE " + db->Dialect().collation());
    const QString root = db->Dialect().collation();
    const std::vector<std::pair<const char*, QString>> cases = {
        {"sv_SE", "utf8mb4_uca1400_swedish_nopad_as_ci"},
        {"da_DK", "utf8mb4_uca1400_danish_nopad_as_ci"},
        {"cs_CZ", "utf8mb4_uca1400_czech_nopad_as_ci"},
        {"es_ES", "utf8mb4_uca1400_spanish_nopad_as_ci"},
        {"de_DE", root},
        {"en_US", root},
        {"hu_HU", ""},
        {"tr_TR", ""},
        {"ja_JP", ""},
    };
    for (const auto& [locale, collation] : cases)
        EXPECT_EQ(db->LanguageCollationOf(text::LanguageOrder(locale)), collation) << locale;

    const text::LanguageOrder swedish("sv_SE");
    QStringList names = {"Öberg",  "zorn", "Åkesson", "Ängel", "Adler", "örn",
                         "Zander", "åsa",  "Ceder",   "ärla",  "Éklund"};
    for (const QString& name : names)
        db->AddRow("people", {{"name", name}});
    const QString collation = db->LanguageCollationOf(swedish);
    QStringList stored = db->SelectValue("SELECT GROUP_CONCAT(name ORDER BY name COLLATE " + collation +
                                         ", id SEPARATOR ',') FROM people WHERE id > 1")
                             .StringValue()
                             .split(u',');
    std::ranges::stable_sort(names, [&](const QString& a, const QString& b) { return swedish.compare(a, b) < 0; });
    EXPECT_EQ(stored, names);
    EXPECT_EQ(stored.mid(stored.indexOf("zorn") + 1), (QStringList{"Åkesson", "åsa", "Ängel", "ärla", "Öberg", "örn"}));
}

// Whether a failure came of a server that no longer answers: a dropped session whose connection still answers did not,
// nor a failure of another kind; one whose connection gives no answer, nor the server to a new login, did, as a server
// that has stopped or a network gone silent, though it would answer later.
TEST_F(MySQLConnecting, TakesASessionThatGivesNoAnswerInTheTimeOfALoginAsLost)
{
    SilentLink link(server().port);
    const auto database = connectedThrough(link);
    const DatabaseException dropped("Lost connection to the server", MySQLDatabase::kLostConnection);
    EXPECT_FALSE(database->LostItsServer(dropped));
    EXPECT_FALSE(database->LostItsServer(DatabaseException("Table 'a' doesn't exist", 1146)));
    link.goSilent(30);
    EXPECT_TRUE(database->LostItsServer(dropped));
    database->Close();
    EXPECT_FALSE(database->LostItsServer(dropped));
}

// A statement that hears nothing from its server for a while is waited for as long as it takes where the server
// answers a new login; where it does not, as a server stopped or a network gone silent, the statement of the window's
// session and the reader's end with a failure that says so, as a lost connection, in place of waiting without end
// (the link here would speak again after 30 s and give the statements their answers), and the server is known to
// have stopped answering until a session is opened with it again.
TEST_F(MySQLConnecting, WaitsForAServerThatAnswersAndEndsTheWaitsForOneThatDoesNot)
{
    SilentLink link(server().port);
    const auto database = connectedThrough(link, 300);
    EXPECT_EQ(database->SelectValue("SELECT SLEEP(2) + 5").IntegerValue(), 5);
    EXPECT_FALSE(database->StoppedAnswering());

    const auto direct = unconnected();
    direct->Connect();
    const auto reader = database->SelectInBackground("SELECT SLEEP(3) + 7");
    const auto withValues = database->SelectInBackground("SELECT SLEEP(3) + ?", {8});
    // Once both wait for their answers.
    while (direct
               ->SelectValue("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = ? AND INFO LIKE "
                             "CONCAT('SELECT SLEEP(', '3)%')",
                             {scratch().name()})
               .IntegerValue() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    link.goSilent(30);
    for (const auto& pages : {reader, withValues}) {
        try {
            pages->TakeRest();
            ADD_FAILURE() << "the reader took rows of a server that gave no answer";
        } catch (const DatabaseException& failure) {
            EXPECT_TRUE(MySQLDatabase::DroppedTheSession(failure));
            EXPECT_THAT(failure.Message.toStdString(), HasSubstr("has given no answer"));
        }
    }
    try {
        database->SelectValue("SELECT 9");
        ADD_FAILURE() << "the statement was answered by a server that had gone silent";
    } catch (const DatabaseException& failure) {
        EXPECT_EQ(failure.ErrorNumber, MySQLDatabase::kLostConnection);
        EXPECT_THAT(failure.Message.toStdString(),
                    HasSubstr(QString("The server 127.0.0.1:%1 has given no answer").arg(link.port()).toStdString()));
    }
    EXPECT_TRUE(database->StoppedAnswering());
    EXPECT_TRUE(database->LostItsServer(DatabaseException("Lost connection", MySQLDatabase::kLostConnection)));
    EXPECT_THROW(database->SelectValue("SELECT 10"), DatabaseException);

    // The same server reached by another way was not the one that went silent.
    EXPECT_FALSE(direct->StoppedAnswering());
}

// A statement that rightly takes long has its server asked less often each time the server answers: the watch's
// logins come after 0.1, 0.3, 0.7, 1.5 and 3.1 s of silence here, where one came after each 0.1 s.
TEST_F(MySQLConnecting, AsksAboutALongStatementLessOftenWhileItsServerAnswers)
{
    SilentLink link(server().port);
    const auto database = connectedThrough(link, 100);
    const int before = link.connections();
    EXPECT_EQ(database->SelectValue("SELECT SLEEP(4) + 5").IntegerValue(), 5);
    EXPECT_GE(link.connections() - before, 2);
    EXPECT_LE(link.connections() - before, 6);
    EXPECT_FALSE(database->StoppedAnswering());
}

// The words of a wait cut off give how long the server has given no answer, in place of how long that wait lasted: a
// statement begun while the watch's login for another waited is cut off with the others, and the server had then been
// silent longer than that login may take.
TEST_F(MySQLConnecting, SaysHowLongTheServerHasGivenNoAnswer)
{
    SilentLink link(server().port);
    const auto first = connectedThrough(link, 300, 1);
    const auto second = connectedThrough(link, 300, 1);
    link.goSilent(30);
    const auto failureOf = [](const Ref<MySQLDatabase>& database, const QString& sql) {
        try {
            database->SelectValue(sql);
        } catch (const DatabaseException& failure) {
            return failure.Message;
        }
        return QString("answered");
    };
    QString firstFailure;
    std::thread firstWaits([&] { firstFailure = failureOf(first, "SELECT SLEEP(3)"); });
    // The watch logs in after 0.3 s and waits 1 s for that login.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const QString secondFailure = failureOf(second, "SELECT 2");
    firstWaits.join();
    static const QRegularExpression seconds("has given no answer for (\\d+) second(s?),");
    for (const QString& failure : {firstFailure, secondFailure}) {
        SCOPED_TRACE(failure.toStdString());
        const auto said = seconds.match(failure);
        ASSERT_TRUE(said.hasMatch());
        EXPECT_GE(said.captured(1).toInt(), 1);
        EXPECT_EQ(said.captured(1) == "1", said.captured(2).isEmpty());
    }
}

// The program's end gives up a login of the watch's that waits for its server, in place of lingering without a window
// until that login's time is up (15 s here; the process here ends in well under a second).
TEST_F(MySQLConnecting, EndsWithoutWaitingForTheWatchsLogin)
{
    // A process of its own, started afresh, since a fork would hold the watch of this one without its thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EXIT(
        {
            // Left to go on while the process ends, as the statement's session is.
            auto* link = new SilentLink(server().port);
            const auto database = connectedThrough(*link, 100, 15);
            link->slowLogins(30);
            std::thread([database] {
                try {
                    database->SelectValue("SELECT SLEEP(20)");
                } catch (const DatabaseException&) {
                }
            }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
}

// A server that is only slow to log in, as a loaded one, is not taken as silent while it answers the session: the
// watch's login waits as long as the session's own login may, and rows that come while it waits are an answer of their
// own, though the login then takes longer still.
TEST_F(MySQLConnecting, CutsOffNoSessionOfAServerThatIsSlowToLogIn)
{
    SilentLink link(server().port);
    const auto streaming = connectedThrough(link, 300, 1);
    const auto patient = connectedThrough(link, 300, 8);
    link.slowLogins(6);
    // A row each half second, each longer than what the server holds back before it sends.
    const auto rows =
        streaming->SelectSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8) "
                             "SELECT REPEAT('x', 100000), SLEEP(0.5) FROM n");
    EXPECT_EQ(rows->RowCount(), 8);
    EXPECT_EQ(patient->SelectValue("SELECT SLEEP(7) + 5").IntegerValue(), 5);
    EXPECT_FALSE(patient->StoppedAnswering());
    EXPECT_FALSE(streaming->StoppedAnswering());
    EXPECT_EQ(streaming->SelectValue("SELECT 3").IntegerValue(), 3);
}

// Where another session changes records once the first rows are handed on, and one of those not read yet with them,
// the order read again is held against the rows handed on, their cells too: a row handed on that changed, went or was
// put behind a new one, and one whose key stayed in a tie, comes again, and the taker ends with the rows of a fresh
// read.
TEST_F(MySQLStatements, AnArrangedReadOfRecordsChangedOnceRowsAreHandedOnGivesThoseThatChangedAgain)
{
    addWeighedPeople(*db, 100'000);
    const auto elsewhere = scratch().connect();
    struct Case {
        const char* what;
        QStringList changes; // of the records `first` and `handed` among the rows handed on, `late` and `later` not
    };
    const QString weightOfFirst = "(SELECT weight FROM (SELECT weight FROM people WHERE id = first) AS w)";
    for (const Case& each : {
             Case{"a row handed on changed",
                  {"UPDATE people SET notes = 'h' WHERE id = handed", "UPDATE people SET notes = 'l' WHERE id = late"}},
             Case{"a late record moved among them",
                  {"UPDATE people SET weight = " + weightOfFirst + ", notes = 'up' WHERE id = late"}},
             Case{"one put among them, one of them gone",
                  {"INSERT INTO people (name, notes, weight) VALUES ('new', 'n', " + weightOfFirst + ")",
                   "DELETE FROM people WHERE id = handed", "UPDATE people SET notes = 'l' WHERE id = later"}},
             Case{"the first changed within its tie",
                  {"UPDATE people SET name = 'zz' WHERE id = first", "UPDATE people SET notes = 'l' WHERE id = late"}},
         }) {
        SCOPED_TRACE(each.what);
        const Taken before = wholeRead(*db);
        const auto idAt = [&](size_t place) { return QString::number(before[place].first); };
        Taken taken;
        bool replaced = false;
        {
            const auto pages = readByIds(*db, [] { return std::make_shared<LargestFirst>(); });
            takeInto(taken, pages->TakeNext(), &replaced);
            ASSERT_GT(taken.size(), 10u);
            for (QString change : each.changes)
                elsewhere->ExecuteSQL(change.replace("first", idAt(0))
                                          .replace("handed", idAt(10))
                                          .replace("later", idAt(before.size() - 5000))
                                          .replace("late", idAt(before.size() - 1)));
            while (!pages->AtEnd())
                takeInto(taken, pages->TakeNext(), &replaced);
        }
        EXPECT_TRUE(replaced);
        EXPECT_TRUE(taken == wholeRead(*db));
    }
}
