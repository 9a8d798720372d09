// What the program asks of the machine that it runs on.
#pragma once

#include <QString>

#include <functional>

namespace host {

// The account's short name.
QString userName();
// Such as "Debian GNU/Linux 12 (bookworm)".
QString systemDescription();

// The address of the first network interface that is not the loopback; empty if there is none.
QString interfaceAddress();
// Empty on failure. An IP literal is its own answer. Blocks.
QString LookupIPAddress(const QString& hostName);
// The same without blocking; `done` is called on the main thread.
void lookupIPAddressLater(const QString& hostName, std::function<void(const QString& address)> done);

// Writes to the system log. `severity` is syslog's: 2 critical, 3 error, 4 warning, 5 notice, 6 information, 7 debug.
void systemLog(int severity, const QString& message);

} // namespace host
