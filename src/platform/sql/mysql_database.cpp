/*
 * Runs statements over one server session and gives the readers in background the login and set-up
 * to open sessions like it. Statements go through run() or a Prepared, and both need connection(),
 * which throws kNotConnected where there is none. The session and the readers' pool are replaced
 * together, by Connect or by reopenSession. The set-up statements outlast a reopened session,
 * which runs them again, but not Close. After a failure, LostItsServer and ReopenDroppedSession
 * judge by the error's number first and then by a SELECT 1 on the same session.
 */
#include "platform/sql/mysql_database.h"

#include "platform/base/exception.h"
#include "platform/base/language_order.h"
#include "platform/sql/mysql_answer_watch.h"
#include "platform/sql/mysql_connection.h"
#include "platform/sql/mysql_reader_sessions.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <numeric>

// Holds the session weakly, so a statement that is kept does not keep a closed session open. Once
// Close or reopenSession has let the session go, the statement fails with kNotConnected and has to
// be prepared anew.
class MySQLDatabase::Prepared : public PreparedSQLStatement {
public:
    Prepared(MySQLDatabase& database, const QString& sql)
        : m_database(database), m_sql(sql), m_connection(database.m_connection), m_statement(database.connection(), sql)
    {}

    void ExecuteSQL(const QVariantList& values) override { SelectSQL(values); }

    Ref<RowSet> SelectSQL(const QVariantList& values) override
    {
        // Must come before anything else: m_statement refers to the connection by a plain
        // reference, and m_database is known to be alive only while the session is.
        if (m_connection.expired())
            throw DatabaseException("The connection of this statement is closed.", kNotConnected);
        // A prepared run does not pass through MySQLDatabase::run, so the text is put to admit
        // here, at each run and not once when it is prepared.
        m_database.admit(m_sql);
        return m_statement.run(values);
    }

private:
    MySQLDatabase& m_database; // Alive as long as m_connection is.
    QString m_sql;
    std::weak_ptr<sql::MySQLConnection> m_connection;
    sql::MySQLStatement m_statement;
};

MySQLDatabase::MySQLDatabase() = default;

MySQLDatabase::~MySQLDatabase()
{
    MySQLDatabase::Close();
}

void MySQLDatabase::Connect()
{
    // Closing first means that a login that fails leaves the object unconnected, not on its former
    // session. It also empties the set-up list, so SetUpSession has to be called again after each
    // Connect.
    Close();
    m_connection = std::make_shared<sql::MySQLConnection>(sql::MySQLConnection::Options{
        .host = Host,
        .port = Port,
        .database = DatabaseName,
        .user = UserName,
        .password = Password,
        .connectTimeoutSeconds = ConnectTimeoutSeconds,
        .askAfterMilliseconds = AskAfterMilliseconds,
    });
    m_readers = std::make_shared<sql::ReaderSessions>(std::chrono::milliseconds(KeptSessionsUnusedAtMostMilliseconds),
                                                      KeptSessionsClock);
}

// The server rolls back what a closed session left open.
void MySQLDatabase::Close()
{
    // Readers share ownership of the pool, so dropping this reference alone need not end it; it is
    // closed explicitly first.
    if (m_readers)
        m_readers->close();
    m_readers.reset();
    m_connection.reset();
    m_sessionSetUp.clear();
    m_leftDropped = false;
    // The plans were those of the session's database, and the next Connect may go to another one.
    m_walkingPlans.clear();
}

void MySQLDatabase::SetUpSession(const QString& sql)
{
    // Run before it is kept: a statement that fails throws here and is not repeated on later
    // sessions.
    ExecuteSQL(sql);
    m_sessionSetUp << sql;
}

Ref<RowPages> MySQLDatabase::SelectInBackground(const QString& sql, const QVariantList& values)
{
    if (!ReadsInBackground())
        return Database::SelectInBackground(sql, values);
    return readInBackground(sql, values, {}, {});
}

Ref<RowPages> MySQLDatabase::SelectArrangedInBackground(const QString& sql, std::shared_ptr<RowArrangement> arrangement,
                                                        const QVariantList& values)
{
    if (!ReadsInBackground())
        return Database::SelectArrangedInBackground(sql, std::move(arrangement), values);
    return readInBackground(sql, values, std::move(arrangement), {});
}

