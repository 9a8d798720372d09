// The client library's handle of one server session and its statements, for MySQLDatabase. Every failure is thrown as a
// DatabaseException with the library's or the server's number and message.
#pragma once

#include "platform/base/ref.h"
#include "platform/sql/database.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

struct st_mysql;
struct st_mysql_stmt;

namespace sql {

class MySQLConnection {
public:
    struct Options {
        QString host;
        int port = 0;
        QString database;
        QString user;
        QString password;
        int connectTimeoutSeconds = 0;
    };

    explicit MySQLConnection(const Options& options);
    MySQLConnection(const MySQLConnection&) = delete;
    MySQLConnection& operator=(const MySQLConnection&) = delete;
    ~MySQLConnection();

    // One statement by text. With a visitor, its rows go there one by one and the result is empty.
    Ref<RowSet> run(const QString& sql, const Database::RowVisitor& visit = {});

    QString serverVersion() const;
    QString cipher() const;
    bool inTransaction() const;
    qint64 lastInsertId() const { return m_lastInsertId; }
    qint64 changedRows() const { return m_changedRows; }
    qint64 roundTrips() const { return m_roundTrips; }

    st_mysql* handle() const { return m_handle; }
    [[noreturn]] void fail() const;
    void countRoundTrip() { ++m_roundTrips; }
    // What an INSERT, UPDATE or DELETE reported.
    void noteChange(qint64 insertId, qint64 changedRows);

private:
    st_mysql* m_handle = nullptr;
    qint64 m_lastInsertId = 0;
    qint64 m_changedRows = 0;
    qint64 m_roundTrips = 0;
};

// A statement prepared on the server, run with values that are bound in their own binary form.
class MySQLStatement {
public:
    MySQLStatement(MySQLConnection& connection, const QString& sql);
    MySQLStatement(const MySQLStatement&) = delete;
    MySQLStatement& operator=(const MySQLStatement&) = delete;
    ~MySQLStatement();

    Ref<RowSet> run(const QVariantList& values, const Database::RowVisitor& visit = {});

private:
    [[noreturn]] void fail() const;

    MySQLConnection& m_connection;
    st_mysql_stmt* m_statement = nullptr;
    int m_parameterCount = 0;
};

} // namespace sql
