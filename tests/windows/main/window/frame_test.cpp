/*
 * Drives the main window through its life and its outer parts: opening, closing and restarting,
 * then splitters and panes, the status bar, both toolbars and the menus. Tests act through the
 * fixture's clicks, drags and keys, or call a control's handler directly, and read the outcome
 * from the controls, the database or the messages shown. Where something has to outlive a session
 * or vanish with it, restart() comes between the action and the check. Tooltips, the edit state
 * and the toolbar height are reached globally rather than through the window, so tests that change
 * them put them back before they end.
 */
#include "controls/chrome/drawn_toolbar.h"
#include "controls/containers/splitter_canvas.h"
#include "controls/containers/status_bar.h"
#include "controls/containers/window_splitter.h"
#include "controls/fields/file_import.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/db/session/session.h"
#include "core/db/session/session_helpers.h"
#include "core/settings/support.h"
#include "main_window_fixture.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/menus/menu_item.h"
#include "platform/ui/toolbar/toolbar_controls.h"
#include "platform/ui/window/control_set.h"
#include "support/ui/accessibility_events.h"
#include "windows/shell/menus/menu_bars.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/shell/toolbar/search_field.h"
#include "windows/state/view_state.h"

#include <QFile>

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

class Frame : public MainWindowTest {
protected:
    // Drags a horizontal splitter so that its top edge lands at the given height. The press is at
    // y = 0 of the splitter and both points are relative to it, so the release point is the
    // distance still to go: from 400 to 300 it is -100. The current Top() is read on each call, so
    // calls can follow one another.
    static void dragTo(const Ref<imWindowSplitter>& splitter, int top)
    {
        drag(splitter, {20, 0}, {20, top - splitter->Top()});
    }
};

TEST_F(Frame, OpeningClearsWhatTheLastSessionLeftAndNamesTheConnection)
{
    // Working copies of attachments, and a link to a folder of the user's that must survive.
    const FolderItem temp = App().vFolderTemp;
    const FolderItem own = dataFolder().Child("own");
    own.CreateFolder();
    own.Child("keep.txt").writeText("mine");
    temp.Child("opened.txt").writeText("copy");
    // The link leads out of the temporary folder. A clean-up that followed it instead of removing
    // the link itself would delete keep.txt too.
    ASSERT_TRUE(QFile::link(own.NativePath(), temp.Child("linked").NativePath()));

    restart();
    // If the new session used another folder, the check for emptiness below would say nothing
    // about the files left here.
    ASSERT_EQ(App().vFolderTemp, temp);
    EXPECT_TRUE(temp.Exists());
    EXPECT_THAT(temp.Children(), IsEmpty());
    EXPECT_EQ(own.Child("keep.txt").readText(), "mine");

    EXPECT_TRUE(window().Visible());
    EXPECT_EQ(window().imStatusBar1->Text1(), "SQLiteDatabase [" + imDB::SUPRT->DBDatabaseName + "]");
    EXPECT_THAT(imDB::SUPRT->DBDatabaseName.toStdString(), EndsWith(".kvadb"));
    // A local file has no server to watch.
    EXPECT_EQ(window().TimerConnection.RunMode(), Timer::RunModes::Off);
    EXPECT_TRUE(imDB::imServerIsConnected);
    EXPECT_FALSE(App().IsFileNew || App().IsFileOpen);
    // The smallest width leaves room for two splitters and the data box alone, so the panes at the
    // sides have to be able to give up all of theirs.
    EXPECT_EQ(window().MinimumWidth(), 2 * imUI::imSplitterWidth + imUI::imDataBoxMinWidth);
    EXPECT_EQ(window().MinimumHeight(),
              imUI::imToolbarHeight() + imUI::imSplitterHeight + imUI::imDataBoxMinHeight + imUI::imStatusBarHeight);
    // The limits are kept twice, in the window and in imUI, and both have to agree after opening.
    EXPECT_EQ(imUI::imWindowMainMinWidth, window().MinimumWidth());
    EXPECT_EQ(imUI::imWindowMainMinHeight, window().MinimumHeight());
}

