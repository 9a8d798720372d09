/*
 * Plays a CubeSQL server for tests: it listens on loopback, keeps each database as an SQLite file
 * in one folder and runs the statements it is sent on those files. One thread accepts connections
 * and starts a further thread with a Client for each. A Client reads a request, answers it and
 * reads the next until the connection ends; session state such as the login, the key and the
 * selected database stays in it. Users, groups, grants, keys and the statement log belong to
 * CubeSQLDouble and are shared between the threads under m_lock. Public settings of the double
 * make it refuse or cut exchanges at chosen points.
 */
#include "support/cubesql/cubesql_double.h"
#include "support/base/loopback.h"

#include "platform/base/exception.h"
#include "platform/sql/cubesql/cipher.h"
#include "platform/sql/cubesql/wire.h"
#include "platform/sql/sqlite_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

using namespace cubesql;

namespace {

struct Hangup {}; // the client went, or the double is told to go

// Matches a whole statement in any case, with spaces around it and one semicolon after it allowed.
// The pattern goes between the anchors without a group of its own, so alternatives have to come in
// parentheses, as in "(COMMIT|END|ROLLBACK)". A space in the pattern stands for exactly one space
// in the statement.
QRegularExpression command(const QString& pattern)
{
    return QRegularExpression("^\\s*" + pattern + "\\s*;?\\s*$", QRegularExpression::CaseInsensitiveOption);
}

// A database name as the commands write it: 'quoted' or a bare word.
const QString kName = R"(('(?:[^']|'')*'|[A-Za-z0-9_]+))";

// Takes a name as kName captured it. In the quoted form the outer quotes go and doubled quotes
// become single: 'it''s' gives it's. A bare word is returned unchanged.
QString unquoted(const QString& name)
{
    if (name.startsWith(u'\''))
        return name.mid(1, name.size() - 2).replace("''", "'");
    return name;
}

// Turns rows into the form the wire code encodes, with the cells laid out row after row. SQLite
// types its values cell by cell while a cursor has one type for a column, so the first cell that
// is not null decides: null, 5, 'a' makes a kInteger column, and the 'a' still travels as its
// text.
Cursor cursorOf(RowSet& rows)
{
    Cursor cursor;
    cursor.names = rows.ColumnNames();
    const int columns = rows.ColumnCount();
    cursor.types = QList<quint32>(columns, kNone);
    for (const RowSet& row : rows) {
        for (int c = 0; c < columns; ++c) {
            const DatabaseColumn cell = row.ColumnAt(c);
            const QVariant& value = cell.Value();
            quint32 type = kText;
            // Stays without a value for a null and for a variant of none of the four types below,
            // which tells a null cell from an empty text or blob.
            std::optional<QByteArray> bytes;
            switch (value.typeId()) {
            case QMetaType::LongLong:
                type = kInteger;
                bytes = QByteArray::number(value.toLongLong());
                break;
            case QMetaType::Double:
                type = kFloat;
                // With 17 significant digits a double read back from its text is the same double;
                // fewer could change its last bits.
                bytes = QByteArray::number(value.toDouble(), 'g', 17);
                break;
            case QMetaType::QByteArray:
                type = kBlob;
                bytes = value.toByteArray();
                break;
            case QMetaType::QString: bytes = value.toString().toUtf8(); break;
            default: break;
            }
            if (bytes && cursor.types[c] == kNone)
                cursor.types[c] = type;
            cursor.cells << bytes;
        }
    }
    // A column without rows or with nothing but nulls has no type yet and is announced as text.
    for (quint32& type : cursor.types)
        type = type == kNone ? kText : type;
    return cursor;
}

} // namespace

// One connection's session, living on that connection's own thread. Its own fields need no lock;
// what it reaches through m_server's users, groups, grants, keys and statements does.
class CubeSQLDouble::Client {
public:
    Client(CubeSQLDouble& server, int socket) : m_server(server), m_socket(socket) {}
    // Frees the TLS state but leaves the socket open: its number stays in m_sockets, and
    // ~CubeSQLDouble() closes it after this thread has ended.
    ~Client()
    {
        if (m_tls)
            SSL_free(m_tls);
    }

    // Runs the session to its end. The TLS handshake is made here and not while accepting, so a
    // client that is slow with it holds up no other connection. A failed handshake ends the
    // session without an answer.
    void serve()
    {
        try {
            if (m_server.m_tls) {
                m_tls = SSL_new(static_cast<SSL_CTX*>(m_server.m_tls));
                SSL_set_fd(m_tls, m_socket);
                if (SSL_accept(m_tls) != 1)
                    return;
            }
            // Left by an exception: Hangup from the reading and writing below, from kClose or from
            // a planned cut, or a DatabaseException that answer() did not turn into an error
            // reply.
            for (;;)
                answer(readRequest());
        } catch (const Hangup&) {
        } catch (const DatabaseException&) {
            // A malformed request ends the session, as it would on a server.
        }
    }

private:
    // One request as it came off the wire. The body is still encrypted or compressed; fieldsOf()
    // and chunkOf() undo that, each for its own kind of body.
    struct Incoming {
        Request header;
        QByteArray body;
    };

    // Requests

    Incoming readRequest()
    {
        Incoming in;
        in.header = decodeRequest(readExactly(kHeaderSize).constData());
        // The header tells the body's length. With a packetSize of 0 nothing more is read and the
        // body is empty.
        in.body = readExactly(qsizetype(in.header.packetSize));
        return in;
    }

    // Splits a body into its fields. It starts with a table of 4 bytes for each field, which stays
    // in the clear even in an encrypted session; what follows is decrypted as one piece. With one
    // field and a body of 52 bytes, the first 4 are kept and the other 48 decrypted. The login
    // steps pass false, as their fields are not under the session key.
    QList<QByteArray> fieldsOf(const Incoming& in, bool encrypted)
    {
        const qsizetype sizes = 4 * qsizetype(in.header.fieldCount);
        QByteArray body = in.body;
        if (encrypted && m_mode && body.size() > sizes)
            body = body.left(sizes) + decrypt(m_key, body.mid(sizes));
        return splitFields(body, in.header.fieldCount);
    }

