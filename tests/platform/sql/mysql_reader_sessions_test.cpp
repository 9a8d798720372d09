#include "fixture.h"

#include "platform/sql/mysql_database.h"
#include "support/base/mysql_server.h"

#include <gmock/gmock.h>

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
    void SetUp() override
    {
        OnMySQLServer::SetUp();
        if (IsSkipped())
            return;
        watching = scratch().connect();
        db = scratch().connect();
        db->SetUpSession("SET @mark = 'set up'");
    }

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

    bool runs(const QString& statement) const
    {
        return watching->SelectValue("SELECT count(*) FROM information_schema.PROCESSLIST WHERE INFO = ?", {statement})
                   .IntegerValue() > 0;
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

// A read that is let go of before its end is ended on the server over one session kept for that, the same each time,
// and the session of the read that was let go of is not kept.
TEST_F(ReaderSessions, AReadLetGoOfEndsOnTheServerOverOneSessionKeptForThat)
{
    std::set<qint64> afterTheFirst;
    for (int read = 0; read < 3; ++read) {
        SCOPED_TRACE(read);
        const QString statement = QString("SELECT 'let go of %1', SLEEP(60)").arg(read);
        auto pages = db->SelectInBackground(statement);
        ASSERT_TRUE(waitUntil([&] { return runs(statement); }));
        pages.reset();
        EXPECT_TRUE(waitUntil([&] { return !runs(statement); }));
        // The session of the read goes; the one that ended its statement stays.
        EXPECT_TRUE(waitUntil([&] { return readersOf(*db).size() == 1; })) << readersOf(*db).size();
        if (read == 0)
            afterTheFirst = readersOf(*db);
        else
            EXPECT_EQ(readersOf(*db), afterTheFirst);
    }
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
        // Three at once leave three sessions.
        const auto one = startAndWait("SELECT 'one', SLEEP(0.3)");
        const auto two = startAndWait("SELECT 'two', SLEEP(0.3)");
        sessionOfARead(*db);
        wholeRead(one);
        wholeRead(two);
    }
    startAndWait("SELECT 'let go of', SLEEP(60)");
    const auto endsAfterTheClose = startAndWait("SELECT 'ends after the close', SLEEP(0.5)");
    ASSERT_GE(readersOf(*db).size(), 3u);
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
