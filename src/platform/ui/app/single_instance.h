// Lets a second start of the program hand its documents to the first, over a socket in the user's runtime folder.
#pragma once

#include <QLocalServer>

#include <functional>
#include <memory>

// The lock that makes a process the running instance: held on a file of the user's runtime folder until it is
// destroyed or the process ends. Another process's toolkit lock file of the same name counts as held while its holder
// runs, and the reverse.
class InstanceLock {
public:
    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False while another holds it.
    bool tryLock();

private:
    QString m_path;
    int m_descriptor = -1;
};

class SingleInstance {
public:
    explicit SingleInstance(const QString& id);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Begins taking the lock of that id, and binding its socket, on another thread; the claim of the same id then
    // waits for them.
    static void beginClaiming(const QString& id);

    // Becomes the running instance, unless there is one. Without a private runtime folder every start runs on its own.
    bool claim(std::function<void(const QStringList& paths)> received);
    // False unless the running instance answers that it has taken them, within a few seconds.
    bool handOver(const QStringList& paths) const;

private:
    void read(QLocalSocket* socket);

    QString m_socketPath;
    std::unique_ptr<InstanceLock> m_lock;
    QLocalServer m_server;
    std::function<void(const QStringList&)> m_received;
};
