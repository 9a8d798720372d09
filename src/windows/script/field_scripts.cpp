#include "controls/fields/field_scripts.h"

#include "controls/fields/field_control.h"
#include "windows/script/script.h"

namespace {

FieldScripts engine;

} // namespace

FieldScripts* FieldScripts::current = &engine;

void FieldScripts::run(FieldControl& field, const ScriptRun& run)
{
    imScript script(field);
    script.ImLoadScript();
    if (!run.trigger || qint64(*run.trigger) == script.imRunOn())
        script.ImRunScript(run.startsEditing);
}

void FieldScripts::edit(FieldControl& field)
{
    imScript{field}.imEditScript();
}
