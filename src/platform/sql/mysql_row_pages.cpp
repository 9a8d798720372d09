// The reading thread of RowPages for a database server.
#include "platform/base/exception.h"
#include "platform/base/free_memory.h"
#include "platform/sql/mysql_answer_watch.h"
#include "platform/sql/mysql_connection.h"
#include "platform/sql/mysql_database.h"
#include "platform/sql/mysql_reader_sessions.h"
#include "platform/sql/stopped_readers.h"

#include <QScopeGuard>

#include <malloc.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sql {
namespace {

// How many pages put in order the reader hands on before the taker has taken them.
constexpr size_t kPagesAhead = 8;
// From this many rows on, what the reader read goes back to the system at its end and once the taker lets go of it.
constexpr qint64 kRowsWorthHandingBack = 1'000;
// How many records the reader reads again by their ids at a time: a page's worth.
constexpr size_t kRowsOfAPart = 4096;
// How long a stopped reader's wait for the server may go on after its statement was ended on the server, before its
// socket is shut, which ends the wait at once but loses the session: as long as a server that answers takes by far.
// The end on the server has as long to come back; where it has not, as with a server that gives no answer, the socket
// is shut then. So a stop holds the reader twice this at most.
constexpr std::chrono::milliseconds kStopEndsWithin{500};

// How far the taker has stopped the reader.
enum class Stop {
    none,
    // The taker has gone while the reader's session was not open: the reader ends its statement on the server itself.
    byTheTaker,
    // The taker has gone while it was open, and a thread of its own ends the reader's statement on the server (stop).
    onServer,
};

} // namespace

// What a hold of readers by ids and the readers that began under it share.
struct ReadsByIdsHeld::Hold {
    std::mutex mutex;
    std::condition_variable changed;
    bool letGo = false;
    // The readers that began under the hold and still read, and those that it held.
    int reading = 0;
    int held = 0;

    // The hold in force, where a test made one: each reader that begins meanwhile counts with it.
    static std::shared_ptr<Hold> beginUnderIt()
    {
        std::shared_ptr<Hold> hold;
        {
            const std::lock_guard lock(inForce().mutex);
            hold = inForce().hold;
        }
        if (hold) {
            const std::lock_guard lock(hold->mutex);
            ++hold->reading;
        }
        return hold;
    }

    // Keeps the reader until the hold lets go or `stopped`, which is woken().
    void holdUntilLetGo(const std::function<bool()>& stopped)
    {
        std::unique_lock lock(mutex);
        if (letGo)
            return;
        ++held;
        changed.notify_all();
        changed.wait(lock, [&] { return letGo || stopped(); });
    }

    void woken()
    {
        const std::lock_guard lock(mutex);
        changed.notify_all();
    }

    void ended()
    {
        const std::lock_guard lock(mutex);
        --reading;
        changed.notify_all();
    }

    struct InForce {
        std::mutex mutex;
        std::shared_ptr<Hold> hold;
    };
    // Never destroyed: a reader may begin while the program's exit destroys what it has.
    static InForce& inForce()
    {
        static auto* const one = new InForce;
        return *one;
    }
};

ReadsByIdsHeld::ReadsByIdsHeld() : m_hold(std::make_shared<Hold>())
{
    const std::lock_guard lock(Hold::inForce().mutex);
    Q_ASSERT(!Hold::inForce().hold);
    Hold::inForce().hold = m_hold;
}

ReadsByIdsHeld::~ReadsByIdsHeld()
{
    {
        const std::lock_guard lock(Hold::inForce().mutex);
        Hold::inForce().hold.reset();
    }
    const std::lock_guard lock(m_hold->mutex);
    m_hold->letGo = true;
    m_hold->changed.notify_all();
}

bool ReadsByIdsHeld::waitUntilAReaderIsHeld()
{
    std::unique_lock lock(m_hold->mutex);
    m_hold->changed.wait(lock, [this] { return m_hold->held > 0 || m_hold->reading == 0; });
    return m_hold->held > 0;
}

