#include "core/db/sqlite/dialect_backend.h"

#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/db/session/sql_text.h"
#include "core/texts/texts.h"
#include "platform/sql/quoting.h"

#include <QRegularExpression>

namespace {

constexpr qint64 kErrorWithoutCode = -1;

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
auto SQLiteDialectBackend::checked(Statement statement)
{
    clearError();
    try {
        return statement(connection());
    } catch (const DatabaseException& error) {
        recordError(error);
        throw;
    }
}

void SQLiteDialectBackend::clearError()
{
    m_errorCode = 0;
    m_errorMessage.clear();
}

void SQLiteDialectBackend::recordError(const DatabaseException& error)
{
    m_errorCode = error.ErrorNumber != 0 ? error.ErrorNumber : kErrorWithoutCode;
    m_errorMessage = error.Message;
}

Database& SQLiteDialectBackend::connection()
{
    if (!imDB::imDBProps || !imDB::imDBProps->myDB || !imDB::imDBProps->myDB->IsConnected())
        throw DatabaseException(imStrings::imDBUINoConnection(), kErrorWithoutCode);
    return *imDB::imDBProps->myDB;
}

void SQLiteDialectBackend::Close()
{
    if (imDB::imDBProps && imDB::imDBProps->myDB)
        imDB::imDBProps->myDB->Close();
}

void SQLiteDialectBackend::ExecuteChecked(const QString& sql, const QVariantList& values)
{
    checked([&](Database& database) { database.ExecuteSQL(sql, values); });
}

Ref<RowSet> SQLiteDialectBackend::SelectChecked(const QString& sql, const QVariantList& values)
{
    return checked([&](Database& database) { return database.SelectSQL(sql, values); });
}

void SQLiteDialectBackend::AddRowChecked(const QString& table, const DatabaseRow& row)
{
    checked([&](Database& database) { database.AddRow(table, row); });
}

void SQLiteDialectBackend::BeginTransaction()
{
    checked(std::mem_fn(&Database::BeginTransaction));
}

void SQLiteDialectBackend::CommitTransaction()
{
    checked(std::mem_fn(&Database::CommitTransaction));
}

void SQLiteDialectBackend::RollbackTransaction()
{
    checked(std::mem_fn(&Database::RollbackTransaction));
}

Ref<RowSet> SQLiteDialectBackend::TablesChecked()
{
    return checked(std::mem_fn(&Database::Tables));
}

Ref<RowSet> SQLiteDialectBackend::TableColumnsChecked(const QString& table)
{
    return checked([&](Database& database) { return database.TableColumns(table); });
}

Ref<RowSet> SQLiteDialectBackend::TableIndexesChecked(const QString& table)
{
    return checked([&](Database& database) { return database.TableIndexes(table); });
}

void SQLiteDialectBackend::ExecuteSQL(const QString& sql, const QVariantList& values)
{
    plain([&] { ExecuteChecked(sql, values); });
}

Ref<RowSet> SQLiteDialectBackend::SelectSQL(const QString& sql, const QVariantList& values)
{
    return plain([&] { return SelectChecked(sql, values); });
}

Ref<PreparedSQLStatement> SQLiteDialectBackend::Prepare(const QString& sql)
{
    return plain([&] { return checked([&](Database& database) { return database.Prepare(sql); }); });
}

void SQLiteDialectBackend::AddRow(const QString& table, const DatabaseRow& row)
{
    plain([&] { AddRowChecked(table, row); });
}

void SQLiteDialectBackend::Begin()
{
    plain([this] { BeginTransaction(); });
}

void SQLiteDialectBackend::Commit()
{
    plain([this] { CommitTransaction(); });
}

void SQLiteDialectBackend::Rollback()
{
    plain([this] { RollbackTransaction(); });
}

Ref<RowSet> SQLiteDialectBackend::Tables()
{
    return plain([this] { return TablesChecked(); });
}

Ref<RowSet> SQLiteDialectBackend::TableColumns(const QString& table)
{
    return plain([&] { return TableColumnsChecked(table); });
}

Ref<RowSet> SQLiteDialectBackend::TableIndexes(const QString& table)
{
    return plain([&] { return TableIndexesChecked(table); });
}

qint64 SQLiteDialectBackend::LastInsertID(const QString&)
{
    return plain([this] { return connection().LastRowID(); });
}

QString SQLiteDialectBackend::SQLEscape(const QString& text) const
{
    return sql::escape(text);
}

// A bare literal is a number and goes unquoted, so it must be nothing else.
QString SQLiteDialectBackend::EditLiteral(const QString& value, const QString&, bool bare) const
{
    if (!bare)
        return sql::quote(value);
    static const QRegularExpression number(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)");
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return "NULL";
    if (!number.match(trimmed).hasMatch())
        throw DatabaseException("\"" + value + "\" is not a number.");
    return trimmed;
}

QString SQLiteDialectBackend::PrepareSearch(const QString& text) const
{
    return imDB::SafeSQLSearch(text);
}

QString SQLiteDialectBackend::SearchPredicate(const QString& column, const QString& preparedPattern) const
{
    return column + " Like '" + preparedPattern + "'";
}
