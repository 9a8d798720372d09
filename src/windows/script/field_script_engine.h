// The script engine as the field controls see it: a field's script is loaded, run on its trigger, or opened for
// editing.
#pragma once

#include "controls/fields/field_scripts.h"

class FieldScriptEngine : public FieldScripts {
public:
    void run(FieldControl& field, const ScriptRun& run) override;
    void edit(FieldControl& field) override;
};

// Makes the engine the one that field controls use, and the one that runs the data box's scripts that may veto a save
// or a deletion (windows/records/save_vetoes.h).
void installScriptEngine();
