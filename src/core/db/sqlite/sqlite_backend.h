// The backend for a local database file, plain or encrypted.
#pragma once

#include "core/db/sqlite/dialect_backend.h"
#include "core/db/sqlite/keyword_batch.h"

#include <optional>

class imDB_SQLITE : public SQLiteDialectBackend, public SQLiteDialectBatch {
public:
    // Empties the server settings in imDB::imDBProps, which must exist; the file, its key and the kind stay.
    imDB_SQLITE();

    // Never creates the file. A wrong or missing key gives the error code 21.
    bool Connect() override;
    void Close() override;
    void SetAutoCommit(bool) override {}
    // Copies the file into the database's backup folder.
    bool imBackup() override;

    // A file has no accounts: whoever can open it is its administrator, and a guest where the file may only be read.
    imPermissions::level imPermissionLevel() override;
    bool CreateUserGroupRights() override { return true; }
    bool imSetPassword(const QString&) override { return true; }
    Ref<RowSet> ShowGroups() override { return {}; }
    Ref<RowSet> ShowUsersInGroup(const QString&) override { return {}; }
    QString UserCreate(const QString&) override { return {}; }
    QString UserCreateWithPassword(const QString&, const QString&) override { return {}; }
    QString UserRename(const QString&, const QString&) override { return {}; }
    bool UserAddToGroup(const QString&, const QString&) override { return false; }
    bool UserMoveToGroup(const QString&, const QString&) override { return false; }
    bool UserSetPassword(const QString&, const QString&) override { return false; }
    bool UserDrop(const QString&) override { return false; }

protected:
    Ref<Database> openBatchConnection() override;
    // Tells the search index which tables the batch wrote, so that another program's writes alone are compared.
    void batchCommitted(Database& batch, const QStringList& modules) override;

private:
    // The file's change counter as the batch's connection found it once it held the write lock.
    std::optional<qint64> m_batchLockedAt;
};
