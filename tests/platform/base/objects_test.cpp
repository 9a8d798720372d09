#include "platform/base/free_memory.h"
#include "platform/base/guard.h"
#include "platform/base/loaded_library.h"
#include "platform/base/page_buffer.h"
#include "platform/base/thread.h"
#include "platform/base/timer.h"
#include "support/base/event_loop.h"
#include "support/base/paths.h"
#include "support/base/resident_memory.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using testing::ElementsAre;
using testing::Test;
using testing::UnorderedElementsAre;

namespace {

// The bytes of the program's address space.
size_t virtualBytes()
{
    QFile status("/proc/self/statm");
    status.open(QIODevice::ReadOnly);
    return size_t(status.readAll().split(' ').value(0).toULongLong()) * size_t(sysconf(_SC_PAGESIZE));
}

struct Part : Object {};

struct Whole : Object {
    explicit Whole(bool fail = false) : self(refTo(this)), helper(makeRef<Part>())
    {
        if (fail)
            throw RuntimeException();
    }
    void count() { ++calls; }

    WeakRef<Whole> self;
    Ref<Part> helper;
    Part member;
    int calls = 0;
};

TEST(Ref, NilAndBadIndexesThrow)
{
    EXPECT_THROW(Ref<Whole>()->count(), NilObjectException);
    const WeakRef<Whole> gone = makeRef<Whole>();
    EXPECT_THROW(gone->count(), NilObjectException);
    EXPECT_THROW(Ref<Object>(makeRef<Part>()).cast<Whole>(), IllegalCastException);
    const std::vector<int> three(3);
    EXPECT_THROW(at(three, 3), OutOfBoundsException);
    EXPECT_THROW(at(three, -1), OutOfBoundsException);
}

TEST(Exceptions, CarryTheirClassNumberMessageAndStack)
{
    const auto fail = [] { throw IOException("The disk is full.", ENOSPC); };
    try {
        fail();
    } catch (const RuntimeException& error) {
        EXPECT_EQ(error.className(), "IOException");
        EXPECT_EQ(error.ErrorNumber, ENOSPC);
        EXPECT_STREQ(error.what(), "IOException: The disk is full.");
        EXPECT_GT(error.Stack().size(), 2);
    }
}

TEST(Ref, AnObjectCanReferToItselfWhileItIsConstructed)
{
    auto whole = makeRef<Whole>();
    EXPECT_EQ(whole->self.lock(), whole);
    EXPECT_THROW(makeRef<Whole>(true), RuntimeException);

    const WeakRef<Whole> weak = whole;
    const Ref<Part> helper = refTo(whole->helper.get());
    Ref<Part> member = refTo(&whole->member);
    whole.reset();
    EXPECT_TRUE(weak) << "a member keeps the whole alive";
    member.reset();
    EXPECT_FALSE(weak) << "an object made by the constructor does not";
}

TEST(LoadedLibrary, ResolvesItsFunctionsAndSaysWhyItCannot)
{
    LoadedLibrary zlib("libz.so.1");
    decltype(&zlibVersion) version = nullptr;
    zlib.resolve("zlibVersion", version);
    ASSERT_TRUE(zlib.loaded()) << zlib.failure().toStdString();
    EXPECT_STREQ(version(), zlibVersion());

    decltype(&zlibVersion) missing = &zlibVersion;
    zlib.resolve("zlibVersionOfNothing", missing);
    EXPECT_EQ(missing, nullptr);
    EXPECT_FALSE(zlib.loaded());
    EXPECT_THAT(zlib.failure().toStdString(), testing::HasSubstr("zlibVersionOfNothing"));

    LoadedLibrary absent("libkalvora-absent.so.1");
    absent.resolve("zlibVersion", version);
    EXPECT_EQ(version, nullptr);
    EXPECT_THAT(absent.failure().toStdString(), testing::HasSubstr("libkalvora-absent.so.1"));
}

// While the start holds the loads beside it, a thread that is about to load a library waits until the toolkit has
// started.
TEST(LoaderTurns, AThreadBesideTheStartLoadsOnceTheToolkitHasStarted)
{
    loaderTurns::holdUntilTheToolkitHasStarted();
    const ScopeExit release(loaderTurns::toolkitHasStarted);
    std::atomic<bool> started = false;
    bool loadedAfterTheStart = false;
    std::thread beside([&] {
        loaderTurns::awaitTurn();
        loadedAfterTheStart = started.load();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    started = true;
    loaderTurns::toolkitHasStarted();
    beside.join();
    EXPECT_TRUE(loadedAfterTheStart);
}

// A buffer keeps its bytes as it grows from the allocator's memory into pages of its own, grows and shrinks there,
// and moves.
TEST(PageBuffer, KeepsItsBytesWhereverItLies)
{
    const auto fill = [](PageBuffer& buffer, size_t from) {
        for (size_t at = from; at < buffer.size(); ++at)
            buffer.data()[at] = char(at * 7 % 251);
    };
    const auto holdsItsBytes = [](const PageBuffer& buffer) {
        for (size_t at = 0; at < buffer.size(); ++at)
            if (buffer.data()[at] != char(at * 7 % 251))
                return false;
        return true;
    };
    struct Step {
        size_t size;
        bool mapped;
    };
    constexpr size_t kMapped = PageBuffer::kMappedFrom;
    const Step steps[] = {{100, false},         {kMapped - 1, false}, {kMapped, true},        {5 * kMapped + 3, true},
                          {40 * kMapped, true}, {kMapped / 2, true},  {3 * kMapped + 1, true}};
    PageBuffer buffer;
    size_t filled = 0;
    for (const Step& step : steps) {
        buffer.resize(step.size);
        EXPECT_EQ(buffer.size(), step.size);
        EXPECT_EQ(buffer.mapped(), step.mapped) << step.size;
        fill(buffer, std::min(filled, step.size));
        filled = step.size;
        EXPECT_TRUE(holdsItsBytes(buffer)) << step.size;
    }
    PageBuffer moved(std::move(buffer));
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_TRUE(holdsItsBytes(moved));
    buffer = std::move(moved);
    EXPECT_TRUE(holdsItsBytes(buffer));
    buffer.resize(0);
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_FALSE(buffer.mapped());
}

// The blocks of a thread that another thread frees once it has ended join the free top of the ended thread's part of
// the heap, which the allocator keeps for large documents and no trim of the whole heap gave back: 8 MB of these 40
// stayed. The thread leaves a block for it, with which the freeing thread hands that top back.
TEST(FreeMemory, AThreadsBlocksThatAnotherFreesGoBack)
{
    if (!support::kFreedMemoryGoesBack)
        GTEST_SKIP() << support::kWhyFreedMemoryStays;
    freeMemory::keepForReuse();
    // Below the size from which a block is mapped for itself, and above those that a thread keeps for itself.
    constexpr size_t kBlock = 256 << 10;
    constexpr size_t kBlocks = 160;
    constexpr size_t kLeftOver = 4 << 20;
    for (const bool lastFirst : {false, true}) {
        SCOPED_TRACE(lastFirst ? "the last block freed first" : "the first block freed first");
        const size_t before = support::residentBytes();
        std::vector<char*> blocks;
        std::optional<freeMemory::TopOfThisThread> top;
        std::thread([&] {
            for (size_t index = 0; index < kBlocks; ++index) {
                blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
                std::memset(blocks.back(), 1, kBlock);
            }
            top.emplace();
        }).join();
        ASSERT_GT(support::residentBytes(), before + kBlock * kBlocks - kLeftOver);
        if (lastFirst)
            std::ranges::reverse(blocks);
        for (char* block : blocks)
            std::free(block);
        top->handBack();
        EXPECT_LT(support::residentBytes(), before + kLeftOver);
    }
}

TEST(Event, ABooleanEventStopsAtTheFirstTrue)
{
    Event<bool(int)> event;
    EXPECT_FALSE(event(1));
    std::vector<int> asked;
    for (const int handler : {1, 2, 3})
        event.connect([&, handler](int wanted) { return asked.push_back(handler), handler == wanted; });
    EXPECT_TRUE(event(2));
    {
        const Silenced silenced(event);
        EXPECT_FALSE(event(2));
    }
    EXPECT_THAT(asked, ElementsAre(1, 2));
}

TEST(Event, SurvivesHandlersThatChangeOrDestroyIt)
{
    auto event = std::make_unique<Event<void()>>();
    QString trace;
    EventBase::Connection second = 0;
    event->connect([&] { trace += "a", event->disconnect(second); });
    second = event->connect([&] { trace += "b"; });
    event->connect([&] { event.reset(), trace += "c"; });
    event->connect([&] { trace += "d"; });
    (*event)();
    EXPECT_EQ(trace, "ac");
}

TEST(Event, SkipsAReceiverThatIsGone)
{
    Event<void()> event;
    auto whole = makeRef<Whole>();
    int lambdaCalls = 0;
    event.connect(whole.get(), &Whole::count);
    event.connect(whole.get(), [&] { ++lambdaCalls; });
    event();
    EXPECT_EQ(whole->calls, 1);
    whole.reset();
    event();
    EXPECT_EQ(lambdaCalls, 1);
}

// Each part runs once, on the caller or on threads of their own, side by side; a failure, of the first part too, is
// thrown only once every part has returned, since the parts write into what the caller holds.
TEST(Parts, EachRunsOnceAndAFailureIsThrownOnceAllHaveReturned)
{
    constexpr size_t kParts = 6;
    std::atomic<int> runs[kParts] = {};
    std::atomic<int> returned = 0;
    std::atomic<int> elsewhere = 0;
    const auto caller = std::this_thread::get_id();
    EXPECT_THROW(runInParts(kParts,
                            [&](size_t part) {
                                ++runs[part];
                                if (std::this_thread::get_id() != caller)
                                    ++elsewhere;
                                // Until another thread has one, which it would not if the parts ran one after another.
                                for (int wait = 0; part == 0 && elsewhere == 0 && wait < 1000; ++wait)
                                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                if (part == 0)
                                    throw IOException();
                                std::this_thread::sleep_for(std::chrono::milliseconds(20 * int(part)));
                                ++returned;
                                if (part == 3)
                                    throw NilObjectException();
                            }),
                 IOException);
    EXPECT_EQ(returned, int(kParts) - 1);
    for (const auto& each : runs)
        EXPECT_EQ(each, 1);
    EXPECT_GE(elsewhere, 1);
    EXPECT_EQ(partsFor(99, 100, 4), 1u);
    EXPECT_GE(partsFor(100, 100, 4), 1u);
    EXPECT_LE(partsFor(100, 100, 4), 4u);
}

// A caller whose parts are done before the kept threads wake, as with short parts called again and again, leaves no
// thread held for them: each call would otherwise make new threads, and keep them, until the most there may be.
TEST(Parts, ACallerThatDoesItsOwnPartsLeavesNoThreadHeldForThem)
{
    const auto threads = [] {
        const auto entries = std::filesystem::directory_iterator("/proc/self/task");
        return std::distance(begin(entries), end(entries));
    };
    std::atomic<size_t> sum = 0;
    runInParts(8, [&](size_t part) { sum += part; });
    const auto before = threads();
    for (int call = 0; call < 20'000; ++call)
        runInParts(8, [&](size_t part) { sum += part; });
    EXPECT_EQ(sum, 20'001u * 28);
    // A thread that has just ended its part may still count as busy when the next call begins, so a few more may come.
    EXPECT_LT(threads() - before, 24);
}

// Where the system gives no further thread, as when the program's memory is at its limit, every part still runs and
// the call returns; once there are, a part may split its own work in parts.
TEST(Parts, RunHereWhereNoThreadCanBeHadAndInsideAnotherPart)
{
    const auto withoutThreads = [] {
        // Ends the program should the call wait for a part that never runs.
        alarm(20);
        rlimit room{};
        getrlimit(RLIMIT_AS, &room);
        // Room for a little more memory, and none for the stack of a thread.
        room.rlim_cur = rlim_t(virtualBytes() + 2 * 1024 * 1024);
        setrlimit(RLIMIT_AS, &room);
        std::atomic<int> runs[6] = {};
        runInParts(6, [&](size_t part) { ++runs[part]; });
        for (const auto& each : runs)
            if (each != 1)
                std::_Exit(3);
        room.rlim_cur = room.rlim_max;
        setrlimit(RLIMIT_AS, &room);
        std::atomic<int> inner = 0;
        runInParts(3, [&](size_t) { runInParts(3, [&](size_t) { ++inner; }); });
        std::_Exit(inner == 9 ? 0 : 2);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(withoutThreads(), testing::ExitedWithCode(0), "");
}

// Threads post calls to an application of this process's own while it ends, and then to none; once they have stopped,
// another application takes the calls left for the main thread. Exits with the number of calls that ran: none of them
// may reach the first application's end.
void postWhileTheApplicationEnds()
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    auto application = std::make_unique<QCoreApplication>(argc, argv);
    std::atomic<bool> ending = false;
    std::atomic<int> posted = 0;
    int ran = 0;
    std::vector<std::thread> posters;
    for (int thread = 0; thread < 4; ++thread)
        posters.emplace_back([&] {
            while (!ending) {
                postToMainThread([&ran] { ++ran; });
                ++posted;
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
    const auto awaitPosts = [&](int count) {
        for (const int from = posted; posted < from + count;)
            std::this_thread::yield();
    };
    awaitPosts(200);
    application.reset();
    awaitPosts(200);
    ending = true;
    for (std::thread& poster : posters)
        poster.join();
    application = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::sendPostedEvents();
    std::fprintf(stderr, "ran %d\n", ran);
    std::exit(ran);
}

// In a process of its own, whose application ends while threads post calls to it, as the readers and the waits for
// child processes may at the program's exit: what they post then is dropped, and nothing of the application is reached
// while it is destroyed or after.
TEST(MainThreadPostsDeathTest, ThreadsThatPostWhileTheApplicationEndsReachNothingOfIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(postWhileTheApplicationEnds(), testing::ExitedWithCode(0), "ran 0");
}

class Later : public Test {
protected:
    Later()
    {
        support::startEventLoop();
        setUnhandledExceptionHandler([this](const RuntimeException& exception) {
            EXPECT_TRUE(isMainThread());
            unhandled << exception.className();
        });
    }
    ~Later() override { setUnhandledExceptionHandler({}); }

    QStringList unhandled;
};

TEST_F(Later, ATimerGoesOnAfterAnExceptionAndMayDestroyItself)
{
    auto timer = std::make_unique<Timer>(1);
    timer->Action.connect([&] {
        if (unhandled.size() < 2)
            throwNilObject();
        timer.reset();
    });
    timer->SetRunMode(Timer::RunModes::Multiple);
    EXPECT_TRUE(support::eventually([&] { return !timer; }));
    EXPECT_THAT(unhandled, ElementsAre("NilObjectException", "NilObjectException"));
}

TEST_F(Later, CancelledAndOrphanedCallsDoNotRun)
{
    QString trace;
    callLater(0, [&] { trace += "cancelled"; }).cancel();
    callLater(0, makeRef<Part>().get(), [&] { trace += "orphaned"; });
    const PendingCall call = callLater(5, [&] { trace += "run"; });
    EXPECT_TRUE(support::eventually([&] { return !call.isPending(); }));
    EXPECT_EQ(trace, "run");
}

TEST_F(Later, AWorkerReportsOnTheMainThread)
{
    bool reportedOnMain = false;
    WorkerThread worker;
    worker.Start([&] {
        callOnMainThread([&] { reportedOnMain = isMainThread(); });
        while (!worker.stopRequested())
            std::this_thread::yield();
        throw IOException();
    });
    EXPECT_TRUE(support::eventually([&] { return reportedOnMain; }));
    EXPECT_THROW(worker.Start([] {}), UnsupportedOperationException);
    worker.requestStop();
    EXPECT_TRUE(support::eventually([&] { return unhandled == QStringList{"IOException"}; }));
}

// Beside a work, the toolkit's events go on, while the program's calls later wait for its end and are made after it.
TEST_F(Later, WorkBesideTheEventsHoldsTheProgramsCallsUntilItEnds)
{
    QStringList trace;
    Timer timer(1);
    timer.Action.connect([&] {
        trace << "timer";
        timer.SetRunMode(Timer::RunModes::Off);
    });
    timer.SetRunMode(Timer::RunModes::Multiple);
    callLater(0, [&] { trace << "later"; });
    std::atomic<bool> answered = false;
    EXPECT_THROW(runBesideEvents([&] {
                     EXPECT_FALSE(isMainThread());
                     postToMainThread([&] { trace << "posted"; });
                     QMetaObject::invokeMethod(
                         QCoreApplication::instance(), [&] { answered = true; }, Qt::QueuedConnection);
                     for (int turn = 0; turn < 500 && !answered; ++turn)
                         std::this_thread::sleep_for(std::chrono::milliseconds(10));
                     // Long enough for the timer to have fired many times.
                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                     throw IOException();
                 }),
                 IOException);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(trace.isEmpty()) << trace.join(',').toStdString();
    EXPECT_TRUE(support::eventually([&] { return trace.size() == 3; }));
    EXPECT_THAT(trace, UnorderedElementsAre("timer", "later", "posted"));
}

// A timer turned off, or a call cancelled, once the work has ended but before what it held is made, acts no more.
TEST_F(Later, WhatIsStoppedAfterAWorkBesideTheEventsIsNotMadeLater)
{
    QStringList trace;
    Timer timer(1);
    timer.Action.connect([&] { trace << "timer"; });
    timer.SetRunMode(Timer::RunModes::Multiple);
    PendingCall later = callLater(0, [&] { trace << "later"; });
    std::atomic<bool> answered = false;
    runBesideEvents([&] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { answered = true; }, Qt::QueuedConnection);
        for (int turn = 0; turn < 500 && !answered; ++turn)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    timer.SetRunMode(Timer::RunModes::Off);
    later.cancel();
    bool marker = false;
    postToMainThread([&] { marker = true; });
    EXPECT_TRUE(support::eventually([&] { return marker; }));
    EXPECT_TRUE(answered);
    EXPECT_TRUE(trace.isEmpty()) << trace.join(',').toStdString();
}

} // namespace
