#include "platform/sql/reader_threads.h"

#include "platform/base/thread.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace sql {

struct ReaderThread::Ending {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
};

namespace {

// At most this many threads wait for a job: a search runs a reader of the first page beside the one of every row, and
// a list's checks read beside them.
constexpr size_t kKeptThreads = 4;

struct Job {
    std::function<void()> work;
    std::function<void()> stop;
    std::shared_ptr<ReaderThread::Ending> ended;

    // Once the job and what it held are gone.
    void tellEnded()
    {
        work = nullptr;
        stop = nullptr;
        {
            const std::lock_guard lock(ended->mutex);
            ended->ended = true;
        }
        ended->changed.notify_all();
    }
};

// A thread that waits for its next job on its own slot.
struct Waiting {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Job> job;
    // The stop of the job under way.
    std::function<void()> stopRunning;
    // The program ends: no job comes any more.
    bool ends = false;
};

// The end of the threads at the program's exit, held by the program's first thread from its first reader on: the
// objects of a thread's own are destroyed as it exits, before any that the whole program shares.
struct EndsWithTheFirstThread {
    ~EndsWithTheFirstThread();
};

class KeptThreads {
public:
    // Never destroyed: a reader ended by a static's destructor still hands its thread back. The threads end as the
    // program's first thread exits, before every object of the program's is destroyed; where another thread ends the
    // program, or no reader began on the first, they end before what was made before the first of them.
    static KeptThreads& all()
    {
        static auto* const threads = [] {
            auto* made = new KeptThreads;
            std::atexit([] { KeptThreads::all().end(); });
            // A child of a fork has none of the threads, and so nothing to stop or join at its exit.
            pthread_atfork([] { KeptThreads::all().m_mutex.lock(); }, [] { KeptThreads::all().m_mutex.unlock(); },
                           [] { KeptThreads::all().forgetInTheChild(); });
            return made;
        }();
        return *threads;
    }

    void run(Job job)
    {
        if (isMainThread()) {
            static thread_local const EndsWithTheFirstThread ends;
            (void)ends;
        }
        std::shared_ptr<Waiting> waiting;
        std::vector<std::thread> finished;
        {
            std::unique_lock lock(m_mutex);
            if (m_ended) {
                lock.unlock();
                runOutHere(std::move(job));
                return;
            }
            finished = takeFinished();
            if (m_waiting.empty()) {
                auto made = std::make_shared<Waiting>();
                made->job = std::move(job);
                m_threads.push_back({made, std::thread([this, made] { serve(made); })});
            } else {
                waiting = std::move(m_waiting.back());
                m_waiting.pop_back();
            }
        }
        for (std::thread& thread : finished)
            thread.join();
        if (!waiting)
            return;
        {
            const std::lock_guard lock(waiting->mutex);
            if (!waiting->ends) {
                waiting->job = std::move(job);
                waiting->changed.notify_one();
                return;
            }
        }
        // The program has ended meanwhile, and with it the thread.
        runOutHere(std::move(job));
    }

    int waitingCount()
    {
        const std::lock_guard lock(m_mutex);
        return static_cast<int>(m_waiting.size());
    }

    // Stops the jobs under way and those handed on but not begun, ends the threads that wait for their next, and joins
    // every thread. A job begun later runs out on its caller's thread.
    void end()
    {
        std::vector<Thread> threads;
        {
            const std::lock_guard lock(m_mutex);
            m_ended = true;
            threads = std::exchange(m_threads, {});
            m_waiting.clear();
            m_finished.clear();
        }
        std::vector<std::function<void()>> stops;
        for (const Thread& thread : threads) {
            const std::lock_guard lock(thread.waiting->mutex);
            thread.waiting->ends = true;
            if (thread.waiting->job && thread.waiting->job->stop)
                stops.push_back(thread.waiting->job->stop);
            if (thread.waiting->stopRunning)
                stops.push_back(thread.waiting->stopRunning);
            thread.waiting->changed.notify_all();
        }
        for (const auto& stop : stops)
            stop();
        stops.clear();
        for (Thread& thread : threads)
            thread.thread.join();
    }

private:
    struct Thread {
        std::shared_ptr<Waiting> waiting;
        std::thread thread;
    };

    void serve(const std::shared_ptr<Waiting>& waiting)
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(waiting->mutex);
                waiting->changed.wait(lock, [&] { return waiting->job.has_value() || waiting->ends; });
                // A job handed on before the end was stopped with the others, and runs out.
                if (!waiting->job)
                    return;
                job = std::move(*waiting->job);
                waiting->job.reset();
                waiting->stopRunning = job.stop;
            }
            job.work();
            {
                const std::lock_guard lock(waiting->mutex);
                waiting->stopRunning = nullptr;
            }
            // Kept before the end is told, so that the reader its caller starts next finds it.
            const bool kept = keep(waiting);
            job.tellEnded();
            if (!kept)
                return;
        }
    }

    // Whether the thread waits for the next job; else it is joined by the next that starts one, or at the end.
    bool keep(const std::shared_ptr<Waiting>& waiting)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_ended && m_waiting.size() < kKeptThreads) {
            m_waiting.push_back(waiting);
            return true;
        }
        m_finished.push_back(waiting);
        return false;
    }

    // Under the mutex: the threads that have ended or are about to, for a join outside it.
    std::vector<std::thread> takeFinished()
    {
        std::vector<std::thread> finished;
        for (const auto& waiting : std::exchange(m_finished, {}))
            std::erase_if(m_threads, [&](Thread& thread) {
                if (thread.waiting != waiting)
                    return false;
                finished.push_back(std::move(thread.thread));
                return true;
            });
        return finished;
    }

    // The job is stopped before it begins, which makes it end soon.
    static void runOutHere(Job job)
    {
        if (job.stop)
            job.stop();
        job.work();
        job.tellEnded();
    }

    // The handles name threads of the parent: they are left, neither joined nor destroyed, as is what they waited on.
    void forgetInTheChild()
    {
        std::ranges::move(m_threads, std::back_inserter(m_ofTheParent));
        m_threads.clear();
        m_waiting.clear();
        m_finished.clear();
        m_mutex.unlock();
    }

    std::mutex m_mutex;
    std::vector<Thread> m_threads;
    std::vector<std::shared_ptr<Waiting>> m_waiting;
    std::vector<std::shared_ptr<Waiting>> m_finished;
    // In a child of a fork, the handles of the parent's threads, which it has not.
    std::vector<Thread> m_ofTheParent;
    bool m_ended = false;
};

EndsWithTheFirstThread::~EndsWithTheFirstThread()
{
    KeptThreads::all().end();
}

} // namespace

std::shared_ptr<ReaderThread::Ending> ReaderThread::start(std::function<void()> job, std::function<void()> stop)
{
    auto ended = std::make_shared<Ending>();
    KeptThreads::all().run({std::move(job), std::move(stop), ended});
    return ended;
}

ReaderThread& ReaderThread::operator=(ReaderThread&& other) noexcept
{
    if (this != &other) {
        if (joinable())
            join();
        m_ended = std::move(other.m_ended);
    }
    return *this;
}

ReaderThread::~ReaderThread()
{
    if (joinable())
        join();
}

void ReaderThread::join()
{
    std::unique_lock lock(m_ended->mutex);
    m_ended->changed.wait(lock, [this] { return m_ended->ended; });
    lock.unlock();
    m_ended.reset();
}

int ReaderThread::keptThreads()
{
    return KeptThreads::all().waitingCount();
}

void ReaderThread::endAll()
{
    KeptThreads::all().end();
}

} // namespace sql
