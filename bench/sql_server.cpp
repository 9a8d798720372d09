#include "bench/support/figures.h"
#include "support/base/mysql_server.h"

#include <mariadb/mysql.h>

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

    MYSQL* bare = mysql_init(nullptr);
    const unsigned tcp = MYSQL_PROTOCOL_TCP;
    const my_bool on = 1;
    mysql_optionsv(bare, MYSQL_OPT_PROTOCOL, &tcp);
    mysql_optionsv(bare, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    mysql_optionsv(bare, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    ASSERT_TRUE(mysql_real_connect(bare, qPrintable(server->host), qPrintable(server->user),
                                   qPrintable(server->password), qPrintable(scratch.name()), unsigned(server->port),
                                   nullptr, 0))
        << mysql_error(bare);
    qint64 bytes = 0;
    const double looping = bench::seconds([&] {
        mysql_real_query(bare, query, strlen(query));
        MYSQL_RES* result = mysql_store_result(bare);
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            const unsigned long* lengths = mysql_fetch_lengths(result);
            for (int i = 0; i < kColumns; ++i)
                bytes += row[i] ? qint64(lengths[i]) : 0;
        }
        mysql_free_result(result);
    });
    mysql_close(bare);
    ASSERT_GT(bytes, kRows * kColumns);

    const double buffering = bench::seconds([&] { ASSERT_EQ(database->SelectSQL(query)->RowCount(), kRows); });
    bench::report("server_row_set_read_vs_client_loop", buffering / looping, 2);
}
