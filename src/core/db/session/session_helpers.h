// Restarting the program, and the check that comes before working on the database.
#pragma once

namespace im {

// Quits and has the helper program start the program again; `ask` announces that first, and closing that notice
// without its OK turns the restart down. Like App().imQuit() it returns. If the helper cannot be told, the user is,
// and the program keeps running.
void restart(bool ask);
// The same after a change of the database that the running session cannot go on from, as a layout import: the
// notice only tells, and however it is closed the program restarts.
void restartAnnounced();

// True for a local database, else whether the server's host name resolves. No server is contacted.
bool CheckServerConnection();

} // namespace im
