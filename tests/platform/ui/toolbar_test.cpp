#include "platform/ui/controls/text/search_field.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/toolbar/toolbar.h"
#include "platform/ui/toolbar/toolbar_controls.h"
#include "platform/ui/toolbar/toolbar_strip.h"
#include "support/driver_lists.h"
#include "support/ui/accessibility_events.h"

#include <QBackingStore>
#include <QWidget>

using testing::ElementsAre;

namespace {

class MainToolbar : public WindowTest {
protected:
    MainToolbar()
    {
        for (const char* tip : {"Tags", "Linked tags", "Linked data"})
            panes->addSegment(standardImage(StandardImage::ListView), 32, tip);
        panes->Action.connect([this] { pressed.push_back(panes->selectedSegment()); });
        options->addEntry("Preferences", 1);
        options->addSeparator();
        options->addEntry("Export", 8);

        toolbar->addItem("options", "Action", options);
        toolbar->addItem("log", "Log", makeRef<ToolbarButton>(standardImage(StandardImage::Refresh)))->InDefaultSet =
            false;
        toolbar->addItem("panes", "Panel View", panes);
        toolbar->addFlexibleSpace();
        toolbar->addItem("search", "Search", search)->MinimumWidth = 140;
        toolbar->attachTo(window);
        window->Show();
        settle();
    }
    ~MainToolbar() override { toolbar->setArrangement(toolbar->defaultArrangement()); }

    Ref<DesktopWindow> window =
        makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {600, 200}, .resizeable = true});
    Ref<Toolbar> toolbar = makeRef<Toolbar>("test");
    Ref<SegmentedControl> panes = makeRef<SegmentedControl>(SegmentedControl::Tracking::SelectAny);
    Ref<ToolbarPopupButton> options = makeRef<ToolbarPopupButton>(standardImage(StandardImage::Add));
    Ref<DesktopSearchField> search = makeRef<DesktopSearchField>();
    std::vector<int> pressed;
};

TEST_F(MainToolbar, LiesAboveTheContentAndItsControlsWork)
{
    EXPECT_EQ(window->widget()->size(), QSize(600, 200));
    EXPECT_EQ(search->originOnScreen(), search->widget()->mapToGlobal(QPoint()));
    EXPECT_EQ(search->Bounds().right(), 591);
    click("search");
    type("Meier");
    EXPECT_EQ(search->Text(), "Meier");

    qint64 chosen = 0;
    options->EntryChosen.connect([&](qint64 tag) { chosen = tag; });
    answerMenu("Export");
    click("options");
    EXPECT_EQ(chosen, 8);
    // The menu reads by its button's name, where a screen reader called it a pop-up menu and no more.
    EXPECT_EQ(lastMenuName(), "Action");

    toolbar->SetVisible(false);
    settle();
    EXPECT_EQ(window->widget()->size(), QSize(600, 200));
    EXPECT_FALSE(toolbar->isItemVisible("search"));
}

// A band at the top of the content continues the bar, whose lower edge moves to the band's foot.
TEST_F(MainToolbar, ABandOfTheContentLengthensTheBarDownToItsEdge)
{
    const auto edges = [this] {
        // Between the items and the search field, where the bar draws nothing else; in points, a line of a point being
        // several rows of pixels at a larger scale.
        const QImage shot = screenshot(window);
        const qreal scale = shot.devicePixelRatio();
        std::vector<int> rows;
        for (int y = 0; y < shot.height(); ++y)
            if (shot.pixel(int(320 * scale), y) == SystemColors::FrameColor().rgb() &&
                (rows.empty() || rows.back() != int(y / scale)))
                rows.push_back(int(y / scale));
        return rows;
    };
    const std::vector<int> plain = edges();
    ASSERT_EQ(plain.size(), 1u);
    window->SetToolbarBandHeight(30);
    settle();
    EXPECT_THAT(edges(), ElementsAre(plain[0] + 30));
    EXPECT_EQ(window->widget()->size(), QSize(600, 200)) << "the band is part of the content";
    window->SetToolbarBandHeight(0);
    settle();
    EXPECT_EQ(edges(), plain);
}

