#include "core/db/schema/schema_check.h"

#include "core/app/app.h"
#include "core/db/backend.h"
#include "core/db/layout/layout_file.h"
#include "core/db/layout/layout_import.h"
#include "core/db/layout/layout_store.h"
#include "core/db/schema/schema.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"
#include "platform/ui/graphics/mouse_cursor.h"

namespace imDB {
namespace {

const QString kLogSource = "[imDB.CreateDBObjectsIfNotExisting] ";

// Thrown so that the message is shown after the roll-back, with the cursor restored.
struct Failure {
    QString message;
    bool mustQuit = false;
};

void require(bool succeeded, const QString& summary = {})
{
    if (!succeeded)
        throw Failure{(summary.isEmpty() ? QString() : summary + im::nl2()) + imDatabase->imLastMessage()};
}

void addMissingScriptColumns(Schema& schema)
{
    try {
        schema.addTextColumns("scripts", {"WindowName", "ControlName", "ScriptName"});
    } catch (const DatabaseException& error) {
        throw Failure{arbStrings::ERROR_Cannot_alter_scrip() + im::nl2() + error.Message};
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

bool layoutHasChanged(const Schema& schema)
{
    const int changed = schema.layoutHasChanged();
    if (changed < 0)
        throw Failure{imLastErrorMessage + im::nl2() + "ERROR in imDB.CreateDBObjectsIfNotExisting", true};
    return changed > 0;
}

void backUpAndRebuild()
{
    PreparationProgress(arbStrings::Creating_Backup());
    require(imDatabase->imBackup(), arbStrings::Database_Backup_could_no_2());
    im::logEvent(kLogSource + "Backup created, of : " + GetDBString());
    PreparationProgress(arbStrings::Altering_Tables());
    require(imDatabase->imAlterTables());
}

void importDefaults()
{
    SQLiteDatabase source;
    QString problem;
    if (!imOpenLayoutImportSource(source, imGetScreenFields_RSD(), problem))
        throw Failure{arbStrings::Could_not_connect_to_def() + im::nl2() + problem};
    importScriptsAndSettings(source);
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
    if (!creation && layoutHasChanged(schema))
        backUpAndRebuild();

    PreparationProgress(arbStrings::Checking_Triggers());
    require(imDatabase->imCreateTriggers(),
            arbStrings::ERROR_creating_triggers() + im::nl2() + arbStrings::Check_your_database());
    PreparationProgress(arbStrings::Checking_Scripts());
    if (creation)
        importDefaults();
    PreparationProgress(arbStrings::Checking_Indices());
    require(imDatabase->imCreateIndexes(false),
            arbStrings::ERROR_creating_indices() + im::nl2() + arbStrings::Check_your_database());
    if (creation)
        creation->commit();

    if (imDBProps->DatabaseType != isType::SQLite)
        imDatabase->CreateUserGroupRights();
}

bool report(const Failure& failure)
{
    imLastErrorMessage = failure.message;
    im::logError(kLogSource + "ERROR : " + failure.message + (failure.mustQuit ? " : MUST QUIT" : ""));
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
