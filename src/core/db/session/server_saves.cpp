#include "core/db/session/server_saves.h"

#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/sql/mysql_database.h"

namespace {

// Why the session could not be opened anew. A server that answers and refuses the login, as once the member's password
// was changed or her account removed, will not take it on the next save either: that is said, not that it is away.
QString whyNotOpenedAnew(const DatabaseException& failure)
{
    return failure.ErrorNumber == MySQLDatabase::kAccessDenied ? imStrings::imDBUILoginFailed()
                                                               : imStrings::imDetailSaveServerAway();
}

} // namespace

QString serverSaves::saveFailed(const QString& reason)
{
    return imStrings::imDetailSaveFailed().replace("{message}", reason);
}

// A session that the server dropped, as its restart does, fails every statement after it: it is opened anew at once
// for the next save, which then stores what is still on screen. Where the server does not take the login yet, the
// next save that fails so asks again; the session goes on either way, and the edit with it. A layout that another
// member changed meanwhile is no longer the one that the form writes by: the program starts again with the new one,
// once the user lets the edit go.
QString serverSaves::failureOnTheServer(const DatabaseException& error, const QString& text)
{
    if (!imDB::imDatabase)
        return text;
    if (imDB::layoutChangedElsewhere(error))
        return saveFailed(imStrings::imDetailSaveLayoutChanged());
    try {
        if (!imDB::connection().ReopenDroppedSession(error))
            return text;
        im::logEvent("[imUI_ToSQL.failureOnTheServer] The session that the server dropped was opened anew");
        return text + im::nl2() + imStrings::imDetailSaveSessionReopened();
    } catch (const DatabaseException& failure) {
        im::logError("[imUI_ToSQL.failureOnTheServer] The session could not be opened anew: " + failure.Message);
        return text + im::nl2() + whyNotOpenedAnew(failure);
    }
}

// A session that the server dropped, and that could not be opened anew then, is opened before the save that the user
// asks for now that the server may be back. What the user is told where it still is not, or where the session has
// ended.
std::optional<QString> serverSaves::serverStillAway()
{
    if (!imDB::imDatabase)
        return std::nullopt;
    // A session ended beneath a window that stayed open, as while it held what was typed: its backend is closed for
    // good.
    if (!imDB::imServerIsConnected)
        return saveFailed(imStrings::imDetailSaveSessionEnded());
    try {
        imDB::connection().ReopenSessionLeftDropped();
        return std::nullopt;
    } catch (const DatabaseException& error) {
        im::logError("[imUI_ToSQL.serverStillAway] The session could not be opened anew: " + error.Message);
        return saveFailed(error.Message) + im::nl2() + whyNotOpenedAnew(error);
    }
}
