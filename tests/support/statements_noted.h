// The test server's note of every statement that its sessions run, shared by the test programs that run beside each
// other on one server.
#pragma once

#include "platform/sql/mysql_database.h"

#include <gtest/gtest.h>

#include <QString>

namespace support {

// The server notes every statement of its sessions while this lives, so that a statement that has ended is still
// seen: the reads of a reader a few parts ahead take a moment, which a look at what the sessions run now misses where
// the reader is done before the first look, as on a busy machine. The note is the server's own, one for all its
// databases: one test at a time keeps it, the others wait, so that none turns it off or empties it under another.
class StatementsNoted {
public:
    explicit StatementsNoted(Ref<MySQLDatabase> server) : m_server(std::move(server))
    {
        EXPECT_EQ(m_server->SelectValue("SELECT GET_LOCK('kalvora_tests_general_log', 300)").IntegerValue(), 1)
            << "another test kept the server's note of statements for 5 minutes";
        m_output = m_server->SelectValue("SELECT @@GLOBAL.log_output").StringValue();
        m_server->ExecuteSQL("SET GLOBAL log_output = 'TABLE'");
        m_server->ExecuteSQL("TRUNCATE TABLE mysql.general_log");
        m_server->ExecuteSQL("SET GLOBAL general_log = 1");
    }
    StatementsNoted(const StatementsNoted&) = delete;
    StatementsNoted& operator=(const StatementsNoted&) = delete;
    ~StatementsNoted()
    {
        m_server->ExecuteSQL("SET GLOBAL general_log = 0");
        m_server->ExecuteSQL("SET GLOBAL log_output = '" + m_output + "'");
        m_server->ExecuteSQL("TRUNCATE TABLE mysql.general_log");
        m_server->ExecuteSQL("DO RELEASE_LOCK('kalvora_tests_general_log')");
    }

    // A condition on the note's rows: those of the sessions on the database of the session that asks, those still open
    // and those that began while noted; the tests beside this one run theirs on databases of their own.
    static QString ofThisDatabase()
    {
        return "(thread_id IN (SELECT ID FROM information_schema.PROCESSLIST WHERE DB = DATABASE()) OR thread_id IN "
               "(SELECT thread_id FROM mysql.general_log WHERE command_type = 'Connect' AND CONVERT(argument USING "
               "utf8mb4) LIKE CONCAT('% on ', DATABASE(), ' using %')))";
    }

private:
    Ref<MySQLDatabase> m_server;
    QString m_output;
};

} // namespace support