    // Takes the statement from the first field, without its closing zero byte, and logs it before
    // anything judges it, so that statements() also shows those that are then refused or fail.
    // noteStatement() takes m_lock, so the caller must not hold it.
    QString statementOf(const Incoming& in)
    {
        QByteArray text = fieldsOf(in, true).value(0);
        if (text.endsWith('\0'))
            text.chop(1);
        const QString sql = QString::fromUtf8(text);
        m_server.noteStatement(sql);
        return sql;
    }

    // The bytes of an uploaded block. Unlike a statement's body this one has no table of field
    // sizes, so all of it is decrypted. Inflating comes second because the sender compresses first
    // and encrypts the result, as reply() does in the other direction.
    QByteArray chunkOf(const Incoming& in)
    {
        QByteArray data = m_mode ? decrypt(m_key, in.body) : in.body;
        if (in.header.flags & kRequestCompressed)
            data = inflate(data, in.header.expandedSize);
        return data;
    }

    // Replies

    void reply(Reply header, QByteArray payload = {}, bool compress = false)
    {
        // The order matters: expandedSize needs the length before deflating, the encryption works
        // on the deflated bytes, and packetSize below counts what really goes out. For 1000 bytes
        // deflated to 300, expandedSize is 1000 and packetSize the size of the 300 once encrypted.
        // An empty payload skips both steps, and its header claims neither. The header is a copy,
        // so flags set here do not reach the caller's next packet.
        if (compress && !payload.isEmpty()) {
            header.flags |= kReplyCompressed;
            header.expandedSize = quint32(payload.size());
            payload = deflate(payload);
        }
        if (m_mode && !payload.isEmpty()) {
            payload = encrypt(m_key, payload);
            header.encrypted = quint8(m_mode);
        }
        header.packetSize = quint32(payload.size());
        writeAll(encode(header) + payload);
    }

    void ok() { reply({}); }

    // The message goes out as UTF-8 with a closing zero byte. The code has 16 bits on the wire, so
    // larger numbers would be cut.
    void error(const QString& message, int code = 1)
    {
        Reply header;
        header.errorCode = quint16(code);
        reply(header, message.toUtf8().append('\0'));
    }

    // Sends a result in one reply or, when it has more than rowsPerPacket rows, in parts. 250 rows
    // at 100 a packet go out as 100, 100 and 50, followed by an empty reply with kEndOfChunks. A
    // rowsPerPacket of 0 or less turns the splitting off.
    void sendCursor(const Cursor& cursor)
    {
        const int rows = cursor.rowCount();
        const int perPacket = m_server.rowsPerPacket;
        Reply header;
        header.columns = quint32(cursor.columnCount());
        if (perPacket <= 0 || rows <= perPacket) {
            header.rows = quint32(rows);
            reply(header, encodeCursor(cursor, 0, rows, true), m_server.compressCursors);
            return;
        }
        header.flags = kReplyPartial;
        for (int first = 0; first < rows; first += perPacket) {
            header.rows = quint32(qMin(perPacket, rows - first));
            // The last argument is true for the first part alone; the parts after it go on from
            // there.
            reply(header, encodeCursor(cursor, first, int(header.rows), first == 0), m_server.compressCursors);
            // Each part waits for its acknowledgement before the next is sent. Anything but
            // kChunkOk ends the whole session, since the two sides would no longer agree on where
            // they are.
            const Incoming ack = readRequest();
            if (ack.header.command != kChunk || ack.header.selector != kChunkOk)
                throw Hangup{};
        }
        // Nothing is read after the end mark. If the client acknowledges it too, that request
        // comes back to answer() as a stray kChunk and is passed over.
        Reply end;
        end.errorCode = kEndOfChunks;
        reply(end);
    }

    // The exchange

    void answer(const Incoming& in)
    {
        switch (in.header.command) {
        case kConnect: logIn(in); return;
        // The client gets its answer first; the exception then leaves the loop in serve().
        case kClose: ok(); throw Hangup{};
        case kChunk: return; // a stray acknowledgement after a transfer: no answer
        case kSelect:
        case kExecute: {
            if (!m_user)
                return error("Not logged in.");
            try {
                // Both commands take the same way, and kSelect alone asks for the rows to be sent
                // back. Failures of the statement become error replies, and the session goes on.
                statement(statementOf(in), in.header.command == kSelect);
            } catch (const DatabaseException& failure) {
                // A failure without a number of its own is sent as 1, so that the reply still
                // carries an error code.
                error(failure.Message, int(failure.ErrorNumber ? failure.ErrorNumber : 1));
            }
            return;
        }
        case kPrepare:
            // The text is only kept here. SQLite sees it when it is run, so a mistake in it is
            // reported then and not by this reply. Values bound to an earlier statement are
            // dropped, while those bound from now on stay for repeated runs.
            m_prepared = statementOf(in);
            m_values.clear();
            return ok();
        case kBind: return bind(in);
        case kRunPrepared:
        case kSelectPrepared:
            try {
                refuseIfAsked(m_prepared);
                // A prepared statement goes straight to the selected SQLite database; the server's
                // own commands are looked for in statement() alone.
                const auto rows = database().SelectSQL(m_prepared, m_values);
                if (in.header.command == kSelectPrepared)
                    sendCursor(cursorOf(*rows));
                else
                    ok();
            } catch (const DatabaseException& failure) {
                error(failure.Message, int(failure.ErrorNumber ? failure.ErrorNumber : 1));
            }
            return;
        case kClosePrepared:
            m_prepared.clear();
            m_values.clear();
            return ok();
        default: return error(QString("Unknown command %1.").arg(in.header.command));
        }
    }

