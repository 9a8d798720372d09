// A CubeSQL server for the tests, on 127.0.0.1 and a free port: it speaks the protocol's bytes (logins in the clear and
// with AES, optionally inside TLS; statements, cursors in one packet or several, prepared statements, chunked
// downloads and uploads) and keeps each database as an SQLite file in a folder. Besides SQL it answers the server's own
// commands that the program sends. Each client is served on a thread of its own.
#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class CubeSQLDouble {
public:
    // Databases are the files `<name>.sqlite` in `folder`, which is made.
    explicit CubeSQLDouble(const QString& folder);
    CubeSQLDouble(const CubeSQLDouble&) = delete;
    CubeSQLDouble& operator=(const CubeSQLDouble&) = delete;
    ~CubeSQLDouble();

    int port() const { return m_port; }
    QString folder() const { return m_folder; }
    // A server administrator holds the ADMIN privilege on all databases and is a member of the group "admin".
    void addUser(const QString& name, const QString& password, bool administrator = false);
    // An empty database of that name.
    void addDatabase(const QString& name) const;
    // The key of an encrypted database, empty for a plain one.
    QString keyOf(const QString& database) const;
    QStringList groupsOf(const QString& user) const;
    // The files that BACKUP NOW wrote, by name.
    QStringList backups() const;
    // Every connection starts with a TLS handshake under this certificate and key (PEM files).
    void useTls(const QString& certificateFile, const QString& keyFile);

    // Set before the clients come.
    int rowsPerPacket = 0;          // more rows than this come as a cursor in several packets; 0 for one packet
    bool compressCursors = false;   // cursor packets go compressed
    int downloadChunkSize = 65'536; // download blocks always go compressed, as the server is said to send them
    int cutDownloadAfter = -1;      // after this many blocks the double hangs up, as a server that fails
    int refuseUploadAfter = -1;     // the upload block after this many is refused with an error
    int cutUploadAfter = -1;        // after this many upload blocks the double hangs up
    bool refuseUploadEnd = false;   // the end chunk of an upload is answered with an error, and nothing is kept
    // The size that the database's information gives in place of its file's, as a server that miscounts.
    std::optional<qint64> reportedSize;
    // Statements that match this pattern, ignoring case, are refused with `refusal`, as by a server that fails.
    QString refusePattern;
    QString refusal = "The server refuses the command.";
    // Called on the client's thread before the first step of each login is answered, as by a server slow to let a
    // client in; it may wait. Set it before the client comes.
    std::function<void()> beforeLogin;

    // Every statement that reached it, in order.
    QStringList statements() const;
    int connectionsServed() const { return m_served; }
    // Downloads and uploads that a client gave up with the abort chunk.
    int transfersAborted() const { return m_aborted; }
    // The files in the folder, also those of uploads that are under way or were left behind.
    QStringList files() const;

private:
    class Client;

    void acceptClients();
    void noteStatement(const QString& sql);

    QString m_folder;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_served = 0;
    std::atomic<int> m_aborted = 0;
    mutable std::mutex m_lock;
    struct Account {
        QString password;
        bool administrator = false;
    };
    QHash<QString, Account> m_users;
    QMap<QString, QStringList> m_members;        // by group
    QHash<QString, QList<QStringList>> m_grants; // by group: privilege, database, table
    QHash<QString, QString> m_keys;              // by database
    QStringList m_statements;
    void* m_tls = nullptr; // SSL_CTX
    std::vector<std::thread> m_threads;
    std::vector<int> m_sockets;
    std::thread m_acceptor;
};
