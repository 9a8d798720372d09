/*
 * Sends the queries of one connection down the right path and turns its settings into the text of
 * a link file. Queries go through imDatabase when this object is the one the session holds,
 * otherwise straight to myDB. SelectUsersRows builds on SelectRows and then trims the result.
 * SaveAsLinkFile writes what LinkFileText builds.
 */
#include "core/db/session/connection_properties.h"

#include "core/db/backend.h"
#include "core/db/schema/schema.h"
#include "core/db/session/session.h"
#include "core/db/session/stored_files.h"
#include "core/settings/support.h"
#include "core/util/im.h"
#include "platform/base/formats/json.h"

Ref<RowSet> imDBProperties::SelectRows(const QString& sql, const QVariantList& values) const
{
    // Compares addresses, not settings: a copy of the session's properties uses its own myDB,
    // which must then be connected.
    if (this == imDB::imDBProps.get() && imDB::imDatabase)
        return imDB::imDatabase->SelectChecked(sql, values);
    return myDB->SelectSQL(sql, values);
}

Ref<RowSet> imDBProperties::SelectUsersRows(const QString& sql) const
{
    // The lambda limits `sources` to this one select; it is gone before usersColumnsOf runs.
    const auto rows = [&] {
        const sql::ColumnSourcesKept sources;
        return SelectRows(sql);
    }();
    return imDB::usersColumnsOf(rows, sql, imDB::prefix());
}

Ref<RowSet> imDBProperties::SelectDistinctValues(const QString& table, const QString& column) const
{
    if (this == imDB::imDBProps.get() && imDB::imDatabase)
        return imDB::imDatabase->SelectDistinctValuesChecked(table, column);
    return myDB->SelectDistinctValues(table, column);
}

QString imDBProperties::LinkFileText(const QString& tablePrefix) const
{
    JSONItem link;
    link.SetValue("DatabaseName", DatabaseName);
    // Stored as the enum's number, SQLite as "3", so renumbering isType would change the meaning
    // of existing link files.
    link.SetValue("DatabaseType", QString::number(int(DatabaseType)));
    link.SetValue("DataSource", DataSource);
    link.SetValue("DBTypeName", DBTypeName);
    link.SetValue("Host", Host);
    link.SetValue("Encryption", QString::number(Encryption));
    link.SetValue("EncryptionKey", EncryptionKey);
    link.SetValue("imDBFile", imDBFile.NativePath());
    // An empty password stays empty instead of becoming a wrapped empty text.
    link.SetValue("Password", Password.isEmpty() ? QString() : im::pwEncrypt(Password));
    link.SetValue("Port", QString::number(Port));
    link.SetValue("UserName", UserName);
    link.SetValue("Prefix", tablePrefix);
    return im::pwEncrypt(link.ToString());
}

FolderItem imDBProperties::SaveAsLinkFile() const
{
    const FolderItem folder = imDB::databaseFolder();
    if (!folder.IsFolder() || !FolderItem::isValidName(DatabaseName))
        return {};
    try {
        const FolderItem file = folder.Child(im::GetNewFileName(folder, DatabaseName, ".kvadblink"));
        file.writeText(LinkFileText(imDB::SUPRT->DBTablePrefix));
        return file;
    } catch (const IOException& error) {
        im::logError("[imDBProperties.SaveAsLinkFile] " + error.Message);
        return {};
    }
}