TEST_F(Frame, ClosingOrQuittingDuringAnEditAsksFirst)
{
    open("Meier");
    choose("EditModify");
    type("imTF_adr_LastName", "Changed");
    // Five routes out of a session with an unsaved edit: closing the window, quitting the
    // application, opening another database, restarting and the keyboard shortcut. They share one
    // list because each has to ask the same question and leave the same state behind.
    const std::function<void()> waysOut[] = {[] { window().Close(); }, [] { App().imQuit(); }, [] { click("open"); },
                                             [] { im::restart(false); }, [] { press(Qt::Key_Q, Qt::ControlModifier); }};
    for (const auto& leave : waysOut) {
        // The reply is laid down before the way out is tried, because the question comes up while
        // that is running.
        answer("Continue Editing");
        leave();
        wait(10);
        // ElementsAre with one matcher demands exactly one question per round. A route that asked
        // twice, or not at all, fails here, and messages() has to hand over just what came since
        // the last round.
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("Discard changes")));
        // These are assertions because the next round needs a living window that is still in the
        // edit.
        ASSERT_FALSE(app->hasEnded());
        ASSERT_TRUE(Main::WindowLink && imDB::imServerIsConnected && imUI::imState->IsEditMode());
        EXPECT_EQ(shownLastName(), "Changed");
    }

    answer("Discard");
    window().Close();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Discard changes")));
    // The application may end some time after Close() returns, so the end is waited for rather
    // than read at once.
    EXPECT_TRUE(waitUntil([&] { return app->hasEnded(); }));
    restart();
    // The typed name must not have reached the database: the record is still found under its old
    // one.
    EXPECT_EQ(count("im_addresses WHERE LastName = 'Meier'"), 1);
}

// A script manager whose script the user keeps holds the main window open after a lost connection, which then shows
// nothing of the lost session.
TEST_F(Frame, AConnectionLostWhileTheWindowIsKeptOpenLeavesNoRecordOnIt)
{
    open("Meier");
    // Shows that the name was on the window before, without which the empty name at the end would
    // prove nothing.
    ASSERT_EQ(shownLastName(), "Meier");
    choose("ScriptManageScripts");
    click("ScriptEditor");
    type("MsgBox 1\n");
    // Cancel keeps the script window open, and with it the main window. The notice of the lost
    // connection comes first and the question about the script second.
    answer("Cancel");
    imDB::imQuitIfNotConnected();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("connection to the server was lost"), HasSubstr("save changes")));
    ASSERT_TRUE(Main::WindowMain && !Main::WindowMain->isClosed());
    EXPECT_EQ(shownLastName(), "");
}

TEST_F(Frame, ClosingTakesBackTheFilesOfADiscardedRecord)
{
    const FolderItem scan = dataFolder().Child("scan.txt");
    QFile file(scan.NativePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("A scanned letter") > 0);
    // Closing writes out what QFile still holds in its buffer, so the import finds the whole text
    // on disk.
    file.close();
    ASSERT_TRUE(imUI::imImportFile(scan));
    ASSERT_TRUE(imUI::imState->IsInsertMode() && dataBox().imGetActiveModul() == imModul::info);
    // The file's row is in the database while its info record is still being inserted. Discarding
    // therefore has to delete something already stored, not merely drop the input.
    ASSERT_EQ(count("im_files"), 1);

    answer("Discard");
    window().Close();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Discard changes")));
    EXPECT_TRUE(waitUntil([&] { return app->hasEnded(); }));
    restart();
    // Counts cannot be negative, so a sum of 0 means that both tables are empty.
    EXPECT_EQ(count("im_files") + count("im_infos"), 0);
}

