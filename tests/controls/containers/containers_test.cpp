/*
 * Puts tab bars, panel boxes, splitters, link lists, box buttons and the follow-up box into a real
 * window and drives them by simulated mouse, keyboard and accessibility actions. Each test adds
 * its controls to a window that the fixture has already shown, acts on them, and compares signals,
 * geometry, pages or pixels with fixed expectations. The exception is the link list's header,
 * whose test opens a host of its own because the settings must be in before the window shows. The
 * panel box tests also swap the global imDB::imTempTables for a small database that decides how
 * many pages a box keeps. The splitter tests build on the same fixture and register their
 * neighbours before each test.
 */
#include "controls/chrome/picture_button.h"
#include "controls/containers/box_buttons.h"
#include "controls/containers/panel_box.h"
#include "controls/containers/resubmit.h"
#include "controls/containers/splitter.h"
#include "controls/containers/tab_bar.h"
#include "controls/fields/lists/list_field.h"
#include "core/db/session/session.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/controls/date_control.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/ui.h"
#include "support/base/paths.h"
#include "support/driver.h"
#include "support/session_fixture.h"
#include "support/ui/accessibility_events.h"
#include "windows/link/link_list.h"
#include "windows/link/link_search.h"

using testing::ElementsAre;

namespace {

class Containers : public WindowTest {
protected:
    void SetUp() override { window->Show(); }
    // Tests here replace the global imDB::imTempTables, so the session is reset after each one;
    // otherwise the next test would start with the tables of the last.
    void TearDown() override { imDB::resetSession(); }

    Ref<DesktopWindow> window = makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {600, 400}});
};

// A left click both reports the tab and turns the page panel; a contextual click reports the tab
// through the same Clicked signal but leaves the active tab and the page where they were.
TEST_F(Containers, AContextualClickOnATabDoesNotSwitchIt)
{
    const auto bar = window->add<imTabBar>({"bar", {0, 0, 300, 20}});
    const auto pages = window->add<DesktopPagePanel>({"pages", {0, 20, 300, 100}}, 3);
    bar->imTabs = {"One", "Two", "Three"};
    bar->myPagePanel = pages;
    QStringList clicked;
    bar->Clicked.connect([&](int, int, const QString& caption, int) { clicked << caption; });
    int missed = 0;
    bar->ClickedNoTab.connect([&](int, int) { ++missed; });

    click(bar, bar->tabBounds(1).center());
    rightClick(bar, bar->tabBounds(2).center());
    // Inside the 300 wide bar but to the right of the last tab, so this goes to ClickedNoTab and
    // Clicked stays silent.
    click(bar, {290, 10});
    EXPECT_THAT(clicked, ElementsAre("Two", "Three"));
    EXPECT_EQ(bar->imGetActiveTabTitle(), "Two");
    EXPECT_EQ(pages->SelectedPanelIndex(), 1);
    EXPECT_EQ(missed, 1);

    // The separator between two tabs, and the bar's top row.
    click(bar, {bar->tabBounds(2).left(), 10});
    // Row 0 is outside the tab even at its horizontal middle. Together with the separator this
    // takes the count from 1 to 3.
    click(bar, {bar->tabBounds(0).center().x(), 0});
    EXPECT_EQ(missed, 3);
    EXPECT_EQ(bar->imGetActiveTabTitle(), "Two");

    // A caption that is not found gives 3 here, one past the last index, so a caller must check
    // the range before using the result. Case is ignored, and an empty caption gives 0, which is
    // also the index of the first tab.
    EXPECT_EQ(bar->imGetTabIndex("four"), 3);
    EXPECT_EQ(bar->imGetTabIndex("THREE"), 2);
    EXPECT_EQ(bar->imGetTabIndex(""), 0);
}

