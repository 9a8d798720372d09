/*
 * Compiles a script against its context and a small built-in console, then runs it on a new
 * machine. Run() reuses the last compiled program while source and context are unchanged, and
 * otherwise goes through Precompile(). Output, input and diagnostics pass through the virtual
 * functions, whose versions here raise the events, so an override that doesn't call its base
 * version keeps the event from firing.
 */
#include "platform/basic/script_engine.h"

#include "platform/basic/compiler.h"
#include "platform/basic/runtime/machine.h"

#include <QScopedValueRollback>

namespace {

/// A script that runs itself through its context would otherwise overflow the processor's stack.
constexpr int kMaxNestedRuns = 32;
// Counts the runs of all engines on this thread, because engines that run each other share one
// stack.
thread_local int nestedRuns = 0;

} // namespace

ScriptEngine::ScriptEngine()
{
    m_console.bind("Print", [this](const ScriptAnyText& line) { onPrint(line.text); });
    m_console.bind("Input", [this](const QString& prompt) { return onInput(prompt); });
    m_console.bind("Input", [this] { return onInput({}); });
}

ScriptEngine::~ScriptEngine() = default;

bool ScriptEngine::Precompile()
{
    // The context goes in front of the console so that its functions win over Print and Input.
    std::vector<const ScriptContext*> contexts{&m_console};
    if (Context)
        contexts.insert(contexts.begin(), Context.get());
    basic::Diagnostics diagnostics;
    // Run() compares these copies with the current source and context to tell whether the program
    // is still up to date.
    m_compiledSource = Source;
    m_compiledContext = Context;
    m_program = basic::compile(m_compiledSource, std::move(contexts), diagnostics);

    // Answering true to an error also silences the warnings that would have followed it.
    for (const basic::Diagnostic& message : diagnostics.sorted()) {
        if (!message.isError)
            onCompilerWarning(message.where, message.number, message.details);
        else if (onCompilerError(message.where, message.number, message.details))
            break;
    }
    return m_program != nullptr;
}

bool ScriptEngine::Run()
{
    if (m_running)
        throw ScriptAlreadyRunningException("This script is already running.");
    const bool isCompiled = m_program && Source == m_compiledSource && Context == m_compiledContext;
    if (!isCompiled && !Precompile())
        return false;

    // The script's own calls may give this engine another source or context.
    const auto program = m_program;
    const auto context = m_compiledContext;
    try {
        const QScopedValueRollback running(m_running, true);
        const QScopedValueRollback nesting(nestedRuns, nestedRuns + 1);
        // The count already includes this run, so 32 runs may be nested and the 33rd is refused.
        if (nestedRuns > kMaxNestedRuns)
            throw basic::StackOverflowException("Scripts run each other too deeply.");
        basic::Machine(*program, limits.bytes, limits.steps).run();
        return true;
    } catch (const basic::UncaughtException& exception) {
        // This exception knows its line; the branch below has none to give and reports 0.
        onRuntimeError(exception, exception.line);
    } catch (const RuntimeException& exception) {
        onRuntimeError(exception, 0);
    }
    return false;
}

bool ScriptEngine::onCompilerError(const ScriptLocation& location, qint64 number, const QVariantMap& details)
{
    return CompilerError(location, number, details);
}

void ScriptEngine::onCompilerWarning(const ScriptLocation& location, qint64 number, const QVariantMap& details)
{
    CompilerWarning(location, number, details);
}

void ScriptEngine::onRuntimeError(const RuntimeException& exception, int line)
{
    RuntimeError(exception, line);
}

void ScriptEngine::onPrint(const QString& text)
{
    Print(text);
}

QString ScriptEngine::onInput(const QString& prompt)
{
    return Input(prompt);
}
