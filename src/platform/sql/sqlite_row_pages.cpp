// The reading thread of RowPages for a file.
#include "platform/base/exception.h"
#include "platform/base/free_memory.h"
#include "platform/sql/row_pages.h"
#include "platform/sql/sqlite_connection.h"
#include "platform/sql/stopped_readers.h"

#include <QScopeGuard>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sql {
namespace {

// The reader stays this many pages ahead of the taker at most, so that the rows that wait for it are a few megabytes,
// whatever the taker's pace.
constexpr size_t kPagesAhead = 8;

// What the reading thread and the taker share.
struct Shelf {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Ref<RowSet>> pages;
    std::exception_ptr failure;
    bool begun = false; // the reader holds its view of the file
    bool done = false;
    bool stopped = false;
    bool unbounded = false; // someone waits for the end without taking the pages
    // A reader that gives way to a write lets go of the file once `giveWay` is asked, and reads again after the write;
    // once it has given way for long enough, it reads to its end like the others (set by the reader, under the mutex).
    bool givesWay = false;
    bool giveWay = false;
    // A reader of rows that are not records, each by its id, reads its query again from the start after a write, and
    // so gives way only until it hands on its first row, which the write could otherwise leave stale beside the rest.
    bool startsAgain = false;
    // Set with `stopped`, and read without the mutex by a reader that puts its rows in order.
    std::atomic<bool> quit = false;
    // The reader's connection while a statement may run on it, so that stopping can interrupt the engine.
    const Connection* reading = nullptr;
    // Set by the reader at its end: the pages that the taker lets go of after that go to the reader's part of the
    // heap, whose top the taker then hands back with it.
    std::optional<freeMemory::TopOfThisThread> readersTop;
};

// What a reader reads: the rows of `sql`, or, given `rowOfId`, the rows of that query for each id that `sql` gives;
// given an arrangement, in its order.
struct Query {
    QString sql;
    QVariantList values;
    QString rowOfId;
    std::shared_ptr<RowArrangement> arrangement;
    int idColumn = -1;     // of the rows' record ids, for a reader that gives way to a write
    bool toItsEnd = false; // a write waits for the reader's end, even before its first row
};

// The record ids that a reader which gives way has handed on, so that when it reads again after a write it passes over
// the records handed on before: those before its last give-way are in order, those since after them.
class HandedOn {
public:
    explicit HandedOn(int idColumn) : m_column(idColumn) {}

    // The page without the rows of records handed on before the last give-way; nil where none is left.
    Ref<RowSet> passOver(Ref<RowSet> page)
    {
        if (m_toPassOver == 0)
            return page;
        std::vector<bool> kept;
        kept.reserve(size_t(page->RowCount()));
        for (const RowSet& row : *page) {
            const bool passed = handedOnBefore(row.IntegerAt(m_column));
            kept.push_back(!passed);
            m_toPassOver -= passed ? 1 : 0;
        }
        const auto keptCount = std::ranges::count(kept, true);
        if (keptCount == std::ssize(kept))
            return page;
        if (keptCount == 0)
            return {};
        auto rest = makeRef<RowSet>(page->ColumnNames());
        size_t row = 0;
        for (const RowSet& each : *page)
            if (kept[row++])
                rest->appendRowOf(each);
        return rest;
    }

    std::vector<qint64> idsOf(RowSet& page) const
    {
        std::vector<qint64> ids;
        ids.reserve(size_t(page.RowCount()));
        for (const RowSet& row : page)
            ids.push_back(row.IntegerAt(m_column));
        page.MoveToFirstRow();
        return ids;
    }

    void note(const std::vector<qint64>& ids) { m_ids.insert(m_ids.end(), ids.begin(), ids.end()); }

    // The ids of a query of ids without those handed on; none of the rows read by them is passed over then.
    std::vector<qint64> without(std::vector<qint64> ids)
    {
        std::erase_if(ids, [this](qint64 id) { return handedOnBefore(id); });
        m_toPassOver = 0;
        return ids;
    }

    // Once the reader has let go of the file: what it has handed on is passed over when it reads again.
    void gaveWay()
    {
        std::ranges::sort(m_ids);
        m_sorted = m_ids.size();
        m_toPassOver = m_sorted;
    }

private:
    bool handedOnBefore(qint64 id) const
    {
        return std::binary_search(m_ids.begin(), m_ids.begin() + qsizetype(m_sorted), id);
    }

