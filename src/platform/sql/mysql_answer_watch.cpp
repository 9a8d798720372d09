#include "platform/sql/mysql_answer_watch.h"

#include "platform/base/exception.h"

#include <errmsg.h>

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace sql::answers {

using Clock = std::chrono::steady_clock;

// The longest that a statement whose server has answered the watch's logins hears nothing before it is asked again.
constexpr std::chrono::milliseconds kLongestAskAfter{60000};

namespace {

QString serverOf(const MySQLConnection::Options& options)
{
    return options.host.toLower() + ':' + QString::number(options.port);
}

// The failures of an opening that no answer of the server's made: none came in time, the connection was refused or
// broke, or the host cannot be found.
bool forWantOfAnAnswer(unsigned failure)
{
    return failure == CR_CONNECTION_ERROR || failure == CR_CONN_HOST_ERROR || failure == CR_UNKNOWN_HOST ||
           failure == CR_SERVER_GONE_ERROR || failure == CR_SERVER_LOST;
}

} // namespace

class Watch {
public:
    // Never destroyed: a reader's session may still be watched while the program's exit ends the readers' threads
    // (reader_threads.h). The watch's own thread ends at that exit, and the waits after it go unwatched.
    static Watch& one()
    {
        static auto* const watch = [] {
            auto* made = new Watch;
            std::atexit([] { Watch::one().end(); });
            return made;
        }();
        return *watch;
    }

    void add(Watched& wait)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_waits.push_back(&wait);
            if (!m_thread.joinable() && !m_ending)
                m_thread = std::thread([this] { run(); });
        }
        m_changed.notify_all();
    }

    void remove(Watched& wait)
    {
        const std::lock_guard lock(m_mutex);
        std::erase(m_waits, &wait);
        if (!wait.m_cutOff && wait.m_heard.load(std::memory_order_relaxed) != wait.m_heardWhenAsked)
            m_answeredAt[serverOf(wait.m_options)] = Clock::now();
    }

    bool silent(const MySQLConnection::Options& options)
    {
        const std::lock_guard lock(m_mutex);
        return m_silent.contains(serverOf(options));
    }

    void mark(const MySQLConnection::Options& options, bool silent)
    {
        const std::lock_guard lock(m_mutex);
        if (silent) {
            m_silent.insert(serverOf(options));
        } else {
            m_silent.erase(serverOf(options));
            m_answeredAt[serverOf(options)] = Clock::now();
        }
    }

