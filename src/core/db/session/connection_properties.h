// The settings of one database connection, and the link file that stores them.
#pragma once

#include "platform/base/files/folder_item.h"
#include "platform/sql/database.h"

namespace imDB {

// The values are stored in link files.
enum class isType { CubeSQL = 0, MySQL = 1, SQLite = 3 };

} // namespace imDB

// Every kind of database speaks UTF-8, so there is no encoding to choose.
class imDBProperties {
public:
    imDB::isType DatabaseType = imDB::isType::CubeSQL;
    QString DBTypeName;
    QString DatabaseName;
    QString DataSource;
    QString Host;
    int Port = 0;
    QString UserName;
    QString Password;
    int Encryption = 0;
    // A local database: its file, and its key if it is encrypted.
    FolderItem imDBFile;
    QString EncryptionKey;
    // Made by the backend's Connect.
    Ref<Database> myDB;

    bool ServerManagesCredentials() const { return DatabaseType == imDB::isType::MySQL; }

    // Through the session's backend if these are the session's properties, else on myDB. Throws DatabaseException.
    Ref<RowSet> SelectRows(const QString& sql, const QVariantList& values = {}) const;
    // A statement of the user's own, as a script runs, the same way: its rows hold the user's columns only
    // (imDB::usersColumnsOf).
    Ref<RowSet> SelectUsersRows(const QString& sql) const;
    // The same way, Database::SelectDistinctValues.
    Ref<RowSet> SelectDistinctValues(const QString& table, const QString& column) const;

    // What a link file holds: these settings and the table prefix, wrapped under the installation's key.
    QString LinkFileText(const QString& tablePrefix) const;
    // Writes a new ".kvadblink" file into the database's own folder. Nil if the database has no name that can be a
    // file's, or the file cannot be written.
    FolderItem SaveAsLinkFile() const;
};
