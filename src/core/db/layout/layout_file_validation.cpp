#include "core/db/layout/layout_file.h"
#include "core/db/layout/layout_tables.h"
#include "core/db/layout/screen_field_record.h"
#include "core/texts/texts.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"

#include <algorithm>

namespace imDB {
namespace {

// Each check throws UnsupportedFormatException with the text for the user.
[[noreturn]] void refuse(const QString& problem)
{
    throw UnsupportedFormatException(problem);
}

// A view or a virtual table would run the file's own code, possibly without end.
void requireRealTable(Database& source, const QString& table)
{
    const auto imitations = source.SelectSQL(
        "SELECT 1 FROM sqlite_master WHERE name = ? COLLATE NOCASE AND type IN ('table', 'view') AND rootpage = 0",
        {table});
    if (imitations->RowCount() > 0)
        refuse(imStrings::imImportSectionUnreadable().replace("{table}", table));
}

Ref<RowSet> readTable(Database& source, const QString& table, const QStringList& requiredColumns)
{
    requireRealTable(source, table);
    const auto rows = source.SelectSQL("SELECT * FROM " + table);
    for (const QString& column : requiredColumns) {
        if (!rows->HasColumn(column))
            refuse(imStrings::imImportColumnMissing().replace("{table}.{column}", table + "." + column));
    }
    return rows;
}

// In the order of checking.
const QStringList kTablesOfALayout = {"screen_fields",     "scripts",          "scriptmenu",   "listcolumns",
                                      "list_columnwidths", "customproperties", "applescripts", "templates"};

const LayoutTable* layoutTableNamed(const QString& name)
{
    const auto& tables = layoutTables();
    const auto found =
        std::ranges::find_if(tables, [&](const LayoutTable& table) { return text::same(table.name, name); });
    return found == tables.end() ? nullptr : &*found;
}

// Without `fullColumns`, the key of scripts and the names of stored files are examined in each row.
void checkRows(RowSet& rows, const LayoutTable& table)
{
    for (const RowSet& row : rows) {
        const QString key = row.Column(table.key).StringValue();
        if (table.holdsFiles && !isPortableFileName(key))
            refuse(imStrings::imImportInvalidFilename());
        if (key.trimmed().isEmpty())
            refuse(imStrings::imImportScriptNoGUID());
    }
}

// A screen holds a panel box at its top, a group box on one of its pages and fields in that: no field lies inside
// more than two containers. Three steps up each chain tell, however long it is or whether it closes on itself. Names
// that differ in letter case alone count as one here: the screens find a parent by its exact name only, and would leave
// every field of such a chain out, each with a problem of its own at every login.
void checkNesting(Database& source)
{
    constexpr int kDeepestNesting = 2;
    const auto rows = source.SelectSQL("SELECT * FROM screen_fields ORDER BY id");
    for (const char* column : {"WindowName", "Modul", "ScreenFieldName", "ParentName"})
        if (!rows->HasColumn(column))
            return;
    const auto key = [](const RowSet& row, const QString& name) {
        return text::key(row.Column("WindowName").StringValue() + u'\n' + row.Column("Modul").StringValue() + u'\n' +
                         name);
    };
    QHash<QString, QString> parentOf;
    for (const RowSet& row : *rows)
        parentOf.insert(key(row, row.Column("ScreenFieldName").StringValue()), row.Column("ParentName").StringValue());
    for (const RowSet& row : *rows) {
        int containers = 0;
        for (auto parent = parentOf.constFind(key(row, row.Column("ParentName").StringValue()));
             parent != parentOf.constEnd() && containers <= kDeepestNesting;
             parent = parentOf.constFind(key(row, parent.value())))
            ++containers;
        if (containers > kDeepestNesting)
            refuse(imStrings::imImportNestedTooDeep().replace(
                "{field}", row.Column("WindowName").StringValue() + u'/' + row.Column("Modul").StringValue() + u'/' +
                               row.Column("ScreenFieldName").StringValue()));
    }
}

void validate(Database& source, bool fullColumns)
{
    for (const QString& name : kTablesOfALayout) {
        const auto rows = readTable(source, name, imLayoutSourceColumns(name, fullColumns));
        if (name == "screen_fields" && rows->RowCount() == 0)
            refuse(imStrings::imImportNoFields());
        if (name == "screen_fields")
            checkNesting(source);
        const LayoutTable* table = layoutTableNamed(name);
        if (!fullColumns && table && !table->key.isEmpty())
            checkRows(*rows, *table);
    }
}

void openReadOnly(SQLiteDatabase& source, const FolderItem& file)
{
    source.DatabaseFile = file;
    source.Connect();
    source.ExecuteSQL("PRAGMA query_only=ON");
    source.ExecuteSQL("PRAGMA trusted_schema=OFF");
    // A damaged page can make a table look shorter without any error, and each missing field would cost its column.
    if (const QString verdict = source.SelectValue("PRAGMA quick_check(1)").StringValue(); verdict != "ok")
        throw DatabaseException(verdict, SQLiteDatabase::kCorrupt);
}

} // namespace

bool imOpenLayoutImportSource(SQLiteDatabase& source, const FolderItem& file, QString& errorText)
{
    if (!file.Exists() || file.IsFolder()) {
        errorText = file ? imStrings::imImportFileMissingOrFolder() : imStrings::imImportFileMissing();
        return false;
    }
    try {
        openReadOnly(source, file);
    } catch (const DatabaseException& error) {
        // Layout files have no key, so a file that seems to want one is something else.
        const bool foreign = error.ErrorNumber == SQLiteDatabase::kWrongKey;
        errorText = imStrings::imImportFileUnreadable().replace(
            "{message}", foreign ? file.Name() + ": file is not a database" : error.Message);
        return false;
    }
    return imValidateLayoutImportSource(source, errorText, true);
}

bool imValidateLayoutImportSource(Database& source, QString& errorText, bool fullColumns)
{
    errorText.clear();
    try {
        if (!source.IsConnected())
            refuse(imStrings::imImportSourceNotOpen());
        validate(source, fullColumns);
    } catch (const UnsupportedFormatException& problem) {
        errorText = problem.Message;
    } catch (const DatabaseException& error) {
        errorText = imStrings::imImportSourceUnreadable().replace("{message}", error.Message);
    }
    return errorText.isEmpty();
}

QStringList imLayoutSourceColumns(const QString& table, bool fullColumns)
{
    if (text::same(table, "screen_fields")) {
        if (!fullColumns)
            return {"id"};
        QStringList columns = ScreenFieldRecord::columnNames();
        columns.move(columns.indexOf("GUID"), 0);
        columns.move(columns.indexOf("id"), 2);
        return columns;
    }
    const LayoutTable* known = layoutTableNamed(table);
    if (!known)
        return {};
    if (fullColumns)
        return known->columns;
    return known->key.isEmpty() || known->key == "id" ? QStringList{"id"} : QStringList{"id", known->key};
}

} // namespace imDB
