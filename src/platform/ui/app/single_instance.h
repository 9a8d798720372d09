// Lets a second start of the program hand its documents to the first, over a socket in the user's runtime folder.
#pragma once

#include <QLocalServer>
#include <QLockFile>

#include <functional>
#include <memory>

class SingleInstance {
public:
    explicit SingleInstance(const QString& id);

    // Begins taking the lock of that id on another thread; the claim of the same id then waits for it. Taking it
    // writes the lock file through to the disk.
    static void beginClaiming(const QString& id);

    // Becomes the running instance, unless there is one. Without a private runtime folder every start runs on its own.
    bool claim(std::function<void(const QStringList& paths)> received);
    // False if the running instance cannot be reached.
    bool handOver(const QStringList& paths) const;

private:
    void read(QLocalSocket* socket);

    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    std::function<void(const QStringList&)> m_received;
};
