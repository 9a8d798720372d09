/*
 * Builds the session's memory database and fills it with copies of the layout, the list columns
 * and the script menus. Initialize_TempTables has the backend prepare the stored layout, then
 * InitializeSessionMemory creates the database, copies the layout into it and adds the triggers;
 * the functions after it create or refill one table each in the same imTempTables, which must
 * exist by then. Refills empty and fill their table in one transaction, so that a failed write
 * keeps the former rows. Each DatabaseException caught here leaves its message in
 * imLastErrorMessage.
 */
#include "core/db/session/memory_tables.h"

#include "core/app/app.h"
#include "core/db/backend.h"
#include "core/db/layout/layout_store.h"
#include "core/db/layout/layout_tables.h"
#include "core/db/schema/definitions.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"
#include "platform/ui/graphics/mouse_cursor.h"

namespace imDB {
namespace {

// A table of folders for each module, without a key: the folder trees put the parents of its folders there. False,
// after telling the user, when one cannot be made; those of the modules after it are not tried.
bool createKeywordTables()
{
    for (const ModuleInfo& module : modules()) {
        try {
            // The module's code goes into the table name unquoted, so it must be valid as part of
            // an SQL identifier.
            imTempTables->ExecuteSQL("CREATE TABLE keyword_" + module.code +
                                     " (id integer, parent_id integer, depth integer)");
        } catch (const DatabaseException& error) {
            imLastErrorMessage = error.Message;
            imLog::SystemMessage(imLog::kError, error.Message);
            im::imMessageBox(error.Message);
            return false;
        }
    }
    return true;
}

bool createMemoryDatabase()
{
    // A new database takes the place of any former one instead of being cleared, so the CREATE
    // TABLE statements, which have no IF NOT EXISTS, find it empty at a second login too.
    imTempTables = makeRef<SQLiteDatabase>();
    imTempTables->Connect();
    if (!createKeywordTables())
        return false;
    // Not caught here: an exception goes up to InitializeSessionMemory, which turns it into false.
    imTempTables->ExecuteSQL("CREATE TABLE " + GetScreenFieldsDefinition());
    return true;
}

// After the copy, so that only what the user edits gets a new LastUpdated. A trigger that cannot be made is logged,
// and the other one is tried all the same.
void installScreenMemoryTriggers()
{
    // The first trigger updates the very table that it watches. This ends after one round, because
    // SQLite lets a trigger fire itself only with recursive_triggers switched on. The update
    // inside the second trigger does fire the first, so an inserted row gets its LastUpdated as
    // well.
    const QString statements[] = {
        "CREATE TRIGGER IF NOT EXISTS trg_screen_fields_update AFTER UPDATE ON screen_fields FOR EACH ROW BEGIN "
        "Update screen_fields set LastUpdated = DATETIME('NOW','localtime') WHERE rowid=new.rowid; END",
        "CREATE TRIGGER IF NOT EXISTS trg_screen_fields_insert AFTER INSERT ON screen_fields FOR EACH ROW BEGIN "
        "Update screen_fields set " +
            keepOrMakeGuid() + " WHERE rowid=new.rowid; END",
    };
    for (const QString& statement : statements) {
        try {
            imTempTables->ExecuteSQL(statement);
        } catch (const DatabaseException& error) {
            imLastErrorMessage = error.Message;
            im::logError("[imDB.InstallScreenMemoryTriggers] Create Trigger failed: " + error.Message + "\n" +
                         statement);
        }
    }
}

// Always false, so that a caller can end with `return stopLogin(...)`. imQuit is followed by that
// return, and it is the false that keeps the login from going on.
bool stopLogin(const QString& message, qint64 flags = im::kOkOnly)
{
    im::logError("[imDB.Initialize_TempTables] " + message);
    im::imMessageBox(message, flags);
    App().imQuit();
    return false;
}

// Without a default layout file the layout stays empty.
bool loadDefaultLayout()
{
    const WaitCursor waiting;
    const FolderItem file = imGetScreenFields_RSD();
    if (!file)
        return true;
    imLog::SystemMessage(imLog::kNotice, "========= " + App().kAppName + " =========");
    imLog::SystemMessage(imLog::kNotice, GetDBString());
    imLog::SystemMessage(imLog::kNotice, "Resetting screenlayout, reading values from screenfields.rsd");
    return imCopyScreenFieldDefaultsToDB(file);
}

bool prepareStoredLayout()
{
    // The reason is fetched from the backend with imLastMessage, as this call reports failure by
    // its result and not by an exception here.
    if (!imDatabase->imCreateTableDbFields()) {
        return stopLogin(arbStrings::imDB_Initialize_TempTabl() + "\n\n" + arbStrings::Table_db_fields_does_not() +
                         im::nl2() + imDatabase->imLastMessage());
    }
    im::logEvent("[imDB.CreateTempDB] imDB.CreateTempDB : calling imDatabase.imCreateScreenFieldsTable_AndGetNumRecs");
    // The count decides between three cases: below 0 the table could not be made ready and the
    // login stops, 0 means a new table that gets the default layout, and any other number, such as
    // 1, leaves the stored layout untouched.
    const qint64 storedFields = imDatabase->imCreateScreenFieldsTable_AndGetNumRecs();
    if (storedFields < 0) {
        // The backend has shown what it could not count; what it could not make or alter it leaves to be said here.
        QString message = arbStrings::Table_screen_fields_is_n() + im::nl2() + arbStrings::You_must_login_with_admi_3();
        if (const QString why = imDatabase->imLastMessage(); !why.isEmpty())
            message += im::nl2() + why;
        return stopLogin(message, im::kCautionIcon);
    }
    // The text shown is whatever imCopyScreenFieldDefaultsToDB left in imLastErrorMessage;
    // loadDefaultLayout adds none of its own. A missing default file counts as success and does
    // not come here.
    if (storedFields == 0 && !loadDefaultLayout())
        return stopLogin(imLastErrorMessage + im::nl2() + arbStrings::Must_quit_4());
    return true;
}

// Keeps, logs and shows one error, and always returns false for the caller to pass on. `operation`
// appears only in the log, `summary` in the log and in the message.
bool reportFailure(const QString& operation, const QString& summary, const DatabaseException& error)
{
    imLastErrorMessage = error.Message;
    im::logError("[imDB." + operation + "] " + summary + " " + error.Message);
    im::imMessageBox(summary + im::nl2() + error.Message);
    return false;
}

// The memory table's own columns decide what is carried over; the query gives their names even
// while the table is empty. No transaction is opened here, so the caller needs one if a failing
// row is to undo the rows added before it.
void copyRows(const QString& table, RowSet& rows)
{
    const QStringList columns = imTempTables->SelectSQL("SELECT * FROM " + table)->ColumnNames();
    for (const RowSet& row : rows)
        imTempTables->AddRow(table, carriedRow(row, columns));
}

// False, after telling the user, when the statement fails.
bool runOrTell(Database& database, const QString& statement, const QString& problem)
{
    try {
        database.ExecuteSQL(statement);
        return true;
    } catch (const DatabaseException& error) {
        imLastErrorMessage = error.Message;
        im::imMessageBox(problem + im::nl2() + error.Message + im::nl1() + "SQL: " + statement);
        return false;
    }
}

// A session without script menus is better than none.
Ref<RowSet> storedScriptMenus()
{
    const QString query = "SELECT * FROM " + prefix() + "scriptmenu ORDER BY IsMenuFolder,MenuIndex";
    // This query signals failure by a null result, with the reason in ErrorMessage.
    if (const auto menus = imDatabase->SelectSQL(query))
        return menus;
    imLastErrorMessage = imDatabase->ErrorMessage();
    im::logError("[imDB.imCreateTemporaryContextMenuTableRows] " + arbStrings::ERROR_SELECT_FROM_tabl() + " " +
                 imLastErrorMessage + ", SQL: " + query);
    im::imMessageBox(arbStrings::Dynamic_Context_Menus_ar() + im::nl2() + arbStrings::Make_a_screenshot_and_in() +
                     im::nl1() + "{imCreateTemporaryContextMenuTable}");
    // Empty rather than null, so that the caller can copy it like any other result. It has cleared
    // the memory table by then and goes on to commit, so the session ends up with no script menus,
    // not with the former ones.
    return makeRef<RowSet>();
}

} // namespace

bool InitializeSessionMemory()
{
    try {
        // The tables must exist before the layout is copied, and the short circuit skips the copy
        // when they could not be made.
        if (!createMemoryDatabase() || !imCopyScreenFieldDefaultsToDBMemory())
            return false;
        installScreenMemoryTriggers();
        return true;
    } catch (const DatabaseException& error) {
        imLastErrorMessage = error.Message;
        return false;
    }
}

bool Initialize_TempTables()
{
    // A failure has been shown by stopLogin already, so nothing is added here. The stored layout
    // has to be ready before the memory copy is made.
    if (!prepareStoredLayout())
        return false;
    if (InitializeSessionMemory())
        return true;
    // A server that manages its session lets the login fail and the user try again.
    if (imDatabase.as<IDBManagedSession>()) {
        im::imMessageBox(imStrings::imLoginLayoutsLoadFailed() + "\n" + imLastErrorMessage);
        return false;
    }
    return stopLogin(arbStrings::ERROR_Could_not_create() + im::nl2() + imLastErrorMessage);
}

bool imCreateTemporaryListcolumnsTables()
{
    // Without IF NOT EXISTS this succeeds once for each memory database; a second call shows the
    // error and returns false. `id` is a plain integer and no key, so equal values are not
    // refused.
    const QString statement = "CREATE TABLE listcolumns (id INTEGER, " + QString(kListColumnsColumns) + ")";
    try {
        imTempTables->ExecuteSQL(statement);
        return true;
    } catch (const DatabaseException& error) {
        imLastErrorMessage = error.Message;
        im::logError("[imDB.imCreateTemporaryListcolumnsTables] ERROR : " + error.Message + ", SQL: " + statement);
        im::imMessageBox(error.Message);
        return false;
    }
}

// The rows are read before the table is emptied, so that the session keeps its columns when they cannot be read.
bool imCopyListcolumnsToDBMemory()
{
    // Without the database's GUID or the support database there is nothing to select from, and the
    // memory table stays as it is.
    if (imGlobalPrefs->DB_GUID.isEmpty() || !SUPRT || !SUPRT->SupportDB)
        return false;
    // Both tests of LinkTableName are needed: in SQL a comparison of NULL with '' is not true, so
    // rows with NULL would be missed by the second alone.
    const QString query =
        "SELECT * FROM listcolumns WHERE DB_GUID = ? AND (LinkTableName IS NULL OR LinkTableName = '') "
        "ORDER BY ColIndex";
    Ref<RowSet> columns;
    try {
        columns = SUPRT->SupportDB->SelectSQL(query, {imGlobalPrefs->DB_GUID});
    } catch (const DatabaseException& error) {
        imLastErrorMessage = error.Message;
        im::imMessageBox(arbStrings::Couldnt_retrieve_listco() + im::nl2() + error.Message + im::nl1() +
                         "SQL: " + query);
        return false;
    }
    try {
        Transaction transaction(*imTempTables);
        // runOrTell has shown the error, so this returns directly instead of through
        // reportFailure, which would show a second message. The transaction ends without a commit.
        if (!runOrTell(*imTempTables, "DELETE FROM listcolumns", arbStrings::Couldnt_clear_temporary() + " "))
            return false;
        copyRows("listcolumns", *columns);
        transaction.commit();
    } catch (const DatabaseException& error) {
        return reportFailure("imCopyListcolumnsToDBMemory", arbStrings::ERROR_Insert_to_memory(), error);
    }
    im::logEvent("[imDB.imCopyListcolumnsToDBMemory] Records added to temporary table listcolumns: " +
                 QString::number(columns->RowCount()));
    return true;
}

// When `rows` is empty or holds columns of links only, the table ends up empty and the result is
// still true.
bool imShowListcolumnsInMemory(const std::vector<DatabaseRow>& rows)
{
    if (!imTempTables)
        return false;
    try {
        const QStringList columns = imTempTables->SelectSQL("SELECT * FROM listcolumns")->ColumnNames();
        Transaction transaction(*imTempTables);
        imTempTables->ExecuteSQL("DELETE FROM listcolumns");
        for (const DatabaseRow& row : rows) {
            // Columns of a link's list do not belong in this table: of three rows with the
            // LinkTableName "", "x" and "", the first and third are added.
            if (!row.Column("LinkTableName").StringValue().isEmpty())
                continue;
            // Built from the memory table's column names, so that a column which only `rows` has
            // does not reach the INSERT.
            DatabaseRow carried;
            for (const QString& name : columns)
                carried.Set(name, row.Column(name).Value());
            imTempTables->AddRow("listcolumns", carried);
        }
        transaction.commit();
    } catch (const DatabaseException& error) {
        return reportFailure("imShowListcolumnsInMemory", arbStrings::ERROR_Insert_to_memory(), error);
    }
    return true;
}

// The copy is replaced in one transaction: a copy that fails half-way leaves the one before.
bool imCreateTemporaryContextMenuTable()
{
    const QString source = "[imDB.imCreateTemporaryContextMenuTableRows] ";
    // IF NOT EXISTS, because the same call serves the first copy and each later refresh.
    const QString create = "CREATE TABLE IF NOT EXISTS " + systemTable("scriptmenu").definition();
    const QString clear = "DELETE FROM scriptmenu";
    try {
        try {
            // Before the transaction, so the table stays even when the filling is undone. The
            // inner try blocks give each step a report of its own.
            imTempTables->ExecuteSQL(create);
        } catch (const DatabaseException& error) {
            imLastErrorMessage = error.Message;
            const QString report = source + "ERROR : Create temporary table scriptmenu failed! " + im::nl1() +
                                   error.Message + ", " + create;
            im::logError(report);
            im::imMessageBox(report);
            return false;
        }
        Transaction transaction(*imTempTables);
        try {
            imTempTables->ExecuteSQL(clear);
        } catch (const DatabaseException& error) {
            imLastErrorMessage = error.Message;
            im::logError(source + "Clearing of temporary table scriptmenu failed : " + error.Message + ", " + clear);
            return false;
        }
        // Read after the clearing but before the commit; an exception from here goes to the outer
        // handler and the former menus remain.
        const auto menus = storedScriptMenus();
        try {
            copyRows("scriptmenu", *menus);
        } catch (const DatabaseException& error) {
            return reportFailure("imCreateTemporaryContextMenuTableRows", arbStrings::ERROR_Insert_to_IN_Mem_2(),
                                 error);
        }
        transaction.commit();
        return true;
    } catch (const DatabaseException& error) {
        // Takes what the inner handlers do not cover: starting or committing the transaction, and
        // an exception while the stored menus are read.
        return reportFailure("imCreateTemporaryContextMenuTableRows", arbStrings::ERROR(), error);
    }
}

} // namespace imDB
