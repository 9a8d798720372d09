// The reading thread of RowPages for a file.
#include "platform/base/exception.h"
#include "platform/base/free_memory.h"
#include "platform/sql/reader_threads.h"
#include "platform/sql/row_pages.h"
#include "platform/sql/sqlite_connection.h"
#include "platform/sql/sqlite_functions.h"
#include "platform/sql/sqlite_handed_on.h"
#include "platform/sql/sqlite_merged_reader.h"
#include "platform/sql/sqlite_parts_reader.h"
#include "platform/sql/sqlite_readers.h"
#include "platform/sql/stopped_readers.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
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

using namespace fileReads;

// The reader stays this many pages ahead of the taker at most, so that the rows that wait for it are a few megabytes,
// whatever the taker's pace.
constexpr size_t kPagesAhead = 8;

// What a reader reads: the rows of `sql`, or, given `rowOfId`, the rows of that query for each id that `sql` gives;
// given an arrangement, in its order.
struct Query {
    QString sql;
    QVariantList values;
    QString rowOfId;
    std::shared_ptr<RowArrangement> arrangement;
    int idColumn = -1; // of the rows' record ids, for a reader that gives way to a write
    // Where given, the rows of `sql` are those of these parts merged (MergedReader) by their last `keyColumns`.
    QStringList parts;
    int keyColumns = 0;
    // Made of each page for the taker before it is shelved.
    PageMade made = {};
    // Where given, the rows of `sql` are those of this statement once kGatheredIds in it is replaced by the ids that
    // `parts` give, read side by side (MergedReader) by their last column.
    QString gathered = {};
};

// Thrown out of the sort of a reader that was stopped.
struct Quit {};

// An arrangement whose sort ends once its reader is stopped, so that a reader dropped while it puts a million rows in
// order does not keep a write, which waits for the readers that were stopped, for seconds.
class QuittingArrangement : public RowArrangement {
public:
    QuittingArrangement(std::shared_ptr<RowArrangement> arrangement, const std::atomic<bool>& quit)
        : m_arrangement(std::move(arrangement)), m_quit(quit)
    {}
    void add(const RowSet& row) override { m_arrangement->add(row); }
    int compare(qsizetype first, qsizetype second) const override
    {
        if (m_quit.load(std::memory_order_relaxed))
            throw Quit{};
        return m_arrangement->compare(first, second);
    }

private:
    std::shared_ptr<RowArrangement> m_arrangement;
    const std::atomic<bool>& m_quit;
};

enum class Back { in, stopped, away };

// A reader that the program's own transaction keeps from the file waits for its end, a little at a time, and gives way
// to a write of the program's that asks it meanwhile, as that transaction's commit does. A taker that waits for its
// rows all the while may be what that commit waits for: after the busy timeout the wait ends with a failure that says
// what holds the file, rather than never.
class KeptOutByOwnWrite {
public:
    explicit KeptOutByOwnWrite(const Connection::Options& file) : m_file(file) {}

    // Before the next try; nothing where the reader tries again.
    std::optional<Back> wait(Shelf& shelf, bool own)
    {
        std::unique_lock lock(shelf.mutex);
        if (own && shelf.awaited.load() > 0) {
            const auto now = std::chrono::steady_clock::now();
            if (!m_awaitedSince)
                m_awaitedSince = now;
            else if (now - *m_awaitedSince >= std::chrono::milliseconds(m_file.busyTimeoutMs))
                throw DatabaseException(QFileInfo(m_file.path).fileName() +
                                            ": a change of this program's that is not stored yet holds the file, "
                                            "which could not be read meanwhile; try again once it is stored",
                                        SQLITE_BUSY);
        } else {
            m_awaitedSince.reset();
        }
        if (shelf.changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return shelf.stopped || shelf.giveWay; }))
            return shelf.stopped ? Back::stopped : Back::away;
        return std::nullopt;
    }

private:
    const Connection::Options& m_file;
    std::optional<std::chrono::steady_clock::time_point> m_awaitedSince;
};

