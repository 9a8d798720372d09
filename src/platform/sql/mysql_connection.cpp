/*
 * Opens an encrypted session with a MySQL or MariaDB server through the client library, sends it
 * statements and turns the answers into RowSets. query() sends plain text and reads the rows as
 * they arrive, while MySQLStatement prepares a text once and runs it with bound values, storing
 * the whole result before it reads a row. Both hold a WaitForServer while they wait, through which
 * the connection's m_watched points to the current watch; the fail() methods read it to tell a
 * session that was cut off from an ordinary error. Watches must not overlap on one connection, as
 * the inner one's end clears that pointer.
 */
#include "platform/sql/mysql_connection.h"

#include "platform/base/exception.h"
#include "platform/base/loaded_library.h"
#include "platform/sql/mysql_answer_watch.h"

#include <errmsg.h>
#include <mysql.h>

#include <QScopeGuard>

#include <poll.h>

#include <charconv>
#include <mutex>
#include <vector>

namespace sql {

namespace {

// clang-format off
#define MYSQL_CLIENT_FUNCTIONS(F) \
    F(mysql_affected_rows) F(mysql_close) F(mysql_errno) F(mysql_error) F(mysql_fetch_fields) \
    F(mysql_fetch_lengths) F(mysql_fetch_row) F(mysql_field_count) F(mysql_free_result) \
    F(mysql_get_server_info) F(mysql_get_socket) F(mysql_get_ssl_cipher) F(mysql_init) F(mysql_insert_id) \
    F(mysql_num_fields) F(mysql_optionsv) F(mysql_real_connect) F(mysql_real_connect_start) \
    F(mysql_real_connect_cont) F(mysql_get_timeout_value_ms) F(mysql_real_query) \
    F(mysql_server_init) F(mysql_stmt_affected_rows) F(mysql_stmt_attr_set) F(mysql_stmt_bind_param) \
    F(mysql_stmt_bind_result) F(mysql_stmt_close) F(mysql_stmt_errno) F(mysql_stmt_error) \
    F(mysql_stmt_execute) F(mysql_stmt_fetch) F(mysql_stmt_free_result) F(mysql_stmt_init) \
    F(mysql_stmt_insert_id) F(mysql_stmt_param_count) F(mysql_stmt_prepare) \
    F(mysql_stmt_result_metadata) F(mysql_stmt_store_result) F(mysql_thread_id) F(mysql_use_result) \
    F(mariadb_get_infov)
// clang-format on

// The client library and the encryption libraries that it needs take some milliseconds to load, which a run on a
// database file never uses.
struct Client {
    LOADED_FUNCTIONS(MYSQL_CLIENT_FUNCTIONS)
};

// Loads the library at the first call and keeps it for the life of the process. Threads that come
// together wait for one load. A load that throws leaves the static unset, so that the next call
// tries again.
const Client& client()
{
    static const Client functions = loadFunctions<Client>("libmariadb.so.3", [](const QString& failure) {
        throw DatabaseException("The database client library could not be loaded: " + failure, CR_UNKNOWN_ERROR);
    });
    return functions;
}

constexpr unsigned kBinaryCharacterSet = 63;

// Selects the append call by which a cell enters a RowSet, and for a prepared statement also the
// type of the buffer that receives it.
enum class CellKind { integer, real, text, blob };

// Temporal columns also report the binary character set, so only strings and blobs are asked for it.
CellKind kindOf(const MYSQL_FIELD& field)
{
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR: return CellKind::integer;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE: return CellKind::real;
    case MYSQL_TYPE_DECIMAL:
    // A DECIMAL(10,0) counts as an integer and a DECIMAL(10,2) as a real number, since only the
    // latter has digits after the point.
    case MYSQL_TYPE_NEWDECIMAL: return field.decimals == 0 ? CellKind::integer : CellKind::real;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_BIT:
    // The server uses one type for text and bytes alike, and the character set tells them apart: a
    // VARCHAR in utf8mb4 becomes text, a VARBINARY a blob.
    case MYSQL_TYPE_GEOMETRY: return field.charsetnr == kBinaryCharacterSet ? CellKind::blob : CellKind::text;
    // Dates, times and types not named above keep the form in which the server writes them.
    default: return CellKind::text;
    }
}

// Numbers come as text in the C locale, whatever the program's locale is.
void appendCell(RowSet& rows, CellKind kind, const char* bytes, unsigned long length)
{
    // A null pointer stands for an SQL NULL. An empty string has a pointer and the length 0, and
    // so stays distinct from it.
    if (!bytes) {
        rows.appendNull();
        return;
    }
    switch (kind) {
    case CellKind::integer: {
        qint64 number = 0;
        // The whole range of qint64 is taken as a number; 18446744073709551615, the largest
        // unsigned BIGINT, gives an out-of-range error instead and keeps its digits as text.
        if (std::from_chars(bytes, bytes + length, number).ec == std::errc())
            rows.appendInteger(number);
        else
            rows.appendText(bytes, qsizetype(length)); // a DECIMAL or unsigned BIGINT beyond 64 bits
        return;
    }
    case CellKind::real: {
        double number = 0;
        std::from_chars(bytes, bytes + length, number);
        rows.appendDouble(number);
        return;
    }
    case CellKind::text: rows.appendText(bytes, qsizetype(length)); return;
    case CellKind::blob: rows.appendBlob(bytes, qsizetype(length)); return;
    }
}

// What a result's metadata says of its columns, in the order of the columns. `sources` has either
// one entry for each column or none at all.
struct Columns {
    QStringList names;
    std::vector<CellKind> kinds;
    std::vector<ColumnSource> sources; // where they were asked for
};

// Reads the names and kinds from the metadata alone, so it serves both plain and prepared results
// and needs no row. For "SELECT p.name AS n FROM person p" the name is "n", while the source,
// where asked for, is the table "person" and its column "name".
Columns columnsOf(MYSQL_RES* result)
{
    Columns columns;
    const unsigned count = client().mysql_num_fields(result);
    const MYSQL_FIELD* fields = client().mysql_fetch_fields(result);
    const bool sourcesAsked = ColumnSourcesKept::asked();
    for (unsigned i = 0; i < count; ++i) {
        columns.names << QString::fromUtf8(fields[i].name, fields[i].name_length);
        columns.kinds.push_back(kindOf(fields[i]));
        if (sourcesAsked)
            columns.sources.push_back({QString::fromUtf8(fields[i].org_table, fields[i].org_table_length),
                                       QString::fromUtf8(fields[i].org_name, fields[i].org_name_length)});
    }
    return columns;
}

// Makes an empty RowSet that already knows its columns, so that a result without rows still has
// their names.
Ref<RowSet> rowsOf(const Columns& columns)
{
    auto rows = makeRef<RowSet>(columns.names);
    rows->setColumnSources(columns.sources);
    return rows;
}

// The library must be set up once, before any thread uses it.
void initialiseLibrary()
{
    // If the setup throws, the flag stays unset and the next connection tries it again.
    static std::once_flag once;
    std::call_once(once, [] {
        if (client().mysql_server_init(0, nullptr, nullptr) != 0)
            throw DatabaseException("The database client library could not be set up.", CR_UNKNOWN_ERROR);
    });
}

// Once the session stands, a failure of its encryption layer means the connection broke.
[[noreturn]] void throwFailure(unsigned number, const char* message, bool connected)
{
    // During the login the number is passed on as it is, since a refused certificate or a failed
    // handshake is then no lost connection.
    if (connected && number == CR_SSL_CONNECTION_ERROR)
        throw DatabaseException(QString("Lost connection to the server (%1)").arg(QString::fromUtf8(message)),
                                CR_SERVER_LOST);
    throw DatabaseException(QString::fromUtf8(message), qint64(number));
}

// The library gets the address of `value` and reads it as the type that belongs to the option, so
// callers must convert to exactly that type: unsigned for a timeout, my_bool for a switch. Options
// that take a string or a null pointer call mysql_optionsv themselves.
template <typename Value>
void setOption(MYSQL* handle, mysql_option option, const Value& value)
{
    if (client().mysql_optionsv(handle, option, &value) != 0)
        throw DatabaseException("The database client library refused a connection option.", CR_UNKNOWN_ERROR);
}

// Logs in as mysql_real_connect does, but gives up at once, with nil, once `stop` can be read.
MYSQL* connectUnlessStopped(MYSQL* handle, const char* host, const char* user, const char* password,
                            const char* database, unsigned port, int stop)
{
    // The start and cont calls below need the handle to be in this mode before the login begins.
    if (client().mysql_optionsv(handle, MYSQL_OPT_NONBLOCK, 0) != 0)
        throw DatabaseException("The database client library refused a connection option.", CR_UNKNOWN_ERROR);
    MYSQL* connected = nullptr;
    // A status of 0 means that the login has ended, well or not; otherwise its bits name what the
    // library waits for. `connected` is set by the library at the end and stays null after a
    // failure, whose reason is then in the handle.
    int status =
        client().mysql_real_connect_start(&connected, handle, host, user, password, database, port, nullptr, 0);
    while (status != 0) {
        const short events =
            short(((status & MYSQL_WAIT_READ) ? POLLIN : 0) | ((status & MYSQL_WAIT_WRITE) ? POLLOUT : 0) |
                  ((status & MYSQL_WAIT_EXCEPT) ? POLLPRI : 0));
        // The socket is asked for anew in each round, as the library may have opened another one,
        // such as for the host's next address.
        pollfd waiting[2] = {{client().mysql_get_socket(handle), events, 0}, {stop, POLLIN, 0}};
        // Without a time limit of the library's, poll waits with -1 until one of the two
        // descriptors has something to tell.
        const int timeout = (status & MYSQL_WAIT_TIMEOUT) ? int(client().mysql_get_timeout_value_ms(handle)) : -1;
        const int ready = ::poll(waiting, 2, timeout);
        // A signal ended the wait before anything happened, so the library is told nothing and the
        // same status is waited for again.
        if (ready < 0 && errno == EINTR)
            continue;
        // This comes before the library goes on, so a stop wins over an answer that arrived with
        // it. The exception passes by both calls of noteOpening() in the constructor, so a login
        // given up here says nothing about the server; the constructor's guard closes the handle.
        if (waiting[1].revents & POLLIN)
            throw DatabaseException("The login was given up, as the program ends.", CR_UNKNOWN_ERROR);
        // Translates poll's findings back into the library's bits. A hang-up or an error counts as
        // both readable and writable, so that whichever the library waits for, it tries the socket
        // and finds the failure itself.
        int happened = ready == 0 ? MYSQL_WAIT_TIMEOUT : 0;
        if (waiting[0].revents & (POLLIN | POLLHUP | POLLERR))
            happened |= MYSQL_WAIT_READ;
        if (waiting[0].revents & (POLLOUT | POLLHUP | POLLERR))
            happened |= MYSQL_WAIT_WRITE;
        if (waiting[0].revents & POLLPRI)
            happened |= MYSQL_WAIT_EXCEPT;
        status = client().mysql_real_connect_cont(&connected, handle, happened);
    }
    return connected;
}

} // namespace