namespace {

// What the reading thread and the taker share. The mutex guards every member but those of the reader's thread; each
// call below takes it for its one step.
struct Shelf {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Ref<RowSet>> pages;
    std::exception_ptr failure;
    bool done = false;
    bool stopped = false;
    // The socket of the reader's session while it is open, and the server's number of that session, so that stopping
    // can end a wait for the server's answer.
    int socket = -1;
    qint64 threadId = 0;
    // Of a stop while the session was open: the thread that ends the reader's statement on the server, or shuts the
    // socket where that does not end the reader's wait in time, whether its end of the statement has come back, and
    // whether it shut the socket.
    std::thread stopper;
    bool endedOnServer = false;
    bool shut = false;
    // Those of the reader's thread only.
    qint64 rowsRead = 0;
    // Set by the reader at its end: the pages that the taker lets go of after that go to the reader's part of the
    // heap, whose top the taker then hands back with it.
    std::optional<freeMemory::TopOfThisThread> readersTop;
    // The hold that a test made before the reader began, or none (ReadsByIdsHeld).
    const std::shared_ptr<ReadsByIdsHeld::Hold> hold = ReadsByIdsHeld::Hold::beginUnderIt();
    // What the taker asked to be told once the reader has ended (RowPages::CallWhenRead), and not yet told.
    std::function<void()> whenRead;

    Stop stop()
    {
        const std::lock_guard lock(mutex);
        return stopNow();
    }

    // The reader's session is no longer there for a stop to end the wait of: once it is forgotten, no stop shuts a
    // socket that another connection may have by then. A stop that waits for that goes on.
    Stop forgetSocket()
    {
        const std::lock_guard lock(mutex);
        socket = -1;
        changed.notify_all();
        return stopNow();
    }

    // Shows the session that the reader has opened to a stop; false where the taker has gone meanwhile.
    bool showSession(int sessionsSocket, qint64 sessionsThreadId)
    {
        const std::lock_guard lock(mutex);
        if (stopped)
            return false;
        socket = sessionsSocket;
        threadId = sessionsThreadId;
        return true;
    }

    void shelve(Ref<RowSet> page)
    {
        const std::lock_guard lock(mutex);
        pages.push_back(std::move(page));
        changed.notify_all();
    }

    // Whether the end of the reader's statement on the server has come back within `wait`, where its socket was not
    // shut for the stop.
    bool endedOnServerWithin(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mutex);
        return !shut && changed.wait_for(lock, wait, [this] { return endedOnServer; });
    }

    // The reader's failure for the taker, who is told it where it is still there.
    Stop fail(std::exception_ptr error)
    {
        const std::lock_guard lock(mutex);
        if (!stopped)
            failure = std::move(error);
        return stopNow();
    }

private:
    Stop stopNow() const
    {
        if (!stopped)
            return Stop::none;
        return stopper.joinable() ? Stop::onServer : Stop::byTheTaker;
    }
};

// What `read` answers on the reader's session, or where the server or the network dropped that, once more on the
// session that `reopen` opens, which answers false where the taker has gone meanwhile; where none comes, the failure
// of the dropped session stands, as the reason that the user is told.
template <class Read>
auto againOnANewSession(const Read& read, const std::function<bool()>& reopen)
{
    try {
        return read();
    } catch (const DatabaseException& error) {
        // A new session may read it again.
        if (!MySQLDatabase::DroppedTheSession(error))
            throw;
        const DatabaseException dropped = error;
        bool reopened = false;
        try {
            reopened = reopen();
        } catch (const DatabaseException&) {
        }
        if (!reopened)
            throw dropped;
    }
    return read();
}

// How many times a reader by ids reads the order of the records, each time that another session changed records
// before their rows were read again, before it reads every row whole in its stead: a list whose records change all the
// while ends so.
constexpr int kOrdersReadAtMost = 3;

// What a reader by ids has handed on: the rows of the places of its latest order from the first up to `places`, but for
// those of records found gone there, so that where another session changes the records, a read of their order made
// again passes over the rows handed on that it gives in the same places.
struct HandedOnByIds {
    std::optional<ArrangedIds> order;
    size_t places = 0;
    std::vector<size_t> gone; // ascending
    size_t pages = 0;         // of every order

    size_t rows() const { return places - gone.size(); }
};