// Six narrow tabs of linked lists that all showed "LINKED…" show what they link; and a bar reads alike, where a narrow
// box showed "ADDRESSES" beside "LINKED EVENTS".
TEST_F(Containers, ANarrowTabLeavesOutTheWordsThatAllItsNeighboursBeginWith)
{
    const auto bar = window->add<imTabBar>({"bar", {0, 0, 300, 20}});
    // The picture is never shown; it only lends a Graphics to measure text with. Its font size
    // must be the bar's, or the widths computed below would not match what the bar fits.
    const auto picture = makeRef<Picture>(10, 10);
    Graphics& g = picture->Graphics();
    g.SetFontSize(bar->imTabBarCaptionTextSize);
    using Mark = imTabBar::Mark;
    struct Case {
        QStringList tabs;
        // The tabs are as wide as this text needs without a light.
        QString fits;
        // One light for each tab, or empty for a bar without lights. Mark::none takes no room,
        // unlike grey and green.
        std::vector<Mark> lights;
        QStringList shown;
    };
    const QStringList linked{"LINKED ADDRESSES", "LINKED EVENTS", "LINKED INFO"};
    const Case cases[] = {
        {linked, "ADDRESSES", {}, {"ADDRESSES", "EVENTS", "INFO"}},
        {linked, "LINKED ADDRESSES", {}, linked},
        // Room for two of the whole captions, not for the third.
        {linked, "LINKED EVENTS", {}, {"ADDRESSES", "EVENTS", "INFO"}},
        // The light takes room from the caption.
        {linked, "LINKED ADDRESSES", {Mark::grey, Mark::green, Mark::grey}, {"ADDRESSES", "EVENTS", "INFO"}},
        {linked, "LINKED ADDRESSES", {Mark::none, Mark::none, Mark::none}, linked},
        // Too narrow for "ADDRESSES": every caption is cut after as many letters, where "INFO" stood whole beside
        // "ADDR…" and "EVEN…".
        {{"LINKED ADDRESSES", "LINKED EVENTS", "LINKED INFO", "LINKED FINANCES"},
         "ADDR…",
         {},
         {"ADD…", "EVE…", "INF…", "FIN…"}},
        {linked, "AD…", {}, {"AD…", "EV…", "IN…"}},
        {linked, "I", {}, {"A…", "E…", "I…"}},
        // Words that only some begin with, or all that a caption has, stay, and are cut.
        {{"LINKED ADDRESSES", "LINKED EVENTS", "LOCATIONS"}, "LO…", {}, {"LI…", "LI…", "LO…"}},
        {{"NEW ITEMS", "NEW", "NEW EVENTS"}, "NE…", {}, {"NE…", "NE…", "NE…"}},
        {{"A B ONE", "A B TWO"}, "", {}, {"ONE", "TWO"}},
        {{"LINKED ADDRESSES"}, "LINKED…", {}, {"LINKED…"}},
    };
    for (const Case& test : cases) {
        bar->imTabs = test.tabs;
        bar->imTabsMarked.clear();
        // A trial width, set while the lights are cleared, so that captionRoom(0) tells how much
        // of a tab is not available to its caption.
        bar->imTabWidth = 100;
        // Without a text, room for the widest caption shown.
        double fits = g.TextWidth(test.fits);
        // Only a case with an empty text is changed here: for "A B ONE" and "A B TWO" the room
        // becomes the wider of "ONE" and "TWO".
        for (const QString& caption : test.shown)
            fits = test.fits.isEmpty() ? std::max(fits, g.TextWidth(caption)) : fits;
        // Sets the width so that the caption's room is exactly the measured text, rounded up. If a
        // tab of 100 had room for 88 and the text needed 60, the tab would become 100 + 60 - 88 =
        // 72.
        bar->imTabWidth += int(std::ceil(fits)) - bar->captionRoom(0);
        // Set after the width is worked out, so that a light has to take its room from the caption
        // instead of widening the tab.
        bar->imTabsMarked = test.lights;
        QStringList shown;
        for (int index = 0; index < test.tabs.size(); ++index)
            shown << bar->captionShown(index, g);
        EXPECT_EQ(shown, test.shown) << test.tabs.join(", ").toStdString() << " in room for "
                                     << test.fits.toStdString();
    }
}

