// The transactions of a session, the key it made last and the escaping of its text.
#include "core/db/mysql/mysql_backend.h"

#include "core/texts/texts.h"
#include "platform/sql/mysql_database.h"
#include "platform/sql/quoting.h"

namespace {

// Drives the transactions of the session's one connection in two styles: the longer-named methods
// go through checked, while Begin, Commit and Rollback go through plainTransaction, which turns a
// DatabaseException into a Fail. Both set m_inTransaction after the server call has returned, and
// imBackup refuses to start while it is set. LastInsertID asks the same connection, because the
// server keeps the last key per session.
constexpr qint64 kFoundByBackend = -1;

} // namespace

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

// The plain transaction operations report through Fail, so an empty message gets the fallback text.
template <class Transition>
void imDB_MySQL::plainTransaction(Transition transition, std::optional<bool> inTransactionAfter)
{
    if (!Ready())
        return;
    try {
        transition(*m_connection);
        // Reached only if the call did not throw, so a failed commit leaves the flag as it was.
        // std::nullopt leaves it alone too.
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
    // LAST_INSERT_ID(0) makes the session remember 0, so LastInsertID cannot return the key of an
    // insert that was just undone.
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
    // After an error the session may still remember an older key, so 0 is returned instead.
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
