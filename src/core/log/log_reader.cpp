/*
 * Reads log files on from remembered offsets and sorts their entries into a LogResult. The
 * constructor first fits the earlier result to the query's moved range. ReadBatch, called until it
 * returns true, then opens the files in turn and passes each complete line through readLine and
 * judge, and those that match on to keepIfInRange. The offsets travel in the result, so a refresh
 * reads just what was added since.
 */
#include "core/log/log_reader.h"

#include "core/log/log.h"
#include "platform/base/exception.h"
#include "platform/base/text.h"

#include <QDeadlineTimer>

namespace {

constexpr int kSliceMilliseconds = 15;
constexpr int kSliceLines = 100;

bool passes(const QString& filter, const QString& value)
{
    return filter.isEmpty() || text::same(filter, value);
}

} // namespace

void LogQuery::moveTo(double now)
{
    // With now = 10000 the last hour starts at 6400. The start of the current session is the
    // number before the first '-' of its ID; a custom start stays as it was set.
    switch (range) {
    case Range::Last15Minutes: from = now - 15 * 60; break;
    case Range::LastHour: from = now - 60 * 60; break;
    case Range::Today:
        from = double(QDateTime::fromSecsSinceEpoch(qint64(now)).date().startOfDay().toSecsSinceEpoch());
        break;
    case Range::CurrentSession: from = imLog::SessionID().section('-', 0, 0).toDouble(); break;
    case Range::Custom: break;
    }
    if (untilNow)
        to = now;
}

bool LogQuery::Matches(const imLogEntry& entry) const
{
    return passes(level, entry.Level) && passes(category, entry.Category) && passes(session, entry.SessionID) &&
           (text.isEmpty() || text::contains(entry.Message + ' ' + entry.Source + ' ' + entry.SessionID, text));
}

LogReader::LogReader(LogResult previous, const std::vector<FolderItem>& files)
    : m_result(std::move(previous)), m_files(files.begin(), files.end())
{
    m_result.unfinishedLines = 0;
    // Drops what the moving start has left behind. The early entries are taken out of their list
    // before they are judged again, since keepIfInRange may put some back into it.
    std::erase_if(m_result.entries, [&](const imLogEntry& entry) { return entry.Timestamp < m_result.query.from; });
    for (const imLogEntry& entry : std::exchange(m_result.early, {}))
        keepIfInRange(entry);
}

bool LogReader::ReadBatch()
{
    const QDeadlineTimer slice(kSliceMilliseconds);
    // Opening and closing files do not count as lines.
    int linesRead = 0;
    // The time is checked after a step, so each call gets on by at least one.
    do {
        if (m_input.isOpen() && m_input.pos() < m_limit) {
            readLine();
            ++linesRead;
        } else if (!openNextFile()) {
            return true;
        }
    } while (linesRead < kSliceLines && !slice.hasExpired());
    return false;
}

bool LogReader::openNextFile()
{
    m_input.close();
    if (m_files.empty())
        return false;
    const FolderItem file = m_files.front();
    m_files.pop_front();
    if (!file.Exists()) {
        ++m_result.badLines;
        return true;
    }

    m_inputName = file.Name();
    m_input.setFileName(file.NativePath());
    // For a file not met before, the map supplies offset 0, and it is read from its start.
    if (!m_input.open(QIODevice::ReadOnly) || !m_input.seek(m_result.offsets[m_inputName]))
        throw IOException(m_inputName + ": " + m_input.errorString());
    m_limit = m_input.size();
    return true;
}

void LogReader::readLine()
{
    const QByteArray line = m_input.readLine();
    if (m_input.error() != QFile::NoError)
        throw IOException(m_inputName + ": " + m_input.errorString());
    if (!line.endsWith('\n')) {
        ++m_result.unfinishedLines;
        // Makes ReadBatch go on to the next file; the stored offset still points to the start of
        // this line.
        m_input.close();
        return;
    }

    // Moved on before parsing, so a damaged line is counted once and not read again.
    m_result.offsets[m_inputName] = m_input.pos();
    try {
        judge(imLogEntry::FromJSON(QString::fromUtf8(line)));
    } catch (const RuntimeException&) {
        ++m_result.badLines;
    }
}

void LogReader::judge(const imLogEntry& entry)
{
    if (m_result.firstTime == 0 || entry.Timestamp < m_result.firstTime)
        m_result.firstTime = entry.Timestamp;
    m_result.lastTime = std::max(m_result.lastTime, entry.Timestamp);
    // Searched from the end, where the session of the file being read stands.
    if (m_result.sessions.lastIndexOf(entry.SessionID) < 0)
        m_result.sessions << entry.SessionID;
    if (m_result.query.Matches(entry))
        keepIfInRange(entry);
}

void LogReader::keepIfInRange(const imLogEntry& entry)
{
    const LogQuery& query = m_result.query;
    if (entry.Timestamp < query.from)
        return;
    if (entry.Timestamp <= query.to)
        m_result.entries.push_back(entry);
    else if (query.untilNow)
        m_result.early.push_back(entry);
}
