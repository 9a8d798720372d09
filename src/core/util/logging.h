// How the program logs: to the session log and the system log, masked, from any thread, without ever failing.
// A message begins with its source in square brackets: "[imSupport.Save] ...".
#pragma once

#include <QString>

#include <type_traits>

namespace im {

// Notice leaves the level to the function: an error for logError, information for logEvent.
enum class logType { Alert, Critical, Emergency, Error, Notice, Warning };

void logError(const QString& message, logType type = logType::Notice);

// What is always worth keeping but is no fault, as what a check found in order: logged at the information level,
// also while events are not.
void logFinding(const QString& message);

// Events are logged only while the personal settings exist and their DoLog is on.
bool logsEvents();
void setLogsEvents(bool enabled);
void logEvent(const QString& message, logType type = logType::Notice);

// For busy paths: im::logEvent([&] { return "[Foo.Bar] SQL : " + sql; }) builds nothing while events are off.
template <class MakeMessage>
    requires std::is_invocable_r_v<QString, MakeMessage>
void logEvent(MakeMessage makeMessage, logType type = logType::Notice)
{
    if (logsEvents())
        logEvent(QString(makeMessage()), type);
}

} // namespace im
