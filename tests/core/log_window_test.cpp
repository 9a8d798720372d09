#include "core/app/main_windows.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/log/log_window.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/graphics/clipboard.h"
#include "support/base/paths.h"
#include "support/driver.h"
#include "support/ui/accessibility_events.h"

#include <chrono>
#include <map>

namespace {

// Holds the clock of the live refresh while it lives: no time passes for it but what the test lets pass.
class HeldRefreshClock {
public:
    HeldRefreshClock() : m_before(WindowAdminLog::RefreshClock)
    {
        s_now = std::chrono::steady_clock::now();
        WindowAdminLog::RefreshClock = [] { return s_now; };
    }
    ~HeldRefreshClock() { WindowAdminLog::RefreshClock = m_before; }
    HeldRefreshClock(const HeldRefreshClock&) = delete;
    HeldRefreshClock& operator=(const HeldRefreshClock&) = delete;

    static void pass(std::chrono::milliseconds time) { s_now += time; }

private:
    static inline std::chrono::steady_clock::time_point s_now;
    std::chrono::steady_clock::time_point (*m_before)();
};

class LogViewer : public WindowTest {
protected:
    void SetUp() override
    {
        imLog::Finish();
        support::emptyHome();
        imLog::Start();
        // The viewer only asks whether there is a main window, and whether it is still the same.
        const auto standIn = std::make_shared<int>();
        Main::WindowMain = Ref<WindowMainClass>(std::reinterpret_pointer_cast<WindowMainClass>(standIn));
        imDB::imDBProps = makeRef<imDBProperties>();
        imDB::imServerIsConnected = true;
    }

    void TearDown() override
    {
        Main::WindowMain = nullptr;
        imDB::resetSession();
        imLog::Finish();
    }

    static QString label(const char* name) { return find<DesktopLabel>(name)->Text(); }
    static Ref<DesktopListBox> list() { return find<DesktopListBox>("imLsEntries"); }
    static bool waitForPage(const QString& summary)
    {
        return waitUntil([&] { return label("imLbPage").startsWith(summary); });
    }
};

} // namespace

TEST_F(LogViewer, PagesFiltersCopiesAndExports)
{
    imLog::Record("[imScript.Run] first\nsecond", "Fehler");
    for (int n = 0; n < 500; ++n) {
        imLog::Record(QString("[App.Work] step %1").arg(n), "Info");
        if (n % 50 == 0)
            imLog::Flush();
    }
    WindowAdminLog::show();
    ASSERT_TRUE(waitForPage("Entries 501–501 of 501"));
    EXPECT_FALSE(find("imBtNewer")->Enabled());
    click("imBtOlder");
    EXPECT_EQ(list()->RowCount(), 500);

    pick("imPmLevel", "Error");
    type("imTfFilter", " SECOND imscript ");
    click("imBtRefresh");
    ASSERT_TRUE(waitForPage("Entries 1–1 of 1"));
    EXPECT_EQ(list()->CellTextAt(0, 4), "[imScript.Run] first second");

    list()->SetSelectedRowIndex(0);
    click("imBtCopy");
    const QString rest = "\timScript.Run\t[" + imLog::SessionID() + ":1] [imScript.Run] first\nsecond";
    EXPECT_TRUE(Clipboard().Text().endsWith("\tError\tScripts" + rest));

    answerFile(support::inHome("export.txt"));
    click("imBtExport");
    const QString exported = FolderItem(support::inHome("export.txt")).readText();
    EXPECT_TRUE(exported.contains("Text=SECOND imscript; Level=Error;"));
    EXPECT_TRUE(exported.endsWith("\tFehler\tSkripte" + rest + '\n'));
    EXPECT_EQ(label("imLbStatus"), "Exported 1 messages.");
}

TEST_F(LogViewer, KeepsItsListAfterABadRange)
{
    imLog::Record("one", "Info");
    WindowAdminLog::show();
    ASSERT_TRUE(waitForPage("Entries 1–1 of 1"));

    pick("imPmRange", "Custom range");
    for (const auto& [from, status] :
         {std::pair("soon", "Invalid date/time"), {"2999-01-01 00:00:00", "The start time must be before"}}) {
        type("imTfFrom", from);
        click("imBtRefresh");
        EXPECT_TRUE(label("imLbStatus").startsWith(status)) << from;
        EXPECT_EQ(list()->RowCount(), 1);
    }
}

TEST_F(LogViewer, ABadRangeIsNoRefresh)
{
    imLog::Record("one", "Info");
    const HeldRefreshClock clock;
    WindowAdminLog::show();
    ASSERT_TRUE(waitForPage("Entries 1–1 of 1"));
    HeldRefreshClock::pass(std::chrono::milliseconds(1100));
    pick("imPmRange", "Custom range");
    type("imTfFrom", "2999-01-01 00:00:00");
    click("imBtRefresh");
    ASSERT_TRUE(label("imLbStatus").startsWith("The start time must be before"));

    // The last refresh was over a second ago, so the next tick of a live refresh each second refreshes.
    imLog::Record("two", "Info");
    pick("imPmInterval", "1 sec");
    click("imCbLive");
    EXPECT_TRUE(waitForPage("Entries 1–2 of 2"));
}