// Waits for another program's lock for as long as the busy timeout, as the engine's own wait would, but gives up as
// soon as the reader is stopped or asked to give way, or a write of the program's waits for the file's readers or
// commits: that write's lock may be the one that keeps this reader out, and the write waits for this reader to give way
// or, once stopped, to end, which a reader in the engine's wait never does. True once `take` got through, false where
// the wait gave up so; a wait that outlasted the busy timeout fails as before.
bool waitsOutAnothersLock(Connection& connection, Shelf& shelf, const Connection::Options& file,
                          const std::function<void()>& take)
{
    struct Wait {
        Shelf& shelf;
        const QString& path;
        std::chrono::steady_clock::time_point since;
        std::chrono::milliseconds limit;
        bool gaveUp = false;
    };
    Wait wait{shelf, file.path, std::chrono::steady_clock::now(), std::chrono::milliseconds(file.busyTimeoutMs)};
    const auto waitAgain = [](void* waiting, int) -> int {
        auto& wait = *static_cast<Wait*>(waiting);
        bool asked = wait.shelf.quit.load();
        if (!asked) {
            const std::lock_guard lock(wait.shelf.mutex);
            asked = wait.shelf.stopped || wait.shelf.giveWay;
        }
        if (asked || ownLockKeepsReadersOut(wait.path)) {
            wait.gaveUp = true;
            return 0;
        }
        if (std::chrono::steady_clock::now() - wait.since >= wait.limit)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return 1;
    };
    connection.engine().busy_handler(connection.handle(), waitAgain, &wait);
    const auto atOnce = qScopeGuard([&] { connection.engine().busy_timeout(connection.handle(), 0); });
    try {
        take();
        return true;
    } catch (const DatabaseException& error) {
        if (error.ErrorNumber != SQLITE_BUSY || !wait.gaveUp)
            throw;
    }
    return false;
}

// A reader takes its view of the file, waiting for as long as a write keeps it out, once it comes back after a write:
// holding its view all along, it would have kept that write out instead, and its list must not end with an error for
// it. It waits a little at a time itself, not in the engine's busy timeout, so that it gives way again to a write of
// this program's that asks it meanwhile, whose connection may be what keeps it out. Its first view waits so only for a
// transaction of the program's, whose commit, between the parts of a long deletion say, lets it in; for another
// program's lock it waits as long as the busy timeout, and then fails, unless a write of the program's comes to wait
// for the readers meanwhile (waitsOutAnothersLock).
Back takeView(Connection& connection, Shelf& shelf, const Connection::Options& file, bool first)
{
    connection.engine().busy_timeout(connection.handle(), 0);
    const auto waitAgain =
        qScopeGuard([&] { connection.engine().busy_timeout(connection.handle(), file.busyTimeoutMs); });
    KeptOutByOwnWrite keptOut(file);
    for (;;) {
        try {
            beginView(connection);
            return Back::in;
        } catch (const DatabaseException& error) {
            if (error.ErrorNumber != SQLITE_BUSY)
                throw;
        }
        if (!connection.engine().get_autocommit(connection.handle()))
            connection.run("ROLLBACK");
        bool own = ownLockKeepsReadersOut(file.path);
        if (first && !own) {
            if (waitsOutAnothersLock(connection, shelf, file, [&] { beginView(connection); }))
                return Back::in;
            if (!connection.engine().get_autocommit(connection.handle()))
                connection.run("ROLLBACK");
            own = true;
        }
        if (const auto back = keptOut.wait(shelf, own))
            return *back;
    }
}

// While a taker waits for the rows of a reader that gives way.
class Awaiting {
public:
    explicit Awaiting(Shelf& shelf) : m_shelf(shelf)
    {
        ++m_shelf.awaited;
        Readers::all().wake();
    }
    ~Awaiting() { --m_shelf.awaited; }
    Awaiting(const Awaiting&) = delete;
    Awaiting& operator=(const Awaiting&) = delete;

private:
    Shelf& m_shelf;
};