// The window opens with four strips of the splitters' colour beside its hidden template. They stay hidden, and one
// that is shown is all that colour and takes no focus.
TEST_F(Frame, OpensWithFourSplitterCanvasesInTheSplittersColour)
{
    const auto& set = *window().imSplitterCanvas1;
    // Five are the hidden template and the four strips; members() leaves the template out.
    ASSERT_EQ(set.count(), 5);
    const std::vector<Ref<imSplitterCanvas>> kept{window().imSplitterCanvasHLeft, window().imSplitterCanvasHRight,
                                                  window().imSplitterCanvasVLeft, window().imSplitterCanvasVRight};
    EXPECT_EQ(set.members(), kept);
    for (const auto& canvas : kept) {
        EXPECT_EQ(canvas->Name(), "imSplitterCanvas1");
        EXPECT_FALSE(canvas->Visible());
    }

    const auto canvas = window().imSplitterCanvasVRight;
    canvas->SetBounds({300, 300, 40, 12});
    canvas->SetVisible(true);
    const QImage painted = screenshot(canvas);
    ASSERT_FALSE(painted.isNull());
    EXPECT_EQ(painted.pixelColor(painted.width() / 2, painted.height() / 2), imUI::imSplitterColor);
    // The focus is parked on a known control first, so that a strip taking it would show. The
    // click at (20, 6) is the middle of the 40 by 12 strip.
    window().cvCatchKey->SetFocus();
    click(canvas, {20, 6});
    EXPECT_FALSE(canvas->HasFocus());
    EXPECT_TRUE(window().cvCatchKey->HasFocus());
    canvas->SetVisible(false);
}

TEST_F(Frame, TheLeftSplitterSnapsToTheRightOneWithinThirtyPoints)
{
    const auto left = window().SplitHorizontLeft;
    const int right = window().SplitHorizontRight->Top();
    // One point beyond the range on the upper side: with the right splitter at 400, the left one
    // stays at 369. The next drag starts there and goes to 430, which is just within range on the
    // lower side, and ends at 400.
    dragTo(left, right - 31);
    EXPECT_EQ(left->Top(), right - 31);
    dragTo(left, right + 30);
    EXPECT_EQ(left->Top(), right);
    EXPECT_EQ(window().imLinkBox1->Top(), window().imLinkedDataBox1->Top());
}

TEST_F(Frame, ADockedBoxStaysHiddenThroughResizesAndComesBack)
{
    window().SplitHorizontLeft->Dock(false);
    for (int step = 0; step < 3; ++step) {
        // Moving the neighbouring splitter lays the boxes out anew, 5 points at a time, and none
        // of these passes may show the docked box again.
        window().SplitVerticalLeft->SetPosition(window().SplitVerticalLeft->Position() - 5);
        EXPECT_FALSE(window().imLinkBox1->Visible());
    }
    window().SplitHorizontLeft->Undock();
    EXPECT_TRUE(window().imLinkBox1->Visible());
}

TEST_F(Frame, DockedAtTheTopTheLowerBoxTakesTheWindowsGrowth)
{
    window().SplitHorizontLeft->Dock(true);
    const int height = window().imLinkBox1->Height();
    window().SetHeight(window().Height() + 40);
    EXPECT_EQ(window().imLinkBox1->Height(), height + 40);

    window().SplitHorizontLeft->Undock();
    // Undocking may change the height, so it is measured again before the window shrinks. From
    // here on the lower box keeps its height and the 20 points are taken elsewhere.
    const int undocked = window().imLinkBox1->Height();
    window().SetHeight(window().Height() - 20);
    EXPECT_EQ(window().imLinkBox1->Height(), undocked);
}

