#include "core/db/sqlite/sqlite_backend.h"

#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/util/im.h"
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

void imDB_SQLITE::Close()
{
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
    return database;
}