// The tools read the tabs as page tabs, the active one selected, and hear the one that is picked.
TEST_F(Containers, TheToolsReadTheTabsAsPageTabsAndPickThem)
{
    const auto bar = window->add<imTabBar>({"bar", {0, 0, 300, 20}});
    const auto pages = window->add<DesktopPagePanel>({"pages", {0, 20, 300, 100}}, 3);
    bar->imTabs = {"ADDRESSES", "EVENTS", "INFOS"};
    bar->myPagePanel = pages;
    QStringList clicked;
    bar->Clicked.connect([&](int, int, const QString& caption, int) { clicked << caption; });

    QAccessibleInterface* tabs = readerOf(*bar);
    EXPECT_EQ(tabs->role(), QAccessible::PageTabList);
    ASSERT_EQ(tabs->childCount(), 3);
    EXPECT_EQ(tabs->child(2)->role(), QAccessible::PageTab);
    EXPECT_EQ(nameOf(*tabs->child(2)), "INFOS");
    EXPECT_TRUE(tabs->child(0)->state().selected);
    // childAt takes screen coordinates, while tabBounds are relative to the bar, so the bar's
    // origin on screen is added.
    EXPECT_EQ(tabs->childAt(bar->originOnScreen().x() + bar->tabBounds(1).center().x(), bar->originOnScreen().y() + 5),
              tabs->child(1));

    // Created just before the press so that it hears the selection change, which must name the bar
    // and carry the tab's index, 2, as its child.
    HeardEvents events;
    tabs->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_THAT(clicked, ElementsAre("INFOS"));
    EXPECT_EQ(pages->SelectedPanelIndex(), 2);
    EXPECT_TRUE(tabs->child(2)->state().selected);
    EXPECT_FALSE(tabs->child(0)->state().selected);
    EXPECT_THAT(events.take(), testing::Contains(HeardEvents::Heard{objectOf(*bar), QAccessible::Selection, 2}));

    // The light on a tab of linked lists, whose colour tells whether the list has records, is told in words.
    bar->imTabsMarked = {imTabBar::Mark::green, imTabBar::Mark::grey};
    EXPECT_EQ(tabs->child(0)->text(QAccessible::Description), "Has records");
    EXPECT_EQ(tabs->child(1)->text(QAccessible::Description), "No records");
    EXPECT_EQ(tabs->child(2)->text(QAccessible::Description), "") << "a tab without a light";

    // The list is changed directly, with no refresh, and the reader must count the tabs afresh.
    bar->imTabs.removeLast();
    EXPECT_EQ(tabs->childCount(), 2);
}

// A box keeps as many pages as its captions or its stored fields need, whichever is more. The one
// row that matches box, module and window uses page 1, so two pages must remain even when a single
// caption is given.
TEST_F(Containers, APanelBoxKeepsPagesWithFieldsAndItsTabOnItsPage)
{
    imDB::imTempTables = makeRef<SQLiteDatabase>();
    imDB::imTempTables->Connect();
    // Only the fields of the box's own screen count.
    imDB::imTempTables->ExecuteScript(
        "CREATE TABLE screen_fields (ParentName, PagePanelIdx, Modul, WindowName);"
        "INSERT INTO screen_fields VALUES ('box_1', 1, 'event', 'WindowMain'), ('boxA1', 7, 'event', 'WindowMain'),"
        "('box_1', 6, 'address', 'WindowMain'), ('box_1', 5, 'event', 'WindowLink')");
    const auto box = window->add<imPanelBox>({"box", {0, 0, 400, 200}});
    // The underscore must be taken literally. Read as an SQL wildcard, it would also match boxA1,
    // whose field on page 7 would make the box keep eight pages.
    box->imName = "box_1";
    box->imModul = "event";
    box->WindowName = "WindowMain";
    box->UpdatePages("Person*Notes*Files*More");
    const int narrow = box->imTabBar1->imTabWidth;
    box->UpdatePages("Person*Notes*Files*More of them");
    EXPECT_GT(box->imTabBar1->imTabWidth, narrow);
    box->UpdatePages("Person*Notes*Files*More");

    // In a panel box a contextual click does turn the page, unlike on the bare tab bar above, so
    // the box ends on page 3.
    rightClick(box->imTabBar1, box->imTabBar1->tabBounds(3).center());
    EXPECT_EQ(box->GetPanelName(), "More");
    EXPECT_EQ(box->PagePanel1->SelectedPanelIndex(), 3);

    // The tabs widen for a longer caption and keep their width for shorter ones.
    const int wide = box->imTabBar1->imTabWidth;
    // One caption, but page 1 holds a field: the second tab stays without a name, hence "Only*".
    // The selected page 3 no longer exists, and the selection falls back to the last one, 1.
    box->UpdatePages("Only");
    EXPECT_EQ(box->imTabBar1->imTabWidth, wide);
    EXPECT_EQ(box->TabNames(), "Only*");
    EXPECT_EQ(box->PagePanel1->PanelCount(), 2);
    EXPECT_EQ(box->imTabBar1->imTabsActiveIndex, 1);
    EXPECT_EQ(box->PagePanel1->SelectedPanelIndex(), 1);
}

