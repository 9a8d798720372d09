#include "platform/system/process.h"

#include "platform/base/thread.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace process {

namespace {

// QProcess either ends its child with this program or, detached, cannot tell its exit code. Gives 0 on failure.
pid_t spawnInOwnSession(const QStringList& command)
{
    QByteArrayList words;
    std::vector<char*> argv;
    for (const QString& word : command)
        words << QFile::encodeName(word);
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&files, stream, "/dev/null", O_RDWR, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // That this program ignores broken pipes, if it does, is not handed on: the program would otherwise go on writing
    // after its reader has gone. Nor is its way with files grown past the system's limit.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);

    pid_t child = 0;
    const int error = posix_spawnp(&child, argv.front(), &files, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return error == 0 ? child : 0;
}

// Looking in vain for a mail program takes more than a second on a busy machine.
constexpr std::chrono::seconds kTimeToGiveUp(3);

bool endsWell(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

Result run(const QString& program, const QStringList& arguments, int timeoutMilliseconds)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    const bool finished = process.waitForFinished(timeoutMilliseconds) && process.exitStatus() == QProcess::NormalExit;
    if (finished)
        return {true, process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};

    const QString error = process.errorString();
    process.kill();
    process.waitForFinished();
    return {.error = error};
}

qint64 startDetached(const QString& program, const QStringList& arguments)
{
    // Not through QProcess, which copies this whole process twice to start one program: that costs milliseconds.
    const pid_t child = spawnInOwnSession(QStringList{program} + arguments);
    // Nobody else waits for it, and it would stay behind as a zombie if it ended before this program.
    if (child != 0)
        std::thread(endsWell, child).detach();
    return child;
}

namespace {

// Whether the launcher has failed within the moment that it is given; one that still runs then has taken the request.
bool gaveUp(pid_t child)
{
    std::packaged_task<bool(pid_t)> watch(endsWell);
    auto outcome = watch.get_future();
    std::thread(std::move(watch), child).detach();
    return outcome.wait_for(kTimeToGiveUp) == std::future_status::ready && !outcome.get();
}

// What a launch calls back. Made, called and let go of on the main thread alone, since what the calls hold may belong
// to it, as a window does, whose last reference would otherwise go on the thread that waits for the launcher, maybe
// while the program exits. That thread only hands them back; where the program has ended by then, they are left.
struct Outcomes {
    std::function<void()> failed;
    std::function<void()> taken;
};

void handBack(Outcomes* outcomes, bool wasTaken)
{
    postToMainThread([outcomes, wasTaken] {
        const std::unique_ptr<Outcomes> owned(outcomes);
        if (const std::function<void()>& outcome = wasTaken ? owned->taken : owned->failed)
            outcome();
    });
}

} // namespace

void launchAside(const QString& program, const QStringList& arguments, std::function<void()> failed,
                 std::function<void()> taken)
{
    const pid_t child = spawnInOwnSession(QStringList{program} + arguments);
    if (child == 0) {
        if (failed)
            postToMainThread(std::move(failed));
        return;
    }
    if (!failed && !taken) {
        std::thread(endsWell, child).detach();
        return;
    }
    auto* outcomes = new Outcomes{std::move(failed), std::move(taken)};
    const bool waitsForTheEnd = !outcomes->taken;
    std::thread([child, outcomes, waitsForTheEnd] {
        // Without a use for its start, a launcher that gives up late is still a request that nothing took: a desktop
        // may look for a mail program or a browser for many seconds before it says that there is none.
        handBack(outcomes, waitsForTheEnd ? endsWell(child) : !gaveUp(child));
    }).detach();
}

bool terminate(qint64 processId)
{
    return processId > 0 && ::kill(pid_t(processId), SIGTERM) == 0;
}

namespace {

QString firstLineOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readLine()).trimmed() : QString();
}

// In clock ticks since the boot; empty for a process that does not exist.
QString startTimeOf(qint64 processId)
{
    constexpr int kStartTimeAfterName = 19;
    const QString stat = firstLineOf(QString("/proc/%1/stat").arg(processId));
    // The name in brackets may hold blanks and brackets itself.
    const QStringList fields = stat.mid(stat.lastIndexOf(u')') + 1).split(u' ', Qt::SkipEmptyParts);
    return fields.value(kStartTimeAfterName);
}

QString machine()
{
    return firstLineOf("/etc/machine-id");
}

QString boot()
{
    return firstLineOf("/proc/sys/kernel/random/boot_id");
}

} // namespace

QString identity()
{
    const qint64 self = ::getpid();
    return QStringList{machine(), boot(), QString::number(self), startTimeOf(self)}.join(u'/');
}

bool hasEnded(const QString& identity)
{
    const QStringList parts = identity.split(u'/');
    if (parts.size() != 4 || parts[0].isEmpty() || parts[0] != machine())
        return false;
    bool isNumber = false;
    const qint64 processId = parts[2].toLongLong(&isNumber);
    return parts[1] != boot() || !isNumber || startTimeOf(processId) != parts[3];
}

} // namespace process
