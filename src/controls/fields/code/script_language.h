// How the code field reaches what the script engine knows of its language: the names of the functions that scripts may
// call, the colour they are shown in, and the compiler's texts for its error numbers, which are kept once, with the
// compiler. The engine stands on the windows floor above the field; it implements this class
// (windows/script/function_names.h) and installs itself at start-up.
#pragma once

#include "platform/base/hook.h"

#include <QColor>
#include <QStringList>

class ScriptLanguage {
public:
    virtual ~ScriptLanguage() = default;

    // The names as the engine advertises them, in its order.
    virtual const QStringList& functionNames() const = 0;
    virtual QColor functionColor() const = 0;
    // Empty for a number that the compiler has no text for.
    virtual QString errorText(qint64 code) const = 0;

    // The engine, once installed; without it the field knows no function names.
    static constexpr HookedObject<"ScriptLanguage::current", ScriptLanguage> current{};
};
