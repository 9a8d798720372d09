#include "windows/folders/background_job.h"

#include "core/log/log.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"

void BackgroundJob::start(const WeakRef<BackgroundJob>& predecessor)
{
    const auto window = makeWindow<WindowProgress>(refTo(this));
    window->ProgressBar1->SetMaximumValue(kBarMaximum);
    // The work goes on while the user opens another database, and its end must not be hidden behind that one's
    // windows.
    window->SetKeptAboveDocuments(true);
    m_window = window;
    m_predecessor = predecessor;
    m_documentsHeld.emplace();
    m_timer.Action.connect(this, &BackgroundJob::tick);
    m_timer.SetRunMode(Timer::RunModes::Multiple);
    showState();
    window->Show();
    startWorkerIfDue();
}

bool BackgroundJob::cancelIfRunning()
{
    if (m_completed) {
        // The window is closing before the timer has seen the end.
        if (m_timer.RunMode() != Timer::RunModes::Off)
            showResult();
        return false;
    }
    m_cancelled = true;
    m_window->PushButton1->SetEnabled(false);
    showState();
    return true;
}

void BackgroundJob::setStatus(const QString& text)
{
    const std::lock_guard lock(m_textMutex);
    m_status = text;
}

void BackgroundJob::setFailure(const QString& status, const QString& message)
{
    const std::lock_guard lock(m_textMutex);
    m_status = status;
    m_failure = message;
}

void BackgroundJob::stopWorker()
{
    m_thread.requestStop();
    m_thread.wait();
}

void BackgroundJob::tick()
{
    if (m_timer.RunMode() == Timer::RunModes::Off || !m_window || m_window->isClosed())
        return m_timer.SetRunMode(Timer::RunModes::Off);
    startWorkerIfDue();
    if (m_completed)
        showResult();
    else
        showState();
}

void BackgroundJob::startWorkerIfDue()
{
    const auto predecessor = m_predecessor.lock();
    if (m_started || (predecessor && !predecessor->m_completed))
        return;
    m_started = true;
    if (!isStillWanted())
        m_cancelled = true;
    m_thread.Start([this, self = weakRefTo(this)] {
        const ScopeExit publish([&] {
            m_completed = true;
            // A short job need not wait for the timer.
            postToMainThread([self] {
                if (const auto job = self.lock())
                    job->tick();
            });
        });
        work();
    });
}

void BackgroundJob::showState() const
{
    const auto window = m_window.lock();
    const std::lock_guard lock(m_textMutex);
    window->lblText->SetText(m_cancelled && !m_completed ? cancelPendingText() : m_status);
    window->lblCounter->SetText(counterText());
    window->ProgressBar1->SetValue(m_progress);
}

void BackgroundJob::showResult()
{
    const auto window = m_window.lock();
    m_timer.SetRunMode(Timer::RunModes::Off);
    m_documentsHeld.reset();
    // What the main thread does last may still fail.
    finished();
    showState();
    window->PushButton1->SetCaption(arbStrings::Done());
    window->PushButton1->SetEnabled(true);
    // A quit of the program's own goes on at once: a restart's helper and an installer wait for the program to end.
    const bool unattended = window->quitsUnattended();
    if (!m_failure.isEmpty() && unattended)
        im::logError("[BackgroundJob.showResult] " + m_failure.simplified());
    else if (!m_failure.isEmpty())
        im::imMessageBox(m_failure);
    else if (m_cancelled && window->quitsAfterJob()) {
        // The window goes with the program, and with it what the stopped job did and did not do: the user reads it
        // first, as a Cancel leaves it on screen.
        const QString kept = window->lblText->Text() + im::nl2() + window->lblCounter->Text();
        if (unattended)
            imLog::SystemMessage(imLog::kWarning, "[BackgroundJob.showResult] " + kept.simplified());
        else
            im::imMessageBox(kept);
    } else if (!m_cancelled)
        window->Timer1.SetRunMode(Timer::RunModes::Single);
    window->jobEnded();
}