// The rows of the query on `connection`, to `shelve`, given `handedOn` without those handed on before. `goesOn`
// answers false once the reader is stopped or asked to give way.
void readRows(Connection& connection, const Connection::Options& file, const QString& settings, const Query& query,
              HandedOn* handedOn, const std::function<bool()>& goesOn,
              const std::function<bool(Ref<RowSet> page)>& shelve)
{
    if (query.rowOfId.isEmpty()) {
        QString sql = query.sql;
        if (!query.gathered.isEmpty() && !query.parts.isEmpty() && !readsWriteAheadLog(connection)) {
            QStringList ids;
            const auto gather = [&ids](Ref<RowSet> page) {
                for (page->MoveToFirstRow(); !page->AfterLastRow(); page->MoveToNextRow())
                    ids << QString::number(page->IntegerAt(0));
                return true;
            };
            // A merge that ended as the reader was stopped, or asked to give way, gathered only some of them.
            bool cut = false;
            const auto goingOn = [&] {
                cut = cut || !goesOn();
                return !cut;
            };
            if (MergedReader(file, settings, query.parts, query.values, 1).run(goingOn, gather)) {
                if (!goingOn())
                    return;
                sql = QString(query.gathered).replace(kGatheredIds, ids.isEmpty() ? QString("NULL") : ids.join(u','));
            }
        } else if (!query.parts.isEmpty() && !readsWriteAheadLog(connection) &&
                   MergedReader(file, settings, query.parts, query.values, query.keyColumns, query.made)
                       .run(goesOn, shelve)) {
            return;
        }
        Statement statement(connection, sql);
        bool first = true;
        statement.runInPages(query.values, [&](Ref<RowSet> page) {
            // Where the engine sorted every row of a scan before the first came, the pages of the table that the scan
            // left in the cache, as many as it holds, are read no more: they would stay beside the rows that the
            // taker makes of the sort, until the last, and with the connection that is kept for the next reader.
            if (std::exchange(first, false) && statement.sortedAScan())
                connection.releaseCache();
            return shelve(std::move(page));
        });
        return;
    }
    std::vector<qint64> ids = Statement(connection, query.sql).integers(query.values);
    if (handedOn)
        ids = handedOn->without(std::move(ids));
    // The engine's sort of the ids has ended; the rows will need what it took.
    malloc_trim(0);
    if (ids.size() < kIdsForHelpers || readsWriteAheadLog(connection))
        Statement(connection, query.rowOfId).runInPagesForEach(ids, shelve);
    else
        PartsReader(file, settings, query.rowOfId, ids).run(connection, shelve);
}

// Changes whenever another connection has committed to the file since this one last asked.
qint64 dataVersion(Connection& connection)
{
    return connection.run("PRAGMA data_version")->IntegerAt(0);
}

// A read that came to its end after it had given way: the rows it had handed on past its last row are gone.
void endRead(Shelf& shelf, HandedOn& handedOn, const QStringList& columns)
{
    auto gone = handedOn.end(columns);
    handedOn.ended();
    const std::lock_guard lock(shelf.mutex);
    if (!gone || shelf.stopped)
        return;
    shelf.pages.push_back(std::move(gone));
    shelf.changed.notify_all();
}

// Opens the reader's connection, which reads the file, or takes one kept for it: the program's own transaction may keep
// it out, as it may keep out its first view (takeView): the connection, once opened, waits for that transaction's end
// and reads again, where a new one at every try cost an encrypted file's key each time. False where the reader was
// stopped meanwhile.
bool openReader(ReaderConnection& reader, const std::shared_ptr<Shelf>& shelved, const Connection::Options& file)
{
    Connection::Options atOnce = file;
    atOnce.busyTimeoutMs = 0;
    atOnce.readsFirstLater = true;
    if (keptOrOpened(reader, file, atOnce, KeptConnections::Use::reader)) {
        reader.connection->engine().busy_timeout(reader.connection->handle(), file.busyTimeoutMs);
        return true;
    }
    Connection& connection = *reader.connection;
    const auto waitAgain = [&] { connection.engine().busy_timeout(connection.handle(), file.busyTimeoutMs); };
    KeptOutByOwnWrite keptOut(file);
    for (;;) {
        try {
            connection.readFirst();
            waitAgain();
            return true;
        } catch (const DatabaseException& error) {
            if (error.ErrorNumber != SQLITE_BUSY)
                throw;
        }
        if (!ownLockKeepsReadersOut(file.path) &&
            waitsOutAnothersLock(connection, *shelved, file, [&] { connection.readFirst(); })) {
            waitAgain();
            return true;
        }
        const auto back = keptOut.wait(*shelved, true);
        if (back == Back::stopped)
            return false;
        if (back == Back::away) {
            Readers::all().giveWay(file.path, shelved);
            Readers::all().comeBack(file.path, shelved);
        }
    }
}

