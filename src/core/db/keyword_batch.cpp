/*
 * Runs one batch of filing or removing records on a separate connection, from begin through any
 * number of parts to finish. Backends supply the connection and the statements; the code here
 * checks the input, keeps the state and decides between commit and rollback. m_batchMutex guards
 * the batch's connection, prefix and module list, while m_sessionMutex covers only the closed flag
 * and the reading of the session's settings. Where both are needed, the batch's mutex is taken
 * first.
 */
#include "core/db/keyword_batch.h"

#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "platform/base/text.h"

#include <exception>
#include <utility>

namespace {

// Folder and record ids must pass this before a backend gets them for its statements. A refused
// empty id has its own message.
void requireId(const QString& id)
{
    if (!text::isDigits(id))
        throw DatabaseException(id.isEmpty() ? imStrings::imDBUITagIDEmpty() : imStrings::imDBUITagIDInvalid());
}

} // namespace

// Takes only the session's mutex, so the end of a session does not wait for a running part or
// commit, which hold the other one.
void KeywordBatch::setBatchClosed(bool closed)
{
    const std::lock_guard lock(m_sessionMutex);
    m_isClosed = closed;
}

QString KeywordBatch::batchPrefix() const
{
    return imDB::prefix();
}

void KeywordBatch::BeginKeywordBatch()
{
    const std::lock_guard lock(m_batchMutex);
    if (m_batchConnection)
        throw DatabaseException(imStrings::imDBUITagBatchAlreadyRunning());
    std::function<Ref<Database>()> open;
    QString prefix;
    {
        // This inner block ends before the login. Closed flag, settings and prefix are read under
        // one lock, so they belong to the same open session.
        const std::lock_guard session(m_sessionMutex);
        if (m_isClosed)
            throw DatabaseException(imStrings::imDBUITagBatchNotActive());
        open = batchConnectionOpener();
        prefix = batchPrefix();
    }
    // If opening throws, m_batchConnection is still null and another batch can be begun. The
    // batch's mutex stays held, so parts and a finish wait for the login.
    m_batchConnection = open();
    m_batchPrefix = prefix;
    m_batchModules.clear();
}

std::function<Ref<Database>()> KeywordBatch::batchConnectionOpener()
{
    // Opens at once, while BeginKeywordBatch still holds the session's mutex, and the lambda
    // merely hands the connection over. A backend with a slow login overrides this.
    return [connection = openBatchConnection()] { return connection; };
}

bool KeywordBatch::AddKeywordBatch(const QString& moduleCode, const QString& folderId, const QString& recordId)
{
    // A list of one id gives 1 when it was new and 0 when it was there already, hence the
    // comparison.
    return AddKeywordBatchRecords(moduleCode, folderId, QStringList{recordId}) > 0;
}

qint64 KeywordBatch::AddKeywordBatchRecords(const QString& moduleCode, const QString& folderId,
                                            const QStringList& recordIds)
{
    return runPart(&KeywordBatch::fileBatchPart, moduleCode, folderId, recordIds);
}

qint64 KeywordBatch::RemoveKeywordBatchRecords(const QString& moduleCode, const QString& folderId,
                                               const QStringList& recordIds)
{
    return runPart(&KeywordBatch::removeBatchPart, moduleCode, folderId, recordIds);
}

qint64 KeywordBatch::runPart(Part part, const QString& moduleCode, const QString& folderId,
                             const QStringList& recordIds)
{
    // Called before the lock is taken, so a callback that blocks does not keep FinishKeywordBatch
    // from running.
    if (BeforeBatchPart)
        BeforeBatchPart();
    const std::lock_guard lock(m_batchMutex);
    const ModuleInfo& module = checkedPart(moduleCode, folderId, recordIds);
    // Noted before the part runs, so a module counts as touched even when the part changes
    // nothing. Two parts for the same module leave one entry.
    if (!m_batchModules.contains(module.code))
        m_batchModules << module.code;
    return (this->*part)(*m_batchConnection, module, m_batchPrefix, folderId, recordIds);
}

// Reads m_batchConnection without locking, so the caller must hold m_batchMutex. All ids are
// checked before the first statement, so one bad id stops the whole part with nothing filed.
const ModuleInfo& KeywordBatch::checkedPart(const QString& moduleCode, const QString& folderId,
                                            const QStringList& recordIds) const
{
    if (!m_batchConnection || !m_batchConnection->InTransaction())
        throw DatabaseException(imStrings::imDBUITagBatchNotActive());
    const ModuleInfo* module = moduleByCode(moduleCode);
    if (!module)
        throw DatabaseException(imStrings::imDBUITagModuleInvalid());
    requireId(folderId);
    for (const QString& id : recordIds)
        requireId(id);
    return *module;
}

// What is not committed is rolled back before the connection closes, whether the commit failed or was not asked for;
// the connection closes either way, and a failure of the commit or the rollback then reaches the caller.
void KeywordBatch::FinishKeywordBatch(bool commit)
{
    finish(commit, {}, nullptr);
}

// The statements read what is committed, outside any transaction, and so keep no writer waiting.
QHash<QString, qint64> KeywordBatch::FinishKeywordBatchCounting(const QStringList& countStatements,
                                                                const std::function<void()>& committed)
{
    QHash<QString, qint64> counted;
    finish(true, countStatements, &counted, committed);
    return counted;
}

void KeywordBatch::finish(bool commit, const QStringList& countStatements, QHash<QString, qint64>* counted,
                          const std::function<void()>& committed)
{
    const std::lock_guard lock(m_batchMutex);
    batchEnds();
    // The member is emptied first, so whatever fails below, a new batch can begin. A second finish
    // finds null and returns without committing or counting.
    const Ref<Database> database = std::exchange(m_batchConnection, nullptr);
    if (!database)
        return;
    std::exception_ptr failure;
    try {
        if (database->InTransaction()) {
            if (commit) {
                database->CommitTransaction();
                batchCommitted(*database, std::exchange(m_batchModules, {}));
            } else {
                database->RollbackTransaction();
            }
        }
    } catch (...) {
        // The exception is held back so that the connection is closed first; it is thrown again at
        // the end.
        failure = std::current_exception();
    }
    if (!failure && counted) {
        // Runs before the counts, so the caller hears of the commit without waiting for them.
        if (committed)
            committed();
        for (const QString& statement : countStatements) {
            // A statement that fails gets no entry in the hash, and the rest are still counted.
            // Results are keyed by the statement's text, so the same text given twice yields one
            // entry.
            try {
                (*counted)[statement] = database->SelectValue(statement).IntegerValue();
            } catch (const DatabaseException&) {
                // Counted again where it is shown, where a failure is logged.
            }
        }
    }
    database->Close();
    if (failure)
        std::rethrow_exception(failure);
}
