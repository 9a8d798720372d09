#include "core/db/sqlite/keyword_batch.h"

#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "platform/base/text.h"

#include <algorithm>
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
    const std::lock_guard lock(m_sessionMutex);
    m_isClosed = closed;
}

void SQLiteDialectBatch::BeginKeywordBatch()
{
    const std::lock_guard lock(m_batchMutex);
    if (m_batchConnection)
        throw DatabaseException(imStrings::imDBUITagBatchAlreadyRunning());
    const std::lock_guard session(m_sessionMutex);
    if (m_isClosed)
        throw DatabaseException(imStrings::imDBUITagBatchNotActive());
    m_batchConnection = openBatchConnection();
    m_batchPrefix = imDB::prefix();
}

bool SQLiteDialectBatch::AddKeywordBatch(const QString& moduleCode, const QString& folderId, const QString& recordId)
{
    return AddKeywordBatchRecords(moduleCode, folderId, QStringList{recordId}) > 0;
}

// Each statement files a part of the records, those not in the folder yet, each once. A statement that may write many
// rows costs the engine a journal of its own beside the transaction's, which a part of many records shares, as it
// shares the statement's trip to a server.
qint64 SQLiteDialectBatch::AddKeywordBatchRecords(const QString& moduleCode, const QString& folderId,
                                                  const QStringList& recordIds)
{
    if (BeforeBatchPart)
        BeforeBatchPart();
    const std::lock_guard lock(m_batchMutex);
    const ModuleInfo* module = &checked(moduleCode, folderId, recordIds);
    qint64 filed = 0;
    QVariantList values;
    for (qsizetype first = 0; first < recordIds.size(); first += kRecordsPerStatement) {
        const qsizetype records = std::min(kRecordsPerStatement, recordIds.size() - first);
        values.clear();
        values.reserve(records + 1);
        values << folderId.toLongLong();
        for (qsizetype i = first; i < first + records; ++i)
            values << recordIds[i].toLongLong();
        insertFor(*module, records).ExecuteSQL(values);
        filed += m_batchConnection->ChangedRowCount();
    }
    return filed;
}

qint64 SQLiteDialectBatch::RemoveKeywordBatchRecords(const QString& moduleCode, const QString& folderId,
                                                     const QStringList& recordIds)
{
    if (BeforeBatchPart)
        BeforeBatchPart();
    const std::lock_guard lock(m_batchMutex);
    const ModuleInfo& module = checked(moduleCode, folderId, recordIds);
    qint64 removed = 0;
    for (qsizetype first = 0; first < recordIds.size(); first += kRecordsPerStatement) {
        // The ids are checked digits.
        m_batchConnection->ExecuteSQL(
            QString("DELETE FROM %1key_%2 WHERE key_id = ? AND %2_id IN (%3)")
                .arg(m_batchPrefix, module.code, recordIds.mid(first, kRecordsPerStatement).join(u',')),
            {folderId.toLongLong()});
        removed += m_batchConnection->ChangedRowCount();
    }
    return removed;
}

const ModuleInfo& SQLiteDialectBatch::checked(const QString& moduleCode, const QString& folderId,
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

PreparedSQLStatement& SQLiteDialectBatch::insertFor(const ModuleInfo& module, qsizetype records)
{
    Insert& insert = m_batchInserts[module.module];
    if (insert.records == records)
        return *insert.statement;
    const QString table = m_batchPrefix + "key_" + module.code;
    QString ids;
    ids.reserve(records * 8);
    for (qsizetype i = 0; i < records; ++i)
        ids += QString(i ? ",(?%1)" : "(?%1)").arg(i + 2);
    // The test reads the table that the statement writes, so the engine reads the whole part before it files any of
    // it: DISTINCT files a record named twice in a part once. The ids are named by a common table, since the engine of
    // encrypted files names no column of a bare VALUES.
    insert.statement = m_batchConnection->Prepare(
        QString("INSERT INTO %1 (%2_id,key_id) WITH filed(id) AS (VALUES %3) SELECT DISTINCT id, ?1 FROM filed WHERE "
                "NOT EXISTS (SELECT 1 FROM %1 WHERE %2_id=filed.id AND key_id=?1)")
            .arg(table, module.code, ids));
    insert.records = records;
    return *insert.statement;
}

// What is not committed is rolled back before the connection closes, whether the commit failed or was not asked for;
// the connection closes either way, and a failure of the commit or the rollback then reaches the caller.
void SQLiteDialectBatch::FinishKeywordBatch(bool commit)
{
    finish(commit, {}, nullptr);
}

// The statements read what is committed, outside any transaction, and so keep no writer waiting.
QHash<QString, qint64> SQLiteDialectBatch::FinishKeywordBatchCounting(const QStringList& countStatements,
                                                                      const std::function<void()>& committed)
{
    QHash<QString, qint64> counted;
    finish(true, countStatements, &counted, committed);
    return counted;
}

void SQLiteDialectBatch::finish(bool commit, const QStringList& countStatements, QHash<QString, qint64>* counted,
                                const std::function<void()>& committed)
{
    const std::lock_guard lock(m_batchMutex);
    m_batchInserts = {};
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
    if (!failure && counted) {
        if (committed)
            committed();
        for (const QString& statement : countStatements) {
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
