// A stand-in for a server that answers with bytes fixed in advance: it takes one client, sends it all of them whatever
// the client asks, and reads what the client sends until the client hangs up. For answers that no real server gives.
#pragma once

#include "support/base/loopback.h"

#include <QByteArray>

#include <poll.h>
#include <unistd.h>

#include <thread>

class ReplayingServer {
public:
    explicit ReplayingServer(const QByteArray& answers)
    {
        const auto listener = support::listenOnLoopback(1);
        m_listener = listener.socket;
        m_port = listener.port;
        m_thread = std::thread([this, answers] { serveOne(answers); });
    }
    ReplayingServer(const ReplayingServer&) = delete;
    ReplayingServer& operator=(const ReplayingServer&) = delete;
    ~ReplayingServer()
    {
        m_thread.join();
        close(m_listener);
    }

    int port() const { return m_port; }

private:
    void serveOne(const QByteArray& answers) const
    {
        pollfd waiting{m_listener, POLLIN, 0};
        if (poll(&waiting, 1, 10'000) <= 0)
            return;
        const int client = accept(m_listener, nullptr, nullptr);
        for (qsizetype sent = 0; sent < answers.size();) {
            const ssize_t count = send(client, answers.constData() + sent, size_t(answers.size() - sent), MSG_NOSIGNAL);
            if (count <= 0)
                break;
            sent += count;
        }
        shutdown(client, SHUT_WR);
        pollfd reading{client, POLLIN, 0};
        char buffer[4096];
        while (poll(&reading, 1, 2000) > 0 && read(client, buffer, sizeof buffer) > 0) {
        }
        close(client);
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};