    // Both kinds of login take two requests: the first finds the user and sets m_candidate, the
    // second proves the password and sets m_user. A proof without a candidate is refused. An
    // unknown user and a wrong password get the same answer.
    void logIn(const Incoming& in)
    {
        // Called at the first step of either login, on this connection's thread and with m_lock
        // free, so the hook may call methods that take the lock, such as addUser().
        if ((in.header.selector == kClearLoginName || in.header.selector == kCipherLoginName) && m_server.beforeLogin)
            m_server.beforeLogin();
        switch (in.header.selector) {
        case kClearLoginName: {
            // The client sends a hash of the name and not the name itself, so each known user's
            // name is hashed in turn until one fits. The one byte behind the hex digits is cut off
            // before comparing.
            const QByteArray hash = fieldsOf(in, false).value(0).chopped(1);
            m_candidate = userWhere([&](const QString& name) { return hexOf(sha1(name.toUtf8())) == hash; });
            if (!m_candidate)
                return error("Unknown user or wrong password.", 2);
            // Fresh random bytes for each login make an earlier proof worthless for this one.
            m_challenge = randomBytes(20);
            Reply header;
            header.fieldCount = 1;
            return reply(header, m_challenge);
        }
        case kClearLoginProof: {
            // The proof is sha1 over the challenge followed by the double hash of the password.
            // m_mode is not touched here, so after a first login of this kind the session goes on
            // unencrypted.
            if (!m_candidate || fieldsOf(in, false).value(0) != sha1(m_challenge + doubleHash(*m_candidate)))
                return error("Unknown user or wrong password.", 2);
            m_user = m_candidate;
            return ok();
        }
        case kCipherLoginName: {
            const QList<QByteArray> fields = splitFields(in.body, in.header.fieldCount);
            // The second field has 56 bytes: 16 that lead the ciphertext, then 20 bytes x and the
            // 20 bytes of sha1(x), encrypted.
            if (fields.size() != 2 || fields[1].size() != 56)
                return error("Malformed login.", 3);
            const QByteArray lead = fields[1].left(16);
            const QByteArray hash = fields[0].chopped(1);
            // The name's hash is salted with the hex form of the lead bytes, so the same name
            // looks different at each login.
            m_candidate =
                userWhere([&](const QString& name) { return hexOf(sha1(name.toUtf8() + hexOf(lead))) == hash; });
            if (!m_candidate)
                return error("Unknown user or wrong password.", 2);
            const QByteArray firstKey = doubleHash(*m_candidate).left(16);
            const QByteArray offer = decrypt(firstKey, fields[1]);
            // The check that the password is right at this step: with another password the key
            // differs, and what comes out of decrypt() does not carry its own hash behind it.
            if (sha1(offer.left(20)) != offer.mid(20))
                return error("Unknown user or wrong password.", 2);
            m_x = offer.left(20);
            m_y = randomBytes(20);
            // Kept aside until the proof has passed; setting m_mode now would make reply() encrypt
            // with a key that does not exist yet.
            m_pendingMode = in.header.encryption;
            Reply header;
            header.fieldCount = 1;
            return reply(header, encrypt(firstKey, m_y + sha1(m_y))); // no session key yet: sent as it stands
        }
        case kCipherLoginProof: {
            if (!m_candidate)
                return error("Unknown user or wrong password.", 2);
            // Both sides work out the session key from x, y and the double hash, so it is not
            // itself sent.
            const QByteArray key = sessionKey(m_pendingMode, doubleHash(*m_candidate), m_x, m_y);
            const QList<QByteArray> fields = splitFields(in.body, in.header.fieldCount);
            // The 36 bytes are 16 lead bytes and one encrypted sha1. Hashing the decrypted value
            // once more must give the double hash, so the client shows that it knows the single
            // hash of the password and not just the double one.
            if (fields.isEmpty() || fields[0].size() != 36 || sha1(decrypt(key, fields[0])) != doubleHash(*m_candidate))
                return error("Unknown user or wrong password.", 2);
            m_user = m_candidate;
            // Payloads are encrypted from here on. The ok() below has none, so this reply still
            // looks like those of an open session.
            m_mode = m_pendingMode;
            m_key = key;
            return ok();
        }
        default: return error("Unknown login step.", 3);
        }
    }

    // Returns the first user whose name passes the test. The test runs with m_lock held and so
    // must not call anything that takes it, such as doubleHash().
    template <class Test>
    std::optional<QString> userWhere(Test test)
    {
        const std::lock_guard lock(m_server.m_lock);
        for (auto i = m_server.m_users.cbegin(); i != m_server.m_users.cend(); ++i) {
            if (test(i.key()))
                return i.key();
        }
        return std::nullopt;
    }

    // sha1 applied twice to the password, the form in which both logins use it. The password is
    // read anew at each call, so a change between two login steps counts.
    QByteArray doubleHash(const QString& user)
    {
        const std::lock_guard lock(m_server.m_lock);
        return sha1(sha1(m_server.m_users.value(user).password.toUtf8()));
    }

    // Stores one parameter of the prepared statement. Indexes count from 1, as in SQLite, and 1 to
    // 999 are accepted. Numbers arrive as text: the bytes "42" become the integer 42.
    void bind(const Incoming& in)
    {
        const int index = in.header.bindIndex;
        if (index < 1 || index > 999)
            return error("Bad parameter index.");
        QVariant value;
        if (in.header.bindType != kBindNull) {
            const QByteArray bytes = fieldsOf(in, true).value(0);
            switch (in.header.bindType) {
            case kInteger:
            case kBindInt64: value = bytes.toLongLong(); break;
            case kFloat: value = bytes.toDouble(); break;
            case kBlob: value = bytes; break;
            default: value = QString::fromUtf8(bytes); break;
            }
        }
        // Parameters may come in any order. Binding index 3 first makes three entries, with nulls
        // at 1 and 2 until they are bound; an index bound again just replaces its value.
        while (m_values.size() < index)
            m_values << QVariant();
        m_values[index - 1] = value;
        ok();
    }

