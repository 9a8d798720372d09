#include "platform/ui/app/single_instance.h"

#include "platform/base/timer.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <future>

namespace {

constexpr int kPatienceMs = 3000;
constexpr int kRetryMs = 50;

// Empty where the user has no runtime folder of their own: any other place could be reached by other users' starts.
QString socketPath(const QString& id)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QString() : folder + '/' + id + ".socket";
}

std::unique_ptr<QLockFile> lockOf(const QString& socketPath)
{
    auto lock = std::make_unique<QLockFile>(socketPath + ".lock");
    lock->setStaleLockTime(0); // stale only when its process is gone
    return lock;
}

struct Claiming {
    QString socketPath;
    std::unique_ptr<QLockFile> lock;
    std::future<bool> taken;
};

Claiming& claiming()
{
    static Claiming pending;
    return pending;
}

} // namespace

SingleInstance::SingleInstance(const QString& id) : m_socketPath(socketPath(id)) {}

void SingleInstance::beginClaiming(const QString& id)
{
    Claiming& pending = claiming();
    const QString path = socketPath(id);
    if (pending.taken.valid() || path.isEmpty())
        return;
    pending.socketPath = path;
    pending.lock = lockOf(path);
    pending.taken = std::async(std::launch::async, [lock = pending.lock.get()] { return lock->tryLock(); });
}

bool SingleInstance::claim(std::function<void(const QStringList&)> received)
{
    if (m_socketPath.isEmpty())
        return true;
    Claiming& pending = claiming();
    bool taken = false;
    if (pending.taken.valid() && pending.socketPath == m_socketPath) {
        taken = pending.taken.get();
        m_lock = std::move(pending.lock);
    } else {
        m_lock = lockOf(m_socketPath);
        taken = m_lock->tryLock();
    }
    if (!taken)
        return false;
    m_received = std::move(received);
    QLocalServer::removeServer(m_socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead, &m_server, [this, socket] { read(socket); });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    m_server.listen(m_socketPath);
    return true;
}

void SingleInstance::read(QLocalSocket* socket)
{
    QDataStream stream(socket);
    QStringList paths;
    stream.startTransaction();
    stream >> paths;
    // Opening a document may show dialogs or end the program, neither of which belongs inside a socket's signal.
    if (stream.commitTransaction())
        callLater(0, [received = m_received, paths] { received(paths); });
}

bool SingleInstance::handOver(const QStringList& paths) const
{
    // The running instance may have taken the lock without listening yet.
    const QDeadlineTimer deadline(kPatienceMs);
    QLocalSocket socket;
    for (socket.connectToServer(m_socketPath); !socket.waitForConnected(kRetryMs);
         socket.connectToServer(m_socketPath)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kRetryMs);
    }
    QDataStream stream(&socket);
    stream << paths;
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(kPatienceMs))
            return false;
    return true;
}