// Either leaves a session that is logged in and encrypted, or throws with the handle closed. The
// options must be set before the login, which is when they take effect. A negative `stop` means
// that nothing can interrupt the login, and the library's blocking call is used.
MySQLConnection::MySQLConnection(const Options& options, int stop)
    : m_options(options), m_askAfterMs(options.askAfterMilliseconds)
{
    initialiseLibrary();
    m_handle = client().mysql_init(nullptr);
    if (!m_handle)
        throw DatabaseException("Out of memory for a database connection.", CR_OUT_OF_MEMORY);
    // The destructor does not run for a constructor that throws, so this guard closes the handle
    // until the last check has passed.
    auto closeOnFailure = qScopeGuard([this] { client().mysql_close(m_handle); });

    // "localhost" would otherwise mean the server's socket file on this machine.
    setOption(m_handle, MYSQL_OPT_PROTOCOL, unsigned(MYSQL_PROTOCOL_TCP));
    // Verification alone makes the library refuse a server that offers no TLS before it sends the password;
    // enforcement alone would log in unencrypted.
    setOption(m_handle, MYSQL_OPT_SSL_ENFORCE, my_bool(1));
    setOption(m_handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, my_bool(1));
    // Refuses LOAD DATA LOCAL, by which a server can ask the client for a file of this machine.
    setOption(m_handle, MYSQL_OPT_LOCAL_INFILE, unsigned(0));
    // A reconnection behind the caller's back would lose an open transaction, the prepared
    // statements and the session's settings without an error.
    setOption(m_handle, MYSQL_OPT_RECONNECT, my_bool(0));
    if (options.connectTimeoutSeconds > 0)
        setOption(m_handle, MYSQL_OPT_CONNECT_TIMEOUT, unsigned(options.connectTimeoutSeconds));
    // The conversions by toUtf8() and fromUtf8() in this code rely on it. MySQL's older "utf8"
    // holds at most three bytes a character, too few for an emoji. The name goes as the pointer
    // itself, so setOption() does not fit.
    if (client().mysql_optionsv(m_handle, MYSQL_SET_CHARSET_NAME, "utf8mb4") != 0)
        throw DatabaseException("The database client library knows no utf8mb4.", CR_UNKNOWN_ERROR);

    // These arrays are named so that they outlive the login, which reads their bytes through bare
    // pointers. An empty database name becomes null, which logs in without choosing a database.
    const QByteArray host = options.host.toUtf8(), user = options.user.toUtf8(), password = options.password.toUtf8();
    const QByteArray database = options.database.toUtf8();
    const char* databaseName = database.isEmpty() ? nullptr : database.constData();
    if (!(stop < 0 ? client().mysql_real_connect(m_handle, host.constData(), user.constData(), password.constData(),
                                                 databaseName, unsigned(options.port), nullptr, 0)
                   : connectUnlessStopped(m_handle, host.constData(), user.constData(), password.constData(),
                                          databaseName, unsigned(options.port), stop))) {
        // The number and the message are read while the handle is still open; the guard closes it
        // as the exception leaves.
        answers::noteOpening(options, client().mysql_errno(m_handle));
        throwFailure(client().mysql_errno(m_handle), client().mysql_error(m_handle), false);
    }
    answers::noteOpening(options, 0);
    // The library has been told to insist, but a session that is not encrypted is never used.
    if (!client().mysql_get_ssl_cipher(m_handle))
        throw DatabaseException("The connection to the server is not encrypted.", CR_SSL_CONNECTION_ERROR);
    closeOnFailure.dismiss();
}

