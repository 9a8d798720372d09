// The session log of this run. Most code logs through core/util/logging.h instead. Recording never touches the disk
// and never throws, and may come from any thread; what goes wrong ends in Status().
#pragma once

#include "core/log/masking.h"
#include "platform/base/files/folder_item.h"

#include <QString>

#include <vector>

namespace imLog {

// The levels of the system log: 1000 plus the syslog severity.
enum SystemLevel { kEmergency = 1000, kAlert, kCritical, kError, kWarning, kNotice, kInformation, kDebug };

// Begins a session, unless one is running, and writes it out once a second. What was recorded before belongs to it.
void Start();
// Records the end of the session and writes all that waits.
void Finish();

// An empty source is taken from the message's leading [brackets], an empty category from its words.
void Record(const QString& message, const QString& level, const QString& source = {}, const QString& category = {});
// Records the message and writes it to the system log too.
void SystemMessage(int level, const QString& message, const QString& source = {});
// The same with a level word of the caller's choice.
void recordInBothLogs(int systemLevel, const QString& level, const QString& message, const QString& source = {});
// "Kritisch", "Fehler", "Warnung" or "Info".
QString LevelName(int systemLevel);

// Writes all waiting entries now.
void Flush();
// The log files of all runs, oldest first. Throws IOException.
std::vector<FolderItem> Files();
QString SessionID();
// The log's last problem; empty if it had none.
QString Status();

// Whether the log viewer (WindowAdminLog) may be open: there is a main window and its database is connected.
bool IsAuthorized();

} // namespace imLog