// Sets `state` of the shelf and tells the taker, where it asked to be told (BackgroundRead::CallWhenRead): once
// every row is on the shelf, the taker need not wait for the reader to close its connection and hand back its memory.
void tellRead(Shelf& shelf, bool Shelf::*state)
{
    std::function<void()> tell;
    {
        const std::lock_guard lock(shelf.mutex);
        shelf.*state = true;
        shelf.changed.notify_all();
        tell = std::exchange(shelf.whenRead, {});
    }
    if (tell)
        tell();
}

// One reader's read of its query, from its first view of the file to its last row, read again from a new view each time
// it gave way. Given `arranged`, the rows go there, to be handed on once the reader has let go of the file. A reader
// that gives way lets go of the file as soon as a write asks it to (ReadersKeptOut), either between pages or by an
// interruption of the engine, and reads again once the write is done.
class Reading {
public:
    Reading(const std::shared_ptr<Shelf>& shelved, const Connection::Options& file, const QString& settings,
            const Query& query, ArrangedPages* arranged)
        : m_shelved(shelved), m_shelf(*shelved), m_file(file), m_settings(settings), m_query(query),
          m_arranged(arranged)
    {
        if (m_shelf.givesWay && !m_shelf.startsAgain)
            m_handedOn.emplace();
    }

    void readOn(ReaderConnection& reader);

private:
    bool holdAView(Connection& connection);
    void askBeforeTheStatement();
    void readPages(Connection& connection);
    bool keepsOnFromFirstRow();
    bool shelve(Ref<RowSet> page);
    bool shelveForTheTaker(Ref<RowSet> page);
    void finish(ReaderConnection& reader);

    const std::shared_ptr<Shelf>& m_shelved;
    Shelf& m_shelf;
    const Connection::Options& m_file;
    const QString& m_settings;
    const Query& m_query;
    ArrangedPages* m_arranged;
    std::optional<HandedOn> m_handedOn;
    QStringList m_columns; // of the pages, for the page that says that the last rows handed on are gone
    // Of the view that the reader holds: whether an earlier one gave way, and whether this one has.
    bool m_again = false;
    bool m_gaveWay = false;
    bool m_firstRowTaken = false;
    qint64 m_shelvedRows = 0;
};

// On the opened connection, until the last row is shelved or the reader is stopped.
void Reading::readOn(ReaderConnection& reader)
{
    Connection& connection = *reader.connection;
    // A write asks the reader to give way during a sort of every row, whose part in memory the engine puts in
    // order before it sees the interruption: tens of milliseconds that the write would wait for.
    collationsGiveUpWhile(connection.engine(), connection.handle(), m_shelf.givingUp);
    connection.runScript(m_settings);
    for (m_again = false;; m_again = true) {
        if (!holdAView(connection))
            return;
        askBeforeTheStatement();
        readPages(connection);
        if (!m_gaveWay) {
            finish(reader);
            return;
        }
        connection.run("COMMIT");
        Readers::all().giveWay(m_file.path, m_shelved);
        Readers::all().comeBack(m_file.path, m_shelved);
    }
}

// The reader's view of the file, after as many writes as keep it out; false where the reader was stopped meanwhile.
bool Reading::holdAView(Connection& connection)
{
    Back back = takeView(connection, m_shelf, m_file, !m_again);
    for (; back == Back::away; back = takeView(connection, m_shelf, m_file, false)) {
        Readers::all().giveWay(m_file.path, m_shelved);
        Readers::all().comeBack(m_file.path, m_shelved);
    }
    if (back == Back::stopped)
        return false;
    if (m_handedOn)
        m_handedOn->began(dataVersion(connection));
    const std::lock_guard lock(m_shelf.mutex);
    m_shelf.begun = true;
    m_shelf.changed.notify_all();
    if (m_shelf.stopped)
        return false;
    m_shelf.reading = &connection;
    return true;
}

// Asked before the engine could be interrupted.
void Reading::askBeforeTheStatement()
{
    m_gaveWay = false;
    {
        const std::lock_guard lock(m_shelf.mutex);
        m_gaveWay = m_shelf.giveWay;
    }
    if (!m_again && !m_gaveWay)
        HeldBeforeStatement::all().wait(m_shelf);
    m_firstRowTaken = false;
    m_shelvedRows = 0;
}

