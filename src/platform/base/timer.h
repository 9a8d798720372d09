// Work that runs later on the main thread. Every call is guarded, and held while a work runs beside the events
// (runBesideEvents).
#pragma once

#include "platform/base/event.h"

#include <functional>
#include <memory>

class QTimer;

class Timer {
public:
    enum class RunModes { Off, Single, Multiple };

    explicit Timer(int period = 1000);
    ~Timer();

    // Milliseconds.
    int Period() const;
    void SetPeriod(int period);
    RunModes RunMode() const;
    // Any mode but Off starts the period anew.
    void SetRunMode(RunModes mode);
    // Starts the period of a running timer anew.
    void Reset();

    // A handler may destroy the timer.
    Event<void()> Action;

private:
    std::unique_ptr<QTimer> m_timer;
    // Whether an Action is held until a work beside the events has ended (runBesideEvents); a new one once the timer
    // is off, so that the held Action is not made.
    std::shared_ptr<bool> m_heldAction = std::make_shared<bool>(false);
};

// The handle of a callLater(). Dropping it does not cancel the call.
class PendingCall {
public:
    bool isPending() const { return m_pending && *m_pending; }
    void cancel();

private:
    friend PendingCall callLater(int, std::function<void()>);
    std::shared_ptr<bool> m_pending;
};

PendingCall callLater(int milliseconds, std::function<void()> function);
// Keeps `receiver` alive during the call, and skips the call if it is gone by then.
PendingCall callLater(int milliseconds, const Object* receiver, std::function<void()> function);
