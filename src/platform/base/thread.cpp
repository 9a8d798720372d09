#include "platform/base/thread.h"

#include "platform/base/guard.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <sched.h>
#include <stdlib.h>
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

// Where the toolkit ends the program by exit() from inside the events that the main thread takes while a work runs
// beside them, as once the display is lost, the work is waited for as the program's first thread exits, before any
// exit handler runs: it would otherwise go on through libraries that the handlers clean up, as the crypto library of an
// encrypted file, and be cut off where it stood.
struct WorkBesideEndsWithTheFirstThread {
    ~WorkBesideEndsWithTheFirstThread() { awaitWorkBesideEvents(); }
};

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

namespace {

// The application that takes the calls posted to the main thread. Its end first calls the routines added for it, before
// anything of it is destroyed: that closes it to posts, under the lock that each post holds while it hands its call
// on, so that a thread that posts while the application ends, as a reader or a wait for a child process does at the
// program's exit, never reaches an application half destroyed. Never destroyed: a thread may post while statics go.
struct MainThreadPosts {
    std::mutex mutex;
    const QCoreApplication* open = nullptr;
    const QCoreApplication* closed = nullptr;
};

MainThreadPosts& mainThreadPosts()
{
    static auto* const posts = new MainThreadPosts;
    return *posts;
}

void closeToPosts()
{
    MainThreadPosts& posts = mainThreadPosts();
    const std::lock_guard lock(posts.mutex);
    posts.closed = std::exchange(posts.open, nullptr);
}

} // namespace

void postToMainThread(std::function<void()> function)
{
    // Declared before the lock, so that a call that is not handed on goes after it: what it holds may post in turn.
    auto call = [function = std::move(function)] {
        if (callsLaterHeld())
            holdUntilWorkEnds(function);
        else
            guarded(function);
    };
    MainThreadPosts& posts = mainThreadPosts();
    const std::lock_guard lock(posts.mutex);
    auto* application = QCoreApplication::instance();
    if (!application || application == posts.closed)
        return;
    if (posts.open != application) {
        posts.open = application;
        qAddPostRoutine(closeToPosts);
    }
    QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
}

bool callsLaterHeld()
{
    return workBeside().running && isMainThread();
}

namespace {

std::function<std::shared_ptr<void>()>& shownWhileTheMainThreadWaits()
{
    static std::function<std::shared_ptr<void>()> show;
    return show;
}

} // namespace

MainThreadWaits::MainThreadWaits()
{
    if (isMainThread() && shownWhileTheMainThreadWaits())
        m_shown = shownWhileTheMainThreadWaits()();
}

