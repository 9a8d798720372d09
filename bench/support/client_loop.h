// The base of the server figures: the client library's own loop over a query's rows, on a connection of its own, made
// as the program makes its own (over TCP, with the server's certificate checked, in utf8mb4).
#pragma once

#include "bench/support/figures.h"
#include "support/base/mysql_server.h"

#include <gtest/gtest.h>
#include <mariadb/mysql.h>

#include <utility>

namespace bench {

struct ClientLoop {
    double seconds = 0;
    qint64 bytes = 0; // of all the values read in one run
};

inline ClientLoop clientLoop(const support::MySQLServer& server, const QString& database, const QString& query)
{
    MYSQL* bare = mysql_init(nullptr);
    const unsigned tcp = MYSQL_PROTOCOL_TCP;
    const my_bool on = 1;
    mysql_optionsv(bare, MYSQL_OPT_PROTOCOL, &tcp);
    mysql_optionsv(bare, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    mysql_optionsv(bare, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    ClientLoop loop;
    if (!mysql_real_connect(bare, qPrintable(server.host), qPrintable(server.user), qPrintable(server.password),
                            qPrintable(database), unsigned(server.port), nullptr, 0)) {
        ADD_FAILURE() << mysql_error(bare);
        mysql_close(bare);
        return loop;
    }
    const QByteArray text = query.toUtf8();
    bool failed = false;
    loop.seconds = seconds([&] {
        loop.bytes = 0;
        MYSQL_RES* result =
            failed || mysql_real_query(bare, text.constData(), text.size()) != 0 ? nullptr : mysql_store_result(bare);
        // A query that fails has no result: the server's reason is the figure's failure.
        if (!result) {
            if (!std::exchange(failed, true))
                ADD_FAILURE() << "the client loop's query failed: " << mysql_error(bare);
            return;
        }
        const unsigned columns = mysql_num_fields(result);
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            const unsigned long* lengths = mysql_fetch_lengths(result);
            for (unsigned i = 0; i < columns; ++i)
                loop.bytes += row[i] ? qint64(lengths[i]) : 0;
        }
        mysql_free_result(result);
    });
    mysql_close(bare);
    if (failed)
        loop.seconds = 0;
    return loop;
}

} // namespace bench
