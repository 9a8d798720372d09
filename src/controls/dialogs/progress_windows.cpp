#include "controls/dialogs/progress_windows.h"

#include "controls/screens/screen_window.h"
#include "core/app/app.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "platform/base/guard.h"
#include "platform/base/thread.h"
#include "platform/sql/database.h"
#include "platform/ui/app/application.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "platform/ui/window/screen_fit.h"

#include <algorithm>
#include <exception>

namespace {

constexpr int kDesignedHeight = 142;
constexpr int kTextHeight = 36;

bool linkWindowIsVisible()
{
    const auto main = ScreenWindow::main();
    return main && main->imWindowLinkIsVisible;
}

} // namespace

WindowProgressWheel::WindowProgressWheel()
    : DesktopWindow({.title = arbStrings::Progress(), .size = {488, 101}, .type = Types::Sheet})
{
    add<DesktopProgressWheel>({"ProgressWheel1", {20, 42, 16, 16}});
}

void runBehindWheel(const QString& message, const std::function<void()>& work, WheelWork needs)
{
    const auto wheel = makeWindow<WindowProgressWheel>();
    wheel->LabelMessage->SetText(message);
    bool working = true;
    std::exception_ptr failure;
    // Closing the wheel would end its loop while the work goes on; a quit would be carried out once the work has ended,
    // in the middle of what the caller does next, as a layout's save copying the layout back.
    wheel->CancelClosing.connect([&working](bool) { return working; });
    const ScopedValue refusesQuit(DesktopApplication::RefusesQuit, true);
    Timer start(0);
    start.Action.connect([&] {
        try {
            const bool lent = imDB::imDatabase && imDB::connection().UsableFromAnyThread();
            if (lent || needs == WheelWork::withoutTheConnection)
                runBesideEvents(work);
            else
                work();
        } catch (...) {
            failure = std::current_exception();
        }
        working = false;
        wheel->closeWithoutAsking();
    });
    start.SetRunMode(Timer::RunModes::Single);
    wheel->ShowModal();
    // A wheel that could not be shown had no loop to run the work from.
    if (working) {
        start.SetRunMode(Timer::RunModes::Off);
        work();
        return;
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool awaitOwnCommitBesideEvents()
{
    if (!imDB::imDatabase || !isMainThread() || callsLaterHeld())
        return true;
    // A transaction of the window's own that has read keeps the commit from the file until it ends, while its reads get
    // through: waiting for the commit would wait until the commit's own wait for the file ran out, and lose it.
    if (imDB::connection().InTransaction())
        return true;
    const auto commitEnds = imDB::connection().OwnCommitUnderway();
    if (!commitEnds)
        return true;
    {
        const WaitCursor waiting;
        runBesideEvents(commitEnds, EventsBeside::exceptInput);
    }
    return imDB::imServerIsConnected;
}

WindowProgress::WindowProgress(const Ref<CancellableJob>& job)
    : DesktopWindow({.title = arbStrings::Progress(), .size = {375, kDesignedHeight}, .type = Types::Sheet}), m_job(job)
{
    lblText->SetMultiline(true);
    lblText->TextChanged.connect(this, [this] { fitText(); });
    txtWholeText->SetReadOnly(true);
    txtWholeText->SetHasVerticalScrollbar(true);
    txtWholeText->SetVisible(false);
    PushButton1 = add<DesktopButton>({"PushButton1", {235, 102, 120, 20}, Lock::RB, arbStrings::Cancel()});
    PushButton1->SetCancel(true);
    PushButton1->Pressed.connect([this] { Close(); });
    Timer1.Action.connect(this, [this] {
        if (!linkWindowIsVisible())
            Close();
    });
}

void WindowProgress::fitText()
{
    const int wanted = std::max(lblText->TextHeight() - kTextHeight, 0);
    // A script may show any text here: the window grows no taller than the screen, and the rest of the text scrolls.
    const int room = roomOnScreen(*this, Bounds()).height();
    const int extra = std::min(wanted, std::max(room - kDesignedHeight, 0));
    const bool scrolls = extra < wanted;
    txtWholeText->SetText(scrolls ? lblText->Text() : QString());
    txtWholeText->SetVisible(scrolls);
    lblText->SetVisible(!scrolls);
    if (Height() == kDesignedHeight + extra)
        return;
    // The controls below the text keep to the bottom edge; the text keeps its top.
    const QRect text = lblText->Bounds();
    SetHeight(kDesignedHeight + extra);
    const QRect fitted{text.left(), text.top(), text.width(), kTextHeight + extra};
    lblText->SetBounds(fitted);
    txtWholeText->SetBounds(fitted);
}

// A quit waits until the job has stopped, and then goes on by itself.
bool WindowProgress::onCancelClosing(bool appQuitting)
{
    if (m_job && m_job->cancelIfRunning()) {
        if (appQuitting) {
            m_quitAfterJob = true;
            m_restart = m_restart || App().IsRestart;
            m_unattended = m_unattended || App().imQuitUnattended;
        }
        return true;
    }
    return DesktopWindow::onCancelClosing(appQuitting);
}

void WindowProgress::jobEnded()
{
    // The code that ran the job still has to finish with what it did (a commit, say) before the program ends.
    DesktopApplication* application = DesktopApplication::current();
    const bool restart = std::exchange(m_restart, false);
    const bool unattended = std::exchange(m_unattended, false);
    if (!std::exchange(m_quitAfterJob, false) || !application)
        return;
    App().imQuitFollowsJob = true;
    application->callAfterHandler([restart, unattended] {
        App().imQuitFollowsJob = false;
        App().resumeQuit(restart, unattended);
    });
}

void WindowProgress::onClosing()
{
    Timer1.SetRunMode(Timer::RunModes::Off);
    DesktopWindow::onClosing();
    m_job.reset();
}
