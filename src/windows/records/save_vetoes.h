// The scripts of the data box's events that may veto an insert, an update or a deletion (imDataBox's
// imDataBoxInsertScript and the others). The script room, which stands above the records' controllers, runs them, and
// says here how at start-up (installScriptEngine()): the controllers know a script only as something to run.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class imScript;

namespace saveVetoes {

// Loads and runs the script, and gives its failure text, which vetoes the event, or nothing. `unreadable`, where
// given, is the text for a script that cannot be read, with "{message}" for why; else the script's own.
using ScriptRunner = std::function<QString(imScript& script, const std::optional<QString>& unreadable)>;

void setScriptRunner(ScriptRunner runner);
// Throws NilObjectException where none is set.
QString runScript(imScript& script, const std::optional<QString>& unreadable);

} // namespace saveVetoes