Ref<RowPages> MySQLDatabase::SelectArrangedRecordsInBackground(
    const QString& sql, const std::function<std::shared_ptr<RowArrangement>()>& arrangement, int idColumn,
    const QString& rowsOfIds, const QVariantList& values, std::shared_ptr<const sql::KeptRecords> kept)
{
    if (!ReadsInBackground())
        return Database::SelectArrangedRecordsInBackground(sql, arrangement, idColumn, rowsOfIds, values);
    return readInBackground(sql, values, {}, {idColumn, rowsOfIds, arrangement, std::move(kept)});
}

// The login that this session was opened with, the same demands of TLS (MySQLConnection makes them of every session)
// and the same set-up. The password is the one in force now: an account that changed its own keeps its session, but
// a new one logs in with the new password.
Ref<RowPages> MySQLDatabase::readInBackground(const QString& sql, const QVariantList& values,
                                              std::shared_ptr<RowArrangement> arrangement,
                                              const sql::RecordsByIds& byIds)
{
    admit(sql);
    sql::MySQLConnection::Options options = connection().options();
    options.password = Password;
    return sql::readFromServerInBackground(m_readers, options, m_sessionSetUp, sql, values, std::move(arrangement),
                                           byIds);
}

// The server sorts the rows itself where no index gives their order ("Using filesort"), or gathers them in a table
// of its own first ("Using temporary").
bool MySQLDatabase::SortsEveryRow(const QString& query, const QVariantList& values)
{
    const auto plan = SelectSQL("EXPLAIN " + query, values);
    // A plan without that column says nothing about sorting, and is taken for one that sorts.
    // Otherwise a single step that sorts or gathers is enough.
    if (!plan->HasColumn("Extra"))
        return true;
    for (const RowSet& step : *plan) {
        const QString extra = step.Column("Extra").StringValue();
        if (extra.contains("filesort") || extra.contains("temporary"))
            return true;
    }
    return false;
}

bool MySQLDatabase::SortsEveryRowAlongItsIndexes(const QString& query)
{
    // A list asks the walks of its few sorts; the bound keeps a session of many from holding every one.
    constexpr qsizetype kKeptPlans = 256;
    // The set is emptied whole, never trimmed: with 256 plans held, the next call clears them all,
    // even where its own query was among them, and asks the server again.
    if (m_walkingPlansAt != definitionChanges() || m_walkingPlans.size() >= kKeptPlans) {
        m_walkingPlans.clear();
        m_walkingPlansAt = definitionChanges();
    }
    if (m_walkingPlans.contains(query))
        return false;
    // Only the answer false is kept. A query that sorts costs an EXPLAIN at each call.
    if (SortsEveryRow(query))
        return true;
    // Kept only where no statement changed a definition while the plan was asked.
    if (m_walkingPlansAt == definitionChanges())
        m_walkingPlans.insert(query);
    return false;
}

// The language's own letters and the plain ones, ordered by the server and by `order`: each must come in the same
// place, and be equal to the same others.
QString MySQLDatabase::LanguageCollationOf(const text::LanguageOrder& order)
{
    // Needs no probe, but does need a connection, as the dialect is told by the server's version.
    if (!order.hasOwnRules())
        return Dialect().collation();
    const QString collation = Dialect().languageCollation(order.language());
    if (collation.isEmpty())
        return {};
    QStringList texts = order.letters();
    for (char16_t letter = u'a'; letter <= u'z'; ++letter)
        texts << QString(QChar(letter)) << QString(QChar(letter)).toUpper();
    texts.removeDuplicates();

    std::vector<int> expected(texts.size());
    std::iota(expected.begin(), expected.end(), 0);
    // The sort must be stable: texts that compare equal stay in the order of their index, as the
    // trailing "i" of the query's ORDER BY puts them. Otherwise a collation that fits could be
    // refused over its ties.
    std::ranges::stable_sort(expected, [&](int a, int b) { return order.compare(texts[a], texts[b]) < 0; });
    // Ranks by place, counted as DENSE_RANK() - 1 counts them: a step up only where a text differs
    // from the one before. Three texts of which the first two compare equal get 0, 0, 1.
    std::vector<int> expectedRanks(texts.size());
    for (size_t place = 1; place < expected.size(); ++place)
        expectedRanks[place] =
            expectedRanks[place - 1] + (order.compare(texts[expected[place - 1]], texts[expected[place]]) != 0);

    // Each text travels as a hex literal beside its index, so the answer is compared by numbers
    // and no letter has to come back.
    QStringList rows;
    for (int index = 0; index < texts.size(); ++index)
        rows << QString("SELECT %1 AS t, %2 AS i").arg(Dialect().textDefault(texts[index].toUtf8())).arg(index);
    const QString ordered = "t COLLATE " + collation;
    try {
        const auto found = SelectSQL("SELECT i, DENSE_RANK() OVER (ORDER BY " + ordered + ") - 1 AS r FROM (" +
                                     rows.join(" UNION ALL ") + ") AS probe ORDER BY " + ordered + ", i");
        // The loop below indexes the expected places by the rows found, so the counts must agree
        // first.
        if (found->RowCount() != std::ssize(texts))
            return {};
        int place = 0;
        for (const RowSet& row : *found) {
            // The order alone is not enough: a collation that tells apart two texts which `order`
            // holds equal may still list them in the same order, but with ranks 0, 1, 2 in place
            // of 0, 0, 1.
            if (row.ColumnAt(0).IntegerValue() != expected[size_t(place)] ||
                row.ColumnAt(1).IntegerValue() != expectedRanks[size_t(place)])
                return {};
            ++place;
        }
    } catch (const DatabaseException&) {
        // A server without that collation.
        return {};
    }
    return collation;
}

