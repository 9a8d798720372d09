/*
 * Checks the program's smaller windows: progress, the hidden measuring label, the about sheet, the
 * splash screen, the first steps, the table viewer, the server info and the state monitor. The
 * tests need different surroundings. Plain windows run on WindowTest, those that query a database
 * on a session fixture joined with the driver, and those that read the session log or follow the
 * main window on ProgramTest. Several windows act on state outside themselves, such as App(),
 * webAddresses() or imUI::imState, so the tests set that state first and then watch the window, or
 * the reverse. What a timer or the desktop brings about later is awaited with waitUntil.
 */
#include "controls/dialogs/label_window.h"
#include "controls/dialogs/notices/about_sheet.h"
#include "controls/dialogs/notices/first_steps.h"
#include "controls/dialogs/notices/splash_screen.h"
#include "controls/dialogs/progress_windows.h"
#include "controls/dialogs/table_windows.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/app/web_addresses.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "platform/system/desktop.h"
#include "platform/ui/lists/list_box.h"
#include "support/base/paths.h"
#include "support/driver.h"
#include "support/program_fixture.h"
#include "support/session_fixture.h"
#include "support/ui/accessibility_events.h"
#include "windows/main/main_window.h"
#include "windows/main/state_window.h"
#include "windows/shell/boxes/data/data_box.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtWidgets/QWidget>

using SmallWindows = WindowTest;

namespace {

// A job that runs until the test says otherwise. It agrees to a cancel without ever stopping by
// itself, so the window has to cope with a job that is still at work.
struct Job : CancellableJob {
    bool cancelIfRunning() override
    {
        // The bool adds 1 or 0, so requests made after the job has ended are not counted.
        cancelRequests += isRunning;
        return isRunning;
    }

    bool isRunning = true;
    int cancelRequests = 0;
};

} // namespace

TEST_F(SmallWindows, ProgressStaysOpenAndCancelsWhileItsJobRuns)
{
    const auto job = makeRef<Job>();
    const auto window = makeWindow<WindowProgress>(job);
    window->Show();
    click("Cancel");
    EXPECT_FALSE(window->tryClose(true));
    // One request comes from the click on Cancel, the other from tryClose, which is refused while
    // the job runs.
    EXPECT_EQ(job->cancelRequests, 2);

    job->isRunning = false;
    // The window notices the end of its job through its own timer. A period of 1 with a single run
    // brings that check forward, and the one tick must be enough to close the window.
    window->Timer1.SetPeriod(1);
    window->Timer1.SetRunMode(Timer::RunModes::Single);
    EXPECT_TRUE(waitUntil([&] { return window->isClosed(); }));
    EXPECT_EQ(job.shared().use_count(), 1) << "a job holds its window, so the closed window must let go of it";
}

// A text longer than its two lines, such as a failure with the database's reason, grows the window until it shows
// whole above the bar, and a short one gives the room back.
TEST_F(SmallWindows, ProgressShowsALongTextWhole)
{
    const auto window = makeWindow<WindowProgress>();
    window->Show();
    // The size before any text is set is the reference for both directions: growing for the long
    // text and returning afterwards.
    const QSize designed = window->Bounds().size();
    const auto label = window->lblText;
    // The text has to fit into the label, and the label has to end at or above the top of the bar;
    // a label that merely grew over the bar would fail the second half.
    const auto shownWhole = [&] {
        return label->TextHeight() <= label->Height() && label->Top() + label->Height() <= window->ProgressBar1->Top();
    };
    // Measured from the bottom, as the bar and the button move down with the window's edge. In a
    // window 200 high with the bar at 150 the distance is 50; grown to 240, the bar has to stand
    // at 190.
    const auto distanceFromBottom = [&](const DesktopControl& control) { return window->Height() - control.Top(); };
    const int barDistance = distanceFromBottom(*window->ProgressBar1);
    const int buttonDistance = distanceFromBottom(*window->PushButton1);

    label->SetText("Tagging records ...");
    EXPECT_EQ(window->Bounds().size(), designed);
    label->SetText(
        "Tag assignment did not complete successfully: database.kvadb: the file is in use by another program "
        "or connection; try again in a moment (database is locked)\nand the rollback failed as well");
    EXPECT_GT(label->TextHeight(), 2 * 20) << "three lines at least";
    EXPECT_TRUE(shownWhole());
    EXPECT_GT(window->Height(), designed.height());
    EXPECT_EQ(window->Width(), designed.width());
    EXPECT_EQ(label->Top(), 14);
    EXPECT_EQ(distanceFromBottom(*window->ProgressBar1), barDistance);
    EXPECT_EQ(distanceFromBottom(*window->PushButton1), buttonDistance);

    // A short text has to undo the growth completely, or a window that reports one step after
    // another would keep the height of its longest text.
    label->SetText("Done");
    EXPECT_EQ(window->Bounds().size(), designed);
    EXPECT_EQ(label->Top(), 14);
    EXPECT_TRUE(shownWhole());
}

