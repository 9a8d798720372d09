#include "core/db/backend.h"
#include "core/db/layout/layout_file.h"
#include "core/db/layout/layout_store.h"
#include "core/db/layout/layout_tables.h"
#include "core/db/layout/stored_layout.h"
#include "core/db/schema/definitions.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"

#include <QFileInfo>

namespace imDB {
namespace {

// Empty for the whole layout.
QString whereClause(QString filter, const ModuleInfo* module)
{
    if (!module)
        return {};
    return " WHERE " +
           filter.replace("{code}", module->code).replace("{word}", module->word).replace("{table}", module->table);
}

void writeScreenFields(Database& file, const ModuleInfo* module)
{
    file.ExecuteSQL("CREATE TABLE " + GetScreenFieldsDefinition());
    const QString source = "screen_fields" + whereClause("Modul Like '{word}' Or Modul Like '%{code}%'", module);
    for (const ScreenFieldRecord& field : readScreenFields(*imTempTables, source))
        file.AddRow("screen_fields", field.toRow());
}

void writeTable(Database& file, const LayoutTable& table, const ModuleInfo* module)
{
    file.ExecuteSQL("CREATE TABLE " + systemTable(table.name).definition());
    const QStringList columns = file.SelectSQL("SELECT * FROM " + table.name)->ColumnNames();
    const auto rows =
        imDatabase->SelectChecked("SELECT * FROM " + prefix() + table.name + whereClause(table.moduleFilter, module));
    for (const RowSet& row : *rows) {
        DatabaseRow copy = carriedRow(row, columns);
        if (columns.contains("DB_GUID"))
            copy.Set("DB_GUID", "");
        for (const char* content : {"ScriptFile", "DotFile"}) {
            if (columns.contains(content))
                copy.Set(content, row.Column(content).BlobValue());
        }
        file.AddRow(table.name, copy);
    }
}

void writeTables(Database& file, const ModuleInfo* module)
{
    Transaction transaction(file);
    if (module) {
        file.ExecuteSQL("CREATE TABLE " + systemTable("modul_info").definition());
        file.AddRow("modul_info", {{"Modul", module->word}});
    }
    writeScreenFields(file, module);
    for (const LayoutTable& table : layoutTables()) {
        if (!module || !table.moduleFilter.isEmpty())
            writeTable(file, table, module);
    }
    transaction.commit();
}

} // namespace

void writeLayoutFile(const FolderItem& target, std::optional<imModul> module)
{
    if (imDBProps->imDBFile && QFileInfo(target.NativePath()) == QFileInfo(imDBProps->imDBFile.NativePath()))
        throw IOException(target.Name() + " is the open database and cannot be replaced by its layout.");
    FileAside aside(target);
    SQLiteDatabase file;
    file.DatabaseFile = aside.file();
    file.CreateDatabase();
    writeTables(file, module ? &moduleInfo(*module) : nullptr);
    file.Close();
    aside.commit();
}

} // namespace imDB