std::function<std::shared_ptr<void>()> showWhileTheMainThreadWaits(std::function<std::shared_ptr<void>()> show)
{
    return std::exchange(shownWhileTheMainThreadWaits(), std::move(show));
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

void runBesideEvents(const std::function<void()>& work, EventsBeside events)
{
    WorkBeside& state = workBeside();
    if (!isMainThread() || !QCoreApplication::instance() || state.running) {
        awaitWorkBesideEvents();
        work();
        return;
    }
    static thread_local const WorkBesideEndsWithTheFirstThread ends;
    (void)ends;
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
    const auto taken = events == EventsBeside::exceptInput ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
    for (bool done = false; !done;) {
        QCoreApplication::processEvents(taken);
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

namespace {

// The worker threads that have a job or had one, whose owner may never be destroyed, as a window's job is not where
// the program ends by exit(): the toolkit ends it so where the display is lost. Their jobs are asked to stop and are
// waited for as the program's first thread exits, before any exit handler runs, so that no job reads or writes on
// through a library that a handler has cleaned up, as the crypto library of encrypted files. Never destroyed.
struct Workers {
    std::mutex mutex;
    std::vector<WorkerThread*> made;
};

Workers& workers()
{
    static auto* const all = new Workers;
    return *all;
}

struct WorkersEndWithTheFirstThread {
    ~WorkersEndWithTheFirstThread()
    {
        std::vector<WorkerThread*> made;
        {
            const std::lock_guard lock(workers().mutex);
            made = workers().made;
        }
        for (WorkerThread* worker : made)
            worker->requestStop();
        for (WorkerThread* worker : made)
            worker->wait();
    }
};

} // namespace

WorkerThread::~WorkerThread()
{
    requestStop();
    wait();
    const std::lock_guard lock(workers().mutex);
    std::erase(workers().made, this);
}

void WorkerThread::Start(std::function<void()> job)
{
    if (m_running)
        throw UnsupportedOperationException("The thread is already running.");
    wait();
    if (isMainThread()) {
        static thread_local const WorkersEndWithTheFirstThread ends;
        (void)ends;
    }
    {
        const std::lock_guard lock(workers().mutex);
        if (std::ranges::find(workers().made, this) == workers().made.end())
            workers().made.push_back(this);
    }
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

namespace {

// The threads of runInParts, kept once made for the next such call, until the program ends: making a thread for each
// part of each step cost more than the step itself on a busy machine, and a Select All of a million takes several
// steps.
class PartThreads {
public:
    static PartThreads& instance()
    {
        static PartThreads threads;
        return threads;
    }

    // Runs `work` on a thread that waits for work, or on a new one; false where none can be had. A child process made
    // by fork has none of the threads, and runs every part itself.
    bool tryStart(std::function<void()> work, const void* owner)
    {
        if (getpid() != m_process)
            return false;
        const std::lock_guard lock(m_mutex);
        if (m_idle == 0) {
            if (m_threads.size() >= kMost)
                return false;
            try {
                m_threads.reserve(m_threads.size() + 1);
                m_threads.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                return false;
            } catch (const std::bad_alloc&) {
                return false;
            }
            ++m_idle;
        }
        m_work.emplace_back(owner, std::move(work));
        --m_idle;
        m_wake.notify_one();
        return true;
    }

    // Takes back the works of `owner` that no thread has begun, whose threads are then free again: a caller that did
    // every part itself left them waiting, each holding a thread, so that its next call made new ones, up to the most.
    void withdraw(const void* owner)
    {
        if (getpid() != m_process)
            return;
        const std::lock_guard lock(m_mutex);
        m_idle += size_t(std::erase_if(m_work, [owner](const auto& each) { return each.first == owner; }));
    }

    ~PartThreads()
    {
        // A child of a fork has none of the threads: their handles are left, as a join would wait for ever.
        if (getpid() != m_process) {
            static auto* const left = new std::vector<std::thread>(std::move(m_threads));
            (void)left;
            return;
        }
        {
            const std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    PartThreads() = default;

    void serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_ending || !m_work.empty(); });
            if (m_work.empty())
                return;
            std::function<void()> work = std::move(m_work.front().second);
            m_work.pop_front();
            lock.unlock();
            work();
            work = nullptr;
            lock.lock();
            ++m_idle;
        }
    }

    static constexpr size_t kMost = 64;
    const pid_t m_process = getpid();
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::thread> m_threads;
    std::deque<std::pair<const void*, std::function<void()>>> m_work;
    size_t m_idle = 0; // the threads without work, less the works that wait for one of them
    bool m_ending = false;
};

} // namespace

void runInParts(size_t parts, const std::function<void(size_t part)>& work)
{
    // The parts are taken in turn by whichever thread comes first, this one included, so that a part whose thread has
    // not yet been given a processor is done here rather than waited for: on a busy machine a kept thread took up to
    // several milliseconds to wake, at each of the steps of a Select All of a million. A thread that comes once every
    // part is taken finds nothing to do, and what it looks at is held for it here.
    struct Shared {
        const std::function<void(size_t)>* work = nullptr;
        size_t parts = 0;
        std::atomic<size_t> next = 0;
        std::vector<std::exception_ptr> failures;
        std::mutex mutex;
        std::condition_variable ended;
        size_t done = 0; // each part tells while it holds the mutex, so that this returns only once none runs
    };
    const auto shared = std::make_shared<Shared>();
    shared->work = &work;
    shared->parts = parts;
    shared->failures.resize(parts);
    const auto takeParts = [](Shared& each) {
        for (size_t part = each.next++; part < each.parts; part = each.next++) {
            try {
                (*each.work)(part);
            } catch (...) {
                each.failures[part] = std::current_exception();
            }
            const std::lock_guard lock(each.mutex);
            if (++each.done == each.parts)
                each.ended.notify_one();
        }
    };
    for (size_t helper = 1; helper < parts; ++helper) {
        bool started = false;
        try {
            started = PartThreads::instance().tryStart([shared, takeParts] { takeParts(*shared); }, shared.get());
        } catch (const std::bad_alloc&) {
        }
        if (!started)
            break;
    }
    takeParts(*shared);
    PartThreads::instance().withdraw(shared.get());
    {
        std::unique_lock lock(shared->mutex);
        shared->ended.wait(lock, [&] { return shared->done == parts; });
    }
    for (const std::exception_ptr& failure : shared->failures)
        if (failure)
            std::rethrow_exception(failure);
}

void runAside(std::function<void()> work)
{
    if (QThreadPool* pool = QThreadPool::globalInstance()) {
        pool->start(std::move(work));
        return;
    }
    work();
}

int processorsFree()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                               ? CPU_COUNT(&allowed)
                               : int(std::thread::hardware_concurrency());
    double load = 0;
    if (getloadavg(&load, 1) != 1)
        return processors;
    return std::max(0, processors - int(load));
}

size_t partsFor(size_t items, size_t fewest, size_t most)
{
    if (items < fewest)
        return 1;
    return std::clamp(size_t(std::thread::hardware_concurrency()), size_t(1), most);
}