// A disabled segment, or any of a disabled item, does nothing when pressed; the driver refuses to click one, loudly,
// where the click went nowhere and the test went on as if the user had used it.
TEST_F(MainToolbar, SegmentsAddUpAndReportThePressedOneEvenWhenItGoesOff)
{
    panes->setSelectedSegment(0);
    panes->setSelectedSegment(2);
    panes->setEnabledForSegment(1, false);
    toolbars::clickSegment("panes", 0);
    EXPECT_THROW(toolbars::clickSegment("panes", 1), InvalidArgumentException);
    panes->pressSegment(1);
    toolbar->item("panes")->SetEnabled(false);
    EXPECT_THROW(toolbars::clickSegment("panes", 2), InvalidArgumentException);
    panes->pressSegment(2);
    toolbar->item("options")->SetEnabled(false);
    EXPECT_THROW(click("options"), InvalidArgumentException);
    EXPECT_THAT(pressed, ElementsAre(0));
    EXPECT_FALSE(panes->isSelectedForSegment(0));
    EXPECT_TRUE(panes->isSelectedForSegment(2));
}

// A segment that cannot be pressed looks so: its picture stands out from the face by half as much as the picture of one
// that can, or less, where the theme's grey for disabled text alone is almost black on a thick picture.
TEST_F(MainToolbar, ASegmentTurnedOffIsDrawnFaint)
{
    const auto contrastOf = [this](int segment) {
        const QImage shot = screenshot(panes).convertToFormat(QImage::Format_RGB32);
        const qreal scale = shot.devicePixelRatio();
        const QRect bounds = panes->segmentBounds(segment).adjusted(3, 3, -3, -3);
        const QRect area(bounds.topLeft() * scale, bounds.size() * scale);
        const int face = qGray(shot.pixel(area.topLeft()));
        int darkest = face;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                darkest = std::min(darkest, qGray(shot.pixel(x, y)));
        return face - darkest;
    };
    panes->setEnabledForSegment(1, false);
    settle();
    const int usable = contrastOf(0);
    ASSERT_GT(usable, 100);
    EXPECT_LE(contrastOf(1), usable / 2);
    panes->setEnabledForSegment(1, true);
    settle();
    EXPECT_EQ(contrastOf(1), usable);
}

// An item turned off greys its label, and turned on again gives the label its colour back; nothing moves.
TEST_F(MainToolbar, AnItemTurnedOffGreysItsLabelAndMovesNothing)
{
    const QRect view(options->widget()->mapTo(window->shell(), QPoint()), options->widget()->size());
    const auto label = [&] {
        const QImage shot = screenshot(window);
        const qreal scale = shot.devicePixelRatio();
        const QRect below(view.left(), view.bottom() + 1, view.width(), ToolbarStrip::kHeight - view.bottom() - 2);
        return shot.copy(QRectF(below.topLeft() * scale, below.size() * scale).toRect());
    };
    const QImage enabled = label();
    const QRect searchBounds = search->Bounds();
    toolbar->item("options")->SetEnabled(false);
    EXPECT_NE(label(), enabled);
    EXPECT_EQ(search->Bounds(), searchBounds);
    toolbar->item("options")->SetEnabled(true);
    EXPECT_EQ(label(), enabled);
    EXPECT_EQ(search->Bounds(), searchBounds);
}

// The state of the bar is set anew after every change of the selection, mostly to what it was: that paints nothing, and
// what a change paints leaves the bar on screen as a whole paint of it draws it.
TEST_F(MainToolbar, ASetStateIsPaintedOnlyWhereItChangedAndLooksAsTheWholeBarPainted)
{
    toolbar->item("panes")->SetLabel("Categories  Connections Information");
    settle();
    QWidget* shell = window->shell();
    const QRect bar(QPoint(), QSize(shell->width(), ToolbarStrip::kHeight));
    // What the window shows, as the paints so far left it, against the bar painted whole now.
    const auto shown = [&] {
        settle();
        const auto* window = dynamic_cast<const QImage*>(shell->backingStore()->paintDevice());
        if (!window)
            throw InvalidArgumentException("The window is not painted into a picture.");
        const qreal scale = window->devicePixelRatio();
        return window->copy(QRectF(bar.topLeft() * scale, bar.size() * scale).toRect());
    };
    const auto paintedWhole = [&] { return shell->grab(bar).toImage().convertToFormat(shown().format()); };
    struct Paints : QObject {
        Paints() { qApp->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::Paint;
            return false;
        }
        int count = 0;
    };
    const auto paintsOf = [&](const std::function<void()>& change) {
        const Paints paints;
        change();
        settle();
        return paints.count;
    };
    const auto setAgain = [&] {
        toolbar->item("panes")->SetLabel("Categories  Connections Information");
        toolbar->item("options")->SetEnabled(true);
        panes->setEnabledForSegment(1, true);
        panes->setSelectedForSegment(2, false);
        panes->setImageForSegment(0, panes->imageForSegment(0));
    };
    EXPECT_EQ(paintsOf(setAgain), 0);

    const std::function<void()> changes[] = {
        [&] { toolbar->item("options")->SetEnabled(false); },
        [&] { panes->setEnabledForSegment(1, false); },
        [&] { panes->setSelectedForSegment(2, true); },
        [&] { panes->setImageForSegment(0, standardImage(StandardImage::Stop)); },
        [&] { toolbar->item("options")->SetEnabled(true); },
        [&] { panes->setEnabledForSegment(1, true); },
    };
    for (int change = 0; change < std::ssize(changes); ++change) {
        const QImage before = shown();
        EXPECT_GT(paintsOf(changes[change]), 0) << "change " << change;
        const QImage after = shown();
        EXPECT_NE(after, before) << "change " << change;
        EXPECT_EQ(after, paintedWhole()) << "change " << change;
    }
}

