/*
 * Runs SQL on a CubeSQL server through a cubesql::Session and turns the cursors that come back
 * into RowSets. Statements, prepared ones included, pass through run, which picks the session
 * call, records the outcome in the error members and follows transactions by reading the
 * statement's text. Chunk calls go through chunkCall, which keeps DatabaseException from the
 * caller and reports it in the same members. The shared m_session decides whether the connection
 * is open, and Prepared watches it to notice a close or a new connection.
 */
#include "platform/sql/cubesql/cubesql_server.h"

#include "platform/base/exception.h"
#include "platform/sql/cubesql/session.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_database.h"

#include <QRegularExpression>

#include <mutex>

namespace {

// Statements whose answer is a cursor; the rest are run without one.
bool returnsRows(const QString& sql)
{
    // The word boundary keeps a longer word that merely begins with one of these from matching.
    // The expression is static, so it is compiled once.
    static const QRegularExpression query(R"(^\s*(SELECT|SHOW|PRAGMA|WITH|VALUES|EXPLAIN)\b)",
                                          QRegularExpression::CaseInsensitiveOption);
    return query.match(sql).hasMatch();
}

// The cells lie row after row in one list, so the remainder by the column count gives the column:
// with 3 columns, cell 7 belongs to column 1 of row 2, counted from 0. Numbers arrive as text and
// are parsed here.
Ref<RowSet> rowsOf(const cubesql::Cursor& cursor)
{
    auto rows = makeRef<RowSet>(cursor.names);
    const int columns = cursor.columnCount();
    for (qsizetype i = 0; i < cursor.cells.size(); ++i) {
        const auto& cell = cursor.cells[i];
        if (!cell) {
            rows->appendNull();
            continue;
        }
        switch (cursor.types[i % columns]) {
        case cubesql::kInteger:
        case cubesql::kBoolean: rows->appendInteger(cell->toLongLong()); break;
        case cubesql::kFloat: rows->appendDouble(cell->toDouble()); break;
        case cubesql::kBlob: rows->appendBlob(cell->constData(), cell->size()); break;
        default: rows->appendText(cell->constData(), cell->size()); break;
        }
    }
    return rows;
}

// The rows of a pragma, which come from the server like any answer: rows without the columns that the pragma has are
// as malformed as a broken packet. No rows may come without names.
Ref<RowSet> pragmaRows(Ref<RowSet> rows, const QStringList& columns)
{
    for (const QString& column : columns) {
        if (rows->RowCount() > 0 && !rows->HasColumn(column))
            throw DatabaseException(QString("The server's answer lacks the column \"%1\".").arg(column),
                                    cubesql::kBadSignature);
    }
    return rows;
}

} // namespace

// Keeps just the text; the server hears of the statement when it is run. Values are then bound in
// Session::runPrepared, while a run without values takes the same way as plain SQL.
class CubeSQLServer::Prepared : public PreparedSQLStatement {
public:
    Prepared(CubeSQLServer& server, const QString& sql) : m_server(server), m_sql(sql), m_session(server.m_session) {}

    void ExecuteSQL(const QVariantList& values) override { SelectSQL(values); }

    Ref<RowSet> SelectSQL(const QVariantList& values) override
    {
        // After a close, both sides of the comparison would be null and equal, so expired is asked
        // first; that also keeps a destroyed server from being touched. The comparison catches a
        // server that has connected again since.
        if (m_session.expired() || m_session.lock() != m_server.m_session)
            throw DatabaseException("The connection of this statement is closed.", cubesql::kNotConnected);
        m_server.admit(m_sql);
        return m_server.run(m_sql, values, {});
    }

private:
    CubeSQLServer& m_server; // Alive as long as m_session is.
    QString m_sql;
    std::weak_ptr<cubesql::Session> m_session;
};

CubeSQLServer::CubeSQLServer()
{
    Port = cubesql::kDefaultPort;
}

CubeSQLServer::~CubeSQLServer()
{
    CubeSQLServer::Close();
}

void CubeSQLServer::Connect()
{
    // Closing first means that a failure further down leaves no old connection in use.
    Close();
    auto session = std::make_shared<cubesql::Session>(cubesql::Session::Options{
        .host = Host,
        .port = Port,
        .user = UserName,
        .password = Password,
        .encryption = Encryption,
        .timeoutSeconds = Timeout,
    });
    // The session is still a local here: if the server refuses the database, the exception
    // destroys it and m_session stays empty.
    if (!DatabaseName.isEmpty())
        session->execute("USE DATABASE " + sql::quote(DatabaseName) + ';');
    m_session = std::move(session);
    m_inTransaction = false;
    m_endChunk = false;
}

// The server rolls back what a closed session left open.
void CubeSQLServer::Close()
{
    m_session.reset();
    m_inTransaction = false;
}

bool CubeSQLServer::IsConnected() const
{
    // A session can outlive its socket, since a transport failure drops the socket but leaves
    // m_session set.
    return m_session && !m_session->broken();
}

cubesql::Session& CubeSQLServer::session() const
{
    if (!IsConnected())
        throw DatabaseException("The database is not connected.", cubesql::kNotConnected);
    return *m_session;
}

void CubeSQLServer::noteTransaction(const QString& sql)
{
    static const QRegularExpression begin(R"(^\s*BEGIN\b)", QRegularExpression::CaseInsensitiveOption);
    // The whole statement must match, so "COMMIT;" ends the transaction while "ROLLBACK TO name",
    // which goes back to a savepoint, leaves it open.
    static const QRegularExpression end(R"(^\s*(COMMIT|END|ROLLBACK)\s*(TRANSACTION)?\s*;?\s*$)",
                                        QRegularExpression::CaseInsensitiveOption);
    if (begin.match(sql).hasMatch())
        m_inTransaction = true;
    else if (end.match(sql).hasMatch())
        m_inTransaction = false;
}

