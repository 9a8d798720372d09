#include "windows/records/deletion_progress.h"

#include "controls/dialogs/progress_windows.h"
#include "core/texts/texts.h"
#include "windows/main/main_window.h"

namespace {

class DeletionProgress : public Object, public CancellableJob {
public:
    explicit DeletionProgress(imSQL::Deleting& deleting) : m_deleting(deleting) {}

    imSQL::Deletion run()
    {
        const auto window = makeWindow<WindowProgress>(refTo(this));
        m_window = window;
        window->ProgressBar1->SetMaximumValue(kBarMaximum);
        window->lblText->SetText(withCounts(imStrings::imDeleteProgressStatus()));
        showState();
        // Each part runs from the event loop of the modal window, which paints and takes the cancel between them.
        m_parts.Action.connect(this, &DeletionProgress::nextPart);
        m_parts.SetRunMode(Timer::RunModes::Multiple);
        window->ShowModal(Main::WindowMain);
        if (!m_ended)
            end();
        window->jobEnded();
        return m_result;
    }

    bool cancelIfRunning() override
    {
        if (m_ended)
            return false;
        m_cancelled = true;
        if (const auto window = m_window.lock()) {
            window->PushButton1->SetEnabled(false);
            window->lblText->SetText(imStrings::imDeleteCancelPending());
        }
        return true;
    }

private:
    static constexpr int kBarMaximum = 100;
    static constexpr auto kShowEvery = std::chrono::milliseconds(100);

    void nextPart()
    {
        if (m_ended)
            return;
        if (m_cancelled || !m_deleting.next()) {
            end();
            if (const auto window = m_window.lock())
                window->closeWithoutAsking();
            return;
        }
        // The window shows the state as often as a background job's does, not after each of a thousand parts.
        const auto now = deletionProgress::now();
        if (now - m_shown >= kShowEvery) {
            m_shown = now;
            showState();
        }
    }

    void end()
    {
        m_ended = true;
        m_parts.SetRunMode(Timer::RunModes::Off);
        if (!m_cancelled && !m_deleting.failed())
            showSaving();
        m_result = m_deleting.finish(!m_cancelled);
    }

    // Storing the deletion, the engine's last step, holds the window for a second at a million records and can no
    // longer be cancelled: the window shows that before it begins, with what has been deleted.
    void showSaving() const
    {
        const auto window = m_window.lock();
        if (!window)
            return;
        window->PushButton1->SetEnabled(false);
        window->lblText->SetText(withCounts(imStrings::imDeleteSaving()));
        showState();
        for (const auto& control : {Ref<DesktopControl>(window->PushButton1), Ref<DesktopControl>(window->lblText),
                                    Ref<DesktopControl>(window->lblCounter), Ref<DesktopControl>(window->ProgressBar1)})
            control->Refresh(true);
    }

    QString withCounts(QString text) const
    {
        return text.replace("{deleted}", QString::number(m_deleting.deleted()))
            .replace("{total}", QString::number(m_deleting.total()));
    }

    // What has been done: no record is deleted until every one has been asked for links.
    QString counterText() const
    {
        if (m_deleting.checkingLinks())
            return imStrings::imDeleteLinkCheckCounter()
                .replace("{checked}", QString::number(m_deleting.checked()))
                .replace("{total}", QString::number(m_deleting.total()));
        return imStrings::imDeleteProgressCounter()
            .replace("{deleted}", QString::number(m_deleting.deleted()))
            .replace("{total}", QString::number(m_deleting.toDelete()));
    }

    void showState() const
    {
        const auto window = m_window.lock();
        if (!window)
            return;
        window->lblCounter->SetText(counterText());
        const int parts = std::max(m_deleting.partCount(), 1);
        window->ProgressBar1->SetValue(std::min(m_deleting.partsDone(), parts) * kBarMaximum / parts);
    }

    imSQL::Deleting& m_deleting;
    WeakRef<WindowProgress> m_window;
    Timer m_parts{1};
    deletionProgress::Clock::time_point m_shown = deletionProgress::now();
    bool m_cancelled = false;
    bool m_ended = false;
    imSQL::Deletion m_result;
};

} // namespace

imSQL::Deletion deleteWithProgress(imSQL::Deleting& deleting)
{
    return makeRef<DeletionProgress>(deleting)->run();
}
