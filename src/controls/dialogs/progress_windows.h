// Windows that show long work. They are passive: callers set the controls, and show, hide and close them. Work on the
// main thread uses showAtOnce() and Refresh(true), since nothing is painted until it returns to the event loop.
#pragma once

#include "core/util/progress_bar.h"
#include "platform/base/timer.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/window/window.h"

#include <functional>

// Shared: implicitInstance<WindowProgressWheel>().
class WindowProgressWheel : public DesktopWindow {
public:
    WindowProgressWheel();

    Ref<DesktopLabel> LabelMessage = add<DesktopLabel>({"LabelMessage", {57, 40, 411, 20}});
};

// What a work behind the wheel needs of the session's connection.
enum class WheelWork { overTheConnection, withoutTheConnection };

// Shows the wheel with `message`, modal so that nothing else is done meanwhile, and runs `work` from its event loop:
// over a connection of a file, which the window lends it, or with no connection at all, as the compression of a file,
// on a thread of its own while the windows paint and the wheel turns (runBesideEvents), as a copy of the whole file
// that takes seconds at a million records; else, over a server's connection, on this thread. Returns once the work has
// ended and the wheel has closed; throws what the work throws.
void runBehindWheel(const QString& message, const std::function<void()>& work,
                    WheelWork needs = WheelWork::overTheConnection);

// The commit of what the session's connection writes behind the window (Database::OwnCommitUnderway), as an index in
// the order of a list, keeps every reader from the file while it lasts, half a second and more at a million rows, and a
// statement of the window's thread would hold the window as long. Called before what the user asked reads, it waits
// for that commit with the busy pointer while the window paints, and nothing else is done first: the program's own
// calls later wait, and the clicks and keys that come meanwhile wait in their order until the caller has returned to
// the events, as they would had the window waited in the statement (a modal wheel in front would take them, and only
// flash for a commit of a few milliseconds). Returns at once where no such commit runs, off the window's thread,
// while the program's calls later are held, and inside a transaction of the session's connection, which may hold the
// file that the commit waits for; answers whether the session still stands, which a window closed meanwhile may have
// ended.
bool awaitOwnCommitBesideEvents();

// What WindowProgress needs of the background job that it shows.
class CancellableJob {
public:
    virtual ~CancellableJob() = default;

    // If work is running that can be cancelled (a download, a batch of folder assignments): asks it to stop and answers
    // true, which keeps the window open.
    virtual bool cancelIfRunning() = 0;
};

// Progress with a button that cancels the job, or closes the window when there is none or it has ended. The close
// button and Close() do the same; closeWithoutAsking() does not.
class WindowProgress : public DesktopWindow {
public:
    // The window keeps the job alive until it closes.
    explicit WindowProgress(const Ref<CancellableJob>& job = {});

    Ref<DesktopButton> PushButton1;
    Ref<DesktopProgressBar> ProgressBar1 = add<DesktopProgressBar>({"ProgressBar1", {20, 56, 335, 12}, Lock::LRB});
    Ref<DesktopLabel> lblCounter = add<DesktopLabel>({"lblCounter", {20, 74, 335, 20}, Lock::LRB});
    Ref<DesktopLabel> lblText = add<DesktopLabel>({"lblText", {20, 14, 335, 36}, Lock::LRB});
    // In place of lblText, the whole of a text taller than the screen holds, which scrolls and can be selected.
    Ref<DesktopTextArea> txtWholeText = add<DesktopTextArea>({"txtWholeText", {20, 14, 335, 36}, Lock::LRB});
    // Off until a finished job starts it; then it closes the window, unless the link window is shown.
    Timer Timer1{5000};

    // Told by the job once it has ended: a quit that stopped it goes on.
    void jobEnded();
    // Whether a quit has stopped the job and goes on once it has ended, taking this window with it.
    bool quitsAfterJob() const { return m_quitAfterJob; }
    // Whether that quit is the program's own (a restart, an update's installer), which nothing on its way may hold.
    bool quitsUnattended() const { return m_quitAfterJob && m_unattended; }

protected:
    bool onCancelClosing(bool appQuitting) override;
    void onClosing() override;
    // Without its button, as a script shows it, it only shows how the work goes.
    bool takesKeyboard() const override { return PushButton1->Visible(); }

private:
    // Two lines of text above the bar; a longer text, such as a failure with the database's reason, makes the window
    // taller until it shows whole, up to the height of the screen, and a shorter one gives the room back.
    void fitText();

    Ref<CancellableJob> m_job;
    bool m_quitAfterJob = false;
    // What that quit was, which its being called off until the job has stopped forgets.
    bool m_restart = false;
    bool m_unattended = false;
};
