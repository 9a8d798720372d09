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
#include "platform/system/host.h"

namespace im {
namespace {

enum class Notice { None, MayTurnDown, OnlyTells };

void restart(Notice notice)
{
    if (!App().windows().editsMayBeDiscarded())
        return;
    App().IsFirstStart = false;
    if (notice != Notice::None) {
        const bool confirmed = imMessageBox(App().kAppName + ' ' + arbStrings::will_restart_now(), kOkOnly) == kOk;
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

void restartAnnounced()
{
    restart(Notice::OnlyTells);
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
