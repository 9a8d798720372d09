// Filing many records into one folder on a connection of its own, in one transaction, for a worker thread: the part
// that every backend shares. A backend says how its batch connection is opened and its transaction begun, and by which
// statements a part of the records is filed or taken out.
#pragma once

#include "core/db/backend.h"
#include "core/modules.h"

#include <functional>
#include <mutex>

class KeywordBatch : public IDBKeywordBatch {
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

    // Called on the worker before each part of the records that a batch files or takes out, while the batch is open
    // and nothing else waits for it, as by a test that holds a batch in its midst. Set it before the batch begins.
    std::function<void()> BeforeBatchPart;

protected:
    // A new connection to the session's database with its transaction begun; throws DatabaseException.
    virtual Ref<Database> openBatchConnection() = 0;
    // Takes what the batch's connection needs of the session's settings, while the session cannot end, and answers
    // what opens it then, after that: a login to a server may take as long as its time-out, for which the end of the
    // session does not wait. By default the connection is opened at once, as a file's is.
    virtual std::function<Ref<Database>()> batchConnectionOpener();
    // The prefix of the tables of the batch that begins.
    virtual QString batchPrefix() const;
    // Files the records, each a checked number, on the batch's connection, each once and none that is there already,
    // and gives how many were new; takes them out, and gives how many were there.
    virtual qint64 fileBatchPart(Database& batch, const ModuleInfo& module, const QString& prefix,
                                 const QString& folderId, const QStringList& recordIds) = 0;
    virtual qint64 removeBatchPart(Database& batch, const ModuleInfo& module, const QString& prefix,
                                   const QString& folderId, const QStringList& recordIds) = 0;
    // The batch's connection closes: what was made for it goes.
    virtual void batchEnds() {}
    // The batch's transaction has been committed, with the parts that it filed or took out in the folders of those
    // modules, by their codes, each once; the connection is still open. Throws nothing.
    virtual void batchCommitted(Database& /*batch*/, const QStringList& /*modules*/) {}
    // While the session is closed, no batch begins. It waits for a batch that is beginning, while it reads the
    // session's settings, but not for one that logs in, files or commits on its own connection: the end of a session
    // during the commit and the counts of a long filing would hold the window until they were done.
    void setBatchClosed(bool closed);

private:
    using Part = qint64 (KeywordBatch::*)(Database&, const ModuleInfo&, const QString&, const QString&,
                                          const QStringList&);
    // Files or takes out a part of the records, once the batch and the ids are checked.
    qint64 runPart(Part part, const QString& moduleCode, const QString& folderId, const QStringList& recordIds);
    // The module of the batch's statement, once the batch and the ids are checked.
    const ModuleInfo& checkedPart(const QString& moduleCode, const QString& folderId,
                                  const QStringList& recordIds) const;
    // Closes the connection after the commit or rollback, and after reading the numbers, if any are asked.
    void finish(bool commit, const QStringList& countStatements, QHash<QString, qint64>* counted,
                const std::function<void()>& committed = {});

    std::mutex m_batchMutex;
    // A batch begins on a worker, which must not read the settings of a session that is ending. Taken after the
    // batch's mutex, and alone by the session's end.
    std::mutex m_sessionMutex;
    bool m_isClosed = false;
    Ref<Database> m_batchConnection;
    QString m_batchPrefix;
    QStringList m_batchModules; // of the parts run since the batch began
};
