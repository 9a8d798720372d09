/*
 * Runs database statements in a checked form, which records a failure and throws it, and a plain
 * form, which wraps the checked one and gives an empty result instead. Reads pass through read(),
 * which may repeat them once on a session opened anew; writes and Prepare pass through checked()
 * alone and run once. Both forms share one error state, which tells a plain caller a failure from
 * an empty answer.
 */
#include "core/db/statement_backend.h"

#include "core/util/logging.h"

#include <functional>

bool reopenedAfterADrop(Database& connection, const DatabaseException& error)
{
    if (connection.StoppedAnswering())
        return false;
    try {
        if (!connection.ReopenDroppedSession(error))
            return false;
    } catch (const DatabaseException& failure) {
        im::logError("[imDB.reopenedAfterADrop] The session could not be opened anew: " + failure.Message);
        // False makes readOnALiveSession throw the statement's own error, already recorded, and
        // not that of the failed login.
        return false;
    }
    im::logEvent("[imDB.reopenedAfterADrop] The session that the server dropped was opened anew after: " +
                 error.Message);
    return true;
}

void StatementBackend::ExecuteChecked(const QString& sql, const QVariantList& values)
{
    // Not repeated after a drop: the server may have carried the statement out before the session
    // went, and a second run could write twice.
    checked([&](Database& database) { database.ExecuteSQL(sql, values); });
}

Ref<RowSet> StatementBackend::SelectChecked(const QString& sql, const QVariantList& values)
{
    // A second try clears the error that the first recorded, so a read that succeeds then leaves
    // none.
    return read([&](Database& database) { return database.SelectSQL(sql, values); });
}

void StatementBackend::AddRowChecked(const QString& table, const DatabaseRow& row)
{
    checked([&](Database& database) { database.AddRow(table, row); });
}

Ref<RowSet> StatementBackend::TablesChecked()
{
    return read(std::mem_fn(&Database::Tables));
}

Ref<RowSet> StatementBackend::TableColumnsChecked(const QString& table)
{
    return read([&](Database& database) { return database.TableColumns(table); });
}

Ref<RowSet> StatementBackend::TableIndexesChecked(const QString& table)
{
    return read([&](Database& database) { return database.TableIndexes(table); });
}

Ref<RowSet> StatementBackend::SelectDistinctValuesChecked(const QString& table, const QString& column)
{
    return read([&](Database& database) { return database.SelectDistinctValues(table, column); });
}

void StatementBackend::ExecuteSQL(const QString& sql, const QVariantList& values)
{
    plain([&] { ExecuteChecked(sql, values); });
}

Ref<RowSet> StatementBackend::SelectSQL(const QString& sql, const QVariantList& values)
{
    return plain([&] { return SelectChecked(sql, values); });
}

Ref<PreparedSQLStatement> StatementBackend::Prepare(const QString& sql)
{
    // Without a checked twin, it nests both wrappers here; a failure gives an empty Ref, to be
    // tested before use.
    return plain([&] { return checked([&](Database& database) { return database.Prepare(sql); }); });
}

void StatementBackend::AddRow(const QString& table, const DatabaseRow& row)
{
    plain([&] { AddRowChecked(table, row); });
}

Ref<RowSet> StatementBackend::Tables()
{
    return plain([this] { return TablesChecked(); });
}

Ref<RowSet> StatementBackend::TableColumns(const QString& table)
{
    return plain([&] { return TableColumnsChecked(table); });
}

Ref<RowSet> StatementBackend::TableIndexes(const QString& table)
{
    return plain([&] { return TableIndexesChecked(table); });
}
