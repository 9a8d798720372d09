/*
 * Splits a list of ids into parts and reads the parts' rows on several connections at once, yet
 * hands the pages on strictly part by part. Parts are dealt out in turn: the calling thread reads
 * those whose number divides by kHelpers + 1, and each helper thread those that leave its own
 * number as remainder. Helpers leave finished parts in m_parts, where the calling thread takes
 * them; one mutex and one condition variable guard all that the threads share.
 */
#include "platform/sql/sqlite_parts_reader.h"

#include "platform/sql/sqlite_readers.h"

#include <QScopeGuard>

#include <algorithm>
#include <utility>

namespace sql {
namespace fileReads {
namespace {

constexpr size_t kIdsPerPart = 4096;
// A helper reads at most this many parts ahead of the one that is handed on next.
constexpr size_t kPartsAhead = 2 * (kHelpers + 1);
// A helper's lookups land on pages all over the table, which no cache holds; it keeps the table's upper pages.
constexpr int kHelperCacheKilobytes = 2048;

// Opens a reader's connection and takes its view of the file.
void begin(Connection& connection, const QString& settings)
{
    connection.runScript(settings);
    beginView(connection);
}

} // namespace

// The count of parts rounds up: 10000 ids make three, the last of 1808, and no ids make none.
PartsReader::PartsReader(const Connection::Options& file, const QString& settings, const QString& rowOfId,
                         const std::vector<qint64>& ids)
    : m_file(file), m_settings(settings), m_rowOfId(rowOfId), m_ids(ids),
      m_parts((ids.size() + kIdsPerPart - 1) / kIdsPerPart)
{}

// The interrupt ends a statement under way, and the notification wakes helpers that wait for their
// turn; both come before the joins, which would otherwise wait on them.
PartsReader::~PartsReader()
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

void PartsReader::run(Connection& connection, const std::function<bool(Ref<RowSet> page)>& shelve)
{
    for (int helper = 1; helper <= kHelpers; ++helper)
        m_helpers.emplace_back([this, helper] { help(helper); });
    Statement rows(connection, m_rowOfId);
    for (size_t part = 0; part < m_parts.size(); ++part) {
        std::optional<std::vector<Ref<RowSet>>> pages;
        if (part % (kHelpers + 1) != 0)
            pages = awaitPart(part);
        // Parts of a helper that withdrew come back empty and are read here, so the order holds
        // with fewer helpers.
        if (!pages)
            pages = read(rows, part);
        for (auto& page : *pages)
            if (!shelve(std::move(page)))
                return;
        const std::lock_guard lock(m_mutex);
        // Moves the helpers' window on, one part at a time.
        m_handedOn = part + 1;
        m_changed.notify_all();
    }
}

std::vector<Ref<RowSet>> PartsReader::read(Statement& rows, size_t part) const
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

std::optional<std::vector<Ref<RowSet>>> PartsReader::awaitPart(size_t part)
{
    const size_t helper = part % (kHelpers + 1) - 1;
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_parts[part].has_value() || m_failure || m_withdrawn[helper]; });
    // A helper's failure is thrown even if this part is ready.
    if (m_failure)
        std::rethrow_exception(m_failure);
    // Empties the slot as well, so that the pages handed on are not kept.
    return std::exchange(m_parts[part], std::nullopt);
}

bool PartsReader::beginsAtOnce(std::optional<Connection>& connection, int helper)
{
    try {
        Connection::Options atOnce = m_file;
        // With no timeout a busy file fails at once, and the helper withdraws rather than holding
        // up the read; the usual timeout returns once the view is taken.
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

void PartsReader::help(int helper)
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
        // Runs before `opened` is destroyed, so the destructor never interrupts a closed
        // connection. Every lock taken below is released by then, as the mutex cannot be locked
        // twice.
        const auto leave = qScopeGuard([&] {
            const std::lock_guard lock(m_mutex);
            m_reading[size_t(helper - 1)] = nullptr;
        });
        for (size_t part = size_t(helper); part < m_parts.size(); part += kHelpers + 1) {
            {
                std::unique_lock lock(m_mutex);
                // With three helpers the window is 8 parts: helper 1 reads parts 1 and 5, then
                // waits with part 9 until two are handed on.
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

} // namespace fileReads
} // namespace sql
