// The reading thread of RowPages for a file.
#include "platform/base/exception.h"
#include "platform/sql/sqlite_connection.h"
#include "platform/sql/stopped_readers.h"

#include <QScopeGuard>

#include <malloc.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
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
    // The reader's connection while a statement may run on it, so that stopping can interrupt the engine.
    const Connection* reading = nullptr;
};

// What a reader reads: the rows of `sql`, or, given `rowOfId`, the rows of that query for each id that `sql` gives.
struct Query {
    QString sql;
    QVariantList values;
    QString rowOfId;
};

void read(Shelf& shelf, const Connection::Options& file, const QString& settings, const Query& query)
{
    try {
        Connection connection(file);
        connection.runScript(settings);
        // From the first read of a transaction on, the file stays as it was for this connection.
        connection.run("BEGIN");
        connection.run("SELECT count(*) FROM sqlite_master");
        {
            const std::lock_guard lock(shelf.mutex);
            shelf.begun = true;
            shelf.changed.notify_all();
            if (shelf.stopped)
                return;
            shelf.reading = &connection;
        }
        const auto leave = qScopeGuard([&] {
            const std::lock_guard lock(shelf.mutex);
            shelf.reading = nullptr;
        });
        const auto shelve = [&](Ref<RowSet> page) {
            std::unique_lock lock(shelf.mutex);
            shelf.changed.wait(lock,
                               [&] { return shelf.pages.size() < kPagesAhead || shelf.stopped || shelf.unbounded; });
            shelf.pages.push_back(std::move(page));
            shelf.changed.notify_all();
            return !shelf.stopped;
        };
        if (query.rowOfId.isEmpty()) {
            Statement(connection, query.sql).runInPages(query.values, shelve);
            return;
        }
        const std::vector<qint64> ids = Statement(connection, query.sql).integers(query.values);
        // The engine's sort of the ids has ended; the rows will need what it took.
        malloc_trim(0);
        Statement(connection, query.rowOfId).runInPagesForEach(ids, shelve);
    } catch (...) { // handed to the taker's thread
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
        : m_reader([shelf = m_shelf, file, settings, query = std::move(query)] {
              read(*shelf, file, settings, query);
              // The pages that no one will take any more go here, before the memory is handed back.
              std::deque<Ref<RowSet>> untaken;
              {
                  const std::lock_guard lock(shelf->mutex);
                  if (shelf->stopped)
                      untaken.swap(shelf->pages);
              }
              untaken.clear();
              // A sort of a million rows leaves the allocator with hundreds of megabytes that no one needs now.
              malloc_trim(0);
              const std::lock_guard lock(shelf->mutex);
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
        m_shelf->pages.clear();
        // The pages were allocated on the reader's thread and freed on this one, which leaves them with the allocator.
        malloc_trim(0);
    }

    std::vector<Ref<RowSet>> TakeArrived() override
    {
        std::unique_lock lock(m_shelf->mutex);
        return take(lock);
    }

    std::vector<Ref<RowSet>> TakeRest() override
    {
        std::unique_lock lock(m_shelf->mutex);
        std::vector<Ref<RowSet>> pages;
        // The reader waits while it is ahead, so the pages are taken as they come.
        for (;;) {
            m_shelf->changed.wait(lock, [this] { return m_shelf->done || !m_shelf->pages.empty(); });
            if (m_shelf->done && pages.empty())
                return take(lock);
            std::move(m_shelf->pages.begin(), m_shelf->pages.end(), std::back_inserter(pages));
            m_shelf->pages.clear();
            m_shelf->changed.notify_all();
            if (m_shelf->done)
                return pages;
        }
    }

    std::vector<Ref<RowSet>> TakeNext() override
    {
        std::unique_lock lock(m_shelf->mutex);
        m_shelf->changed.wait(lock, [this] { return m_shelf->done || !m_shelf->pages.empty(); });
        return take(lock);
    }

    void waitUntilRead() const override
    {
        std::unique_lock lock(m_shelf->mutex);
        m_shelf->unbounded = true;
        m_shelf->changed.notify_all();
        m_shelf->changed.wait(lock, [this] { return m_shelf->done; });
    }

    bool AtEnd() const override
    {
        const std::lock_guard lock(m_shelf->mutex);
        return m_shelf->done && m_shelf->pages.empty() && !m_shelf->failure;
    }

private:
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

    // Shared with the reader's thread, which may outlive this.
    std::shared_ptr<Shelf> m_shelf = std::make_shared<Shelf>();
    std::thread m_reader; // Last, so that it starts when the shelf is there.
};

} // namespace

std::shared_ptr<BackgroundRead> readInBackground(const Connection::Options& file, const QString& settings,
                                                 const QString& sql, const QVariantList& values, const QString& rowOfId)
{
    return std::make_shared<BackgroundRows>(file, settings, Query{sql, values, rowOfId});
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