// A label that names each segment stands word by word under the segments, which grow to hold their words and keep that
// width, so that the item does not move when its label changes.
TEST_F(MainToolbar, ALabelWithAWordForEachSegmentWidensTheSegmentsForGood)
{
    const auto widths = [this] {
        std::vector<int> widths;
        for (int segment = 0; segment < panes->segmentCount(); ++segment)
            widths.push_back(panes->widthForSegment(segment));
        return widths;
    };
    EXPECT_THAT(widths(), ElementsAre(32, 32, 32));
    toolbar->item("panes")->SetLabel("Categories  Connections Information");
    const std::vector<int> widened = widths();
    for (const int width : widened)
        EXPECT_GT(width, 45);
    EXPECT_EQ(panes->Width(), panes->segmentBounds(2).right() + 1);

    toolbar->item("panes")->SetLabel("Panel View");
    EXPECT_EQ(widths(), widened);
}

TEST_F(MainToolbar, ANarrowWindowShrinksTheSearchFieldAndThenMovesButtonsIntoAMenu)
{
    window->SetWidth(340);
    EXPECT_LT(search->Width(), 200);
    EXPECT_TRUE(toolbar->isItemVisible("panes"));
    window->SetWidth(260);
    settle();
    EXPECT_FALSE(toolbar->isItemVisible("panes"));
    EXPECT_TRUE(toolbar->isItemVisible("search"));
    answerMenu("Linked tags");
    click("toolbarOverflow");
    EXPECT_THAT(pressed, ElementsAre(1));
    // Named as its button, by which the tools tell it as it opens.
    EXPECT_EQ(lastMenuName(), "More Toolbar Items");
    // A label of a word for each segment leaves the menu its name.
    toolbar->item("panes")->SetLabel("Categories  Connections Information");
    answerMenu("");
    click("toolbarOverflow");
    EXPECT_THAT(lastMenu(), ElementsAre("Panel View"));
}

TEST_F(MainToolbar, TheUsersArrangementIsStoredAndKeepsItemsThatOnlyOthersSee)
{
    toolbar->setArrangement({"options", "panes", "layout"});
    answerMenu("Customize Toolbar…");
    answerWindow([] {
        lists::clickCheckBox("toolbarItems", lists::rowWith("toolbarItems", "Action"), 0);
        lists::clickCheckBox("toolbarItems", lists::rowWith("toolbarItems", "Log"), 0);
        lists::reorderRow("toolbarItems", lists::rowWith("toolbarItems", "Log"), 0);
        click("OK");
    });
    rightClick("toolbar", {400, 20});
    EXPECT_FALSE(toolbar->isItemVisible("options"));
    EXPECT_LT(find("log")->Left(), panes->Left());
    EXPECT_EQ(Toolbar("test").arrangement(), QStringList({"log", "panes", "layout"}));

    toolbar->AllowsUserCustomization = false;
    answerMenu("");
    rightClick("toolbar", {400, 20});
    EXPECT_THAT(lastMenu(), ElementsAre("[Customize Toolbar…]"));
}

} // namespace