bool MySQLDatabase::IsConnected() const
{
    return m_connection != nullptr;
}

bool MySQLDatabase::DroppedTheSession(const DatabaseException& error)
{
    // kQueryInterrupted is not among these, as KILL QUERY ends the statement and leaves the
    // session. A Prepared whose session was closed fails with kNotConnected and so counts as
    // dropped.
    return error.ErrorNumber == kLostConnection || error.ErrorNumber == kNotConnected ||
           error.ErrorNumber == kKilledByTheServer;
}

bool MySQLDatabase::LostItsServer(const DatabaseException& error)
{
    if (!IsConnected() || !DroppedTheSession(error))
        return false;
    if (StoppedAnswering())
        return true;
    // A server that has stopped, or a network gone silent, never answers: where this session hears nothing soon, the
    // server is asked by a login of its own, and one that does not answer that either is lost.
    sql::MySQLConnection& session = connection();
    const int askAfter = session.askAfter();
    const auto restore = qScopeGuard([&] { session.setAskAfter(askAfter); });
    // Only ever shortens the wait: 2000 becomes 500, 300 stays 300, and 0, which asks nothing,
    // stays 0. The guard above puts the former value back on every way out.
    session.setAskAfter(std::min(askAfter, kAskSoonAfterMilliseconds));
    try {
        SelectValue("SELECT 1");
    } catch (const DatabaseException& failure) {
        // A failure with another number does not count as a lost server.
        return DroppedTheSession(failure);
    }
    return false;
}

bool MySQLDatabase::ReopenDroppedSession(const DatabaseException& error)
{
    if (!IsConnected() || guarded() || !DroppedTheSession(error))
        return false;
    try {
        // Where this succeeds the session still works, so it is kept, along with whatever hangs on
        // it.
        SelectValue("SELECT 1");
        return false;
    } catch (const DatabaseException& failure) {
        if (!DroppedTheSession(failure))
            return false;
    }
    // Set before the login is tried: if that throws, the mark stays and ReopenSessionLeftDropped
    // can try again later. reopenSession clears it once it succeeds.
    m_leftDropped = true;
    reopenSession();
    return true;
}

void MySQLDatabase::ReopenSessionLeftDropped()
{
    if (m_leftDropped && IsConnected() && !guarded())
        reopenSession();
}

// The readers' kept sessions went with the server where it restarted, and are opened anew as well.
void MySQLDatabase::reopenSession()
{
    sql::MySQLConnection::Options options = connection().options();
    options.password = Password;
    // The new session is opened and set up in full before any member changes, so a failure on the
    // way leaves the old state as it was. The statements run on it directly, since ExecuteSQL
    // would send them to the old session.
    auto session = std::make_shared<sql::MySQLConnection>(options);
    for (const QString& statement : m_sessionSetUp)
        session->run(statement);
    if (m_readers)
        m_readers->close();
    m_readers = std::make_shared<sql::ReaderSessions>(std::chrono::milliseconds(KeptSessionsUnusedAtMostMilliseconds),
                                                      KeptSessionsClock);
    m_connection = std::move(session);
    m_leftDropped = false;
}

