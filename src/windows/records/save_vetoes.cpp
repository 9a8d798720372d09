/*
 * Keeps the one runner that carries out veto scripts: setScriptRunner() replaces it, and
 * runScript() passes each call on to it.
 */
#include "windows/records/save_vetoes.h"

#include "platform/base/hook.h"

namespace saveVetoes {
namespace {

using Runner = Hook<"saveVetoes::scriptRunner", QString(imScript& script, bool save)>;

Runner& installed()
{
    return hooks::stored<Runner>();
}

} // namespace

void setScriptRunner(ScriptRunner runner)
{
    installed() = std::move(runner);
}

QString runScript(imScript& script, bool save)
{
    return installed()(script, save);
}

} // namespace saveVetoes