MySQLConnection::~MySQLConnection()
{
    client().mysql_close(m_handle);
}

// While it lasts, the session's wait for its server is watched, and a failure meanwhile of a wait that was cut off
// says why.
class WaitForServer {
public:
    explicit WaitForServer(MySQLConnection& connection)
        : m_connection(connection), m_watched(connection.m_options, connection.socket(), connection.m_askAfterMs)
    {
        // From here to the destructor fail() can ask the watch. The pointer leads into this
        // object, which is why it can be neither copied nor left in place afterwards.
        m_connection.m_watched = &m_watched;
    }
    WaitForServer(const WaitForServer&) = delete;
    WaitForServer& operator=(const WaitForServer&) = delete;
    // The watch ends with this object, but the session stays cut off, so the finding moves into
    // the connection: a later statement on it fails with the same explanation. The first cut is
    // kept, with its number of seconds.
    ~WaitForServer()
    {
        if (m_watched.cutOff() && !m_connection.m_cutOff) {
            m_connection.m_cutOff = true;
            m_connection.m_secondsWaitedWhenCut = m_watched.secondsWaited();
        }
        m_connection.m_watched = nullptr;
    }
    void heard() { m_watched.heard(); }

private:
    MySQLConnection& m_connection;
    answers::Watched m_watched;
};