bool MySQLDatabase::StoppedAnswering() const
{
    return m_connection && (m_connection->cutOff() || sql::answers::serverIsSilent(m_connection->options()));
}

sql::MySQLConnection& MySQLDatabase::connection() const
{
    if (!m_connection)
        throw DatabaseException("The database is not connected.", kNotConnected);
    return *m_connection;
}

size_t MySQLDatabase::KeptReaderSessions() const
{
    return m_readers ? m_readers->keptCount() : 0;
}

Ref<RowSet> MySQLDatabase::run(const QString& sql, const QVariantList& values, const RowVisitor& visit)
{
    sql::MySQLConnection& session = connection();
    // A visitor may close or reconnect this database while it is handed a row; this reference
    // keeps the session alive until the statement has returned.
    const auto keepOpen = m_connection;
    if (values.isEmpty()) {
        // A blank statement is answered with an empty set and no exchange, though connection()
        // above has already thrown if there is no session.
        if (sql.trimmed().isEmpty())
            return makeRef<RowSet>();
        return session.run(sql, visit);
    }
    return sql::MySQLStatement(session, sql).run(values, visit);
}

Ref<PreparedSQLStatement> MySQLDatabase::Prepare(const QString& sql)
{
    return makeRef<Prepared>(*this, sql);
}

qint64 MySQLDatabase::LastRowID()
{
    return connection().lastInsertId();
}

qint64 MySQLDatabase::ChangedRowCount()
{
    return connection().changedRows();
}

bool MySQLDatabase::InTransaction() const
{
    // Answers false without a session, where LastRowID and ChangedRowCount throw.
    return m_connection && m_connection->inTransaction();
}

QString MySQLDatabase::ServerVersion() const
{
    return connection().serverVersion();
}

const MySQLDialect& MySQLDatabase::Dialect() const
{
    // Chosen anew at each call, so it follows a reconnection to another kind of server. The
    // dialect itself is static, and a reference to it outlasts the session.
    return MySQLDialect::ForServerVersion(ServerVersion());
}

QString MySQLDatabase::Cipher() const
{
    return connection().cipher();
}

qint64 MySQLDatabase::RoundTrips() const
{
    return connection().roundTrips();
}

Ref<RowSet> MySQLDatabase::Tables()
{
    // DATABASE() is NULL where no database is selected, which matches no row, so the set is then
    // empty.
    return SelectSQL("SELECT TABLE_NAME AS TableName FROM information_schema.TABLES "
                     "WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME");
}

Ref<RowSet> MySQLDatabase::TableColumns(const QString& table)
{
    // The first number in the brackets of a type: varchar(255) gives 255, decimal(10,2) gives 10,
    // and a type without one, such as text, gives 0, as the empty capture converts to 0.
    static const QRegularExpression length(R"(\(\s*(\d+))");
    auto columns = makeRef<RowSet>(QStringList{"ColumnName", "FieldType", "IsPrimary", "NotNull", "Length"});
    const auto info = SelectSQL("SELECT COLUMN_NAME, COLUMN_TYPE, COLUMN_KEY = 'PRI', IS_NULLABLE = 'NO' "
                                "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
                                "ORDER BY ORDINAL_POSITION",
                                {table});
    for (const RowSet& row : *info) {
        const QString type = row.StringAt(1);
        columns->appendRow({row.StringAt(0), type, row.ColumnAt(2).BooleanValue(), row.ColumnAt(3).BooleanValue(),
                            length.match(type).captured(1).toLongLong()});
    }
    return columns;
}

Ref<RowSet> MySQLDatabase::TableIndexes(const QString& table)
{
    // STATISTICS has a row for each column of an index, so an index over two columns would be
    // named twice without the grouping. The comparison with 'PRIMARY' is 0 for the primary key
    // alone, which puts it first.
    return SelectSQL("SELECT INDEX_NAME AS IndexName FROM information_schema.STATISTICS "
                     "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? "
                     "GROUP BY INDEX_NAME ORDER BY INDEX_NAME <> 'PRIMARY', INDEX_NAME",
                     {table});
}
