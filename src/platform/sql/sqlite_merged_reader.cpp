#include "platform/sql/sqlite_merged_reader.h"

#include "platform/base/exception.h"
#include "platform/sql/sqlite_readers.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace sql {
namespace fileReads {
namespace {

// A part reads at most this many pages ahead of the merge, so that its rows in waiting are a few megabytes.
constexpr size_t kPagesAhead = 2;
// A part's sort spills to the engine's temporary files beyond its cache, as the reader's does; its lookups land on
// pages all over the table, which no cache holds. The engine sorts in at least a megabyte whatever the cache, and the
// parts hold their sorts and caches all at once, beside the list that takes their rows, and keep their caches with
// their connections: of 2 MB, the search of a common text at a million addresses held 173 MB at its peak.
constexpr int kPartCacheKilobytes = 1024;
// How often a merge that waits for a part's rows asks whether it goes on.
constexpr auto kAskEvery = std::chrono::milliseconds(2);

} // namespace

MergedReader::MergedReader(const Connection::Options& file, const QString& settings, const QStringList& parts,
                           const QVariantList& values, int keyColumns, PageMade made)
    : m_file(file), m_settings(settings + QString("; PRAGMA cache_size = -%1").arg(kPartCacheKilobytes)),
      m_values(values), m_keyColumns(keyColumns), m_made(std::move(made)), m_parts(size_t(parts.size()))
{
    for (size_t part = 0; part < m_parts.size(); ++part)
        m_parts[part].sql = parts[qsizetype(part)];
}

MergedReader::~MergedReader()
{
    stop();
    for (std::thread& thread : m_threads)
        thread.join();
}

void MergedReader::stop()
{
    const std::lock_guard lock(m_mutex);
    m_stopped = true;
    for (const Part& part : m_parts)
        if (part.reading)
            part.reading->engine().interrupt(part.reading->handle());
    m_changed.notify_all();
}

void MergedReader::read(size_t index)
{
    Part& part = m_parts[index];
    // A part's connection is kept for the next merged read of the file, where it may be: a new one opened the file and
    // read its schema anew, which at a million addresses took a third of each part's processor time.
    ReaderConnection reader;
    try {
        Connection::Options atOnce = m_file;
        atOnce.busyTimeoutMs = 0;
        if (keptOrOpened(reader, m_file, atOnce, KeptConnections::Use::part))
            reader.connection->engine().busy_timeout(reader.connection->handle(), 0);
        reader.connection->runScript(m_settings);
        beginView(*reader.connection);
    } catch (...) {
        const std::lock_guard lock(m_mutex);
        m_refused = true;
        ++m_begun;
        m_changed.notify_all();
        return;
    }
    Connection& connection = *reader.connection;
    {
        std::unique_lock lock(m_mutex);
        ++m_begun;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_go || m_stopped; });
        if (m_stopped)
            return;
        part.reading = &connection;
    }
    bool readToItsEnd = false;
    try {
        Statement(connection, part.sql).runInPages(m_values, [&](Ref<RowSet> page) {
            std::shared_ptr<void> made;
            if (m_made) {
                made = m_made(*page);
                page->MoveToFirstRow();
            }
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return part.pages.size() < kPagesAhead || m_stopped; });
            if (m_stopped)
                return false;
            part.pages.emplace_back(std::move(page), std::move(made));
            m_changed.notify_all();
            return true;
        });
        readToItsEnd = true;
    } catch (...) { // handed to the merging thread
        const std::lock_guard lock(m_mutex);
        if (!m_failure && !m_stopped)
            m_failure = std::current_exception();
    }
    {
        const std::lock_guard lock(m_mutex);
        part.reading = nullptr;
        part.ended = true;
        readToItsEnd = readToItsEnd && !m_stopped;
        m_changed.notify_all();
    }
    // Once the merge has the part's last rows.
    if (readToItsEnd)
        keepForTheNext(m_file, reader, KeptConnections::Use::part);
}