private:
    Watch() : m_stop(::eventfd(0, EFD_CLOEXEC)) {}

    void end()
    {
        std::thread watching;
        {
            const std::lock_guard lock(m_mutex);
            m_ending = true;
            watching = std::move(m_thread);
        }
        m_changed.notify_all();
        // A login that waits for a silent server is given up, so that the program's end does not wait for it.
        const quint64 one = 1;
        if (m_stop >= 0) [[maybe_unused]]
            const auto written = ::write(m_stop, &one, sizeof one);
        if (watching.joinable())
            watching.join();
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_ending) {
            Watched* due = nullptr;
            for (Watched* wait : m_waits)
                if (!wait->m_cutOff && (!due || wait->m_askAt < due->m_askAt))
                    due = wait;
            if (!due) {
                m_changed.wait(lock);
                continue;
            }
            if (Clock::now() < due->m_askAt) {
                // The time is read again as the wait ends, when the wait that it was taken from may have gone.
                const Clock::time_point askAt = due->m_askAt;
                m_changed.wait_until(lock, askAt);
                continue;
            }
            // Rows that came meanwhile are an answer.
            const quint64 heard = due->m_heard.load(std::memory_order_relaxed);
            if (heard != due->m_heardWhenAsked) {
                due->m_heardWhenAsked = heard;
                due->m_askAt = Clock::now() + due->m_askAfter;
                m_answeredAt[serverOf(due->m_options)] = Clock::now();
                continue;
            }
            // The login waits as long as the session's own may: a server that is only slow to log in, as a loaded
            // one or one that looks up the client's name, is not silent.
            MySQLConnection::Options asking = due->m_options;
            if (asking.connectTimeoutSeconds <= 0)
                asking.connectTimeoutSeconds = kAskingSeconds;
            const QString server = serverOf(asking);
            const auto asked = Clock::now();
            lock.unlock();
            bool answers = answer(asking, m_stop);
            lock.lock();
            if (m_ending)
                break;
            const auto now = Clock::now();
            // So is one that answered a session meanwhile, though the login took longer still.
            if (!answers && (heardMeanwhile(server) || answeredSince(server, asked))) {
                answers = true;
                m_silent.erase(server);
            }
            // What the server has answered last, the watch's login or anything before it, is when its silence began.
            if (answers)
                m_answeredAt[server] = now;
            const auto silentSince = m_answeredAt.contains(server) ? m_answeredAt[server] : asked;
            for (Watched* wait : m_waits) {
                if (wait->m_cutOff || serverOf(wait->m_options) != server)
                    continue;
                if (answers) {
                    // A statement that rightly takes long is asked about less often each time its server answers.
                    if (wait->m_askAt <= now) {
                        wait->m_heardWhenAsked = wait->m_heard.load(std::memory_order_relaxed);
                        wait->m_askAt = now + wait->m_nextAskAfter;
                        wait->m_nextAskAfter = std::min(wait->m_nextAskAfter * 2, kLongestAskAfter);
                    }
                    continue;
                }
                wait->m_secondsWaited =
                    int(std::chrono::duration_cast<std::chrono::seconds>(now - silentSince).count());
                wait->m_cutOff = true;
                ::shutdown(wait->m_socket, SHUT_RD);
            }
        }
    }

    // Whether a wait for `server` has heard from it since it was last asked about.
    bool heardMeanwhile(const QString& server) const
    {
        return std::ranges::any_of(m_waits, [&](const Watched* wait) {
            return !wait->m_cutOff && serverOf(wait->m_options) == server &&
                   wait->m_heard.load(std::memory_order_relaxed) != wait->m_heardWhenAsked;
        });
    }

    bool answeredSince(const QString& server, Clock::time_point since) const
    {
        const auto answered = m_answeredAt.find(server);
        return answered != m_answeredAt.end() && answered->second >= since;
    }

    // A login that the server answers, whatever it answers; the opening marks the server either way.
    static bool answer(const MySQLConnection::Options& options, int stop)
    {
        try {
            MySQLConnection asked(options, stop);
            return true;
        } catch (const DatabaseException& failure) {
            return !forWantOfAnAnswer(unsigned(failure.ErrorNumber));
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Watched*> m_waits;
    std::set<QString> m_silent;
    // When each server last answered, as far as the watch knows: a login, a session opened, a wait that heard from it.
    std::map<QString, Clock::time_point> m_answeredAt;
    bool m_ending = false;
    // Readable once the program ends.
    int m_stop;
    std::thread m_thread;
};

Watched::Watched(const MySQLConnection::Options& options, int socket, int askAfterMs)
    : m_options(options), m_socket(socket), m_askAfter(askAfterMs),
      m_nextAskAfter(std::min(m_askAfter * 2, kLongestAskAfter)), m_began(Clock::now()), m_askAt(m_began + m_askAfter)
{
    if (socket >= 0 && askAfterMs > 0)
        Watch::one().add(*this);
}

Watched::~Watched()
{
    if (m_socket >= 0 && m_askAfter.count() > 0)
        Watch::one().remove(*this);
}

int Watched::secondsWaited() const
{
    return m_secondsWaited.load();
}

bool serverIsSilent(const MySQLConnection::Options& options)
{
    return Watch::one().silent(options);
}

void noteOpening(const MySQLConnection::Options& options, unsigned failure)
{
    Watch::one().mark(options, forWantOfAnAnswer(failure));
}

} // namespace sql::answers