// A script's text may run to any length.
TEST_F(SmallWindows, AProgressWindowGrowsNoTallerThanTheScreenAndTheRestOfItsTextScrolls)
{
    const auto window = makeWindow<WindowProgress>();
    window->Show();
    const QSize designed = window->Bounds().size();
    // The available geometry leaves out what the desktop keeps for itself, such as a task bar, so
    // the limit is tighter than the full screen.
    const int screenHeight = QGuiApplication::primaryScreen()->availableGeometry().height();
    const int buttonDistance = window->Height() - window->PushButton1->Top();
    // 200 lines joined by line breaks, meant to need more height than the screen offers.
    const QString longText = QStringList(200, "A line of the script's progress text").join('\n');

    window->lblText->SetText(longText);
    EXPECT_LE(window->Height(), screenHeight);
    EXPECT_GT(window->Height(), designed.height());
    EXPECT_EQ(window->Height() - window->PushButton1->Top(), buttonDistance);
    // Past the limit the read-only text area takes the label's place, above the bar. The label is
    // hidden but keeps the whole text, so code that reads lblText still gets what was set.
    const auto area = window->txtWholeText;
    EXPECT_TRUE(area->Visible() && !window->lblText->Visible());
    EXPECT_TRUE(area->Text() == longText);
    EXPECT_TRUE(area->ReadOnly());
    EXPECT_LE(area->Top() + area->Height(), window->ProgressBar1->Top());
    EXPECT_EQ(window->lblText->Text(), longText);

    // The way back has to swap the two controls again as well as restore the size.
    window->lblText->SetText("Done");
    EXPECT_EQ(window->Bounds().size(), designed);
    EXPECT_TRUE(window->lblText->Visible() && !area->Visible());
}

TEST_F(SmallWindows, TheHiddenLabelWindowCountsWrappedLines)
{
    const auto area = implicitInstance<WindowLabel>()->TextArea1;
    // After the single line break follow 7 times 19, that is 133 characters without another one,
    // so a further line can come only from wrapping.
    area->SetText("Anna\r" + QString("a long street name ").repeated(7));
    EXPECT_EQ(area->LineNumber(int(area->Text().size())), 2);
    // The window serves for measuring alone: using its text area must not bring it onto the
    // screen.
    EXPECT_FALSE(implicitInstance<WindowLabel>()->Visible());
}

TEST_F(SmallWindows, AboutClosesOnAClickButNotOnItsLogoOrLink)
{
    const ScopedValue home(webAddresses().homePage, "https://example.org");
    QStringList opened;
    bool browserWorks = true;
    // Takes the place of the desktop's browser. The comma operator records the address first and
    // then returns browserWorks as the outcome, so the test can switch to failure later by
    // changing the variable.
    desktop::interceptOpening([&](const QString& url) { return opened << url, browserWorks; });
    // The hook refers to the local variables opened and browserWorks. Declared after them, this
    // guard is destroyed before them and removes the hook while both still exist, also when the
    // test returns early.
    const ScopeExit restore([] { desktop::interceptOpening({}); });

    auto about = makeWindow<WindowAboutSheet>();
    about->Show();
    // The logo, the link and an ordinary key must all leave the sheet open, and only the link may
    // open a page, exactly once.
    click("CanvasLogo");
    click("CanvasURL");
    type("x");
    EXPECT_FALSE(about->isClosed());
    EXPECT_EQ(opened, QStringList{"https://example.org"});
    // The desktop is not waited for; that it could not open the page is still told.
    browserWorks = false;
    click("CanvasURL");
    // Filled inside the wait, so the check below sees the very messages that ended it.
    std::vector<std::string> shown;
    EXPECT_TRUE(waitUntil([&] { return !(shown = messages()).empty(); }));
    EXPECT_THAT(shown, testing::ElementsAre(testing::HasSubstr("could not be opened: https://example.org")));
    EXPECT_FALSE(about->isClosed());
    click("VersionLabel");
    EXPECT_TRUE(about->isClosed());

    about = makeWindow<WindowAboutSheet>();
    about->Show();
    press(Qt::Key_Escape);
    EXPECT_TRUE(about->isClosed());
}

