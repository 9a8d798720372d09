// The helper as a real second process, driven through the main program's side of the link. It runs from a copy beside
// which a script stands in for the main program.
#include "core/app/helper_link.h"
#include "core/util/cipher.h"
#include "support/base/event_loop.h"
#include "support/base/paths.h"

#include <gmock/gmock.h>

#include <QProcess>

#include <atomic>
#include <chrono>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using support::eventually;
using testing::HasSubstr;
using testing::Not;

namespace {

class Helper : public testing::Test {
protected:
    void SetUp() override
    {
        support::startEventLoop();
        im::CryptoKey();
        QFile::copy(support::program("kalvora.pro.assist"), executable.NativePath());
        const FolderItem mainProgram(support::inHome("kalvora"));
        mainProgram.writeText("#!/bin/sh\necho \"started with $# arguments\" >> \"$HOME/starts\"\n");
        QFile::setPermissions(mainProgram.NativePath(), QFile::ReadOwner | QFile::ExeOwner);
    }

    void TearDown() override
    {
        helper.kill();
        helper.waitForFinished();
    }

    void start()
    {
        helper.start(executable.NativePath(), {});
        ASSERT_TRUE(eventually([&] { return hlp::GetProcessID() == helper.processId(); }));
    }

    static FolderItem commandFile() { return hlp::CreateCommFolder().Child("FromMainAppToAssist.txt"); }

    static void deliver(const QString& json)
    {
        ASSERT_TRUE(hlp::SendComm(json));
        ASSERT_TRUE(eventually([] { return !commandFile().Exists(); }));
    }

    std::string stopAndReadLog()
    {
        EXPECT_TRUE(hlp::StopHelper());
        EXPECT_TRUE(helper.waitForFinished());
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
        return helper.readAllStandardError().toStdString();
    }

    const FolderItem executable{support::inHome("kalvora.pro.assist")};
    const FolderItem starts{support::inHome("starts")};
    QProcess helper;
};

} // namespace

TEST_F(Helper, SwitchesItsLoggingSurvivesJunkAndStopsWhenAsked)
{
    start();
    deliver(R"({"COMMAND":"unlogged"})");
    deliver(R"({"COMMAND":"Logging_On"})");
    deliver("no JSON");
    deliver(R"({"other":"Grüße"})");
    deliver(hlp::commandJSON("LOGGING_OFF"));
    deliver(R"({"COMMAND":"unlogged"})");

    const std::string log = stopAndReadLog();
    EXPECT_THAT(log, HasSubstr("message received is not a JSONItem : no JSON\n"));
    EXPECT_THAT(log, HasSubstr("JSON arrived : {\"other\":\"Grüße\"}\n"));
    EXPECT_THAT(log, HasSubstr("Command : error"));
    EXPECT_THAT(log, HasSubstr("[App.Close] stopping helper"));
    EXPECT_THAT(log, Not(HasSubstr("unlogged")));
    EXPECT_FALSE(starts.Exists());
    const QString folder = support::inHome(".local/share/Kalvora.pro/HelperComm");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFile::permissions(folder) & (QFile::ExeGroup | QFile::ExeOther));
    EXPECT_FALSE(QFileInfo::exists(support::inHome(".local/share/HelperComm")));
}

TEST_F(Helper, StartsTheProgramOnlyOnceTheOldOneHasExited)
{
    start();
    int leash[2];
    ASSERT_EQ(pipe(leash), 0);
    const pid_t oldProgram = fork();
    if (oldProgram == 0) {
        close(leash[1]);
        char byte;
        _exit(hlp::requestRestart() && read(leash[0], &byte, 1) == 0 ? 0 : 1);
    }
    close(leash[0]);

    QByteArray log;
    EXPECT_TRUE(eventually([&] { return (log += helper.readAllStandardError()).contains("Trying to relaunch"); }));
    support::processEventsFor(500);
    EXPECT_FALSE(starts.Exists());

    close(leash[1]);
    waitpid(oldProgram, nullptr, 0);
    EXPECT_TRUE(eventually([&] { return starts.Exists() && starts.readText() == "started with 0 arguments\n"; }));
    EXPECT_EQ(hlp::GetProcessID(), helper.processId());
}

TEST_F(Helper, SaysSoWhenThereIsNoProgramToRestart)
{
    FolderItem(support::inHome("kalvora")).Remove();
    start();
    deliver(hlp::commandJSON("restart"));
    QByteArray log;
    EXPECT_TRUE(eventually([&] {
        return (log += helper.readAllStandardError())
            .contains("im.Restart LaunchServicesFindApplicationForInfoMBS returned NIL : kalvora not found!\n");
    }));
    EXPECT_LT(log.indexOf("Trying to relaunch kalvora …"), log.indexOf("not found!"));
    EXPECT_EQ(hlp::GetProcessID(), helper.processId()) << "the helper runs on";
}

TEST_F(Helper, GetsARestartThatOtherCommandsFollowed)
{
    hlp::SendComm(hlp::commandJSON("RESTART"));
    hlp::SendComm(hlp::commandJSON("LOGGING_ON"));
    start();
    EXPECT_TRUE(eventually([&] { return starts.Exists(); }));
}

