#include "bench/support/client_loop.h"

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
        values << QString("CONCAT(LEFT(MD5(seq * %1), 12), seq)").arg(i + 1);
    }
    database->ExecuteSQL("CREATE TABLE cells (" + columns.join(',') + ")");
    database->ExecuteSQL(QString("INSERT INTO cells SELECT %1 FROM seq_1_to_%2").arg(values.join(',')).arg(kRows));

    const bench::ClientLoop looping = bench::clientLoop(*server, scratch.name(), query);
    ASSERT_GT(looping.bytes, kRows * kColumns);

    const double buffering = bench::seconds([&] { ASSERT_EQ(database->SelectSQL(query)->RowCount(), kRows); });
    bench::report("server_row_set_read_vs_client_loop", buffering / looping.seconds, 2);
}
