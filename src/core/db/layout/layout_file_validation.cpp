#include "core/db/layout/layout_file.h"
#include "core/db/layout/layout_tables.h"
#include "core/db/layout/screen_field_record.h"
#include "core/texts/texts.h"
#include "platform/sql/sqlite_database.h"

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

void checkKeys(Database& source, const LayoutTable& table)
{
    if (table.key.isEmpty()) {
        readTable(source, table.name, {"id"});
        return;
    }
    const auto rows = readTable(source, table.name, {"id", table.key});
    for (const RowSet& row : *rows) {
        const QString key = row.Column(table.key).StringValue();
        if (table.holdsFiles && !isPortableFileName(key))
            refuse(imStrings::imImportInvalidFilename());
        if (key.trimmed().isEmpty())
            refuse(imStrings::imImportScriptNoGUID());
    }
}

void validate(Database& source, bool fullColumns)
{
    const QStringList fieldColumns = fullColumns ? ScreenFieldRecord::columnNames() : QStringList{"id"};
    if (readTable(source, "screen_fields", fieldColumns)->RowCount() == 0)
        refuse(imStrings::imImportNoFields());
    for (const LayoutTable& table : layoutTables()) {
        if (fullColumns)
            readTable(source, table.name, table.columns);
        else
            checkKeys(source, table);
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

} // namespace imDB