// The rows of the records of `ids`, read again by their ids a part at a time, onto the shelf in its order while the
// taker has room for them, until it is stopped: after an earlier order, `handed`, from the first place where the rows
// handed on are not those of `ids` on, which take their places (RowSet::ReplacesFrom). Answers false where a part's
// rows are not those read first (records that are gone are left out, those that the taker keeps as they are, `kept`,
// may differ). Where those came from a prepared statement, `prepared`, so do the parts: the cells of some columns come
// from one in other kinds, as a DECIMAL without decimals as a text where a plain statement's is a number. A part whose
// session was dropped is read once more on the session that `reopen` opens, which answers false where the taker has
// gone meanwhile; the digests tell whether its rows are still those read first.
bool handOnByIds(Shelf& shelf, std::unique_ptr<MySQLConnection>& connection, const std::function<bool()>& reopen,
                 ArrangedIds ids, const QString& rowsOfIds, bool prepared, const KeptRecords* kept,
                 HandedOnByIds& handed)
{
    size_t from = 0;
    std::optional<qint64> replacesFrom;
    if (handed.order) {
        from = ids.samePlacesAs(*handed.order, handed.places, handed.gone, kept);
        if (from < handed.rows())
            replacesFrom = qint64(from);
    }
    // The order of the taker's rows once the first page of this one is handed on; until then, where a part of it is
    // not as read first, they are still those of the earlier.
    const ArrangedIds* order = &ids;
    // Where a test holds the reader (ReadsByIdsHeld).
    const auto held = [&shelf] {
        if (shelf.hold)
            shelf.hold->holdUntilLetGo([&shelf] {
                const std::lock_guard lock(shelf.mutex);
                return shelf.stopped;
            });
    };
    const auto handOn = [&](Ref<RowSet> page) {
        std::unique_lock lock(shelf.mutex);
        if (shelf.hold && shelf.pages.size() >= kPagesAhead && !shelf.stopped) {
            lock.unlock();
            held();
            lock.lock();
        }
        shelf.changed.wait(lock, [&] { return shelf.pages.size() < kPagesAhead || shelf.stopped; });
        if (shelf.stopped)
            return false;
        if (order == &ids) {
            if (replacesFrom)
                page->setReplacesFrom(*replacesFrom);
            handed.order = std::move(ids);
            order = &*handed.order;
            handed.places = from;
            handed.gone.clear();
        }
        shelf.pages.push_back(std::move(page));
        shelf.changed.notify_all();
        return true;
    };
    for (size_t first = from; first < order->count(); first += kRowsOfAPart) {
        const QString part = rowsOfIds + ' ' + order->idList(first, kRowsOfAPart);
        Ref<RowSet> read = againOnANewSession(
            [&] { return prepared ? MySQLStatement(*connection, part).run({}) : connection->run(part); }, reopen);
        std::vector<size_t> gone;
        Ref<RowSet> page = order->inOrder(first, kRowsOfAPart, *read, kept, &gone);
        read = nullptr;
        if (!page)
            return false;
        if (!handOn(std::move(page)))
            return true;
        handed.places = std::min(first + kRowsOfAPart, order->count());
        handed.gone.insert(handed.gone.end(), gone.begin(), gone.end());
        if (++handed.pages % kPagesAhead == 0)
            malloc_trim(0);
    }
    // The rows handed on past the last of this order are gone.
    if (order == &ids && replacesFrom)
        handOn(makeRef<RowSet>());
    held();
    return true;
}

// The reader of one statement, on its own thread. With an arrangement, the pages are kept until the last has come,
// and the session is closed before they are handed on in its order. With `byIds`, only the ids and digests are kept,
// and the rows read again by their ids; where the records changed between, their order is read so again, and the rows
// from the first place that it changed on, and where they changed every time, every row is read again and kept, in
// place of those handed on. A failure is handed to the taker; one that a stop caused is not.
class Reader {
public:
    Reader(Shelf& shelf, ReaderSessions& sessions, const MySQLConnection::Options& options, const QStringList& setUp,
           const QString& sql, const QVariantList& values, std::shared_ptr<RowArrangement> arrangement,
           const RecordsByIds& byIds)
        : m_shelf(shelf), m_sessions(sessions), m_options(options), m_setUp(setUp), m_sql(sql), m_values(values),
          m_byIds(byIds)
    {
        if (arrangement)
            m_arranged.emplace(std::move(arrangement));
    }

