// Filing many records into one folder on a connection of its own, in one transaction, for a worker thread: the part
// that every backend of SQLite's dialect shares. A backend says how its batch connection is opened and its transaction
// begun.
#pragma once

#include "core/db/backend.h"
#include "core/modules.h"

#include <mutex>

class SQLiteDialectBatch : public IDBKeywordBatch {
public:
    void BeginKeywordBatch() override;
    // False when the record is filed there already.
    bool AddKeywordBatch(const QString& moduleCode, const QString& folderId, const QString& recordId) override;
    void FinishKeywordBatch(bool commit) override;

protected:
    // A new connection to the session's database with its transaction begun; throws DatabaseException.
    virtual Ref<Database> openBatchConnection() = 0;
    // While the session is closed, no batch begins.
    void setBatchClosed(bool closed);
    // Whether a record is tested for its folder by a statement of its own before a plain insert. An insert that selects
    // what it inserts may write several rows, so the engine keeps a journal of each statement beside the transaction's,
    // a copy of every page it changes, which costs more than the test. A backend whose statements each cross the
    // network does both in one.
    virtual bool testsBeforeInserting() const { return true; }

private:
    std::mutex m_batchMutex;
    // A batch begins on a worker, which must not read the settings of a session that is ending.
    bool m_isClosed = false;
    Ref<Database> m_batchConnection;
    struct Statements {
        Ref<PreparedSQLStatement> test;
        Ref<PreparedSQLStatement> insert;
    };
    const Statements& statementsFor(const ModuleInfo& module);
    PerModule<Statements> m_batchStatements;
    QString m_batchPrefix;
};
