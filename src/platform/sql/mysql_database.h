// A connection to a MySQL or MariaDB server. It is always encrypted, and the server's certificate must be signed by an
// authority that the system trusts (OpenSSL's store, so SSL_CERT_FILE and SSL_CERT_DIR count) and name the host as it
// is given: a server without TLS, an unknown authority or another name refuse the login before the password is sent.
//
// The host is always reached over TCP, "localhost" too. Statements with values are prepared and their values bound in
// the server's binary form; statements without values go as they are and are never scanned for `?`. The session has no
// multiple statements, no reconnection and no local files, and a changed row count counts rows really changed.
#pragma once

#include "platform/sql/database.h"
#include "platform/sql/mysql_dialect.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace text {
class LanguageOrder;
}

namespace sql {
class MySQLConnection;
class ReaderSessions;
struct RecordsByIds;
} // namespace sql

class MySQLDatabase : public Database {
public:
    // Error numbers of the client library that callers tell apart; the server's own pass as they come.
    static constexpr int kNotConnected = 2006;      // the server has gone, or was never reached
    static constexpr int kCannotReachHost = 2002;   // no server at that address, or an unknown host
    static constexpr int kUnknownHost = 2005;       // the name cannot be resolved
    static constexpr int kLostConnection = 2013;    // the connection broke during a statement
    static constexpr int kEncryptionRefused = 2026; // no TLS, an untrusted certificate or one for another name
    static constexpr int kAccessDenied = 1045;      // the server's answer to a wrong user name or password
    static constexpr int kWrongValueCount = 2031;   // the values do not match the statement's `?`
    static constexpr int kKilledByTheServer = 1927; // MariaDB's "Connection was killed"
    static constexpr int kQueryInterrupted = 1317;  // the statement was ended by KILL QUERY
    static constexpr int kUnknownColumn = 1054;     // the statement names a column that its table does not have
    static constexpr int kUnknownTable = 1146;      // or a table that is not there

    // Whether a statement failed because the server or the network dropped its session: a broken or timed-out
    // connection, or a session that the server ended.
    static bool DroppedTheSession(const DatabaseException& error);

    MySQLDatabase();
    ~MySQLDatabase() override;

    // How long Connect waits for an answer from the host before giving up; no bound for 0.
    int ConnectTimeoutSeconds = 15;
    // How long a statement of any session of this login may hear nothing from the server before the server is asked,
    // by a login of its own, whether it answers at all; a session whose server does not is cut off as lost
    // (sql::answers). None for 0.
    int AskAfterMilliseconds = 2000;
    // The same for the check of LostItsServer, whose statement the server answers at once.
    static constexpr int kAskSoonAfterMilliseconds = 500;
    // How long a session that the readers in background keep is left unused before it is closed (sql::ReaderSessions).
    int KeptSessionsUnusedAtMostMilliseconds = 60'000;
    // The clock that tells how long a kept session has been left unused, the steady clock where none is set; taken as
    // the login connects.
    std::function<std::chrono::steady_clock::time_point()> KeptSessionsClock;
    // How many sessions the readers keep now, that which ends their statements included.
    size_t KeptReaderSessions() const;

    // An empty DatabaseName connects to the server alone. Throws DatabaseException with the library's number.
    void Connect() override;
    void Close() override;
    bool IsConnected() const override;
    bool LostItsServer(const DatabaseException& error) override;
    bool StoppedAnswering() const override;
    bool ReopenDroppedSession(const DatabaseException& error) override;
    void ReopenSessionLeftDropped() override;
    // Runs a statement that sets up the session, such as its character set, its role or its database, and keeps it
    // for the sessions that read in background, which run the same statements after the same login.
    void SetUpSession(const QString& sql);

    // On a session of its own, opened with this one's login and set up as this one was; it sees what was committed
    // when its statement began, not what this connection's open transaction holds.
    Ref<RowPages> SelectInBackground(const QString& sql, const QVariantList& values = {}) override;
    Ref<RowPages> SelectArrangedInBackground(const QString& sql, std::shared_ptr<RowArrangement> arrangement,
                                             const QVariantList& values = {}) override;
    Ref<RowPages> SelectArrangedRecordsInBackground(const QString& sql,
                                                    const std::function<std::shared_ptr<RowArrangement>()>& arrangement,
                                                    int idColumn, const QString& rowsOfIds,
                                                    const QVariantList& values = {},
                                                    std::shared_ptr<const sql::KeptRecords> kept = {}) override;
    bool ReadsInBackground() const override { return m_connection != nullptr; }
    bool SortsEveryRow(const QString& query, const QVariantList& values = {}) override;
    // A plan that walks an index is kept for the session: its round trip came before the first page of each fill.
    bool SortsEveryRowAlongItsIndexes(const QString& query) override;
    // A term that names a collation is an expression to the server, which no index gives.
    bool SortsEveryRowInANamedCollation() const override { return true; }
    // A LIMIT keeps the first rows in a queue, where a sort of all rows goes through files in passes.
    bool SortsFirstRowsSooner(const QString&, const QVariantList& = {}) override { return true; }

    Ref<PreparedSQLStatement> Prepare(const QString& sql) override;
    // Of the last statement that made one; a statement that makes none leaves it.
    qint64 LastRowID() override;
    qint64 ChangedRowCount() override;
    bool InTransaction() const override;

    // Of the current database.
    Ref<RowSet> Tables() override;
    Ref<RowSet> TableColumns(const QString& table) override;
    Ref<RowSet> TableIndexes(const QString& table) override;

    // Known once connected.
    virtual QString ServerVersion() const;
    const MySQLDialect& Dialect() const;
    bool IsMariaDB() const { return Dialect().isMariaDB(); }
    // The collation in which this server orders text as `order` does, up to ties and case, for COLLATE: the default
    // collation where the language orders as the Unicode default does, its own collation where the server has one
    // that orders the language's letters as `order` does, else empty. Asks the server.
    QString LanguageCollationOf(const text::LanguageOrder& order);
    // The TLS cipher the connection runs under, as the library negotiated it.
    virtual QString Cipher() const;

    // The exchanges with the server since connecting: a statement by text is one, a prepared one two.
    qint64 RoundTrips() const;
    // What the session keeps of the database's tables is asked again once this changes.
    using Database::definitionChanges;

protected:
    Ref<RowSet> run(const QString& sql, const QVariantList& values, const RowVisitor& visit) override;
    QString beginWritingStatement() const override { return "START TRANSACTION"; }

private:
    class Prepared;

    sql::MySQLConnection& connection() const;
    // A new session in place of this one, with its login and set-up, and new sessions for the readers.
    void reopenSession();
    Ref<RowPages> readInBackground(const QString& sql, const QVariantList& values,
                                   std::shared_ptr<RowArrangement> arrangement, const sql::RecordsByIds& byIds);

    std::shared_ptr<sql::MySQLConnection> m_connection;
    // The sessions that the readers of this one read on, kept for the next read while this one lasts.
    std::shared_ptr<sql::ReaderSessions> m_readers;
    // The statements that set up the session, for the sessions that read in background.
    QStringList m_sessionSetUp;
    // The server dropped the session, and took no new login when asked.
    bool m_leftDropped = false;
    // The statements whose plans walk an index (SortsEveryRowAlongItsIndexes), as of definitionChanges() at
    // m_walkingPlansAt.
    QSet<QString> m_walkingPlans;
    qint64 m_walkingPlansAt = 0;
};
