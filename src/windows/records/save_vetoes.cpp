#include "windows/records/save_vetoes.h"

#include "platform/base/hook.h"

namespace saveVetoes {
namespace {

using Runner = Hook<"saveVetoes::scriptRunner", QString(imScript& script, const std::optional<QString>& unreadable)>;

Runner& installed()
{
    return hooks::stored<Runner>();
}

} // namespace

void setScriptRunner(ScriptRunner runner)
{
    installed() = std::move(runner);
}

QString runScript(imScript& script, const std::optional<QString>& unreadable)
{
    return installed()(script, unreadable);
}

} // namespace saveVetoes