    void read()
    {
        try {
            if (readOnTheSession() && m_arranged && !m_ended)
                handOnArranged(
                    m_shelf, *m_arranged, kPagesAhead, [this] { return m_shelf.pages.size() < kPagesAhead; },
                    m_handedOn > 0 ? 0 : -1);
        } catch (...) { // handed to the taker's thread
            if (m_shelf.fail(std::current_exception()) == Stop::byTheTaker && m_session != 0 && !m_ended)
                endOnServer();
        }
    }

private:
    // The statement's rows, read on the reader's session, which is closed or left for the next reader at the end;
    // false where the read ended before its rows could be handed on in their arrangement.
    bool readOnTheSession()
    {
        const auto leave = qScopeGuard([this] {
            leaveTheSession();
            m_connection.reset();
        });
        if (!open(false))
            return false;
        if (m_byIds.arrangement && readByIds())
            return false;
        // A session that another reader left may have been dropped while it waited: one that fails before any row
        // came is opened anew.
        const auto take = [this](Ref<RowSet> page) { return takePage(std::move(page)); };
        if (m_left)
            againOnANewSession(
                [&] {
                    run(take);
                    return true;
                },
                [this] { return m_shelf.rowsRead == 0 && !m_ended && reopen(); });
        else
            run(take);
        m_readToTheEnd = !m_ended;
        return true;
    }

    // Answers true where the rows were handed on by their ids, or the taker has gone; false where the records changed
    // every time, and every row is to be read whole.
    bool readByIds()
    {
        HandedOnByIds handed;
        for (int orders = 0; orders < kOrdersReadAtMost; ++orders) {
            // Read again from the start on a new session where its own was dropped: nothing of it is handed on.
            std::optional<ArrangedIds> arrangedIds;
            againOnANewSession(
                [&] {
                    arrangedIds.emplace(m_byIds.arrangement(), m_byIds.idColumn);
                    run([&](Ref<RowSet> page) {
                        m_shelf.rowsRead += page->RowCount();
                        arrangedIds->take(*page);
                        return stayed();
                    });
                    return true;
                },
                [this] { return !m_ended && reopen(); });
            if (m_ended)
                return true;
            arrangedIds->arrange();
            // The keys and the rows' places went: their memory stays with this thread's part of the heap, beside
            // which the taker is going to hold every row.
            freeMemory::handBack();
            if (handOnByIds(
                    m_shelf, m_connection, [this] { return reopen(); }, std::move(*arrangedIds), m_byIds.rowsOfIds,
                    !m_values.isEmpty(), m_byIds.kept.get(), handed)) {
                m_readToTheEnd = true;
                return true;
            }
        }
        m_handedOn = handed.pages;
        m_arranged.emplace(m_byIds.arrangement());
        return false;
    }

    // A page of the statement's rows, kept for the arrangement or handed on; answers whether the taker is still there.
    bool takePage(Ref<RowSet> page)
    {
        m_shelf.rowsRead += page->RowCount();
        if (m_arranged)
            m_arranged->take(std::move(page));
        else
            m_shelf.shelve(std::move(page));
        return stayed();
    }

    // The statement's rows to `take`, in pages as they come where it has no values.
    void run(const std::function<bool(Ref<RowSet> page)>& take)
    {
        if (m_values.isEmpty()) {
            m_connection->runInPages(m_sql, take);
            return;
        }
        auto rows = MySQLStatement(*m_connection, m_sql).run(m_values);
        if (rows->RowCount() > 0)
            take(std::move(rows));
    }

    // Answers whether the taker is still there; else ends the statement on the server, where the stop has not.
    bool stayed()
    {
        switch (m_shelf.stop()) {
        case Stop::none: return true;
        case Stop::byTheTaker: endOnServer(); break;
        case Stop::onServer: break;
        }
        m_ended = true;
        return false;
    }

