// Statements in their plain form, which keeps a failure in the error state, and their checked form, which also throws.
#include "core/db/mysql/mysql_backend.h"

#include "core/texts/texts.h"
#include "platform/sql/mysql_database.h"
#include "platform/sql/quoting.h"

namespace {

constexpr qint64 kFoundByBackend = -1;

// Runs a checked statement, which has recorded its failure by the time that it throws.
template <class Statement>
auto plain(Statement statement)
{
    try {
        return statement();
    } catch (const DatabaseException&) {
        return decltype(statement())();
    }
}

} // namespace

template <class Statement>
auto imDB_MySQL::checked(Statement statement)
{
    ResetAPIError();
    try {
        return statement(APIConnection());
    } catch (const DatabaseException& error) {
        SaveAPIError(error);
        throw;
    }
}

void imDB_MySQL::ExecuteChecked(const QString& sql, const QVariantList& values)
{
    checked([&](Database& database) { database.ExecuteSQL(sql, values); });
}

Ref<RowSet> imDB_MySQL::SelectChecked(const QString& sql, const QVariantList& values)
{
    return checked([&](Database& database) { return database.SelectSQL(sql, values); });
}

void imDB_MySQL::AddRowChecked(const QString& table, const DatabaseRow& row)
{
    checked([&](Database& database) { database.AddRow(table, row); });
}

Ref<RowSet> imDB_MySQL::TablesChecked()
{
    return checked(std::mem_fn(&Database::Tables));
}

Ref<RowSet> imDB_MySQL::TableColumnsChecked(const QString& table)
{
    return checked([&](Database& database) { return database.TableColumns(table); });
}

Ref<RowSet> imDB_MySQL::TableIndexesChecked(const QString& table)
{
    return checked([&](Database& database) { return database.TableIndexes(table); });
}

void imDB_MySQL::BeginTransaction()
{
    checked(std::mem_fn(&Database::BeginTransaction));
    m_inTransaction = true;
}

void imDB_MySQL::CommitTransaction()
{
    checked(std::mem_fn(&Database::CommitTransaction));
    m_inTransaction = false;
}

void imDB_MySQL::RollbackTransaction()
{
    checked(std::mem_fn(&Database::RollbackTransaction));
    m_inTransaction = false;
}

void imDB_MySQL::ExecuteSQL(const QString& sql, const QVariantList& values)
{
    plain([&] { ExecuteChecked(sql, values); });
}

Ref<RowSet> imDB_MySQL::SelectSQL(const QString& sql, const QVariantList& values)
{
    return plain([&] { return SelectChecked(sql, values); });
}

Ref<PreparedSQLStatement> imDB_MySQL::Prepare(const QString& sql)
{
    return plain([&] { return checked([&](Database& database) { return database.Prepare(sql); }); });
}

void imDB_MySQL::AddRow(const QString& table, const DatabaseRow& row)
{
    plain([&] { AddRowChecked(table, row); });
}

Ref<RowSet> imDB_MySQL::Tables()
{
    return plain([this] { return TablesChecked(); });
}

Ref<RowSet> imDB_MySQL::TableColumns(const QString& table)
{
    return plain([&] { return TableColumnsChecked(table); });
}

Ref<RowSet> imDB_MySQL::TableIndexes(const QString& table)
{
    return plain([&] { return TableIndexesChecked(table); });
}

// The plain transaction operations report through Fail, so an empty message gets the fallback text.
template <class Transition>
void imDB_MySQL::plainTransaction(Transition transition, std::optional<bool> inTransactionAfter)
{
    if (!Ready())
        return;
    try {
        transition(*m_connection);
        if (inTransactionAfter)
            m_inTransaction = *inTransactionAfter;
    } catch (const DatabaseException& error) {
        Fail(error.ErrorNumber, error.Message);
    }
}

void imDB_MySQL::Begin()
{
    plainTransaction(std::mem_fn(&Database::BeginTransaction), true);
}

void imDB_MySQL::Commit()
{
    plainTransaction(std::mem_fn(&Database::CommitTransaction), false);
}

void imDB_MySQL::Rollback()
{
    plainTransaction(std::mem_fn(&Database::RollbackTransaction), false);
    if (!Error())
        plainTransaction([](Database& database) { database.SelectSQL("SELECT LAST_INSERT_ID(0)"); }, std::nullopt);
}

void imDB_MySQL::SetAutoCommit(bool on)
{
    if (Ready())
        ExecuteSQL(QString("SET SESSION autocommit=") + (on ? "1" : "0"));
}

qint64 imDB_MySQL::LastInsertID(const QString&)
{
    if (Error() || !Ready())
        return 0;
    try {
        const auto rows = m_connection->SelectSQL("SELECT LAST_INSERT_ID() AS id");
        if (rows->RowCount() == 0) {
            Fail(kFoundByBackend, imStrings::imDBUIAutoIDNotReturned());
            return 0;
        }
        return rows->Column("id").IntegerValue();
    } catch (const DatabaseException& error) {
        Fail(error.ErrorNumber, error.Message);
        return 0;
    }
}

// Complete only because the session runs with NO_BACKSLASH_ESCAPES.
QString imDB_MySQL::SQLEscape(const QString& text) const
{
    return sql::escape(text);
}