// When the query for the highest used page fails, the box falls back on its captions alone, two
// here, and the log receives both the database's message and the statement that failed.
TEST_F(Containers, APanelBoxThatCannotReadTheLayoutLogsItAndBuildsItsNamedTabs)
{
    // A memory database without the layout's table.
    imDB::imTempTables = makeRef<SQLiteDatabase>();
    imDB::imTempTables->Connect();
    const auto box = window->add<imPanelBox>({"box", {0, 0, 400, 200}});
    box->imName = "box_1";
    box->UpdatePages("Person*Notes");
    EXPECT_EQ(box->PagePanel1->PanelCount(), 2);
    const std::string log = support::SessionQueries::sessionLog().toStdString();
    EXPECT_THAT(log, testing::HasSubstr("[imPanelBox.GetMaxUsedPanelIndex] imTempTables.ErrorMessage: no such table"));
    EXPECT_THAT(log, testing::HasSubstr("[imPanelBox.GetMaxUsedPanelIndex] SQL : SELECT MAX(PagePanelIdx)"));
}

// Page 1 has no field, yet Control and Page Down must stop there. Two steps back then go from 1 to
// 0 and wrap round to 2, where Tab reaches that page's field.
TEST_F(Containers, APanelBoxTurnsItsPagesByKeyboard)
{
    const auto box = window->add<imPanelBox>({"box", {0, 0, 400, 200}});
    box->UpdatePages("Person*Notes*Files");
    const auto fieldOn = [&](int page) {
        return window->add<DesktopComboBox>({"field", {10, 40, 100, 22}, Lock::LT, {}, box->PagePanel1, page});
    };
    const auto first = fieldOn(0), last = fieldOn(2);
    // The keys go to the focused control, so the focus has to start on a field inside the box.
    first->SetFocus();
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(box->GetPanelName(), "Notes");
    press(Qt::Key_PageUp, Qt::ControlModifier);
    press(Qt::Key_PageUp, Qt::ControlModifier);
    press(Qt::Key_Tab);
    EXPECT_TRUE(last->HasFocus());
}

// Stacks a canvas of 200, a bar of 10 and a canvas of 190 to fill the window's 400. The rider lies
// over the lower canvas and is registered to move with the bar without changing its size.
class Splitter : public Containers {
protected:
    void SetUp() override
    {
        Containers::SetUp();
        // True puts a control on the side before the bar, where it grows as the bar goes down;
        // false puts it after, where it shrinks.
        bar->AddControl(above, true);
        bar->AddControl(below, false);
        bar->AddControlNoResize(rider);
        bar->MinBeforeArea = 20;
    }

    Ref<DesktopCanvas> above = window->add<DesktopCanvas>({"above", {0, 0, 600, 200}});
    Ref<DesktopCanvas> below = window->add<DesktopCanvas>({"below", {0, 210, 600, 190}});
    Ref<DesktopCanvas> rider = window->add<DesktopCanvas>({"rider", {0, 220, 50, 20}});
    Ref<imSplitter> bar = window->add<imSplitter>({"bar", {0, 200, 600, 10}});
};

