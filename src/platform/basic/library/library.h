// What every script can use without a context. It is bound as a host's functions are; a name that begins with a dot is
// a method of its first parameter, and one with a dot inside stands behind a type's name.
#pragma once

#include "platform/basic/script_context.h"

namespace basic {

const ScriptContext& library();

/// The built-in exception classes, written in the language itself.
QString preludeSource();

/// Whether the function is the library's length of a text, which the machine counts itself: a loop up to the length
/// of a text asks for it at every round.
bool isTextLength(const ScriptFunction& function);

void bindTextFunctions(ScriptContext& library);
void bindNumberFunctions(ScriptContext& library);

} // namespace basic