    int m_column;
    std::vector<qint64> m_ids;
    size_t m_sorted = 0;
    // Each record is read once: once all of those handed on before have been passed over, the rest are new.
    size_t m_toPassOver = 0;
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

// Each row read by its id is a page of the file to read and, in an encrypted file, to decrypt, some microseconds a
// row: past this many ids, readers beside this one read the rows of every other part on connections of their own.
constexpr size_t kIdsForHelpers = 50'000;
constexpr int kHelpers = 2;
constexpr size_t kIdsPerPart = 4096;
// A helper reads at most this many parts ahead of the one that is handed on next.
constexpr size_t kPartsAhead = 2 * (kHelpers + 1);
// A helper's lookups land on pages all over the table, which no cache holds; it keeps the table's upper pages.
constexpr int kHelperCacheKilobytes = 2048;

// Takes a reader's view of the file.
void beginView(Connection& connection)
{
    // From the first read of a transaction on, the file stays as it was for this connection.
    connection.run("BEGIN");
    connection.run("SELECT count(*) FROM sqlite_master");
}

// A reader that comes back after a write takes its view again, waiting for as long as another program's write keeps
// it from the file: holding its view all along, it would have kept that write out instead, and its list must not end
// with an error for it. False where the reader is stopped meanwhile.
bool beginViewAgain(Connection& connection, Shelf& shelf)
{
    for (;;) {
        try {
            beginView(connection);
            return true;
        } catch (const DatabaseException& error) {
            if (error.ErrorNumber != SQLITE_BUSY)
                throw;
        }
        if (!connection.engine().get_autocommit(connection.handle()))
            connection.run("ROLLBACK");
        std::unique_lock lock(shelf.mutex);
        // The busy timeout has waited already, unless there is none.
        if (shelf.changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return shelf.stopped; }))
            return false;
    }
}

// Opens a reader's connection and takes its view of the file.
void begin(Connection& connection, const QString& settings)
{
    connection.runScript(settings);
    beginView(connection);
}

// The rows of `rowOfId` for each of the ids, in their order, read in parts by this thread and by helpers. The file
// does not change while this thread's connection holds its view of it, and so the helpers see it as this one does: a
// file whose journal is a write-ahead log could change between the views, and is read by this thread alone.
class PartsReader {
public:
    PartsReader(const Connection::Options& file, const QString& settings, const QString& rowOfId,
                const std::vector<qint64>& ids)
        : m_file(file), m_settings(settings), m_rowOfId(rowOfId), m_ids(ids),
          m_parts((ids.size() + kIdsPerPart - 1) / kIdsPerPart)
    {}

    ~PartsReader()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
            for (const Connection* reading : m_reading)
                if (reading)
                    reading->engine().interrupt(reading->handle());
            m_changed.notify_all();
        }
        for (std::thread& helper : m_helpers)
            helper.join();
    }

    // Hands each part's pages to `shelve`, in order, until it answers false.
    void run(Connection& connection, const std::function<bool(Ref<RowSet> page)>& shelve)
    {
        for (int helper = 1; helper <= kHelpers; ++helper)
            m_helpers.emplace_back([this, helper] { help(helper); });
        Statement rows(connection, m_rowOfId);
        for (size_t part = 0; part < m_parts.size(); ++part) {
            std::optional<std::vector<Ref<RowSet>>> pages;
            if (part % (kHelpers + 1) != 0)
                pages = awaitPart(part);
            if (!pages)
                pages = read(rows, part);
            for (auto& page : *pages)
                if (!shelve(std::move(page)))
                    return;
            const std::lock_guard lock(m_mutex);
            m_handedOn = part + 1;
            m_changed.notify_all();
        }
    }

