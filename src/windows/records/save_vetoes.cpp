#include "windows/records/save_vetoes.h"

#include "platform/base/exception.h"

namespace saveVetoes {
namespace {

ScriptRunner& installed()
{
    static ScriptRunner runner;
    return runner;
}

} // namespace

void setScriptRunner(ScriptRunner runner)
{
    installed() = std::move(runner);
}

QString runScript(imScript& script, const std::optional<QString>& unreadable)
{
    if (!installed())
        throw NilObjectException("No script runner is installed");
    return installed()(script, unreadable);
}

} // namespace saveVetoes
