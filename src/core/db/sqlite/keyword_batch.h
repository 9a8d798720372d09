// The statements of a folder's batch (KeywordBatch) in SQLite's dialect, which every backend of that dialect shares.
// A backend says how its batch connection is opened and its transaction begun.
#pragma once

#include "core/db/keyword_batch.h"

class SQLiteDialectBatch : public KeywordBatch {
public:
    // The records that one statement files at most: one value each and the folder's keep it within the 999 values that
    // a statement of an older engine takes.
    static constexpr qsizetype kRecordsPerStatement = 500;

protected:
    qint64 fileBatchPart(Database& batch, const ModuleInfo& module, const QString& prefix, const QString& folderId,
                         const QStringList& recordIds) override;
    qint64 removeBatchPart(Database& batch, const ModuleInfo& module, const QString& prefix, const QString& folderId,
                           const QStringList& recordIds) override;
    void batchEnds() override { m_batchInserts = {}; }

private:
    // The statement that files a number of records, made again for another number.
    struct Insert {
        qsizetype records = 0;
        Ref<PreparedSQLStatement> statement;
    };
    PreparedSQLStatement& insertFor(Database& batch, const ModuleInfo& module, const QString& prefix,
                                    qsizetype records);
    PerModule<Insert> m_batchInserts;
};
