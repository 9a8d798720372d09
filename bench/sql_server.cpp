/*
 * Measures the program's MySQL connection in two ways, each on a scratch database of its own. One
 * test fills a table and compares reading it into a row set with the client library's loop. The
 * other has several connections read in the background, then waits and counts the sessions that
 * the server still lists for the database.
 */
#include "bench/support/client_loop.h"
#include "platform/sql/mysql_database.h"
#include "platform/sql/mysql_reader_sessions.h"
#include "platform/sql/row_pages.h"
#include "support/base/event_loop.h"

#include <vector>

// The connection's row sets against the client library's own loop over the same rows, both over TLS.
TEST(SqlServer, ReadingIntoARowSetCostsLittleMoreThanTheClientLoop)
{
    constexpr int kRows = 100'000;
    constexpr int kColumns = 8;
    const char* const query = "SELECT * FROM cells";

    const auto server = support::requireMySQLServer();
    ASSERT_TRUE(server) << "tools/bench starts the server";
    const support::ScratchDatabase scratch(*server);
    const auto database = scratch.connect();
    QStringList columns, values;
    for (int i = 0; i < kColumns; ++i) {
        columns << QString("c%1 VARCHAR(40)").arg(i);
        // The factor differs by column, so that the columns of a row hold different text. A value
        // is 12 characters and the row's number, 18 at most, well within VARCHAR(40).
        values << QString("CONCAT(LEFT(MD5(seq * %1), 12), seq)").arg(i + 1);
    }
    database->ExecuteSQL("CREATE TABLE cells (" + columns.join(',') + ")");
    // seq_1_to_100000 is a virtual table of MariaDB's Sequence engine, so the server has to offer
    // that engine.
    database->ExecuteSQL(QString("INSERT INTO cells SELECT %1 FROM seq_1_to_%2").arg(values.join(',')).arg(kRows));

    const bench::ClientLoop looping = bench::clientLoop(*server, scratch.name(), query);
    // A failed client loop gives 0 bytes and 0 seconds, so this also stops the test before it
    // divides by them.
    ASSERT_GT(looping.bytes, kRows * kColumns);

    const double buffering = bench::seconds([&] { ASSERT_EQ(database->SelectSQL(query)->RowCount(), kRows); });
    bench::report("server_row_set_read_vs_client_loop", buffering / looping.seconds, 2);
}

// Four members on one database, each of whose lists has just read on sessions of its own, then left alone: once their
// kept sessions have been unused for their time, each holds only its own session on the server.
TEST(SqlServer, AMemberAtRestHoldsOnlyItsOwnSession)
{
    constexpr int kMembers = 4;
    constexpr int kReadsAtOnce = 4;
    const auto server = support::requireMySQLServer();
    ASSERT_TRUE(server) << "tools/bench starts the server";
    const support::ScratchDatabase scratch(*server);
    const auto counting = scratch.connect();
    support::startEventLoop();
    // Counts by database name and leaves out the connection that asks, so that only the members'
    // sessions are seen.
    const auto sessions = [&] {
        return double(counting
                          ->SelectValue("SELECT count(*) FROM information_schema.PROCESSLIST WHERE DB = ? AND ID <> "
                                        "CONNECTION_ID()",
                                        {scratch.name()})
                          .IntegerValue());
    };
    std::vector<Ref<MySQLDatabase>> members;
    for (int member = 0; member < kMembers; ++member) {
        members.push_back(scratch.connect());
        std::vector<Ref<RowPages>> reads;
        // All four reads start before one is drained, and each sleeps for 0.3 seconds, so that
        // they overlap and need a session each.
        for (int read = 0; read < kReadsAtOnce; ++read)
            reads.push_back(members.back()->SelectInBackground(QString("SELECT %1, SLEEP(0.3)").arg(read)));
        for (const auto& pages : reads) {
            pages->TakeRest();
            while (!pages->AtEnd())
                pages->TakeNext();
        }
    }
    // Each member has its own session and four for its reads, 20 in all. Without seeing them
    // first, the figure at the end could be 1 just because no further session had ever been
    // opened.
    ASSERT_TRUE(support::eventually([&] { return sessions() == kMembers * (1 + kReadsAtOnce); }, 10'000)) << sessions();
    // Events are processed during the wait, which lasts two seconds longer than a session may stay
    // unused.
    support::processEventsFor(int(std::chrono::milliseconds(sql::ReaderSessions::kUnusedAtMost).count()) + 2000);
    // Four sessions for four members give 1; a single one kept too long gives 1.25, above the
    // limit.
    bench::report("server_sessions_per_member_at_rest", sessions() / kMembers, 1);
}
