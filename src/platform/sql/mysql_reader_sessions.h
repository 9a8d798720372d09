// The sessions that the readers of one login to a MySQL or MariaDB server read on, kept open between their reads: a
// search, a sort and each linked list read on sessions of their own, and a new one costs a TLS handshake, a login and
// the session's set-up, each a few exchanges with the server. A reader takes a session that another one has left, or
// opens one, and leaves it again once its read has ended as it should, or was stopped and its statement ended on the
// server with the session still answering; one that was dropped or cut off, or whose wait had to be shut, is closed. A
// session kept is used by one reader at a time, and one that the server closed meanwhile (its time-out, a kill) fails
// before any row has come, where the reader opens a new one in its place. The ends of the readers' statements on the
// server, which go over a session of the same login, go over one kept for them. A session left unused for its time is
// closed by a timer of the main thread, on which the window's session is opened, so that an idle login holds no more
// than its own session on the server; the readers of a session opened elsewhere drop theirs as they take the next.
// Everything is closed with the window's session, and nothing is kept for a server that has stopped answering.
#pragma once

#include "platform/sql/mysql_connection.h"

#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace sql {

class ReaderSessions : public std::enable_shared_from_this<ReaderSessions> {
public:
    // How many sessions wait for a reader at most: those of the lists that read at once.
    static constexpr size_t kKeptAtMost = 4;
    // How long a session is kept unused. A network that drops a connection left idle, as many a firewall does after
    // some minutes, tells neither end, and a statement on it would wait for an answer that never comes.
    static constexpr std::chrono::seconds kUnusedAtMost{60};

    // The time that a session has been left unused is told by `clock`, the steady clock where none is given.
    using Clock = std::chrono::steady_clock;
    explicit ReaderSessions(std::chrono::milliseconds unusedAtMost = kUnusedAtMost,
                            std::function<Clock::time_point()> clock = {});
    ReaderSessions(const ReaderSessions&) = delete;
    ReaderSessions& operator=(const ReaderSessions&) = delete;
    ~ReaderSessions();

    // How long a reader waits for the session of a stopped one that is coming back, where none is kept.
    static constexpr std::chrono::milliseconds kComingBackWithin{500};

    // A session left by another reader of the same login and set-up, or none. Where none is kept but one of a stopped
    // reader is coming back, that one, once it has.
    std::unique_ptr<MySQLConnection> take(const MySQLConnection::Options& options, const QStringList& setUp);
    // The session of a reader that is being stopped may come back, by comeBack().
    void comingBack();
    // The session of a stopped reader that is kept, as by leave(), or none where it is not.
    void comeBack(std::unique_ptr<MySQLConnection> session, const QStringList& setUp);
    // Keeps a session whose read has ended as it should, with nothing under way on it, for the next reader.
    void leave(std::unique_ptr<MySQLConnection> session, const QStringList& setUp);
    // Ends the statement that the session numbered `threadId` runs, from another session of the same login; a session
    // whose statement has ended meanwhile, or a server that has gone, is no failure.
    void endStatementOf(const MySQLConnection::Options& options, qint64 threadId);
    // At the end of the window's session: whatever is left later is closed.
    void close();
    // How many sessions are kept for the next readers, the one that ends their statements included.
    size_t keptCount();

private:
    struct Kept {
        std::unique_ptr<MySQLConnection> session;
        QStringList setUp;
        Clock::time_point left;
    };

    // Closes the sessions left unused for their time, and plans the next closing while any are kept.
    void closeUnused();
    // Asks the main thread to close what is unused then; once until that closing has run. Called with m_mutex held.
    void planClosing(Clock::time_point at);

    Clock::time_point now() const;

    const std::chrono::milliseconds m_unusedAtMost;
    const std::function<Clock::time_point()> m_clock;
    const bool m_closesOnTheMainThread;
    std::mutex m_mutex;
    bool m_closingPlanned = false;
    std::condition_variable m_cameBack;
    std::vector<Kept> m_kept;
    int m_comingBack = 0;
    quint64 m_cameBackCount = 0;
    bool m_closed = false;
    // The session that ends the readers' statements, and when it was last used, under m_mutex; it is used by one end
    // at a time, which takes it out meanwhile.
    std::mutex m_endingOne;
    std::unique_ptr<MySQLConnection> m_ending;
    Clock::time_point m_endingUsed;
};

} // namespace sql