TEST_F(Frame, MovedAndDockedSplittersOfTheFirstViewAreThereAfterARestart)
{
    // Two positions and two docked states. The test does not touch SplitVerticalTopRight, whose
    // state is included to show that the restart leaves it alone as well.
    const auto state = [] {
        return std::tuple(window().SplitVerticalLeft->Left(), window().SplitHorizontLeft->Top(),
                          window().SplitHorizontRight->IsDocked(), window().SplitVerticalTopRight->IsDocked());
    };
    const auto initial = state();
    drag(window().SplitVerticalLeft, {0, 50}, {-60, 50});
    dragTo(window().SplitHorizontLeft, 300);
    doubleClick(window().SplitHorizontRight);
    const auto arranged = state();
    // Guards against drags that moved nothing, after which the comparison with the restarted
    // window would hold without any saving.
    ASSERT_NE(arranged, initial);
    choose("MainViewSettingsSave1");
    restart();
    EXPECT_EQ(state(), arranged);

    // A docked splitter brought back by the restart must still be able to open its pane.
    doubleClick(window().SplitHorizontRight);
    EXPECT_TRUE(window().imLinkedDataBox1->Visible());
}

TEST_F(Frame, AModifiedClickOnTheStatusBarOpensOneMoreStateWindow)
{
    const auto stateWindows = [] {
        return std::ranges::count_if(DesktopWindow::all(),
                                     [](const auto& shown) { return shown->Title() == "View current states"; });
    };
    click(window().imStatusBar1);
    EXPECT_EQ(stateWindows(), 0);
    // Ctrl and Alt each open a window of their own: the second click adds one instead of raising
    // the first, hence two.
    click(window().imStatusBar1, Qt::ControlModifier);
    click(window().imStatusBar1, Qt::AltModifier);
    EXPECT_EQ(stateWindows(), 2);
    for (const auto& shown : DesktopWindow::all())
        if (shown->Title() == "View current states")
            shown->Close();
    settle();
}

// Each pane's segment, whose name says "Show", is drawn pressed and told as pressed while its pane shows, and neither
// while its divider has closed it, as with the toolbar's other segments that stay pressed. A closed pane is not shown
// to the assistive tools, nor the tree it holds, where they were told of a tree 0 points wide that was showing.
TEST_F(Frame, APanesSegmentIsDrawnAndToldAsPressedWhileThePaneShows)
{
    const SegmentedControl& display = *window().OSXMainToolbar->BtDisplay;
    const auto tree = window().imTreeViewBox1->imGetActiveTreeView();
    ASSERT_TRUE(tree);
    // The order matters: a pane's index here is also the index of its segment in the toolbar's
    // control.
    const struct {
        Ref<imWindowSplitter> splitter;
        Ref<DesktopControl> box;
    } panes[] = {
        {window().SplitVerticalLeft, window().imTreeViewBox1},
        {window().SplitVerticalTopRight, window().imTreeViewBox2},
        {window().SplitHorizontRight, window().imLinkedDataBox1},
    };
    // Goes by size, since a divider closes its pane by taking the width or the height down to 0.
    const auto shows = [](const DesktopControl& box) { return box.Width() > 0 && box.Height() > 0; };
    const auto expectSegmentsAsThePanes = [&] {
        for (int each = 0; each < std::ssize(panes); ++each) {
            const bool showing = shows(*panes[each].box);
            EXPECT_EQ(display.isSelectedForSegment(each), showing) << "segment " << each << " drawn";
            EXPECT_EQ(display.accessibleParts().at(size_t(each)).checked, showing) << "segment " << each << " told";
        }
    };
    for (int pane = 0; pane < std::ssize(panes); ++pane) {
        // Closing comes first and opening second, so each pane is open again before the next one's
        // turn.
        for (const bool open : {false, true}) {
            SCOPED_TRACE(testing::Message() << "pane " << pane << (open ? " opened" : " closed"));
            // A double click toggles the pane, so it is sent just when the pane is not yet in the
            // wanted state.
            if (shows(*panes[pane].box) != open)
                doubleClick(panes[pane].splitter);
            ASSERT_EQ(shows(*panes[pane].box), open);
            // All three segments are checked after each change, which also catches one pane's
            // change altering another's segment.
            expectSegmentsAsThePanes();
            if (pane == 0) {
                EXPECT_EQ(!readerOf(*tree)->state().invisible, open);
            }
        }
    }

    // A window too narrow for them, as one of 800 x 500 points, closes the tags' panes itself.
    window().SetWidth(800);
    window().SetHeight(500);
    settle();
    ASSERT_FALSE(shows(*panes[0].box) || shows(*panes[1].box));
    expectSegmentsAsThePanes();
}

