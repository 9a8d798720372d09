#include "fixture.h"

#include "platform/base/thread.h"
#include "platform/sql/mysql_answer_watch.h"
#include "platform/sql/mysql_connection.h"
#include "platform/sql/mysql_database.h"
#include "support/base/event_loop.h"
#include "support/base/mysql_server.h"
#include "support/base/silent_link.h"

#include <gmock/gmock.h>

#include <QRandomGenerator>

#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds atMost = std::chrono::seconds(10))
{
    const auto until = Clock::now() + atMost;
    while (!done()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<Ref<RowSet>> wholeRead(const Ref<RowPages>& pages)
{
    std::vector<Ref<RowSet>> taken = pages->TakeRest();
    while (!pages->AtEnd()) {
        const auto next = pages->TakeNext();
        taken.insert(taken.end(), next.begin(), next.end());
    }
    return taken;
}

// The server's number of the session that read it, and the cipher of that session, read in background.
const QString kSessionOfTheReader =
    "SELECT CONNECTION_ID(), VARIABLE_VALUE, @mark FROM information_schema.SESSION_STATUS "
    "WHERE VARIABLE_NAME = 'Ssl_cipher'";

class ReaderSessions : public OnMySQLServer {
protected:
    // The window's session under test logs in as an account of the test's own, so that what the server counts of the
    // sessions of that login are those of its readers only, whatever else the server serves meanwhile.
    void SetUp() override
    {
        OnMySQLServer::SetUp();
        if (IsSkipped())
            return;
        watching = scratch().connect();
        // The server counts the logins of each account from here on.
        watching->ExecuteSQL("SET GLOBAL userstat = 1");
        const QString password = QString::number(QRandomGenerator::global()->generate64(), 36);
        watching->ExecuteSQL("CREATE USER " + account() + " IDENTIFIED BY '" + password + "' REQUIRE SSL");
        watching->ExecuteSQL("GRANT ALL ON `" + scratch().name() + "`.* TO " + account());
        db = makeRef<MySQLDatabase>();
        db->Host = server().host;
        db->Port = server().port;
        db->UserName = userName();
        db->Password = password;
        db->DatabaseName = scratch().name();
        db->Connect();
        db->SetUpSession("SET @mark = 'set up'");
    }

    void TearDown() override
    {
        if (watching)
            watching->ExecuteSQL("DROP USER IF EXISTS " + account());
    }

    QString userName() const { return "sessions_" + scratch().name(); }
    QString account() const { return "'" + userName() + "'@'%'"; }

    // How many sessions the server has opened for the login of `db` so far.
    qint64 logins() const
    {
        return watching
            ->SelectValue("SELECT TOTAL_CONNECTIONS FROM information_schema.USER_STATISTICS WHERE USER = ?",
                          {userName()})
            .IntegerValue();
    }

    // The session on the scratch database that runs `statement`, or 0. The server shows a prepared statement as it
    // was written, or with its values, here numbers, in the places of its `?` while it notes every statement, as it
    // does for a test beside this one. It shows the statement while it is being prepared too, after which the session
    // rests with none until it is run: that does not count as running it.
    qint64 sessionThatRuns(const QString& statement, const QVariantList& values = {}) const
    {
        QString withValues = statement;
        for (const QVariant& value : values)
            withValues.replace(withValues.indexOf(u'?'), 1, value.toString());
        return watching
            ->SelectValue("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = ? AND INFO IN (?, ?) "
                          "AND COMMAND <> 'Prepare'",
                          {scratch().name(), statement, withValues})
            .IntegerValue();
    }

    bool runs(const QString& statement) const { return sessionThatRuns(statement) != 0; }

    // The session that a read of `reading`'s in background ran on, once it has ended; it is encrypted and set up as
    // `reading` is.
    static qint64 sessionOfARead(Database& reading, const QVariantList& values = {})
    {
        const auto rows = values.isEmpty()
                              ? wholeRead(reading.SelectInBackground(kSessionOfTheReader))
                              : wholeRead(reading.SelectInBackground(kSessionOfTheReader + " AND ? = 1", values));
        EXPECT_EQ(rows.size(), 1u);
        if (rows.empty() || rows.front()->RowCount() != 1)
            return 0;
        const RowSet& row = *rows.front();
        EXPECT_FALSE(row.StringAt(1).isEmpty()) << "the session is not encrypted";
        EXPECT_EQ(row.StringAt(2), "set up");
        return row.IntegerAt(0);
    }

    // The sessions on the scratch database but those of `watching` and of `reading`'s own.
    std::set<qint64> readersOf(Database& reading) const
    {
        const QString own = QString("%1, %2")
                                .arg(watching->SelectValue("SELECT CONNECTION_ID()").IntegerValue())
                                .arg(reading.SelectValue("SELECT CONNECTION_ID()").IntegerValue());
        const auto sessions = watching->SelectSQL("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" +
                                                  scratch().name() + "' AND ID NOT IN (" + own + ")");
        std::set<qint64> ids;
        for (const RowSet& session : *sessions)
            ids.insert(session.IntegerAt(0));
        return ids;
    }

    Ref<MySQLDatabase> watching;
    Ref<MySQLDatabase> db;
};

} // namespace

// A search reads on the sessions that the reads before it left, each encrypted and set up as the window's session,
// with values as without; two reads at once each have one of their own, and the next two take those again.
TEST_F(ReaderSessions, ReadsInTurnOnTheSessionsOfEarlierReads)
{
    const qint64 first = sessionOfARead(*db);
    ASSERT_NE(first, 0);
    for (int read = 0; read < 4; ++read)
        EXPECT_EQ(sessionOfARead(*db, read % 2 ? QVariantList{1} : QVariantList{}), first);

    const auto twoAtOnce = [&] {
        const QString slow = "SELECT CONNECTION_ID(), SLEEP(0.3)";
        const auto longer = db->SelectInBackground(slow);
        EXPECT_TRUE(waitUntil([&] { return runs(slow); }));
        const qint64 beside = sessionOfARead(*db);
        const auto rows = wholeRead(longer);
        EXPECT_EQ(rows.size(), 1u);
        return std::set<qint64>{rows.empty() ? 0 : rows.front()->IntegerAt(0), beside};
    };
    const std::set<qint64> two = twoAtOnce();
    EXPECT_EQ(two.size(), 2u);
    EXPECT_TRUE(two.contains(first));
    EXPECT_EQ(twoAtOnce(), two);
}

// A kept session that the server closed while it waited, killed or after its time-out, is left for a new one, and the
// read comes whole, without a failure; also one with values, which is prepared on the session first.
TEST_F(ReaderSessions, AKeptSessionThatTheServerClosedIsReplacedWithoutAFailure)
{
    struct Case {
        const char* name;
        bool timedOut;
        QVariantList values;
    };
    for (const Case& closed : {Case{"killed", false, {}}, Case{"killed, with values", false, {1}},
                               Case{"timed out", true, {}}, Case{"timed out, with values", true, {1}}}) {
        SCOPED_TRACE(closed.name);
        auto reading = scratch().connect();
        reading->SetUpSession("SET @mark = 'set up'");
        if (closed.timedOut)
            reading->SetUpSession("SET SESSION wait_timeout = 1");
        const qint64 kept = sessionOfARead(*reading);
        ASSERT_NE(kept, 0);
        if (!closed.timedOut)
            watching->ExecuteSQL(QString("KILL CONNECTION %1").arg(kept));
        ASSERT_TRUE(waitUntil([&] { return !readersOf(*watching).contains(kept); }));
        qint64 replaced = 0;
        EXPECT_NO_THROW(replaced = sessionOfARead(*reading, closed.values));
        EXPECT_NE(replaced, 0);
        EXPECT_NE(replaced, kept);
    }
}

// A read cut off by the next one, while the server sorts for it or while it sends rows, is ended on the server over
// one session kept for that, and the next read runs on the session of the one cut off: after the first, no read opens a
// session of its own, and the server counts no new login of its account.
TEST_F(ReaderSessions, AReadCutOffByTheNextLeavesItsSessionToIt)
{
    watching->ExecuteSQL("CREATE TABLE many (n INT)");
    watching->ExecuteSQL("INSERT INTO many SELECT seq FROM seq_1_to_50000");
    const qint64 kept = sessionOfARead(*db);
    ASSERT_NE(kept, 0);
    qint64 before = 0;
    for (int read = 0; read < 6; ++read) {
        SCOPED_TRACE(read);
        // Waiting for the server's answer, with values and without; or taking rows, while the server sends more.
        const bool sending = read % 3 == 2;
        const QString statement = sending ? QString("SELECT %1, a.n FROM many a, many b").arg(read)
                                          : QString("SELECT 'cut off %1', SLEEP(60)").arg(read) +
                                                (read % 3 == 1 ? " FROM DUAL WHERE ? = 1" : "");
        const QVariantList values = read % 3 == 1 ? QVariantList{1} : QVariantList{};
        auto pages = db->SelectInBackground(statement, values);
        if (sending) {
            ASSERT_FALSE(pages->TakeNext().empty());
        }
        ASSERT_TRUE(waitUntil([&] { return sessionThatRuns(statement, values) != 0; }));
        EXPECT_EQ(sessionThatRuns(statement, values), kept);
        pages.reset();
        EXPECT_EQ(sessionOfARead(*db, read % 2 ? QVariantList{1} : QVariantList{}), kept);
        EXPECT_TRUE(waitUntil([&] { return sessionThatRuns(statement, values) == 0; }));
        // The first cut off opens the session that ends the statements: that, the window's and the readers' are open.
        if (read == 0) {
            before = logins();
            ASSERT_GE(before, 3);
        }
    }
    EXPECT_EQ(logins(), before);
    EXPECT_EQ(readersOf(*db).size(), 2u);
}

// A read cut off while its new session is still being set up starts no statement, and its session is kept only where
// its set-up came whole: a set-up statement that the end of the read's statement on the server breaks off leaves a
// session that is not set up as the readers' are. The next read is set up whole either way.
TEST_F(ReaderSessions, AReadCutOffWhileItsSessionIsSetUpStartsNoStatement)
{
    struct Case {
        const char* setUp;
        bool kept; // the end of the statement cuts the set-up's sleep short, or makes it fail
    };
    for (const Case& cutOff : {Case{"DO SLEEP(2)", true}, Case{"SET @slept = (SELECT SLEEP(2))", false}}) {
        SCOPED_TRACE(cutOff.setUp);
        auto reading = scratch().connect();
        reading->SetUpSession(cutOff.setUp);
        reading->SetUpSession("SET @mark = 'set up'");
        const QString statement = QString("SELECT 'never begun', SLEEP(60), '%1'").arg(cutOff.setUp);
        auto pages = reading->SelectInBackground(statement);
        qint64 settingUp = 0;
        ASSERT_TRUE(waitUntil([&] {
            settingUp = sessionThatRuns(cutOff.setUp);
            return settingUp != 0;
        }));
        pages.reset();
        ASSERT_TRUE(waitUntil([] { return !sql::stoppedServerReadsRemain(); }));
        EXPECT_TRUE(waitUntil([&] { return !runs(statement); }, std::chrono::seconds(2)));
        const qint64 next = sessionOfARead(*reading);
        EXPECT_NE(next, 0);
        EXPECT_EQ(next == settingUp, cutOff.kept);
    }
}

// A read stopped while its server gives no answer, as a network gone silent, still ends without it: the end of its
// statement goes unanswered, and its session is cut off and not kept, before the server is found silent.
TEST_F(ReaderSessions, AReadStoppedWhileTheServerIsSilentEndsPromptly)
{
    SilentLink link(server().port);
    auto through = makeRef<MySQLDatabase>();
    through->Host = "127.0.0.1";
    through->Port = link.port();
    through->UserName = server().user;
    through->Password = server().password;
    through->DatabaseName = scratch().name();
    through->ConnectTimeoutSeconds = 5;
    through->Connect();
    // The session that ends the statements is open before the link goes silent.
    {
        auto pages = through->SelectInBackground("SELECT 'first', SLEEP(60)");
        ASSERT_TRUE(waitUntil([&] { return runs("SELECT 'first', SLEEP(60)"); }));
    }
    ASSERT_TRUE(waitUntil([] { return !sql::stoppedServerReadsRemain(); }));
    const QString statement = "SELECT 'unanswered', SLEEP(60)";
    auto pages = through->SelectInBackground(statement);
    ASSERT_TRUE(waitUntil([&] { return runs(statement); }));
    link.goSilent(30);
    pages.reset();
    // A stop that waited for the server would end only once the watch of the answers had found the server silent and
    // cut the session off, or once the link spoke again and the server's answer came through.
    ASSERT_TRUE(waitUntil([] { return !sql::stoppedServerReadsRemain(); }, std::chrono::seconds(60)));
    EXPECT_FALSE(sql::answers::serverIsSilent({.host = "127.0.0.1", .port = link.port()}))
        << "the read ended only once the server was found silent";
    EXPECT_FALSE(link.hasSpokenAgain()) << "the read ended only once the server could answer";
}

// A clock that stands still until the test moves it on, and counts how often the main thread asked it, as the timer
// that closes unused sessions does each time it looks.
class SteppedClock {
public:
    Clock::time_point now()
    {
        if (isMainThread())
            ++m_askedOnTheMainThread;
        return Clock::time_point(Clock::duration(m_ticks.load()));
    }
    void moveOn(std::chrono::milliseconds by) { m_ticks += Clock::duration(by).count(); }
    int askedOnTheMainThread() const { return m_askedOnTheMainThread; }

private:
    std::atomic<Clock::rep> m_ticks{Clock::now().time_since_epoch().count()};
    std::atomic<int> m_askedOnTheMainThread{0};
};

// A login left alone keeps no session of its readers on the server past their time unused, while the next read still
// finds one kept within that time. The time is the login's clock, moved on by the test, so that a machine that holds
// the test up tells nothing either way. The server's list of sessions, read by another, can miss one that rests there,
// under the load of many clients: the sessions are gone once the login has closed them, and the server then lists
// none.
TEST_F(ReaderSessions, AKeptSessionLeftUnusedForItsTimeIsClosed)
{
    support::startEventLoop();
    const auto clock = std::make_shared<SteppedClock>();
    db->Close();
    db->KeptSessionsUnusedAtMostMilliseconds = 1500;
    db->KeptSessionsClock = [clock] { return clock->now(); };
    db->Connect();
    db->SetUpSession("SET @mark = 'set up'");
    auto one = db->SelectInBackground("SELECT 'one', SLEEP(0.2)");
    sessionOfARead(*db);
    wholeRead(one);
    one.reset();
    ASSERT_TRUE(waitUntil([&] { return readersOf(*db).size() == 2; }));
    ASSERT_EQ(db->KeptReaderSessions(), 2u);
    const qint64 opened = logins();

    // Within their time, the timer looks and closes neither, and the next read takes one.
    clock->moveOn(std::chrono::milliseconds(1499));
    const int asked = clock->askedOnTheMainThread();
    ASSERT_TRUE(support::eventually([&] { return clock->askedOnTheMainThread() > asked; }));
    EXPECT_EQ(db->KeptReaderSessions(), 2u);
    sessionOfARead(*db);
    EXPECT_EQ(logins(), opened) << "the read took a kept session";

    // Past the time of both, the one just used too, both are closed without another read.
    clock->moveOn(std::chrono::milliseconds(1500));
    EXPECT_TRUE(support::eventually([&] { return db->KeptReaderSessions() == 0; })) << db->KeptReaderSessions();
    EXPECT_TRUE(waitUntil([&] { return readersOf(*db).empty(); })) << readersOf(*db).size();
    sessionOfARead(*db);
    EXPECT_EQ(logins(), opened + 1);
}

// Every session kept for the readers closes with the window's session, also that of a read that ends after it.
TEST_F(ReaderSessions, AllCloseWithTheWindowsSession)
{
    const auto startAndWait = [&](const QString& statement) {
        auto pages = db->SelectInBackground(statement);
        EXPECT_TRUE(waitUntil([&] { return runs(statement); }));
        return pages;
    };
    {
        // Three at once leave three sessions: the first two wait for a table that the test holds until the third has
        // read, where on a busy machine the first had ended before the third began, which took its session.
        watching->ExecuteSQL("CREATE TABLE gate (n INT)");
        watching->ExecuteSQL("LOCK TABLES gate WRITE");
        const auto one = startAndWait("SELECT 'one', n FROM gate");
        const auto two = startAndWait("SELECT 'two', n FROM gate");
        sessionOfARead(*db);
        watching->ExecuteSQL("UNLOCK TABLES");
        wholeRead(one);
        wholeRead(two);
    }
    startAndWait("SELECT 'let go of', SLEEP(60)");
    const auto endsAfterTheClose = startAndWait("SELECT 'ends after the close', SLEEP(0.5)");
    // One kept and that of the read that ends after the close; the stopped read's and the one that ends its statement
    // are there too, but where the end's login was too slow for the stopped read to wait, which lost its session.
    ASSERT_GE(readersOf(*db).size(), 2u);
    const qint64 own = db->SelectValue("SELECT CONNECTION_ID()").IntegerValue();
    db->Close();
    wholeRead(endsAfterTheClose);
    const auto sessions = [&] {
        return watching
            ->SelectValue("SELECT count(*) FROM information_schema.PROCESSLIST WHERE DB = ? AND ID NOT IN (?, ?)",
                          {scratch().name(), own, watching->SelectValue("SELECT CONNECTION_ID()").IntegerValue()})
            .IntegerValue();
    };
    EXPECT_TRUE(waitUntil([&] { return sessions() == 0; })) << sessions();
}