private:
    std::vector<Ref<RowSet>> read(Statement& rows, size_t part) const
    {
        const auto first = m_ids.begin() + qsizetype(part * kIdsPerPart);
        const std::vector<qint64> ids(first, first + qsizetype(std::min(kIdsPerPart, size_t(m_ids.end() - first))));
        std::vector<Ref<RowSet>> pages;
        rows.runInPagesForEach(ids, [&](Ref<RowSet> page) {
            pages.push_back(std::move(page));
            return true;
        });
        return pages;
    }

    // Nothing where the part's helper has left its parts to this thread.
    std::optional<std::vector<Ref<RowSet>>> awaitPart(size_t part)
    {
        const size_t helper = part % (kHelpers + 1) - 1;
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_parts[part].has_value() || m_failure || m_withdrawn[helper]; });
        if (m_failure)
            std::rethrow_exception(m_failure);
        return std::exchange(m_parts[part], std::nullopt);
    }

    // A writer that waits for the file to commit keeps new readers from it. A helper that cannot have the file at once
    // leaves its parts to this thread, whose view of the file the writer waits for: waiting in turn would hold this
    // thread and the writer until a busy timeout failed one of them.
    bool beginsAtOnce(std::optional<Connection>& connection, int helper)
    {
        try {
            Connection::Options atOnce = m_file;
            atOnce.busyTimeoutMs = 0;
            connection.emplace(atOnce);
            begin(*connection, m_settings + QString("; PRAGMA cache_size = -%1").arg(kHelperCacheKilobytes));
            connection->engine().busy_timeout(connection->handle(), m_file.busyTimeoutMs);
            return true;
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            m_withdrawn[size_t(helper - 1)] = true;
            m_changed.notify_all();
            return false;
        }
    }

    void help(int helper)
    {
        std::optional<Connection> opened;
        if (!beginsAtOnce(opened, helper))
            return;
        Connection& connection = *opened;
        try {
            Statement rows(connection, m_rowOfId);
            {
                const std::lock_guard lock(m_mutex);
                m_reading[size_t(helper - 1)] = &connection;
            }
            const auto leave = qScopeGuard([&] {
                const std::lock_guard lock(m_mutex);
                m_reading[size_t(helper - 1)] = nullptr;
            });
            for (size_t part = size_t(helper); part < m_parts.size(); part += kHelpers + 1) {
                {
                    std::unique_lock lock(m_mutex);
                    m_changed.wait(lock, [&] { return m_stopped || part < m_handedOn + kPartsAhead; });
                    if (m_stopped)
                        return;
                }
                auto pages = read(rows, part);
                const std::lock_guard lock(m_mutex);
                m_parts[part] = std::move(pages);
                m_changed.notify_all();
            }
        } catch (...) { // handed to the reading thread
            const std::lock_guard lock(m_mutex);
            if (!m_failure)
                m_failure = std::current_exception();
            m_changed.notify_all();
        }
    }

    const Connection::Options& m_file;
    const QString& m_settings;
    const QString& m_rowOfId;
    const std::vector<qint64>& m_ids;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::optional<std::vector<Ref<RowSet>>>> m_parts;
    size_t m_handedOn = 0;
    bool m_stopped = false;
    std::exception_ptr m_failure;
    // The helpers that left their parts to this thread.
    std::array<bool, kHelpers> m_withdrawn{};
    // The helpers' connections while a statement may run on them, so that stopping can interrupt the engine.
    std::array<const Connection*, kHelpers> m_reading{};
    std::vector<std::thread> m_helpers;
};

// The readers that hold their view of a file, on any connection of the program's, and the commits that keep new
// ones from it; a reader that has given way comes back once no write waits for the file either.
struct Readers {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<QString, std::shared_ptr<Shelf>>> reading;
    // Readers that have given way and wait to come back.
    std::vector<std::pair<QString, std::shared_ptr<Shelf>>> away;
    std::vector<QString> waiting;
    std::vector<QString> committing;
    // Files whose readers read to their end, those that have given way too (letReadersReadToTheirEnd).
    std::vector<QString> ending;

    static Readers& all()
    {
        static Readers readers;
        return readers;
    }

    // Until no commit keeps it from the file.
    void enter(const QString& path, const std::shared_ptr<Shelf>& shelf)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return std::ranges::find(committing, path) == committing.end(); });
        reading.emplace_back(path, shelf);
    }

    void leave(const std::shared_ptr<Shelf>& shelf)
    {
        const std::lock_guard lock(mutex);
        std::erase_if(reading, [&](const auto& reader) { return reader.second == shelf; });
        changed.notify_all();
    }

    void giveWay(const QString& path, const std::shared_ptr<Shelf>& shelf)
    {
        const std::lock_guard lock(mutex);
        std::erase_if(reading, [&](const auto& reader) { return reader.second == shelf; });
        away.emplace_back(path, shelf);
        changed.notify_all();
    }

    bool hasReaders(const QString& path) const
    {
        const auto ofPath = [&](const auto& reader) { return reader.first == path; };
        return std::ranges::any_of(reading, ofPath) || std::ranges::any_of(away, ofPath);
    }

    // After a reader has given way: until the writes that wait for the file, and so the one it gave way to, are done.
    // A write that asks it to give way from then on sees it reading, and so the request made before is answered.
    // Past `until`, the reader has given way long enough: it no longer waits for the writes that wait, and reads to
    // its end from then on, so that writes in a row cannot keep its list from ending.
    void comeBack(const QString& path, const std::shared_ptr<Shelf>& shelf, std::chrono::steady_clock::time_point until)
    {
        std::unique_lock lock(mutex);
        const auto noCommit = [&] { return std::ranges::find(committing, path) == committing.end(); };
        const auto toTheEnd = [&] { return std::ranges::find(ending, path) != ending.end(); };
        bool inTime = changed.wait_until(lock, until, [&] {
            return noCommit() && (toTheEnd() || std::ranges::find(waiting, path) == waiting.end());
        });
        if (!inTime)
            changed.wait(lock, noCommit);
        inTime = inTime && std::chrono::steady_clock::now() < until && !toTheEnd();
        std::erase_if(away, [&](const auto& reader) { return reader.second == shelf; });
        reading.emplace_back(path, shelf);
        const std::lock_guard held(shelf->mutex);
        shelf->giveWay = false;
        if (!inTime)
            shelf->givesWay = false;
    }
};

