#include "platform/sql/reader_threads.h"

#include <condition_variable>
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
    std::shared_ptr<ReaderThread::Ending> ended;
};

// A thread that waits for its next job on its own slot.
struct Waiting {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Job> job;
};

class KeptThreads {
public:
    // Never destroyed: a kept thread still waits on it at the program's exit, and a reader ended by a static's
    // destructor still hands its thread back.
    static KeptThreads& all()
    {
        static auto* threads = new KeptThreads;
        return *threads;
    }

    void run(Job job)
    {
        std::shared_ptr<Waiting> waiting;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_waiting.empty()) {
                waiting = std::move(m_waiting.back());
                m_waiting.pop_back();
            }
        }
        if (!waiting) {
            waiting = std::make_shared<Waiting>();
            waiting->job = std::move(job);
            std::thread([this, waiting] { serve(waiting); }).detach();
            return;
        }
        const std::lock_guard lock(waiting->mutex);
        waiting->job = std::move(job);
        waiting->changed.notify_one();
    }

    int waitingCount()
    {
        const std::lock_guard lock(m_mutex);
        return static_cast<int>(m_waiting.size());
    }

private:
    void serve(const std::shared_ptr<Waiting>& waiting)
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(waiting->mutex);
                waiting->changed.wait(lock, [&] { return waiting->job.has_value(); });
                job = std::move(*waiting->job);
                waiting->job.reset();
            }
            job.work();
            // What the job held goes before its end is told.
            job.work = nullptr;
            // Kept before the end is told, so that the reader its caller starts next finds it.
            const bool kept = keep(waiting);
            {
                const std::lock_guard lock(job.ended->mutex);
                job.ended->ended = true;
            }
            job.ended->changed.notify_all();
            if (!kept)
                return;
        }
    }

    bool keep(const std::shared_ptr<Waiting>& waiting)
    {
        const std::lock_guard lock(m_mutex);
        if (m_waiting.size() >= kKeptThreads)
            return false;
        m_waiting.push_back(waiting);
        return true;
    }

    std::mutex m_mutex;
    std::vector<std::shared_ptr<Waiting>> m_waiting;
};

} // namespace

std::shared_ptr<ReaderThread::Ending> ReaderThread::start(std::function<void()> job)
{
    auto ended = std::make_shared<Ending>();
    KeptThreads::all().run({std::move(job), ended});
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

} // namespace sql