    // The reader's session, in place of the one it had; false where the taker has gone. One that another reader left
    // is taken first, but not in place of one that was dropped.
    bool open(bool anew)
    {
        if (m_shelf.forgetSocket() != Stop::none)
            return false;
        m_connection.reset();
        m_setUpWhole = false;
        if (!anew)
            m_connection = m_sessions.take(m_options, m_setUp);
        m_left = m_connection != nullptr;
        if (!m_left)
            m_connection = std::make_unique<MySQLConnection>(m_options);
        if (!m_shelf.showSession(m_connection->socket(), m_connection->threadId())) {
            // Nothing has run on a session that another reader left: it waits for the next one.
            if (m_left)
                m_sessions.leave(std::move(m_connection), m_setUp);
            return false;
        }
        m_session = m_connection->threadId();
        if (!m_left)
            for (const QString& statement : m_setUp)
                m_connection->run(statement);
        m_setUpWhole = true;
        // A reader stopped meanwhile starts no statement, whose end on the server may have come before it.
        return m_shelf.stop() == Stop::none;
    }

    // Not with a server that has given no answer meanwhile: its session was cut off for that, and a new one would wait
    // as long again for nothing. The new login waits as long as the first could, as the watch's does: a server only
    // slow to log in has not gone.
    bool reopen() { return !answers::serverIsSilent(m_options) && open(true); }

    // A session whose read has ended as it should is left for the next reader, and so is one whose read the taker
    // stopped, once its statement was ended on the server, where its socket was not shut for that, it was set up whole
    // and it still answers; not one that a failure leaves, which may have lost its server.
    void leaveTheSession()
    {
        const Stop stop = m_shelf.forgetSocket();
        if (stop == Stop::onServer) {
            // Its statement's end on the server has to have come back, which would else end that of the next reader.
            const bool keep =
                m_connection && m_setUpWhole && m_shelf.endedOnServerWithin(kStopEndsWithin) && stillAnswers();
            m_sessions.comeBack(keep ? std::move(m_connection) : nullptr, m_setUp);
        } else if (m_connection && stop == Stop::none && m_readToTheEnd && !m_ended) {
            m_sessions.leave(std::move(m_connection), m_setUp);
        }
    }

    // Whether the session still answers, where an end that came after the statement had ended would end the next.
    bool stillAnswers()
    {
        if (m_connection->cutOff() || m_connection->inTransaction())
            return false;
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                m_connection->run("DO 0");
                return true;
            } catch (const DatabaseException& error) {
                if (error.ErrorNumber != MySQLDatabase::kQueryInterrupted)
                    return false;
            }
        }
        return false;
    }

    // A statement of the reader's that goes on on the server once no one takes its rows is ended there from a session
    // of the same login, which may end its own sessions' statements: one that sends rows, whose rows sent until then
    // are read and dropped, and one that still sorts for a reader that was cut off while it waited for the first rows.
    void endOnServer() { m_sessions.endStatementOf(m_options, m_session); }

    Shelf& m_shelf;
    ReaderSessions& m_sessions;
    const MySQLConnection::Options& m_options;
    const QStringList& m_setUp;
    const QString& m_sql;
    const QVariantList& m_values;
    const RecordsByIds& m_byIds;

    std::unique_ptr<MySQLConnection> m_connection;
    // The server's number of the reader's latest session.
    qint64 m_session = 0;
    // Whether its statement was ended on the server for a stop.
    bool m_ended = false;
    // Whether the session is one that another reader left, which may have been dropped while it waited.
    bool m_left = false;
    // Whether it is set up as the readers' are: the end of a statement on the server may cut its set-up short.
    bool m_setUpWhole = false;
    bool m_readToTheEnd = false;
    // Of the pages handed on by their ids, before the records were found changed.
    size_t m_handedOn = 0;
    std::optional<ArrangedPages> m_arranged;
};

// The ends of the statements of stopped readers on the server.
struct Ending {
    std::mutex mutex;
    bool done = false;
};
using Endings = StoppedReaders<Ending>;