Ref<RowSet> CubeSQLServer::run(const QString& sql, const QVariantList& values, const RowVisitor& visit)
{
    cubesql::Session& connection = session();
    // A second owner keeps the session behind the reference alive until this returns, even if the
    // visitor closes the connection.
    const auto keepOpen = m_session;
    // An empty statement sends nothing and leaves the error members alone, but session() has
    // already thrown if there is no connection.
    if (sql.trimmed().isEmpty())
        return makeRef<RowSet>();
    const bool rows = returnsRows(sql);
    cubesql::Cursor cursor;
    try {
        if (!values.isEmpty())
            cursor = connection.runPrepared(sql, values, rows);
        else if (rows)
            cursor = connection.select(sql);
        else
            connection.execute(sql);
    } catch (const DatabaseException& error) {
        Error = true;
        ErrorCode = int(error.ErrorNumber);
        ErrorMessage = error.Message;
        throw;
    }
    Error = false;
    ErrorCode = 0;
    ErrorMessage.clear();
    // Reached after success only, so a BEGIN that the server refused does not count as an open
    // transaction.
    noteTransaction(sql);
    Ref<RowSet> result = rowsOf(cursor);
    if (!visit)
        return result;
    // The visitor gets its rows after the whole result has been read, so it may run further
    // statements on this connection. The caller then receives the column names without rows.
    for (const RowSet& row : *result)
        visit(row);
    return makeRef<RowSet>(result->ColumnNames());
}

Ref<PreparedSQLStatement> CubeSQLServer::Prepare(const QString& sql)
{
    // Called for its check alone: it throws when the connection is closed.
    session();
    return makeRef<Prepared>(*this, sql);
}

qint64 CubeSQLServer::LastRowID()
{
    return SelectValue("SHOW LASTROWID;").IntegerValue();
}

qint64 CubeSQLServer::ChangedRowCount()
{
    return SelectValue("SHOW CHANGES;").IntegerValue();
}

bool CubeSQLServer::InTransaction() const
{
    // A broken session leaves m_inTransaction as it was, so the connection has to be asked as
    // well.
    return IsConnected() && m_inTransaction;
}

Ref<RowSet> CubeSQLServer::Tables()
{
    return SelectSQL("SELECT name AS TableName FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                     "ORDER BY name");
}

Ref<RowSet> CubeSQLServer::TableColumns(const QString& table)
{
    return SQLiteDatabase::columnsOf(
        *pragmaRows(SelectSQL("PRAGMA table_info(" + sql::quote(table) + ')'), {"name", "type", "pk", "notnull"}));
}

Ref<RowSet> CubeSQLServer::TableIndexes(const QString& table)
{
    return SQLiteDatabase::indexesOf(*pragmaRows(SelectSQL("PRAGMA index_list(" + sql::quote(table) + ')'), {"name"}));
}

template <class Call>
auto CubeSQLServer::chunkCall(Call call) -> decltype(call())
{
    try {
        Error = false;
        ErrorCode = 0;
        ErrorMessage.clear();
        return call();
    } catch (const DatabaseException& error) {
        Error = true;
        // An exception with number 0 becomes -1, so ErrorCode cannot read as success after a
        // failure.
        ErrorCode = error.ErrorNumber != 0 ? int(error.ErrorNumber) : -1;
        ErrorMessage = error.Message;
        // The empty value of the call's type, which is an empty block for ReceiveChunk and nothing
        // at all for the calls that return void.
        return decltype(call())();
    }
}

QByteArray CubeSQLServer::ReceiveChunk()
{
    return chunkCall([this] {
        bool end = false;
        QByteArray block = session().receiveChunk(end);
        // A failure skips this line and yields an empty block with the old end mark, so a loop on
        // IsEndChunk must look at Error too.
        m_endChunk = end;
        return block;
    });
}

void CubeSQLServer::SendChunk(const QByteArray& block)
{
    chunkCall([&] {
        // Checked before anything is sent: a block of 102,401 bytes sets ErrorCode to -3 and
        // leaves the transfer where it was.
        if (block.size() > kChunkSize)
            throw DatabaseException(QString("A block holds at most %1 bytes.").arg(kChunkSize), -3);
        session().sendChunk(block);
    });
}

void CubeSQLServer::SendEndChunk()
{
    chunkCall([this] { session().sendEndChunk(); });
}

void CubeSQLServer::SendAbortChunk()
{
    chunkCall([this] {
        session().abortTransfer();
        // Lets a loop that waits for IsEndChunk finish, as the session is closed now.
        m_endChunk = true;
    });
}

namespace sql {
namespace {

std::mutex makerLock;
// Callers hold makerLock while they use the reference. As a local static, the maker is built on
// first use and does not depend on the order in which globals are set up.
CubeSQLMaker& maker()
{
    static CubeSQLMaker current;
    return current;
}

} // namespace

Ref<CubeSQLServer> makeCubeSQLServer()
{
    CubeSQLMaker current;
    {
        const std::lock_guard lock(makerLock);
        // The maker is copied under the lock and called outside it, so a maker that calls these
        // functions itself cannot block on the lock.
        current = maker();
    }
    return current ? current() : makeRef<CubeSQLServer>();
}

CubeSQLMaker setCubeSQLMaker(CubeSQLMaker replacement)
{
    const std::lock_guard lock(makerLock);
    return std::exchange(maker(), std::move(replacement));
}

} // namespace sql