TEST_F(Splitter, TakesItsNeighboursAlong)
{
    // The drag goes 40 right and 50 down, and only the 50 counts. The lower canvas moves from 210
    // to 260 and shrinks from 190 to 140, so its bottom stays at 400.
    drag(bar, {300, 5}, {340, 55});
    EXPECT_EQ(bar->Bounds(), QRect(0, 250, 600, 10));
    EXPECT_EQ(above->Bounds(), QRect(0, 0, 600, 250));
    EXPECT_EQ(below->Bounds(), QRect(0, 260, 600, 140));
    EXPECT_EQ(rider->Bounds(), QRect(0, 270, 50, 20));
}

TEST_F(Splitter, DocksNearAnEdgeAndOpensAgain)
{
    // A drag 200 up would leave the upper canvas no height. The bar docks instead, and the canvas
    // keeps the 20 of MinBeforeArea.
    drag(bar, {300, 5}, {300, -195});
    EXPECT_TRUE(bar->IsDocked());
    EXPECT_EQ(above->Height(), 20);
    doubleClick(bar);
    EXPECT_FALSE(bar->IsDocked());
    // Opening puts the bar at 170, not at the 200 where the drag began.
    EXPECT_EQ(bar->Top(), 170);

    // Docks at the other end: 390 is the window's 400 less the bar's own 10. Undocking returns to
    // the 170 it held before.
    bar->Dock(false);
    EXPECT_EQ(bar->Top(), 390);
    bar->Undock();
    EXPECT_EQ(bar->Top(), 170);
}

TEST_F(Splitter, OnlyADragFollowsTheMouse)
{
    // Press and release are both over, so neither a later mouse move nor a direct call of
    // MoveSplitter may shift the bar.
    click(bar);
    mouseMove(below, {300, 100});
    bar->MoveSplitter(30, 0);
    EXPECT_EQ(bar->Top(), 200);
}

TEST_F(Containers, TheLinkListsButtonsFollowTheListThatIsShown)
{
    const auto links = window->add<imLinkList>({"links", {0, 0, 300, 300}});
    int removals = 0;
    links->imButtonMinusClicked.connect([&] { ++removals; });
    links->ppLists->SetSelectedPanelIndex(3);
    EXPECT_EQ(links->imGetModul(), imModul::item);

    // A row in a list that is not shown must not make the minus button work, so the click after it
    // removes nothing.
    links->imListboxLinks[1]->AddRow({"1", "", "Hidden", ""});
    click("btnMinus");
    EXPECT_EQ(removals, 0);
    links->imGetVisibleListbox()->AddRow({"2", "", "Shown", ""});
    click("btnMinus");
    // Pressed on the button but let go 60 above its top, so the count stays at the 1 from the
    // click before.
    drag("btnMinus", {5, 5}, {5, -60});
    EXPECT_EQ(removals, 1) << "letting go beside a button is no click";

    links->imGetVisibleListbox()->SetFocus();
    // The shortcut acts on the focused list, the visible one. Its only row goes, the hidden list
    // keeps its own, and the button is disabled again because nothing is left to remove.
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(links->imGetVisibleListbox()->RowCount(), 0);
    EXPECT_EQ(links->imListboxLinks[1]->RowCount(), 1);
    EXPECT_FALSE(find("btnMinus")->Enabled());
}

