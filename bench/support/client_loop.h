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

// A connection of the client library's own, kept for several runs, as the program keeps its readers' sessions: the
// first statement on a new connection takes the server longer (a page of 200 rows by an index 1 to 2 ms against 0.4).
class ClientSession {
public:
    ClientSession(const support::MySQLServer& server, const QString& database) : m_bare(mysql_init(nullptr))
    {
        const unsigned tcp = MYSQL_PROTOCOL_TCP;
        const my_bool on = 1;
        mysql_optionsv(m_bare, MYSQL_OPT_PROTOCOL, &tcp);
        mysql_optionsv(m_bare, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
        mysql_optionsv(m_bare, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!mysql_real_connect(m_bare, qPrintable(server.host), qPrintable(server.user), qPrintable(server.password),
                                qPrintable(database), unsigned(server.port), nullptr, 0)) {
            ADD_FAILURE() << mysql_error(m_bare);
            m_failed = true;
        }
    }
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;
    ~ClientSession() { mysql_close(m_bare); }

    // The fastest of `runs` runs of the query, one after the other; none where it fails, which fails the figure with
    // the server's reason.
    ClientLoop fastestOf(const QString& query, int runs)
    {
        const QByteArray text = query.toUtf8();
        ClientLoop loop;
        loop.seconds = seconds(
            [&] {
                loop.bytes = 0;
                MYSQL_RES* result = m_failed || mysql_real_query(m_bare, text.constData(), text.size()) != 0
                                        ? nullptr
                                        : mysql_store_result(m_bare);
                if (!result) {
                    if (!std::exchange(m_failed, true))
                        ADD_FAILURE() << "the client loop's query failed: " << mysql_error(m_bare);
                    return;
                }
                const unsigned columns = mysql_num_fields(result);
                while (MYSQL_ROW row = mysql_fetch_row(result)) {
                    const unsigned long* lengths = mysql_fetch_lengths(result);
                    for (unsigned i = 0; i < columns; ++i)
                        loop.bytes += row[i] ? qint64(lengths[i]) : 0;
                }
                mysql_free_result(result);
            },
            runs);
        if (m_failed)
            loop.seconds = 0;
        return loop;
    }

private:
    MYSQL* m_bare;
    bool m_failed = false;
};

// The fastest of three runs of the query, on a connection of its own.
inline ClientLoop clientLoop(const support::MySQLServer& server, const QString& database, const QString& query)
{
    return ClientSession(server, database).fastestOf(query, 3);
}

} // namespace bench
