// The state of the one database session, filled by the login and read by everything else, on the main thread only.
// Nearly every file includes this header, so it only declares the classes that it names:
//   imDBInterface  core/db/backend.h                 imDBProperties  core/db/session/connection_properties.h
//   imPermissions  core/db/session/permissions.h     quoting, dates  core/db/session/sql_text.h
#pragma once

#include "core/modules.h"
#include "platform/base/event.h"
#include "platform/base/ref.h"

#include <QString>

#include <functional>

class Database;
class DatabaseException;
class SQLiteDatabase;
class imDBInterface;
class imDBProperties;
class imFolderView;
class imGlobalPreferences;
class imLinkListSQL;
class imPermissions;
class imSupport;
class imUI_Link_ToSQL;
class imUI_ToSQL;

namespace imDB {

extern Ref<imDBInterface> imDatabase;
extern Ref<imDBProperties> imDBProps;
// The personal settings, which outlive the session, and those stored in the connected database.
extern Ref<imSupport> SUPRT;
extern Ref<imGlobalPreferences> imGlobalPrefs;
extern Ref<imPermissions> imPermit;
// The session's memory database: screen_fields, listcolumns and scriptmenu, without prefix.
extern Ref<SQLiteDatabase> imTempTables;

// The controllers. A module that is switched off has no list controller and no folder tree.
extern PerModule<Ref<imUI_ToSQL>> moduleControllers; // moduleControllers[imModul::address]
extern PerModule<Ref<imFolderView>> folderViews;
extern PerModule<Ref<imLinkListSQL>> linkListBuilders;
extern std::array<Ref<imUI_Link_ToSQL>, kLinkKindCount> linkControllers; // by LinkKind::index
// The modules may come in either order.
const Ref<imUI_Link_ToSQL>& linkController(imModul a, imModul b);

// Goes into the column LastEditedBy.
extern QString imUserLogin;
extern bool DoSavePassword;
extern bool imServerIsConnected;
// True until the schema check finds a table of records or folders that was there before.
extern bool IsNewDataBase;
// Whether the stored scripts of the connected database run: it was made here, or its user has let them.
extern bool StoredScriptsRun;
// Whether this session's log already says that a stored script was not run because the scripts are off.
extern bool ScriptsOffLogged;
// What the answer about the connected database's scripts is kept under: for a file, the file and the prefix, whose
// answer holds for what they held when it was given (core/settings/script_trust.h); for a database on a server its
// identifier, the server, the database and the prefix, since whoever runs a server sets the identifier it gives.
QString scriptTrustKey();
// The name of the connected database's own folder in the data folder, chosen by the login
// (core/db/session/database_folder.h); empty without a session.
extern QString DatabaseFolderName;
// A database file that the login window opens at once.
extern QString StartupLoadDBFilePath;
// Why the last schema, memory or layout operation failed.
extern QString imLastErrorMessage;

// Set by scripts to veto a change; reset by the operation that ran the script.
extern bool DataboxAbortInsert;
extern bool DataboxAbortUpdate;
extern bool DataboxAbortDelete;
extern bool RegistrationAbortSave;
extern bool RegistrationAbortDelete;

// What every stored table's name begins with; "im_" unless another is set. Safe in SQL as it is.
QString prefix();
// Only letters, digits and "_", and no digit first. The empty text stands for the default.
bool isValidPrefix(const QString& prefix);
// Throws InvalidArgumentException, with a message for the user, for an invalid prefix.
void SetPrefix(const QString& prefix);

// The backend's connection, for `Transaction transaction(imDB::connection());`.
Database& connection();
// Whether the session's database may only be read, as a file without the right to write it: its records are shown,
// and nothing in it is changed. False without a backend or connection.
bool mayOnlyBeRead();
// Whether the session's backend has closed its connection, as the end of a session whose server was lost does before it
// says so, while the session's lists and posted calls may still run; false without a backend.
bool connectionClosed();

// Tests that the server's name still resolves. If not, ends the session by imQuitIfNotConnected and is false.
bool imHasNetworkConnection();
// Closes the backend, tells the user and returns to the login window; once for each session. Not while
// `typedWorkOnScreen`, as set by the main window, is true: what was typed and not saved yet stays, each save tells
// whether the server is back, and the session ends at the next look or read that meets the loss once it is let go.
void imQuitIfNotConnected();
void setTypedWorkOnScreen(std::function<bool()> typedWorkOnScreen);
// Whether a failed statement of the session came of the loss of its server (Database::LostItsServer), or the session
// has closed its database for that already. Then the end of the session, whose message tells the user, follows once
// the caller has returned, once for the session, and the caller shows nothing of its own: every statement of a click
// fails alike once the server is gone, and each message of its own would come before the one that says why.
bool lostTheServer(const DatabaseException& error);
// Whether a failed statement of the session came of a session that the server dropped while it is there again, as
// after its restart while nothing was being done: a new session has been opened with the same login, and a read that
// failed so may be made once more. False within a transaction, for a server found silent, and where it takes no login
// yet.
bool sessionOpenedAgain(const DatabaseException& error);
// A mark of which column each field of the stored layout writes, as the field catalogue of a server database holds it,
// taken before the login reads the layout into the session: empty for a file, and where it cannot be read.
QString storedLayoutMark();
extern QString layoutMarkAtLogin;
// Whether a failed statement of the session named a column or table that is not there because another member has
// changed the layout since this session's login: its own layout then names columns that the tables no longer have,
// or that hold other fields now. Then the program tells the user so and starts again, with the new layout, once the
// caller has returned (where an edit is open, once the user lets it go), and the caller shows nothing of its own.
bool layoutChangedElsewhere(const DatabaseException& error);
// For what the session on now leaves to be done later, as once a write beside the window's events has ended: whether
// that session is still on, neither ended (its connection lost or closed) nor followed by another.
std::function<bool()> imSessionStillOn();
// What the schema check is busy with, for the login's splash screen.
extern Event<void(const QString& message)> PreparationProgress;

// Closes the backend and puts everything above, except SUPRT and the event, back as it is at program start.
void resetSession();

// The connection of the personal settings in one line, for the log and for display.
QString GetDBString();
// What follows the first "=" of "key=value"; the whole text if there is none.
QString DBConfigValue(const QString& pair);

} // namespace imDB
