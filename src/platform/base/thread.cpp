#include "platform/base/thread.h"

#include "platform/base/guard.h"

#include <QCoreApplication>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace {

// The state of the one work that runs beside the main thread's events.
struct WorkBeside {
    std::mutex mutex;
    std::condition_variable ended;
    // Written on the main thread; read on any.
    std::atomic<bool> running = false;
    // Under the mutex.
    bool done = false;
    // Of the main thread alone.
    std::vector<std::function<void()>> held;
};

WorkBeside& workBeside()
{
    static WorkBeside state;
    return state;
}

} // namespace

bool isMainThread()
{
    return ::gettid() == ::getpid();
}

void callOnMainThread(std::function<void()> function)
{
    if (isMainThread())
        function();
    else
        postToMainThread(std::move(function));
}

void postToMainThread(std::function<void()> function)
{
    if (auto* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application,
            [function = std::move(function)] {
                if (callsLaterHeld())
                    holdUntilWorkEnds(function);
                else
                    guarded(function);
            },
            Qt::QueuedConnection);
}

bool callsLaterHeld()
{
    return workBeside().running && isMainThread();
}

void holdUntilWorkEnds(std::function<void()> call)
{
    workBeside().held.push_back(std::move(call));
}

void awaitWorkBesideEvents()
{
    WorkBeside& state = workBeside();
    if (!state.running || !isMainThread())
        return;
    std::unique_lock lock(state.mutex);
    state.ended.wait(lock, [&] { return state.done; });
}

void runBesideEvents(const std::function<void()>& work)
{
    WorkBeside& state = workBeside();
    if (!isMainThread() || !QCoreApplication::instance() || state.running) {
        awaitWorkBesideEvents();
        work();
        return;
    }
    state.done = false;
    state.running = true;
    std::exception_ptr thrown;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
        {
            const std::lock_guard lock(state.mutex);
            state.done = true;
        }
        state.ended.notify_all();
    });
    // The events are handled as they come, and at least every few milliseconds, until the work has ended.
    constexpr auto kTurn = std::chrono::milliseconds(10);
    for (bool done = false; !done;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::unique_lock lock(state.mutex);
        done = state.ended.wait_for(lock, kTurn, [&] { return state.done; });
    }
    worker.join();
    state.running = false;
    // The calls that were held are made from the events that follow, not inside the caller of this one.
    for (auto& call : std::exchange(state.held, {}))
        postToMainThread(std::move(call));
    if (thrown)
        std::rethrow_exception(thrown);
}

WorkerThread::~WorkerThread()
{
    requestStop();
    wait();
}

void WorkerThread::Start(std::function<void()> job)
{
    if (m_running)
        throw UnsupportedOperationException("The thread is already running.");
    wait();
    m_stopRequested = false;
    m_running = true;
    m_thread = std::thread([this, job = std::move(job)] {
        guarded(job);
        m_running = false;
    });
}

void WorkerThread::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void runInParts(size_t parts, const std::function<void(size_t part)>& work)
{
    std::vector<std::future<void>> others;
    size_t part = 1;
    try {
        for (; part < parts; ++part)
            others.push_back(std::async(std::launch::async, work, part));
    } catch (const std::system_error&) {
        // The parts that found no thread follow this one's.
    }
    const size_t started = part;
    std::exception_ptr failed;
    const auto run = [&](const std::function<void()>& each) {
        try {
            each();
        } catch (...) {
            if (!failed)
                failed = std::current_exception();
        }
    };
    run([&] { work(0); });
    for (size_t rest = started; rest < parts; ++rest)
        run([&] { work(rest); });
    for (auto& other : others)
        run([&] { other.get(); });
    if (failed)
        std::rethrow_exception(failed);
}

size_t partsFor(size_t items, size_t fewest, size_t most)
{
    if (items < fewest)
        return 1;
    return std::clamp(size_t(std::thread::hardware_concurrency()), size_t(1), most);
}
