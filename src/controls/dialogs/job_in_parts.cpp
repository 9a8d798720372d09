/*
 * Runs a long job on the main thread in slices while a modal progress window is open. runInWindow
 * waits in ShowModal; meanwhile each tick of the timer calls runNextPart, until no part is left or
 * a cancel has set its flag. Then end stops the timer and calls ended, and the window closes.
 * StepsInParts fills each slice with short steps.
 */
#include "controls/dialogs/job_in_parts.h"

#include <algorithm>
#include <chrono>
#include <utility>

void JobInParts::runInWindow(const Ref<DesktopWindow>& parent, const QString& status)
{
    const auto window = makeWindow<WindowProgress>(refTo(this));
    m_window = window;
    window->ProgressBar1->SetMaximumValue(kBarMaximum);
    window->lblText->SetText(status);
    showState();
    // Each part runs from the event loop of the modal window, which paints and takes the cancel between them.
    m_parts.Action.connect(this, &JobInParts::runNextPart);
    m_parts.SetRunMode(Timer::RunModes::Multiple);
    window->ShowModal(parent);
    if (!m_ended)
        end();
    window->jobEnded();
}

bool JobInParts::cancelIfRunning()
{
    if (m_ended)
        return false;
    // Only a flag: the next tick sees it and ends the job.
    m_cancelled = true;
    if (const auto window = m_window.lock()) {
        window->PushButton1->SetEnabled(false);
        window->lblText->SetText(cancelPendingText());
    }
    return true;
}

void JobInParts::showState() const
{
    if (const auto window = m_window.lock())
        showStateIn(*window);
}

void JobInParts::runNextPart()
{
    if (m_ended)
        return;
    if (m_cancelled || !nextPart()) {
        end();
        if (const auto window = m_window.lock())
            window->closeWithoutAsking();
        return;
    }
    partDone();
}

void JobInParts::end()
{
    // Set first, so that a tick or a cancel arriving while ended runs does nothing.
    m_ended = true;
    m_parts.SetRunMode(Timer::RunModes::Off);
    ended();
}

StepsInParts::StepsInParts(qint64 total, std::function<void(qint64)> step, Counter counter, QString cancelPending)
    : m_total(total), m_step(std::move(step)), m_counter(std::move(counter)), m_cancelPending(std::move(cancelPending))
{}

bool StepsInParts::run(const Ref<DesktopWindow>& parent, const QString& status)
{
    runInWindow(parent, status);
    if (m_failure)
        std::rethrow_exception(m_failure);
    return m_done == m_total;
}

bool StepsInParts::nextPart()
{
    constexpr auto kPartLength = std::chrono::milliseconds(10);
    const auto end = std::chrono::steady_clock::now() + kPartLength;
    try {
        while (m_done < m_total) {
            m_step(m_done);
            ++m_done;
            // The clock is read after the step, so each part makes at least one, however long it
            // takes.
            if (std::chrono::steady_clock::now() >= end)
                break;
        }
    } catch (...) {
        // Kept rather than thrown through the event loop; run throws it again once the window has
        // closed. The failed step is not counted.
        m_failure = std::current_exception();
        return false;
    }
    return m_done < m_total && !isCancelled();
}

void StepsInParts::ended()
{
    if (!m_last || m_failure || isCancelled() || m_done < m_total)
        return;
    // The last part's count is not shown yet: the window shows every step made while the last step runs.
    if (const auto window = this->window()) {
        showStateIn(*window);
        window->PushButton1->SetEnabled(false);
    }
    try {
        m_last();
    } catch (...) {
        m_failure = std::current_exception();
    }
}

void StepsInParts::showStateIn(WindowProgress& window) const
{
    window.lblCounter->SetText(m_counter(m_done, m_total));
    // Three of 8 steps give 300 / 8 = 37. The lower bound of 1 avoids a division by zero when the
    // total is 0.
    window.ProgressBar1->SetValue(int(m_done * kBarMaximum / std::max<qint64>(m_total, 1)));
}
