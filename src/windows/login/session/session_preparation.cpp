#include "windows/login/session/session_preparation.h"

#include "controls/screens/detail_screens.h"
#include "core/app/app.h"
#include "core/app/link_file.h"
#include "core/app/ui_constants.h"
#include "core/db/cubesql/cubesql_backend.h"
#include "core/db/mysql/mysql_backend.h"
#include "core/db/schema/schema.h"
#include "core/db/schema/schema_check.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/file_store.h"
#include "core/db/session/memory_tables.h"
#include "core/db/session/session.h"
#include "core/db/session/stored_files.h"
#include "core/db/sqlite/sqlite_backend.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"
#include "platform/system/host.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "windows/login/session/login_splash.h"
#include "windows/login/session/server_preparation.h"
#include "windows/login/session/session_folders.h"
#include "windows/script/script_trust.h"

namespace login {

namespace {

constexpr qint64 kQuestionWithRetryAndCancel = 37;
constexpr int kRetry = 4;

// A host whose name does not resolve may still be worth a try; leaving ends the program.
void askIfUnreachable(const QString& host, LoginSplash& splash)
{
    if (!host::LookupIPAddress(host.trimmed()).isEmpty())
        return;
    splash.imShowSplash(false);
    const int answer =
        im::imMessageBox(arbStrings::Server_is_not_reachable() + im::nl2() + arbStrings::Check_your_network_conne() +
                             im::nl2() + arbStrings::Try_to_connect_to_databa(),
                         kQuestionWithRetryAndCancel);
    if (answer != kRetry) {
        App().imQuit();
        throw LoginFailure();
    }
    splash.imShowSplash(true);
}

// For the steps that tell the user themselves why they failed.
void require(bool succeeded)
{
    if (!succeeded)
        throw LoginFailure();
}

// A backend that prepares its own session has checked or made its tables already.
bool managesItsSession()
{
    return bool(imDB::imDatabase.as<IDBManagedSession>());
}

void logError(const QString& message)
{
    im::logError("[WindowLoginClass.LoginToDB] " + message);
}

Ref<imDBInterface> makeBackend(imDB::isType kind)
{
    switch (kind) {
    case imDB::isType::CubeSQL: return makeRef<imDB_CubeSQL>();
    case imDB::isType::MySQL: return makeRef<imDB_MySQL>();
    case imDB::isType::SQLite: break;
    }
    return makeRef<imDB_SQLITE>();
}

QString connectionFailure(const imDBProperties& properties)
{
    const QString opening = imStrings::imError_CouldNotConnectToDatabase() + ": ";
    if (properties.DatabaseType == imDB::isType::SQLite && imDB::imDatabase->ErrorCode() == SQLiteDatabase::kWrongKey)
        return opening + properties.DatabaseName + im::nl2() +
               (properties.EncryptionKey.isEmpty() ? arbStrings::The_database_seems_to_be()
                                                   : arbStrings::Please_verify_your_encry());
    const QString where = (properties.Host.isEmpty() ? QString() : properties.Host + ":") +
                          (properties.Port == 0 ? QString() : QString::number(properties.Port) + ", ") +
                          properties.DatabaseName;
    return opening + where + im::nl2() + imDB::imDatabase->ErrorMessage().toUpper() + im::nl2() +
           imStringsLogin::msgErrorCode() + " " + QString::number(imDB::imDatabase->ErrorCode());
}

void noteConnection(imSupport& settings, const imDBProperties& properties)
{
    settings.DBHost = properties.Host;
    settings.DBPort = QString::number(properties.Port);
    settings.DBDatabaseName = properties.DatabaseName;
    settings.SetDBLogin(properties.UserName);
    settings.DBType = properties.DBTypeName;
    settings.DBDatasource = properties.DataSource;
    // The same for every kind of database.
    settings.DBEncryption = "256";
    settings.DBTablePrefix = imDB::prefix();
    settings.DBFilePath = properties.imDBFile.NativePath();
    settings.DBPassword = imDB::DoSavePassword ? properties.Password : QString();
    settings.DBSavePassword = imDB::DoSavePassword;
}

// The file is written beside the rest of the login, as its commit waits for the disk.
void saveConnection(imSupport& settings, const LoginSplash& splash)
{
    settings.SetPreviousDBConnections();
    const auto failed = splash.aside([] { im::imMessageBox(imStrings::imError_PrefsNotSaved()); });
    if (!settings.SaveBesideEvents(failed))
        failed();
}

TextSet tableCatalogue()
{
    try {
        TextSet tables;
        for (const auto rows = imDB::imDatabase->TablesChecked(); !rows->AfterLastRow(); rows->MoveToNextRow())
            tables.insert(rows->Column("TableName").StringValue());
        return tables;
    } catch (const DatabaseException& error) {
        logError("Tabellenkatalog: " + error.Message);
        throw LoginFailure(imStrings::imLoginTablesCheckFailed() + "\n" + error.Message);
    }
}

void confirmNewTables(LoginSplash& splash)
{
    splash.imShowSplash(false);
    MessageDialog dialog;
    dialog.IconType = MessageDialog::IconTypes::Caution;
    dialog.Message = arbStrings::Do_you_want_to_create_ne();
    dialog.Explanation =
        arbStrings::Tables_with_prefix() + " '" + imDB::prefix() + "' " + arbStrings::do_not_exist_in_the_data();
    dialog.ActionButton.Caption = arbStrings::Create_tables();
    dialog.CancelButton.Visible = true;
    require(dialog.ShowModal() == MessageDialog::Result::Action);
    splash.imShowSplash(true);
}

void loadDatabaseSettings(bool areStored)
{
    App().vMODUL_EVENT = App().vMODUL_INFO = App().vMODUL_FINANCE = true;
    App().vMODUL_ITEM = App().vMODUL_LOCATION = false;

    const auto settings = imDB::imGlobalPrefs = makeRef<imGlobalPreferences>();
    // Going on would store a new identifier and the defaults over what could not be read.
    if (areStored && !settings->LoadFromDB())
        throw LoginFailure(imStrings::imLoginIdentifierLoadFailed() + "\n" + imDB::imDatabase->ErrorMessage());
    const auto storedOr = [](qint64 stored, int fallback) { return stored > 0 ? int(stored) : fallback; };
    imUI::imDataBoxMinWidth = storedOr(settings->DataBoxMinWidth, imUI::kDefaultDataBoxMinimum.width());
    imUI::imDataBoxMinHeight = storedOr(settings->DataBoxMinHeight, imUI::kDefaultDataBoxMinimum.height());
    // A server that manages its session made the identifier with its tables, and it cannot be made up here.
    if (settings->DB_GUID.isEmpty() && managesItsSession())
        throw LoginFailure(imStrings::imLoginIdentifierLoadFailed());
    if (settings->DB_GUID.isEmpty()) {
        settings->DB_GUID = imDB::prefix() + im::GetGUID();
        im::logFinding("[WindowLoginClass.LoginToDB] Generating new GUID for Database, DB_GUID = " + settings->DB_GUID);
    }
}

// A database on a server whose tables are made now was made here, and its scripts are the program's. Every other one
// is a stranger until its user has answered. That it has no table of scripts yet says nothing when it was made before
// this login: its administrators may make that table and write scripts at any time. A file is trusted for what it
// holds instead (decideForFile).
void decideScriptTrust(bool madeTables, bool holdsScripts, bool holdsSettings)
{
    imSupport& settings = *imDB::SUPRT;
    ScriptTrust& trust = settings.scriptTrust;
    const QString key = imDB::scriptTrustKey();
    if ((madeTables || (!holdsScripts && !holdsSettings)) && trust.answerFor(key) != true) {
        trust.setAnswer(key, true);
        settings.SaveSetting("ScriptTrust");
    }
    imDB::StoredScriptsRun = trust.answerFor(key).value_or(false);
}

// Whether the login makes everything of the prefix in the file: nothing of it is there, no table, view or trigger that
// what the login writes could set off. Another program's file that has some, as a table of settings with triggers that
// write scripts, brings what they write as its own.
bool makesFileAnew()
{
    QString pattern = imDB::prefix();
    pattern.replace(u'_', QStringLiteral("!_"));
    pattern += u'%';
    try {
        return imDB::connection()
                   .SelectValue("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE ? ESCAPE '!' OR "
                                "tbl_name LIKE ? ESCAPE '!'",
                                {pattern, pattern})
                   .IntegerValue() == 0;
    } catch (const DatabaseException& error) {
        logError("sqlite_master: " + error.Message);
        return false;
    }
}

// Whether the connected file is, as it is before the login writes to it, one that this installation wrote itself, as
// the download of a server database whose scripts run here. Read only while nothing is kept for it, as that takes
// the whole file.
bool isOwnDownload()
{
    const ScriptTrust& trust = imDB::SUPRT->scriptTrust;
    return !trust.holdsContents(imDB::scriptTrustKey()) && trust.isMadeHere(imDB::imDBProps->imDBFile.NativePath());
}

void enlargePageCache()
{
    const QString sql = "PRAGMA cache_size = 20000;";
    imDB::imDatabase->ExecuteSQL(sql);
    if (!imDB::imDatabase->Error()) {
        im::logEvent("[WindowLoginClass.LoginToDB] SQL : " + sql);
        return;
    }
    logError("imDatabase.ErrorMessage: " + imDB::imDatabase->ErrorMessage());
    logError("SQL : " + sql);
}

// A layout import for one module leaves that module's name for the next login.
void imPendingModuleRows()
{
    const QString sql = "SELECT Modul FROM " + imDB::prefix() + "modul_info";
    const auto rows = imDB::imDatabase->SelectSQL(sql);
    if (!rows)
        im::logError("[WindowLoginClass.imPendingModuleRows] Checking modul_info table for waiting imports failed : " +
                     imDB::imDatabase->ErrorMessage() + ", " + sql);
    else if (!rows->AfterLastRow())
        App().import_modul_name = rows->Column("Modul").StringValue();
}

void loadPermissions()
{
    const auto permit = imDB::imPermit = makeRef<imPermissions>();
    require(permit->hasRights());
    imUI::imIsEnabled = {
        {true, permit->mod_event, permit->mod_info, permit->mod_item, permit->mod_finance, permit->mod_location}};
    // On a server that manages its session, only its administrators change the layout.
    const bool mayChangeLayoutHere =
        (!managesItsSession() || imDB::imUserMeetsMinimumPermission(imPermissions::level::dbadmin)) &&
        !imDB::mayOnlyBeRead();
    imUI::imIsEnabledModifyLayout = permit->modify_layout && mayChangeLayoutHere;
}

// Without its memory for list columns or script menus the program cannot work, and ends.
void requireOrQuit(bool succeeded)
{
    if (succeeded)
        return;
    App().imQuit();
    throw LoginFailure();
}

QString readOnlyText(QString text)
{
    return text.replace("{file}", imDB::imDBProps->imDBFile.Name()).replace("{prefix}", imDB::prefix());
}

// A file that may only be read is shown as it is. What the check would make of it is left out: its triggers and
// indexes are missed by no read. Tables that would have to be made first, or rebuilt for its layout, are not there to
// be read.
void requireReadableAsItIs()
{
    const imDB::Schema schema(imDB::connection(), imDB::prefix());
    if (!schema.holdsRecordTables())
        throw LoginFailure(readOnlyText(imStrings::imLoginReadOnlyFileHasNoTables()));
    if (schema.layoutHasChanged() != 0)
        throw LoginFailure(readOnlyText(imStrings::imLoginReadOnlyFileMustBeRebuilt()));
}

void prepareTables(LoginSplash& splash)
{
    splash.imShowSplashMsg(arbStrings::Initializing());
    // Before the layout is read, so that a change of another member's that comes between shows as one.
    imDB::layoutMarkAtLogin = imDB::storedLayoutMark();
    require(imDB::Initialize_TempTables());
    const bool readOnly = imDB::mayOnlyBeRead();
    if (readOnly)
        requireReadableAsItIs();
    else if (!managesItsSession() && imDB::imUserMeetsMinimumPermission(imPermissions::level::dbadmin))
        require(imDB::CreateDBObjectsIfNotExisting());
    if (!managesItsSession() && !readOnly)
        imDB::imGlobalPrefs->SaveToDB();
    requireOrQuit(imDB::imCreateTemporaryListcolumnsTables());
    imDB::imCopyListcolumnsToDBMemory();
    requireOrQuit(imDB::imCreateTemporaryContextMenuTable());
    // The layout in memory is whole now; the main window's screens are built from it at the end of the login.
    imUI::imDetailScreens::readLayoutAhead();
}

void prepareFiles(LoginSplash& splash)
{
    splash.imShowSplashMsg(arbStrings::Templates_and_Scripts());
    if (!managesItsSession())
        im::imFileRemove(App().vFolderDownload.Child("KalvoraProBeta.pkg"));
    // Where the database's scripts do not run yet, these are written once its user lets them (scriptTrust::ask).
    imDB::imCopyTemplatesToDataFolder();
    imDB::imCopyScriptsToDataFolder();
    imDB::imWriteLocalInfoText();
    attachments::removeAbandoned();
}

// Whether the database has a table of scripts after the login made what it may: a member of a server database that has
// none is asked nothing, as it holds no script, and is asked at a later login once it does.
bool holdsScriptTable = true;

void prepareDatabase(LoginSplash& splash, bool madeTables)
{
    const TextSet tables = tableCatalogue();
    // Nobody is asked to make tables that could not be written.
    if (imDB::mayOnlyBeRead() && (tables.empty() || !imDB::imDatabase->imCheckTableExisting()))
        throw LoginFailure(readOnlyText(imStrings::imLoginReadOnlyFileHasNoTables()));
    if (!managesItsSession() && !tables.empty() && !imDB::imDatabase->imCheckTableExisting())
        confirmNewTables(splash);
    const bool holdsSettings = tables.contains(imDB::prefix() + "globalsettings");
    loadDatabaseSettings(holdsSettings);
    const bool isFile = imDB::imDBProps->DatabaseType == imDB::isType::SQLite;
    const bool isOwnFile = isFile && (makesFileAnew() || isOwnDownload());
    if (!isFile)
        decideScriptTrust(madeTables, tables.contains(imDB::prefix() + "scripts"), holdsSettings);
    imCreateApplicationDataFolders(imDB::imGlobalPrefs->DB_GUID);
    if (imDB::imDBProps->DatabaseType == imDB::isType::SQLite)
        enlargePageCache();
    if (tables.contains(imDB::prefix() + "modul_info"))
        imPendingModuleRows();
    loadPermissions();
    prepareTables(splash);
    // Once the login has written what it writes, and before the programs that scripts start are written.
    if (isFile)
        scriptTrust::decideForFile(isOwnFile);
    holdsScriptTable =
        tables.contains(imDB::prefix() + "scripts") || tableCatalogue().contains(imDB::prefix() + "scripts");
    prepareFiles(splash);
}

void usePrefix(const QString& prefix)
{
    try {
        imDB::SetPrefix(prefix);
    } catch (const InvalidArgumentException& error) {
        throw LoginFailure(error.Message);
    }
}

void adopt(const Ref<imDB_MySQL>& server, const Ref<imDBProperties>& properties)
{
    imDB::SetPrefix(server->TablePrefix);
    imDB::imDBProps = properties;
    imDB::imDatabase = server;
    imDB::IsNewDataBase = false;
    imDB::imServerIsConnected = true;
    imDB::imUserLogin = properties->UserName;
}

} // namespace

void connect(const imDBProperties& properties, const QString& prefix)
{
    usePrefix(prefix);
    imDB::imDBProps = makeRef<imDBProperties>();
    imDB::imDatabase = makeBackend(properties.DatabaseType);
    *imDB::imDBProps = properties;
    if (!imDB::imDatabase->Connect())
        throw LoginFailure(connectionFailure(properties));
    // A server that prepares its own session checks its tables here. Nobody has agreed to new ones, so none are made.
    if (const auto managed = imDB::imDatabase.as<IDBManagedSession>(); managed && !managed->PrepareLogin(false))
        throw LoginFailure(imDB::imDatabase->ErrorMessage());
    imDB::imServerIsConnected = true;
    imDB::imUserLogin = properties.UserName;
}

void prepareSession(LoginSplash& splash, bool madeTables)
{
    imSupport& settings = *imDB::SUPRT;
    const imSupport before = settings;
    try {
        noteConnection(settings, *imDB::imDBProps);
        prepareDatabase(splash, madeTables);
    } catch (...) {
        // What the file already holds of whose scripts run stays.
        const ScriptTrust trust = settings.scriptTrust;
        settings = before;
        settings.scriptTrust = trust;
        throw;
    }
}

void openDatabase(const Ref<imDBProperties>& properties, const QString& prefix, LoginSplash& splash)
{
    imCreateDataFolders();
    splash.imShowSplash(true);
    splash.imShowSplashMsg(arbStrings::Connecting() + "…");
    bool madeTables = false;
    if (properties->DatabaseType == imDB::isType::MySQL) {
        adopt(prepareServerSession(properties, prefix, splash, madeTables), properties);
    } else {
        // A prefix that cannot be used is refused before anybody is asked about the server.
        usePrefix(prefix);
        if (properties->DatabaseType != imDB::isType::SQLite)
            askIfUnreachable(properties->Host, splash);
        connect(*properties, prefix);
    }
    prepareSession(splash, madeTables);
    if (holdsScriptTable && scriptTrust::mustAskAtLogin()) {
        splash.imShowSplash(false);
        scriptTrust::ask();
        splash.imShowSplash(true);
    }
    saveConnection(*imDB::SUPRT, splash);
    UnsealedLink::sealAfterLogin(*imDB::imDBProps, imDB::SUPRT->DBTablePrefix);
}

} // namespace login
