#include "core/db/schema/schema_check.h"

#include "core/app/app.h"
#include "core/db/backend.h"
#include "core/db/layout/layout_file.h"
#include "core/db/layout/layout_import.h"
#include "core/db/layout/layout_store.h"
#include "core/db/schema/file_triggers.h"
#include "core/db/schema/schema.h"
#include "core/db/schema/search_index.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/db/session/stored_files.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "platform/base/guard.h"
#include "platform/base/thread.h"
#include "platform/sql/row_set.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"
#include "platform/ui/app/application.h"
#include "platform/ui/graphics/mouse_cursor.h"

#include <QCryptographicHash>

#include <algorithm>
#include <functional>
#include <vector>

namespace imDB {
namespace {

const QString kLogSource = "[imDB.CreateDBObjectsIfNotExisting] ";

// Thrown so that the message is shown after the roll-back, with the cursor restored. Without a log entry of its own,
// the message is logged as the check's error.
struct Failure {
    QString message;
    bool mustQuit = false;
    QString logEntry = {};
};

void require(bool succeeded, const QString& summary = {})
{
    if (!succeeded)
        throw Failure{(summary.isEmpty() ? QString() : summary + im::nl2()) + imDatabase->imLastMessage()};
}

// The columns that later versions added to the scripts table, in this order. The prefix is a plain name, safe unquoted.
void addMissingScriptColumns(const Schema& schema)
{
    const QString source = "[imDB.imAlterChangedSystemTablesRows] ";
    const auto failure = [&](const DatabaseException& error, const QString& logEntry) {
        return Failure{arbStrings::ERROR_Cannot_alter_scrip() + im::nl2() + error.Message, false, source + logEntry};
    };
    TextSet existing;
    try {
        existing = schema.columnsOf("scripts");
    } catch (const DatabaseException& error) {
        throw failure(error, error.Message);
    }
    for (const QString column : {"WindowName", "ControlName", "ScriptName"}) {
        if (existing.contains(column))
            continue;
        const QString statement = "ALTER TABLE " + schema.fullName("scripts") + " ADD COLUMN " + column + " Text;";
        try {
            schema.database().ExecuteSQL(statement);
        } catch (const DatabaseException& error) {
            throw failure(error, "ERROR : " + error.Message + ", SQL : " + statement);
        }
    }
}

// The event's two times were plain texts in the default layout of older databases; where the layout still has them so,
// they become times, which are refused when they are none. The column stays as it is, and a database that needs no
// change is not written.
void bringDefaultLayoutForward(const Schema& schema)
{
    const QString fields = " WHERE GUID IN ('8D778093-2E94-5AB9-9266-57E7C3BFB230', "
                           "'67138223-DD0D-5F63-BE82-754756874093') AND ControlType = 'text' AND DBFieldType = 'text'";
    for (const auto& [database, table] :
         {std::pair<Database*, QString>{&connection(), schema.quotedName("screen_fields")},
          {&*imTempTables, "screen_fields"}}) {
        if (database->SelectValue("SELECT count(*) FROM " + table + fields).IntegerValue() > 0)
            database->ExecuteSQL("UPDATE " + table + " SET DBFieldType = 'time'" + fields);
    }
}

// Scripts that older databases got, each known by its GUID and by the SHA-256 of the texts it had, with plain line
// ends.
struct FormerDefaultScript {
    const char* guid;
    const char* name;
    std::vector<const char*> digests;
};
const FormerDefaultScript kFormerDefaultScripts[] = {
    // The first two read the label of every selected address, seconds for a million, and then asked for one; the third
    // asked first, but from an array of every selected id, and refused one real address among rows a script added.
    {"780F9D42-D65C-5241-B05F-3D7ACCA922AC",
     "Address Label",
     {"f09cee4eb9b0fc69f71dd92aba4c8d06270757a092f1b574ff3bbf878afc52f1",
      "bdb0e55775c8e0e7eb9c3e3c50dd5fd8849ace07bfdd798dc89a685468cee4f7",
      "c853dbabdb41ca5c578888bf95f6db1a31bb681e4ec80e3a7641da0c1ee4a2ca"}},
    // It put the ids of the selected rows into its statement as they were, so that a row's id could change the
    // statement.
    {"69697C9E-CF8B-5A75-9AD2-A5D82C6BF2C0",
     "Participant List",
     {"aacfc131b30b58f65a72f8f6a14cb70b1ff3de3dee1be6bf229c32d38e17f58e"}},
};

bool isFormerForm(const FormerDefaultScript& script, QString code)
{
    code.replace("\r\n", "\n").replace('\r', '\n');
    const QByteArray digest = QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256).toHex();
    return std::ranges::any_of(script.digests, [&](const char* former) { return digest == former; });
}

// A script that is still exactly one that the program once gave every new database becomes the one it gives now; one
// that a user changed stays as it is. The old one still works, so a connection that may not write scripts logs that it
// could not and goes on.
void bringDefaultScriptForward(const Schema& schema, SQLiteDatabase& defaults, const FormerDefaultScript& script)
{
    const QString table = schema.quotedName("scripts");
    try {
        const QString stored = connection()
                                   .SelectValue("SELECT ScriptCode FROM " + table + " WHERE GUID = ?", {script.guid})
                                   .StringValue();
        if (!isFormerForm(script, stored))
            return;
        const QString current =
            defaults.SelectValue("SELECT ScriptCode FROM scripts WHERE GUID = ?", {script.guid}).StringValue();
        if (current.isEmpty() || current == stored)
            return;
        // The script written here is the program's own, and keeps whatever answer was given for the file.
        QStringList written;
        const auto rows = connection().SelectSQL("SELECT GUID, RunOn, ControlType, WindowName, ControlName, "
                                                 "ScriptName FROM " +
                                                     table + " WHERE GUID = ? AND ScriptCode = ?",
                                                 {script.guid, stored});
        for (const RowSet& row : *rows)
            written << scriptFingerprint(row.StringAt(0), current, row.StringAt(1), row.StringAt(2), row.StringAt(3),
                                         row.StringAt(4), row.StringAt(5));
        connection().ExecuteSQL("UPDATE " + table + " SET ScriptCode = ? WHERE GUID = ? AND ScriptCode = ?",
                                {current, script.guid, stored});
        noteOwnStoredCode(written);
        im::logEvent(kLogSource + "Default script brought forward : " + script.name);
    } catch (const DatabaseException& error) {
        im::logError(kLogSource + "Default script not brought forward : " + error.Message);
    }
}

void bringDefaultScriptsForward(const Schema& schema, SQLiteDatabase& defaults)
{
    for (const FormerDefaultScript& script : kFormerDefaultScripts)
        bringDefaultScriptForward(schema, defaults, script);
}

bool layoutHasChanged(const Schema& schema)
{
    const int changed = schema.layoutHasChanged();
    if (changed < 0) {
        throw Failure{imLastErrorMessage + im::nl2() + "ERROR in " + "imDB.CreateDBObjectsIfNotExisting", true,
                      kLogSource + "ERROR : " + imLastErrorMessage + " : MUST QUIT"};
    }
    return changed > 0;
}

// The copy of the whole file and the rebuild of its tables take a minute at a million records. Over a file's
// connection, which the window lends them, they run beside the window's events, so that the splash paints its text and
// its bar turns, while nothing else of the program's runs (runBesideEvents) and a quit is refused, as behind the wheel:
// held, it would be carried out in the middle of the login that follows. A server's connection stays on the window's
// thread.
bool besideTheSplash(const std::function<bool()>& step)
{
    if (!connection().UsableFromAnyThread())
        return step();
    const ScopedValue refusesQuit(DesktopApplication::RefusesQuit, true);
    bool succeeded = false;
    runBesideEvents([&] { succeeded = step(); });
    return succeeded;
}

void backUp()
{
    PreparationProgress(arbStrings::Creating_Backup());
    require(besideTheSplash([] { return imDatabase->imBackup(); }), arbStrings::Database_Backup_could_no_2());
    im::logEvent(kLogSource + "Backup created, of : " + GetDBString());
}

void backUpAndRebuild()
{
    backUp();
    PreparationProgress(arbStrings::Altering_Tables());
    require(besideTheSplash([] { return imDatabase->imAlterTables(); }));
}

// The default layout file must be at hand at every check, though only a new database takes anything from it.
void openDefaultLayout(SQLiteDatabase& source)
{
    const auto notImported = [](const QString& reason, const QString& problem) {
        return Failure{arbStrings::Could_not_connect_to_def() + im::nl2() + problem, false,
                       kLogSource + "Scripts not imported : " + reason};
    };
    const FolderItem file = imGetScreenFields_RSD();
    if (!file)
        throw notImported("File is NIL : screenfields.rsd", imStrings::imImportFileMissing());
    if (!file.Exists())
        throw notImported("f.Exists = False : screenfields.rsd", imStrings::imImportFileMissingOrFolder());
    if (QString problem; !imOpenLayoutImportSource(source, file, problem))
        throw notImported("Could not connect to sqlitedb", problem);
}

// A file whose triggers for other programs' writes could not be made is still the user's: its records are named as
// before by the program's own saves.
void keepFileTriggers(Schema& schema)
{
    // A table that the triggers write, which another program dropped or replaced meanwhile, never fails a write of the
    // user's: it is made anew at once.
    schema.database().MendsFailure = [](const DatabaseException& failure) {
        Schema now(connection(), prefix());
        return mendSearchNotes(now, failure);
    };
    try {
        for (const QString& statement : FileTriggers(schema).refresh())
            im::logEvent(kLogSource + "File triggers : " + statement);
    } catch (const DatabaseException& error) {
        im::logError(kLogSource +
                     "The file's triggers for the writes of other programs could not be made: " + error.Message);
    }
}

void checkSchema()
{
    const WaitCursor waiting;
    Schema schema(connection(), prefix());
    // A database that got its tables but not its default scripts would never be taken for new again.
    std::optional<Transaction> creation;
    if (!schema.holdsRecordTables())
        creation.emplace(connection());

    PreparationProgress(arbStrings::Checking_Tables());
    require(imDatabase->imCreateTables());
    addMissingScriptColumns(schema);
    bringDefaultLayoutForward(schema);
    const bool rebuilds = !creation && layoutHasChanged(schema);
    if (rebuilds)
        backUpAndRebuild();

    PreparationProgress(arbStrings::Checking_Triggers());
    require(imDatabase->imCreateTriggers(),
            arbStrings::ERROR_creating_triggers() + im::nl2() + arbStrings::Check_your_database());
    PreparationProgress(arbStrings::Checking_Scripts());
    SQLiteDatabase defaults;
    openDefaultLayout(defaults);
    if (creation) {
        imImportScriptsAndSettings(defaults, true);
        imImportTemplatesAndAppleScripts(defaults);
    } else
        bringDefaultScriptsForward(schema, defaults);
    // After the tables and the scripts, which they follow; not on a server, whose other clients are the program too.
    if (imDBProps->DatabaseType == isType::SQLite)
        keepFileTriggers(schema);
    PreparationProgress(arbStrings::Checking_Indices());
    // Indexes of a former form in the language's order are made anew over columns of their own, a change of the file
    // that is backed up first, as a rebuild is.
    if (!creation && !rebuilds && schema.holdsFormerOrderedIndexes())
        backUp();
    require(imDatabase->imCreateIndexes(false),
            arbStrings::ERROR_creating_indices() + im::nl2() + arbStrings::Check_your_database());
    if (creation)
        creation->commit();

    // A server's groups and rights, outside the creation, whose guard holds back the commits of each grant. Whether
    // they could be made is not looked at.
    if (imDBProps->DatabaseType != isType::SQLite)
        imDatabase->CreateUserGroupRights();
}

bool report(const Failure& failure)
{
    im::logError(failure.logEntry.isEmpty() ? kLogSource + "ERROR : " + failure.message : failure.logEntry);
    imLastErrorMessage = failure.message;
    im::imMessageBox(failure.message);
    if (failure.mustQuit)
        App().imQuit();
    return false;
}

} // namespace

bool CreateDBObjectsIfNotExisting()
{
    try {
        checkSchema();
        return true;
    } catch (const Failure& failure) {
        return report(failure);
    } catch (const DatabaseException& error) {
        return report({error.Message});
    }
}

} // namespace imDB