TEST_F(Frame, TheDrawnToolbarTellsWhatAButtonDoesOncePerVisit)
{
    const auto bar = window().imDrawnToolbar1;
    bar->SetVisible(true);
    bar->SetEnabled(true);
    const QPoint previous = bar->bounds(imDrawnToolbar::Button::previous).center();
    const QPoint register_ = bar->bounds(imDrawnToolbar::Button::registration).center();

    mouseMove(bar, previous);
    EXPECT_TRUE(waitUntil([] { return Tooltips::shown() == "Previous"; }));
    // With the tip hidden by hand, a move of one point within the same button must not bring it
    // back, because that is still the same visit.
    Tooltips::Hide();
    mouseMove(bar, previous + QPoint(1, 0));
    EXPECT_EQ(Tooltips::shown(), "");
    mouseMove(bar, register_);
    EXPECT_TRUE(
        waitUntil([] { return Tooltips::shown() == "Registration : Link selected records to records in Linkbox"; }));
    mouseMove(bar, previous);
    EXPECT_TRUE(waitUntil([] { return Tooltips::shown() == "Previous"; })) << "the tip follows the pointer at once";
    EXPECT_TRUE(waitUntil([] { return Tooltips::shown().isEmpty(); })) << "and goes after a second";

    imUI::imState->SetEditMode(imUI::imBox::dataBox, true);
    mouseMove(bar, register_);
    // That no tip comes can be told just after the timers which might show it have had time to
    // fire.
    waitOutTimersOf(300);
    EXPECT_TRUE(Tooltips::shown().isEmpty());
    imUI::imState->SetEditMode(imUI::imBox::dataBox, false);
    mouseMove(bar, bar->bounds(imDrawnToolbar::Button::view3).center());
    EXPECT_TRUE(waitUntil([] { return Tooltips::shown() == "Show view 3"; }));
    Tooltips::Hide();
}

TEST_F(Frame, TheDrawnToolbarSearchesForBeginningsInItsOwnScope)
{
    const auto bar = window().imDrawnToolbar1;
    bar->imClicked(imDrawnToolbar::SearchElement::SearchIcon);
    // A search within words would find "oga" in a title such as "Yoga"; one for beginnings lists
    // nothing, while "Yo" below finds its event.
    bar->SearchRequested("oga");
    EXPECT_EQ(list()->RowCount(), 0);
    bar->SearchRequested("Yo");
    bar->ButtonPressed(imDrawnToolbar::Button::details);
    EXPECT_EQ(dataBox().imGetActiveModul(), imModul::event);
    EXPECT_EQ(dataBox().imGetCurrentID(), 2);
}

// Leaving the drawn toolbar after a click brings every button up, takes the tip away and forgets it.
TEST_F(Frame, TheDrawnToolbarsButtonsComeUpAsThePointerLeavesAfterAClick)
{
    using Button = imDrawnToolbar::Button;
    const auto bar = window().imDrawnToolbar1;
    const QPoint print = bar->bounds(Button::print).center();
    // The handlers are called directly, which fixes the order of entering, moving, pressing and
    // leaving whatever the real pointer does.
    bar->onMouseEnter();
    bar->onMouseMove(print.x(), print.y());
    ASSERT_TRUE(waitUntil([] { return Tooltips::shown() == "Printing"; }));
    bar->onMouseExit();
    EXPECT_EQ(Tooltips::shown(), "Printing") << "without a click the tip stays until its time is up";
    bar->onMouseEnter();
    bar->onMouseDown(print.x(), print.y());
    ASSERT_FALSE(bar->ButtonIsUp(Button::print));
    bar->onMouseExit();
    EXPECT_TRUE(bar->ButtonIsUp(Button::print));
    EXPECT_EQ(Tooltips::shown(), QString());
    // The same point as before the click tells its tip again, so leaving has also ended the visit
    // to that button.
    bar->onMouseMove(print.x(), print.y());
    EXPECT_TRUE(waitUntil([] { return Tooltips::shown() == "Printing"; }));
    Tooltips::Hide();
}

