/*
 * Describes the layout tables other than the screen fields as data, so that an import can treat
 * them alike, and converts their rows for the move to another database. layoutTables() says which
 * columns to read and how rows are matched, and carriedRow() turns such a list of columns into a
 * row to write. The form of a value follows from the name of its column alone, so a new number,
 * flag or date column must also be entered in carriedValue(), or it is carried as text.
 */
#include "core/db/layout/layout_tables.h"

#include "core/db/session/sql_text.h"
#include "core/texts/texts.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/text.h"

namespace imDB {
namespace {

// The two file tables differ only in the names of their key and content columns; the rest of the
// list is shared.
QStringList fileColumns(const QString& name, const QString& content)
{
    return {name,           "GUID",        content,       "Description", "FileCreated",
            "FileModified", "DateUpdated", "DateCreated", "LastEditedBy"};
}

QVariant carriedValue(const DatabaseColumn& column)
{
    static const TextSet numbers{"id", "RunOn", "ColIndex", "parentId", "MenuIndex", "PermissionLevel"};
    static const TextSet flags{"IsMenuFolder", "IsGlobalMenu"};
    static const TextSet dates{"DateUpdated", "DateCreated", "FileCreated", "FileModified"};
    if (numbers.contains(column.Name()))
        return column.IntegerValue();
    if (flags.contains(column.Name()))
        return column.BooleanValue();
    if (!dates.contains(column.Name()))
        return column.StringValue();
    // A value that gives no calendar text is carried as NULL, not as an empty text.
    const QString dateTime = calendarTextOrEmpty(column);
    return dateTime.isEmpty() ? QVariant() : dateTime;
}

} // namespace

const std::vector<LayoutTable>& layoutTables()
{
    // The keyed tables leave id out of their columns, because a matched row keeps the id it has in
    // the target. importFailed holds the function and not its text, so the text is fetched only
    // when it is needed.
    static const std::vector<LayoutTable> tables = {
        {.name = "scripts",
         .columns = {"GUID", "ScriptCode", "RunOn", "Description", "ControlType", "WindowName", "ControlName",
                     "ScriptName", "DateUpdated", "DateCreated", "LastEditedBy"},
         .key = "GUID",
         .importFailed = arbStrings::Import_of_scripts_failed},
        {.name = "scriptmenu",
         .columns = {"id", "BoxName", "ListBoxName", "TableName", "parentId", "GUID", "Modul", "MenuName",
                     "Description", "IsMenuFolder", "MenuIndex", "PermissionLevel", "IsGlobalMenu"},
         .importFailed = arbStrings::Import_of_table_scriptme},
        {.name = "listcolumns",
         .columns = {"id", "ListBoxName", "LinkTableName", "GUID", "Modul", "DBTableName", "DBFieldName", "DBFieldType",
                     "Caption", "ControlType", "ColIndex", "IsLink", "TableAlias"},
         .importFailed = arbStrings::Import_of_table_listcolu},
        {.name = "list_columnwidths",
         .columns = {"id", "ListBoxName", "ColumnWidths", "ModulLinkFrom", "ModulLinkTo", "LinkTable"},
         .importFailed = arbStrings::Import_of_table_list_col},
        {.name = "customproperties",
         .columns = {"GUID", "PropertyName", "PropertyValue", "PropertyType", "PropertyDescription"},
         .importFailed = arbStrings::Import_of_table_custompr},
        {.name = "applescripts",
         .columns = fileColumns("ScriptName", "ScriptFile"),
         .key = "ScriptName",
         .holdsFiles = true,
         .importFailed = arbStrings::Import_of_applescripts_f},
        {.name = "templates",
         .columns = fileColumns("DotName", "DotFile"),
         .key = "DotName",
         .holdsFiles = true,
         .importFailed = arbStrings::Import_of_templates_fail},
    };
    return tables;
}

DatabaseRow carriedRow(const RowSet& row, const QStringList& columns)
{
    DatabaseRow carried;
    for (const QString& name : columns)
        carried.Set(name, carriedValue(row.Column(name)));
    return carried;
}

// Backslash and colon are refused on every system: Linux allows both in a file name, but Windows
// reads "a\b" as a file in a folder and "a:b" as more than a plain name. A name of spaces only is
// refused as well.
bool isPortableFileName(const QString& name)
{
    return FolderItem::isValidName(name) && !name.trimmed().isEmpty() && !name.contains(u'\\') && !name.contains(u':');
}

} // namespace imDB
