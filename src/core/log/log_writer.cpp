#include "core/log/log_writer.h"

#include "core/texts/texts.h"
#include "platform/base/exception.h"
#include "platform/base/formats/dates.h"
#include "platform/base/text.h"

#include <QDir>
#include <QFile>

#include <utility>

namespace {

constexpr std::size_t kQueueCapacity = 5000;
constexpr std::size_t kBatchSize = 100;
constexpr qint64 kSegmentBytes = 1024 * 1024;
constexpr qint64 kTotalBytes = 50 * kSegmentBytes;
constexpr qint64 kRetentionSeconds = 14 * 24 * 60 * 60;

constexpr char kFilePrefix[] = "kalvora-log-";
constexpr char kFileSuffix[] = ".jsonl";

constexpr char kFolderName[] = "Kalvora Pro Logs";

void ensureFolder(const FolderItem& folder)
{
    if (folder.IsFolder())
        return;
    folder.CreateFolder();
    folder.makePrivate();
}

// Earlier versions kept the log among the data. Its files move over the first time that the log is asked for; one that
// cannot be moved stays where it was, and so does the folder.
void takeOverEarlierLogs(const FolderItem& folder)
{
    const FolderItem earlier = SpecialFolder::ApplicationData().Child(kFolderName);
    if (!earlier.IsFolder())
        return;
    ensureFolder(folder);
    for (const FolderItem& file : earlier.Children()) {
        if (!file.IsFolder() && !folder.Child(file.Name()).Exists())
            QFile::rename(file.NativePath(), folder.Child(file.Name()).NativePath());
    }
    QDir().rmdir(earlier.NativePath());
}

FolderItem logFolder()
{
    const FolderItem folder = SpecialFolder::State().Child(kFolderName);
    takeOverEarlierLogs(folder);
    return folder;
}

void ensureFolder()
{
    ensureFolder(logFolder());
}

QString padded(qint64 number, int digits)
{
    return QString::number(number).rightJustified(digits, '0');
}

} // namespace

// The fixed width of the start time makes file names sort in the order of their runs.
LogWriter::LogWriter()
    : m_sessionId(padded(QDateTime::currentSecsSinceEpoch(), 10) + '-' + QString::number(dates::microseconds()))
{}

std::vector<FolderItem> LogWriter::files()
{
    std::vector<FolderItem> items = logFolder().Children();
    std::erase_if(items, [](const FolderItem& item) {
        return !text::startsWith(item.Name(), kFilePrefix) || !text::endsWith(item.Name(), kFileSuffix) ||
               item.IsFolder();
    });
    return items;
}

QString LogWriter::status() const
{
    const std::lock_guard lock(m_mutex);
    return m_status;
}

void LogWriter::setStatus(const QString& status)
{
    const std::lock_guard lock(m_mutex);
    m_status = status;
}

std::size_t LogWriter::enqueue(imLogEntry entry)
{
    const std::lock_guard lock(m_mutex);
    entry.Timestamp = imLog::now();
    entry.Sequence = ++m_sequence;
    entry.SessionID = m_sessionId;
    if (m_pending.size() < kQueueCapacity)
        m_pending.push_back(entry.AsJSON().toUtf8() + '\n');
    else
        m_status = imStrings::imLogBufferFull() + QString::number(++m_dropped);
    return m_pending.size();
}

std::size_t LogWriter::waiting() const
{
    const std::lock_guard lock(m_mutex);
    return m_pending.size();
}

void LogWriter::prepareStorage()
{
    try {
        ensureFolder();
        prune();
    } catch (const RuntimeException& error) {
        setStatus(imStrings::imLogStorageUnavailable() + error.className());
    }
}

bool LogWriter::flush()
{
    bool wrote = false;
    try {
        std::size_t count = 0;
        const QByteArray lines = nextBatch(count);
        // An idle program leaves the disk alone: pruning looks at the file of every earlier run.
        if (count == 0)
            return false;
        ensureFolder();
        const bool newSegment = append(lines);
        wrote = true;
        {
            const std::lock_guard lock(m_mutex);
            m_pending.erase(m_pending.begin(), m_pending.begin() + qsizetype(count));
        }
        // Only a new segment adds a file: pruning lists and reads them all, and doing it after each batch held the
        // window up to a tenth of a second each second while the program logged a few thousand lines a second.
        if (newSegment || !std::exchange(m_pruned, true))
            prune();
    } catch (const RuntimeException& error) {
        setStatus(imStrings::imLogWriteFailed() + error.className());
    }
    return wrote;
}

QByteArray LogWriter::nextBatch(std::size_t& count) const
{
    const std::lock_guard lock(m_mutex);
    count = std::min(m_pending.size(), kBatchSize);
    QByteArray lines;
    for (std::size_t line = 0; line < count; ++line)
        lines += m_pending[line];
    return lines;
}

bool LogWriter::append(const QByteArray& lines)
{
    const auto lengthOf = [](const FolderItem& file) { return file.Exists() ? file.Length() : 0; };
    const bool newSegment = lengthOf(segment()) >= kSegmentBytes;
    if (newSegment)
        ++m_segment;

    const FolderItem file = segment();
    const qint64 length = lengthOf(file);
    try {
        file.append(lines);
    } catch (const IOException&) {
        // The whole batch is written again next time; what a full disk took of it would be doubled or half a line.
        QFile::resize(file.NativePath(), length);
        throw;
    }
    return newSegment;
}

FolderItem LogWriter::segment() const
{
    return logFolder().Child(kFilePrefix + m_sessionId + '-' + padded(m_segment, 6) + kFileSuffix);
}

void LogWriter::prune() const
{
    const std::vector<FolderItem> all = files();
    qint64 total = 0;
    for (const FolderItem& file : all)
        total += file.Length();

    const FolderItem current = segment();
    const qint64 oldestKept = QDateTime::currentSecsSinceEpoch() - kRetentionSeconds;
    for (const FolderItem& file : all) {
        if (file == current || (total <= kTotalBytes && file.ModificationDateTime().toSecsSinceEpoch() >= oldestKept))
            continue;
        total -= file.Length();
        file.Remove();
    }
}
