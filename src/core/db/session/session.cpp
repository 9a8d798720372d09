/*
 * Keeps the globals of the one database session and decides when that session ends. A failed
 * statement can go to lostTheServer, which first tries to open a new session and otherwise posts
 * imQuitIfNotConnected, or to layoutChangedElsewhere, which posts a restart. Both posted calls
 * first check that the backend they were made for is still the current one. A global added for the
 * session also needs a line in resetSession, or its value is carried into the next login.
 */
#include "core/db/session/session.h"
#include "core/db/session/connection_properties.h"
#include "core/settings/global_preferences.h"
#include "core/settings/script_trust.h"

#include "core/app/app.h"
#include "core/app/app_windows.h"
#include "core/db/backend.h"
#include "core/db/session/session_helpers.h"
#include "core/db/session/sql_text.h"
#include "core/db/statement_backend.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "platform/base/text.h"
#include "platform/base/thread.h"
#include "platform/sql/mysql_database.h"

#include <QThread>

namespace imDB {

Ref<imDBInterface> imDatabase;
Ref<imDBProperties> imDBProps;
Ref<imSupport> SUPRT;
Ref<imGlobalPreferences> imGlobalPrefs;
Ref<imPermissions> imPermit;
Ref<SQLiteDatabase> imTempTables;

PerModule<Ref<imUI_ToSQL>> moduleControllers;
PerModule<Ref<imFolderView>> folderViews;
PerModule<Ref<imLinkListSQL>> linkListBuilders;
std::array<Ref<imUI_Link_ToSQL>, kLinkKindCount> linkControllers;

QString imUserLogin;
bool DoSavePassword = false;
bool imServerIsConnected = true;
bool IsNewDataBase = true;
bool StoredScriptsRun = false;
QString DatabaseFolderName;
bool ScriptsOffLogged = false;
QString StartupLoadDBFilePath;
QString imLastErrorMessage;

bool DataboxAbortInsert = false;
bool DataboxAbortUpdate = false;
bool DataboxAbortDelete = false;
bool RegistrationAbortSave = false;
bool RegistrationAbortDelete = false;

Event<void(const QString& message)> PreparationProgress;

namespace {

// Empty stands for the default, which prefix() fills in; read it through there, or table names
// lose their "im_".
QString tablePrefix;

// What the main window holds that was typed and not saved yet (setTypedWorkOnScreen).
std::function<bool()> typedWorkShown;
// The session whose end lostTheServer has posted.
WeakRef<imDBInterface> endingSession;

void returnToLogin()
{
    App().ForceShowLoginExpanded = true;
    App().IsFileOpen = true;
    App().GoToLoginWindow = true;
    App().IsFirstStart = false;
    try {
        AppWindows& windows = App().windows();
        windows.createLogin();
        windows.openLogin();
        windows.showLogin();
        windows.closeMain();
    } catch (const RuntimeException& error) {
        // A failure in any of these window calls quits the program, so that it does not stay
        // between two windows.
        im::logError("[imDB.imQuitIfNotConnected] " + error.Message);
        App().imQuit();
    }
}

} // namespace

const Ref<imUI_Link_ToSQL>& linkController(imModul a, imModul b)
{
    return linkControllers[linkKind(a, b).index];
}

QString prefix()
{
    return tablePrefix.isEmpty() ? QStringLiteral("im_") : tablePrefix;
}

bool isValidPrefix(const QString& prefix)
{
    return prefix.isEmpty() || isPlainName(prefix);
}

void SetPrefix(const QString& prefix)
{
    // Tested before it is stored: table names are built from the prefix without quotes, and a
    // refused one leaves the former prefix in force.
    if (!isValidPrefix(prefix)) {
        throw InvalidArgumentException(
            QString("The table prefix \"%1\" is not valid. Use only letters, digits and \"_\", and no digit first.")
                .arg(prefix));
    }
    tablePrefix = prefix;
}

QString scriptTrustKey()
{
    if (imDBProps && imDBProps->DatabaseType == isType::SQLite)
        return ScriptTrust::contentsKey(imDBProps->imDBFile.NativePath(), prefix());
    const QString& guid = imGlobalPrefs->DB_GUID;
    if (!imDBProps || guid.isEmpty())
        return guid;
    const imDBProperties& server = *imDBProps;
    return QString("%1 on %2://%3:%4/%5/%6")
        .arg(guid, server.DBTypeName.toLower(), server.Host.toLower(), QString::number(server.Port),
             server.DatabaseName, prefix());
}

Database& connection()
{
    return imDatabase->connection();
}

bool mayOnlyBeRead()
{
    if (!imDatabase)
        return false;
    try {
        return imDatabase->connection().MayOnlyBeRead();
    } catch (const DatabaseException&) {
        return false;
    }
}

bool connectionClosed()
{
    if (!imDatabase)
        return false;
    try {
        // Asking is the test: the backend throws once its connection is closed. Other functions
        // here call this one before connection(), which would throw in the same way.
        imDatabase->connection();
        return false;
    } catch (const DatabaseException&) {
        return true;
    }
}

bool imHasNetworkConnection()
{
    if (im::CheckServerConnection())
        return true;
    // The result is false even where typed work lets the session go on, so the caller has to drop
    // its own work in both cases.
    imQuitIfNotConnected();
    return false;
}

void setTypedWorkOnScreen(std::function<bool()> typedWorkOnScreen)
{
    typedWorkShown = std::move(typedWorkOnScreen);
}

void imQuitIfNotConnected()
{
    // Comes before the flag is cleared, so that a later call can still end the session once the
    // typed work is gone.
    if (imServerIsConnected && typedWorkShown && typedWorkShown()) {
        im::logEvent("[imDB.imQuitIfNotConnected] The session goes on while what was typed is on screen, not saved");
        // Otherwise lostTheServer would take the end as posted already, and the next failed
        // statement would post none.
        endingSession.reset();
        return;
    }
    // Cleared first: timers go on firing while the message is shown.
    if (!std::exchange(imServerIsConnected, false))
        return;
    // Closed before the message opens: statements that fail while it is shown then find
    // connectionClosed() true, and lostTheServer answers for them without posting another end.
    if (imDatabase)
        imDatabase->Close();
    if (App().windows().hasMain())
        App().windows().stopConnectionTimer();
    // Lets a tick of the stopped timer that is already on its way pass before the message is shown.
    QThread::msleep(200);
    im::imMessageBox(arbStrings::The_network_connection_t() + im::nl2() + arbStrings::The_application_will_ter() + " " +
                         im::nl2() + arbStrings::Verify_your_network_conn() + " " + App().kAppName,
                     im::kStopIcon);
    im::logError("[imDB.imQuitIfNotConnected] Server connection lost : Closing WindowMain");
    // The main window may yet be kept open, by a script that the user does not want to lose.
    if (App().windows().hasMain())
        App().windows().clearMainDetails();
    // The closed backend stays in imDatabase here; resetSession lets it go.
    returnToLogin();
}

bool lostTheServer(const DatabaseException& error)
{
    if (!imDatabase)
        return false;
    // Its end has told the user why, or is about to, and there is no connection left to ask.
    if (connectionClosed())
        return true;
    // The end is posted but has not run yet: further failures count as lost too, without a second
    // call.
    if (endingSession.lock() == imDatabase)
        return true;
    if (!connection().LostItsServer(error))
        return false;
    // A server that restarted while the session was idle is back: the session goes on, on a new one.
    if (sessionOpenedAgain(error))
        return false;
    // Set before the caller goes on, since its next statement may fail before the posted call
    // runs.
    endingSession = imDatabase;
    postToMainThread([session = imDatabase.get()] {
        // The captured pointer is only compared, never followed, as the backend may be gone by
        // now.
        if (imDatabase.get() == session)
            imQuitIfNotConnected();
    });
    return true;
}

bool sessionOpenedAgain(const DatabaseException& error)
{
    return imDatabase && !connectionClosed() && reopenedAfterADrop(connection(), error);
}

QString layoutMarkAtLogin;

QString storedLayoutMark()
{
    if (!imDatabase || !imDBProps || imDBProps->DatabaseType != isType::MySQL)
        return {};
    try {
        // The count shows added or removed fields, the latest change shows edits, and the sum of
        // checksums shows a field that moved to another column, whatever the order of the rows.
        // Three rows with checksums 10, 20 and 30 give a mark that begins with "3/" and ends in
        // "/60". CONCAT_WS skips NULL, so an empty catalogue gives "0", which is still not the
        // empty mark.
        const auto mark = imDatabase->SelectChecked(
            "SELECT CONCAT_WS('/',COUNT(*),MAX(LastUpdated),SUM(CRC32(CONCAT_WS('|',GUID,Modul,DBFieldName)))) FROM " +
            prefix() + "db_fields");
        return mark->RowCount() > 0 ? mark->StringAt(0) : QString();
    } catch (const DatabaseException& error) {
        im::logError("[imDB.storedLayoutMark] " + error.Message);
        return {};
    }
}

bool layoutChangedElsewhere(const DatabaseException& error)
{
    // Other errors cannot come of a changed layout and are let through without another query.
    if (error.ErrorNumber != MySQLDatabase::kUnknownColumn && error.ErrorNumber != MySQLDatabase::kUnknownTable)
        return false;
    if (layoutMarkAtLogin.isEmpty() || !imDatabase)
        return false;
    // Every list and record of a click fails alike: the user is told once, until the restart is turned down.
    static WeakRef<imDBInterface> toldSession;
    if (toldSession.lock() == imDatabase)
        return true;
    const QString now = storedLayoutMark();
    // An empty mark means that the catalogue could not be read, which is no proof of a change. An
    // equal one means that the wrong name has another cause, and the caller reports the error
    // itself.
    if (now.isEmpty() || now == layoutMarkAtLogin)
        return false;
    im::logEvent("[imDB.layoutChangedElsewhere] The stored layout changed since the login: " + error.Message);
    toldSession = imDatabase;
    postToMainThread([session = imDatabase.get()] {
        if (imDatabase.get() != session)
            return;
        im::restartAnnounced(imStrings::imLayoutChangedElsewhere());
        // Reached when the restart call returns, also where the user kept an edit or a script
        // open; the next such failure then tells of the change again.
        toldSession.reset();
    });
    return true;
}

std::function<bool()> imSessionStillOn()
{
    // A new session has a backend and session memory of its own.
    return [backend = WeakRef<imDBInterface>(imDatabase), memory = WeakRef<SQLiteDatabase>(imTempTables)] {
        const Ref<imDBInterface> asked = backend.lock();
        // Without the first test, a call made with no backend would compare null with null and
        // pass for a session that is on.
        return asked && asked == imDatabase && memory.lock() == imTempTables && imServerIsConnected;
    };
}

void resetSession()
{
    // A mark left over would be compared with the catalogue of the next database.
    layoutMarkAtLogin.clear();
    moduleControllers = {};
    folderViews = {};
    linkListBuilders = {};
    linkControllers = {};
    // Closed explicitly, since another holder of the backend could keep it, and with it the
    // connection, alive after the reset below.
    if (imDatabase)
        imDatabase->Close();
    imDatabase.reset();
    imDBProps.reset();
    imGlobalPrefs.reset();
    imPermit.reset();
    imTempTables.reset();

    tablePrefix = imUserLogin = StartupLoadDBFilePath = imLastErrorMessage = DatabaseFolderName = {};
    // True again, so that imQuitIfNotConnected, which acts only when it finds the flag set, can
    // end the next session too.
    imServerIsConnected = IsNewDataBase = true;
    DoSavePassword = StoredScriptsRun = ScriptsOffLogged = false;
    DataboxAbortInsert = DataboxAbortUpdate = DataboxAbortDelete = false;
    RegistrationAbortSave = RegistrationAbortDelete = false;
}

QString GetDBString()
{
    const imSupport& settings = *SUPRT;
    if (text::same(settings.DBType, "SQLiteDatabase"))
        return settings.DBType + "," + settings.DBFilePath;
    if (text::same(settings.DBType, "ODBC"))
        return settings.DBType + "," + settings.DBDatasource;
    // An empty setting keeps its comma: "MySQL", "localhost", "3306", "club" and no prefix give
    // "MySQL,localhost,3306,club,".
    return QStringList{settings.DBType, settings.DBHost, settings.DBPort, settings.DBDatabaseName,
                       settings.DBTablePrefix}
        .join(u',');
}

QString DBConfigValue(const QString& pair)
{
    // Without "=", indexOf gives -1 and the text is taken from 0, thus whole. "a=b=c" gives "b=c".
    return pair.mid(pair.indexOf(u'=') + 1);
}

} // namespace imDB