// The query's rows on the view, up to the last or to a request to give way, which sets `m_gaveWay`.
void Reading::readPages(Connection& connection)
{
    try {
        const auto leave = qScopeGuard([&] {
            const std::lock_guard lock(m_shelf.mutex);
            m_shelf.reading = nullptr;
        });
        const auto goesOn = [&shelf = m_shelf] {
            const std::lock_guard lock(shelf.mutex);
            return !shelf.stopped && !shelf.giveWay;
        };
        if (!m_gaveWay)
            readRows(connection, m_file, m_settings, m_query, m_handedOn ? &*m_handedOn : nullptr, goesOn,
                     [this](Ref<RowSet> page) { return shelve(std::move(page)); });
        // Each page is looked at against a request to give way once the steps that made it are done, but a
        // statement that gives no row has no page: asked just before its first step, where the engine does not
        // see the interruption, it ran with every text equal, and its answer may be none for that.
        const std::lock_guard lock(m_shelf.mutex);
        if (m_shelf.giveWay && !m_shelf.stopped)
            m_gaveWay = true;
    } catch (...) {
        // The engine interrupted for the write, or a failure, which the next read meets again.
        const std::lock_guard lock(m_shelf.mutex);
        if (!m_shelf.giveWay || m_shelf.stopped)
            throw;
        m_gaveWay = true;
    }
}

// Whether the reader goes on with its first row, and from then on reads to its end.
bool Reading::keepsOnFromFirstRow()
{
    const std::lock_guard lock(m_shelf.mutex);
    if (m_shelf.giveWay && !m_shelf.stopped) {
        m_gaveWay = true;
        return false;
    }
    m_shelf.givesWay = false;
    return true;
}

// False where the reader stops reading: it was stopped or asked to give way.
bool Reading::shelve(Ref<RowSet> page)
{
    if (!m_arranged)
        return shelveForTheTaker(std::move(page));
    if (m_shelf.startsAgain && page->RowCount() > 0 && !std::exchange(m_firstRowTaken, true) && !keepsOnFromFirstRow())
        return false;
    m_arranged->take(std::move(page));
    return !m_shelf.quit.load();
}

// Onto the shelf, once the taker has fewer than kPagesAhead there.
bool Reading::shelveForTheTaker(Ref<RowSet> page)
{
    if (m_columns.isEmpty())
        m_columns = page->ColumnNames();
    std::optional<HandedOn::Passed> passed;
    if (m_handedOn) {
        passed = m_handedOn->passOver(std::move(page));
        page = passed->page;
    }
    // The rows of a merged read were made on the parts' threads.
    if (page && m_query.made && !page->Made())
        page->setMade(madeOf(m_query.made, *page));
    std::unique_lock lock(m_shelf.mutex);
    m_shelf.changed.wait(lock, [&] {
        return !page || m_shelf.pages.size() < kPagesAhead || m_shelf.stopped || m_shelf.unbounded || m_shelf.giveWay;
    });
    if (m_shelf.giveWay && !m_shelf.stopped) {
        m_gaveWay = true;
        return false;
    }
    if (passed)
        m_handedOn->note(*passed);
    if (!page)
        return !m_shelf.stopped;
    if (m_shelf.startsAgain)
        m_shelf.givesWay = false;
    m_shelvedRows += page->RowCount();
    m_shelf.pages.push_back(std::move(page));
    m_shelf.changed.notify_all();
    if (const qint64 from = heldPartWayFrom.load(); !m_again && from > 0 && m_handedOn && m_shelvedRows >= from)
        m_shelf.changed.wait(
            lock, [&] { return m_shelf.giveWay || m_shelf.stopped || m_shelf.unbounded || !m_shelf.givesWay; });
    return !m_shelf.stopped;
}

// The read has come to its last row.
void Reading::finish(ReaderConnection& reader)
{
    if (m_handedOn)
        endRead(m_shelf, *m_handedOn, m_columns);
    // Rows put in order are handed on once the reader has let go of the file.
    if (!m_arranged)
        tellRead(m_shelf, &Shelf::rowsIn);
    keepForTheNext(m_file, reader);
}

void read(const std::shared_ptr<Shelf>& shelved, const Connection::Options& file, const QString& settings,
          const Query& query, ArrangedPages* arranged)
{
    Reading reading(shelved, file, settings, query, arranged);
    try {
        ReaderConnection reader;
        if (!openReader(reader, shelved, file))
            return;
        reading.readOn(reader);
    } catch (...) { // handed to the taker's thread
        const std::lock_guard lock(shelved->mutex);
        shelved->failure = std::current_exception();
    }
}

