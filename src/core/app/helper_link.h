// The main program's side of the link to the helper program kalvora.pro.assist, which starts it again on a restart.
// One helper serves one command folder. Commands go one way only, through an enciphered file in that folder.
#pragma once

#include "platform/base/files/folder_item.h"

#include <functional>

namespace hlp {

// Makes the private command folder where it is missing. Nil if that fails.
FolderItem CreateCommFolder();

// Of the helper that serves this user's command folder; -1 when none runs.
qint64 GetProcessID();
// Starts a fresh helper in place of a running one, and waits until it is ready.
bool LaunchHelper();
// The same without waiting: `started` learns on the main thread, from the event loop, whether the helper became ready.
// Until then, whatever asks for the helper here waits for it.
void LaunchHelperAside(std::function<void(bool)> started);
// Waits until the helper has gone. True also when none ran.
bool StopHelper();

// The JSON text of "RESTART", "LOGGING_ON" or "LOGGING_OFF".
QString commandJSON(const QString& command);
// Replaces an unread command, except an unread RESTART. A failure is logged. On any thread.
bool SendComm(const QString& json);
// Called before SendComm writes a command's file, on the thread that writes it, as Database::BeforeStatement is.
extern std::function<void()> BeforeCommandIsWritten;
// Called where SendComm finds another thread's command being sent, on the thread that waits for its turn, before it
// waits.
extern std::function<void()> WhileAnotherCommandIsSent;
// Sends RESTART, which the helper carries out as soon as this process has exited.
bool requestRestart();

} // namespace hlp
