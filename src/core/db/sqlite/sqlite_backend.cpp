#include "core/db/sqlite/sqlite_backend.h"

#include "core/db/schema/schema.h"
#include "core/db/schema/search_index.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/util/im.h"
#include "core/util/logging.h"
#include "platform/sql/sqlite_database.h"

namespace {

Ref<SQLiteDatabase> openFileOfSession()
{
    // Without a file the platform would open an empty database in memory, and lose all that is entered.
    if (!imDB::imDBProps->imDBFile)
        throw DatabaseException("No database file is chosen.", SQLiteDatabase::kCannotOpen);
    // A key that the file no longer has, as one remembered from before the file was decrypted, is let go: the file
    // opens as it is, and the key is not remembered again. A file that is not plain still needs its key.
    imDBProperties& properties = *imDB::imDBProps;
    if (!properties.EncryptionKey.isEmpty() && SQLiteDatabase::IsPlainFile(properties.imDBFile))
        properties.EncryptionKey = properties.Password = {};
    const auto database = makeRef<SQLiteDatabase>();
    database->DatabaseFile = properties.imDBFile;
    database->EncryptionKey = properties.EncryptionKey;
    // The session's connections, the window's and its filings', and their writers behind the window.
    database->CountsOwnCommits = true;
    database->ReadsOnlyInAFolderThatMayNotBeWritten = true;
    // Indexes made behind the window that nobody waits for, as a kept sort's: where one fails, as on a full disk, the
    // list is whole without it, and the log says why it is missing.
    database->WorkInBackgroundFailed = [](const DatabaseException& failure) {
        im::logError("[imDB_SQLITE.ExecuteInBackground] The work behind the window was rolled back: " +
                     failure.Message);
    };
    database->Connect();
    imDB::searchIndexFileOpened(*database);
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
        setBatchClosed(false);
        return true;
    } catch (const DatabaseException& error) {
        recordError(error);
        return false;
    }
}

imPermissions::level imDB_SQLITE::imPermissionLevel()
{
    const imDBProperties* properties = imDB::imDBProps.get();
    const bool readOnly = properties && properties->myDB && properties->myDB->MayOnlyBeRead();
    return readOnly ? imPermissions::level::guest : imPermissions::level::admin;
}

void imDB_SQLITE::Close()
{
    if (imDB::imDBProps && imDB::imDBProps->myDB && imDB::imDBProps->myDB->IsConnected()) {
        imDB::Schema schema(*imDB::imDBProps->myDB, imDB::prefix());
        imDB::searchIndexFileLeaving(schema);
    }
    setBatchClosed(true);
    SQLiteDialectBackend::Close();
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

Ref<Database> imDB_SQLITE::openBatchConnection()
{
    const auto database = openFileOfSession();
    // Writing pages out before the commit would lock the main thread's readers out for the rest of the batch.
    database->ExecuteSQL("PRAGMA cache_spill = OFF");
    // Waits for the write lock now. A transaction that has read first cannot wait for it, and would fail.
    database->ExecuteSQL("BEGIN IMMEDIATE");
    // No other connection commits until this one has: its commit is the one that raises the count from here.
    m_batchLockedAt = database->CommitCount();
    return database;
}

void imDB_SQLITE::batchCommitted(Database& batch, const QStringList& modules)
{
    // A commit that changed no row may have left the count as it was: the next commit, anybody's, would be taken for
    // this one.
    const auto* file = dynamic_cast<const SQLiteDatabase*>(&batch);
    if (!file || !m_batchLockedAt || file->TotalChangedRowCount() == 0)
        return;
    QStringList tables;
    for (const QString& code : modules)
        tables << "key_" + code;
    imDB::searchIndexFilingCommitted(batch, *m_batchLockedAt, tables);
}
