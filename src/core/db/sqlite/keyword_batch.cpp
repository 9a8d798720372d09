#include "core/db/sqlite/keyword_batch.h"

#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "platform/base/text.h"

#include <exception>

namespace {

void requireId(const QString& id)
{
    if (!text::isDigits(id))
        throw DatabaseException(id.isEmpty() ? imStrings::imDBUITagIDEmpty() : imStrings::imDBUITagIDInvalid());
}

} // namespace

void SQLiteDialectBatch::setBatchClosed(bool closed)
{
    const std::lock_guard lock(m_batchMutex);
    m_isClosed = closed;
}

void SQLiteDialectBatch::BeginKeywordBatch()
{
    const std::lock_guard lock(m_batchMutex);
    if (m_batchConnection)
        throw DatabaseException(imStrings::imDBUITagBatchAlreadyRunning());
    if (m_isClosed)
        throw DatabaseException(imStrings::imDBUITagBatchNotActive());
    m_batchConnection = openBatchConnection();
    m_batchPrefix = imDB::prefix();
}

bool SQLiteDialectBatch::AddKeywordBatch(const QString& moduleCode, const QString& folderId, const QString& recordId)
{
    const std::lock_guard lock(m_batchMutex);
    if (!m_batchConnection || !m_batchConnection->InTransaction())
        throw DatabaseException(imStrings::imDBUITagBatchNotActive());
    const ModuleInfo* module = moduleByCode(moduleCode);
    if (!module)
        throw DatabaseException(imStrings::imDBUITagModuleInvalid());
    requireId(folderId);
    requireId(recordId);

    const Statements& statements = statementsFor(*module);
    const QVariantList values{recordId.toLongLong(), folderId.toLongLong()};
    if (statements.test && !statements.test->SelectSQL(values)->AfterLastRow())
        return false;
    statements.insert->ExecuteSQL(values);
    return m_batchConnection->ChangedRowCount() > 0;
}

const SQLiteDialectBatch::Statements& SQLiteDialectBatch::statementsFor(const ModuleInfo& module)
{
    Statements& statements = m_batchStatements[module.module];
    if (statements.insert)
        return statements;
    const QString table = m_batchPrefix + "key_" + module.code;
    const QString filed = QString("%1_id=?1 AND key_id=?2").arg(module.code);
    const QString insert = QString("INSERT INTO %1 (%2_id,key_id) ").arg(table, module.code);
    if (testsBeforeInserting()) {
        statements.test = m_batchConnection->Prepare(QString("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(table, filed));
        statements.insert = m_batchConnection->Prepare(insert + "VALUES (?1,?2)");
    } else {
        statements.insert = m_batchConnection->Prepare(
            insert + QString("SELECT ?1,?2 WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE %2)").arg(table, filed));
    }
    return statements;
}

// What is not committed is rolled back before the connection closes, whether the commit failed or was not asked for;
// the connection closes either way, and a failure of the commit or the rollback then reaches the caller.
void SQLiteDialectBatch::FinishKeywordBatch(bool commit)
{
    const std::lock_guard lock(m_batchMutex);
    m_batchStatements = {};
    const Ref<Database> database = std::exchange(m_batchConnection, nullptr);
    if (!database)
        return;
    std::exception_ptr failure;
    try {
        if (database->InTransaction()) {
            if (commit)
                database->CommitTransaction();
            else
                database->RollbackTransaction();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    database->Close();
    if (failure)
        std::rethrow_exception(failure);
}