// The link to the trade mark's page lies over the picture without a text of its own, and the guide of the first steps
// fills its window.
TEST_F(SmallWindows, TheToolsCallEveryPartOfTheAboutSheetAndTheFirstStepsByName)
{
    const ScopedValue home(webAddresses().homePage, "https://example.org");
    const ScopedValue mark(webAddresses().tradeMark, "https://example.org/marks");
    const auto about = makeWindow<WindowAboutSheet>();
    about->Show();
    EXPECT_EQ(nameOf(*find("CanvasURL")), "https://example.org");
    EXPECT_EQ(nameOf(*find("CanvasTM")), "https://example.org/marks");
    EXPECT_EQ(readerOf(*find("CanvasTM"))->role(), QAccessible::Button);
    EXPECT_THAT(namelessIn(*about->shell()), testing::IsEmpty());
    // Closes the about sheet before the guide opens, so the search for TextArea1 has only the
    // guide before it.
    press(Qt::Key_Escape);

    const auto guide = implicitInstance<WindowFirstSteps>();
    guide->Show();
    EXPECT_EQ(nameOf(*find("TextArea1")), "First Steps");
    EXPECT_THAT(namelessIn(*guide->shell()), testing::IsEmpty());
    // The implicit instance is shared, not owned by this test, so the test closes it itself.
    guide->Close();
}

TEST_F(SmallWindows, TheSplashLightFollowsItsOrigin)
{
    const auto splash = makeWindow<WindowSplashScreen>();
    splash->Show();
    // The line under the logo stays empty until the login tells its first step.
    EXPECT_EQ(splash->imMessage(), "Connecting …");
    // The property already holds its first text while the label shows none; only SetimMessage
    // brings the two together.
    EXPECT_EQ(find<DesktopLabel>("Label1")->Text(), "");
    splash->SetimMessage("Initialising");
    EXPECT_EQ(find<DesktopLabel>("Label1")->Text(), splash->imMessage());

    // Sets the origin, takes a new picture and samples one pixel within the light. Comparing green
    // with red avoids tying the test to exact shades. Without an origin the pixel is fully
    // transparent, so no light is drawn.
    const auto light = [&](const char* origin) {
        splash->SetIsOrigin(origin);
        return screenshot(splash).pixelColor(128, 268);
    };
    EXPECT_GT(light("WindowLogin").green(), light("WindowLogin").red());
    EXPECT_GT(light("imui").red(), light("imui").green());
    EXPECT_EQ(light("").alpha(), 0);
}

TEST_F(SmallWindows, ClosingTheFirstStepsEndsTheWaitForThem)
{
    // The flag is set by hand in place of the code that waits; closing the window has to clear it,
    // or that wait would not end.
    App().imAwaitingFirstSteps = true;
    implicitInstance<WindowFirstSteps>()->Show();
    press(Qt::Key_Return);
    EXPECT_FALSE(App().imAwaitingFirstSteps);

    // From the guide, where Return is a new line, Escape closes the window.
    App().imAwaitingFirstSteps = true;
    const auto window = implicitInstance<WindowFirstSteps>();
    window->Show();
    click("TextArea1");
    press(Qt::Key_Escape);
    EXPECT_TRUE(window->isClosed());
    EXPECT_FALSE(App().imAwaitingFirstSteps);
}

// Joins a database session, reached through imDB::imDatabase, with the driver's clicks, keys and
// searches.
class TableWindows : public support::SessionFixture, public Driver {};

