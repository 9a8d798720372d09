/*
 * Speaks the CubeSQL packet protocol over one blocking socket. The constructor connects, wraps the
 * socket in TLS if asked, and logs in; afterwards a call writes a request with sendFields or
 * sendHeader and reads the reply with receive, which keeps both ends in step. Transport failures
 * go through failSocket, which drops the connection for good, while an error that the server
 * reports throws and leaves the session usable. m_mode and m_key are set at the end of an
 * encrypted login, and from then on sendFields and receive apply the cipher.
 */
#include "platform/sql/cubesql/session.h"

#include "platform/base/exception.h"
#include "platform/sql/cubesql/cipher.h"
#include "platform/sql/cubesql/openssl.h"
#include "platform/sql/row_set.h"

#include <QLoggingCategory>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>

Q_LOGGING_CATEGORY(cubesqlLog, "kalvora.cubesql")

namespace cubesql {
namespace {

constexpr int kLoginReplyMs = 5000;
constexpr int kCloseReplyMs = 1000;
// 1 GiB. The bound is checked before the payload's buffer is allocated, since the size comes from
// the server's header.
constexpr quint32 kLargestPacket = 1u << 30;

// The modes that Encryption may name: AES bits (or the protocol's own number) and whether TLS wraps the session.
struct EncryptionChoice {
    int aesMode;
    bool tls;
};

// Maps the public numbers to a key mode for sessionKey, where 0 means no AES. For example, 256 and
// 4 both give mode 4 without TLS, and 12 gives mode 4 inside TLS.
EncryptionChoice choiceFor(int encryption)
{
    switch (encryption) {
    case 0:
    case 1: return {0, false};
    case 2:
    case 128: return {2, false};
    case 3:
    case 192: return {3, false};
    case 4:
    case 256: return {4, false};
    case 8: return {0, true};
    case 10: return {2, true};
    case 11: return {3, true};
    case 12: return {4, true};
    default: throw DatabaseException(QString("There is no encryption %1.").arg(encryption), kBadHost);
    }
}

QString tlsErrors()
{
    QStringList texts;
    // ERR_get_error removes what it returns, so the loop empties the thread's queue and old errors
    // do not show up in a later message.
    while (const unsigned long code = openssl().ERR_get_error()) {
        char text[256];
        openssl().ERR_error_string_n(code, text, sizeof text);
        texts << QString::fromUtf8(text);
    }
    return texts.join("; ");
}

QByteArray nulTerminated(const QString& text)
{
    return text.toUtf8().append('\0');
}

QString messageOf(const QByteArray& payload)
{
    QByteArray text = payload;
    // The terminators must go before the conversion, because QString would keep them as
    // characters.
    while (text.endsWith('\0'))
        text.chop(1);
    return QString::fromUtf8(text);
}

} // namespace

Session::Session(const Options& options) : m_timeoutSeconds(options.timeoutSeconds > 0 ? options.timeoutSeconds : 12)
{
    // The signal setting holds for the whole process and is made once. send also passes
    // MSG_NOSIGNAL, but SSL_write has no such flag and depends on this.
    static std::once_flag ignorePipe;
    std::call_once(ignorePipe, [] { signal(SIGPIPE, SIG_IGN); }); // a write to a dead peer must not end the program
    // Comes before the socket is opened, so an unknown number fails without contacting the server.
    const EncryptionChoice choice = choiceFor(options.encryption);
    try {
        openSocket(options);
        if (choice.tls)
            startTls(options.host);
        if (choice.aesMode)
            logInWithCipher(options, choice.aesMode);
        else
            logInClear(options);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the socket and
        // the TLS state are released here.
        drop();
        throw;
    }
}

Session::~Session()
{
    if (!broken()) {
        try {
            sendHeader(request(kClose));
            // The reply is awaited briefly, and neither its error code nor a silent server
            // matters. No DatabaseException may leave the destructor.
            receive(kCloseReplyMs, true, true);
        } catch (const DatabaseException&) {
            // Closing anyway.
        }
    }
    drop();
}

// May be called repeatedly, as the handles are reset. TLS goes first because its closing message
// still needs the socket; SSL_free does not close a descriptor given by SSL_set_fd, so close
// follows.
void Session::drop()
{
    if (m_tls) {
        if (m_socket >= 0)
            openssl().SSL_shutdown(m_tls);
        openssl().SSL_free(m_tls);
        m_tls = nullptr;
    }
    if (m_socket >= 0) {
        shutdown(m_socket, SHUT_RDWR);
        close(m_socket);
        m_socket = -1;
    }
}

// For failures after which the place in the byte stream is lost. The caller builds the message
// beforehand, while m_tls still exists for it to read.
void Session::failSocket(int code, const QString& message)
{
    drop();
    throw DatabaseException(message, code);
}

void Session::openSocket(const Options& options)
{
    if (options.host.trimmed().isEmpty())
        throw DatabaseException("No server is named.", kBadHost);
    const int port = options.port > 0 ? options.port : kDefaultPort;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const QByteArray host = options.host.trimmed().toUtf8();
    if (getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0 || !found)
        throw DatabaseException(QString("The server name \"%1\" cannot be resolved.").arg(options.host), kBadHost);
    // Older servers listen on IPv4 alone, so its addresses go first.
    QList<addrinfo*> addresses;
    for (addrinfo* a = found; a; a = a->ai_next)
        (a->ai_family == AF_INET ? addresses.prepend(a) : addresses.append(a));
    QString reason = "no address";
    for (addrinfo* address : addresses) {
        const int fd = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0)
            continue;
        // Without blocking, connect returns at once and poll can apply the timeout. The limit
        // holds for one address: with 12 seconds and two silent addresses, the attempt takes up to
        // 24.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        int result = ::connect(fd, address->ai_addr, address->ai_addrlen);
        if (result < 0 && errno == EINPROGRESS) {
            pollfd waiting{fd, POLLOUT, 0};
            result = poll(&waiting, 1, m_timeoutSeconds * 1000) == 1 ? 0 : -1;
            int error = result == 0 ? 0 : ETIMEDOUT;
            socklen_t length = sizeof error;
            // A socket becomes writable when its connection fails, too; SO_ERROR tells the two
            // apart.
            if (result == 0)
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            // Put back into errno for the strerror call below, which supplies the reason in the
            // final message.
            errno = error;
            result = error == 0 ? 0 : -1;
        }
        if (result == 0) {
            // Blocking again, because the TLS handshake and the read and write loops take a call
            // that would block for a failure.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            const int on = 1;
            setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
            // Requests are small and wait for their reply, so they should leave at once rather
            // than be collected into larger segments.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            m_socket = fd;
            break;
        }
        reason = QString::fromLocal8Bit(strerror(errno));
        close(fd);
    }
    // The list holds pointers into this result, so it is freed only after the loop.
    freeaddrinfo(found);
    if (m_socket < 0)
        throw DatabaseException(
            QString("The server %1 cannot be reached on port %2: %3.").arg(options.host).arg(port).arg(reason),
            kCannotConnect);
}