// Always throws. A wait that is still going on is asked first, since its destructor has not yet
// passed the finding on; after it, the connection's own record counts. Without a cut the library's
// error is reported.
void MySQLConnection::fail() const
{
    const bool cutNow = m_watched && m_watched->cutOff();
    if (cutNow || m_cutOff) {
        const int seconds = cutNow ? m_watched->secondsWaited() : m_secondsWaitedWhenCut;
        throw DatabaseException(
            QString("The server %1:%2 has given no answer for %3, nor to a new login: the connection to it is lost.")
                .arg(m_options.host)
                .arg(m_options.port)
                .arg(seconds == 1 ? QString("1 second") : QString("%1 seconds").arg(seconds)),
            CR_SERVER_LOST);
    }
    throwFailure(client().mysql_errno(m_handle), client().mysql_error(m_handle), true);
}

// With a visitor, one RowSet serves as a page of a single row: it is filled, shown and emptied
// again. So the visitor must copy what it wants to keep, and the returned set has the columns but
// no rows. Without a visitor all rows are returned.
Ref<RowSet> MySQLConnection::run(const QString& sql, const Database::RowVisitor& visit)
{
    if (!visit)
        return query(sql, 0, {});
    return query(sql, 1, [&](Ref<RowSet> rows) {
        visit(*rows);
        rows->clearRows();
        return rows;
    });
}