TEST_F(LogViewer, LiveRefreshWithoutAChosenIntervalWaitsTwoSeconds)
{
    imLog::Record("one", "Info");
    const HeldRefreshClock clock;
    WindowAdminLog::show();
    ASSERT_TRUE(waitForPage("Entries 1–1 of 1"));
    imLog::Record("two", "Info");
    find<DesktopPopupMenu>("imPmInterval")->SetSelectedRowIndex(-1);
    click("imCbLive");
    HeldRefreshClock::pass(std::chrono::milliseconds(1900));
    // The window looks at the clock every 50 ms.
    waitOutTimersOf(100);
    EXPECT_TRUE(label("imLbPage").startsWith("Entries 1–1 of 1"));
    HeldRefreshClock::pass(std::chrono::milliseconds(100));
    EXPECT_TRUE(waitForPage("Entries 1–2 of 2"));
}

TEST_F(LogViewer, LiveRefreshLosesNothingToAPassThatFailed)
{
    WindowAdminLog::show();
    ASSERT_TRUE(waitForPage("Entries 0–0 of 0"));
    imLog::Record("read by the pass that fails", "Info");
    imLog::Flush();
    // It sorts last, and opening it fails even for root.
    const FolderItem unreadable = imLog::Files().at(0).Parent().Child("kalvora-log-z.jsonl");
    FolderItem("/proc/sys/vm/drop_caches").createAliasAt(unreadable);

    click("imCbAutoscroll");
    pick("imPmInterval", "1 sec");
    click("imCbLive");
    // Another run's file, read by the same failing pass.
    imLogEntry other;
    other.SessionID = "1700000000-other";
    other.Timestamp = imLog::now();
    unreadable.Parent().Child("kalvora-log-y.jsonl").writeAll(other.AsJSON().toUtf8() + '\n');
    ASSERT_TRUE(waitUntil([] { return label("imLbStatus").startsWith("The log could not be read completely"); }));
    EXPECT_GE(find<DesktopPopupMenu>("imPmSession")->indexOfRow("1700000000-other"), 2);
    unreadable.Remove();
    EXPECT_TRUE(waitForPage("Entries 1–1 of 1; new: 1"));
}

TEST_F(LogViewer, ExistsOnceAndOnlyDuringItsSession)
{
    WindowAdminLog::show();
    WindowAdminLog::show();
    EXPECT_EQ(DesktopWindow::all().size(), 1);

    imDB::imDBProps = makeRef<imDBProperties>();
    EXPECT_TRUE(waitUntil([] { return DesktopWindow::all().empty(); }));

    imDB::imServerIsConnected = false;
    WindowAdminLog::show();
    EXPECT_TRUE(DesktopWindow::all().empty());
}

// Narrower than its least width, as on a small screen, the viewer puts the filters on more lines: nothing overlaps,
// nothing is cut at the right, and the list begins below them; wide again, each control is where the design has it.
TEST_F(LogViewer, NarrowItPutsTheFiltersOnMoreLinesWithoutOverlapsAndWideItKeepsItsDesign)
{
    WindowAdminLog::show();
    const auto window = DesktopWindow::front();
    ASSERT_TRUE(window);
    const auto places = [&] {
        std::map<QString, QRect> bounds;
        for (const auto& control : window->Controls())
            bounds[control->Name()] = control->Bounds();
        return bounds;
    };
    const auto designed = places();
    // What the room of a small screen makes of the least width, down to the narrowest that the viewer goes.
    window->SetMinimumWidth(0);
    for (const int width : {790, 620, 520}) {
        SCOPED_TRACE(width);
        window->SetBounds({window->Left(), window->Top(), width, window->Height()});
        const auto shown = places();
        for (auto one = shown.begin(); one != shown.end(); ++one) {
            EXPECT_TRUE(QRect(0, 0, width, window->Height()).contains(one->second)) << one->first.toStdString();
            for (auto other = std::next(one); other != shown.end(); ++other)
                EXPECT_FALSE(one->second.intersects(other->second))
                    << one->first.toStdString() << " and " << other->first.toStdString();
        }
        EXPECT_GT(shown.at("imLsEntries").top(), shown.at("imLbStatus").bottom());
        EXPECT_GE(shown.at("imLsEntries").height(), 5 * 24) << "rows of entries to read";
    }
    window->SetBounds({window->Left(), window->Top(), 1120, window->Height()});
    EXPECT_EQ(places(), designed);
}

// The desktop's assistive tools read each field by the label beside it, the help tag as its description, and the list
// of entries and their details by names of their own.
TEST_F(LogViewer, TheToolsReadTheFieldsByTheirLabels)
{
    WindowAdminLog::show();
    for (const auto& [field, beside] : std::vector<std::pair<const char*, const char*>>{
             {"imTfFrom", "imLbFrom"}, {"imTfTo", "imLbTo"}, {"imTfFilter", "imLbText"}, {"imPmRange", "imLbRange"}}) {
        SCOPED_TRACE(field);
        const auto named = find(field);
        std::vector<QObject*> labels;
        for (const auto& [other, kind] : readerOf(*named)->relations(QAccessible::Label))
            labels.push_back(other->object());
        EXPECT_EQ(labels, std::vector<QObject*>{objectOf(*find(beside))});
        if (QString(field) != "imPmRange") {
            EXPECT_EQ(nameOf(*named), label(beside).toStdString());
        }
    }
    EXPECT_EQ(descriptionOf(*find("imTfFilter")), "Click Refresh to apply the filter");
    EXPECT_EQ(nameOf(*list()), "Log");
    EXPECT_EQ(nameOf(*find("imTaDetails")), "Details");
}
