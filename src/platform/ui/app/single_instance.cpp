#include "platform/ui/app/single_instance.h"

#include "platform/base/timer.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <future>
#include <tuple>

namespace {

constexpr int kPatienceMs = 3000;
constexpr int kRetryMs = 50;
// What the running instance answers once it has read a start's documents. A socket accepts connections while its
// process still ends, or hangs, without anyone reading them: only the answer says the documents were taken.
constexpr char kReceived = '\x06';

// Empty where the user has no runtime folder of their own: any other place could be reached by other users' starts.
QString socketPath(const QString& id)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QString() : folder + '/' + id + ".socket";
}

// What the file says of its holder: its process, the name of its program and the machine, a line each, as the
// toolkit's lock files say it. Earlier versions took this lock as such a file, and read a holder that runs as one.
QByteArray holderText()
{
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    return QByteArray::number(qint64(::getpid())) + '\n' + QByteArray(failed ? "" : program.filename().c_str()) + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n';
}

bool sameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

} // namespace

InstanceLock::InstanceLock(QString path) : m_path(std::move(path)) {}

InstanceLock::~InstanceLock()
{
    if (m_descriptor < 0)
        return;
    // Removed while it is still held: a start that opened it meanwhile finds its file gone once it has the lock.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_descriptor);
}

bool InstanceLock::tryLock()
{
    if (m_descriptor >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    // Each turn but the last finds the file removed by a holder that ended between the opening and the lock.
    constexpr int kTurns = 3;
    for (int turn = 0; turn < kTurns; ++turn) {
        const int descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
        if (descriptor < 0)
            return false;
        // The kernel lets go of the lock when the process ends, however it ends: a file left by one that crashed is
        // simply taken over. The file lives as long as the process in a folder that no boot keeps, so what it says
        // need not reach the disk before the program goes on.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            ::close(descriptor);
            return false;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(descriptor, &held) == 0 && ::stat(path.constData(), &named) == 0 && sameFile(held, named)) {
            // Without the text the lock holds all the same; only an earlier version would then not know it for a
            // crashed one's once this process has gone.
            const QByteArray text = holderText();
            if (::ftruncate(descriptor, 0) == 0)
                std::ignore = ::pwrite(descriptor, text.constData(), size_t(text.size()), 0);
            m_descriptor = descriptor;
            return true;
        }
        ::close(descriptor);
    }
    return false;
}

namespace {

std::unique_ptr<InstanceLock> lockOf(const QString& socketPath)
{
    return std::make_unique<InstanceLock>(socketPath + ".lock");
}

// The socket bound at `path` and listening, for the user alone, or -1. Bound by the toolkit, with that option, it
// was made in a folder of its own and moved, and the folder removed: some milliseconds of the start, more while the
// disk is busy. The runtime folder is the user's alone already.
int listeningSocket(const QString& path)
{
    constexpr int kBacklog = 50;
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    // The lock is held: a socket left at the place is that of an instance that has ended.
    ::unlink(name.constData());
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(name.constData(), S_IRWXU) != 0 || ::listen(descriptor, kBacklog) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Whether the lock was taken, and then the socket for the documents of later starts.
struct Claim {
    bool taken = false;
    int socket = -1;
};

Claim claimWith(InstanceLock& lock, const QString& socketPath)
{
    if (!lock.tryLock())
        return {};
    return {true, listeningSocket(socketPath)};
}

struct Claiming {
    QString socketPath;
    std::unique_ptr<InstanceLock> lock;
    std::future<Claim> claim;
};

Claiming& claiming()
{
    static Claiming pending;
    return pending;
}

} // namespace

SingleInstance::SingleInstance(const QString& id) : m_socketPath(socketPath(id)) {}

// The socket goes while the lock is still held.
SingleInstance::~SingleInstance()
{
    if (!m_server.isListening())
        return;
    m_server.close();
    QFile::remove(m_socketPath);
}

void SingleInstance::beginClaiming(const QString& id)
{
    Claiming& pending = claiming();
    const QString path = socketPath(id);
    if (pending.claim.valid() || path.isEmpty())
        return;
    pending.socketPath = path;
    pending.lock = lockOf(path);
    pending.claim =
        std::async(std::launch::async, [lock = pending.lock.get(), path] { return claimWith(*lock, path); });
}

bool SingleInstance::claim(std::function<void(const QStringList&)> received)
{
    if (m_socketPath.isEmpty())
        return true;
    Claiming& pending = claiming();
    Claim claimed;
    if (pending.claim.valid() && pending.socketPath == m_socketPath) {
        claimed = pending.claim.get();
        m_lock = std::move(pending.lock);
    } else {
        m_lock = lockOf(m_socketPath);
        claimed = claimWith(*m_lock, m_socketPath);
    }
    if (!claimed.taken)
        return false;
    m_received = std::move(received);
    QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead, &m_server, [this, socket] { read(socket); });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    if (claimed.socket >= 0) {
        m_server.listen(qintptr(claimed.socket));
    } else {
        QLocalServer::removeServer(m_socketPath);
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        m_server.listen(m_socketPath);
    }
    return true;
}

void SingleInstance::read(QLocalSocket* socket)
{
    QDataStream stream(socket);
    QStringList paths;
    stream.startTransaction();
    stream >> paths;
    // Opening a document may show dialogs or end the program, neither of which belongs inside a socket's signal.
    if (!stream.commitTransaction())
        return;
    socket->write(&kReceived, 1);
    socket->flush();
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
    while (socket.bytesAvailable() < 1)
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
            return false;
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kReceived;
}
