/*
 * Compares the place and order that controls report with what their widgets do on the screen,
 * while parents, pages, locks and siblings change. Bounds() counts from the window or container
 * that owns the control, whatever its parent is; onScreen() asks the widget itself, so the two
 * together show whether a nested control was placed rightly. The log of the fixture records
 * openings, resizings and page changes, and its order is part of what is checked.
 */
#include "blank_window.h"
#include "platform/ui/graphics/graphics.h"

#include <QWidget>

using Geometry = BlankWindow;

namespace {

// A container of 200 by 100. Its panel of two pages is locked on all sides, so it grows and
// shrinks by as much as the box does.
struct Box : DesktopContainer {
    Box() : DesktopContainer(200, 100) {}
    Ref<DesktopPagePanel> pages = add<DesktopPagePanel>({"pages", {0, 20, 200, 80}, Lock::All}, 2);
};

// Maps the widget's corner through all its parents, so the result counts from the window's own
// widget and not from the corner of the display.
QRect onScreen(const Ref<DesktopControl>& control)
{
    return {control->widget()->mapTo(control->Window()->widget(), QPoint()), control->widget()->size()};
}

} // namespace

TEST_F(Geometry, AControlKeepsItsOwnersCoordinatesUnderAnyParent)
{
    const auto box = window->add<Box>({"box", {50, 40, 200, 100}});
    const auto field = window->add<DesktopTextField>({"field", {70, 90, 80, 22}});
    field->SetParent(box->pages);
    EXPECT_EQ(field->Bounds(), QRect(70, 90, 80, 22));
    EXPECT_EQ(onScreen(field), QRect(70, 90, 80, 22));
    EXPECT_EQ(field->Parent(), box->pages);

    // The panel goes up by 30, from 20 to -10, and the box right by 10. The field rides along from
    // (70, 90) to (80, 60), still counted from the window.
    box->pages->SetTop(-10);
    box->SetLeft(60);
    EXPECT_EQ(field->Bounds(), QRect(80, 60, 80, 22));
    field->SetLeft(65);
    EXPECT_EQ(onScreen(field), QRect(65, 60, 80, 22));
    EXPECT_THROW(box->SetParent(box->pages), InvalidArgumentException);
}

TEST_F(Geometry, AnEmbeddedContainerCountsFromTheContainerAroundIt)
{
    const auto box = window->add<Box>({"box", {50, 40, 200, 100}});
    const auto inner = makeRef<Box>();
    listen(inner->pages->Opening, "pages");
    listen(inner->Opening, "inner");
    // Embedding opens the container, and its controls open before it does. The panel lies at (0,
    // 20) in the outer box, so an offset of (5, 5) gives (5, 25). Visible() is the container's own
    // flag and stays true while page 0 hides its widget.
    inner->EmbedWithinPanel(box->pages, 1, 5, 5);
    EXPECT_EQ(log(), (Log{"pages", "inner"}));
    EXPECT_EQ(inner->Bounds(), QRect(5, 25, 200, 100));
    EXPECT_TRUE(inner->Visible());
    EXPECT_FALSE(inner->widget()->isVisible());
    box->pages->SetSelectedPanelIndex(1);
    EXPECT_TRUE(inner->widget()->isVisible());
}

TEST_F(Geometry, LocksFollowAtOnceAndSurviveNegativeSizes)
{
    window->Hide();
    const std::pair<Lock, QRect> cases[] = {{Lock::None, {10, 10, 50, 50}},
                                            {Lock::LT, {10, 10, 50, 50}},
                                            {Lock::RB, {110, 30, 50, 50}},
                                            {Lock::LTR, {10, 10, 150, 50}},
                                            {Lock::All, {10, 10, 150, 70}}};
    for (const auto& [locks, expected] : cases)
        window->add<DesktopButton>({"", {10, 10, 50, 50}, locks});
    const auto box = window->add<Box>({"box", {0, 0, 300, 100}, Lock::LTR});
    box->Resized.connect([&] { note(QString::number(box->pages->Width())); });

    // The width falls by 330, from 400 to 70: the fully locked button goes from 50 to -280, the
    // panel from 300 to -30. These sizes must be kept below zero, not cut off, so that at 500 by
    // 320 the locked edges stand exactly 100 and 20 beyond the design.
    window->SetBounds({0, 0, 70, 70});
    EXPECT_EQ(window->ControlAt(4)->Width(), -280);
    window->SetBounds({0, 0, 500, 320});
    for (int index = 0; const auto& [locks, expected] : cases)
        EXPECT_EQ(onScreen(window->ControlAt(index++)), expected) << int(locks);
    EXPECT_EQ(log(), (Log{"-30", "400"}));
}