// Alt and a click on the drawn toolbar between its buttons and its search box tell which database is open; the bar
// claims no such press.
TEST_F(Frame, AnAltClickBetweenTheDrawnToolbarsPartsNamesTheDatabase)
{
    const auto bar = window().imDrawnToolbar1;
    const int between = bar->bounds(imDrawnToolbar::Button::view3).right() + 40;
    EXPECT_FALSE(bar->onMouseDown(between, 10));
    EXPECT_EQ(Tooltips::shown(), QString());
    {
        // Alt is held for this block alone and let go at its end.
        const Keyboard::HeldModifiers alt(Qt::AltModifier);
        EXPECT_FALSE(bar->onMouseDown(between, 10));
    }
    EXPECT_EQ(Tooltips::shown(), imDB::GetDBString());
    Tooltips::Hide();
}

// A new toolbar height, from the preferences or an arrangement, lengthens the toolbar that is shown down to it and lays
// the window's boxes out below it at once.
TEST_F(Frame, ANewToolbarHeightLengthensTheToolbarAndMovesTheBoxes)
{
    const int height = imUI::imToolbarHeight();
    EXPECT_EQ(window().ToolbarBandHeight(), height);
    imUI::SetimToolbarHeight(height + 20);
    EXPECT_EQ(window().ToolbarBandHeight(), height + 20);
    EXPECT_EQ(dataBox().Top(), height + 20);
    EXPECT_EQ(window().imTreeViewBox1->Top(), height + 20);
    // Setting the old height back is also a check: the toolbar and the data box have to shrink
    // again as they grew.
    imUI::SetimToolbarHeight(height);
    EXPECT_EQ(window().ToolbarBandHeight(), height);
    EXPECT_EQ(dataBox().Top(), height);
}

TEST_F(Frame, LayoutModeGivesBackOnlyTheMenusThatWereThere)
{
    const auto isShown = [](MenuItem menu) { return window().MenuBar()->find(menu)->Visible(); };
    window().imShowMenusWhileLayouting(false);
    EXPECT_TRUE(!isShown(MenuItem::FileMenu) && isShown(MenuItem::EditMenu));
    window().imShowMenusWhileLayouting(true);
    // Showing the menus again returns FileMenu, which was hidden for the layout, but does not turn
    // on WebMenu.
    EXPECT_TRUE(isShown(MenuItem::FileMenu) && !isShown(MenuItem::WebMenu));
}

// The toolbar's search box leaves Alt with a letter to the menu bar: the letter of a title opens that menu, any other
// types nothing, and AltGr still types what it gives on a German keyboard.
TEST_F(Frame, AltWithALetterInTheSearchBoxOpensItsMenuAndTypesNothing)
{
    const auto box = window().OSXMainToolbar->SearchField;
    type(box, "Yo");
    press(Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(openMenu(), "AdminMenu");
    press(Qt::Key_Escape);
    EXPECT_EQ(box->Text(), "Yo");

    type(box, "Yo");
    // No title answers to these letters or the digit. They must neither reach the text nor open a
    // menu.
    for (const Qt::Key key : {Qt::Key_X, Qt::Key_Q, Qt::Key_1})
        press(key, Qt::AltModifier);
    for (const Qt::Key key : {Qt::Key_At, Qt::Key_BraceLeft, Qt::Key_BracketLeft})
        press(key, Qt::GroupSwitchModifier);
    // type() replaces what the box holds, so the second "Yo" does not add to the first. The three
    // characters typed with AltGr follow it, and nothing of X, Q or 1 appears between.
    EXPECT_EQ(box->Text(), "Yo@{[");
    EXPECT_EQ(openMenu(), "");
}

} // namespace
