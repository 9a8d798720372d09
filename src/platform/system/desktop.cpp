#include "platform/system/desktop.h"

#include "platform/base/text.h"
#include "platform/base/thread.h"
#include "platform/system/process.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrlQuery>

namespace desktop {

namespace {

std::function<bool(const QString&)> g_opener;

bool openUrl(const QUrl& url)
{
    // QDesktopServices reports success even if there is no program for the address.
    const QString address = url.toString(QUrl::FullyEncoded);
    if (address.size() > kLongestAddress)
        return false;
    return g_opener ? g_opener(address) : process::launch("xdg-open", {address});
}

bool showInFileManager(const FolderItem& item)
{
    constexpr int kTimeout = 3000;
    auto call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                               "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{item.URLPath()} << QString();
    return QDBusConnection::sessionBus().call(call, QDBus::Block, kTimeout).type() == QDBusMessage::ReplyMessage;
}

bool isHandedOver(const QUrl& url)
{
    return url.isValid() && text::isOneOf(url.scheme(), {"http", "https", "mailto", "file"});
}

} // namespace

bool open(const FolderItem& item)
{
    return item.Exists() && openUrl(QUrl::fromLocalFile(item.NativePath()));
}

void openAside(const FolderItem& item, std::function<void()> failed)
{
    const QString address = QUrl::fromLocalFile(item.NativePath()).toString(QUrl::FullyEncoded);
    if (!item.Exists() || (g_opener && !g_opener(address)))
        postToMainThread(std::move(failed));
    else if (!g_opener)
        process::launchAside("xdg-open", {address}, std::move(failed));
}

bool reveal(const FolderItem& item)
{
    return item.Exists() && ((!g_opener && showInFileManager(item)) || open(item.Parent()));
}

bool GotoURL(const QString& url)
{
    const QUrl parsed(url.trimmed());
    return isHandedOver(parsed) && openUrl(parsed);
}

void GotoURLAside(const QString& url, std::function<void()> failed)
{
    const QUrl parsed(url.trimmed());
    const QString address = parsed.toString(QUrl::FullyEncoded);
    if (!isHandedOver(parsed) || address.size() > kLongestAddress || (g_opener && !g_opener(address)))
        postToMainThread(std::move(failed));
    else if (!g_opener)
        process::launchAside("xdg-open", {address}, std::move(failed));
}

bool composeMail(const QString& subject, const FolderItem& attachment)
{
    if (!attachment.Exists())
        return false;
    if (g_opener)
        return g_opener("mailto:?" + QUrlQuery{{"subject", subject}, {"attach", attachment.NativePath()}}.toString());
    return process::launch("xdg-email", {"--utf8", "--subject", subject, "--attach", attachment.NativePath()});
}

bool composeMail(const MailDraft& draft)
{
    QStringList arguments{"--utf8"};
    QUrlQuery query;
    const auto add = [&](const char* option, const QString& value) {
        arguments << QString("--") + option << value;
        query.addQueryItem(option, value);
    };
    if (!draft.subject.isEmpty())
        add("subject", draft.subject);
    if (!draft.body.isEmpty())
        add("body", draft.body);
    for (const QString& address : draft.cc)
        add("cc", address);
    for (const QString& address : draft.bcc)
        add("bcc", address);
    for (const FolderItem& file : draft.attachments)
        if (file.Exists())
            add("attach", file.NativePath());
    // An address that begins with "-" would be taken for an option.
    QStringList to;
    for (const QString& address : draft.to)
        if (!address.trimmed().isEmpty() && !address.startsWith('-'))
            to << address.trimmed();
    if (g_opener)
        return g_opener("mailto:" + to.join(',') +
                        (query.isEmpty() ? QString() : "?" + query.toString(QUrl::FullyEncoded)));
    return process::launch("xdg-email", arguments + to);
}

void interceptOpening(std::function<bool(const QString&)> opener)
{
    g_opener = std::move(opener);
}

} // namespace desktop