TEST_F(Geometry, RemovingAPageClosesItsControlsAndRenumbersTheRest)
{
    const auto tabs = window->add<DesktopTabPanel>({"tabs", {0, 0, 300, 200}, Lock::LT, "One\rTwo\rThree"});
    const auto second = window->add<DesktopLabel>({"", {10, 40, 50, 20}, Lock::LT, "2", tabs, 1});
    const auto third = window->add<DesktopLabel>({"", {10, 40, 50, 20}, Lock::LT, "3", tabs, 2});
    listen(tabs->PanelChanged, "changed");
    click(tabs, {110, 10});
    EXPECT_EQ(tabs->SelectedPanelIndex(), 2);
    tabs->SetSelectedPanelIndex(2);
    EXPECT_EQ(log(), Log{"changed"});

    // The page of "Three" moves from index 2 to 1 and must stay the selected one, with its label
    // on show.
    tabs->RemovePanelAt(1);
    EXPECT_TRUE(second->isClosed());
    EXPECT_EQ(tabs->CaptionAt(tabs->SelectedPanelIndex()), "Three");
    EXPECT_TRUE(third->widget()->isVisible());
}

TEST_F(Geometry, ASetGivesTheLowestFreeIndexAndDesignValuesToNewMembers)
{
    ControlSet<DesktopLabel> set(*window, {"set", {1, 2, 30, 20}, Lock::LT, "new"}, [this](DesktopLabel& label) {
        label.Opening.connect([this, &label] { note(QString::number(label.Index())); });
    });
    set(0)->SetText("changed");
    const auto first = set.create();
    set.create();
    // Frees index 1 while 0 and 2 remain, so the next member gets 1 and not 3. The closed label is
    // still held here and must go on answering its bounds.
    first->Close();
    EXPECT_FALSE(set(1));
    EXPECT_EQ(window->ControlCount(), 2);

    const auto again = set.create();
    EXPECT_EQ(log(), (Log{"0", "1", "2", "1"}));
    EXPECT_EQ(again->Text(), "new");
    EXPECT_FALSE(again->Visible());
    EXPECT_EQ(window->ControlByName("SET", 1), again);
    EXPECT_EQ(first->Bounds(), QRect(1, 2, 30, 20));
}

TEST_F(Geometry, PaintingCodeMayMoveAndHideItsSiblings)
{
    const auto canvas = window->add<DesktopCanvas>({"", {0, 0, 100, 100}});
    const auto field = window->add<DesktopTextField>({"", {0, 0, 50, 22}});
    const auto label = window->add<DesktopLabel>({"", {0, 50, 50, 22}});
    int paints = 0;
    // Each painting sets the same place and visibility again. Only real changes may ask for a new
    // painting, or the count would never settle.
    canvas->Paint.connect([&](Graphics&) {
        field->SetLeft(30);
        label->SetVisible(false);
        if (++paints == 1)
            canvas->Refresh(true);
    });
    wait(20);
    const int settled = paints;
    wait(20);
    EXPECT_EQ(paints, settled);
    EXPECT_EQ(onScreen(field).x(), 30);
    EXPECT_FALSE(label->widget()->isVisible());
    // The handler refers to variables of this test, so the window is closed while they still
    // exist.
    window->Close();
}

TEST_F(Geometry, LaterSiblingsLieOnTopAndACanvasShowsWhatItDoesNotPaint)
{
    const auto red = window->add<DesktopRectangle>({"", {0, 0, 60, 60}});
    red->SetFillColor(Qt::red);
    window->add<DesktopCanvas>({"", {0, 0, 60, 60}})->Paint.connect([](Graphics& g) {
        g.SetDrawingColor(Qt::blue);
        g.FillRectangle(0, 0, 20, 20);
    });
    // Hiding and showing must not bring the rectangle to the top; the canvas, added later, still
    // covers it. Setting its parent again does bring it up, and the blue is gone.
    red->SetVisible(false);
    red->SetVisible(true);
    EXPECT_EQ(screenshot(red).pixelColor(10, 10), Qt::blue);
    EXPECT_EQ(screenshot(red).pixelColor(40, 40), Qt::red);
    red->SetParent(nullptr);
    EXPECT_EQ(screenshot(red).pixelColor(10, 10), Qt::red);
}

