// Compiles and runs one script in the language of docs/script-language.md. Set `Source` and `Context`, then call Run()
// or Precompile(); what happens is told through the events, or the virtual functions that raise them. Engines share no
// state, so a function of the context may run another engine or spin the event loop.
#pragma once

#include "platform/base/event.h"
#include "platform/base/exception.h"
#include "platform/base/ref.h"
#include "platform/basic/script_context.h"
#include "platform/basic/script_location.h"

#include <QVariantMap>

#include <limits>

namespace basic {
struct Program;
}

DECLARE_EXCEPTION(ScriptAlreadyRunningException);

class ScriptEngine {
public:
    /// What keeps a script from taking the program down with it.
    struct Limits {
        qint64 bytes = qint64(1) << 30;                    ///< Beyond it: OutOfMemoryException.
        qint64 steps = std::numeric_limits<qint64>::max(); ///< Jumps and calls; beyond it the run ends with an error.
    };

    ScriptEngine();
    virtual ~ScriptEngine();

    QString Source;
    Ref<ScriptContext> Context; ///< May be nil. Its functions win over built-in ones of the same name.
    Limits limits;

    /// Checks the source without running it. True if it has no errors.
    bool Precompile();

    /// Compiles, unless the same source is compiled for the same context, and runs to the end. False after a compiler
    /// or runtime error. Throws ScriptAlreadyRunningException if this very engine is running.
    bool Run();

    /// Errors and warnings come in the order of the source; `number` is one of basic/diagnostics.h, and `details` may
    /// name what it is about. Answer true to hear of no more.
    Event<bool(const ScriptLocation& location, qint64 number, const QVariantMap& details)> CompilerError;
    Event<void(const ScriptLocation& location, qint64 number, const QVariantMap& details)> CompilerWarning;
    /// The exception that ended the script. Its className() is that of the script's class. `line` is where it was
    /// first raised, or 0 if the failure belongs to the run as a whole.
    Event<void(const RuntimeException& exception, int line)> RuntimeError;
    Event<void(const QString& text)> Print;
    Event<QString(const QString& prompt)> Input;

protected:
    virtual bool onCompilerError(const ScriptLocation& location, qint64 number, const QVariantMap& details);
    virtual void onCompilerWarning(const ScriptLocation& location, qint64 number, const QVariantMap& details);
    virtual void onRuntimeError(const RuntimeException& exception, int line);
    virtual void onPrint(const QString& text);
    virtual QString onInput(const QString& prompt);

private:
    ScriptContext m_console;
    std::shared_ptr<const basic::Program> m_program;
    QString m_compiledSource;
    Ref<ScriptContext> m_compiledContext;
    bool m_running = false;
};