    // Statements and the server's own commands

    void refuseIfAsked(const QString& sql) const
    {
        if (!m_server.refusePattern.isEmpty() &&
            QRegularExpression(m_server.refusePattern, QRegularExpression::CaseInsensitiveOption).match(sql).hasMatch())
            throw DatabaseException(m_server.refusal, 17);
    }

    // Tries the server's own commands first and hands whatever is left to the selected SQLite
    // database. Each branch sends its own reply; a thrown DatabaseException becomes the error
    // reply in answer(), so a branch must not throw after it has replied.
    void statement(const QString& sql, bool withRows)
    {
        static const auto ping = command("PING");
        static const auto use = command("USE DATABASE " + kName);
        static const auto unset = command("UNSET CURRENT DATABASE");
        static const auto create = command("CREATE DATABASE " + kName + "( IF NOT EXISTS)?");
        static const auto drop = command("DROP DATABASE " + kName);
        static const auto list = command("SHOW DATABASES");
        static const auto info = command("SHOW DATABASE INFO " + kName);
        static const auto showAutocommit = command("SHOW AUTOCOMMIT");
        static const auto setAutocommit = command("SET AUTOCOMMIT TO (ON|OFF)");
        static const auto lastRowId = command("SHOW LASTROWID");
        static const auto changes = command("SHOW CHANGES");
        static const auto download = command("DOWNLOAD DATABASE " + kName);
        static const auto upload = command("UPLOAD DATABASE " + kName + "( WITH REPLACE)?");
        static const auto finish = command("(COMMIT|END|ROLLBACK)( TRANSACTION)?");
        QRegularExpressionMatch match;
        // Tested ahead of refuseIfAsked(), so a PING succeeds whatever the pattern says, even with
        // no database selected.
        if (ping.match(sql).hasMatch())
            return ok();
        refuseIfAsked(sql);
        if (administration(sql))
            return;
        if ((match = use.match(sql)).hasMatch()) {
            const QString name = unquoted(match.captured(1));
            // Every session opens its own connection to the file, which keeps transactions, the
            // last row id and the change count apart between clients.
            m_database = makeRef<SQLiteDatabase>();
            m_database->DatabaseFile = FolderItem(pathOf(name, true));
            // Empty for a database without a key. keyOf() takes m_lock, which administration() has
            // let go by the time it returns false.
            m_database->EncryptionKey = m_server.keyOf(name);
            m_database->Connect();
            return ok();
        }
        if (unset.match(sql).hasMatch()) {
            m_database = nullptr;
            return ok();
        }
        if ((match = create.match(sql)).hasMatch()) {
            requireAdministrator();
            // The path may be missing here, unlike for USE or DROP; an existing file is refused
            // unless IF NOT EXISTS follows the name.
            const QString path = pathOf(unquoted(match.captured(1)), false);
            if (QFileInfo::exists(path) && match.captured(2).isEmpty())
                throw DatabaseException("The database already exists.", 4);
            SQLiteDatabase made;
            made.DatabaseFile = FolderItem(path);
            made.CreateDatabase();
            return ok();
        }
        if ((match = drop.match(sql)).hasMatch()) {
            requireAdministrator();
            QFile::remove(pathOf(unquoted(match.captured(1)), true));
            return ok();
        }
        if (list.match(sql).hasMatch()) {
            auto rows = makeRef<RowSet>(QStringList{"databasename"});
            // The folder itself is the list of databases. An upload in progress ends in
            // ".sqlite.upload" and the backups lie in a subfolder, so neither shows up.
            for (const QFileInfo& file : QDir(m_server.m_folder).entryInfoList({"*.sqlite"}, QDir::Files, QDir::Name))
                rows->appendRow({file.completeBaseName()});
            return sendCursor(cursorOf(*rows));
        }
        if ((match = info.match(sql)).hasMatch()) {
            auto rows = makeRef<RowSet>(QStringList{"key", "value"});
            const QFileInfo file(pathOf(unquoted(match.captured(1)), true));
            rows->appendRow({"databasename", file.completeBaseName()});
            // A test can have another size reported than the file's through reportedSize; without
            // it the real size is given, as text.
            rows->appendRow({"dbsize", QString::number(m_server.reportedSize.value_or(file.size()))});
            return sendCursor(cursorOf(*rows));
        }
        if (showAutocommit.match(sql).hasMatch())
            return sendCursor(cursorOf(*single("autocommit", m_autocommit ? 1 : 0)));
        if ((match = setAutocommit.match(sql)).hasMatch()) {
            m_autocommit = match.captured(1).compare("ON", Qt::CaseInsensitive) == 0;
            return ok();
        }
        if (lastRowId.match(sql).hasMatch())
            return sendCursor(cursorOf(*single("lastrowid", database().LastRowID())));
        if (changes.match(sql).hasMatch())
            return sendCursor(cursorOf(*single("changes", database().ChangedRowCount())));
        if ((match = download.match(sql)).hasMatch())
            return sendDatabase(pathOf(unquoted(match.captured(1)), true));
        if ((match = upload.match(sql)).hasMatch())
            return receiveDatabase(pathOf(unquoted(match.captured(1)), false), !match.captured(2).isEmpty());
        // Without a transaction, the end of one is harmless, as on the server.
        if (finish.match(sql).hasMatch() && !database().InTransaction())
            return ok();
        // SQLite refuses a BEGIN inside a transaction, so the client's own BEGIN must not be
        // preceded by another. With autocommit off, a first INSERT runs BEGIN and then itself, a
        // second finds the transaction open and runs alone, and a COMMIT ends both. Statements
        // sent to fetch rows open none.
        static const auto begin = command("BEGIN( TRANSACTION)?");
        // Without autocommit a write opens a transaction of its own.
        if (!m_autocommit && !withRows && !database().InTransaction() && !begin.match(sql).hasMatch())
            database().ExecuteSQL("BEGIN");
        // Statements without a result take this way too; their rows are simply not sent.
        const auto rows = database().SelectSQL(sql);
        if (withRows)
            sendCursor(cursorOf(*rows));
        else
            ok();
    }

