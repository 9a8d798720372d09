// The database server that tools/test starts for a run, and a scratch database on it for each test. A test that needs
// the server calls requireMySQLServer() in its set-up: without a server it fails under tools/test and CI, where the
// server must be there, and is skipped when the test program is run by hand.
#pragma once

#include "platform/sql/mysql_database.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QString>

#include <optional>

namespace support {

struct MySQLServer {
    QString host;
    QString otherHost; // The same server under a name that its certificate does not hold.
    int port = 0;
    QString user; // Holds every right, with the grant option.
    QString password;
    QString authority; // The file of the authority that signed the server's certificate.

    static std::optional<MySQLServer> fromEnvironment()
    {
        const auto variable = [](const char* name) { return qEnvironmentVariable(name); };
        MySQLServer server{variable("KALVORA_TEST_MYSQL_HOST"),         variable("KALVORA_TEST_MYSQL_OTHER_HOST"),
                           variable("KALVORA_TEST_MYSQL_PORT").toInt(), variable("KALVORA_TEST_MYSQL_USER"),
                           variable("KALVORA_TEST_MYSQL_PASSWORD"),     variable("KALVORA_TEST_MYSQL_CA")};
        if (server.host.isEmpty() || server.port <= 0)
            return std::nullopt;
        return server;
    }

    // As the server's administrator, in `database` ("" for none).
    Ref<MySQLDatabase> connect(const QString& database = {}) const
    {
        auto connection = makeRef<MySQLDatabase>();
        connection->Host = host;
        connection->Port = port;
        connection->UserName = user;
        connection->Password = password;
        connection->DatabaseName = database;
        connection->Connect();
        return connection;
    }
};

// Nothing when there is no server; the test then has failed or is to be skipped.
inline std::optional<MySQLServer> requireMySQLServer()
{
    auto server = MySQLServer::fromEnvironment();
    if (server)
        return server;
    const char* message = "This test needs the database server that tools/test starts (KALVORA_TEST_MYSQL_HOST and "
                          "KALVORA_TEST_MYSQL_PORT are not set): run it through tools/test.";
    if (qEnvironmentVariableIsSet("KALVORA_TEST_SERVICES") || qEnvironmentVariable("CI") == "true")
        ADD_FAILURE() << message;
    else
        GTEST_LOG_(INFO) << message;
    return std::nullopt;
}

// A database of its own for one test on the shared server, dropped at the end.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const MySQLServer& server)
        : m_server(server), m_name(QString("kalvora_test_%1").arg(QRandomGenerator::global()->generate64(), 0, 36))
    {
        m_server.connect()->ExecuteSQL("CREATE DATABASE `" + m_name + "` CHARACTER SET utf8mb4");
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;
    ~ScratchDatabase()
    {
        try {
            m_server.connect()->ExecuteSQL("DROP DATABASE IF EXISTS `" + m_name + u'`');
        } catch (const DatabaseException&) {
        }
    }

    const QString& name() const { return m_name; }
    Ref<MySQLDatabase> connect() const { return m_server.connect(m_name); }

private:
    MySQLServer m_server;
    QString m_name;
};

// A fixture of any kind with the server and a scratch database on it, both made by takeServer().
template <class Base>
class WithMySQLServer : public Base {
protected:
    // False without the server, when the caller skips or fails as requireMySQLServer() says.
    bool takeServer()
    {
        m_server = requireMySQLServer();
        if (m_server)
            m_scratch.emplace(*m_server);
        return hasServer();
    }
    // Whether takeServer() succeeded; a tear-down asks before it cleans up on the server.
    bool hasServer() const { return m_scratch.has_value(); }

    const MySQLServer& server() const { return *m_server; }
    const ScratchDatabase& scratch() const { return *m_scratch; }

private:
    std::optional<MySQLServer> m_server;
    std::optional<ScratchDatabase> m_scratch;
};

} // namespace support

// A test with the server and a scratch database on it; skipped or failed, as requireMySQLServer() says, without one.
class OnMySQLServer : public support::WithMySQLServer<testing::Test> {
protected:
    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
    }
};
