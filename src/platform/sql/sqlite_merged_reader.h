// The rows of a query over many records of a file, read as several parts at once, each sorted on a thread beside the
// reader's, and handed on merged in their common order.
#pragma once

#include "platform/base/ref.h"
#include "platform/sql/row_set.h"
#include "platform/sql/sqlite_connection.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sql {
namespace fileReads {

// The engine's sort of every row found is what keeps a long search's first row back: the rows of the whole query are
// all sorted before the first is known, and a sort of hundreds of thousands of them, which spill to its temporary
// files, takes longer than finding them. Parts of the records, each sorted alone on a connection of its own, are
// sorted side by side, and in less time all told, as each fits the engine's memory; merging them hands on their rows
// in the same order as the whole query gives.
//
// Each part selects the same columns, in the same order, whose last `keyColumns` are the terms of that order: the
// part's ORDER BY, which puts NULL first and compares texts and blobs by their bytes, as RowSet::CompareAt does. The
// rows are handed on without those columns, in pages as a statement's are. The file does not change while the
// reader's own connection holds its view of it, and so the parts see it as that one does: a file whose journal is a
// write-ahead log could change between the views, and is not read so (the caller reads it as one query). Where given
// `made`, each part makes it of its pages on its own thread, and each merged page says of each of its rows what was
// made of it (RowSet::Made), as long as each part's page was made something.
class MergedReader {
public:
    MergedReader(const Connection::Options& file, const QString& settings, const QStringList& parts,
                 const QVariantList& values, int keyColumns, PageMade made = {});
    ~MergedReader();
    MergedReader(const MergedReader&) = delete;
    MergedReader& operator=(const MergedReader&) = delete;

    // Hands the merged rows to `shelve` until it answers false or every row is handed on, asking `goesOn` while it
    // waits for the parts' rows, which a reader that is stopped or gives way answers false to: it then ends at once.
    // False, having handed on nothing, where a part's connection could not take its view of the file at once, as
    // while a write waits to commit: the caller reads the rows otherwise. A failure of any part is thrown once the
    // rows merged before it are handed on.
    bool run(const std::function<bool()>& goesOn, const std::function<bool(Ref<RowSet> page)>& shelve);

private:
    struct Part {
        QString sql;
        // With what was made of each.
        std::deque<std::pair<Ref<RowSet>, std::shared_ptr<void>>> pages;
        bool ended = false;
        // Where the part's rows are handed on from, what was made of it, and the number of its current row.
        Ref<RowSet> page;
        std::shared_ptr<void> made;
        quint32 row = 0;
        // Where `made` lies among what the rows of the merged page being written were made of; -1 where not yet.
        int madeIn = -1;
        const Connection* reading = nullptr;
    };

    void read(size_t part);
    // Whether the part has a current row, once its next page has come; false at its end.
    bool nextRowOf(Part& part, const std::function<bool()>& goesOn);
    void stop();

    const Connection::Options& m_file;
    QString m_settings;
    const QVariantList& m_values;
    int m_keyColumns;
    PageMade m_made;
    std::vector<Part> m_parts;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_begun = 0;
    bool m_refused = false; // a part could not take its view at once
    bool m_go = false;
    bool m_stopped = false;
    std::exception_ptr m_failure;
    std::vector<std::thread> m_threads;
};

} // namespace fileReads
} // namespace sql
