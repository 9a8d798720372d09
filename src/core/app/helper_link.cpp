#include "core/app/helper_link.h"

#include "core/texts/texts.h"
#include "core/util/cipher.h"
#include "core/util/file_helpers.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/exception.h"
#include "platform/base/formats/json.h"
#include "platform/base/timer.h"
#include "platform/system/process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <optional>

namespace hlp {

std::function<void()> BeforeCommandIsWritten;
std::function<void()> WhileAnotherCommandIsSent;

namespace {

// What the helper (src/assist) expects.
constexpr char kHelperName[] = "kalvora.pro.assist";
constexpr char kFolderName[] = "HelperComm";
constexpr char kCommandFileName[] = "FromMainAppToAssist.txt";
constexpr char kHelperLockName[] = "helper.lock";
constexpr char kRestartLockName[] = "restart.lock";
constexpr char kCommandSuffix[] = "#kalvora-assist-command#";
static_assert(sizeof(kCommandSuffix) - 1 == 24);

constexpr int kLongestWaitMs = 5000;

// Inside the program's own data folder. Earlier versions had it beside that folder.
FolderItem commFolder()
{
    return im::imGetDataFolderItem().Child(kFolderName);
}

FolderItem inCommFolder(const QString& name)
{
    return commFolder().Child(name);
}

bool waitUntil(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(kLongestWaitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

// The process that holds the lock on the file; -1 when none does.
qint64 holderOf(const FolderItem& lock)
{
    QFile lockFile(lock.NativePath());
    struct flock holder {};
    holder.l_type = F_WRLCK;
    holder.l_whence = SEEK_SET;
    const bool held = lockFile.open(QIODevice::ReadOnly) && ::fcntl(lockFile.handle(), F_GETLK, &holder) == 0 &&
                      holder.l_type != F_UNLCK && holder.l_pid > 0;
    return held ? holder.l_pid : -1;
}

// A helper of an earlier version may still serve the earlier folder, where no command of this program reaches it. It
// is stopped, and the folder, which holds nothing but commands and locks, goes.
bool retireEarlierCommFolder()
{
    const FolderItem earlier = SpecialFolder::ApplicationData().Child(kFolderName);
    if (!earlier.IsFolder())
        return true;
    const FolderItem lock = earlier.Child(kHelperLockName);
    if (const qint64 helper = holderOf(lock); helper > 0) {
        process::terminate(helper);
        if (!waitUntil([&] { return holderOf(lock) != helper; }))
            return false;
    }
    return im::errorNumberOf([&] { earlier.RemoveFolderAndContents(); }) == 0;
}

bool restartIsWaiting()
{
    try {
        const FolderItem file = inCommFolder(kCommandFileName);
        return file.Exists() && im::unwrap(file.readText(), kCommandSuffix) == commandJSON("RESTART");
    } catch (const IOException&) {
        return false; // The helper took it this very moment.
    }
}

// The kernel gives the lock up when this process exits, which is what the helper waits for.
bool holdRestartLock()
{
    static int descriptor = -1;
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = ::open(QFile::encodeName(inCommFolder(kRestartLockName).NativePath()), O_RDWR | O_CREAT | O_CLOEXEC,
                        S_IRUSR | S_IWUSR);
    return descriptor >= 0 && ::lockf(descriptor, F_TLOCK, 0) == 0;
}

// Defined with the start of a helper below.
void settlePendingStart();

} // namespace

FolderItem CreateCommFolder()
{
    FolderItem folder;
    const int error = im::errorNumberOf([&] {
        folder = commFolder();
        folder.CreateFolder();
        folder.makePrivate();
    });
    return error == 0 ? folder : FolderItem();
}

QString commandJSON(const QString& command)
{
    JSONItem json;
    json.SetValue("COMMAND", command);
    return json.ToString();
}

// The helper is known by the lock that it holds, not by its name, which the helpers of other data folders share.
qint64 GetProcessID()
{
    settlePendingStart();
    return holderOf(inCommFolder(kHelperLockName));
}

namespace {

// Prepares the command folder and spawns a fresh helper. False, logged, when the folder or the program is missing.
bool spawnHelper(bool& spawned)
{
    const FolderItem program = SpecialFolder::Executable().Parent().Child(kHelperName);
    // A command left from an earlier run, above all a RESTART, is not meant for the new helper.
    const bool prepared = retireEarlierCommFolder() && StopHelper() && CreateCommFolder() &&
                          im::imFileRemove(inCommFolder(kCommandFileName)) == 0;
    if (!prepared || !program.Exists()) {
        im::logError("[hlp.LaunchHelper] " + arbStrings::Helper_application_could() + " : " + program.NativePath());
        return false;
    }
    spawned = process::startDetached(program.NativePath()) > 0;
    return true;
}

bool reportStart(bool isReady)
{
    const FolderItem program = SpecialFolder::Executable().Parent().Child(kHelperName);
    if (isReady) {
        im::logEvent("hlp.LaunchHelper : LaunchServicesOpenMBS(helperApp) started manually : " + program.NativePath());
        return true;
    }
    // The helper is there and would not start.
    const QString failure =
        "hlp.LaunchHelper : LaunchServicesOpenMBS failed" + im::nl2() + arbStrings::Helper_application_could();
    im::logError(failure);
    im::imMessageBox(failure);
    return false;
}

// A helper started aside that has not yet been found ready. Only the main thread touches it.
struct PendingStart {
    QDeadlineTimer deadline;
    std::function<void(bool)> started;
};
std::optional<PendingStart> pendingStart;

void finishStart(bool isReady)
{
    const auto started = std::move(pendingStart->started);
    pendingStart.reset();
    started(reportStart(isReady));
}

void lookForStartedHelper()
{
    if (!pendingStart)
        return;
    if (holderOf(inCommFolder(kHelperLockName)) > 0)
        finishStart(true);
    else if (pendingStart->deadline.hasExpired())
        finishStart(false);
    else
        callLater(2, lookForStartedHelper);
}

// Whoever asks for the helper gets the one being started, once it is ready or has failed.
void settlePendingStart()
{
    if (!pendingStart)
        return;
    while (holderOf(inCommFolder(kHelperLockName)) <= 0 && !pendingStart->deadline.hasExpired())
        QThread::msleep(2);
    finishStart(holderOf(inCommFolder(kHelperLockName)) > 0);
}

} // namespace

bool LaunchHelper()
{
    settlePendingStart();
    bool spawned = false;
    if (!spawnHelper(spawned))
        return false;
    return reportStart(spawned && waitUntil([] { return GetProcessID() > 0; }));
}

void LaunchHelperAside(std::function<void(bool)> started)
{
    settlePendingStart();
    bool spawned = false;
    if (!spawnHelper(spawned)) {
        started(false);
        return;
    }
    if (!spawned) {
        started(reportStart(false));
        return;
    }
    pendingStart = PendingStart{QDeadlineTimer(kLongestWaitMs), std::move(started)};
    lookForStartedHelper();
}

bool StopHelper()
{
    const qint64 helper = GetProcessID();
    if (helper <= 0)
        return true;
    process::terminate(helper);
    return waitUntil([&] { return GetProcessID() != helper; });
}

bool SendComm(const QString& json)
{
    // A settings save writes its command beside the window's events, while the window's thread may send a RESTART:
    // the one that comes second sees the other's file, and a RESTART is never replaced.
    static std::mutex sending;
    std::unique_lock sendingAlone(sending, std::try_to_lock);
    if (!sendingAlone.owns_lock()) {
        if (WhileAnotherCommandIsSent)
            WhileAnotherCommandIsSent();
        sendingAlone.lock();
    }
    if (json.isEmpty() || restartIsWaiting())
        return true;
    if (BeforeCommandIsWritten)
        BeforeCommandIsWritten();
    const auto write = [&] { inCommFolder(kCommandFileName).writeText(im::wrap(json, kCommandSuffix) + '\n'); };
    if (CreateCommFolder() && im::errorNumberOf(write) == 0)
        return true;
    im::logError(QString("[hlp.SendComm] ERROR CREATING File : ") + kCommandFileName);
    return false;
}

bool requestRestart()
{
    // The user may have stopped the helper, and nobody would read the command.
    return (GetProcessID() > 0 || LaunchHelper()) && holdRestartLock() && SendComm(commandJSON("RESTART"));
}

} // namespace hlp