// Hands the result over in pages that the taker owns. Of 10000 rows, two pages of 4096 come from
// within query() and the last 1808 from the call at the end; of exactly 8192 rows the remainder is
// empty and is not handed over. Once `take` returns false, it is not called again.
void MySQLConnection::runInPages(const QString& sql, const std::function<bool(Ref<RowSet> page)>& take)
{
    constexpr qsizetype kPageRows = 4096;
    bool stopped = false;
    const auto last = query(sql, kPageRows, [&](Ref<RowSet> page) -> Ref<RowSet> {
        // The names are copied before the page is given away, as the next page is built from them.
        const QStringList names = page->ColumnNames();
        if (!take(std::move(page))) {
            stopped = true;
            return nullptr;
        }
        return makeRef<RowSet>(names);
    });
    if (!stopped && last && last->RowCount() > 0)
        take(last);
}

// A statement longer than the server's max_allowed_packet is answered with an error, and the server drops the session
// as it does: the user was told that the connection was lost and to save once more, which failed the same way each
// time. Such a statement is refused before it is sent, and the session stays. The server is asked for its limit once
// a statement is long enough to come near the smallest limit that servers are set up with.
void MySQLConnection::refuseTooLong(qsizetype bytes)
{
    constexpr qsizetype kAskAboveBytes = 1024 * 1024;
    constexpr qint64 kPacketTooLarge = 1153;
    if (bytes <= kAskAboveBytes)
        return;
    // Zero stands for a limit not yet known. The question itself goes through query() and so comes
    // back here, but it is far shorter than the threshold above and returns at once. An answer
    // that gives no positive limit lets the statement go out unchecked, and the next long one asks
    // again.
    if (m_largestStatement == 0) {
        const auto limit = query("SELECT @@max_allowed_packet", 0, {});
        m_largestStatement = limit->RowCount() > 0 ? limit->IntegerAt(0) : 0;
        if (m_largestStatement <= 0)
            return;
    }
    // The packet holds the command's byte before the statement.
    if (bytes + 1 <= m_largestStatement)
        return;
    // With a limit of 16777216 bytes a statement of 16777215 still passes, and one byte more is
    // refused; the message counts the command's byte too.
    const auto megabytes = [](qint64 size) { return QString::number(double(size) / (1024 * 1024), 'f', 1); };
    throw DatabaseException(
        QString("The text to be sent to the server is %1 MB long, and the server takes at most %2 MB "
                "at once (its max_allowed_packet): nothing was sent.")
            .arg(megabytes(bytes + 1), megabytes(m_largestStatement)),
        kPacketTooLarge);
}

