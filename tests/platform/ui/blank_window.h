// An empty window on the screen, and a log of the events that a test listens to.
#pragma once

#include "platform/ui/ui.h"
#include "support/driver.h"

class BlankWindow : public WindowTest {
protected:
    using Log = std::vector<std::string>;

    BlankWindow() { window->Show(); }

    void note(const QString& entry) { m_log.push_back(entry.toStdString()); }
    // What has been noted since the last call.
    Log log() { return std::exchange(m_log, {}); }

    // Notes each raising of the event under `entry`, and answers `result`.
    template <class Result, class... Arguments>
    void listen(Event<Result(Arguments...)>& event, const QString& entry, bool result = false)
    {
        event.connect([this, entry, result](Arguments...) {
            note(entry);
            return result;
        });
    }

    Log m_log;
    Ref<DesktopWindow> window =
        makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {400, 300}, .resizeable = true});
};
