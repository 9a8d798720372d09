// The plain and the checked form of the statements, written once for the backends that reach their database through
// connection() and keep one error state.
#pragma once

#include "core/db/backend.h"

// Where `error` came of a session that the server dropped, as its restart does, and the server takes a new login: opens
// it with the same login and set-up, logs it, and is true. False where the session still answers, within a guard, for
// a server found silent, and where the server takes no login yet, which is logged.
bool reopenedAfterADrop(Database& connection, const DatabaseException& error);
// Gives what `read`, a statement of `connection` that only reads, gives: where the server had dropped the session, as
// its restart does while nothing is being done, it is read once more on a session opened anew, where every later
// statement would fail on the dropped one. Within a guard the session is not opened anew: what the guard holds went
// with it.
template <class Read>
auto readOnALiveSession(Database& connection, Read read)
{
    try {
        return read();
    } catch (const DatabaseException& error) {
        if (!reopenedAfterADrop(connection, error))
            throw;
    }
    return read();
}

class StatementBackend : public imDBInterface {
public:
    void ExecuteSQL(const QString& sql, const QVariantList& values = {}) override;
    Ref<RowSet> SelectSQL(const QString& sql, const QVariantList& values = {}) override;
    Ref<PreparedSQLStatement> Prepare(const QString& sql) override;
    void AddRow(const QString& table, const DatabaseRow& row) override;
    Ref<RowSet> Tables() override;
    Ref<RowSet> TableColumns(const QString& table) override;
    Ref<RowSet> TableIndexes(const QString& table) override;

    void ExecuteChecked(const QString& sql, const QVariantList& values = {}) override;
    Ref<RowSet> SelectChecked(const QString& sql, const QVariantList& values = {}) override;
    void AddRowChecked(const QString& table, const DatabaseRow& row) override;
    Ref<RowSet> TablesChecked() override;
    Ref<RowSet> TableColumnsChecked(const QString& table) override;
    Ref<RowSet> TableIndexesChecked(const QString& table) override;
    Ref<RowSet> SelectDistinctValuesChecked(const QString& table, const QString& column) override;

protected:
    // The error state that every statement clears first and that a failure fills.
    virtual void clearError() = 0;
    virtual void recordError(const DatabaseException& error) = 0;

    // Runs `statement` on connection() as a checked statement: a failure is recorded, then thrown.
    template <class Statement>
    auto checked(Statement statement)
    {
        clearError();
        try {
            return statement(connection());
        } catch (const DatabaseException& error) {
            recordError(error);
            throw;
        }
    }

    // As checked, for a statement that only reads: readOnALiveSession.
    template <class Statement>
    auto read(Statement statement)
    {
        return readOnALiveSession(connection(), [&] { return checked(statement); });
    }

    // Runs a checked statement as a plain one, which has recorded its failure by the time that it throws.
    template <class Statement>
    static auto plain(Statement statement)
    {
        try {
            return statement();
        } catch (const DatabaseException&) {
            return decltype(statement())();
        }
    }
};
