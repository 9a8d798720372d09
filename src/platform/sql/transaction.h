// Makes the statements of a scope one change: all of them are kept by commit(), none if the scope is left without it.
#pragma once

#include <QString>

class Database;

// Guards nest. Inside another guard or an open transaction this one is a savepoint: leaving it undoes only its own
// statements, and what it commits is stored when the outermost one commits.
class Transaction {
public:
    // Throws DatabaseException. The database must outlive the guard.
    explicit Transaction(Database& database);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    // Throws DatabaseException, after rolling back.
    void commit();
    // Does nothing once the guard has committed or rolled back. False when this guard's rollback failed, also the one
    // that commit() made: the database's message is then rollbackError().
    bool rollback() noexcept;
    const QString& rollbackError() const { return m_rollbackError; }

private:
    void finish();

    Database& m_database;
    QString m_savepoint; // Empty for the guard that began the transaction.
    bool m_outerRollbackRequested = false;
    bool m_open = true;
    QString m_rollbackError;
};
