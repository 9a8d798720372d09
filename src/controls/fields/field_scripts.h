// How field controls reach the script engine, which stands on the windows floor above them: the engine implements this
// class (windows/script/field_script_engine.h) and installs itself here at start-up.
#pragma once

#include "platform/base/hook.h"

#include <QtGlobal>

#include <optional>

class FieldControl;

// The choices of the script editor for when a script runs; the values are stored.
enum class ScriptTrigger { keyUpOrSelection = 1, checkBoxCell = 2 };

struct ScriptRun {
    // If given, the script runs only when its stored imRunOn is this one.
    std::optional<ScriptTrigger> trigger = {};
    // Puts the record of the main window into edit mode first.
    bool startsEditing = false;
    // Set off by a changed value, which may also come from loading a record.
    bool isAutomatic = false;
};

class FieldScripts {
public:
    virtual ~FieldScripts() = default;

    // Failures of loading and running are shown by the engine.
    virtual void run(FieldControl& field, const ScriptRun& run) = 0;
    virtual void edit(FieldControl& field) = 0;

    // The engine, once installed; tests that only want to see what would run put their own here.
    static constexpr HookedObject<"FieldScripts::current", FieldScripts> current{};
};

// While one exists, changed values set off no script. Hold one while a record is loaded into a screen or cleared from
// it.
class [[nodiscard]] LoadingFields {
public:
    LoadingFields() { ++s_count; }
    LoadingFields(const LoadingFields&) = delete;
    ~LoadingFields() { --s_count; }

    static bool isActive() { return s_count > 0; }

private:
    static inline int s_count = 0;
};
