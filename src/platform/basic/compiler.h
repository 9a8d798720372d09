// The stages in a row: lexer and parser (syntax/), checker (check/), code generator (codegen/). runtime/ runs the
// result.
#pragma once

#include "platform/basic/diagnostics.h"

#include <memory>

class ScriptContext;

namespace basic {

struct Program;

/// Null if there are errors. Earlier contexts hide the names of later ones, and the library comes last.
std::shared_ptr<const Program> compile(const QString& source, std::vector<const ScriptContext*> contexts,
                                       Diagnostics& diagnostics);

} // namespace basic
