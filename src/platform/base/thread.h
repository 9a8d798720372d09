// Worker threads, and the way back from them. A worker touches no control and no session state.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

bool isMainThread();

// Direct on the main thread, queued from any other.
void callOnMainThread(std::function<void()> function);
// Always queued.
void postToMainThread(std::function<void()> function);

// What of the toolkit's events the main thread takes while a work runs beside them.
enum class EventsBeside {
    // All of them: a modal window in front takes the input.
    all,
    // All but the clicks and keys, which wait in the toolkit's queue and are taken once the caller returns to the
    // events, in their order, as they would be had the main thread waited itself; the windows still paint.
    exceptInput,
};

// Runs `work` on a thread of its own, and throws what it throws, while the main thread goes on with the toolkit's
// events: the windows paint and a modal window takes its input. The program's own calls later (Timer, callLater,
// postToMainThread) are held meanwhile and made after it, in their order, and every use of a database connection on
// the main thread waits until `work` has ended (awaitWorkBesideEvents), so that nothing of the program's runs beside
// it. For long work behind a modal window, over a connection that the main thread lends it, or for a wait that the
// window should paint through. Anywhere but on the main thread, and inside another such work, it runs `work` at once.
void runBesideEvents(const std::function<void()>& work, EventsBeside events = EventsBeside::all);
// Whether the program's calls later are held, on the main thread.
bool callsLaterHeld();

// While one lives on the main thread, the main thread stands in a wait that the windows cannot paint through, as inside
// a statement, and the application shows so: the clicks and keys typed meanwhile wait in their order. Elsewhere it does
// nothing. What shows it is set where the toolkit's windows are (showWhileTheMainThreadWaits).
class MainThreadWaits {
public:
    MainThreadWaits();
    MainThreadWaits(const MainThreadWaits&) = delete;
    MainThreadWaits& operator=(const MainThreadWaits&) = delete;

private:
    std::shared_ptr<void> m_shown;
};
// `show` answers what shows the wait for as long as it is held. Returns the `show` that it replaces.
std::function<std::shared_ptr<void>()> showWhileTheMainThreadWaits(std::function<std::shared_ptr<void>()> show);
// To make a call that is held after the work, in its turn.
void holdUntilWorkEnds(std::function<void()> call);
// On the main thread while runBesideEvents runs a work: waits until it has ended. Elsewhere it returns at once.
void awaitWorkBesideEvents();

// Calls `work` with each part from 0 to `parts` - 1, on this thread and on threads of their own, which are kept for the
// next such call: each part goes to the first of them that is free, this one included, so that none is waited for
// before it has begun. Returns once all have returned; then throws the failure of the lowest part that failed, if any.
// For work on memory that nothing changes meanwhile, split in parts that share nothing they write, as reading the rows
// of a long list while the window waits. Where no thread can be had, the parts run here one after the other.
void runInParts(size_t parts, const std::function<void(size_t part)>& work);
// Runs `work` on a thread of the application's pool, for work that nobody waits for, as giving a long list's memory
// back to the system beside the window. Once the application has ended, and its pool with it, as where a static object
// lets go of a list at the program's exit, `work` runs here.
void runAside(std::function<void()> work);
// How many parts a work of `items` is worth splitting in: one below `fewest`, and no more than the processors or
// `most`.
size_t partsFor(size_t items, size_t fewest, size_t most);
// The processors that this process may run on less the work that the machine had for them over the last minute, none
// where it had at least as much: how many threads of its own can run side by side now without waiting for one.
int processorsFree();

// Runs one job at a time. Destroying it asks the job to stop and waits for that, and so does the program's exit (on the
// first thread, before the exit handlers) for a job whose thread was never destroyed.
class WorkerThread {
public:
    WorkerThread() = default;
    ~WorkerThread();

    // An exception that leaves the job is reported as unhandled. Throws if a job is still running.
    void Start(std::function<void()> job);
    bool isRunning() const { return m_running; }
    void requestStop() { m_stopRequested = true; }
    // For the job to poll.
    bool stopRequested() const { return m_stopRequested; }
    void wait();

private:
    std::thread m_thread;
    std::atomic<bool> m_running = false;
    std::atomic<bool> m_stopRequested = false;
};