// `full` is called whenever `pageRows` rows are gathered, and returns the set to fill next, or
// null to stop, upon which null is returned. Without it `pageRows` has no effect. The rows are
// read straight off the connection, so `full` must not send another statement on it: the library
// refuses one until the result is freed.
Ref<RowSet> MySQLConnection::query(const QString& sql, qsizetype pageRows,
                                   const std::function<Ref<RowSet>(Ref<RowSet> full)>& full)
{
    const QByteArray text = sql.toUtf8();
    // Must come before the watch is set up, since it may run a query with a watch of its own.
    refuseTooLong(text.size());
    ++m_roundTrips;
    WaitForServer waiting(*this);
    if (client().mysql_real_query(m_handle, text.constData(), text.size()) != 0)
        fail();
    waiting.heard();
    // No result is either a statement that has none, as an UPDATE, or a failure to get it; the
    // field count tells which, being 0 for the former.
    MYSQL_RES* result = client().mysql_use_result(m_handle);
    if (!result) {
        if (client().mysql_field_count(m_handle) != 0)
            fail();
        noteChange(qint64(client().mysql_insert_id(m_handle)), qint64(client().mysql_affected_rows(m_handle)));
        return makeRef<RowSet>();
    }
    // Freeing a result that was not read to its end reads the remaining rows off the connection,
    // so that the next statement finds it clear. Being declared after `waiting`, the guard runs
    // while the watch still lasts.
    const auto freeResult = qScopeGuard([result] { client().mysql_free_result(result); });
    const Columns columns = columnsOf(result);
    auto rows = rowsOf(columns);
    const auto count = columns.kinds.size();
    qsizetype inPage = 0;
    while (MYSQL_ROW row = client().mysql_fetch_row(result)) {
        // Told for each row, so that a long result that keeps coming does not pass for silence.
        waiting.heard();
        // The lengths belong to the current row and must be fetched again for each; blobs may hold
        // zero bytes, so the end of a cell cannot be found otherwise.
        const unsigned long* lengths = client().mysql_fetch_lengths(result);
        for (size_t i = 0; i < count; ++i)
            appendCell(*rows, columns.kinds[i], row[i], lengths[i]);
        if (full && ++inPage == pageRows) {
            inPage = 0;
            rows = full(std::move(rows));
            if (!rows)
                return nullptr;
        }
    }
    // A null row means the end of the result as well as a connection broken midway, and only the
    // error number tells them apart. Without this check a partial result would pass for a whole
    // one.
    if (client().mysql_errno(m_handle) != 0)
        fail();
    return rows;
}

// An insert id of 0 means that the statement generated none, and the earlier one stays: after an
// INSERT that made id 42, an UPDATE of 3 rows leaves 42 and sets the changed rows to 3.
void MySQLConnection::noteChange(qint64 insertId, qint64 changedRows)
{
    if (insertId != 0)
        m_lastInsertId = insertId;
    m_changedRows = changedRows;
}

QString MySQLConnection::serverVersion() const
{
    return QString::fromUtf8(client().mysql_get_server_info(m_handle));
}

// A null string stands for a session without encryption, which the constructor does not let
// through.
QString MySQLConnection::cipher() const
{
    const char* name = client().mysql_get_ssl_cipher(m_handle);
    return name ? QString::fromLatin1(name) : QString();
}

int MySQLConnection::socket() const
{
    return int(client().mysql_get_socket(m_handle));
}

qint64 MySQLConnection::threadId() const
{
    return qint64(client().mysql_thread_id(m_handle));
}

// Looks at the status flags that came with the server's last answer, without asking it anew. If
// the library gives none, `status` stays 0 and the answer is no.
bool MySQLConnection::inTransaction() const
{
    unsigned status = 0;
    client().mariadb_get_infov(m_handle, MARIADB_CONNECTION_SERVER_STATUS, &status);
    return (status & SERVER_STATUS_IN_TRANS) != 0;
}

// Prepared statements: values go in their own binary form, and so do numbers that come back; text, blobs, dates and
// decimals come back as bytes, in buffers sized from the longest value of the result.

namespace {

// The values of one execution. The binds point into the three other vectors, so none of these may
// be resized once it is bound, and all must live until the statement has been executed.
struct BoundValues {
    std::vector<MYSQL_BIND> binds;
    std::vector<QByteArray> bytes;
    std::vector<qint64> integers;
    std::vector<double> reals;
};

void bindValues(BoundValues& bound, const QVariantList& values)
{
    const auto count = size_t(values.size());
    // All vectors get their full size before the first address is taken; growing them within the
    // loop would move the elements and leave earlier binds pointing at freed memory.
    bound.binds.assign(count, MYSQL_BIND{});
    bound.bytes.assign(count, {});
    bound.integers.assign(count, 0);
    bound.reals.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        MYSQL_BIND& bind = bound.binds[i];
        const QVariant value = storedForm(values[qsizetype(i)]);
        switch (value.typeId()) {
        case QMetaType::LongLong:
            bound.integers[i] = value.toLongLong();
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = &bound.integers[i];
            break;
        case QMetaType::Double:
            bound.reals[i] = value.toDouble();
            bind.buffer_type = MYSQL_TYPE_DOUBLE;
            bind.buffer = &bound.reals[i];
            break;
        case QMetaType::QString:
        case QMetaType::QByteArray:
            // Text goes in the session's character set, bytes as binary: a blob compared with a text column would
            // make the comparison binary and so exact.
            bound.bytes[i] = value.typeId() == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
            bind.buffer_type = value.typeId() == QMetaType::QString ? MYSQL_TYPE_STRING : MYSQL_TYPE_BLOB;
            bind.buffer = bound.bytes[i].data();
            // The bind's length pointer stays null, and the library then takes buffer_length as
            // the length of the value, so that zero bytes within it are sent too.
            bind.buffer_length = static_cast<unsigned long>(bound.bytes[i].size());
            break;
        // Whatever storedForm() gives that is none of the types above is sent as NULL.
        default: bind.buffer_type = MYSQL_TYPE_NULL;
        }
    }
}