// Stops a reader whose session is open, on a thread of its own: ends its statement on the server, over the session
// kept for that, which lets the reader's wait end with the server's answer and its session be kept; where the wait has
// not ended soon after, as with a server that gives no answer, the reader's socket is shut, which ends it at once.
// Each end of the statement goes on on a thread of its own, which a server that gives no answer may hold for as long
// as its sessions' waits are watched; it is joined once it has ended, and at the latest at the program's exit.
void stop(const std::shared_ptr<Shelf>& shelf, const std::shared_ptr<ReaderSessions>& sessions,
          const MySQLConnection::Options& options, qint64 threadId)
{
    const auto endOnServer = [&] {
        auto ended = std::make_shared<Ending>();
        Endings::all().add(ReaderThread([shelf, sessions, options, threadId, ended] {
                               sessions->endStatementOf(options, threadId);
                               {
                                   const std::lock_guard lock(shelf->mutex);
                                   shelf->endedOnServer = true;
                                   shelf->changed.notify_all();
                               }
                               const std::lock_guard lock(ended->mutex);
                               ended->done = true;
                           }),
                           ended);
    };
    endOnServer();
    bool shut = false;
    {
        std::unique_lock lock(shelf->mutex);
        const auto gone = [&] { return shelf->socket < 0; };
        // The end on the server, a login for it included, has as long to come back as the reader's wait has after it.
        const bool endedInTime =
            shelf->changed.wait_for(lock, kStopEndsWithin, [&] { return gone() || shelf->endedOnServer; });
        if (!(endedInTime && shelf->changed.wait_for(lock, kStopEndsWithin, gone))) {
            // Not for writing: the library still says goodbye to the server, and a write to a socket shut for it
            // would raise SIGPIPE.
            ::shutdown(shelf->socket, SHUT_RD);
            shelf->shut = true;
            shut = true;
        }
    }
    // The end may have come before the statement that the reader waited for had begun on the server, as between the
    // two steps of a prepared one, and the statement would go on there: it is ended once more.
    if (shut)
        endOnServer();
}

// Readers that were stopped before their end, which wind down on their own threads: one that was still connecting
// may take as long as the connection's time-out. They are joined once they have ended, and all of them at the
// program's exit.
using Stopped = StoppedReaders<Shelf>;

// Stops a reader that is still reading, which then winds down on its own thread: one whose session is open has its
// statement ended on the server (stop). Answers whether it was still reading.
bool stopReading(const std::shared_ptr<Shelf>& shelf, const std::shared_ptr<ReaderSessions>& sessions,
                 const MySQLConnection::Options& options)
{
    {
        const std::lock_guard lock(shelf->mutex);
        if (shelf->done)
            return false;
        if (shelf->stopped)
            return true;
        shelf->stopped = true;
        shelf->changed.notify_all(); // a reader that is ahead waits for the taker
        if (shelf->socket >= 0) {
            sessions->comingBack();
            shelf->stopper = std::thread(stop, shelf, sessions, options, shelf->threadId);
        }
    }
    // So may one that a test's hold keeps.
    if (shelf->hold)
        shelf->hold->woken();
    return true;
}

class ServerRows : public RowPages {
public:
    ServerRows(std::shared_ptr<ReaderSessions> sessions, const MySQLConnection::Options& options,
               const QStringList& setUp, const QString& sql, const QVariantList& values,
               std::shared_ptr<RowArrangement> arrangement, const RecordsByIds& byIds)
        : m_sessions(std::move(sessions)), m_options(options),
          m_reader(
              [shelf = m_shelf, sessions = m_sessions, options, setUp, sql, values,
               arrangement = std::move(arrangement), byIds]() mutable {
                  Reader(*shelf, *sessions, options, setUp, sql, values, std::move(arrangement), byIds).read();
                  std::thread stopper;
                  {
                      const std::lock_guard lock(shelf->mutex);
                      stopper = std::move(shelf->stopper);
                  }
                  if (stopper.joinable())
                      stopper.join();
                  std::deque<Ref<RowSet>> untaken;
                  {
                      const std::lock_guard lock(shelf->mutex);
                      if (shelf->stopped)
                          untaken.swap(shelf->pages);
                  }
                  untaken.clear();
                  // The rows of a long list, those let go of meanwhile and a sort of them, stay with this thread's part
                  // of the heap. The few rows of a short read are not worth the walk through the whole heap.
                  const bool many = shelf->rowsRead >= kRowsWorthHandingBack;
                  if (many)
                      freeMemory::handBack();
                  if (shelf->hold)
                      shelf->hold->ended();
                  std::function<void()> tell;
                  {
                      const std::lock_guard lock(shelf->mutex);
                      if (many)
                          shelf->readersTop.emplace();
                      shelf->done = true;
                      shelf->changed.notify_all();
                      tell = std::exchange(shelf->whenRead, {});
                  }
                  // A taker that looks for pages now and then looks at once, rather than at its next look.
                  if (tell)
                      tell();
              },
              [shelf = m_shelf, sessions = m_sessions, options] {
                  // The program ends: no one takes the rows, nor is told of them.
                  {
                      const std::lock_guard lock(shelf->mutex);
                      shelf->whenRead = nullptr;
                  }
                  stopReading(shelf, sessions, options);
              })
    {}

