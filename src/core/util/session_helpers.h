// Restarting the program, and checks that come before working on the database or a control.
#pragma once

class DesktopControl;

namespace im {

// Quits and has the helper program start the program again; `ask` announces that first. Like App().imQuit() it
// returns. If the helper cannot be told, the user is, and the program keeps running.
void restart(bool ask);

// True for a local database, else whether the server's host name resolves. No server is contacted.
bool CheckServerConnection();

// Whether a control holds no text, row, panel or node. False for nil and for kinds that hold nothing.
bool imEmpty(const DesktopControl* control);

} // namespace im
