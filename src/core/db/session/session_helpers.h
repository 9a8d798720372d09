// Restarting the program, and the check that comes before working on the database.
#pragma once

namespace im {

// Quits and has the helper program start the program again; `ask` announces that first. Like App().imQuit() it
// returns. If the helper cannot be told, the user is, and the program keeps running.
void restart(bool ask);

// True for a local database, else whether the server's host name resolves. No server is contacted.
bool CheckServerConnection();

} // namespace im
