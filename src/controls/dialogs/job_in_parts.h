// The frame of a long job on the main thread: a progress window, modal so that nothing else is done meanwhile, from
// whose event loop a timer runs the job a part at a time. The window paints and takes the Cancel between the parts;
// the Cancel stops the job after the part at hand. The window keeps the job alive.
#pragma once

#include "controls/dialogs/progress_windows.h"

#include <exception>
#include <functional>

class JobInParts : public Object, public CancellableJob {
public:
    static constexpr int kBarMaximum = 100;

    bool cancelIfRunning() override;

protected:
    // Shows the window over `parent` with `status` until the job has ended and the window has closed.
    void runInWindow(const Ref<DesktopWindow>& parent, const QString& status);

    bool isCancelled() const { return m_cancelled; }
    // Nil once the window has gone.
    Ref<WindowProgress> window() const { return m_window.lock(); }
    // Into the window, while it is there.
    void showState() const;

private:
    // Does the next part, and tells whether one is left.
    virtual bool nextPart() = 0;
    // After a part that leaves another.
    virtual void partDone() { showState(); }
    // Once, as the job ends: after its last part or a cancel, or when the window has closed without them.
    virtual void ended() {}
    virtual QString cancelPendingText() const = 0;
    virtual void showStateIn(WindowProgress& window) const = 0;

    void runNextPart();
    void end();

    WeakRef<WindowProgress> m_window;
    Timer m_parts{1};
    bool m_cancelled = false;
    bool m_ended = false;
};

// A job of many short steps, each a call of `step` with its number from 0, made a few at a time for about as long as
// one paint of the window takes. The window's counter shows what `counter` makes of the steps done and the total.
class StepsInParts : public JobInParts {
public:
    using Counter = std::function<QString(qint64 done, qint64 total)>;

    StepsInParts(qint64 total, std::function<void(qint64 step)> step, Counter counter, QString cancelPending);

    // Once every step is made, before the window closes: what can no longer be stopped, as storing what the steps
    // made. The window's button is off meanwhile.
    void setLastStep(std::function<void()> last) { m_last = std::move(last); }
    // Tells whether every step was made; throws what a step or the last step throws, once the window has closed.
    bool run(const Ref<DesktopWindow>& parent, const QString& status);
    qint64 done() const { return m_done; }

private:
    bool nextPart() override;
    void ended() override;
    QString cancelPendingText() const override { return m_cancelPending; }
    void showStateIn(WindowProgress& window) const override;

    const qint64 m_total;
    const std::function<void(qint64)> m_step;
    const Counter m_counter;
    const QString m_cancelPending;
    std::function<void()> m_last;
    qint64 m_done = 0;
    std::exception_ptr m_failure;
};
