/*
 * Runs a handler after a delay, either through a QTimer that fires once or repeatedly, or as a
 * one-off delayed call. At each time-out callsLaterHeld() decides the path: the call is made at
 * once through guarded(), or holdUntilWorkEnds() gets a closure that looks at a shared flag first.
 * Those flags carry the state: releasing m_heldAction voids a held Action, and setting m_pending
 * to false voids a PendingCall.
 */
#include "platform/base/timer.h"

#include "platform/base/guard.h"
#include "platform/base/thread.h"

#include <QCoreApplication>
#include <QTimer>

Timer::Timer(int period) : m_timer(std::make_unique<QTimer>())
{
    m_timer->setInterval(period);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        if (!callsLaterHeld()) {
            guarded([this] { Action(); });
            return;
        }
        // Once, however often a timer fires while its calls are held.
        if (!std::exchange(*m_heldAction, true))
            holdUntilWorkEnds([this, held = std::weak_ptr<bool>(m_heldAction)] {
                // The lock fails once the timer is destroyed or switched off, since both release
                // the flag. It is cleared before Action, so a time-out during the handler can be
                // held again.
                if (const auto alive = held.lock()) {
                    *alive = false;
                    Action();
                }
            });
    });
}

Timer::~Timer() = default;

int Timer::Period() const
{
    return m_timer->interval();
}

void Timer::SetPeriod(int period)
{
    m_timer->setInterval(std::max(period, 0));
}

Timer::RunModes Timer::RunMode() const
{
    if (!m_timer->isActive())
        return RunModes::Off;
    return m_timer->isSingleShot() ? RunModes::Single : RunModes::Multiple;
}

void Timer::SetRunMode(RunModes mode)
{
    m_timer->setSingleShot(mode == RunModes::Single);
    if (mode == RunModes::Off) {
        m_timer->stop();
        // An Action held while the timer ran is not made once it is off.
        m_heldAction = std::make_shared<bool>(false);
    } else
        m_timer->start();
}

void Timer::Reset()
{
    // A timer that is off stays off, because RunMode() then gives Off.
    SetRunMode(RunMode());
}

void PendingCall::cancel()
{
    if (m_pending)
        *m_pending = false;
}

PendingCall callLater(int milliseconds, std::function<void()> function)
{
    PendingCall call;
    call.m_pending = std::make_shared<bool>(true);
    const auto makeCall = [pending = call.m_pending, function] {
        // Clearing the flag first makes the function run at most once, and isPending() is already
        // false inside it. A cancel() while the call is held still counts, as the flag is read
        // only here.
        if (std::exchange(*pending, false))
            guarded(function);
    };
    QTimer::singleShot(milliseconds, QCoreApplication::instance(), [makeCall] {
        if (callsLaterHeld())
            holdUntilWorkEnds(makeCall);
        else
            makeCall();
    });
    return call;
}

PendingCall callLater(int milliseconds, const Object* receiver, std::function<void()> function)
{
    return callLater(milliseconds, [weak = weakRefTo(receiver), function = std::move(function)] {
        if (const auto alive = weak.lock())
            function();
    });
}
