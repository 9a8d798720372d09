#include "controls/dialogs/job_in_parts.h"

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
    m_ended = true;
    m_parts.SetRunMode(Timer::RunModes::Off);
    ended();
}
