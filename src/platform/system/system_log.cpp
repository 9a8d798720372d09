#include "platform/system/system_log.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

namespace {

// The sender's name, as the system's own logging names the program.
QByteArray programName()
{
    return QByteArray(program_invocation_short_name);
}

} // namespace

SystemLog::SystemLog(QString socketPath, std::function<Clock::time_point()> now, std::function<qint64()> wallSeconds)
    : m_path(socketPath.toLocal8Bit()), m_now(std::move(now)), m_wallSeconds(std::move(wallSeconds))
{}

// A line of the system log's own form: "<priority>Mmm dd hh:mm:ss name: message".
QByteArray SystemLog::lineOf(int severity, const QString& message)
{
    const int priority = LOG_USER | std::clamp(severity, LOG_EMERG, LOG_DEBUG);
    if (const qint64 second = m_wallSeconds(); second != m_stampedSecond) {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(second);
        const QString day = QString::number(now.date().day()).rightJustified(2, ' ');
        m_stamp = (QLocale::c().toString(now, "MMM ") + day + now.toString(" hh:mm:ss ")).toLatin1() + programName();
        m_stampedSecond = second;
    }
    return '<' + QByteArray::number(priority) + '>' + m_stamp + ": " + message.toUtf8();
}

SystemLog::~SystemLog()
{
    disconnect();
}

void SystemLog::write(int severity, const QString& message)
{
    const std::lock_guard lock(m_mutex);
    if (m_waiting.size() >= kMostWaiting)
        m_waiting.pop_front();
    m_waiting.push_back(lineOf(severity, message));
    if (m_socket < 0 && m_failedAt && m_now() - *m_failedAt < kRetryAfter)
        return;
    if (sendAll())
        m_failedAt.reset();
    else
        m_failedAt = m_now();
}

bool SystemLog::connect()
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(m_path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, m_path.constData(), size_t(m_path.size()));
    // The system log listens for datagrams, or on some machines on a stream.
    for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
        m_socket = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
        if (m_socket < 0)
            return false;
        if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            m_stream = type == SOCK_STREAM;
            return true;
        }
        const int error = errno;
        disconnect();
        if (error != EPROTOTYPE)
            return false;
    }
    return false;
}

void SystemLog::disconnect()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

bool SystemLog::send(const QByteArray& line) const
{
    // A stream ends each line with a zero byte.
    const auto size = size_t(line.size()) + (m_stream ? 1 : 0);
    ssize_t sent = -1;
    do
        sent = ::send(m_socket, line.constData(), size, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent == ssize_t(size);
}

bool SystemLog::sendAll()
{
    // A connection whose listener has gone, as one that was started again, is made anew once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_socket < 0 && !connect())
            return false;
        while (!m_waiting.empty()) {
            // A line longer than the system log takes would stop every line after it.
            if (!send(m_waiting.front()) && errno != EMSGSIZE)
                break;
            m_waiting.pop_front();
        }
        if (m_waiting.empty())
            return true;
        disconnect();
    }
    return false;
}