// The rows of a reader that has let go of the file, in their order, a few pages ahead of the taker.
void handOn(Shelf& shelf, ArrangedPages& arranged)
{
    {
        const std::lock_guard lock(shelf.mutex);
        if (shelf.failure || shelf.stopped)
            return;
    }
    try {
        handOnArranged(shelf, arranged, kPagesAhead,
                       [&] { return shelf.pages.size() < kPagesAhead || shelf.unbounded; });
    } catch (const Quit&) { // stopped while sorting
    } catch (...) {
        const std::lock_guard lock(shelf.mutex);
        shelf.failure = std::current_exception();
    }
}

// Readers that were stopped before their end and wind down on their own threads: the engine leaves the statement,
// frees its sort and cache and closes the file, which takes a millisecond or more at a million rows, and the caller
// need not wait for that. Whoever writes to the file, or closes its connection, waits for them first.
using Stopped = StoppedReaders<Shelf>;

// Stops a reader that has not ended: it lets go of the file and ends soon, on its own thread. Answers whether it was
// still reading.
bool stop(Shelf& shelf)
{
    {
        const std::lock_guard lock(shelf.mutex);
        if (shelf.done)
            return false;
        shelf.stopped = true;
        shelf.quit = true;
        shelf.givingUp = true;
        shelf.changed.notify_all();
        if (shelf.reading)
            shelf.reading->engine().interrupt(shelf.reading->handle());
    }
    // One that waits for writes to pause before it comes back sees the stop now, not once they have paused: the next
    // write, or the closing of the file, waits for it.
    Readers::all().wake();
    return true;
}

class BackgroundRows : public BackgroundRead {
public:
    // The reader counts among those of the file before this returns, so a write made after it, on any connection of
    // the program's, waits for it as for one that has begun: it reads the file as the write left it, unless it reads
    // to its end first. The caller need not wait for the thread to open its connection, which
    // takes a few milliseconds, and a caller that starts several readers thus waits for none.
    BackgroundRows(const Connection::Options& file, const QString& settings, Query query)
    {
        // Set before a write can see the reader.
        m_shelf->startsAgain = query.idColumn < 0 || query.arrangement;
        Readers::all().enter(file.path, m_shelf);
        auto uncounted = qScopeGuard([this] { Readers::all().leave(m_shelf); });
        m_reader = ReaderThread(
            [shelf = m_shelf, file, settings, query = std::move(query)]() mutable {
                std::optional<ArrangedPages> arranged;
                if (query.arrangement)
                    arranged.emplace(std::make_shared<QuittingArrangement>(std::move(query.arrangement), shelf->quit));
                read(shelf, file, settings, query, arranged ? &*arranged : nullptr);
                // The connection is closed, or kept without a lock: the file is let go.
                Readers::all().leave(shelf);
                if (arranged)
                    handOn(*shelf, *arranged);
                arranged.reset();
                // The pages that no one will take any more go here, before the memory is handed back.
                std::deque<Ref<RowSet>> untaken;
                {
                    const std::lock_guard lock(shelf->mutex);
                    if (shelf->stopped)
                        untaken.swap(shelf->pages);
                }
                untaken.clear();
                // A sort of a million rows leaves the allocator with hundreds of megabytes that no one needs now.
                freeMemory::handBack();
                {
                    const std::lock_guard lock(shelf->mutex);
                    shelf->readersTop.emplace();
                }
                tellRead(*shelf, &Shelf::done);
            },
            [shelf = m_shelf] {
                // The program ends: no one takes the rows, nor is told of them.
                {
                    const std::lock_guard lock(shelf->mutex);
                    shelf->whenRead = nullptr;
                }
                stop(*shelf);
            });
        uncounted.dismiss();
    }

    // A reader that is still reading is interrupted and winds down on its own thread.
    ~BackgroundRows() override
    {
        if (stop(*m_shelf)) {
            Stopped::all().add(std::move(m_reader), std::move(m_shelf));
            return;
        }
        m_reader.join();
        // The answers of a long selection's checks let go of a reader each: a short one hands nothing back.
        letGoOfTheRows(*m_shelf, m_rowsHandedOn, kRowsWorthHandingBack);
    }

    std::vector<Ref<RowSet>> TakeArrived() override
    {
        std::unique_lock lock(m_shelf->mutex);
        return counted(take(lock));
    }

