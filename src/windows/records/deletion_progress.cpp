#include "windows/records/deletion_progress.h"

#include "controls/dialogs/job_in_parts.h"
#include "controls/screens/screen_window.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "platform/base/thread.h"
#include "platform/sql/database.h"

namespace {

class DeletionProgress : public JobInParts {
public:
    explicit DeletionProgress(imSQL::Deleting& deleting) : m_deleting(deleting) {}

    imSQL::Deletion run()
    {
        m_totalShown = m_deleting.total();
        runInWindow(ScreenWindow::main(), withCounts(imStrings::imDeleteProgressStatus()));
        return m_result;
    }

private:
    static constexpr auto kShowEvery = std::chrono::milliseconds(100);

    // A part waits whenever the engine writes out the pages that it keeps, and storing the deletion waits for the disk
    // for a second at a million records: on a connection that may be lent, both run on a thread of their own while the
    // window paints and answers, and the window's thread waits for them at any use of a connection.
    void besideEvents(const std::function<void()>& work) const
    {
        if (imDB::connection().UsableFromAnyThread())
            runBesideEvents(work);
        else
            work();
    }

    bool nextPart() override
    {
        bool more = false;
        besideEvents([&] { more = m_deleting.next(); });
        return more;
    }

    // The window shows the state as often as a background job's does, not after each of a thousand parts; and at once
    // where the first part has found rows that name a record twice, with the count of records in its text as well.
    void partDone() override
    {
        const auto now = deletionProgress::now();
        const bool recounted = m_deleting.total() != m_totalShown;
        if (const auto window = this->window(); recounted && window && !isCancelled())
            window->lblText->SetText(withCounts(imStrings::imDeleteProgressStatus()));
        m_totalShown = m_deleting.total();
        if (recounted || now - m_shown >= kShowEvery) {
            m_shown = now;
            showState();
        }
    }

    void ended() override
    {
        if (!isCancelled() && !m_deleting.failed())
            showSaving();
        const bool keep = !isCancelled();
        besideEvents([&] { m_result = m_deleting.finish(keep); });
    }

    QString cancelPendingText() const override { return imStrings::imDeleteCancelPending(); }

    // Storing the deletion, the engine's last step, takes a second at a million records and can no longer be
    // cancelled: the window shows that before it begins, with what has been deleted.
    void showSaving() const
    {
        const auto window = this->window();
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

    void showStateIn(WindowProgress& window) const override
    {
        window.lblCounter->SetText(counterText());
        const int parts = std::max(m_deleting.partCount(), 1);
        window.ProgressBar1->SetValue(std::min(m_deleting.partsDone(), parts) * kBarMaximum / parts);
    }

    imSQL::Deleting& m_deleting;
    deletionProgress::Clock::time_point m_shown = deletionProgress::now();
    qint64 m_totalShown = 0;
    imSQL::Deletion m_result;
};

} // namespace

imSQL::Deletion deleteWithProgress(imSQL::Deleting& deleting)
{
    return makeRef<DeletionProgress>(deleting)->run();
}