// The place into which the library writes each fetched row, one element of each vector per column.
// It is overwritten by the next fetch, and like BoundValues must keep its size while it is bound.
struct ResultBuffers {
    std::vector<MYSQL_BIND> binds;
    std::vector<CellKind> kinds;
    std::vector<QByteArray> bytes;
    std::vector<qint64> integers;
    std::vector<double> reals;
    std::vector<unsigned long> lengths;
    std::vector<my_bool> nulls;
};

// Must run after the result has been stored, as the buffers are sized from it. With a longest
// value of 5 bytes a column gets a buffer of 6.
void bindResult(ResultBuffers& buffers, MYSQL_RES* metadata)
{
    const unsigned count = client().mysql_num_fields(metadata);
    const MYSQL_FIELD* fields = client().mysql_fetch_fields(metadata);
    buffers.binds.assign(count, MYSQL_BIND{});
    buffers.kinds.assign(count, CellKind::text);
    buffers.bytes.assign(count, {});
    buffers.integers.assign(count, 0);
    buffers.reals.assign(count, 0);
    buffers.lengths.assign(count, 0);
    buffers.nulls.assign(count, 0);
    for (unsigned i = 0; i < count; ++i) {
        MYSQL_BIND& bind = buffers.binds[i];
        // A DECIMAL(30,0), an integer to kindOf(), is fetched as text here; a DECIMAL(10,2)
        // remains a real number, which the library converts to a double.
        CellKind kind = kindOf(fields[i]);
        // A DECIMAL's digits may not fit a 64-bit number.
        if (kind == CellKind::integer &&
            (fields[i].type == MYSQL_TYPE_NEWDECIMAL || fields[i].type == MYSQL_TYPE_DECIMAL))
            kind = CellKind::text;
        buffers.kinds[i] = kind;
        bind.length = &buffers.lengths[i];
        bind.is_null = &buffers.nulls[i];
        if (kind == CellKind::integer) {
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = &buffers.integers[i];
        } else if (kind == CellKind::real) {
            bind.buffer_type = MYSQL_TYPE_DOUBLE;
            bind.buffer = &buffers.reals[i];
        } else {
            // max_length is known after the result is stored; one byte more holds the terminator of a string.
            buffers.bytes[i].resize(qsizetype(fields[i].max_length) + 1);
            bind.buffer_type = kind == CellKind::blob ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
            bind.buffer = buffers.bytes[i].data();
            bind.buffer_length = static_cast<unsigned long>(buffers.bytes[i].size());
        }
    }
}

// Copies the buffers into a new row. The null flag is asked first, because the buffer of a NULL
// does not hold a value of this row. Only text and blobs reach appendCell().
void appendBound(RowSet& rows, const ResultBuffers& buffers)
{
    for (size_t i = 0; i < buffers.binds.size(); ++i) {
        if (buffers.nulls[i])
            rows.appendNull();
        else if (buffers.kinds[i] == CellKind::integer)
            rows.appendInteger(buffers.integers[i]);
        else if (buffers.kinds[i] == CellKind::real)
            rows.appendDouble(buffers.reals[i]);
        else
            appendCell(rows, buffers.kinds[i], buffers.bytes[i].constData(), buffers.lengths[i]);
    }
}

} // namespace