    std::vector<Ref<RowSet>> TakeRest() override
    {
        const Awaiting awaiting(*m_shelf);
        std::unique_lock lock(m_shelf->mutex);
        // The reader waits while it is ahead, so the pages are taken as they come.
        return counted(
            takeAsTheyCome(*m_shelf, lock, [this](std::unique_lock<std::mutex>& held) { return take(held); }));
    }

    std::vector<Ref<RowSet>> TakeNext() override
    {
        const Awaiting awaiting(*m_shelf);
        std::unique_lock lock(m_shelf->mutex);
        m_shelf->changed.wait(lock, [this] { return m_shelf->done || m_shelf->rowsIn || !m_shelf->pages.empty(); });
        return counted(take(lock));
    }

    void waitUntilRead() const override
    {
        const Awaiting awaiting(*m_shelf);
        std::unique_lock lock(m_shelf->mutex);
        m_shelf->unbounded = true;
        m_shelf->changed.notify_all();
        m_shelf->changed.wait(lock, [this] { return m_shelf->done; });
    }

    bool hasRead() const override
    {
        const std::lock_guard lock(m_shelf->mutex);
        return m_shelf->done;
    }

    bool AtEnd() const override
    {
        const std::lock_guard lock(m_shelf->mutex);
        return (m_shelf->done || m_shelf->rowsIn) && m_shelf->pages.empty() && !m_shelf->failure;
    }

    void CallWhenRead(std::function<void()> call) override
    {
        {
            const std::lock_guard lock(m_shelf->mutex);
            if (!m_shelf->done && !m_shelf->rowsIn) {
                m_shelf->whenRead = std::move(call);
                return;
            }
        }
        call();
    }

private:
    // The pages, whose rows are added to those handed on.
    std::vector<Ref<RowSet>> counted(std::vector<Ref<RowSet>> pages)
    {
        for (const Ref<RowSet>& page : pages)
            m_rowsHandedOn += page->RowCount();
        return pages;
    }

    std::vector<Ref<RowSet>> take(std::unique_lock<std::mutex>& lock) { return takeShelved(*m_shelf, lock); }

    // Above this many rows, those that were handed on go back to the system once this is let go of.
    static constexpr qint64 kRowsWorthHandingBack = 1'000;
    qint64 m_rowsHandedOn = 0;
    // Shared with the reader's thread, which may outlive this.
    std::shared_ptr<Shelf> m_shelf = std::make_shared<Shelf>();
    ReaderThread m_reader;
};

} // namespace

std::shared_ptr<BackgroundRead> readInBackground(const Connection::Options& file, const QString& settings,
                                                 const QString& sql, const QVariantList& values, const QString& rowOfId,
                                                 std::shared_ptr<RowArrangement> arrangement, int idColumn)
{
    return std::make_shared<BackgroundRows>(file, settings,
                                            Query{sql, values, rowOfId, std::move(arrangement), idColumn});
}

std::shared_ptr<BackgroundRead> readMergedInBackground(const Connection::Options& file, const QString& settings,
                                                       const QString& sql, const QStringList& parts, int keyColumns,
                                                       const QVariantList& values, int idColumn, const PageMade& made)
{
    return std::make_shared<BackgroundRows>(file, settings,
                                            Query{sql, values, {}, nullptr, idColumn, parts, keyColumns, made});
}

std::shared_ptr<BackgroundRead> readGatheredInBackground(const Connection::Options& file, const QString& settings,
                                                         const QString& sql, const QStringList& parts,
                                                         const QString& gathered, const QVariantList& values,
                                                         int idColumn)
{
    return std::make_shared<BackgroundRows>(file, settings,
                                            Query{sql, values, {}, nullptr, idColumn, parts, 1, {}, gathered});
}

std::shared_ptr<const RowsMade> madeOf(const PageMade& made, RowSet& page)
{
    auto ofPage = made(page);
    page.MoveToFirstRow();
    if (!ofPage)
        return nullptr;
    auto rows = std::make_shared<RowsMade>();
    rows->made.push_back(std::move(ofPage));
    rows->rows.reserve(size_t(page.RowCount()));
    for (int row = 0; row < page.RowCount(); ++row)
        rows->rows.push_back({0, quint32(row)});
    return rows;
}

void awaitStoppedReads()
{
    Stopped::all().awaitAll();
}

bool stoppedReadsRemain()
{
    return Stopped::all().any();
}

} // namespace sql
