// The connection to the system log's socket, kept from one line to the next. Where nothing listens there, as on a
// machine without a system log, the lines wait and the socket is tried again only now and then, not at every line:
// each try opens a socket of its own. Once the system log listens again, the lines that waited reach it first, in
// their order and with the time at which they were written.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

class SystemLog {
public:
    using Clock = std::chrono::steady_clock;

    // How long the log waits after a try that found nothing listening before it tries again.
    static constexpr std::chrono::seconds kRetryAfter{10};
    // The most lines that wait; beyond them the oldest are let go.
    static constexpr std::size_t kMostWaiting = 1000;

    // `socketPath` as the system's "/dev/log"; `now`, and `wallSeconds` (the seconds since 1970 that the lines are
    // stamped with), for tests that choose the time.
    explicit SystemLog(QString socketPath, std::function<Clock::time_point()> now = &Clock::now,
                       std::function<qint64()> wallSeconds = &QDateTime::currentSecsSinceEpoch);
    ~SystemLog();
    SystemLog(const SystemLog&) = delete;
    SystemLog& operator=(const SystemLog&) = delete;

    // `severity` is syslog's; the line is the user's facility and names the program as its sender. Any thread.
    void write(int severity, const QString& message);

private:
    bool connect();
    void disconnect();
    // False where the line did not go; errno tells why.
    bool send(const QByteArray& line) const;
    // Sends what waits and then `line`, trying a new connection once where the old one has gone.
    bool sendAll();
    // The line's text with its priority and local time.
    QByteArray lineOf(int severity, const QString& message);

    const QByteArray m_path;
    const std::function<Clock::time_point()> m_now;
    const std::function<qint64()> m_wallSeconds;
    // The local time of the second of the last line, as the lines show it: the system's local time is looked up once
    // a second, where each look reads the zone's file again, which made a good part of a line's cost.
    qint64 m_stampedSecond = -1;
    QByteArray m_stamp;
    std::mutex m_mutex;
    int m_socket = -1;
    bool m_stream = false;
    // Since when nothing was found listening, while that lasts.
    std::optional<Clock::time_point> m_failedAt;
    std::deque<QByteArray> m_waiting;
};
