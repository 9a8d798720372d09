// The log viewer: the entries of a time range, filtered and in pages, with live refresh, copy and export.
// It belongs to the session in which it was opened, and closes itself when that ends.
#pragma once

#include "core/log/log_reader.h"
#include "platform/base/timer.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/ui.h"

#include <chrono>

class WindowMainClass;
class imDBProperties;

class WindowAdminLog : public DesktopWindow {
public:
    WindowAdminLog();

    // Shows the one viewer, or brings it to the front. Does nothing unless imLog::IsAuthorized().
    static void show();

    void onOpening() override;
    void onClosing() override;
    void onResized() override;

    // What the time between live refreshes is told by: a clock that goes steadily on, whatever the system's clock is
    // set to meanwhile, which tests may hold.
    static inline std::chrono::steady_clock::time_point (*RefreshClock)() = &std::chrono::steady_clock::now;

private:
    // Narrower than its design's minimum, as on a small screen, the window puts the groups of the filter rows that no
    // longer fit on lines of their own below them, and the list begins lower; wider, they stand where the design has
    // them.
    void arrangeFilters();
    void fillMenus();
    void connectControls();
    bool closeUnlessAllowed();

    LogQuery queryFromControls() const;
    void BeginQuery(bool full);
    void showRange(const LogQuery& query, bool full);
    void Tick();
    void continuePass();
    // Adds to the session menu those it lacks.
    void offerSessions(const LogResult& result);
    void finishPass();

    // In seconds, of the live refresh.
    int refreshInterval() const;
    int lastPage() const;
    void goToPage(int page);
    void RenderPage();
    QString statusText() const;
    void showDetails();
    void CopyDetails();
    void ExportText();

    WeakRef<WindowMainClass> m_owner;
    WeakRef<imDBProperties> m_settings;
    Timer m_timer{50};
    // Set while a pass is running.
    std::unique_ptr<LogReader> m_reader;
    // Of the last pass that was completed.
    LogResult m_result;
    std::chrono::steady_clock::time_point m_lastRefresh;
    qsizetype m_newCount = 0;
    int m_page = 0;
    // Controls of a filter row that stay together, each with its place in the design.
    struct FilterGroup {
        int row;
        std::vector<std::pair<Ref<DesktopControl>, QRect>> controls;
    };
    std::vector<FilterGroup> m_filterGroups;
    // The lines that the filter rows take beyond the design's three.
    int m_addedLines = 0;

    Ref<DesktopPopupMenu> imPmRange;
    Ref<DesktopTextField> imTfFrom;
    Ref<DesktopTextField> imTfTo;
    Ref<DesktopCheckBox> imCbUntilNow;
    Ref<DesktopTextField> imTfFilter;
    Ref<DesktopPopupMenu> imPmLevel;
    Ref<DesktopPopupMenu> imPmCategory;
    Ref<DesktopPopupMenu> imPmSession;
    Ref<DesktopButton> imBtRefresh;
    Ref<DesktopCheckBox> imCbLive;
    Ref<DesktopPopupMenu> imPmInterval;
    Ref<DesktopCheckBox> imCbAutoscroll;
    Ref<DesktopButton> imBtExport;
    Ref<DesktopLabel> imLbStatus;
    Ref<DesktopListBox> imLsEntries;
    Ref<DesktopButton> imBtOlder;
    Ref<DesktopButton> imBtNewer;
    Ref<DesktopLabel> imLbPage;
    Ref<DesktopButton> imBtCopy;
    Ref<DesktopTextArea> imTaDetails;
};
