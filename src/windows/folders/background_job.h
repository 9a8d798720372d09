// The frame of the jobs in progress.h: a worker thread, its progress window, and a timer that copies the worker's
// state into the window. The window keeps the job alive, and refuses to close while the work runs.
#pragma once

#include "controls/dialogs/progress_windows.h"
#include "platform/base/thread.h"
#include "platform/ui/app/application.h"

#include <mutex>
#include <optional>

class BackgroundJob : public Object, public CancellableJob {
public:
    static constexpr int kBarMaximum = 100;

    // Shows the window, and starts the work once `predecessor` has done its own.
    void start(const WeakRef<BackgroundJob>& predecessor = {});
    bool cancelIfRunning() override;
    // The work has ended: what it wrote is committed or rolled back.
    bool hasEnded() const { return m_completed; }

protected:
    // For the worker.
    bool isCancelled() const { return m_thread.stopRequested() || m_cancelled; }
    void setStatus(const QString& text);
    // Shown as the status, and in a message box at the end; the box may say more than the status.
    void setFailure(const QString& status, const QString& message);
    void setFailure(const QString& text) { setFailure(text, text); }
    void setProgress(int value) { m_progress = value; }

    // A subclass calls this first in its destructor, while its members are still there for the worker.
    void stopWorker();

private:
    // On the worker thread.
    virtual void work() = 0;

    // On the main thread.
    virtual bool isStillWanted() const { return true; }
    virtual QString counterText() const = 0;
    virtual QString cancelPendingText() const = 0;
    virtual void finished() = 0;

    void tick();
    void startWorkerIfDue();
    void showState() const;
    void showResult();

    WeakRef<WindowProgress> m_window;
    WeakRef<BackgroundJob> m_predecessor;
    Timer m_timer{100};
    bool m_started = false;
    // A database handed over by a second start would close the one that the work writes to.
    std::optional<DesktopApplication::DocumentsHeld> m_documentsHeld;

    mutable std::mutex m_textMutex;
    QString m_status;
    QString m_failure;
    std::atomic<int> m_progress = 0;
    std::atomic<bool> m_cancelled = false;
    // The last thing that the worker writes.
    std::atomic<bool> m_completed = false;
    WorkerThread m_thread;
};
