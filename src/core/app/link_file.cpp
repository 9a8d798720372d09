#include "core/app/link_file.h"

#include "core/settings/support.h"
#include "core/util/cipher.h"
#include "platform/base/formats/json.h"

namespace {

QString unwrapped(const QString& text, const FolderItem& file)
{
    if (const auto plain = im::pwTryDecrypt(text))
        return *plain;
    throw UnsupportedFormatException(im::foreignKeyMessage(file.NativePath()));
}

JSONItem membersOf(const FolderItem& file)
{
    const QString json = unwrapped(file.readText(), file);
    try {
        return JSONItem::parse(json);
    } catch (const JSONException&) {
        // The parser's own message may quote the content.
        throw UnsupportedFormatException(file.NativePath() + " holds no connection settings.");
    }
}

} // namespace

LinkFile LinkFile::read(const FolderItem& file)
{
    const JSONItem members = membersOf(file);
    const auto member = [&](const QString& name) {
        if (!members.HasKey(name))
            throw UnsupportedFormatException(QString("%1 lacks the setting \"%2\".").arg(file.NativePath(), name));
        return members.Value(name).StringValue();
    };
    return {.typeName = member("DBTypeName"),
            .databaseName = member("DatabaseName"),
            .prefix = member("Prefix"),
            .host = member("Host"),
            .port = member("Port"),
            .dataSource = member("DataSource"),
            .userName = member("UserName"),
            .password = unwrapped(member("Password"), file)};
}

void LinkFile::copyTo(imSupport& settings) const
{
    settings.DBFilePath.clear();
    settings.DBEncryption.clear();
    settings.DBType = typeName;
    settings.DBDatabaseName = databaseName;
    settings.DBTablePrefix = prefix;
    settings.DBHost = host;
    settings.DBPort = port;
    settings.DBDatasource = dataSource;
    settings.DBPassword = password;
    settings.SetDBLogin(userName);
}
