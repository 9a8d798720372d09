/*
 * Lets field controls run and edit their scripts through a temporary imScript for each call, and
 * registers the engine and the runner of veto scripts.
 */
#include "windows/script/field_script_engine.h"

#include "controls/fields/field_control.h"
#include "windows/records/save_vetoes.h"
#include "windows/script/script.h"

void FieldScriptEngine::run(FieldControl& field, const ScriptRun& run)
{
    imScript script(field);
    // A click starts a script; a changed value, a key or a selection is an event.
    const bool byUser = !run.isAutomatic && !run.trigger;
    script.setStart(byUser ? imScript::Start::byUser : imScript::Start::byEvent);
    script.ImLoadScript();
    // Without a trigger the script runs whatever imRunOn() gives; with one, only where both
    // numbers match.
    if (!run.trigger || qint64(*run.trigger) == script.imRunOn())
        script.ImRunScript(run.startsEditing);
}

void FieldScriptEngine::edit(FieldControl& field)
{
    imScript{field}.imEditScript();
}

void installScriptEngine()
{
    // Static, because FieldScripts::current keeps its address after this function returns.
    static FieldScriptEngine engine;
    FieldScripts::current.set(&engine);
    saveVetoes::setScriptRunner([](imScript& script, bool save) {
        return save ? script.RunStoredScript(std::nullopt) : script.RunStoredScript();
    });
}
