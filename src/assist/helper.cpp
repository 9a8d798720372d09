#include "assist/helper.h"

#include "assist/command_file.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <syslog.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace assist {
namespace {

constexpr auto kPollPeriod = 250ms;
constexpr auto kSelfCheckPeriod = 15s;
constexpr auto kExitPollPeriod = 20ms;
constexpr auto kLongestWaitForExit = 30s;

constexpr char kMainProgramName[] = "kalvora";
// The helper holds a lock on the first file while it runs, the main program on the second from asking for a restart
// until it has exited. The kernel drops the lock of a process that dies, so neither can go stale.
constexpr char kHelperLockName[] = "helper.lock";
constexpr char kRestartLockName[] = "restart.lock";

volatile std::sig_atomic_t stopRequested = 0;

void logLine(const QString& line)
{
    ::syslog(LOG_NOTICE, "%s", qUtf8Printable(line));
}

QString prefixed(const QString& line)
{
    return "****** kalvora.pro.assist.app : " + line;
}

// Returns early when a signal arrives.
void pause(std::chrono::milliseconds duration)
{
    ::poll(nullptr, 0, int(duration.count()));
}

int openLockFile(const QString& path)
{
    return ::open(QFile::encodeName(path), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
}

bool tryLock(int descriptor)
{
    return ::lockf(descriptor, F_TLOCK, 0) == 0;
}

} // namespace

Helper::Helper(QString executablePath) : m_executablePath(std::move(executablePath)) {}

int Helper::run()
{
    ::openlog("kalvora.pro.assist", LOG_PID | LOG_PERROR, LOG_USER);
    for (const int signal : {SIGTERM, SIGINT})
        std::signal(signal, [](int) { stopRequested = 1; });

    // Taken before the lock: the main program waits for the lock, so it is still the parent here.
    m_starter = ::getppid();
    const auto folder = CreateCommFolder();
    if (!folder) {
        logLine(prefixed("App.Open : ERROR : Temp folder = NIL, cannot create text file !"));
        return EXIT_FAILURE;
    }
    m_folder = *folder;
    if (!becomeTheOnlyHelper()) {
        logLine(prefixed("App.Open : another helper already serves " + m_folder));
        return EXIT_FAILURE;
    }

    while (!stopRequested && !isUninstalled()) {
        // Asked before the file is read: what the starter wrote before it went is then read on this tick.
        const bool alone = starterHasGone();
        pollCommandFile();
        if (alone && !QFileInfo::exists(m_folder + '/' + kCommandFileName)) {
            logOptional("ASSIST : [App.QuitTimer_Action] the program that started the helper has gone");
            break;
        }
        pause(kPollPeriod);
    }
    logLine("ASSIST : [App.Close] stopping helper");
    return EXIT_SUCCESS;
}

bool Helper::becomeTheOnlyHelper() const
{
    // The descriptor stays open for the life of the process.
    return tryLock(openLockFile(m_folder + '/' + kHelperLockName));
}

bool Helper::isUninstalled()
{
    if (Clock::now() - m_lastSelfCheck < kSelfCheckPeriod)
        return false;
    m_lastSelfCheck = Clock::now();
    const QFileInfo executable(m_executablePath);
    if (executable.exists())
        return false;
    logOptional(QString("ASSIST : [App.QuitTimer_Action] %1 QUITS: %1").arg(executable.fileName()));
    return true;
}

// A process whose parent has gone gets another one. A helper that init or a session manager started keeps its parent.
bool Helper::starterHasGone() const
{
    return m_starter > 1 && ::getppid() != m_starter;
}

void Helper::pollCommandFile()
{
    const auto json = ReadComm(m_folder);
    if (!json)
        logLine(prefixed("im.ReadComm :ERROR READING File : ") + kCommandFileName);
    else if (!json->isEmpty())
        carryOut(*json);
}

void Helper::carryOut(const QByteArray& json)
{
    logOptional(prefixed("commTimer.Action : JSON arrived : " + QString::fromUtf8(json)));
    const QJsonDocument message = QJsonDocument::fromJson(json);
    if (!message.isObject()) {
        logLine("commTimer.Action : message received is not a JSONItem : " + QString::fromUtf8(json));
        return;
    }

    const QString command = message["COMMAND"].toString("error");
    logOptional(prefixed("commTimer.Action : Command : " + command));
    const QString word = command.toUpper();
    if (word == "RESTART")
        Restart();
    else if (word == "LOGGING_ON" || word == "LOGGING_OFF")
        m_logging = word == "LOGGING_ON";
}

// The program is looked up before the wait, and started after it.
void Helper::Restart() const
{
    logLine(QString("im.Restart Trying to relaunch %1 …").arg(kMainProgramName));
    const QString program = QFileInfo(m_executablePath).dir().filePath(kMainProgramName);
    const bool found = QFileInfo(program).isExecutable();
    waitForMainProgramToExit();
    if (stopRequested)
        return;

    if (!found) {
        logLine(QString("im.Restart LaunchServicesFindApplicationForInfoMBS returned NIL : %1 not found!")
                    .arg(kMainProgramName));
        return;
    }
    // Detached, because the first thing the main program does is to stop this helper and start its own.
    if (!QProcess::startDetached(program, {}))
        logLine("im.Restart : " + program + " could not be started");
}

void Helper::waitForMainProgramToExit() const
{
    const int descriptor = openLockFile(m_folder + '/' + kRestartLockName);
    if (descriptor < 0)
        return;
    const auto deadline = Clock::now() + kLongestWaitForExit;
    while (!tryLock(descriptor) && !stopRequested && Clock::now() < deadline)
        pause(kExitPollPeriod);
    ::close(descriptor);
}

void Helper::logOptional(const QString& line) const
{
    if (m_logging)
        logLine(line);
}

} // namespace assist
