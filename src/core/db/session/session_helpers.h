// Restarting the program, and the check that comes before working on the database.
#pragma once

class QString;

namespace im {

// Quits and has the helper program start the program again; `ask` announces that first, and closing that notice
// without its OK turns the restart down. Like App().imQuit() it returns. If the helper cannot be told, the user is,
// and the program keeps running.
void restart(bool ask);
// The same after a change of the database that the running session cannot go on from, as a layout import: the
// notice, which begins with `done`, what led to the restart, where that is given, only tells, and however it is
// closed the program restarts.
void restartAnnounced(const QString& done = {});

// True for a local database, else whether the server's host name resolves. No server is contacted.
bool CheckServerConnection();

} // namespace im
