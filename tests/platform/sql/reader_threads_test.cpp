#include "platform/sql/reader_threads.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using sql::ReaderThread;

namespace {

// The kernel's number of the calling thread, which a thread made anew never has while the one before it is fresh.
pid_t thisThread()
{
    return gettid();
}

} // namespace

// One read after the other runs on the same thread; readers that run at once each have one, more than are kept, and
// what stays afterwards waits is no more than the few kept.
TEST(ReaderThreads, TheNextReadRunsOnTheThreadOfTheLastAndReadsAtOnceEachHaveOne)
{
    pid_t first = 0;
    pid_t second = 0;
    ReaderThread([&] { first = thisThread(); }).join();
    ReaderThread([&] { second = thisThread(); }).join();
    EXPECT_NE(first, thisThread());
    EXPECT_EQ(second, first);

    constexpr int kAtOnce = 9;
    std::atomic<int> begun = 0;
    std::vector<ReaderThread> readers;
    for (int reader = 0; reader < kAtOnce; ++reader)
        readers.emplace_back([&] {
            ++begun;
            // Each waits for all the others to have begun: were any of them queued behind another, none would end.
            while (begun < kAtOnce)
                std::this_thread::yield();
        });
    for (ReaderThread& reader : readers)
        reader.join();
    EXPECT_EQ(begun, kAtOnce);
    EXPECT_GE(ReaderThread::keptThreads(), 1);
    EXPECT_LE(ReaderThread::keptThreads(), 4);
}

// A join returns once the job has ended and what it held is let go, as a thread's would; so does a handle that goes
// without a join, and one that a moved handle is assigned over. A job that only moves runs too.
TEST(ReaderThreads, AJoinWaitsForTheJobAndWhatItHeld)
{
    auto held = std::make_shared<int>(1);
    const std::weak_ptr<int> watched = held;
    std::atomic<bool> ended = false;
    ReaderThread reader([&, held = std::move(held)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended = true;
    });
    ASSERT_TRUE(reader.joinable());
    reader.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(watched.expired());
    EXPECT_FALSE(reader.joinable());

    std::atomic<int> runs = 0;
    {
        ReaderThread unjoined([&, owned = std::make_unique<int>(2)] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            runs += *owned;
        });
        ReaderThread assignedOver([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ++runs;
        });
        assignedOver = std::move(unjoined);
        // The job assigned over has ended; the other may have too.
        EXPECT_EQ(runs & 1, 1);
    }
    EXPECT_EQ(runs, 3);
}

// The end of the program stops the job under way by its stop and joins its thread, and ends the threads that wait for
// their next; a job begun after that is stopped at once and runs out on its caller's thread.
TEST(ReaderThreads, TheEndStopsTheJobsUnderWayAndRunsALaterOneOutOnItsCallersThread)
{
    const auto endWhileAJobRuns = [] {
        ReaderThread([] {}).join();
        std::mutex mutex;
        std::condition_variable changed;
        bool stopped = false;
        bool began = false;
        ReaderThread running(
            [&] {
                std::unique_lock lock(mutex);
                began = true;
                changed.notify_all();
                changed.wait(lock, [&] { return stopped; });
            },
            [&] {
                const std::lock_guard lock(mutex);
                stopped = true;
                changed.notify_all();
            });
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return began; });
        }
        ReaderThread::endAll();
        if (!stopped || ReaderThread::keptThreads() != 0)
            std::_Exit(2);
        running.join();

        pid_t ranOn = 0;
        bool stoppedFirst = false;
        bool askedToStop = false;
        ReaderThread later(
            [&] {
                ranOn = thisThread();
                stoppedFirst = askedToStop;
            },
            [&] { askedToStop = true; });
        later.join();
        std::_Exit(ranOn == thisThread() && stoppedFirst ? 0 : 3);
    };
    EXPECT_EXIT(endWhileAJobRuns(), testing::ExitedWithCode(0), "");
}
