/*
 * Opens a transaction, or a savepoint inside an open one, and ends it by commit or rollback.
 * Guards share a count and a rollback request kept in the database, so they must end in reverse
 * order of their making. A commit that fails rolls back before it throws.
 */
#include "platform/sql/transaction.h"

#include "platform/base/exception.h"
#include "platform/base/thread.h"
#include "platform/sql/database.h"

Transaction::Transaction(Database& database) : m_database(database)
{
    awaitWorkBesideEvents();
    // Numbered by the guards already open: the second of two nested guards is guard_1, one inside
    // a plain transaction guard_0.
    if (database.InTransaction())
        m_savepoint = QString("SAVEPOINT guard_%1").arg(database.m_openGuards);
    database.ExecuteSQL(m_savepoint.isEmpty() ? database.beginWritingStatement() : m_savepoint);
    // Counted only once the statement has succeeded, since no destructor runs after a throw here.
    ++database.m_openGuards;
    m_outerRollbackRequested = std::exchange(database.m_rollbackRequested, false);
}

Transaction::~Transaction()
{
    rollback();
}

void Transaction::commit()
{
    awaitWorkBesideEvents();
    if (!m_open)
        throw DatabaseException("cannot commit - the transaction has already ended", 1);
    try {
        if (m_database.m_rollbackRequested)
            throw DatabaseException("The transaction was rolled back after an earlier error.", 1);
        m_database.ExecuteSQL(m_savepoint.isEmpty() ? QString("COMMIT") : QString("RELEASE " + m_savepoint));
    } catch (...) {
        rollback();
        throw;
    }
    finish();
}

bool Transaction::rollback() noexcept
{
    awaitWorkBesideEvents();
    if (!m_open)
        return m_rollbackError.isEmpty();
    // Comes before the undoing, so that a failure below counts enclosing guards only and its
    // request is not overwritten.
    finish();
    if (!m_database.InTransaction())
        return true;
    const auto undo = [this](const QString& sql) {
        if (m_database.BeforeRollback)
            m_database.BeforeRollback(sql);
        m_database.run(sql, {}, {});
    };
    try {
        if (m_savepoint.isEmpty()) {
            undo("ROLLBACK");
        } else {
            undo("ROLLBACK TO " + m_savepoint);
            // ROLLBACK TO leaves the savepoint itself open.
            undo("RELEASE " + m_savepoint);
        }
    } catch (const DatabaseException& error) {
        m_rollbackError = error.Message;
        // What could not be undone here must not be stored by an enclosing guard.
        m_database.m_rollbackRequested = m_database.m_openGuards > 0;
        return false;
    }
    return true;
}

void Transaction::finish()
{
    m_open = false;
    --m_database.m_openGuards;
    m_database.m_rollbackRequested = m_outerRollbackRequested;
}
