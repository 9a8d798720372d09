// The writer of one session: a bounded queue of entries that any thread fills, and the files that the main thread
// empties it into. The files are JSON lines, a megabyte each, kept for 14 days and up to 50 MiB in all.
#pragma once

#include "core/log/log_entry.h"
#include "platform/base/files/folder_item.h"

#include <deque>
#include <mutex>

class LogWriter {
public:
    LogWriter();

    // Oldest first. Throws IOException.
    static std::vector<FolderItem> files();

    const QString& sessionId() const { return m_sessionId; }
    QString status() const;
    void setStatus(const QString& status);

    // Stamps and numbers the entry, whose message must be masked already, and queues its line. A full queue drops it.
    // Tells how many lines wait.
    std::size_t enqueue(imLogEntry entry);
    std::size_t waiting() const;

    // These run on the main thread and do not throw; failures go to the status.
    void prepareStorage();
    // Writes one batch, and tells whether it took anything from the queue.
    bool flush();

private:
    QByteArray nextBatch(std::size_t& count) const;
    // Tells whether it began a new segment.
    bool append(const QByteArray& lines);
    FolderItem segment() const;
    void prune() const;

    const QString m_sessionId;
    qint64 m_segment = 1;
    bool m_pruned = false;

    // Never held while a file is used, so that a slow disk delays no thread that logs.
    mutable std::mutex m_mutex;
    // The lines, each made as its entry comes, so that writing them out costs the window little.
    std::deque<QByteArray> m_pending;
    qint64 m_sequence = 0;
    qint64 m_dropped = 0;
    QString m_status;
};
