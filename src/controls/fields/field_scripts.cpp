#include "controls/fields/field_scripts.h"

#include "controls/fields/field_control.h"
#include "platform/base/not_built_yet.h"

namespace {

FieldScripts engine;

} // namespace

FieldScripts* FieldScripts::current = &engine;

void FieldScripts::run(FieldControl&, const ScriptRun& run)
{
    // PENDING(scripts): a new imScript for the field (GUID, controlType(), imName, WindowName); ImLoadScript; then,
    // unless run.trigger is given and differs from its imRunOn, ImRunScript(run.startsEditing).
    if (!run.isAutomatic)
        notBuiltYet("scripts");
}

void FieldScripts::edit(FieldControl&)
{
    // PENDING(scripts): a new imScript for the field; imEditScript.
    notBuiltYet("scripts");
}