    // Users, groups, rights, the server's information and what changes whole databases; false for anything else.
    bool administration(const QString& sql)
    {
        static const QString text = R"('((?:[^']|'')*)')";
        static const auto showGroups = command("SHOW GROUPS");
        static const auto showMyGroups = command("SHOW MY GROUPS");
        static const auto showMembers = command("SHOW USERS IN GROUP " + text);
        static const auto showPrivileges = command("SHOW MY PRIVILEGES");
        static const auto showDetails = command("SHOW DATABASES WITH DETAILS");
        static const auto showInfo = command("SHOW INFO");
        static const auto createGroup = command("CREATE GROUP " + text);
        static const auto grant = command("GRANT " + text + " TO GROUP " + text + " FOR DATABASE " + text);
        static const auto createUser = command("CREATE USER " + text + "(?: WITH PASSWORD " + text + ")?");
        static const auto addUser = command("(ADD|MOVE) USER " + text + " TO GROUP " + text);
        static const auto renameUser = command("RENAME USER " + text + " TO " + text);
        static const auto dropUser = command("DROP USER " + text);
        static const auto setPassword = command("SET PASSWORD " + text + " FOR USER " + text);
        static const auto setMyPassword = command("SET MY PASSWORD TO " + text);
        static const auto backup = command("BACKUP NOW " + kName);
        static const auto renameDatabase = command("RENAME DATABASE " + kName + " TO " + kName);
        static const auto encryptDatabase = command("ENCRYPT DATABASE " + kName + " WITH KEY " + text);
        static const auto decryptDatabase = command("DECRYPT DATABASE " + kName);
        // The captured text lies inside the quotes already, so just the doubled ones are undone:
        // O''Neil becomes O'Neil. An optional part that did not match gives an empty text.
        const auto arg = [](const QRegularExpressionMatch& m, int i) { return m.captured(i).replace("''", "'"); };
        QRegularExpressionMatch m;
        std::unique_lock lock(m_server.m_lock);
        auto& users = m_server.m_users;
        auto& members = m_server.m_members;
        const auto needUser = [&](const QString& name) {
            if (!users.contains(name))
                throw DatabaseException("User " + name + " does not exist.", 12);
        };
        const auto needGroup = [&](const QString& name) {
            if (!members.contains(name))
                throw DatabaseException("Group " + name + " does not exist.", 13);
        };
        const auto list = [&](const QString& column, const QStringList& values) {
            auto rows = makeRef<RowSet>(QStringList{column});
            for (const QString& value : values)
                rows->appendRow({value});
            lock.unlock();
            sendCursor(cursorOf(*rows));
            return true;
        };
        const auto done = [&] {
            lock.unlock();
            ok();
            return true;
        };
        const bool administrator = users.value(*m_user).administrator;
        // Works on the flag read above under the lock already held. requireAdministrator() would
        // take m_lock a second time and is for statement().
        const auto requireAdmin = [&] {
            if (!administrator)
                throw DatabaseException("Access denied: the command needs the ADMIN privilege.", 9);
        };
        if (showGroups.match(sql).hasMatch())
            return list("groupname", members.keys());
        if (showMyGroups.match(sql).hasMatch()) {
            QStringList mine;
            for (auto i = members.cbegin(); i != members.cend(); ++i) {
                if (i->contains(*m_user))
                    mine << i.key();
            }
            return list("groupname", mine);
        }
        if ((m = showMembers.match(sql)).hasMatch()) {
            needGroup(arg(m, 1));
            return list("username", members.value(arg(m, 1)));
        }
        if (showPrivileges.match(sql).hasMatch()) {
            auto rows = makeRef<RowSet>(QStringList{"privilege", "databasename", "tablename"});
            if (administrator)
                rows->appendRow({"ADMIN", "*", "*"});
            // Administrators get a row of their own first; then come the grants of every group
            // that the user belongs to. A right held through two groups is listed twice.
            for (auto i = members.cbegin(); i != members.cend(); ++i) {
                if (i->contains(*m_user)) {
                    for (const QStringList& grant : m_server.m_grants.value(i.key()))
                        rows->appendRow({grant[0], grant[1], grant[2]});
                }
            }
            lock.unlock();
            sendCursor(cursorOf(*rows));
            return true;
        }
        if (showDetails.match(sql).hasMatch()) {
            auto rows = makeRef<RowSet>(QStringList{"databasename", "stopped", "locked", "lockowner", "lockownerid",
                                                    "encrypted", "available", "restore_status"});
            for (const QFileInfo& file : QDir(m_server.m_folder).entryInfoList({"*.sqlite"}, QDir::Files, QDir::Name)) {
                const QString name = file.completeBaseName();
                rows->appendRow({name, 0, 0, "", 0, m_server.m_keys.contains(name) ? 1 : 0, 1, ""});
            }
            lock.unlock();
            sendCursor(cursorOf(*rows));
            return true;
        }
        if (showInfo.match(sql).hasMatch()) {
            auto rows = makeRef<RowSet>(QStringList{"key", "value"});
            rows->appendRow({"server_version", "double"});
            rows->appendRow({"connections", QString::number(m_server.m_served)});
            lock.unlock();
            sendCursor(cursorOf(*rows));
            return true;
        }
        if ((m = setMyPassword.match(sql)).hasMatch()) {
            // Needs no administrator, as it reaches nobody but the session's own user. The session
            // goes on with the key it has; the new password counts from the next login.
            users[*m_user].password = arg(m, 1);
            return done();
        }
        if ((m = createGroup.match(sql)).hasMatch()) {
            requireAdmin();
            if (members.contains(arg(m, 1)))
                throw DatabaseException("Group " + arg(m, 1) + " already exists.", 14);
            // Naming the key is enough: the map's operator[] inserts an empty group, which SHOW
            // GROUPS then lists.
            members[arg(m, 1)];
            return done();
        }
        if ((m = grant.match(sql)).hasMatch()) {
            requireAdmin();
            needGroup(arg(m, 2));
            // Right, database and table, in the column order of SHOW MY PRIVILEGES; the table is
            // "*" for each grant made here. 'read' is stored as READ, so that the same grant in
            // another case is found below and not added twice.
            const QStringList row{arg(m, 1).toUpper(), arg(m, 3), "*"};
            if (!m_server.m_grants[arg(m, 2)].contains(row))
                m_server.m_grants[arg(m, 2)] << row;
            return done();
        }
        if ((m = createUser.match(sql)).hasMatch()) {
            requireAdmin();
            if (users.contains(arg(m, 1)))
                throw DatabaseException("User " + arg(m, 1) + " already exists.", 15);
            // Without WITH PASSWORD the second capture is empty, and so is the password. The new
            // user is no administrator and in no group.
            users.insert(arg(m, 1), {arg(m, 2), false});
            return done();
        }
        if ((m = addUser.match(sql)).hasMatch()) {
            requireAdmin();
            needUser(arg(m, 2));
            needGroup(arg(m, 3));
            // MOVE leaves the user in the named group alone, while ADD keeps the other
            // memberships. Both groups and user are checked before, so a failed MOVE has removed
            // nothing.
            if (m.captured(1).compare("MOVE", Qt::CaseInsensitive) == 0) {
                for (QStringList& group : members)
                    group.removeAll(arg(m, 2));
            }
            if (!members[arg(m, 3)].contains(arg(m, 2)))
                members[arg(m, 3)] << arg(m, 2);
            return done();
        }
        if ((m = renameUser.match(sql)).hasMatch()) {
            requireAdmin();
            needUser(arg(m, 1));
            if (users.contains(arg(m, 2)))
                throw DatabaseException("User " + arg(m, 2) + " already exists.", 15);
            // Taking the entry out and putting it back under the new name keeps the password and
            // the administrator flag.
            users.insert(arg(m, 2), users.take(arg(m, 1)));
            // The anchors and the escaping make the old name match as a whole: renaming ann leaves
            // joanna as she is.
            for (QStringList& group : members)
                group.replaceInStrings(QRegularExpression("^" + QRegularExpression::escape(arg(m, 1)) + "$"),
                                       arg(m, 2));
            return done();
        }
        if ((m = dropUser.match(sql)).hasMatch()) {
            requireAdmin();
            needUser(arg(m, 1));
            users.remove(arg(m, 1));
            for (QStringList& group : members)
                group.removeAll(arg(m, 1));
            return done();
        }
        if ((m = setPassword.match(sql)).hasMatch()) {
            requireAdmin();
            needUser(arg(m, 2));
            users[arg(m, 2)].password = arg(m, 1);
            return done();
        }
        if ((m = backup.match(sql)).hasMatch()) {
            const QString name = unquoted(m.captured(1));
            // Read while the lock is held; the copying that follows can take long and runs without
            // it.
            const QString key = m_server.m_keys.value(name);
            lock.unlock();
            SQLiteDatabase source;
            source.DatabaseFile = FolderItem(pathOf(name, true));
            source.EncryptionKey = key;
            source.Connect();
            QDir().mkpath(m_server.m_folder + "/backups");
            // Counts the backups of all databases together: a first one of sales is
            // sales-1.sqlite, and one of stock after it stock-2.sqlite.
            const int number = int(m_server.backups().size()) + 1;
            source.SaveSnapshot(
                FolderItem(m_server.m_folder + "/backups/" + name + '-' + QString::number(number) + ".sqlite"));
            ok();
            return true;
        }
        if ((m = renameDatabase.match(sql)).hasMatch()) {
            requireAdmin();
            const QString from = unquoted(m.captured(1));
            const QString to = unquoted(m.captured(2));
            const QString target = pathOf(to, false);
            if (QFileInfo::exists(target))
                throw DatabaseException("Database " + to + " already exists.", 4);
            if (!QFile::rename(pathOf(from, true), target))
                throw DatabaseException("The database cannot be renamed.", 8);
            // The key is filed under the database's name and has to move with the file, or the
            // next USE would open it without one.
            if (m_server.m_keys.contains(from))
                m_server.m_keys.insert(to, m_server.m_keys.take(from));
            return done();
        }
        // When this matches, the second pattern below is not tried, so m still holds the name and
        // the key. A DECRYPT has no second capture, which makes its key empty.
        const bool encrypting = (m = encryptDatabase.match(sql)).hasMatch();
        if (encrypting || (m = decryptDatabase.match(sql)).hasMatch()) {
            requireAdmin();
            const QString name = unquoted(m.captured(1));
            const QString key = arg(m, 2);
            // Refuses both wrong cases at once: encrypting where a key is on file, and decrypting
            // where there is none.
            if (encrypting == m_server.m_keys.contains(name))
                throw DatabaseException(
                    encrypting ? "The database is encrypted already." : "The database is not encrypted.", 16);
            if (encrypting && key.isEmpty())
                throw DatabaseException("The key is empty.", 16);
            SQLiteDatabase database;
            database.DatabaseFile = FolderItem(pathOf(name, true));
            database.EncryptionKey = m_server.m_keys.value(name);
            database.Connect();
            // m_keys changes after the file has, so a failure in Encrypt() or Decrypt() leaves the
            // old key on file. The lock stays held throughout, and no other session can read a key
            // in between.
            if (encrypting) {
                database.Encrypt(key);
                m_server.m_keys.insert(name, key);
            } else {
                database.Decrypt();
                m_server.m_keys.remove(name);
            }
            return done();
        }
        return false;
    }

