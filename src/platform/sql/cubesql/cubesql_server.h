// A connection to a CubeSQL server over TCP, optionally inside TLS, optionally encrypted with AES on top. The server
// speaks SQLite's SQL, and statement texts reach it unchanged.
//
// Encryption: 0 none; 128, 192 or 256 for AES with a key of that many bits (the protocol's own numbers 2, 3 and 4 are
// taken too); 8 for TLS alone; 10, 11 and 12 for TLS with AES-128, -192 or -256 inside. Under TLS the server's
// certificate must be signed by an authority that the system trusts (OpenSSL's store, so SSL_CERT_FILE and SSL_CERT_DIR
// count) and name the host as it is given.
//
// Statements raise DatabaseException; the chunk calls of a transfer set Error, ErrorCode and ErrorMessage instead.
// A connection belongs to one thread at a time; several connections may work at once on different threads.
#pragma once

#include "platform/sql/database.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace cubesql {
class Session;
}

class CubeSQLServer : public Database {
public:
    CubeSQLServer();
    ~CubeSQLServer() override;

    int Encryption = 256;
    // Seconds to wait for the host, and for each write; 0 or less gives the protocol's 12.
    int Timeout = 12;

    // Of the last failure; a successful chunk call clears them.
    bool Error = false;
    int ErrorCode = 0;
    QString ErrorMessage;

    // Logs in and, with a DatabaseName, makes it the current database. A failure leaves the connection closed.
    void Connect() override;
    void Close() override;
    bool IsConnected() const override;

    Ref<PreparedSQLStatement> Prepare(const QString& sql) override;
    qint64 LastRowID() override;
    qint64 ChangedRowCount() override;
    bool InTransaction() const override;

    // Of the current database: columns "TableName", "ColumnName" and the rest as Database says, and "IndexName".
    Ref<RowSet> Tables() override;
    Ref<RowSet> TableColumns(const QString& table) override;
    Ref<RowSet> TableIndexes(const QString& table) override;

    // A transfer starts with a statement such as DOWNLOAD DATABASE. ReceiveChunk waits for the next block and gives it;
    // after the last one IsEndChunk is true and the block is empty.
    QByteArray ReceiveChunk();
    bool IsEndChunk() const { return m_endChunk; }
    // UPLOAD DATABASE is followed by blocks of at most kChunkSize bytes, then the end chunk; the abort chunk gives up.
    static constexpr int kChunkSize = 102'400;
    void SendChunk(const QByteArray& block);
    void SendEndChunk();
    void SendAbortChunk();

protected:
    Ref<RowSet> run(const QString& sql, const QVariantList& values, const RowVisitor& visit) override;
    QString beginWritingStatement() const override { return "BEGIN TRANSACTION"; }

private:
    class Prepared;

    cubesql::Session& session() const;
    // Runs a chunk call: clears the error members, or sets them from what it throws.
    template <class Call>
    auto chunkCall(Call call) -> decltype(call());
    void noteTransaction(const QString& sql);

    std::shared_ptr<cubesql::Session> m_session;
    bool m_endChunk = false;
    bool m_inTransaction = false;
};

namespace sql {

// Makes the connections of a server backend; a test may put another maker in place.
using CubeSQLMaker = std::function<Ref<CubeSQLServer>()>;
Ref<CubeSQLServer> makeCubeSQLServer();
// Returns the maker that was in place; an empty one restores the real connection.
CubeSQLMaker setCubeSQLMaker(CubeSQLMaker maker);

} // namespace sql
