// The reading of the rows of many records of a file by their ids, in parts, on the reader's thread and on helpers
// beside it.
#pragma once

#include "platform/base/ref.h"
#include "platform/sql/row_set.h"
#include "platform/sql/sqlite_connection.h"

#include <QString>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sql {
namespace fileReads {

// Each row read by its id is a page of the file to read and, in an encrypted file, to decrypt, some microseconds a
// row: past this many ids, readers beside this one read the rows of every other part on connections of their own.
constexpr size_t kIdsForHelpers = 50'000;
constexpr int kHelpers = 2;

// The rows of `rowOfId` for each of the ids, in their order, read in parts by this thread and by helpers. The file
// does not change while this thread's connection holds its view of it, and so the helpers see it as this one does: a
// file whose journal is a write-ahead log could change between the views, and is read by this thread alone.
class PartsReader {
public:
    PartsReader(const Connection::Options& file, const QString& settings, const QString& rowOfId,
                const std::vector<qint64>& ids);

    ~PartsReader();

    // Hands each part's pages to `shelve`, in order, until it answers false.
    void run(Connection& connection, const std::function<bool(Ref<RowSet> page)>& shelve);

private:
    std::vector<Ref<RowSet>> read(Statement& rows, size_t part) const;

    // Nothing where the part's helper has left its parts to this thread.
    std::optional<std::vector<Ref<RowSet>>> awaitPart(size_t part);

    // A writer that waits for the file to commit keeps new readers from it. A helper that cannot have the file at once
    // leaves its parts to this thread, whose view of the file the writer waits for: waiting in turn would hold this
    // thread and the writer until a busy timeout failed one of them.
    bool beginsAtOnce(std::optional<Connection>& connection, int helper);

    void help(int helper);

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

} // namespace fileReads
} // namespace sql
