#include "core/db/sqlite/sqlite_backend.h"

#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"

namespace {

Ref<SQLiteDatabase> openFileOfSession()
{
    // Without a file the platform would open an empty database in memory, and lose all that is entered.
    if (!imDB::imDBProps->imDBFile)
        throw DatabaseException("No database file is chosen.", SQLiteDatabase::kCannotOpen);
    const auto database = makeRef<SQLiteDatabase>();
    database->DatabaseFile = imDB::imDBProps->imDBFile;
    database->EncryptionKey = imDB::imDBProps->EncryptionKey;
    database->Connect();
    return database;
}

// Two backups within one second are both kept.
FolderItem newBackupFile(const FolderItem& folder)
{
    const QString name = imDB::imDBProps->imDBFile.NameWithoutExtension() + "_bak_" + im::DateTimeString();
    FolderItem file = folder.Child(name + ".rsd");
    for (int number = 2; file.Exists(); ++number)
        file = folder.Child(name + "_" + QString::number(number) + ".rsd");
    return file;
}

void requireId(const QString& id)
{
    if (!text::isDigits(id))
        throw DatabaseException(id.isEmpty() ? imStrings::imDBUITagIDEmpty() : imStrings::imDBUITagIDInvalid());
}

} // namespace

imDB_SQLITE::imDB_SQLITE() : SQLiteDialectBackend("imDB_SQLITE")
{
    imDBProperties& properties = *imDB::imDBProps;
    properties.DataSource = properties.DatabaseName = properties.DBTypeName = {};
    properties.Host = properties.UserName = properties.Password = {};
    properties.Encryption = 0;
    properties.Port = -1;
}

bool imDB_SQLITE::Connect()
{
    clearError();
    imDB::imDBProps->myDB.reset();
    try {
        imDB::imDBProps->myDB = openFileOfSession();
        setClosed(false);
        return true;
    } catch (const DatabaseException& error) {
        recordError(error);
        return false;
    }
}

void imDB_SQLITE::Close()
{
    setClosed(true);
    SQLiteDialectBackend::Close();
}

void imDB_SQLITE::setClosed(bool closed)
{
    const std::lock_guard lock(m_batchMutex);
    m_isClosed = closed;
}

bool imDB_SQLITE::imBackup()
{
    const FolderItem folder = im::imGetDataFolderItem("backup");
    if (!folder.IsFolder())
        return failSchemaOperation("imBackup", "The backup folder is missing: " + folder.NativePath());
    try {
        const FolderItem backup = newBackupFile(folder);
        dynamic_cast<SQLiteDatabase&>(connection()).SaveSnapshot(backup);
        im::logEvent("[imDB_SQLITE.imBackup] Backup to: " + backup.NativePath());
        return true;
    } catch (const DatabaseException& error) {
        return failSchemaOperation("imBackup", error.Message);
    }
}

void imDB_SQLITE::BeginKeywordBatch()
{
    const std::lock_guard lock(m_batchMutex);
    if (m_batchConnection)
        throw DatabaseException(imStrings::imDBUITagBatchAlreadyRunning());
    if (m_isClosed)
        throw DatabaseException(imStrings::imDBUITagBatchNotActive());
    const auto database = openFileOfSession();
    // Writing pages out before the commit would lock the main thread's readers out for the rest of the batch.
    database->ExecuteSQL("PRAGMA cache_spill = OFF");
    // Waits for the write lock now. A transaction that has read first cannot wait for it, and would fail.
    database->ExecuteSQL("BEGIN IMMEDIATE");
    m_batchConnection = database;
    m_batchPrefix = imDB::prefix();
}

bool imDB_SQLITE::AddKeywordBatch(const QString& moduleCode, const QString& folderId, const QString& recordId)
{
    const std::lock_guard lock(m_batchMutex);
    if (!m_batchConnection || !m_batchConnection->InTransaction())
        throw DatabaseException(imStrings::imDBUITagBatchNotActive());
    const ModuleInfo* module = moduleByCode(moduleCode);
    if (!module)
        throw DatabaseException(imStrings::imDBUITagModuleInvalid());
    requireId(folderId);
    requireId(recordId);

    Ref<PreparedSQLStatement>& insert = m_batchInserts[module->module];
    if (!insert)
        insert = m_batchConnection->Prepare(QString("INSERT INTO %1 (%2_id,key_id) SELECT ?1,?2 "
                                                    "WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE %2_id=?1 AND key_id=?2)")
                                                .arg(m_batchPrefix + "key_" + module->code, module->code));
    insert->ExecuteSQL({recordId.toLongLong(), folderId.toLongLong()});
    return m_batchConnection->ChangedRowCount() > 0;
}

void imDB_SQLITE::FinishKeywordBatch(bool commit)
{
    const std::lock_guard lock(m_batchMutex);
    m_batchInserts = {};
    // Closing the connection rolls back what is not committed.
    const Ref<Database> database = std::exchange(m_batchConnection, nullptr);
    if (database && commit)
        database->CommitTransaction();
}
