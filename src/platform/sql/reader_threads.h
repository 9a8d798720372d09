// The threads that the readers of a database read on. A thread that has run its reader waits for the next, a few of
// them, so that a search or a list does not start a thread at every read: a new one also meets the allocator and the
// processor's caches cold, which at a million rows made the same statement slower than on a thread that had read
// before.
//
// They end before the program: at its exit, the reader of each thread still under way is told to stop, by the stop
// that it came with, and every thread is joined, those that wait for their next reader too, whatever reader its caller
// did not wait for. That is done as the program's first thread exits, before any object that the program shares is
// destroyed; where a reader never began on that thread, or another thread ends the program, before the objects that
// were made before the first reader, and what a reader uses that may be made after that must then outlive it (as the
// register of the readers of files, which is never destroyed). A reader begun after that exit is stopped at once and
// runs out on its caller's thread.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>

namespace sql {

// One job on a kept thread, or on a new one where none is free; like a std::thread, it is joined once, and a handle
// that runs none is not joinable. The job's captures are destroyed before `join` returns.
class ReaderThread {
public:
    ReaderThread() = default;
    // The job may be one that can only be moved, as one that holds what it alone may own. `stop` makes it end soon,
    // on any thread and at any time until it has ended, and may be called more than once; without one, the job ends
    // by itself.
    template <class Job>
        requires(std::is_invocable_v<Job&> && !std::is_same_v<std::remove_cvref_t<Job>, ReaderThread>)
    explicit ReaderThread(Job job, std::function<void()> stop = {})
        : m_ended(start([held = std::make_shared<Job>(std::move(job))] { (*held)(); }, std::move(stop)))
    {}
    ReaderThread(ReaderThread&&) noexcept = default;
    ReaderThread& operator=(ReaderThread&& other) noexcept;
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;
    // Waits for the job, as a handle that was not joined would otherwise leave it running unseen.
    ~ReaderThread();

    bool joinable() const { return m_ended != nullptr; }
    void join();

    // How many threads wait for a job now.
    static int keptThreads();

    // What the program's exit does: stops the jobs under way, and joins every thread.
    static void endAll();

    // Told by the thread once the job and what it held are gone.
    struct Ending;

private:
    static std::shared_ptr<Ending> start(std::function<void()> job, std::function<void()> stop);

    std::shared_ptr<Ending> m_ended;
};

} // namespace sql
