#include "core/db/session/connection_properties.h"

#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/db/session/stored_files.h"
#include "core/settings/support.h"
#include "core/util/im.h"
#include "platform/base/formats/json.h"

namespace {

QString linkFileText(const imDBProperties& connection)
{
    JSONItem link;
    link.SetValue("DatabaseName", connection.DatabaseName);
    link.SetValue("DatabaseType", QString::number(int(connection.DatabaseType)));
    link.SetValue("DataSource", connection.DataSource);
    link.SetValue("DBTypeName", connection.DBTypeName);
    link.SetValue("Host", connection.Host);
    link.SetValue("Encryption", QString::number(connection.Encryption));
    link.SetValue("EncryptionKey", connection.EncryptionKey);
    link.SetValue("imDBFile", connection.imDBFile.NativePath());
    link.SetValue("Password", connection.Password.isEmpty() ? QString() : im::pwEncrypt(connection.Password));
    link.SetValue("Port", QString::number(connection.Port));
    link.SetValue("UserName", connection.UserName);
    link.SetValue("Prefix", imDB::SUPRT->DBTablePrefix);
    return im::pwEncrypt(link.ToString());
}

} // namespace

Ref<RowSet> imDBProperties::SelectRows(const QString& sql, const QVariantList& values) const
{
    if (this == imDB::imDBProps.get() && imDB::imDatabase)
        return imDB::imDatabase->SelectChecked(sql, values);
    return myDB->SelectSQL(sql, values);
}

FolderItem imDBProperties::SaveAsLinkFile() const
{
    const FolderItem folder = imDB::databaseFolder();
    if (!folder.IsFolder() || !FolderItem::isValidName(DatabaseName))
        return {};
    try {
        const FolderItem file = folder.Child(im::GetNewFileName(folder, DatabaseName, ".kvadblink"));
        file.writeText(linkFileText(*this));
        return file;
    } catch (const IOException& error) {
        im::logError("[imDBProperties.SaveAsLinkFile] " + error.Message);
        return {};
    }
}