// The bar's buttons are one stop of Tab: the arrows go from segment to segment and on to the next item, Space presses
// the segment that has the focus, Return opens the menu of a pop-up button, and Tab goes on to the bar's search field,
// a stop of its own, and from there to the window's next control.
TEST_F(MainToolbar, TheKeyboardReachesEveryItemAsOneStopOfTab)
{
    const auto field = window->add<DesktopTextField>({"field", {10, 10, 100, 22}});
    field->SetFocus();
    const auto focused = [this] { return window->Focus().get(); };

    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), options.get());
    press(Qt::Key_Right);
    EXPECT_EQ(focused(), panes.get());
    EXPECT_EQ(panes->focusedSegment(), 0);
    press(Qt::Key_Right);
    press(Qt::Key_Space);
    EXPECT_THAT(pressed, ElementsAre(1));
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    ASSERT_EQ(focused(), options.get());

    qint64 chosen = 0;
    options->EntryChosen.connect([&](qint64 tag) { chosen = tag; });
    answerMenu("Export");
    press(Qt::Key_Return);
    EXPECT_EQ(chosen, 8);
    EXPECT_EQ(lastMenuName(), "Action");

    // Past the last item the arrows come round to the first; Tab goes on to the search field and the window's field,
    // and back to the item last used.
    press(Qt::Key_Left);
    EXPECT_EQ(focused(), panes.get());
    EXPECT_EQ(panes->focusedSegment(), 2);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), search.get());
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), field.get());
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), search.get());
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), panes.get());

    // An item turned off is passed over, and the bar stays a stop when the one that had the focus goes off.
    toolbar->item("panes")->SetEnabled(false);
    field->SetFocus();
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), options.get());
    press(Qt::Key_Right);
    EXPECT_EQ(focused(), options.get());

    // So is a segment turned off, and one that had the focus gives it to its neighbour; an item whose segments are all
    // off is passed over as a whole.
    toolbar->item("panes")->SetEnabled(true);
    panes->setEnabledForSegment(1, false);
    press(Qt::Key_Right);
    ASSERT_EQ(focused(), panes.get());
    EXPECT_EQ(panes->focusedSegment(), 0);
    press(Qt::Key_Right);
    EXPECT_EQ(panes->focusedSegment(), 2);
    press(Qt::Key_Left);
    EXPECT_EQ(panes->focusedSegment(), 0);
    panes->setEnabledForSegment(0, false);
    EXPECT_EQ(panes->focusedSegment(), 2);
    pressed.clear();
    press(Qt::Key_Space);
    EXPECT_THAT(pressed, ElementsAre(2));
    press(Qt::Key_Left);
    EXPECT_EQ(focused(), options.get());
    panes->setEnabledForSegment(2, false);
    press(Qt::Key_Right);
    EXPECT_EQ(focused(), options.get());
}

// The button of the items that the bar has no room for stands after the search field but is reached as the bar's
// stop is: Shift+Tab from the search field goes into the bar, Tab from there to the search field, and Tab from that
// on out of the bar, whichever item was used last.
TEST_F(MainToolbar, TheButtonOfTheItemsWithoutRoomKeepsTheBarsPlaceInTheTabOrder)
{
    const auto field = window->add<DesktopTextField>({"field", {10, 10, 100, 22}});
    window->SetWidth(260);
    settle();
    ASSERT_FALSE(toolbar->isItemVisible("panes"));
    const auto more = find("toolbarOverflow");
    const auto focused = [this] { return window->Focus().get(); };
    const auto fromTheSearchField = [&](Qt::KeyboardModifiers modifiers) {
        search->SetFocus();
        press(Qt::Key_Tab, modifiers);
        return focused();
    };

    EXPECT_EQ(fromTheSearchField(Qt::ShiftModifier), options.get());
    EXPECT_EQ(fromTheSearchField(Qt::NoModifier), field.get());
    fromTheSearchField(Qt::ShiftModifier);
    press(Qt::Key_Left);
    ASSERT_EQ(focused(), more.get());
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), search.get());
    EXPECT_EQ(fromTheSearchField(Qt::ShiftModifier), more.get());
    EXPECT_EQ(fromTheSearchField(Qt::NoModifier), field.get());
}

