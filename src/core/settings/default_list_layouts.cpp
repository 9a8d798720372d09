// Copies the list layouts of one database between the personal settings file and that database's defaults.
#include "core/settings/global_preferences.h"

#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"

namespace {

struct LayoutTable {
    const char* name;
    const char* logName;
    const char* columns;
    const char* order;
    QString (*cannotReadDefaults)();
    QString (*cannotReadPersonal)();
};

constexpr LayoutTable kColumns = {
    "listcolumns",
    "DefaultColumnList",
    "ListBoxName, LinkTableName, GUID, Modul, DBTableName, DBFieldName, DBFieldType, Caption, ControlType, ColIndex, "
    "IsLink, TableAlias",
    "ListBoxName, ColIndex",
    arbStrings::Couldnt_retrieve_defaul_2,
    arbStrings::Couldnt_retrieve_listco,
};

constexpr LayoutTable kWidths = {
    "list_columnwidths",
    "DefaultColumnWidths",
    "ListBoxName, ColumnWidths, ModulLinkFrom, ModulLinkTo, LinkTable",
    "ListBoxName",
    arbStrings::Couldnt_retrieve_defaul_3,
    arbStrings::Couldnt_retrieve_list_c,
};

struct Store {
    Database& database;
    QString prefix;
    bool holdsDefaults;
};

Store personalStore()
{
    return {*imDB::SUPRT->SupportDB, {}, false};
}

Store defaultsStore()
{
    return {imDB::connection(), imDB::prefix(), true};
}

QString logSource(const LayoutTable& table, const char* direction)
{
    return QString("[imGlobalPreferences.%1_%2Rows] ").arg(table.logName, direction);
}

bool canCopy(const QString& guid)
{
    return !guid.isEmpty() && imDB::SUPRT && imDB::SUPRT->SupportDB;
}

// Nil after a failure, which the user has been told.
Ref<RowSet> readRows(const Store& source, const LayoutTable& table, const QString& guid, const QString& failureMessage)
{
    const QString query = QString("SELECT %1 FROM %2%3 WHERE DB_GUID = ? ORDER BY %4")
                              .arg(table.columns, source.prefix, table.name, table.order);
    try {
        return source.database.SelectSQL(query, {guid});
    } catch (const DatabaseException& error) {
        im::imMessageBox(failureMessage + ' ' + im::nl2() + error.Message + im::nl1() + "SQL: " + query);
        return {};
    }
}

DatabaseRow copyOf(const RowSet& row, const QString& guid)
{
    DatabaseRow copy{{"DB_GUID", guid}};
    for (const QString& name : row.ColumnNames()) {
        const DatabaseColumn column = row.Column(name);
        copy.Set(name, name == "ColIndex" ? QVariant(column.IntegerValue()) : QVariant(column.StringValue()));
    }
    return copy;
}

// All or nothing. The message of what it throws names the copy and the step that failed.
void replaceRows(const Store& target, const LayoutTable& table, const QString& guid, RowSet& rows)
{
    Transaction transaction(target.database);
    QString step = target.holdsDefaults ? "ERROR Deleting defaults from table " : "ERROR Deleting from table ";
    try {
        target.database.ExecuteSQL("DELETE FROM " + target.prefix + table.name + " WHERE DB_GUID = ?", {guid});
        step = "ERROR Inserting to table ";
        for (const RowSet& row : rows)
            target.database.AddRow(target.prefix + table.name, copyOf(row, guid));
    } catch (DatabaseException& error) {
        error.Message.prepend(logSource(table, target.holdsDefaults ? "Save" : "Load") + step + table.name + " : ");
        throw;
    }
    transaction.commit();
}

void reportFailure(const QString& message)
{
    im::logError(message);
    im::imMessageBox(message);
}

void loadDefaults(const LayoutTable& table, const QString& guid)
{
    if (!canCopy(guid))
        return;
    try {
        const Ref<RowSet> rows = readRows(defaultsStore(), table, guid, table.cannotReadDefaults());
        if (!rows)
            return;
        replaceRows(personalStore(), table, guid, *rows);
        im::logEvent(logSource(table, "Load") +
                     QString("Records Inserted into table SupportDB.%1 : %2").arg(table.name).arg(rows->RowCount()));
    } catch (const DatabaseException& error) {
        reportFailure(error.Message);
    }
}

} // namespace

void imGlobalPreferences::DefaultColumnList_Load() const
{
    loadDefaults(kColumns, DB_GUID);
}

void imGlobalPreferences::DefaultColumnWidths_Load() const
{
    loadDefaults(kWidths, DB_GUID);
}

void imGlobalPreferences::DefaultColumnList_Save() const
{
    if (!canCopy(DB_GUID))
        return;
    const Ref<RowSet> columns = readRows(personalStore(), kColumns, DB_GUID, kColumns.cannotReadPersonal());
    const Ref<RowSet> widths =
        columns ? readRows(personalStore(), kWidths, DB_GUID, kWidths.cannotReadPersonal()) : nullptr;
    if (!widths)
        return;
    try {
        // Widths are positional: they fit only the columns that they were saved with.
        Transaction transaction(imDB::connection());
        replaceRows(defaultsStore(), kColumns, DB_GUID, *columns);
        replaceRows(defaultsStore(), kWidths, DB_GUID, *widths);
        transaction.commit();
    } catch (const DatabaseException& error) {
        reportFailure(error.Message);
    }
}
