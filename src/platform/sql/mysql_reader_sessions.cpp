#include "platform/sql/mysql_reader_sessions.h"
#include "platform/base/exception.h"
#include "platform/base/thread.h"
#include "platform/base/timer.h"
#include "platform/sql/mysql_answer_watch.h"
#include "platform/sql/mysql_database.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace sql {
namespace {

// A session opened with another password, as after the account changed its own, is not taken: a new one logs in with
// the password in force.
bool sameLogin(const MySQLConnection::Options& a, const MySQLConnection::Options& b)
{
    return a.host == b.host && a.port == b.port && a.database == b.database && a.user == b.user &&
           a.password == b.password && a.connectTimeoutSeconds == b.connectTimeoutSeconds &&
           a.askAfterMilliseconds == b.askAfterMilliseconds;
}

} // namespace

ReaderSessions::ReaderSessions(std::chrono::milliseconds unusedAtMost, std::function<Clock::time_point()> clock)
    : m_unusedAtMost(unusedAtMost), m_clock(std::move(clock)), m_closesOnTheMainThread(isMainThread())
{}

ReaderSessions::Clock::time_point ReaderSessions::now() const
{
    return m_clock ? m_clock() : Clock::now();
}

ReaderSessions::~ReaderSessions() = default;

std::unique_ptr<MySQLConnection> ReaderSessions::take(const MySQLConnection::Options& options, const QStringList& setUp)
{
    std::vector<Kept> others;
    std::unique_ptr<MySQLConnection> taken;
    {
        std::unique_lock lock(m_mutex);
        const auto until = Clock::now() + kComingBackWithin;
        for (;;) {
            if (m_closed)
                return {};
            // A server that gave no answer has cut off its sessions' waits; those that waited for none are no
            // better.
            const bool silent = answers::serverIsSilent(options);
            const auto now = this->now();
            for (Kept& kept : m_kept) {
                const bool stale =
                    silent || now - kept.left > m_unusedAtMost || !sameLogin(kept.session->options(), options);
                if (!taken && !stale && kept.setUp == setUp)
                    taken = std::move(kept.session);
                else if (stale)
                    others.push_back(std::move(kept));
            }
            std::erase_if(m_kept, [](const Kept& kept) { return !kept.session; });
            const quint64 cameBack = m_cameBackCount;
            if (taken || silent || m_comingBack == 0 ||
                !m_cameBack.wait_until(lock, until, [&] { return m_closed || m_cameBackCount != cameBack; }))
                break;
        }
    }
    // Closed outside the lock: each says goodbye to its server.
    others.clear();
    return taken;
}

void ReaderSessions::comingBack()
{
    const std::lock_guard lock(m_mutex);
    ++m_comingBack;
}

void ReaderSessions::comeBack(std::unique_ptr<MySQLConnection> session, const QStringList& setUp)
{
    leave(std::move(session), setUp);
    const std::lock_guard lock(m_mutex);
    --m_comingBack;
    ++m_cameBackCount;
    m_cameBack.notify_all();
}

void ReaderSessions::leave(std::unique_ptr<MySQLConnection> session, const QStringList& setUp)
{
    if (!session || session->cutOff() || session->inTransaction())
        return;
    std::unique_ptr<MySQLConnection> oldest;
    const std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    if (m_kept.size() >= kKeptAtMost) {
        oldest = std::move(m_kept.front().session);
        m_kept.erase(m_kept.begin());
    }
    m_kept.push_back({std::move(session), setUp, now()});
    planClosing(m_kept.front().left + m_unusedAtMost);
}

void ReaderSessions::planClosing(Clock::time_point at)
{
    if (!m_closesOnTheMainThread || m_closed || std::exchange(m_closingPlanned, true))
        return;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(at - now(), Clock::duration()));
    // The sessions may be gone by then, and with them what there was to close.
    postToMainThread([weak = weak_from_this(), wait] {
        callLater(int(wait.count()), [weak] {
            if (const auto sessions = weak.lock())
                sessions->closeUnused();
        });
    });
}

void ReaderSessions::closeUnused()
{
    std::vector<Kept> unused;
    std::unique_ptr<MySQLConnection> ending;
    {
        const std::lock_guard lock(m_mutex);
        m_closingPlanned = false;
        const auto now = this->now();
        const auto isUnused = [&](const Kept& kept) { return now - kept.left >= m_unusedAtMost; };
        for (Kept& kept : m_kept)
            if (isUnused(kept))
                unused.push_back(std::move(kept));
        std::erase_if(m_kept, [](const Kept& kept) { return !kept.session; });
        std::optional<Clock::time_point> next;
        if (!m_kept.empty())
            next = m_kept.front().left + m_unusedAtMost;
        // One that ends a statement just now is not here: it plans the next closing as it comes back.
        if (m_ending && now - m_endingUsed >= m_unusedAtMost)
            ending = std::move(m_ending);
        else if (m_ending)
            next = std::min(next.value_or(Clock::time_point::max()), m_endingUsed + m_unusedAtMost);
        if (next)
            planClosing(*next);
    }
    // Closed outside the lock: each says goodbye to its server.
    unused.clear();
    ending.reset();
}

size_t ReaderSessions::keptCount()
{
    const std::lock_guard lock(m_mutex);
    return m_kept.size() + (m_ending ? 1 : 0);
}

void ReaderSessions::endStatementOf(const MySQLConnection::Options& options, qint64 threadId)
{
    const QString kill = QString("KILL QUERY %1").arg(threadId);
    const std::lock_guard one(m_endingOne);
    // Taken out while it is used, so that a close meanwhile finds it gone and this closes it as it comes back.
    std::unique_ptr<MySQLConnection> ending;
    Clock::time_point used;
    {
        const std::lock_guard lock(m_mutex);
        ending = std::move(m_ending);
        used = m_endingUsed;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A server that has given no answer would hold the end, or a new login for it, as long as it may take.
        if (answers::serverIsSilent(options))
            break;
        try {
            if (!ending || !sameLogin(ending->options(), options) || now() - used > m_unusedAtMost) {
                ending.reset();
                ending = std::make_unique<MySQLConnection>(options);
            }
            used = now();
            ending->run(kill);
            break;
        } catch (const DatabaseException& error) {
            // The statement has ended by itself, or the server has gone; a kept session that the server or the
            // network dropped meanwhile is opened again once.
            if (!ending || !MySQLDatabase::DroppedTheSession(error))
                break;
            ending.reset();
        }
    }
    {
        const std::lock_guard lock(m_mutex);
        if (ending && !m_closed) {
            m_ending = std::move(ending);
            m_endingUsed = used;
            planClosing(m_endingUsed + m_unusedAtMost);
        }
    }
    // One that the close left is closed outside the lock: it says goodbye to its server.
    ending.reset();
}

void ReaderSessions::close()
{
    std::vector<Kept> kept;
    std::unique_ptr<MySQLConnection> ending;
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        kept.swap(m_kept);
        // A reader that ends a statement now has taken the session out, and closes it once it has.
        ending = std::move(m_ending);
        m_cameBack.notify_all();
    }
    kept.clear();
    ending.reset();
}

} // namespace sql
