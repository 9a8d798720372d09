/*
 * Turns database rows into the tags that column lists are built from. Fields that can be chosen
 * come from screen_fields in the session's temporary tables, chosen columns from listcolumns in
 * the support database, and both pass through tagOf. Each reader catches a database error and
 * returns the rows gathered before it, so an empty result may mean a failure as well as no rows.
 */
#include "windows/list_columns/column_store.h"

#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/exception.h"
#include "platform/sql/sqlite_database.h"

namespace listColumns {

namespace {

// The layout and the stored columns name a field's values alike.
imRowTag tagOf(const RowSet& row, const QString& side, bool trimmed)
{
    // Values are read by column name, so a query that feeds this has to return all the columns
    // named below.
    const auto value = [&](const char* column) {
        const QString stored = row.Column(column).StringValue();
        return trimmed ? stored.trimmed() : stored;
    };
    return {.ID = value("GUID"),
            .LinkText = value("Caption"),
            .DBTableName = value("DBTableName"),
            .ModulName = value("Modul"),
            .Text = value("DBFieldName"),
            .ControlType = value("ControlType"),
            .DBFieldType = value("DBFieldType"),
            .IsLink = side};
}

// The condition becomes part of the SQL text: it must be fixed text with exactly one placeholder,
// which `table` fills as the third value.
std::vector<imRowTag> readColumns(imModul listedModule, const QString& tableCondition, const QString& table)
{
    const QString sql =
        "SELECT * FROM listcolumns WHERE DB_GUID = ? AND ListBoxName = ? AND " + tableCondition + " ORDER BY ColIndex";
    std::vector<imRowTag> columns;
    try {
        imDB::SUPRT->SupportDB->ForEachRow(
            sql, {imDB::imGlobalPrefs->DB_GUID, moduleInfo(listedModule).listBox, table},
            [&](const RowSet& row) { columns.push_back(tagOf(row, row.Column("IsLink").StringValue(), false)); });
    } catch (const DatabaseException& error) {
        im::imMessageBox(arbStrings::Couldnt_retrieve_listco() + im::nl2() + error.Message + im::nl1() + "SQL: " + sql);
    }
    return columns;
}

} // namespace

std::vector<imRowTag> offeredFields(const QString& windowClass, const QString& modul, const QString& side,
                                    const QString& table)
{
    // Without a table, %1 vanishes and one value is bound; with one, it adds a condition and a
    // second value, so both isEmpty tests must agree. Binary order puts "Zip" before "city". A
    // NULL table name or type fails its <> test, which drops the row.
    const QString sql = QString("SELECT GUID, Modul, DBTableName, DBFieldName, Caption, DBFieldType, ControlType "
                                "FROM screen_fields WHERE DBTableName <> '' AND Modul = ? COLLATE NOCASE "
                                "AND DBFieldType <> 'blob' %1ORDER BY DBFieldName COLLATE BINARY")
                            .arg(table.isEmpty() ? "" : "AND DBTableName = ? COLLATE NOCASE ");
    QVariantList values{modul};
    if (!table.isEmpty())
        values << table;
    std::vector<imRowTag> fields;
    try {
        imDB::imTempTables->ForEachRow(sql, values,
                                       [&](const RowSet& row) { fields.push_back(tagOf(row, side, true)); });
    } catch (const DatabaseException& error) {
        im::logError("[" + windowClass + ".imGetListFields] ErrorMessage: " + error.Message + " : SQL = " + sql);
    }
    return fields;
}

std::vector<imRowTag> listedFields(imModul module)
{
    // LIKE without wildcards compares the whole word but ignores ASCII case, so "Caption" is left
    // out too, as is a NULL control type.
    const QString sql = "SELECT GUID, Modul, DBTableName, DBFieldName, Caption, DBFieldType, ControlType "
                        "FROM screen_fields WHERE Modul = ? COLLATE NOCASE AND IsListField = 1 "
                        "AND ControlType NOT LIKE 'caption' ORDER BY ListColumnIdx";
    std::vector<imRowTag> fields;
    try {
        imDB::imTempTables->ForEachRow(sql, {moduleInfo(module).word},
                                       [&](const RowSet& row) { fields.push_back(tagOf(row, {}, true)); });
    } catch (const DatabaseException& error) {
        im::logError("[listColumns.listedFields] ErrorMessage: " + error.Message + " : SQL = " + sql);
    }
    return fields;
}

std::vector<imRowTag> storedColumns(imModul module)
{
    // The parentheses are needed because AND binds tighter than OR: without them, rows of other
    // databases and lists with an empty link table would match.
    return readColumns(module, "DBTableName = ? AND (LinkTableName IS NULL OR LinkTableName = '')",
                       moduleInfo(module).table);
}

std::vector<imRowTag> storedLinkedColumns(imModul dataBoxModule, imModul listedModule)
{
    // The list box name is the same as for the module's main list; only the link table tells these
    // rows apart.
    return readColumns(listedModule, "LinkTableName = ?", linkKind(dataBoxModule, listedModule).table);
}

} // namespace listColumns