    // For callers that do not hold m_lock. The flag is looked up at each call, not remembered from
    // the login.
    void requireAdministrator()
    {
        const std::lock_guard lock(m_server.m_lock);
        if (!m_server.m_users.value(*m_user).administrator)
            throw DatabaseException("Access denied: the command needs the ADMIN privilege.", 9);
    }

    // A result of one row and one column. The 64-bit value is the integer type that cursorOf()
    // sends as kInteger.
    static Ref<RowSet> single(const QString& name, qint64 value)
    {
        auto rows = makeRef<RowSet>(QStringList{name});
        rows->appendRow({value});
        return rows;
    }

    // The selected database, or error 5 before any USE DATABASE and after UNSET CURRENT DATABASE.
    SQLiteDatabase& database()
    {
        if (!m_database)
            throw DatabaseException("No database is selected.", 5);
        return *m_database;
    }

    // Maps a database name to its file. No slash and no leading dot are accepted, so "../x" and
    // ".x" fail with error 6 before the disk is touched. Dots inside are fine: a.b is stored as
    // a.b.sqlite, and completeBaseName() gives a.b back.
    QString pathOf(const QString& name, bool mustExist) const
    {
        static const QRegularExpression plain(R"(^[A-Za-z0-9_ .'-]+$)");
        if (!plain.match(name).hasMatch() || name.startsWith(u'.'))
            throw DatabaseException("Invalid database name.", 6);
        const QString path = m_server.m_folder + u'/' + name + ".sqlite";
        if (mustExist && !QFileInfo::exists(path))
            throw DatabaseException("Database " + name + " does not exist.", 7);
        return path;
    }

