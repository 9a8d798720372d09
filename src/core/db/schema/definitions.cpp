/*
 * Composes the column lists of the tables that the layout does not shape, and lists the record
 * tables of modules and links. Small helpers wrap a table's own columns in the shared ones.
 * systemTables and recordTables are each built at the first call and not changed afterwards, so
 * the references and pointers that systemTable and recordTableOf hand out stay valid. Nothing here
 * runs SQL: the results are text for other code to execute.
 */
#include "core/db/schema/definitions.h"

#include "core/modules.h"
#include "platform/base/exception.h"
#include "platform/base/text.h"

namespace imDB {
namespace {

QString withId(const QString& columns)
{
    // The parentheses make a QString first. Without them two character arrays would be added,
    // which does not compile.
    return kIdColumn + (", " + columns);
}

// In SQLite an INTEGER PRIMARY KEY is unique already, so this id behaves like that of kIdColumn.
// Only the wording differs, which matters to anything that compares definitions as text.
QString withUniqueId(const QString& columns)
{
    return "id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, " + columns;
}

// The GUID has no UNIQUE here, so the table itself does not refuse a second row with the same one.
QString storedObject(const QString& columns)
{
    return withId("GUID text, " + columns + ", " + kChangeColumns);
}

// For files this gives id, GUID, FileName, File, Description, FileCreated, FileModified, and then
// the three change columns.
QString storedFile(const QString& columns)
{
    return storedObject(columns + ", Description text, FileCreated timestamp, FileModified timestamp");
}

} // namespace

std::vector<TableDefinition> folderTables()
{
    std::vector<TableDefinition> tables;
    for (const ModuleInfo& module : modules()) {
        // withId wraps only the tail of the list, so id is the third column here, after keyword
        // and lang_id. Code that goes by position must allow for that.
        tables.push_back({"keyword_" + module.code,
                          "keyword text, lang_id integer, " + withId("parent_id integer DEFAULT 0, depth integer")});
    }
    // A module with the code abc gets the table key_abc with the columns id, abc_id and key_id.
    for (const ModuleInfo& module : modules())
        tables.push_back({"key_" + module.code, withId(module.code + "_id integer, key_id integer")});
    return tables;
}

// Each name may occur only once: systemTable returns the first match and would never reach a
// second.
const std::vector<TableDefinition>& systemTables()
{
    static const std::vector<TableDefinition> tables = {
        {"globalsettings", withId("keyname text UNIQUE, setting text")},
        {"invoicecounter", withId("year text UNIQUE, counter integer")},
        {"ordercounter", withId("year text UNIQUE, counter integer")},
        {"isrpayment",
         withId("ISR_Record text UNIQUE, isrReferenceNumber text, TransactionCode text, ISR_CustomerNo text, "
                "InternalRefNo text, id_from integer, id_to integer, Amount double, TransactionID text, "
                "DatePayment date, DateProcessed date, DateCredited date, MicrofilmNo text, RejectionCode text, "
                "Reserved text, Fees double, DateCreated datetime default current_timestamp")},
        {"listcolumns", withUniqueId(kListColumnsColumns)},
        {"list_columnwidths", withUniqueId("ListBoxName text, ColumnWidths text, ModulLinkFrom text, "
                                           "ModulLinkTo text, LinkTable text, DB_GUID text")},
        {"scriptmenu", withUniqueId("BoxName text, ListBoxName text, TableName text, parentId integer, GUID text, "
                                    "Modul text, MenuName text, Description text, IsMenuFolder Boolean, "
                                    "MenuIndex integer, PermissionLevel Integer, IsGlobalMenu Boolean")},
        {"internetorders",
         withId("client_ip text, session_id text, order_id text UNIQUE, description text, amount double, "
                "order_date timestamp, currency text, company text, gender text, lastname text, firstname text, "
                "street text, zip text, city text, country text, email text, lang_id text, status text, "
                "category text, note text, print_confirm text, saferpay_confirm_id text, registered_date timestamp, "
                "registered_by text, registered boolean DEFAULT 0, item_count integer DEFAULT 1, unit_price double, "
                "cart_json text")},
        {"scripts", storedObject("ScriptCode text, RunOn integer DEFAULT 0, WindowName text, ControlName text, "
                                 "ScriptName text, Description text, ControlType text")},
        {"applescripts", storedFile("ScriptName text unique, ScriptFile blob")},
        {"templates", storedFile("DotName text unique, DotFile blob")},
        {"customproperties",
         storedObject("PropertyName text unique, PropertyValue text, PropertyType text, PropertyDescription text")},
        {"files", storedFile("FileName text, File blob")},
        {"files_pending", withId("GUID text UNIQUE, Run text")},
        {"modul_info", withId("Modul text")},
    };
    return tables;
}

// Names are compared with ==, so the case must match as well.
const TableDefinition& systemTable(const QString& name)
{
    const auto found = std::ranges::find(systemTables(), name, &TableDefinition::name);
    if (found == systemTables().end())
        throw KeyNotFoundException("There is no system table " + name);
    return *found;
}

// SQLite lets NULL repeat in a UNIQUE column, so rows without a GUID can still pile up; the column
// mapping leaves them out when it reads the catalogue.
TableDefinition fieldCatalogue()
{
    return {"db_fields", withId("GUID text UNIQUE, LastUpdated timestamp, Modul text, DBFieldName text")};
}

// The inner list ends in a comma because the change columns follow it. storedObject would not do,
// as it adds a GUID. code_id is not unique, so rows can share one and differ in lang_id.
TableDefinition codeTable(const QString& name)
{
    return {name,
            withId("code_id integer, lang_id integer, Code text, Description text, Amount double, ") + kChangeColumns};
}

const std::vector<RecordTable>& recordTables()
{
    static const std::vector<RecordTable> tables = [] {
        std::vector<RecordTable> all;
        for (const ModuleInfo& module : modules())
            all.push_back({module.word, module.table});
        // A link's table name serves as its modul too, so its fields are found in the layout under
        // that name.
        for (const LinkKind& kind : linkKinds())
            all.push_back({kind.table, kind.table});
        return all;
    }();
    return tables;
}

// The first match wins, and modules come before links. The pointer leads into the static list, so
// the caller must not delete it.
const RecordTable* recordTableOf(const QString& modul)
{
    for (const RecordTable& table : recordTables()) {
        if (text::same(table.modul, modul))
            return &table;
    }
    return nullptr;
}

// Only NULL is replaced: an empty GUID counts as given and is kept. The text refers to new, so it
// works only inside a trigger.
QString keepOrMakeGuid()
{
    // Builds a version 4 UUID of 8-4-4-4-12 hex digits. In the third group a fixed 4 precedes
    // three random digits, as substr from 2 cuts the first of four. The fourth group starts with
    // one of A, B, 8 and 9, picked by an index from 1 to 4.
    return "GUID = ifnull(new.GUID, hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-' || "
           "'4' || substr(hex(randomblob(2)), 2) || '-' || "
           "substr('AB89', 1 + (abs(random()) % 4), 1) || substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6)))";
}

} // namespace imDB
