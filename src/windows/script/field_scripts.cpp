/*
 * Runs or edits a field's script through an imScript made for the call, and registers the engine
 * for field controls.
 */
#include "windows/script/field_scripts.h"

#include "controls/fields/field_control.h"
#include "windows/script/script.h"

void FieldScriptEngine::run(FieldControl& field, const ScriptRun& run)
{
    imScript script(field);
    script.setStart(run.isAutomatic ? imScript::Start::byEvent : imScript::Start::byUser);
    script.ImLoadScript();
    // A run without a trigger skips the comparison with imRunOn() and always goes ahead.
    if (!run.trigger || qint64(*run.trigger) == script.imRunOn())
        script.ImRunScript(run.startsEditing);
}

void FieldScriptEngine::edit(FieldControl& field)
{
    imScript{field}.imEditScript();
}

void installScriptEngine()
{
    static FieldScriptEngine engine;
    FieldScripts::current = &engine;
}
