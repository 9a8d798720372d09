// One logged-in session with a CubeSQL server: the socket, TLS when asked, the login and the exchange of requests and
// replies. Every failure throws DatabaseException; one of the socket leaves the session broken.
#pragma once

#include "platform/sql/cubesql/wire.h"

#include <QString>
#include <QVariant>

#include <memory>

struct ssl_st;

namespace cubesql {

class Session {
public:
    struct Options {
        QString host;
        int port = kDefaultPort;
        QString user;
        QString password;
        int encryption = 0; // as CubeSQLServer::Encryption
        int timeoutSeconds = kDefaultTimeoutSeconds;
    };

    // Connects and logs in, or throws and leaves nothing open.
    explicit Session(const Options& options);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    // Says goodbye to the server, waiting at most a second for its answer.
    ~Session();

    bool broken() const { return m_socket < 0; }
    int mode() const { return m_mode; }

    void execute(const QString& sql);
    Cursor select(const QString& sql);

    // The one prepared statement of the session, run with `values` and closed again.
    Cursor runPrepared(const QString& sql, const QVariantList& values, bool withRows);

    // The next block of a download, acknowledged; `end` tells the end of the transfer, whose block is empty.
    QByteArray receiveChunk(bool& end);
    void sendChunk(const QByteArray& block);
    void sendEndChunk();
    // Gives up the transfer; what the server sends after it is not known, so the session is closed.
    void abortTransfer();

private:
    struct Packet {
        Reply header;
        QByteArray payload;
    };

    void openSocket(const Options& options);
    void startTls(const QString& host);
    void logInClear(const Options& options);
    void logInWithCipher(const Options& options, int mode);
    void drop();

    Request request(quint8 command, quint8 selector = 0) const;
    void sendFields(Request header, const QList<QByteArray>& fields, bool encryptFields = true);
    void sendHeader(const Request& header);
    // Waits at most `timeoutMs` for the reply, or without limit when it is negative. Decrypts and inflates it unless
    // `raw`; throws for an error reply unless `allowError`.
    Packet receive(int timeoutMs = -1, bool raw = false, bool allowError = false);
    Cursor readCursor();
    void closePrepared();

    void writeAll(const QByteArray& bytes);
    QByteArray readExactly(qsizetype count, int timeoutMs);
    [[noreturn]] void failSocket(int code, const QString& message);

    int m_socket = -1;
    ssl_st* m_tls = nullptr;
    int m_mode = 0; // 0, or 2, 3, 4 once an AES login has succeeded
    QByteArray m_key;
    int m_timeoutSeconds = kDefaultTimeoutSeconds;
};

} // namespace cubesql
