/*
 * Builds and runs the SQL for the file's own triggers, which stamp rows with their dates, give
 * some new rows a GUID and clear linked rows after a delete. A list of table, event and action is
 * turned into CREATE TRIGGER statements, and those for tables without any trigger are run
 * together. The trigger that deletes a layout field's scripts is kept apart, made and dropped on
 * its own.
 */
#include "core/db/schema/schema.h"
#include "core/modules.h"

namespace imDB {
namespace {

constexpr char kCreateFailed[] = "Create Trigger failed: ";
constexpr char kTriggerStep[] = "DoCreateTrigger";
constexpr char kLayoutTrigger[] = "trg_screenfields_delete";

struct Trigger {
    // Without the prefix, which triggerStatement adds; names inside the action must already have
    // it.
    QString table;
    QString event; // "insert", "update" or "delete"
    // One statement without its closing semicolon, since triggerStatement appends "; END".
    QString action;
};

std::vector<Trigger> standardTriggers(const Schema& schema)
{
    std::vector<Trigger> triggers;
    const auto stamp = [&](const QString& table, const QString& alsoOnInsert = {}) {
        const QString update = "Update " + schema.fullName(table) + " set DateUpdated = DATETIME('NOW','localtime')";
        const QString thisRow = " WHERE rowid=new.rowid";
        triggers.push_back(
            {table, "insert", update + ", DateCreated = DATETIME('NOW','localtime')" + alsoOnInsert + thisRow});
        // This updates the table it fires on, so it relies on SQLite not letting a trigger fire
        // itself, as holds while recursive_triggers is off.
        triggers.push_back({table, "update", update + thisRow});
    };

    for (const RecordTable& table : recordTables())
        stamp(table.name);
    for (const ModuleInfo& module : modules()) {
        // The link rows go from both ends: with the code "address", deleting a record clears
        // key_address by address_id, and deleting a keyword clears it by key_id.
        const QString unfile = "Delete from " + schema.fullName("key_" + module.code) + " WHERE ";
        triggers.push_back({module.table, "delete", unfile + module.code + "_id=old.id"});
        triggers.push_back({"keyword_" + module.code, "delete", unfile + "key_id=old.id"});
    }
    // A script takes the GUID of what it belongs to.
    stamp("scripts");
    for (const char* table : {"applescripts", "templates", "customproperties", "files"})
        stamp(table, ", " + keepOrMakeGuid());
    return triggers;
}

QString triggerStatement(const Schema& schema, const QString& name, const Trigger& trigger)
{
    return "CREATE TRIGGER IF NOT EXISTS " + schema.fullName(name) + " AFTER " + trigger.event.toUpper() + " ON " +
           schema.fullName(trigger.table) + " FOR EACH ROW BEGIN " + trigger.action + "; END";
}

} // namespace

// A table that has any trigger is left alone: its owner may have replaced ours.
QStringList Schema::createTriggers()
{
    const auto rows = run("imCreateTriggers : Error retrieving list of triggers : ",
                          "SELECT tbl_name FROM sqlite_master WHERE type = 'trigger'");
    // Read once before anything is made, so a table's insert trigger does not keep out its update
    // trigger. Triggers of the ordered indexes count too: a table that got those first receives
    // none of these.
    TextSet equipped;
    for (const RowSet& row : *rows)
        equipped.insert(row.StringAt(0));
    std::vector<ObjectStatement> statements;
    for (const Trigger& trigger : standardTriggers(*this)) {
        if (!equipped.contains(fullName(trigger.table)))
            statements.push_back({kTriggerStep, kCreateFailed,
                                  triggerStatement(*this, "trg_" + trigger.table + "_" + trigger.event, trigger)});
    }
    return runAll(statements);
}

QString Schema::createLayoutTrigger()
{
    // Looks for this trigger by name, so other triggers on the table do not prevent it; an empty
    // result means that nothing was run.
    if (runStep(kTriggerStep, "DoCreateTrigger : Error retrieving name of trigger : ",
                "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name = ?", {fullName(kLayoutTrigger)})
            ->RowCount() > 0)
        return {};
    const Trigger trigger{"screen_fields", "delete", "DELETE FROM " + fullName("scripts") + " WHERE GUID=old.GUID"};
    const QString statement = triggerStatement(*this, kLayoutTrigger, trigger);
    runObject({kTriggerStep, kCreateFailed, statement});
    return statement;
}

void Schema::dropLayoutTrigger()
{
    run("Drop Trigger failed: ", "DROP TRIGGER IF EXISTS " + quotedName(kLayoutTrigger));
}

} // namespace imDB