// A settings save writes its command on a thread of its own: a RESTART sent meanwhile, after that command found none
// waiting, is not replaced by it.
TEST_F(Helper, GetsARestartSentWhileAnotherThreadWritesACommand)
{
    // The command is written once the RESTART waits for its turn, or has been sent without waiting, however long that
    // thread takes to come to it.
    std::atomic<bool> restartWaits = false;
    std::atomic<bool> restartSent = false;
    std::thread restart;
    bool first = true;
    hlp::WhileAnotherCommandIsSent = [&] { restartWaits = true; };
    hlp::BeforeCommandIsWritten = [&] {
        if (!std::exchange(first, false))
            return;
        restart = std::thread([&] {
            hlp::SendComm(hlp::commandJSON("RESTART"));
            restartSent = true;
        });
        while (!restartWaits && !restartSent)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    std::thread([] { hlp::SendComm(hlp::commandJSON("LOGGING_ON")); }).join();
    restart.join();
    hlp::BeforeCommandIsWritten = nullptr;
    hlp::WhileAnotherCommandIsSent = nullptr;
    start();
    EXPECT_TRUE(eventually([&] { return starts.Exists(); })) << "the RESTART was replaced";
}

TEST_F(Helper, IgnoresARestartWrittenUnderAnotherKey)
{
    hlp::SendComm(hlp::commandJSON("RESTART"));
    im::keyFile().writeText("another key of 23 bytes");
    start();
    EXPECT_TRUE(eventually([] { return !commandFile().Exists(); }));
    EXPECT_THAT(stopAndReadLog(), Not(HasSubstr("relaunch")));
}

TEST_F(Helper, RunsAloneAndEndsWhenItIsUninstalled)
{
    start();
    EXPECT_NE(QProcess::execute(executable.NativePath(), {}), 0);
    executable.Remove();
    EXPECT_TRUE(helper.waitForFinished(20'000));
}

// A stand-in for the main program starts the helper, then either dies at once or asks for a restart as it exits.
TEST_F(Helper, EndsWhenTheProgramThatStartedItHasGoneAndLeftNoCommand)
{
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restart" : "killed");
        QFile::remove(starts.NativePath());
        int leash[2];
        ASSERT_EQ(pipe(leash), 0);
        const QByteArray path = QFile::encodeName(executable.NativePath());
        const pid_t starter = fork();
        if (starter == 0) {
            close(leash[1]);
            pid_t spawned;
            char* const arguments[] = {const_cast<char*>(path.constData()), nullptr};
            if (posix_spawn(&spawned, arguments[0], nullptr, nullptr, arguments, environ) != 0)
                _exit(1);
            char byte;
            read(leash[0], &byte, 1);
            _exit(restart && hlp::requestRestart() ? 0 : 1);
        }
        close(leash[0]);
        qint64 spawned = -1;
        ASSERT_TRUE(eventually([&] { return (spawned = hlp::GetProcessID()) > 0; }));
        support::processEventsFor(600);
        ASSERT_EQ(hlp::GetProcessID(), spawned) << "the helper ended while its starter ran";

        if (restart)
            close(leash[1]);
        else
            kill(starter, SIGKILL);
        waitpid(starter, nullptr, 0);
        EXPECT_TRUE(eventually([] { return hlp::GetProcessID() < 0; }));
        if (restart)
            EXPECT_TRUE(eventually([&] { return starts.Exists(); }));
        else
            EXPECT_FALSE(starts.Exists());
        if (!restart)
            close(leash[1]);
    }
}

// A helper of an earlier version served a folder beside the data folder. It is stopped, and its folder goes.
TEST_F(Helper, TakesOverFromAHelperOfTheEarlierFolder)
{
    const QString earlier = support::inHome(".local/share/HelperComm");
    QDir().mkpath(earlier);
    FolderItem(earlier + "/FromMainAppToAssist.txt").writeText("left over");
    const QByteArray lock = QFile::encodeName(earlier + "/helper.lock");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t oldHelper = fork();
    if (oldHelper == 0) {
        const int descriptor = ::open(lock.constData(), O_RDWR | O_CREAT, S_IRUSR | S_IWUSR);
        if (descriptor < 0 || lockf(descriptor, F_TLOCK, 0) != 0 || write(ready[1], "x", 1) != 1)
            _exit(1);
        pause();
        _exit(0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    ASSERT_TRUE(hlp::LaunchHelper());
    int status = 0;
    EXPECT_EQ(waitpid(oldHelper, &status, 0), oldHelper);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(QFileInfo::exists(earlier));
    EXPECT_GT(hlp::GetProcessID(), 0);
    EXPECT_TRUE(hlp::StopHelper());
}

// The program's start does not wait for the helper: it learns from the event loop that the helper is ready, and whoever
// asks for the helper before then waits for that one rather than finding none.
TEST_F(Helper, StartedAsideIsAwaitedByWhoeverAsksForIt)
{
    std::optional<bool> started;
    // The helper may take its lock before the call returns, on a busy machine, and is then reported at once.
    hlp::LaunchHelperAside([&](bool isReady) { started = isReady; });
    ASSERT_TRUE(eventually([&] { return started.has_value(); }));
    EXPECT_TRUE(*started);
    const qint64 first = hlp::GetProcessID();
    EXPECT_GT(first, 0);

    started.reset();
    hlp::LaunchHelperAside([&](bool isReady) { started = isReady; });
    const qint64 second = hlp::GetProcessID();
    EXPECT_EQ(started, std::optional(true));
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_TRUE(hlp::StopHelper());
    EXPECT_EQ(hlp::GetProcessID(), -1);
}