void Session::startTls(const QString& host)
{
    // A context of its own reads the system's store anew, so a certificate trusted since the last login counts.
    SSL_CTX* context = openssl().SSL_CTX_new(openssl().TLS_client_method());
    if (context) {
        openssl().SSL_CTX_set_default_verify_paths(context);
        // Makes the handshake fail when the certificate does not verify; the name or address set
        // further down is part of that check.
        openssl().SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        // OpenSSL offers the setting as a macro over SSL_CTX_ctrl, and a macro cannot be loaded
        // from the library. The host name below goes through SSL_ctrl for the same reason.
        openssl().SSL_CTX_ctrl(context, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
        m_tls = openssl().SSL_new(context);
        openssl().SSL_CTX_free(context); // the session holds it
    }
    if (!m_tls)
        failSocket(kTlsFailed, "TLS cannot be started: " + tlsErrors());
    const QByteArray name = host.trimmed().toUtf8();
    X509_VERIFY_PARAM* verify = openssl().SSL_get0_param(m_tls);
    in6_addr ignored;
    // Only the success of the parse matters; the buffer is large enough for either kind of
    // address.
    const bool numeric =
        inet_pton(AF_INET, name.constData(), &ignored) == 1 || inet_pton(AF_INET6, name.constData(), &ignored) == 1;
    // A numeric address is compared with the certificate's IP entries and is not sent as a server
    // name, which TLS allows for host names alone.
    if (numeric) {
        openssl().X509_VERIFY_PARAM_set1_ip_asc(verify, name.constData());
    } else {
        openssl().SSL_ctrl(m_tls, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                           const_cast<char*>(name.constData()));
        openssl().X509_VERIFY_PARAM_set1_host(verify, name.constData(), 0);
    }
    openssl().SSL_set_fd(m_tls, m_socket);
    // SSL_connect does its own reading and cannot go through readExactly's poll, so the socket
    // itself limits the wait. The limit is lifted afterwards, as a statement may run for longer.
    timeval limit{m_timeoutSeconds, 0};
    setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (openssl().SSL_connect(m_tls) != 1) {
        // Read before failSocket frees m_tls. A verdict of X509_V_OK means that the handshake
        // failed for another reason, which the error queue then tells.
        const long verdict = openssl().SSL_get_verify_result(m_tls);
        const QString why =
            verdict != X509_V_OK ? QString::fromUtf8(openssl().X509_verify_cert_error_string(verdict)) : tlsErrors();
        failSocket(kTlsFailed, QString("The server %1 gave no trusted TLS connection: %2.").arg(host, why));
    }
    timeval none{0, 0};
    setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
}

// A login by challenge: the server sends 20 bytes, and the proof is the SHA-1 of these followed by
// the password's double hash. Neither the password nor its hash alone crosses the wire. A refusal
// arrives as an error reply, and receive throws it.
void Session::logInClear(const Options& options)
{
    Request first = request(kConnect, kClearLoginName);
    sendFields(first, {nulTerminated(QString::fromLatin1(hexOf(sha1(options.user.toUtf8()))))}, false);
    const Packet challenge = receive(kLoginReplyMs, true);
    if (challenge.payload.size() != 20)
        failSocket(kBadChallenge, "The server's login challenge has the wrong size.");
    const QByteArray doubleHash = sha1(sha1(options.password.toUtf8()));
    sendFields(request(kConnect, kClearLoginProof), {sha1(challenge.payload + doubleHash)}, false);
    receive(kLoginReplyMs, true);
}

void Session::logInWithCipher(const Options& options, int mode)
{
    const QByteArray doubleHash = sha1(sha1(options.password.toUtf8()));
    // The first 16 of the 20 bytes, so the login exchange uses AES-128 whatever the session's
    // mode.
    const QByteArray firstKey = doubleHash.left(16);
    const QByteArray x = randomBytes(20);
    // Used twice: it salts the hashed user name and opens the offer. Since the offer is longer
    // than a block, its lead stays readable, and the server can compute the same name hash.
    const QByteArray lead = randomBytes(16);
    const QByteArray offer = encrypt(firstKey, x + sha1(x), lead);
    const QByteArray name = nulTerminated(QString::fromLatin1(hexOf(sha1(options.user.toUtf8() + hexOf(lead)))));
    Request first = request(kConnect, kCipherLoginName);
    // m_mode is still 0, so request() would announce no encryption; the wanted mode is written in
    // by hand.
    first.encryption = quint8(mode);
    sendFields(first, {name, offer}, false);
    // The server answers under the first key and marks nothing as encrypted, as far as is known.
    const Packet answer = receive(kLoginReplyMs, true);
    if (answer.header.encrypted)
        qCWarning(cubesqlLog) << "The server marked its login challenge as encrypted; it is read with the login key.";
    // 16 bytes of lead, 20 of y and 20 of its SHA-1 make 56.
    if (answer.payload.size() != 56)
        failSocket(kBadChallenge, "The server's login challenge has the wrong size.");
    const QByteArray plain = decrypt(firstKey, answer.payload);
    const QByteArray y = plain.left(20);
    // Decryption with a wrong key gives noise instead of an error, so the hash behind y shows
    // whether both sides hold the same password.
    if (sha1(y) != plain.mid(20))
        failSocket(kBadChallenge, "The server's login challenge is not valid: the password may be wrong.");
    const QByteArray key = sessionKey(mode, doubleHash, x, y);
    // The field is encrypted here with the new key, because m_key is not set yet and sendFields
    // must leave it alone.
    sendFields(request(kConnect, kCipherLoginProof), {encrypt(key, sha1(options.password.toUtf8()))}, false);
    receive(kLoginReplyMs, true);
    // Set after the server accepted the proof. Earlier, request() would mark the login packets
    // with the mode and sendFields could encrypt them.
    m_mode = mode;
    m_key = key;
}

Request Session::request(quint8 command, quint8 selector) const
{
    Request header;
    header.command = command;
    header.selector = selector;
    header.encryption = quint8(m_mode);
    header.timeout = quint32(m_timeoutSeconds);
    return header;
}

// The packet is the header, the size array and the joined fields. The array stays unencrypted, and
// the fields are encrypted together as one message with one lead: a 9-byte field takes 25 bytes.
// packetSize must therefore be taken after encryption.
void Session::sendFields(Request header, const QList<QByteArray>& fields, bool encryptFields)
{
    QByteArray body = sizeArray(fields);
    const QByteArray joined = fields.join();
    body.append(encryptFields && m_mode ? encrypt(m_key, joined) : joined);
    header.fieldCount = quint32(fields.size());
    header.packetSize = quint32(body.size());
    writeAll(encode(header) + body);
}

void Session::sendHeader(const Request& header)
{
    writeAll(encode(header));
}

// Reads the header, then exactly the payload that it announces. With raw set, the payload is left
// encrypted, as the login needs; with allowError set, a server error is returned in the packet
// instead of thrown.
Session::Packet Session::receive(int timeoutMs, bool raw, bool allowError)
{
    Packet packet;
    const QByteArray head = readExactly(kHeaderSize, timeoutMs);
    try {
        packet.header = decodeReply(head.constData());
    } catch (const DatabaseException& error) {
        failSocket(int(error.ErrorNumber), error.Message); // the stream is out of step
    }
    if (packet.header.packetSize > kLargestPacket)
        failSocket(kBadSignature, "The server announced a packet that is too large.");
    packet.payload = readExactly(qsizetype(packet.header.packetSize), timeoutMs);
    // The end code travels in the error field but marks the regular end of a transfer or a result.
    const bool error = packet.header.errorCode != 0 && packet.header.errorCode != kEndOfChunks;
    if (!raw && packet.header.encrypted && !packet.payload.isEmpty()) {
        if (m_key.isEmpty())
            failSocket(kBadSignature, "The server sent an encrypted packet on a session without encryption.");
        packet.payload = decrypt(m_key, packet.payload);
    }
    // Error text goes uncompressed.
    if (!error && (packet.header.flags & kReplyCompressed))
        packet.payload = inflate(packet.payload, packet.header.expandedSize);
    if (error && !allowError) {
        // Under raw the text of an encrypted error cannot be read, so the message falls back to
        // the number.
        QString message = raw && packet.header.encrypted ? QString() : messageOf(packet.payload);
        if (message.isEmpty()) {
            qCWarning(cubesqlLog) << "The server reported error" << packet.header.errorCode << "without a text.";
            message = QString("The server reported error %1.").arg(packet.header.errorCode);
        }
        // The packet has been read to its end, so the stream is in step and the next request can
        // follow.
        throw DatabaseException(message, packet.header.errorCode);
    }
    return packet;
}

void Session::execute(const QString& sql)
{
    sendFields(request(kExecute), {nulTerminated(sql)});
    receive(); // A payload on success carries nothing that is known.
}

Cursor Session::select(const QString& sql)
{
    sendFields(request(kSelect), {nulTerminated(sql)});
    return readCursor();
}

Cursor Session::readCursor()
{
    Packet packet = receive();
    Cursor cursor;
    // The first packet is decoded as such, and later ones add their rows to the same cursor.
    decodeCursor(packet.payload, packet.header, true, cursor);
    if (!(packet.header.flags & kReplyPartial))
        return cursor;
    // The rows of a large result come in packets, each asked for, until the end code.
    for (;;) {
        // The server waits for this request before it sends more. A result in three packets takes
        // three of them, the last of which is answered by the end code.
        sendHeader(request(kChunk, kChunkOk));
        packet = receive();
        if (packet.header.errorCode == kEndOfChunks)
            return cursor;
        decodeCursor(packet.payload, packet.header, false, cursor);
    }
}

// Prepares, binds one value at a time, runs and closes, reading a reply after every request. A
// failure of the preparation itself lies outside the try block, since there is no statement to
// close then.
Cursor Session::runPrepared(const QString& sql, const QVariantList& values, bool withRows)
{
    sendFields(request(kPrepare), {nulTerminated(sql)});
    receive();
    try {
        for (qsizetype i = 0; i < values.size(); ++i) {
            Request bind = request(kBind);
            // Parameters are counted from 1, and the field has 16 bits, so 65,535 is the highest
            // position.
            bind.bindIndex = quint16(i + 1);
            const QVariant value = sql::storedForm(values[i]);
            QByteArray bytes;
            switch (value.typeId()) {
            case QMetaType::LongLong:
                bind.bindType = kBindInt64;
                // Numbers travel as decimal text, not as binary.
                bytes = QByteArray::number(value.toLongLong());
                break;
            case QMetaType::Double:
                bind.bindType = kFloat;
                // 17 significant digits are enough for a double to be read back as the same value:
                // 0.1 goes out as 0.10000000000000001.
                bytes = QByteArray::number(value.toDouble(), 'g', 17);
                break;
            case QMetaType::QString:
                bind.bindType = kText;
                bytes = value.toString().toUtf8();
                break;
            case QMetaType::QByteArray:
                bind.bindType = kBlob;
                bytes = value.toByteArray();
                break;
            default: bind.bindType = kBindNull; break;
            }
            // A null has no bytes to send, so the header stands alone; an empty text still goes as
            // a field of length 0.
            if (bind.bindType == kBindNull)
                sendHeader(bind);
            else
                sendFields(bind, {bytes});
            receive();
        }
        Cursor cursor;
        if (withRows) {
            sendHeader(request(kSelectPrepared));
            cursor = readCursor();
        } else {
            sendHeader(request(kRunPrepared));
            receive();
        }
        closePrepared();
        return cursor;
    } catch (const DatabaseException&) {
        // After an error from the server the statement is still open and must be closed; on a
        // broken session there is nobody left to tell.
        if (!broken())
            closePrepared();
        throw;
    }
}

void Session::closePrepared()
{
    sendHeader(request(kClosePrepared));
    // A refusal to close is ignored, so that it cannot replace the error that runPrepared is about
    // to pass on. The -1 makes poll wait without a limit.
    receive(-1, false, true);
}

QByteArray Session::receiveChunk(bool& end)
{
    Packet packet = receive();
    // The end code is not thrown by receive, so it arrives here as a packet.
    end = packet.header.errorCode == kEndOfChunks;
    // The acknowledgement that the official client sends, after the last block too; the server is known to take it.
    sendHeader(request(kChunk, 0));
    return end ? QByteArray() : packet.payload;
}

void Session::sendChunk(const QByteArray& block)
{
    Request header = request(kChunk, 0);
    header.flags = kAcceptsCompressed | kRequestPartial | kRequestCompressed;
    header.fieldCount = 1;
    // The size before compression, which the receiver needs to unpack the block; packetSize below
    // counts the bytes actually sent.
    header.expandedSize = quint32(block.size());
    // Compressed before encryption, since encrypted bytes have no patterns left to compress. The
    // payload has no size array, so sendFields is not used.
    const QByteArray packed = deflate(block);
    const QByteArray payload = m_mode ? encrypt(m_key, packed) : packed;
    header.packetSize = quint32(payload.size());
    writeAll(encode(header) + payload);
    receive(); // 0 goes on and the end code is taken as well; anything else throws.
}

void Session::sendEndChunk()
{
    sendHeader(request(kEndChunk));
    receive();
}

void Session::abortTransfer()
{
    try {
        sendHeader(request(kChunk, kChunkAbort));
        sendHeader(request(kChunk, 0));
    } catch (const DatabaseException&) {
        // The session goes anyway.
    }
    qCInfo(cubesqlLog)
        << "A transfer was given up; the session is closed, since what the server sends next is not known.";
    // Later calls find the session broken and throw kNotConnected until a new one is made.
    drop();
}

void Session::writeAll(const QByteArray& bytes)
{
    if (broken())
        throw DatabaseException("The connection to the server is closed.", kNotConnected);
    qsizetype written = 0;
    while (written < bytes.size()) {
        pollfd waiting{m_socket, POLLOUT, 0};
        // The limit applies to a single wait, so a large packet may take longer in all as long as
        // the server keeps accepting bytes.
        if (poll(&waiting, 1, m_timeoutSeconds * 1000) != 1)
            failSocket(kTimedOut, "The server did not take the request in time.");
        const auto rest = size_t(bytes.size() - written);
        // SSL_write takes its length as an int, so one call gets at most 1 GiB and the loop sends
        // the rest.
        const ssize_t count =
            m_tls ? openssl().SSL_write(m_tls, bytes.constData() + written, int(qMin(rest, size_t(1) << 30)))
                  : send(m_socket, bytes.constData() + written, rest, MSG_NOSIGNAL);
        if (count <= 0) {
            if (!m_tls && count < 0 && errno == EINTR)
                continue;
            failSocket(kWriteFailed, "The connection to the server broke while sending.");
        }
        written += count;
    }
}

QByteArray Session::readExactly(qsizetype count, int timeoutMs)
{
    if (broken())
        throw DatabaseException("The connection to the server is closed.", kNotConnected);
    QByteArray bytes(count, Qt::Uninitialized);
    qsizetype read = 0;
    // A count of 0, as for a reply without payload, returns at once without waiting.
    while (read < count) {
        // TLS may already hold decrypted bytes that poll cannot see. When a header and its payload
        // come in one record, reading the header leaves the payload in that buffer, and polling
        // the socket could wait for data that has arrived.
        if (!(m_tls && openssl().SSL_pending(m_tls) > 0)) {
            pollfd waiting{m_socket, POLLIN, 0};
            const int ready = poll(&waiting, 1, timeoutMs);
            if (ready < 0 && errno == EINTR)
                continue;
            // The time starts again with every wait, so it limits the server's silence and not the
            // whole read.
            if (ready == 0)
                failSocket(kTimedOut, "The server did not answer in time.");
        }
        const auto rest = size_t(count - read);
        const ssize_t got = m_tls ? openssl().SSL_read(m_tls, bytes.data() + read, int(qMin(rest, size_t(1) << 30)))
                                  : recv(m_socket, bytes.data() + read, rest, 0);
        // 0 from recv means that the server closed the connection, which in the middle of a packet
        // is a failure like any other.
        if (got <= 0) {
            if (!m_tls && got < 0 && errno == EINTR)
                continue;
            failSocket(kReadFailed, "The connection to the server broke.");
        }
        read += got;
    }
    return bytes;
}

} // namespace cubesql