// The items are chosen and ordered by the keyboard as by the mouse, and the bar they make is walked by it the same way.
TEST_F(MainToolbar, TheKeyboardCustomizesTheBarAndWalksWhatItMade)
{
    const auto field = window->add<DesktopTextField>({"field", {10, 10, 100, 22}});
    field->SetFocus();
    press(Qt::Key_Tab);
    ASSERT_EQ(window->Focus().get(), options.get());
    answerMenu("Customize Toolbar…");
    answerWindow([] {
        const auto list = find<DesktopListBox>("toolbarItems");
        EXPECT_EQ(list->accessibleName(), "Tick the items to show, and drag them into order.");
        list->SetFocus();
        list->SetSelectedRowIndex(lists::rowWith("toolbarItems", "Action"));
        press(Qt::Key_Space);
        list->SetSelectedRowIndex(lists::rowWith("toolbarItems", "Log"));
        press(Qt::Key_Space);
        for (int step = 0; step < 5; ++step)
            press(Qt::Key_Up, Qt::AltModifier);
        EXPECT_EQ(lists::rowWith("toolbarItems", "Log"), 0);
        EXPECT_EQ(list->SelectedRowIndex(), 0);
        press(Qt::Key_Return);
    });
    press(Qt::Key_Menu);
    EXPECT_EQ(toolbar->arrangement(), QStringList({"log", "panes", Toolbar::kFlexibleSpace, "search"}));

    field->SetFocus();
    press(Qt::Key_Tab);
    const auto log = find<SegmentedControl>("log");
    EXPECT_EQ(window->Focus().get(), log.get());
    press(Qt::Key_Right);
    EXPECT_EQ(window->Focus().get(), panes.get());
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_EQ(window->Focus().get(), panes.get());
    EXPECT_EQ(panes->focusedSegment(), 2);
}

// A screen reader hears each move of an item by the keys, once, with its new place; a move past the end moves nothing
// and tells nothing.
TEST_F(MainToolbar, AReaderHearsWhereTheKeysMoveAnItem)
{
    answerWindow([] {
        const auto list = find<DesktopListBox>("toolbarItems");
        list->SetFocus();
        list->SetSelectedRowIndex(lists::rowWith("toolbarItems", "Log"));
        HeardEvents events;
        press(Qt::Key_Up, Qt::AltModifier);
        EXPECT_THAT(events.told(), ElementsAre("Log moved to place 4 of 5"));
        list->SetSelectedRowIndex(0);
        press(Qt::Key_Up, Qt::AltModifier);
        press(Qt::Key_Down, Qt::AltModifier);
        EXPECT_THAT(events.told(), ElementsAre("Action moved to place 2 of 5")) << "nothing told at the top";
        press(Qt::Key_Escape);
    });
    toolbar->RunCustomizationDialog();
}

// The rows trade their contents, so that the tools' row stays where it was: a screen reader that found the row it was
// on gone read the whole dialog again at each move. The row that the focus comes to has its name before, and the one
// that it leaves takes the other name only after; a tick is told of the row.
TEST_F(MainToolbar, TheRowsThatTheKeysMoveStayTheRowsThatTheToolsRead)
{
    answerWindow([] {
        const auto list = find<DesktopListBox>("toolbarItems");
        list->SetFocus();
        const int log = lists::rowWith("toolbarItems", "Log");
        list->SetSelectedRowIndex(log);
        QAccessibleInterface* rows = readerOf(*list);
        QAccessibleInterface* left = rows->focusChild();
        ASSERT_NE(left, nullptr);
        const QAccessible::Id leftId = QAccessible::uniqueId(left);
        QAccessibleInterface* reached = rows->child(rows->indexOfChild(left) - 1);
        ASSERT_NE(reached, nullptr);
        const std::string above = nameOf(*reached);

        HeardEvents events;
        // The focus of the row that the list took the keys on comes once the events of this turn are over.
        Driver::settle();
        events.take();
        press(Qt::Key_Up, Qt::AltModifier);
        ASSERT_EQ(QAccessible::accessibleInterface(leftId), left) << "the row left is gone for the tools";
        EXPECT_EQ(nameOf(*left), above);
        EXPECT_EQ(rows->focusChild(), reached);
        EXPECT_EQ(nameOf(*reached), "Log");
        const int reachedChild = rows->indexOfChild(reached);
        const int leftChild = rows->indexOfChild(left);
        std::vector<std::string> heard;
        for (const HeardEvents::Heard& one : events.take())
            if (one.object == objectOf(*list) && (one.child == reachedChild || one.child == leftChild) &&
                (one.type == QAccessible::Focus || one.type == QAccessible::NameChanged))
                heard.push_back((one.type == QAccessible::Focus ? "focus " : "name ") +
                                std::string(one.child == reachedChild ? "reached" : "left"));
        EXPECT_THAT(heard, ElementsAre("name reached", "focus reached", "name left"));

        const bool shown = list->CellCheckBoxValueAt(log - 1, 0);
        press(Qt::Key_Space);
        EXPECT_NE(list->CellCheckBoxValueAt(log - 1, 0), shown);
        EXPECT_TRUE(reached->state().checked != shown);
        EXPECT_TRUE(events.heard(objectOf(*list), QAccessible::StateChanged));
        press(Qt::Key_Escape);
    });
    toolbar->RunCustomizationDialog();
}

