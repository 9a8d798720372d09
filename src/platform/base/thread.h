// Worker threads, and the way back from them. A worker touches no control and no session state.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

bool isMainThread();

// Direct on the main thread, queued from any other.
void callOnMainThread(std::function<void()> function);
// Always queued.
void postToMainThread(std::function<void()> function);

// Runs one job at a time. Destroying it asks the job to stop and waits for that.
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