bool readsWriteAheadLog(Connection& connection)
{
    return QString(connection.run("PRAGMA journal_mode")->StringAt(0)).compare("wal", Qt::CaseInsensitive) == 0;
}

// The rows of the query on `connection`, to `shelve`, given `handedOn` without those handed on before.
void readRows(Connection& connection, const Connection::Options& file, const QString& settings, const Query& query,
              HandedOn* handedOn, const std::function<bool(Ref<RowSet> page)>& shelve)
{
    if (query.rowOfId.isEmpty()) {
        Statement(connection, query.sql).runInPages(query.values, shelve);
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

// A reader gives way to writes for this long in all; past it, writes wait for its end, as they do for other readers.
// A long list that sorts begins its read again after each give-way, so without a bound, writes that come faster than
// one read would keep it from ever ending.
constexpr std::chrono::seconds kGiveWayFor(3);

// Given `arranged`, the rows go there, to be handed on once the connection is closed. A reader that gives way lets go
// of the file as soon as a write asks it to (ReadersKeptOut), either between pages or by an interruption of the engine,
// and reads again once the write is done.
void read(const std::shared_ptr<Shelf>& shelved, const Connection::Options& file, const QString& settings,
          const Query& query, ArrangedPages* arranged)
{
    Shelf& shelf = *shelved;
    std::optional<HandedOn> handedOn;
    if (shelf.givesWay && !shelf.startsAgain)
        handedOn.emplace(query.idColumn);
    // What is left of the time for which the reader gives way: each give-way costs it the reading it did since it last
    // began, which it does again, and its wait for the write.
    auto leftToGiveWay = std::chrono::steady_clock::duration(kGiveWayFor);
    try {
        Connection connection(file);
        connection.runScript(settings);
        for (bool again = false;; again = true) {
            if (!again)
                beginView(connection);
            else if (!beginViewAgain(connection, shelf))
                return;
            const auto began = std::chrono::steady_clock::now();
            {
                const std::lock_guard lock(shelf.mutex);
                shelf.begun = true;
                shelf.changed.notify_all();
                if (shelf.stopped)
                    return;
                shelf.reading = &connection;
            }
            // Asked before the engine could be interrupted.
            bool gaveWay = false;
            {
                const std::lock_guard lock(shelf.mutex);
                gaveWay = shelf.giveWay;
            }
            bool firstRowTaken = false;
            // Whether the reader goes on with its first row, and from then on reads to its end.
            const auto keepsOnFromFirstRow = [&] {
                const std::lock_guard lock(shelf.mutex);
                if (shelf.giveWay && !shelf.stopped) {
                    gaveWay = true;
                    return false;
                }
                shelf.givesWay = false;
                return true;
            };
            const auto shelve = [&](Ref<RowSet> page) {
                if (arranged) {
                    if (shelf.startsAgain && page->RowCount() > 0 && !std::exchange(firstRowTaken, true) &&
                        !keepsOnFromFirstRow())
                        return false;
                    arranged->take(std::move(page));
                    return !shelf.quit.load();
                }
                std::vector<qint64> ids;
                if (handedOn) {
                    page = handedOn->passOver(std::move(page));
                    if (page)
                        ids = handedOn->idsOf(*page);
                }
                std::unique_lock lock(shelf.mutex);
                shelf.changed.wait(lock, [&] {
                    return !page || shelf.pages.size() < kPagesAhead || shelf.stopped || shelf.unbounded ||
                           shelf.giveWay;
                });
                if (shelf.giveWay && !shelf.stopped) {
                    gaveWay = true;
                    return false;
                }
                if (!page)
                    return !shelf.stopped;
                if (shelf.startsAgain)
                    shelf.givesWay = false;
                shelf.pages.push_back(std::move(page));
                shelf.changed.notify_all();
                lock.unlock();
                if (handedOn)
                    handedOn->note(ids);
                return !shelf.stopped;
            };
            try {
                const auto leave = qScopeGuard([&] {
                    const std::lock_guard lock(shelf.mutex);
                    shelf.reading = nullptr;
                });
                if (!gaveWay)
                    readRows(connection, file, settings, query, handedOn ? &*handedOn : nullptr, shelve);
            } catch (...) {
                // The engine interrupted for the write, or a failure, which the next read meets again.
                const std::lock_guard lock(shelf.mutex);
                if (!shelf.giveWay || shelf.stopped)
                    throw;
                gaveWay = true;
            }
            if (!gaveWay)
                return;
            connection.run("COMMIT");
            Readers::all().giveWay(file.path, shelved);
            if (handedOn)
                handedOn->gaveWay();
            Readers::all().comeBack(file.path, shelved, began + leftToGiveWay);
            leftToGiveWay -= std::chrono::steady_clock::now() - began;
        }
    } catch (...) { // handed to the taker's thread
        const std::lock_guard lock(shelf.mutex);
        shelf.failure = std::current_exception();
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

class BackgroundRows : public BackgroundRead {
public:
    BackgroundRows(const Connection::Options& file, const QString& settings, Query query)
        : m_reader([shelf = m_shelf, file, settings, query = std::move(query)]() mutable {
              std::optional<ArrangedPages> arranged;
              if (query.arrangement)
                  arranged.emplace(std::make_shared<QuittingArrangement>(std::move(query.arrangement), shelf->quit));
              // Set before a write can see the reader.
              shelf->givesWay = !query.toItsEnd;
              shelf->startsAgain = query.idColumn < 0 || arranged;
              Readers::all().enter(file.path, shelf);
              read(shelf, file, settings, query, arranged ? &*arranged : nullptr);
              // The connection is closed: the file is let go.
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
              const std::lock_guard lock(shelf->mutex);
              shelf->readersTop.emplace();
              shelf->done = true;
              shelf->changed.notify_all();
          })
    {
        std::unique_lock lock(m_shelf->mutex);
        m_shelf->changed.wait(lock, [this] { return m_shelf->begun || m_shelf->done; });
    }

    // A reader that is still reading is interrupted and winds down on its own thread.
    ~BackgroundRows() override
    {
        bool reading = false;
        {
            const std::lock_guard lock(m_shelf->mutex);
            reading = !m_shelf->done;
            if (reading) {
                m_shelf->stopped = true;
                m_shelf->quit = true;
                m_shelf->changed.notify_all();
                if (m_shelf->reading)
                    m_shelf->reading->engine().interrupt(m_shelf->reading->handle());
            }
        }
        if (reading) {
            Stopped::all().add(std::move(m_reader), std::move(m_shelf));
            return;
        }
        m_reader.join();
        for (const Ref<RowSet>& page : m_shelf->pages)
            m_rowsHandedOn += page->RowCount();
        m_shelf->pages.clear();
        // The pages were allocated on the reader's thread and freed on this one, which leaves them with the allocator,
        // in the reader's part of the heap. The few rows of a short read are not worth the walk through the whole
        // heap, which takes milliseconds beside a long list; the answers of a long selection's checks let go of a
        // reader each.
        if (m_rowsHandedOn >= kRowsWorthHandingBack) {
            if (m_shelf->readersTop)
                m_shelf->readersTop->handBack();
            else
                malloc_trim(0);
        }
    }

    std::vector<Ref<RowSet>> TakeArrived() override
    {
        std::unique_lock lock(m_shelf->mutex);
        return counted(take(lock));
    }

    std::vector<Ref<RowSet>> TakeRest() override
    {
        std::unique_lock lock(m_shelf->mutex);
        // The reader waits while it is ahead, so the pages are taken as they come.
        return counted(
            takeAsTheyCome(*m_shelf, lock, [this](std::unique_lock<std::mutex>& held) { return take(held); }));
    }

    std::vector<Ref<RowSet>> TakeNext() override
    {
        std::unique_lock lock(m_shelf->mutex);
        m_shelf->changed.wait(lock, [this] { return m_shelf->done || !m_shelf->pages.empty(); });
        return counted(take(lock));
    }

    void waitUntilRead() const override
    {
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
        return m_shelf->done && m_shelf->pages.empty() && !m_shelf->failure;
    }

private:
    // The pages, whose rows are added to those handed on.
    std::vector<Ref<RowSet>> counted(std::vector<Ref<RowSet>> pages)
    {
        for (const Ref<RowSet>& page : pages)
            m_rowsHandedOn += page->RowCount();
        return pages;
    }

    std::vector<Ref<RowSet>> take(std::unique_lock<std::mutex>&)
    {
        std::vector<Ref<RowSet>> pages(std::make_move_iterator(m_shelf->pages.begin()),
                                       std::make_move_iterator(m_shelf->pages.end()));
        m_shelf->pages.clear();
        m_shelf->changed.notify_all();
        if (pages.empty() && m_shelf->failure)
            std::rethrow_exception(std::exchange(m_shelf->failure, nullptr));
        return pages;
    }

    // Above this many rows, those that were handed on go back to the system once this is let go of.
    static constexpr qint64 kRowsWorthHandingBack = 1'000;
    qint64 m_rowsHandedOn = 0;
    // Shared with the reader's thread, which may outlive this.
    std::shared_ptr<Shelf> m_shelf = std::make_shared<Shelf>();
    std::thread m_reader; // Last, so that it starts when the shelf is there.
};

} // namespace

std::shared_ptr<BackgroundRead> readInBackground(const Connection::Options& file, const QString& settings,
                                                 const QString& sql, const QVariantList& values, const QString& rowOfId,
                                                 std::shared_ptr<RowArrangement> arrangement, int idColumn,
                                                 bool toItsEnd)
{
    return std::make_shared<BackgroundRows>(file, settings,
                                            Query{sql, values, rowOfId, std::move(arrangement), idColumn, toItsEnd});
}

// How long a write waits for a reader that gives way before it interrupts it again.
constexpr auto kInterruptAgainAfter = std::chrono::milliseconds(5);

ReadersKeptOut::ReadersKeptOut(const QString& path) : m_path(path)
{
    Readers& readers = Readers::all();
    std::unique_lock lock(readers.mutex);
    readers.waiting.push_back(path);
    for (;;) {
        std::vector<std::shared_ptr<Shelf>> reading;
        for (const auto& [file, shelf] : readers.reading)
            if (file == path)
                reading.push_back(shelf);
        if (reading.empty())
            break;
        lock.unlock();
        for (const auto& shelf : reading) {
            std::unique_lock held(shelf->mutex);
            if (!shelf->givesWay) {
                shelf->unbounded = true;
            } else {
                shelf->giveWay = true;
                // A step of the engine, such as the sort of every row before the first, may take seconds. The engine
                // forgets an interruption that finds no statement of the connection's running, as between the reader's
                // look at the request and the first step of its statement: the reader is interrupted again until it
                // has let go.
                if (shelf->reading)
                    shelf->reading->engine().interrupt(shelf->reading->handle());
            }
            shelf->changed.notify_all();
        }
        lock.lock();
        readers.changed.wait_for(lock, kInterruptAgainAfter, [&] {
            return std::ranges::none_of(readers.reading, [&](const auto& reader) {
                return std::ranges::find(reading, reader.second) != reading.end();
            });
        });
    }
    readers.waiting.erase(std::ranges::find(readers.waiting, path));
    readers.committing.push_back(path);
}

ReadersKeptOut::~ReadersKeptOut()
{
    Readers& readers = Readers::all();
    const std::lock_guard lock(readers.mutex);
    readers.committing.erase(std::ranges::find(readers.committing, m_path));
    readers.changed.notify_all();
}

void letReadersReadToTheirEnd(const QString& path)
{
    Readers& readers = Readers::all();
    std::unique_lock lock(readers.mutex);
    readers.ending.push_back(path);
    readers.changed.notify_all();
    while (readers.hasReaders(path)) {
        std::vector<std::shared_ptr<Shelf>> reading;
        for (const auto& [file, shelf] : readers.reading)
            if (file == path)
                reading.push_back(shelf);
        lock.unlock();
        for (const auto& shelf : reading) {
            const std::lock_guard held(shelf->mutex);
            shelf->givesWay = false;
            shelf->unbounded = true;
            shelf->changed.notify_all();
        }
        lock.lock();
        readers.changed.wait_for(lock, kInterruptAgainAfter, [&] { return !readers.hasReaders(path); });
    }
    readers.ending.erase(std::ranges::find(readers.ending, path));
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