bool MergedReader::nextRowOf(Part& part, const std::function<bool()>& goesOn)
{
    if (part.page && !part.page->AfterLastRow())
        return true;
    part.page = nullptr;
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_failure)
            std::rethrow_exception(m_failure);
        if (!part.pages.empty()) {
            part.page = std::move(part.pages.front().first);
            part.made = std::move(part.pages.front().second);
            part.row = 0;
            part.madeIn = -1;
            part.pages.pop_front();
            m_changed.notify_all();
            part.page->MoveToFirstRow();
            if (!part.page->AfterLastRow())
                return true;
            part.page = nullptr;
            continue;
        }
        if (part.ended)
            return false;
        if (m_changed.wait_for(lock, kAskEvery) == std::cv_status::timeout) {
            lock.unlock();
            const bool goingOn = goesOn();
            lock.lock();
            if (!goingOn)
                return false;
        }
    }
}

bool MergedReader::run(const std::function<bool()>& goesOn, const std::function<bool(Ref<RowSet> page)>& shelve)
{
    for (size_t part = 0; part < m_parts.size(); ++part)
        m_threads.emplace_back([this, part] { read(part); });
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_begun == m_parts.size(); });
        if (m_refused)
            return false;
        m_go = true;
        m_changed.notify_all();
    }
    // The parts whose rows are still to be merged, each at its current row.
    std::vector<Part*> open;
    for (Part& part : m_parts) {
        if (nextRowOf(part, goesOn))
            open.push_back(&part);
        else if (!goesOn())
            return true;
    }
    if (open.empty())
        return true;
    const int columns = open.front()->page->ColumnCount() - m_keyColumns;
    if (columns <= 0 || m_keyColumns <= 0)
        throw InvalidArgumentException("The parts of a merged read select no column beside the keys of their order.");
    std::vector<int> handedOn(static_cast<size_t>(columns));
    for (int column = 0; column < columns; ++column)
        handedOn[size_t(column)] = column;
    const QStringList names = open.front()->page->ColumnNames().mid(0, columns);
    // The first part that holds the lowest row; parts hold rows of other records, so ties are only of equal keys.
    const auto lowest = [&] {
        size_t found = 0;
        for (size_t index = 1; index < open.size(); ++index) {
            for (int key = columns; key < columns + m_keyColumns; ++key) {
                const int order = open[index]->page->CompareAt(key, *open[found]->page);
                if (order < 0)
                    found = index;
                if (order != 0)
                    break;
            }
        }
        return found;
    };
    // Pages grow as a statement's do: the first comes early, later ones cost little to hand on.
    constexpr int kFirstPageRows = 64;
    constexpr int kLargestPageRows = 4096;
    for (int pageRows = kFirstPageRows; !open.empty(); pageRows = std::min(2 * pageRows, kLargestPageRows)) {
        auto page = makeRef<RowSet>(names);
        auto made = m_made ? std::make_shared<RowsMade>() : nullptr;
        for (Part& part : m_parts)
            part.madeIn = -1;
        for (int row = 0; row < pageRows && !open.empty(); ++row) {
            const size_t from = lowest();
            Part& part = *open[from];
            page->appendRowOf(*part.page, handedOn);
            if (made && !part.made) {
                made = nullptr;
            } else if (made) {
                if (part.madeIn < 0) {
                    part.madeIn = int(made->made.size());
                    made->made.push_back(part.made);
                }
                made->rows.push_back({quint32(part.madeIn), part.row});
            }
            part.page->MoveToNextRow();
            ++part.row;
            if (!nextRowOf(part, goesOn)) {
                if (!goesOn())
                    return true;
                open.erase(open.begin() + qsizetype(from));
            }
        }
        page->setMade(std::move(made));
        if (!shelve(std::move(page)))
            return true;
    }
    return true;
}

} // namespace fileReads
} // namespace sql
