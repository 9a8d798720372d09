// Keeps every wait of a server session for its server within bounds. No session has a time limit of its own, since a
// statement may rightly take minutes; so a statement that has heard nothing from the server for a while has the watch
// ask the server, by a login of its own on its own thread, whether it answers at all. Where it does, the statement is
// waited for as long as it takes, and asked about again after twice as long each time, up to a minute; where the server
// gives no answer to that login within the time that the session's own login may take, as a server that has stopped or
// a network gone silent, and none of its sessions heard from it meanwhile, every session that waits for it is cut off
// (its socket shut for reading, so that its wait ends as a lost connection does), and the server is marked as silent
// until a session with it is opened again. A server that is only slow to log in, as a loaded one, is not silent.
#pragma once

#include "platform/sql/mysql_connection.h"

#include <atomic>
#include <chrono>

namespace sql::answers {

// The longest that the watch's login waits for the server's answer, where the session's own login has no limit.
constexpr int kAskingSeconds = 15;

// While it lasts, a wait of `connection` for its server is watched, which asks the server after `askAfterMs` of
// silence. The connection's thread tells of each answer that comes meanwhile, as each row, by heard().
class Watched {
public:
    Watched(const MySQLConnection::Options& options, int socket, int askAfterMs);
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;
    ~Watched();

    void heard() { m_heard.fetch_add(1, std::memory_order_relaxed); }
    // Whether the watch cut the session off, its server having given no answer.
    bool cutOff() const { return m_cutOff.load(); }
    // How long the server had given no answer when the wait was cut off.
    int secondsWaited() const;

private:
    friend class Watch;
    const MySQLConnection::Options& m_options;
    int m_socket;
    std::chrono::milliseconds m_askAfter;
    // How long the wait may hear nothing before it is asked about after the server next answers a login.
    std::chrono::milliseconds m_nextAskAfter;
    std::chrono::steady_clock::time_point m_began;
    std::chrono::steady_clock::time_point m_askAt;
    std::atomic<quint64> m_heard = 0;
    quint64 m_heardWhenAsked = 0;
    std::atomic<bool> m_cutOff = false;
    std::atomic<int> m_secondsWaited = 0;
};

// Whether the server of `options` gave the watch no answer, or a session could not be opened with it for want of one,
// since a session with it was last opened.
bool serverIsSilent(const MySQLConnection::Options& options);
// What the opening of a session with the server of `options` came to: opened, or failed with `failure`, the client
// library's or the server's number. A failure for want of an answer marks the server as silent, an open session or
// any answer of the server's unmarks it.
void noteOpening(const MySQLConnection::Options& options, unsigned failure);

} // namespace sql::answers
