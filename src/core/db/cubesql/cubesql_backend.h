// The backend for a database on a CubeSQL server. The server speaks SQLite's SQL, so statements, the dialect and the
// schema are those of every SQLite backend, run on the server connection; what is the server's own is here: the login,
// autocommit, the server's users, groups and rights and the level they give, the backup and the download.
#pragma once

#include "core/db/sqlite/dialect_backend.h"
#include "core/db/sqlite/keyword_batch.h"

class CubeSQLServer;

class imDB_CubeSQL : public SQLiteDialectBackend, public SQLiteDialectBatch, public IDBDatabaseDownload {
public:
    // Empties the server settings in imDB::imDBProps, which must exist; the creator fills them before Connect.
    imDB_CubeSQL();
    ~imDB_CubeSQL() override;

    // Puts a new connection into imDBProps->myDB and logs in with the settings. False with the reason in the error
    // state.
    bool Connect() override;
    void Close() override;
    void SetAutoCommit(bool on) override;
    // Asks the server to back up the session's database.
    bool imBackup() override;

    // Computed once from the server's privileges on the current database, and kept.
    imPermissions::level imPermissionLevel() override;
    // Makes the four groups of the database and grants each its privileges.
    bool CreateUserGroupRights() override;
    bool imSetPassword(const QString& password) override;
    Ref<RowSet> ShowGroups() override;
    Ref<RowSet> ShowUsersInGroup(const QString& group) override;
    QString UserCreate(const QString& user) override;
    QString UserCreateWithPassword(const QString& user, const QString& password) override;
    QString UserRename(const QString& oldName, const QString& newName) override;
    bool UserAddToGroup(const QString& user, const QString& group) override;
    bool UserMoveToGroup(const QString& user, const QString& group) override;
    bool UserSetPassword(const QString& password, const QString& user) override;
    bool UserDrop(const QString& user) override;

    // On a connection of its own, which the backend's Close leaves alone. Closed before its end, the download is
    // given up with the abort chunk.
    qint64 BeginDatabaseDownload() override;
    QByteArray ReadDatabaseDownloadChunk(bool& finished) override;
    void CloseDatabaseDownload() override;

protected:
    // A second login, with autocommit off and a transaction begun.
    Ref<Database> openBatchConnection() override;
    std::function<Ref<Database>()> batchConnectionOpener() override;
    // Only an administrator of the server or of the database.
    bool mayChangeLayoutTable() override;
    // Every changed module, also while one module's layout is imported.
    QString rebuildOnlyModule() const override { return {}; }
    LayoutTableTexts layoutTableTexts() const override;
    // The fields' failure is kept unlogged; that of the combo boxes' tables is logged.
    SchemaFailure layoutReadFailure(const QString& operation, const imDB::LayoutReadError& error) const override;
    bool logsCreatedTables() const override { return true; }

private:
    // Runs a server command and commits; the server's message when either fails, else empty. `logged` is the log text
    // of a failure, for commands that carry a password and must not be logged.
    QString command(const QString& operation, const QString& sql, const QString& logged = {});
    Ref<RowSet> listing(const QString& operation, const QString& sql);

    imPermissions::level m_level = imPermissions::level::none;
    Ref<CubeSQLServer> m_download;
    bool m_downloadEnded = false;
};