    // Sends the file as it lies on the disk, in compressed chunks of downloadChunkSize that the
    // client acknowledges one by one. It is read in full before ok(), because after that reply the
    // client expects chunks and a read error could no longer be told as one.
    void sendDatabase(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw DatabaseException("The database cannot be read.", 8);
        const QByteArray bytes = file.readAll();
        ok();
        int sent = 0;
        for (qsizetype at = 0; at < bytes.size(); at += m_server.downloadChunkSize) {
            // With cutDownloadAfter at 2, two chunks go out and the connection drops in place of
            // the third. A file that ends before that is sent whole.
            if (sent++ == m_server.cutDownloadAfter)
                throw Hangup{};
            reply({}, bytes.mid(at, m_server.downloadChunkSize), true);
            const Incoming ack = readRequest();
            if (ack.header.command != kChunk || ack.header.packetSize != 0)
                throw Hangup{};
            if (ack.header.selector == kChunkAbort) {
                ++m_server.m_aborted;
                return; // the client's usual acknowledgement follows, and is passed over
            }
        }
        Reply end;
        end.errorCode = kEndOfChunks;
        reply(end);
    }

    // Takes an upload into a file beside its target and puts it in place after the end chunk and a
    // check, so a failed or broken transfer leaves the existing database as it was. The first ok()
    // tells the client to start sending.
    void receiveDatabase(const QString& path, bool replace)
    {
        if (QFileInfo::exists(path) && !replace)
            throw DatabaseException("The database already exists.", 4);
        const QString aside = path + ".upload";
        QFile file(aside);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw DatabaseException("The upload cannot be written.", 8);
        ok();
        // Whatever ends the transfer before its end chunk leaves nothing behind.
        struct Leftover {
            QFile& file;
            bool kept = false;
            ~Leftover()
            {
                if (!kept)
                    file.remove();
            }
        } leftover{file};
        int blocks = 0;
        for (;;) {
            const Incoming in = readRequest();
            if (in.header.command == kChunk && in.header.selector == kChunkAbort) {
                ++m_server.m_aborted;
                file.remove();
                return;
            }
            // An empty chunk that is no abort is an acknowledgement, not data. It gets no reply,
            // which the client would take for the answer to its next block.
            if (in.header.command == kChunk && in.header.packetSize == 0)
                continue;
            if (in.header.command == kChunk) {
                // Both settings count the blocks before the one they hit: a value of 2 lets two
                // through and strikes the third. The cut is tested first and wins if both are
                // equal.
                if (blocks == m_server.cutUploadAfter)
                    throw Hangup{};
                if (blocks++ == m_server.refuseUploadAfter) {
                    error("The server cannot store the block.", 18);
                    // The loop goes on after the refusal, leaving it to the client to abort or to
                    // end the upload.
                    continue;
                }
                file.write(chunkOf(in));
                ok();
                continue;
            }
            // Closing writes out what is still buffered, so that the check below reads the
            // complete file.
            file.close();
            if (in.header.command != kEndChunk) {
                QFile::remove(aside);
                return error("The upload was not finished.");
            }
            if (m_server.refuseUploadEnd)
                return error("The server cannot complete the upload.", 19);
            // The scope matters as well as the catch: the checking connection is gone before the
            // file is renamed.
            try {
                SQLiteDatabase check;
                check.DatabaseFile = FolderItem(aside);
                check.Connect();
                if (check.SelectValue("PRAGMA integrity_check").StringValue() != "ok")
                    throw DatabaseException("The uploaded database is damaged.", 11);
            } catch (const DatabaseException& failure) {
                QFile::remove(aside);
                return error("The upload is no database: " + failure.Message, 11);
            }
            // QFile::rename() does not overwrite, so the old database has to go first. That
            // happens as late as possible, with the new file already checked.
            QFile::remove(path);
            leftover.kept = QFile::rename(aside, path);
            return ok();
        }
    }

    // Bytes

    QByteArray readExactly(qsizetype count)
    {
        QByteArray bytes(count, Qt::Uninitialized);
        qsizetype read = 0;
        while (read < count) {
            const ssize_t got = m_tls ? SSL_read(m_tls, bytes.data() + read, int(count - read))
                                      : recv(m_socket, bytes.data() + read, size_t(count - read), 0);
            if (got <= 0)
                throw Hangup{};
            read += got;
        }
        return bytes;
    }