    // A reader that is still reading stops, and winds down on its own thread: one whose session is open has its
    // statement ended on the server (stop).
    ~ServerRows() override
    {
        {
            // A taker that has gone is told nothing.
            const std::lock_guard lock(m_shelf->mutex);
            m_shelf->whenRead = nullptr;
        }
        if (stopReading(m_shelf, m_sessions, m_options)) {
            Stopped::all().add(std::move(m_reader), std::move(m_shelf));
            return;
        }
        m_reader.join();
        letGoOfTheRows(*m_shelf, m_rowsHandedOn, kRowsWorthHandingBack);
    }

    std::vector<Ref<RowSet>> TakeArrived() override
    {
        std::unique_lock lock(m_shelf->mutex);
        return counted(take(lock));
    }

    std::vector<Ref<RowSet>> TakeRest() override
    {
        std::unique_lock lock(m_shelf->mutex);
        // A reader that puts the rows in order waits while it is ahead, so the pages are taken as they come.
        return counted(
            takeAsTheyCome(*m_shelf, lock, [this](std::unique_lock<std::mutex>& held) { return take(held); }));
    }

    std::vector<Ref<RowSet>> TakeNext() override
    {
        std::unique_lock lock(m_shelf->mutex);
        m_shelf->changed.wait(lock, [this] { return m_shelf->done || !m_shelf->pages.empty(); });
        return counted(take(lock));
    }

    bool AtEnd() const override
    {
        const std::lock_guard lock(m_shelf->mutex);
        return m_shelf->done && m_shelf->pages.empty() && !m_shelf->failure;
    }

    void CallWhenRead(std::function<void()> call) override
    {
        {
            const std::lock_guard lock(m_shelf->mutex);
            if (!m_shelf->done) {
                m_shelf->whenRead = std::move(call);
                return;
            }
        }
        call();
    }

private:
    std::vector<Ref<RowSet>> take(std::unique_lock<std::mutex>& lock) { return takeShelved(*m_shelf, lock); }

    // The pages, whose rows are added to those handed on.
    std::vector<Ref<RowSet>> counted(std::vector<Ref<RowSet>> pages)
    {
        for (const Ref<RowSet>& page : pages)
            m_rowsHandedOn += page->RowCount();
        return pages;
    }

    qint64 m_rowsHandedOn = 0;

    std::shared_ptr<ReaderSessions> m_sessions;
    MySQLConnection::Options m_options;
    // Shared with the reader's thread, which may outlive this.
    std::shared_ptr<Shelf> m_shelf = std::make_shared<Shelf>();
    ReaderThread m_reader; // Last, so that it starts when the shelf is there.
};

} // namespace

Ref<RowPages> readFromServerInBackground(std::shared_ptr<ReaderSessions> sessions,
                                         const MySQLConnection::Options& options, const QStringList& setUp,
                                         const QString& sql, const QVariantList& values,
                                         std::shared_ptr<RowArrangement> arrangement, const RecordsByIds& byIds)
{
    return makeRef<ServerRows>(std::move(sessions), options, setUp, sql, values, std::move(arrangement), byIds);
}

bool stoppedServerReadsRemain()
{
    return Stopped::all().any();
}

} // namespace sql
