#include "core/db/layout/layout_import.h"

#include "core/app/app.h"
#include "core/db/layout/layout_tables.h"
#include "core/db/layout/stored_layout.h"
#include "core/db/schema/table_rebuild.h"
#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "core/texts/texts.h"
#include "core/util/text_helpers.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/formats/dates.h"
#include "platform/sql/transaction.h"
#include "platform/system/host.h"

namespace imDB {
namespace {

void replaceRows(const LayoutTable& table, RowSet& rows)
{
    const QString target = prefix() + table.name;
    connection().ExecuteSQL("DELETE FROM " + target);
    for (const RowSet& row : rows) {
        DatabaseRow copy = carriedRow(row, table.columns);
        if (table.name == "listcolumns" || table.name == "list_columnwidths")
            copy.Set("DB_GUID", imGlobalPrefs->DB_GUID);
        if (table.name == "customproperties")
            copy.Set("LastEditedBy", host::userName());
        connection().AddRow(target, copy);
    }
}

void updateOrInsert(const LayoutTable& table, const DatabaseRow& row)
{
    const QString target = prefix() + table.name;
    connection().ExecuteSQL("UPDATE " + target + " SET " + row.ColumnNames().join(" = ?, ") + " = ? WHERE " +
                                table.key + " = ?",
                            row.Values() + QVariantList{row.Column(table.key).Value()});
    if (connection().ChangedRowCount() == 0)
        connection().AddRow(target, row);
}

void deleteOrphans(const LayoutTable& table, const QSet<QString>& importedKeys)
{
    const QString target = prefix() + table.name;
    const auto rows = connection().SelectSQL("SELECT id, " + table.key + " FROM " + target);
    for (const RowSet& row : *rows) {
        if (!importedKeys.contains(row.StringAt(1)))
            connection().ExecuteSQL("DELETE FROM " + target + " WHERE id = ?", {row.ColumnAt(0).Value()});
    }
}

void mergeRows(const LayoutTable& table, RowSet& rows)
{
    QSet<QString> keys;
    for (const RowSet& row : rows) {
        const QString key = row.Column(table.key).StringValue();
        if (table.holdsFiles && !key.isEmpty() && !FolderItem::isValidName(key))
            throw DatabaseException(imStrings::imImportInvalidFilename() + " " + key);
        keys << key;
        updateOrInsert(table, carriedRow(row, table.columns));
    }
    deleteOrphans(table, keys);
}

void importTable(Database& source, const LayoutTable& table)
{
    try {
        const auto rows = source.SelectSQL("SELECT * FROM " + table.name);
        if (table.key.isEmpty())
            replaceRows(table, *rows);
        else
            mergeRows(table, *rows);
    } catch (const DatabaseException& error) {
        throw DatabaseException(table.importFailed() + im::nl2() + error.Message, error.ErrorNumber);
    }
}

// With new dates here and none in the catalogue, every table is rebuilt.
void importScreenFields(Database& source)
{
    ScreenFields fields = readScreenFieldsOfFile(source);
    const QString now = dates::sqlDateTime(dates::now());
    for (ScreenFieldRecord& field : fields)
        field.LastUpdated = now;
    replaceStoredFields(fields);
    connection().ExecuteSQL("UPDATE " + prefix() + "db_fields SET LastUpdated=NULL");
}

} // namespace

void importScriptsAndSettings(Database& source)
{
    Transaction transaction(connection());
    for (const LayoutTable& table : layoutTables())
        importTable(source, table);
    transaction.commit();
}

void importLayout(Database& source)
{
    Schema schema(connection(), prefix());
    Transaction transaction(connection());
    // An import of one module that was waiting would confine the rebuild to that module.
    connection().ExecuteSQL("DELETE FROM " + prefix() + "modul_info");
    importScreenFields(source);
    importScriptsAndSettings(source);
    rehearseStoredLayout(schema);
    transaction.commit();
    App().import_modul_name.clear();
}

} // namespace imDB
