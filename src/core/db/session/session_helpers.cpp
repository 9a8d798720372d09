#include "core/db/session/session_helpers.h"

#include "core/app/app.h"
#include "core/app/app_windows.h"
#include "core/app/helper_link.h"
#include "core/db/session/session.h"
#include "core/db/sqlite/sqlite_backend.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/system/host.h"

namespace im {
namespace {

enum class Notice { None, MayTurnDown, OnlyTells };

void restart(Notice notice, const QString& done = {})
{
    // A script manager asks about its unsaved script before the notice says that the program restarts now: a script
    // that the user keeps open keeps the session, unannounced, where the quit asked after the notice.
    if (!App().windows().editsMayBeDiscarded() || !App().windows().scriptWindowsLetGo())
        return;
    App().IsFirstStart = false;
    if (notice != Notice::None) {
        const QString announcement = App().kAppName + ' ' + arbStrings::will_restart_now();
        const bool confirmed =
            imMessageBox(done.isEmpty() ? announcement : done + nl2() + announcement, kOkOnly) == kOk;
        if (!confirmed && notice == Notice::MayTurnDown)
            return;
    }

    logEvent("[im.restart] sending JSON : " + hlp::commandJSON("RESTART"));
    if (!App().requestRestart()) {
        imMessageBox(App().kAppName + imStrings::imError_RestartNotSent(), kStopIcon);
    }
}

} // namespace

void restart(bool ask)
{
    restart(ask ? Notice::MayTurnDown : Notice::None);
}

void restartAnnounced(const QString& done)
{
    restart(Notice::OnlyTells, done);
}

bool CheckServerConnection()
{
    if (imDB::imDatabase.as<imDB_SQLITE>())
        return true;
    if (imDB::connectionClosed())
        return false;
    // A server that gave no answer, to a statement nor to a new login, is as lost as a host that cannot be found.
    if (imDB::imDatabase && imDB::connection().StoppedAnswering())
        return false;
    return !host::LookupIPAddress(imDB::SUPRT->DBHost).isEmpty();
}

} // namespace im
