#include "core/app/link_file.h"

#include "core/db/session/connection_properties.h"
#include "core/settings/support.h"
#include "core/util/cipher.h"
#include "core/util/logging.h"
#include "platform/base/formats/json.h"
#include "platform/base/text.h"

namespace {

QString unwrapped(const QString& text, const FolderItem& file)
{
    if (const auto plain = im::pwTryDecrypt(text))
        return *plain;
    throw UnsupportedFormatException(im::foreignKeyMessage(file.NativePath()));
}

JSONItem membersOf(const QString& text, const FolderItem& file)
{
    const QString json = unwrapped(text, file);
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
    const QString text = file.readText();
    const JSONItem members = membersOf(text, file);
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
            .password = unwrapped(member("Password"), file),
            .isSealed = im::isWrappedInThePresentForm(text)};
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

bool LinkFile::describes(const imDBProperties& connection, const QString& tablePrefix) const
{
    return text::same(connection.DBTypeName, typeName) && connection.DatabaseName == databaseName &&
           connection.Host == host && connection.Port == port.trimmed().toInt() && connection.UserName == userName &&
           tablePrefix == prefix;
}

std::optional<UnsealedLink>& UnsealedLink::waiting()
{
    static std::optional<UnsealedLink> link;
    return link;
}

void UnsealedLink::sealAfterLogin(const imDBProperties& connection, const QString& prefix)
{
    const auto link = std::exchange(waiting(), std::nullopt);
    if (!link || !link->settings.describes(connection, prefix))
        return;
    try {
        link->file.writeText(connection.LinkFileText(prefix));
        im::logEvent("[App.importLink] Sealed the link file " + link->file.NativePath());
    } catch (const IOException& error) {
        // It stays of the first form, and the next opening asks the user again.
        im::logError("[App.importLink] " + error.Message);
    }
}
