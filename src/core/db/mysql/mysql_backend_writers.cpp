// Records written the way the server needs them: identifiers are tested before they reach SQL, an insert gives its new
// identifier, an update tells a record that is gone, and a folder takes many records in one statement.
#include "core/db/mysql/mysql_backend.h"

#include "core/texts/texts.h"
#include "platform/sql/mysql_database.h"

#include <algorithm>
#include <utility>

namespace {

// Builds the SQL that writes single records and folder memberships, and turns each outcome into a
// key, a count or a Fail. Names pass through SchemaName and ids through ValidRecordID before they
// are joined into a statement unquoted. AddKeyword works on the session's own connection; the
// batch methods do the same work on a second connection with its own transaction.
constexpr qint64 kFoundByBackend = -1;
constexpr qsizetype kLongestRecordID = 19;

} // namespace

// Accepts the digits 0 to 9 only, at most 19 of them, and at least one that is not zero: "42" and
// "007" pass, while "", "0", "-5" and "4 2" fail.
bool imDB_MySQL::ValidRecordID(const QString& id) const
{
    if (id.isEmpty() || id.size() > kLongestRecordID)
        return false;
    const bool digitsOnly = std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return digitsOnly && std::any_of(id.begin(), id.end(), [](QChar c) { return c != u'0'; });
}

qint64 imDB_MySQL::InsertChecked(const QString& sql, const QString& table)
{
    ExecuteSQL(sql);
    if (Error())
        return 0;
    // The session keeps its last key across a commit, so LastInsertID can still read it
    // afterwards.
    Commit();
    if (Error())
        return 0;
    return LastInsertID(table);
}

bool imDB_MySQL::UpdateRecord(const QString& sql, const QString& table, const QString& id)
{
    if (!Ready())
        return false;
    const QString quoted = SchemaName(SchemaPrefix() + table);
    // Both tests come before the caller's statement, so a bad name or id changes nothing on the
    // server.
    if (quoted.isEmpty() || !ValidRecordID(id))
        return Fail(kFoundByBackend, imStrings::imDBUIRecordIDInvalid());
    try {
        m_connection->ExecuteSQL(sql);
        // The record is looked up because a changed-row count would not do: by default MySQL
        // reports 0 for an update that sets the values a row already has.
        if (m_connection->SelectSQL("SELECT id FROM " + quoted + " WHERE id=" + id)->RowCount() == 0)
            return Fail(kFoundByBackend, imStrings::imDBUIRecordMissing());
    } catch (const DatabaseException& error) {
        return Fail(error.ErrorNumber, error.Message);
    }
    Commit();
    return !Error();
}

namespace {

// Files the records, each a checked number, with one statement: one that is in the folder already stays as it is and
// is not counted.
qint64 fileInFolder(Database& database, const QString& table, const QString& column, const QString& folderId,
                    const QStringList& recordIds)
{
    if (recordIds.isEmpty())
        return 0;
    QStringList rows;
    rows.reserve(recordIds.size());
    for (const QString& id : recordIds)
        rows << u'(' + id + u',' + folderId + u')';
    // Ids 12 and 13 for folder 5 give VALUES (12,5),(13,5). The assignment of key_id to itself
    // turns a duplicate into a row that does not change, instead of an error that would stop the
    // statement.
    database.ExecuteSQL("INSERT INTO " + table + " (" + column + ",key_id) VALUES " + rows.join(u',') +
                        " ON DUPLICATE KEY UPDATE key_id=key_id");
    // ROW_COUNT() speaks of the statement just before it on the same connection, so nothing may
    // come between the two. With three ids, one of them already filed, it gives 2.
    return database.SelectValue("SELECT ROW_COUNT()").IntegerValue();
}

} // namespace

qint64 imDB_MySQL::AddKeyword(const QString& moduleCode, const QString& folderId, const QStringList& recordIds)
{
    if (recordIds.isEmpty() || !ValidRecordID(folderId))
        return 0;
    const QString table = SchemaName(SchemaPrefix() + "key_" + moduleCode);
    const QString column = SchemaName(moduleCode + "_id");
    if (table.isEmpty() || column.isEmpty())
        return 0;
    // One bad id rejects the whole list, so a list is never filed in part because of its ids.
    if (!std::ranges::all_of(recordIds, [this](const QString& id) { return ValidRecordID(id); }))
        return 0;
    return fileInFolder(APIConnection(), table, column, folderId, recordIds);
}

Ref<Database> imDB_MySQL::openBatchConnection()
{
    return batchConnectionOpener()();
}

// Settings are tested when the opener is made, not when it is called. The function captures the
// settings and the prefix rather than this object, and each call opens a session of its own.
std::function<Ref<Database>()> imDB_MySQL::batchConnectionOpener()
{
    if (!m_settings)
        throw DatabaseException(imStrings::imDBUITagBatchNotActive());
    return [settings = secondSessionSettings(), prefix = SchemaPrefix()] {
        imDB_MySQL session;
        session.TablePrefix = prefix;
        if (!session.OpenSession(settings))
            throw DatabaseException(session.ErrorMessage(), session.ErrorCode());
        // The connection outlives the object that opened it, which would close it.
        Ref<Database> batch = std::exchange(session.m_connection, nullptr);
        // The connection is handed out with its transaction open. Neither fileBatchPart nor
        // removeBatchPart commits, so ending it is left to the caller.
        batch->BeginTransaction();
        return batch;
    };
}

// Expects ids that were already checked, since they are joined into the statement as they are.
qint64 imDB_MySQL::fileBatchPart(Database& batch, const ModuleInfo& module, const QString& prefix,
                                 const QString& folderId, const QStringList& recordIds)
{
    return fileInFolder(batch, SchemaName(prefix + "key_" + module.code), SchemaName(module.code + "_id"), folderId,
                        recordIds);
}

qint64 imDB_MySQL::removeBatchPart(Database& batch, const ModuleInfo& module, const QString& prefix,
                                   const QString& folderId, const QStringList& recordIds)
{
    // An empty list would give IN (), which MySQL rejects as a syntax error.
    if (recordIds.isEmpty())
        return 0;
    // The ids are checked digits.
    batch.ExecuteSQL("DELETE FROM " + SchemaName(prefix + "key_" + module.code) + " WHERE key_id=" + folderId +
                     " AND " + SchemaName(module.code + "_id") + " IN (" + recordIds.join(u',') + ")");
    return batch.ChangedRowCount();
}
