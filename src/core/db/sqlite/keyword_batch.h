// Filing many records into one folder on a connection of its own, in one transaction, for a worker thread: the part
// that every backend of SQLite's dialect shares. A backend says how its batch connection is opened and its transaction
// begun.
#pragma once

#include "core/db/backend.h"
#include "core/modules.h"

#include <functional>
#include <mutex>

class SQLiteDialectBatch : public IDBKeywordBatch {
public:
    void BeginKeywordBatch() override;
    // False when the record is filed there already.
    bool AddKeywordBatch(const QString& moduleCode, const QString& folderId, const QString& recordId) override;
    qint64 AddKeywordBatchRecords(const QString& moduleCode, const QString& folderId,
                                  const QStringList& recordIds) override;
    qint64 RemoveKeywordBatchRecords(const QString& moduleCode, const QString& folderId,
                                     const QStringList& recordIds) override;
    void FinishKeywordBatch(bool commit) override;
    QHash<QString, qint64> FinishKeywordBatchCounting(const QStringList& countStatements,
                                                      const std::function<void()>& committed = {}) override;

    // The records that one statement files at most: one value each and the folder's keep it within the 999 values that
    // a statement of an older engine takes.
    static constexpr qsizetype kRecordsPerStatement = 500;

    // Called on the worker before each part of the records that a batch files or takes out, while the batch is open
    // and nothing else waits for it, as by a test that holds a batch in its midst. Set it before the batch begins.
    std::function<void()> BeforeBatchPart;

protected:
    // A new connection to the session's database with its transaction begun; throws DatabaseException.
    virtual Ref<Database> openBatchConnection() = 0;
    // While the session is closed, no batch begins. It waits for a batch that is beginning, which reads the session's
    // settings, but not for one that files or commits on its own connection: the end of a session during the commit
    // and the counts of a long filing would hold the window until they were done.
    void setBatchClosed(bool closed);

private:
    // The module of the batch's statement, once the batch and the ids are checked.
    const ModuleInfo& checked(const QString& moduleCode, const QString& folderId, const QStringList& recordIds) const;
    // Closes the connection after the commit or rollback, and after reading the numbers, if any are asked.
    void finish(bool commit, const QStringList& countStatements, QHash<QString, qint64>* counted,
                const std::function<void()>& committed = {});

    std::mutex m_batchMutex;
    // A batch begins on a worker, which must not read the settings of a session that is ending. Taken after the
    // batch's mutex, and alone by the session's end.
    std::mutex m_sessionMutex;
    bool m_isClosed = false;
    Ref<Database> m_batchConnection;
    // The statement that files a number of records, made again for another number.
    struct Insert {
        qsizetype records = 0;
        Ref<PreparedSQLStatement> statement;
    };
    PreparedSQLStatement& insertFor(const ModuleInfo& module, qsizetype records);
    PerModule<Insert> m_batchInserts;
    QString m_batchPrefix;
};