// A picture button is named by its help tag, and one that cannot be pressed by the tag that it has when it can.
TEST_F(Containers, TheToolsReadTheBoxButtonsByTheirHelpTags)
{
    const auto buttons = window->add<imBoxButtons>({"buttons", {0, 0, 339, 20}});
    int pressed = 0;
    buttons->ButtonClick.connect([&](imUI::imBoxButton) { ++pressed; });
    using enum imUI::imBtnStatus;
    // The states are given in the order minus, plus, action, edit, help.
    buttons->imSetButton(MinusDisabled, PlusEnabled, ActionEnabled, EditEnabled, HelpEnabled);
    const auto plus = buttons->button(imUI::imBoxButton::Plus);
    const auto minus = buttons->button(imUI::imBoxButton::Minus);
    EXPECT_EQ(readerOf(*plus)->role(), QAccessible::Button);
    // The add button has no help tag, and is named all the same.
    EXPECT_EQ(plus->Tooltip(), "");
    EXPECT_EQ(nameOf(*plus), "Add");
    EXPECT_EQ(descriptionOf(*plus), "");
    EXPECT_EQ(minus->Tooltip(), "");
    // A disabled button shows no tag of its own, so minus is enabled for a moment to read the tag
    // that its name is compared with.
    buttons->imSetButton(MinusEnabled, PlusEnabled, ActionEnabled, EditEnabled, HelpEnabled);
    const std::string minusTag = minus->Tooltip().toStdString();
    buttons->imSetButton(MinusDisabled, PlusEnabled, ActionEnabled, EditEnabled, HelpEnabled);
    EXPECT_FALSE(minusTag.empty());
    EXPECT_EQ(nameOf(*minus), minusTag);
    EXPECT_TRUE(readerOf(*minus)->state().disabled);

    readerOf(*plus)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Pressing the disabled button through the accessibility interface must have no effect, so the
    // count of 1 comes from plus alone.
    readerOf(*minus)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(pressed, 1);
}

TEST_F(Containers, TheLinkListsHeaderTakesItsTitleSizeOnceItOpensAndItsFrameTakesItsColour)
{
    // Made open only once the host's settings are in, as the link window does.
    const auto host = makeRef<DesktopWindow>(DesktopWindow::Design{.size = {600, 400}});
    const auto plain = host->add<imLinkList>({"plain", {0, 0, 300, 200}});
    const auto large = host->add<imLinkList>({"large", {300, 0, 300, 200}});
    large->imListTitleTextSize = 14;
    large->imFrameColor = QColor(0x12, 0x34, 0x56);
    // Opening is the moment when the headers read their size: 10 where nothing was set, 14 where
    // it was. The change to 20 further down comes too late.
    host->Show();

    EXPECT_EQ(plain->imLabelHeader->FontSize(), 10);
    EXPECT_EQ(large->imLabelHeader->FontSize(), 14);
    EXPECT_TRUE(plain->imLabelHeader->Text().isEmpty());
    EXPECT_EQ(plain->imGetVisibleListbox(), plain->imListboxLinks.front());
    EXPECT_FALSE(plain->searchfield->Visible());
    large->imListTitleTextSize = 20;
    EXPECT_EQ(large->imLabelHeader->FontSize(), 14) << "the size is taken when the header opens, and only then";

    const QImage shot = screenshot(host);
    // Both points lie on a list's left edge, at x 0 and x 300, where the frame is drawn. They are
    // scaled because the screenshot has device pixels.
    EXPECT_EQ(shot.pixelColor(QPoint(0, 100) * shot.devicePixelRatio()), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(shot.pixelColor(QPoint(300, 100) * shot.devicePixelRatio()), QColor(0x12, 0x34, 0x56));
}

TEST_F(Containers, TickingAnEmptyFollowUpDateProposesNextWeek)
{
    window->add<imResubmit>({"resubmit", {0, 0, 245, 155}});
    const auto date = find<DesktopDateControl>("imDC_p05_MailDate");
    // Ticking the box is what triggers the proposal; the date had no value before.
    date->SetChecked(true);
    EXPECT_EQ(date->DateValue().date(), QDate::currentDate().addDays(7));
}

TEST_F(Containers, AChosenFollowUpDateIsNotReplacedByTheProposal)
{
    window->add<imResubmit>({"resubmit", {0, 0, 245, 155}});
    const auto date = find<DesktopDateControl>("imDC_p05_MailDate");
    // The value is set without ticking the box first, and the proposal of today plus 7 must not
    // overwrite it.
    date->SetDateValue(QDate(2031, 5, 4).startOfDay());
    EXPECT_EQ(date->DateValue().date(), QDate(2031, 5, 4));
}

} // namespace
