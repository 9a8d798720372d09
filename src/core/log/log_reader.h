// Finds the entries that match a query in the log files, a slice at a time so that the viewer stays responsive.
#pragma once

#include "core/log/log_entry.h"
#include "platform/base/files/folder_item.h"

#include <QFile>

#include <deque>
#include <map>

struct LogQuery {
    // In the order of the viewer's menu.
    enum class Range { Last15Minutes, LastHour, Today, CurrentSession, Custom };

    Range range = Range::LastHour;
    bool untilNow = true;
    // Both ends belong to the range.
    double from = 0;
    double to = 0;
    // Empty ones let everything pass.
    QString text;
    QString level;
    QString category;
    QString session;

    // Sets the ends that follow the clock.
    void moveTo(double now);
    // Apart from the time.
    bool Matches(const imLogEntry& entry) const;
};

// What has been found so far, and where to go on reading. A pass works on its own copy, so one that fails loses
// nothing.
struct LogResult {
    LogQuery query;
    std::vector<imLogEntry> entries = {};
    // Matching entries that were newer than the end of the range when they were read. A later end takes them in.
    std::vector<imLogEntry> early = {};
    std::map<QString, qint64> offsets = {};
    QStringList sessions = {};
    // Of all entries read, matching or not; 0 before the first.
    double firstTime = 0;
    double lastTime = 0;
    int badLines = 0;
    // Last lines without an end, which may yet be completed and are read again by the next pass.
    int unfinishedLines = 0;
};

class LogReader {
public:
    // Goes on from `previous`, whose query has been moved to the present.
    LogReader(LogResult previous, const std::vector<FolderItem>& files);

    // Reads for a few milliseconds, and at most 100 lines; true once all is read. Throws IOException.
    bool ReadBatch();
    // What the pass has found so far.
    const LogResult& result() const { return m_result; }
    LogResult takeResult() { return std::move(m_result); }

private:
    bool openNextFile();
    void readLine();
    void judge(const imLogEntry& entry);
    void keepIfInRange(const imLogEntry& entry);

    LogResult m_result;
    std::deque<FolderItem> m_files;
    QFile m_input;
    QString m_inputName;
    // The length of the file when it was opened; what is added later is left to the next pass.
    qint64 m_limit = 0;
};
