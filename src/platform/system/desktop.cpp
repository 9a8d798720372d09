#include "platform/system/desktop.h"

#include "platform/base/text.h"
#include "platform/base/thread.h"
#include "platform/system/process.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QUrlQuery>

namespace desktop {

namespace {

std::function<bool(const QString&)> g_opener;

void report(const std::function<void()>& outcome)
{
    if (outcome)
        postToMainThread(outcome);
}

// QDesktopServices reports success even if there is no program for the address, so the desktop's own launcher is
// asked, and watched.
void hand(const QString& program, const QStringList& arguments, const QString& intercepted,
          std::function<void()> failed, std::function<void()> taken = {})
{
    if (!g_opener)
        return process::launchAside(program, arguments, std::move(failed), std::move(taken));
    report(g_opener(intercepted) ? taken : failed);
}

void openAddress(const QString& address, std::function<void()> failed, std::function<void()> taken = {})
{
    if (address.size() > kLongestAddress)
        return report(failed);
    hand("xdg-open", {address}, address, std::move(failed), std::move(taken));
}

QString addressOf(const FolderItem& item)
{
    return QUrl::fromLocalFile(item.NativePath()).toString(QUrl::FullyEncoded);
}

// `failed` runs on the main thread when no file manager answers.
void showInFileManager(const FolderItem& item, std::function<void()> failed)
{
    constexpr int kTimeout = 3000;
    auto call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                               "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{item.URLPath()} << QString();
    // Without a session bus no call is made, and none would report its end.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return postToMainThread(std::move(failed));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kTimeout));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [failed = std::move(failed)](QDBusPendingCallWatcher* answered) {
                         answered->deleteLater();
                         if (answered->isError())
                             failed();
                     });
}

bool isHandedOver(const QUrl& url)
{
    return url.isValid() && text::isOneOf(url.scheme(), {"http", "https", "mailto", "file"});
}

} // namespace

void openAside(const FolderItem& item, std::function<void()> failed, std::function<void()> taken)
{
    if (!item.Exists())
        return report(failed);
    openAddress(addressOf(item), std::move(failed), std::move(taken));
}

void revealAside(const FolderItem& item, std::function<void()> failed)
{
    if (!item.Exists())
        return report(failed);
    const FolderItem folder = item.Parent();
    if (g_opener)
        return openAside(folder, std::move(failed));
    showInFileManager(item, [folder, failed = std::move(failed)] { openAside(folder, failed); });
}

void GotoURLAside(const QString& url, std::function<void()> failed)
{
    const QUrl parsed(url.trimmed());
    if (!isHandedOver(parsed))
        return report(failed);
    openAddress(parsed.toString(QUrl::FullyEncoded), std::move(failed));
}

void composeMailAside(const QString& subject, const FolderItem& attachment, std::function<void()> failed)
{
    if (!attachment.Exists())
        return report(failed);
    hand("xdg-email", {"--utf8", "--subject", subject, "--attach", attachment.NativePath()},
         "mailto:?" + QUrlQuery{{"subject", subject}, {"attach", attachment.NativePath()}}.toString(),
         std::move(failed));
}

void interceptOpening(std::function<bool(const QString&)> opener)
{
    g_opener = std::move(opener);
}

} // namespace desktop