MySQLStatement::MySQLStatement(MySQLConnection& connection, const QString& sql) : m_connection(connection)
{
    // A statement to be prepared is sent whole as well, before any handle of its own is taken.
    const QByteArray text = sql.toUtf8();
    connection.refuseTooLong(text.size());
    m_statement = client().mysql_stmt_init(connection.handle());
    // Without a statement handle the reason can be found only in the connection's.
    if (!m_statement)
        connection.fail();
    connection.countRoundTrip();
    WaitForServer waiting(connection);
    if (client().mysql_stmt_prepare(m_statement, text.constData(), static_cast<unsigned long>(text.size())) != 0) {
        // As the constructor throws, the destructor will not close the statement. The guard does
        // so after fail() has read the error from it.
        const auto release = qScopeGuard([this] { client().mysql_stmt_close(m_statement); });
        fail();
    }
    m_parameterCount = int(client().mysql_stmt_param_count(m_statement));
    // Makes the library work out each column's longest value while it stores a result, which it
    // otherwise leaves out; bindResult() depends on it.
    const my_bool updateMaxLength = 1;
    client().mysql_stmt_attr_set(m_statement, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
}

MySQLStatement::~MySQLStatement()
{
    client().mysql_stmt_close(m_statement);
}

// Always throws. A cut session is explained by the connection; other errors are read from the
// statement's handle, where the library keeps them apart from the connection's.
void MySQLStatement::fail() const
{
    if (m_connection.m_cutOff || (m_connection.m_watched && m_connection.m_watched->cutOff()))
        m_connection.fail();
    throwFailure(client().mysql_stmt_errno(m_statement), client().mysql_stmt_error(m_statement), true);
}

// Can be called again and again with new values, as each call frees its result on the way out. The
// visitor is given the same set each time, as in MySQLConnection::run().
Ref<RowSet> MySQLStatement::run(const QVariantList& values, const Database::RowVisitor& visit)
{
    // The library takes a bare array of binds and cannot see its length: with 2 values for 3
    // parameters it would read past the end.
    if (values.size() != m_parameterCount)
        throw DatabaseException(
            QString("The statement takes %1 values, not %2.").arg(m_parameterCount).arg(values.size()),
            CR_PARAMS_NOT_BOUND);
    BoundValues bound;
    bindValues(bound, values);
    if (m_parameterCount > 0 && client().mysql_stmt_bind_param(m_statement, bound.binds.data()) != 0)
        fail();
    m_connection.countRoundTrip();
    WaitForServer waiting(m_connection);
    if (client().mysql_stmt_execute(m_statement) != 0)
        fail();
    waiting.heard();

    // No metadata means that the statement yields no rows, as an INSERT, so its insert id and its
    // count of changed rows are noted instead.
    MYSQL_RES* metadata = client().mysql_stmt_result_metadata(m_statement);
    if (!metadata) {
        m_connection.noteChange(qint64(client().mysql_stmt_insert_id(m_statement)),
                                qint64(client().mysql_stmt_affected_rows(m_statement)));
        return makeRef<RowSet>();
    }
    const auto release = qScopeGuard([this, metadata] {
        client().mysql_free_result(metadata);
        client().mysql_stmt_free_result(m_statement);
    });
    // Brings the whole result into the client's memory. The fetches below copy from there, so none
    // of them waits for the server.
    if (client().mysql_stmt_store_result(m_statement) != 0)
        fail();
    waiting.heard();
    ResultBuffers buffers;
    bindResult(buffers, metadata);
    if (client().mysql_stmt_bind_result(m_statement, buffers.binds.data()) != 0)
        fail();
    auto rows = rowsOf(columnsOf(metadata));
    RowSet& filled = *rows;
    for (;;) {
        // Gives 0 for a row, 1 for an error, or one of the two named codes. A truncated value is
        // refused rather than passed on shortened.
        const int status = client().mysql_stmt_fetch(m_statement);
        if (status == MYSQL_NO_DATA)
            break;
        if (status == 1)
            fail();
        if (status == MYSQL_DATA_TRUNCATED)
            throw DatabaseException("A value of the result did not fit its buffer.", CR_UNKNOWN_ERROR);
        appendBound(filled, buffers);
        if (visit) {
            visit(filled);
            filled.clearRows();
        }
    }
    return rows;
}

} // namespace sql
