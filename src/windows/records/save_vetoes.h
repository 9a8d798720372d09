// The scripts of the data box's events that may veto an insert, an update or a deletion (imDataBox's
// imDataBoxInsertScript and the others). The script room, which stands above the records' controllers, runs them, and
// says here how at start-up (installScriptEngine()): the controllers know a script only as something to run.
#pragma once

#include <QString>

#include <functional>

class imScript;

namespace saveVetoes {

// Loads and runs the script, and gives its failure text, which vetoes the event, or nothing. For a save, a script that
// the database fails to give is that failure, thrown on as its DatabaseException: the save tells it as it tells the
// failures of its own statements, and opens again a session that the server dropped. Else the script's own text.
using ScriptRunner = std::function<QString(imScript& script, bool save)>;

void setScriptRunner(ScriptRunner runner);
// Throws NilObjectException where none is set.
QString runScript(imScript& script, bool save);

} // namespace saveVetoes
