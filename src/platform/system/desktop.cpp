#include "platform/system/desktop.h"

#include "platform/base/text.h"
#include "platform/base/thread.h"
#include "platform/system/process.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStandardPaths>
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

const char* const kFileManager = "org.freedesktop.FileManager1";

// Whether a file manager is on the session bus, or the bus starts one when it is called: asked of the bus, which
// answers at once, where a call of the file manager that is not there would fail only after the launcher of the folder
// has.
bool fileManagerOnTheBus()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(kFileManager))
        return true;
    const QDBusMessage answer = bus.call(QDBusMessage::createMethodCall(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListActivatableNames"));
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
           answer.arguments().constFirst().toStringList().contains(kFileManager);
}

// Whether the desktop names a program that opens folders, asked without starting one. Only a desktop that cannot say
// as much in a moment is taken at its word.
bool opensFolders()
{
    constexpr int kTimeout = 2000;
    if (QStandardPaths::findExecutable("xdg-open").isEmpty() || QStandardPaths::findExecutable("xdg-mime").isEmpty())
        return false;
    const process::Result answer = process::run("xdg-mime", {"query", "default", "inode/directory"}, kTimeout);
    return !answer.finished || (answer.exitCode == 0 && !answer.output.trimmed().isEmpty());
}

// Where the file manager does not answer, the folder is opened.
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
    // A desktop that has nothing for folders is known at once, where its launcher would look for a program for
    // seconds and then be taken for one that has started one, or tell so late that its news takes the keys typed
    // meanwhile.
    if (item.IsFolder() && !g_opener && !fileManagerOnTheBus() && !opensFolders())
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
    // What shows the file is known before anything is started, so that where nothing can, the caller hears of it now,
    // as the work that saved the file ends, and not seconds later, when whatever it tells would take the keys typed
    // meanwhile. A program that takes the request opens a window of its own; what goes wrong in it later is its own.
    if (fileManagerOnTheBus())
        return showInFileManager(item, [folder] { openAside(folder, {}); });
    if (opensFolders())
        return openAside(folder, {});
    report(failed);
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