// What a control is said to be drawn over is what it covers on the screen: a later sibling lies over an earlier one and
// all that it holds, a control lies over what holds it, and one put into its parent again comes to the top.
TEST_F(Geometry, AControlIsDrawnOverWhatItCoversOnTheScreen)
{
    const auto coloured = [&](QColor colour, QRect frame) {
        const auto shape = window->add<DesktopRectangle>({"", frame});
        shape->SetFillColor(colour);
        return shape;
    };
    const auto red = coloured(Qt::red, {0, 0, 60, 60});
    const auto green = coloured(Qt::green, {20, 20, 60, 60});
    const auto group = window->add<DesktopGroupBox>({"group", {30, 30, 100, 100}});
    const auto blue = coloured(Qt::blue, {40, 40, 20, 20});
    blue->SetParent(group);
    // The red shape starts at the window's corner, so window coordinates serve as picture
    // coordinates once scaled to device pixels. Its picture includes what lies over it.
    const auto shownAt = [&](QPoint point) {
        const QImage picture = screenshot(red);
        return picture.pixelColor(point * picture.devicePixelRatio());
    };

    EXPECT_EQ(shownAt({45, 45}), Qt::blue);
    EXPECT_EQ(shownAt({25, 25}), Qt::green);
    EXPECT_TRUE(blue->isDrawnOver(*green));
    EXPECT_TRUE(blue->isDrawnOver(*red));
    EXPECT_TRUE(blue->isDrawnOver(*group));
    EXPECT_TRUE(group->isDrawnOver(*green));
    EXPECT_TRUE(green->isDrawnOver(*red));
    for (const auto& beneath : {red, green})
        EXPECT_FALSE(beneath->isDrawnOver(*blue));
    EXPECT_FALSE(group->isDrawnOver(*blue));
    EXPECT_FALSE(red->isDrawnOver(*red));

    // Puts green into the window again and so above the group and the blue shape inside it, which
    // reverses the answers from before.
    green->SetParent(nullptr);
    EXPECT_EQ(shownAt({45, 45}), Qt::green);
    EXPECT_TRUE(green->isDrawnOver(*blue));
    EXPECT_TRUE(green->isDrawnOver(*group));
    EXPECT_FALSE(blue->isDrawnOver(*green));
}

TEST_F(Geometry, ParentAndPageMayComeInEitherOrderAndLeaveTheControlsOwnFlags)
{
    const auto pages = window->add<DesktopPagePanel>({"pages", {0, 0, 300, 200}}, 2);
    const auto group = window->add<DesktopGroupBox>({"group", {100, 100, 150, 80}});
    const auto parentFirst = window->add<DesktopTextField>({"parentFirst", {10, 10, 50, 22}});
    const auto pageFirst = window->add<DesktopTextField>({"pageFirst", {10, 40, 50, 22}});
    const auto hidden = window->add<DesktopTextField>({"hidden", {110, 120, 50, 22}});
    // One field gets its parent first and the other its page first; both must end up on page 1,
    // hidden until that page is selected.
    parentFirst->SetParent(pages);
    parentFirst->SetPanelIndex(1);
    pageFirst->SetPanelIndex(1);
    pageFirst->SetParent(pages);
    hidden->SetVisible(false);
    hidden->SetEnabled(false);
    hidden->SetParent(group);
    settle();
    for (const auto& field : {parentFirst, pageFirst})
        EXPECT_FALSE(field->widget()->isVisible()) << field->Name().toStdString();
    pages->SetSelectedPanelIndex(1);
    for (const auto& field : {parentFirst, pageFirst})
        EXPECT_TRUE(field->widget()->isVisible()) << field->Name().toStdString();
    EXPECT_EQ(onScreen(pageFirst), QRect(10, 40, 50, 22));

    EXPECT_FALSE(hidden->Visible());
    EXPECT_FALSE(hidden->Enabled());
    hidden->SetVisible(true);
    hidden->SetEnabled(true);
    // Disabling the group leaves the field's own flag alone: Enabled() stays true while isUsable()
    // takes the parent into account. The field works again as soon as the group does.
    group->SetEnabled(false);
    EXPECT_TRUE(hidden->Enabled());
    EXPECT_FALSE(hidden->isUsable());
    group->SetEnabled(true);
    EXPECT_TRUE(hidden->widget()->isEnabled());
    EXPECT_EQ(onScreen(hidden), QRect(110, 120, 50, 22));
}
