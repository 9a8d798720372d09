// A stand-in for a database server that offers no encryption: it greets the first client as such a server does, without
// the TLS capability, and keeps whatever the client sends back until the client closes the connection, so that a test
// can see whether a password went out. Nothing here is timed: what it gives is all that the client ever sent.
#pragma once

#include "support/base/loopback.h"

#include <QByteArray>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <thread>

class HandshakeOnlyServer {
public:
    HandshakeOnlyServer()
    {
        const auto listener = support::listenOnLoopback(1);
        m_listener = listener.socket;
        m_port = listener.port;
        m_thread = std::thread([this, done = std::move(m_done)]() mutable { done.set_value(serveOne()); });
    }
    HandshakeOnlyServer(const HandshakeOnlyServer&) = delete;
    HandshakeOnlyServer& operator=(const HandshakeOnlyServer&) = delete;
    ~HandshakeOnlyServer()
    {
        clientDone();
        m_thread.join();
        close(m_listener);
        close(m_clientDone);
    }

    int port() const { return m_port; }
    // What the client sent after the greeting, up to its closing of the connection. Ask once the client's call has
    // returned and its connection is closed: a client that never came gives nothing, one that is still connected is
    // waited for.
    QByteArray received()
    {
        clientDone();
        return m_received.get();
    }

private:
    void clientDone() const
    {
        const eventfd_t once = 1;
        eventfd_write(m_clientDone, once);
    }

    QByteArray serveOne()
    {
        // A client that connected before its call returned is waiting in the backlog by the time the test says so.
        pollfd waiting[2] = {{m_listener, POLLIN, 0}, {m_clientDone, POLLIN, 0}};
        while (poll(waiting, 2, -1) < 0 && errno == EINTR) {
        }
        if (!(waiting[0].revents & POLLIN))
            return {};
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return {};
        const QByteArray greeting = greetingPacket();
        send(client, greeting.constData(), size_t(greeting.size()), MSG_NOSIGNAL);
        QByteArray received;
        char buffer[4096];
        for (;;) {
            const ssize_t count = read(client, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            received.append(buffer, count);
        }
        close(client);
        return received;
    }

    static QByteArray greetingPacket()
    {
        // Long passwords, protocol 4.1, transactions, secure connection and plug-in authentication: no TLS (0x800).
        constexpr quint32 capabilities = 0x1 | 0x200 | 0x2000 | 0x8000 | 0x80000;
        const auto little = [](quint32 value, int bytes) {
            QByteArray out;
            for (int i = 0; i < bytes; ++i)
                out.append(char((value >> (8 * i)) & 0xff));
            return out;
        };
        QByteArray payload;
        payload.append(char(10));
        payload.append("5.5.5-10.11.0-MariaDB", 22); // with its terminating zero
        payload.append(little(7, 4));
        payload.append("abcdefgh", 8);
        payload.append(char(0));
        payload.append(little(capabilities & 0xffff, 2));
        payload.append(char(45)); // utf8mb4
        payload.append(little(2, 2));
        payload.append(little(capabilities >> 16, 2));
        payload.append(char(21));
        payload.append(QByteArray(10, '\0'));
        payload.append("ijklmnopqrst", 13);
        payload.append("mysql_native_password", 22);
        return little(quint32(payload.size()), 3) + char(0) + payload;
    }

    int m_listener = -1;
    int m_port = 0;
    int m_clientDone = eventfd(0, EFD_CLOEXEC);
    std::promise<QByteArray> m_done;
    std::future<QByteArray> m_received = m_done.get_future();
    std::thread m_thread;
};
