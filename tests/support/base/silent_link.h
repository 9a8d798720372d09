// A link between a client and a server on this machine that passes on what each sends, until it is told to go silent:
// then it passes nothing on, as a server that has stopped or a network that has gone without a word, and both ends
// wait. It speaks again of itself after a while, so that a wait without end in the client ends too, with the server's
// answer. It may also hold back the rest of each long answer, so that a client that reads a long answer as fast as it
// comes has surely not had all of it when the link goes silent. Or it ends every connection and takes no new one, as
// a server that has stopped, until it is started again.
#pragma once

#include "support/base/loopback.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

class SilentLink {
public:
    explicit SilentLink(int serverPort) : m_serverPort(serverPort)
    {
        const auto listener = support::listenOnLoopback(4);
        m_listener = listener.socket;
        m_port = listener.port;
        m_thread = std::thread([this] { run(); });
    }
    SilentLink(const SilentLink&) = delete;
    SilentLink& operator=(const SilentLink&) = delete;
    ~SilentLink()
    {
        m_ending = true;
        m_thread.join();
        for (const int socket : m_sockets)
            close(socket);
        close(m_listener);
    }

    int port() const { return m_port; }
    // How many connections have been made through the link.
    int connections() const { return m_connections; }
    // Passes nothing on for `seconds`.
    void goSilent(int seconds)
    {
        m_silentUntil = (std::chrono::steady_clock::now() + std::chrono::seconds(seconds)).time_since_epoch().count();
        m_spokeAgain = false;
        m_keptSilent = true;
    }
    // Whether the link has passed things on again since it last went silent: what ended before this turned true
    // ended without an answer from the other side.
    bool hasSpokenAgain() const { return m_spokeAgain; }
    // For `seconds` from now, passes no more than `bytes` of what a server sends to its client from now on, each
    // connection by itself: the rest of a long answer waits, while short ones, new logins and what clients send pass.
    void holdAnswersBeyond(long bytes, int seconds)
    {
        m_heldBeyond = bytes;
        m_holdUntil = (std::chrono::steady_clock::now() + std::chrono::seconds(seconds)).time_since_epoch().count();
        ++m_holds;
    }
    // From now on passes nothing of a new connection on for its first `seconds`, as a loaded server that is slow to
    // log in, while the connections made before go on as they were.
    void slowLogins(int seconds) { m_loginSeconds = seconds; }
    // Ends every connection made so far, and each new one as soon as it is made, as a server that has stopped, until
    // it is started again. Returns once the connections made so far have ended.
    void stopServer()
    {
        m_stopped = true;
        const int stop = ++m_stops;
        while (m_stopsDone < stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void startServer() { m_stopped = false; }

private:
    bool silent() const { return std::chrono::steady_clock::now().time_since_epoch().count() < m_silentUntil; }
    bool loggingIn(size_t at) const { return std::chrono::steady_clock::now() < m_passFrom[at / 2]; }
    // Whether the socket at `at` is a server's whose answers are held back.
    bool held(size_t at) const
    {
        return at % 2 == 1 && std::chrono::steady_clock::now().time_since_epoch().count() < m_holdUntil &&
               m_answered[at / 2] - m_answeredWhenHeld[at / 2] >= m_heldBeyond;
    }

    void run()
    {
        int holdsSeen = 0;
        while (!m_ending) {
            if (m_keptSilent && !silent()) {
                m_keptSilent = false;
                m_spokeAgain = true;
            }
            if (const int stops = m_stops; stops != m_stopsDone) {
                endEveryConnection();
                m_stopsDone = stops;
            }
            if (const int holds = m_holds; holds != holdsSeen) {
                holdsSeen = holds;
                m_answeredWhenHeld = m_answered;
            }
            std::vector<pollfd> waiting{{m_listener, POLLIN, 0}};
            std::vector<size_t> sockets;
            for (size_t at = 0; at < m_sockets.size() && !silent(); ++at)
                if (!m_ended[at] && !loggingIn(at) && !held(at)) {
                    waiting.push_back({m_sockets[at], POLLIN, 0});
                    sockets.push_back(at);
                }
            if (poll(waiting.data(), waiting.size(), 20) <= 0)
                continue;
            if (waiting[0].revents & POLLIN) {
                const int client = accept(m_listener, nullptr, nullptr);
                if (m_stopped)
                    close(client);
                else
                    link(client);
            }
            for (size_t at = 1; at < waiting.size(); ++at)
                if (waiting[at].revents & (POLLIN | POLLHUP | POLLERR))
                    pass(sockets[at - 1]);
        }
    }

    // A client's socket and the server's, side by side.
    void link(int client)
    {
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(m_serverPort));
        connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
        m_sockets.push_back(client);
        m_sockets.push_back(server);
        m_ended.resize(m_sockets.size());
        m_passFrom.push_back(std::chrono::steady_clock::now() + std::chrono::seconds(m_loginSeconds.load()));
        m_answered.push_back(0);
        m_answeredWhenHeld.push_back(0);
        ++m_connections;
    }

    void endEveryConnection()
    {
        for (size_t at = 0; at < m_sockets.size(); ++at)
            if (!m_ended[at]) {
                shutdown(m_sockets[at], SHUT_RDWR);
                m_ended[at] = true;
            }
    }

    // What the socket at `at` has to its other side; an end closed is passed on as such.
    void pass(size_t at)
    {
        char buffer[16384];
        const int from = m_sockets[at], to = m_sockets[at ^ 1];
        const ssize_t read = recv(from, buffer, sizeof buffer, 0);
        if (read <= 0) {
            m_ended[at] = true;
            shutdown(to, SHUT_WR);
            return;
        }
        for (ssize_t sent = 0; sent < read;) {
            const ssize_t now = send(to, buffer + sent, size_t(read - sent), MSG_NOSIGNAL);
            if (now <= 0)
                return;
            sent += now;
        }
        if (at % 2 == 1)
            m_answered[at / 2] += read;
    }

    int m_serverPort;
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_sockets;                                    // a client's, then its server's
    std::vector<bool> m_ended;                                     // of each socket, whether its side has closed
    std::vector<std::chrono::steady_clock::time_point> m_passFrom; // of each pair, when it is first passed on
    std::vector<long> m_answered;                                  // of each pair, what its server has sent
    std::vector<long> m_answeredWhenHeld;                          // of each pair, that when it was last held
    std::atomic<long> m_heldBeyond = 0;
    std::atomic<std::chrono::steady_clock::rep> m_holdUntil = 0;
    std::atomic<int> m_holds = 0;
    std::atomic<int> m_loginSeconds = 0;
    std::atomic<int> m_connections = 0;
    std::atomic<bool> m_ending = false;
    std::atomic<bool> m_stopped = false;
    std::atomic<int> m_stops = 0;
    std::atomic<int> m_stopsDone = 0;
    std::atomic<std::chrono::steady_clock::rep> m_silentUntil = 0;
    std::atomic<bool> m_keptSilent = false;
    std::atomic<bool> m_spokeAgain = false;
    std::thread m_thread;
};