TEST_F(TableWindows, TheViewerShowsTheRemainingRows)
{
    const auto result = imDB::imDatabase->SelectChecked("SELECT 1 AS n, 'a' AS t UNION ALL SELECT 2, NULL");
    // Moves the result on to its second row before the viewer gets it. The viewer starts from the
    // current row, so the first is missing from the list, and the NULL shows as an empty cell:
    // "2", a tab and nothing after it.
    result->MoveToNextRow();
    const auto viewer = makeWindow<WindowRecordsetViewer>(result);
    viewer->Show();
    const auto list = find<DesktopListBox>("lbRecordset");
    // Columns count from 0, so 1 is the second column of the query.
    EXPECT_EQ(list->HeaderAt(1), "t");
    EXPECT_EQ(list->CellTextAt(DesktopListBox::AllRows, DesktopListBox::AllColumns), "2\t");
    press(Qt::Key_Escape);
    EXPECT_TRUE(viewer->isClosed());
}

// The tools read the table by the heading that a script gives it, and by the window's title without one.
TEST_F(TableWindows, TheViewersTableIsNamedByItsHeadingOrElseByTheWindow)
{
    const auto viewer = makeWindow<WindowRecordsetViewer>(imDB::imDatabase->SelectChecked("SELECT 1 AS n"));
    viewer->Show();
    EXPECT_EQ(nameOf(*viewer->lbRecordset), "Recordset");
    // Title and heading get the same text, so the name alone cannot tell which of them it came
    // from. The label relation below settles it: it has to point to the heading.
    viewer->SetTitle("Courses of May");
    viewer->lblTitle->SetText("Courses of May");
    EXPECT_EQ(nameOf(*viewer->lbRecordset), "Courses of May");
    const auto labels = readerOf(*viewer->lbRecordset)->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->object(), objectOf(*viewer->lblTitle));
}

TEST_F(TableWindows, ServerInfoOpensAlsoWhenTheDatabaseHasNone)
{
    // The host comes from the settings, not from the database, so it is shown although the list of
    // server details stays empty.
    imDB::SUPRT->DBHost = "db.example.org";
    implicitInstance<WindowInfo>()->Show();
    EXPECT_EQ(find<DesktopTextField>("tfHost")->Text(), "db.example.org");
    EXPECT_EQ(find<DesktopListBox>("lbInfo")->RowCount(), 0);
}

using AboutSheet = ProgramTest;

TEST_F(AboutSheet, EveryCloseIsLoggedOnce)
{
    const QString entry = "[WindowAboutSheet.Closing] WindowAboutTimer.Mode = Timer.ModeOff";
    // Counted beforehand, as the log may already hold such entries. Two sheets are then closed in
    // different ways, by a click and by Return, and each may add only one entry.
    const qsizetype before = sessionLog().count(entry);
    makeWindow<WindowAboutSheet>()->Show();
    click("VersionLabel");
    makeWindow<WindowAboutSheet>()->Show();
    press(Qt::Key_Return);
    EXPECT_EQ(sessionLog().count(entry), before + 2);
}

using StateMonitor = ProgramTest;

TEST_F(StateMonitor, FollowsTheMainWindowOnceASecond)
{
    makeWindow<WindowState>()->Show();
    // Waits up to 2500 ms, room for two updates of a window that follows once a second.
    const auto shows = [](const char* field, const QString& expected) {
        return waitUntil([&] { return find<DesktopTextField>(field)->Text() == expected; }, 2500);
    };
    const QString listView = Main::WindowMain->imDataBox1->imIsListView() ? "True" : "False";
    EXPECT_TRUE(shows("tfListView", listView));
    EXPECT_TRUE(shows("tfInsertMode", "False"));

    // Puts a wrong text into a field whose state does not change. Once tfInsertMode has followed,
    // this field must show its true value again, so the window rewrites it even without a change
    // behind it.
    type("tfEditMode", "typed");
    imUI::imState->SetInsertMode(imUI::imBox::dataBox, true);
    EXPECT_TRUE(shows("tfInsertMode", "True"));
    EXPECT_EQ(find<DesktopTextField>("tfEditMode")->Text(), imUI::imState->IsEditMode() ? "True" : "False");
    // imState belongs to the whole program, so the insert mode is switched off again before the
    // test ends.
    imUI::imState->SetInsertMode(imUI::imBox::dataBox, false);
}
