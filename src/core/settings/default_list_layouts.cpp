// Copies the list layouts of one database between the personal settings file and that database's defaults.
#include "core/settings/global_preferences.h"

#include "core/db/session/memory_tables.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"

#include <functional>
#include <optional>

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

// The rows as the target stores them, read on the thread that reads the source.
std::vector<DatabaseRow> copiesOf(RowSet& rows, const QString& guid)
{
    std::vector<DatabaseRow> copies;
    for (const RowSet& row : rows) {
        DatabaseRow copy{{"DB_GUID", guid}};
        for (const QString& name : row.ColumnNames()) {
            const DatabaseColumn column = row.Column(name);
            copy.Set(name, name == "ColIndex" ? QVariant(column.IntegerValue()) : QVariant(column.StringValue()));
        }
        copies.push_back(std::move(copy));
    }
    return copies;
}

// What went wrong in a step of a copy, named with the copy and the step, and a rollback that failed after it.
struct CopyFailure {
    QString message;
    QString rollback;
};

void replaceRows(const Store& target, const LayoutTable& table, const QString& guid,
                 const std::vector<DatabaseRow>& rows)
{
    QString step = target.holdsDefaults ? "ERROR Deleting defaults from table " : "ERROR Deleting from table ";
    try {
        target.database.ExecuteSQL("DELETE FROM " + target.prefix + table.name + " WHERE DB_GUID = ?", {guid});
        step = "ERROR Inserting to table ";
        for (const DatabaseRow& row : rows)
            target.database.AddRow(target.prefix + table.name, row);
    } catch (const DatabaseException& error) {
        throw CopyFailure{logSource(table, target.holdsDefaults ? "Save" : "Load") + step + table.name + " : " +
                          error.Message};
    }
}

// Runs the copy as one change of the target and gives what failed, telling nobody, so that it may run on any thread;
// `source` names the copy in failures that belong to no step of it, such as the commit or the rollback.
std::optional<CopyFailure> madeInOneChange(Database& target, const QString& source, const std::function<void()>& copy)
{
    std::optional<Transaction> transaction;
    std::optional<CopyFailure> failure;
    try {
        transaction.emplace(target);
        copy();
        transaction->commit();
    } catch (const CopyFailure& step) {
        failure = step;
    } catch (const DatabaseException& error) {
        failure = CopyFailure{source + error.Message};
    }
    if (transaction && !transaction->rollback())
        (failure ? *failure : failure.emplace()).rollback = source + transaction->rollbackError();
    return failure;
}

// Tells the log and, where `shown`, the user what failed; true where nothing did.
bool told(const std::optional<CopyFailure>& failure, bool shown = true)
{
    if (!failure)
        return true;
    if (!failure->rollback.isEmpty())
        im::logError(failure->rollback);
    if (failure->message.isEmpty())
        return true;
    im::logError(failure->message);
    if (shown)
        im::imMessageBox(failure->message);
    return false;
}

void loadDefaults(const LayoutTable& table, const QString& guid, std::function<void()> written,
                  const std::function<void(const std::vector<DatabaseRow>&)>& asked = {})
{
    if (!canCopy(guid))
        return;
    const Ref<RowSet> rows = readRows(defaultsStore(), table, guid, table.cannotReadDefaults());
    if (!rows)
        return;
    const QString source = logSource(table, "Load");
    std::vector<DatabaseRow> copies = copiesOf(*rows, guid);
    if (asked)
        asked(copies);
    imDB::SUPRT->WriteBesideEvents(
        [&table, guid, source, copies = std::move(copies)](SQLiteDatabase& file) {
            const Store target{file, {}, false};
            if (auto failure = madeInOneChange(file, source, [&] { replaceRows(target, table, guid, copies); }))
                throw *failure;
        },
        {},
        // A session that has ended meanwhile is told nothing more; the next login copies again what is missing.
        [&table, source, count = rows->RowCount(), written = std::move(written),
         sessionStillOn = imDB::imSessionStillOn()](const std::exception_ptr& thrown) {
            std::optional<CopyFailure> failure;
            try {
                if (thrown)
                    std::rethrow_exception(thrown);
            } catch (const CopyFailure& made) {
                failure = made;
            } catch (const RuntimeException& error) {
                failure = CopyFailure{source + error.Message};
            }
            if (told(failure, sessionStillOn()))
                im::logEvent(source +
                             QString("Records Inserted into table SupportDB.%1 : %2").arg(table.name).arg(count));
            if (written)
                written();
        });
}

} // namespace

void imGlobalPreferences::DefaultColumnList_Load(std::function<void()> written) const
{
    // The main lists show them while the file is written, as they will once it holds them.
    loadDefaults(kColumns, DB_GUID, std::move(written), imDB::imShowListcolumnsInMemory);
}

void imGlobalPreferences::DefaultColumnWidths_Load(std::function<void()> written) const
{
    loadDefaults(kWidths, DB_GUID, std::move(written));
}

void imGlobalPreferences::DefaultColumnList_Save() const
{
    if (!canCopy(DB_GUID))
        return;
    // The file is read as the lists show it: a first login's copy of the defaults, still on its way to the file on a
    // busy disk, would else be read as no columns at all, and the database's defaults replaced by nothing.
    imDB::SUPRT->MakeWaitingWrites();
    const Ref<RowSet> columns = readRows(personalStore(), kColumns, DB_GUID, kColumns.cannotReadPersonal());
    const Ref<RowSet> widths =
        columns ? readRows(personalStore(), kWidths, DB_GUID, kWidths.cannotReadPersonal()) : nullptr;
    if (!widths)
        return;
    // Widths are positional: they fit only the columns that they were saved with.
    const Store target = defaultsStore();
    told(madeInOneChange(target.database, logSource(kColumns, "Save"), [&] {
        replaceRows(target, kColumns, DB_GUID, copiesOf(*columns, DB_GUID));
        replaceRows(target, kWidths, DB_GUID, copiesOf(*widths, DB_GUID));
    }));
}