    void writeAll(const QByteArray& bytes)
    {
        qsizetype written = 0;
        while (written < bytes.size()) {
            // Without MSG_NOSIGNAL, sending to a client that has gone would raise SIGPIPE and by
            // default end the whole test program instead of returning an error.
            const ssize_t count =
                m_tls ? SSL_write(m_tls, bytes.constData() + written, int(bytes.size() - written))
                      : send(m_socket, bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
            if (count <= 0)
                throw Hangup{};
            written += count;
        }
    }

    CubeSQLDouble& m_server;
    int m_socket;
    SSL* m_tls = nullptr;
    // The user named in the first login step, whose password is not proved yet.
    std::optional<QString> m_candidate;
    // Set by a passed proof; without it statements are refused.
    std::optional<QString> m_user;
    // m_challenge belongs to the clear login. m_x comes from the client and m_y from here, and
    // both go into m_key, the session key of the cipher login.
    QByteArray m_challenge, m_x, m_y, m_key;
    int m_pendingMode = 0;
    // 0 while payloads travel unencrypted, otherwise the encryption the client asked for.
    int m_mode = 0;
    bool m_autocommit = true;
    Ref<SQLiteDatabase> m_database;
    QString m_prepared;
    // The value for parameter n is at n - 1.
    QVariantList m_values;
};

// The thread starts last, as it uses the listener at once. Clients can connect from then on.
CubeSQLDouble::CubeSQLDouble(const QString& folder) : m_folder(folder)
{
    QDir().mkpath(folder);
    const auto listener = support::listenOnLoopback(16);
    m_listener = listener.socket;
    m_port = listener.port;
    m_acceptor = std::thread([this] { acceptClients(); });
}

// The order is what makes this end. Shutting down the listener wakes the accepting thread, and
// once it is joined no socket or thread is added. Shutting down the clients' sockets wakes the
// sessions that wait in a read. The lock is released before joining, since a session may need it
// to finish. The sockets are closed after the joins, so that no session can meet a number already
// given to something else.
CubeSQLDouble::~CubeSQLDouble()
{
    m_stopping = true;
    shutdown(m_listener, SHUT_RDWR);
    m_acceptor.join();
    close(m_listener);
    {
        const std::lock_guard lock(m_lock);
        for (const int socket : m_sockets)
            shutdown(socket, SHUT_RDWR);
    }
    for (std::thread& thread : m_threads)
        thread.join();
    for (const int socket : m_sockets)
        close(socket);
    if (m_tls)
        SSL_CTX_free(static_cast<SSL_CTX*>(m_tls));
}

// The flag is what the ADMIN checks look at; the "admin" group makes the user appear there in the
// group listings.
void CubeSQLDouble::addUser(const QString& name, const QString& password, bool administrator)
{
    const std::lock_guard lock(m_lock);
    m_users.insert(name, {password, administrator});
    if (administrator)
        m_members["admin"] << name;
}

// Creating the file is all there is to do, as the sessions look into the folder for databases.
void CubeSQLDouble::addDatabase(const QString& name) const
{
    SQLiteDatabase made;
    made.DatabaseFile = FolderItem(m_folder + "/" + name + ".sqlite");
    made.CreateDatabase();
}

// Empty for a database that has no key on file.
QString CubeSQLDouble::keyOf(const QString& database) const
{
    const std::lock_guard lock(m_lock);
    return m_keys.value(database);
}

QStringList CubeSQLDouble::groupsOf(const QString& user) const
{
    const std::lock_guard lock(m_lock);
    QStringList groups;
    for (auto i = m_members.cbegin(); i != m_members.cend(); ++i) {
        if (i->contains(user))
            groups << i.key();
    }
    return groups;
}

// Sorted by name, not by age: sales-10.sqlite comes before sales-2.sqlite. Empty before the first
// backup.
QStringList CubeSQLDouble::backups() const
{
    return QDir(m_folder + "/backups").entryList(QDir::Files, QDir::Name);
}

// To be called before the first client connects: a session looks at m_tls once, at its start, and
// one begun earlier stays in the clear. The context belongs to the double, whose destructor frees
// it after the last session.
void CubeSQLDouble::useTls(const QString& certificateFile, const QString& keyFile)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(context, certificateFile.toLocal8Bit().constData());
    SSL_CTX_use_PrivateKey_file(context, keyFile.toLocal8Bit().constData(), SSL_FILETYPE_PEM);
    m_tls = context;
}

// Every file and not just the databases, so a leftover ".upload" would show here. The backups
// folder is not included.
QStringList CubeSQLDouble::files() const
{
    return QDir(m_folder).entryList(QDir::Files, QDir::Name);
}

// A copy made under the lock, as sessions may be adding to the list at the same time.
QStringList CubeSQLDouble::statements() const
{
    const std::lock_guard lock(m_lock);
    return m_statements;
}

void CubeSQLDouble::noteStatement(const QString& sql)
{
    const std::lock_guard lock(m_lock);
    m_statements << sql;
}

// Runs on m_acceptor until the destructor shuts the listener down or accepting fails.
void CubeSQLDouble::acceptClients()
{
    for (;;) {
        const int socket = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        // A client may get in just as the double stops; its socket is not in m_sockets yet, so it
        // is closed here.
        if (socket < 0 || m_stopping) {
            if (socket >= 0)
                close(socket);
            return;
        }
        ++m_served;
        // Socket and thread are entered under one lock. The new session may already run meanwhile
        // and waits if it needs m_lock.
        const std::lock_guard lock(m_lock);
        m_sockets.push_back(socket);
        m_threads.emplace_back([this, socket] {
            Client client(*this, socket);
            client.serve();
            // Tells the client that the session is over, while the socket's number stays taken
            // until the destructor closes it.
            shutdown(socket, SHUT_RDWR);
        });
    }
}