// The tools read the bar as a tool bar of buttons, each named by the label under it or, segment by segment, by its help
// tag, and hear the segment that the arrows move to. Their press is made once they have their answer.
TEST_F(MainToolbar, TheToolsReadAToolBarOfNamedButtons)
{
    QAccessibleInterface* group = readerOf(*panes);
    ASSERT_EQ(group->parent()->role(), QAccessible::ToolBar);
    QAccessibleInterface* action = readerOf(*options);
    EXPECT_EQ(action->role(), QAccessible::Button);
    EXPECT_EQ(nameOf(*action), "Action");
    EXPECT_EQ(action->childCount(), 0);
    EXPECT_EQ(nameOf(*readerOf(*search)), "Search");

    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(nameOf(*group), "Panel View");
    ASSERT_EQ(group->childCount(), 3);
    std::vector<std::string> names;
    for (int index = 0; index < 3; ++index) {
        names.push_back(nameOf(*group->child(index)));
        // A button that can be checked is how the toolkit tells a toggle button.
        EXPECT_EQ(group->child(index)->role(), QAccessible::Button);
        EXPECT_EQ(group->indexOfChild(group->child(index)), index);
        EXPECT_TRUE(group->child(index)->state().checkable);
    }
    EXPECT_THAT(names, ElementsAre("Tags", "Linked tags", "Linked data"));
    EXPECT_EQ(group->child(1)->rect(),
              QRect(panes->originOnScreen() + panes->segmentBounds(1).topLeft(), panes->segmentBounds(1).size()));

    HeardEvents events;
    panes->setSelectedForSegment(1, true);
    EXPECT_TRUE(group->child(1)->state().checked);
    EXPECT_FALSE(group->child(0)->state().checked);
    group->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(pressed.empty()) << "a menu or window that the press opens would hold back the tools' answer";
    settle();
    EXPECT_THAT(pressed, ElementsAre(2));
    EXPECT_TRUE(group->child(2)->state().checked);
    EXPECT_TRUE(events.heard(panes->widget(), QAccessible::StateChanged));

    panes->SetFocus();
    settle();
    events.take();
    press(Qt::Key_Right);
    EXPECT_THAT(events.take(), testing::Contains(HeardEvents::Heard{panes->widget(), QAccessible::Focus, 1}));
    EXPECT_TRUE(group->child(1)->state().focused);
    EXPECT_EQ(group->focusChild(), group->child(1));
}

// A segment that stays pressed in tells whether it is in, in its description, which a screen reader speaks after its
// name, where the bridge reads it as a plain button, whose state no reader speaks; and as Space sets or clears it, by
// a notification, where a reader says nothing of a button's state as it changes. A button that springs back has no
// such state.
TEST_F(MainToolbar, ASegmentThatStaysInTellsWhetherItIsOnItsFocusAndAsSpaceChangesIt)
{
    QAccessibleInterface* group = readerOf(*panes);
    panes->setSelectedForSegment(1, true);
    std::vector<std::string> described;
    for (int index = 0; index < 3; ++index)
        described.push_back(group->child(index)->text(QAccessible::Description).toStdString());
    EXPECT_THAT(described, ElementsAre("not pressed", "pressed", "not pressed"));
    EXPECT_EQ(readerOf(*options)->text(QAccessible::Description).toStdString(), "") << "a button that springs back";

    const auto field = window->add<DesktopTextField>({"field", {10, 10, 100, 22}});
    field->SetFocus();
    press(Qt::Key_Tab);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    ASSERT_TRUE(panes->HasFocus());
    ASSERT_EQ(panes->focusedSegment(), 1);
    HeardEvents events;
    for (const char* now : {"not pressed", "pressed"}) {
        press(Qt::Key_Space);
        EXPECT_THAT(events.told(), ElementsAre(now));
        EXPECT_EQ(group->child(1)->text(QAccessible::Description).toStdString(), now);
    }
    panes->setSelectedForSegment(1, false);
    field->SetFocus();
    settle();
    panes->setSelectedForSegment(1, true);
    EXPECT_THAT(events.told(), testing::IsEmpty()) << "a segment that has not the keys changed unheard";
}
