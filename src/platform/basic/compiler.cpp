/*
 * Parsing, checking and code generation run in turn, and a null result comes back as soon as a
 * stage leaves an error in the shared diagnostics. The script is checked together with a prelude
 * tree that is parsed once per process and then reused.
 */
#include "platform/basic/compiler.h"

#include "platform/basic/check/checker.h"
#include "platform/basic/codegen/generator.h"
#include "platform/basic/library/library.h"
#include "platform/basic/syntax/parser.h"

namespace basic {
namespace {

const ast::Script& prelude()
{
    static const QString kSource = preludeSource();
    static const std::unique_ptr<ast::Script> kTree = [] {
        Diagnostics none;
        return parse(kSource, none);
    }();
    return *kTree;
}

} // namespace

std::shared_ptr<const Program> compile(const QString& source, std::vector<const ScriptContext*> contexts,
                                       Diagnostics& diagnostics)
{
    const std::unique_ptr<ast::Script> tree = parse(source, diagnostics);
    if (diagnostics.hasErrors())
        return nullptr;

    auto program = std::make_shared<Program>();
    TypedScript script;
    contexts.push_back(&library());
    Checker(script, *program, std::move(contexts), diagnostics).check(prelude(), *tree);
    if (diagnostics.hasErrors())
        return nullptr;

    generateCode(script, *program, diagnostics);
    // Code generation can report errors of its own, such as a function with too many registers, so
    // the flag is read again.
    return diagnostics.hasErrors() ? nullptr : program;
}

} // namespace basic
