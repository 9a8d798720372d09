#include "core/db/sqlite/keyword_batch.h"

#include <algorithm>

// Each statement files a part of the records, those not in the folder yet, each once. A statement that may write many
// rows costs the engine a journal of its own beside the transaction's, which a part of many records shares, as it
// shares the statement's trip to a server.
qint64 SQLiteDialectBatch::fileBatchPart(Database& batch, const ModuleInfo& module, const QString& prefix,
                                         const QString& folderId, const QStringList& recordIds)
{
    qint64 filed = 0;
    QVariantList values;
    for (qsizetype first = 0; first < recordIds.size(); first += kRecordsPerStatement) {
        const qsizetype records = std::min(kRecordsPerStatement, recordIds.size() - first);
        values.clear();
        values.reserve(records + 1);
        values << folderId.toLongLong();
        for (qsizetype i = first; i < first + records; ++i)
            values << recordIds[i].toLongLong();
        insertFor(batch, module, prefix, records).ExecuteSQL(values);
        filed += batch.ChangedRowCount();
    }
    return filed;
}

qint64 SQLiteDialectBatch::removeBatchPart(Database& batch, const ModuleInfo& module, const QString& prefix,
                                           const QString& folderId, const QStringList& recordIds)
{
    qint64 removed = 0;
    for (qsizetype first = 0; first < recordIds.size(); first += kRecordsPerStatement) {
        // The ids are checked digits.
        batch.ExecuteSQL(QString("DELETE FROM %1key_%2 WHERE key_id = ? AND %2_id IN (%3)")
                             .arg(prefix, module.code, recordIds.mid(first, kRecordsPerStatement).join(u',')),
                         {folderId.toLongLong()});
        removed += batch.ChangedRowCount();
    }
    return removed;
}

PreparedSQLStatement& SQLiteDialectBatch::insertFor(Database& batch, const ModuleInfo& module, const QString& prefix,
                                                    qsizetype records)
{
    Insert& insert = m_batchInserts[module.module];
    if (insert.records == records)
        return *insert.statement;
    const QString table = prefix + "key_" + module.code;
    QString ids;
    ids.reserve(records * 8);
    for (qsizetype i = 0; i < records; ++i)
        ids += QString(i ? ",(?%1)" : "(?%1)").arg(i + 2);
    // The test reads the table that the statement writes, so the engine reads the whole part before it files any of
    // it: DISTINCT files a record named twice in a part once. The ids are named by a common table, since the engine of
    // encrypted files names no column of a bare VALUES.
    insert.statement = batch.Prepare(
        QString("INSERT INTO %1 (%2_id,key_id) WITH filed(id) AS (VALUES %3) SELECT DISTINCT id, ?1 FROM filed WHERE "
                "NOT EXISTS (SELECT 1 FROM %1 WHERE %2_id=filed.id AND key_id=?1)")
            .arg(table, module.code, ids));
    insert.records = records;
    return *insert.statement;
}
