// The data box alone in a window: scrolling, shadows, guides and delimiters.
#include "controls/chrome/canvas_shadow.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/lists/list_field.h"
#include "controls/screens/field.h"
#include "controls/state/edit_state.h"
#include "core/app/ui_constants.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/input/keyboard.h"
#include "support/driver.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/data/detail_scroller.h"
#include "windows/shell/boxes/data/layout_guides.h"
#include "windows/shell/boxes/data/minimum_area_lines.h"

using testing::ElementsAre;

namespace {

// The box leaves 500 by 300 to its pages.
class DetailArea : public WindowTest {
protected:
    DetailArea()
    {
        imUI::imState = makeRef<imUI::imEditState>();
        window = makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {900, 600}});
        box = window->add<imDataBox>({"box", {30, 40, 500, 320}});
        window->Show();
        box->SetimIsListView(false);
        box->PagePanelTop->SetSelectedPanelIndex(moduleInfo(imModul::address).detailPage);
        settle();
    }

    ~DetailArea() override
    {
        imUI::imState = nullptr;
        imUI::imLayoutShowRuler = true;
    }

    // A field that, with the margin, makes its screen that large.
    Ref<imUI::imField> placeField(const QString& name, QSize screen, const QString& modul = "address")
    {
        const auto field = makeRef<imUI::imField>();
        field->ScreenFieldName = name;
        field->imModul = modul;
        field->Visible = true;
        field->x = 0;
        field->y = 20;
        field->Width = screen.width() - 10;
        field->Height = screen.height() - 10;
        box->imRegisterDetailWidthField(field);
        box->imHandleScrollBars();
        return field;
    }

    QPoint scrollRange() const
    {
        return {find<DesktopScrollbar>("ScrollBarH")->MaximumValue(),
                find<DesktopScrollbar>("ScrollBarV")->MaximumValue()};
    }

    // On a screen of 1200 by 1000 that scrolls both ways: one field at its start, one far to the right of it and one
    // far below, in that order of Tab.
    struct Fields {
        Ref<DesktopTextField> first, right, below;
    };
    Fields addFields()
    {
        placeField("extent", {1200, 1000});
        const auto add = [&](const QString& name, QPoint at, int tabIndex) {
            return box->add<DesktopTextField>({.name = name,
                                               .bounds = {at, QSize(200, 22)},
                                               .parent = box->PagePanelTop,
                                               .page = moduleInfo(imModul::address).detailPage,
                                               .tabIndex = tabIndex});
        };
        Fields fields{add("first", {10, 30}, 1), add("right", {900, 30}, 2), add("below", {10, 900}, 3)};
        fields.first->SetFocus();
        settle();
        return fields;
    }

    // The whole control can be seen between the scroll bars.
    bool inView(const DesktopControl& control) const
    {
        return box->detailViewport().contains(
            {control.originInWindow() - box->originInWindow(), control.Bounds().size()});
    }

    void startLayoutMode()
    {
        imUI::imState->SetIsLayoutMode(true);
        box->Refresh();
        settle();
    }

    Ref<DesktopWindow> window;
    Ref<imDataBox> box;
};

TEST_F(DetailArea, ShowsOnlyTheScrollBarsThatTheScreenNeeds)
{
    const struct {
        QSize screen;
        Qt::Orientations bars;
        QPoint range;
    } cases[] = {
        {{500, 300}, {}, {0, 0}},
        {{484, 310}, Qt::Vertical, {0, 10}},
        {{501, 284}, Qt::Horizontal, {1, 0}},
        {{490, 310}, Qt::Vertical | Qt::Horizontal, {6, 26}},
        {{510, 290}, Qt::Vertical | Qt::Horizontal, {26, 6}},
    };
    placeField("other screen", {2000, 2000}, "event");
    placeField("hidden", {2000, 2000})->Visible = false;
    int round = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(round);
        placeField(++round % 2 ? "field" : "FIELD", each.screen);
        EXPECT_EQ(box->visibleScrollBars(), each.bars);
        EXPECT_EQ(scrollRange(), each.range);
    }
}

TEST_F(DetailArea, MovesThePageAndBringsItBackWhenThereIsRoom)
{
    placeField("field", {400, 400});
    wheel(box, 2);
    EXPECT_EQ(box->PagePanelTop->Top(), 20 - 18);
    wheel(box, 50);
    EXPECT_EQ(box->PagePanelTop->Top(), 20 - 100);

    box->SetHeight(380);
    EXPECT_EQ(box->PagePanelTop->Top(), 20 - 40);

    box->PagePanelTop->SetSelectedPanelIndex(moduleInfo(imModul::item).listPage);
    EXPECT_FALSE(box->visibleScrollBars());
    EXPECT_EQ(box->lists[imModul::item]->Bounds(), QRect(0, 20, 500, 360));
}

TEST_F(DetailArea, FramesWhatTheBarsLeaveButNotWhileEditingOrListing)
{
    const auto right = find("imCvShadowRight"), bottom = find("imCvShadowBottom");
    placeField("field", {900, 900});
    EXPECT_TRUE(right->Visible());
    EXPECT_EQ(right->Bounds().bottomRight(), QPoint(483, 303));
    EXPECT_EQ(bottom->Bounds().bottomRight(), QPoint(483, 303));

    imUI::imState->SetEditMode(imUI::imBox::dataBox, true);
    box->Refresh();
    settle();
    EXPECT_FALSE(right->Visible());

    imUI::imState->SetEditMode(imUI::imBox::dataBox, false);
    box->SetimIsListView(true);
    EXPECT_FALSE(right->Visible());
}

// In layout mode a screen too large for the box scrolls inside the rulers: none of it is drawn beneath one, and its
// end comes into view beside them, with the room below it where a new field is dropped. Where the screen fits with
// that room, and outside layout mode, the page lies under the frame as it always has.
TEST_F(DetailArea, AScreenThatScrollsIsShownOnlyInsideTheRulers)
{
    // The screen painted over its whole extent, so that it shows wherever its page is drawn.
    const auto painted = [&](QSize screen) {
        const auto canvas = box->add<DesktopCanvas>({.name = "painted",
                                                     .bounds = {0, 20, screen.width() - 10, screen.height() - 10},
                                                     .parent = box->PagePanelTop,
                                                     .page = moduleInfo(imModul::address).detailPage});
        canvas->Paint.connect([](Graphics& g) {
            g.SetDrawingColor(QColor(200, 0, 0));
            g.FillRectangle(0, 0, g.Width(), g.Height());
        });
        return canvas;
    };
    // Whether the screen is drawn at that point of the box.
    const auto showsScreen = [&](const Ref<DesktopCanvas>& canvas, QPoint point) {
        const auto pixelAt = [&](const QImage& picture) {
            return picture.pixelColor(point * picture.devicePixelRatio());
        };
        canvas->SetVisible(false);
        const QColor without = pixelAt(screenshot(box));
        canvas->SetVisible(true);
        return pixelAt(screenshot(box)) != without;
    };
    // Of the box, which leaves 500 by 300 below its tab bar: points of the rulers beside a view of 484 by 284, off
    // their ticks, the right one beside a view as wide as the box, and a point near the right ruler.
    const QPoint right(476, 155), bottom(255, 296), left(8, 155), top(255, 28), farRight(492, 155),
        besideRight(455, 155);

    // Where the screen is hidden and where it shows, with the page at the start and at the end of its range.
    struct Points {
        std::vector<QPoint> hidden, shown;
    };
    const struct {
        bool layout;
        QSize screen;
        QPoint range;
        Points atStart, atEnd;
    } cases[] = {
        {true,
         {900, 900},
         {900 + 16 - 484, 900 + 16 + kDropRoomBelowScreen - 284},
         {{right, bottom, left, top}, {}},
         {{left, top, right, bottom}, {besideRight}}},
        {true, {495, 160}, {495 + 16 - 500, 0}, {{farRight, left}, {}}, {{left, farRight}, {besideRight}}},
        {true, {400, 180}, {0, 0}, {{}, {left, top}}, {}},
        {false, {900, 900}, {900 - 484, 900 - 284}, {{}, {right, bottom}}, {{}, {left, top}}},
    };
    const auto expectShown = [&](const Ref<DesktopCanvas>& canvas, const Points& points) {
        for (const QPoint point : points.hidden)
            EXPECT_FALSE(showsScreen(canvas, point)) << point.x() << "," << point.y();
        for (const QPoint point : points.shown)
            EXPECT_TRUE(showsScreen(canvas, point)) << point.x() << "," << point.y();
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << each.screen.width() << "x" << each.screen.height());
        const auto canvas = painted(each.screen);
        placeField("field", each.screen);
        // The mode changes, as everywhere, with only a repaint asked for.
        imUI::imState->SetIsLayoutMode(each.layout);
        box->Refresh();
        settle();
        EXPECT_EQ(scrollRange(), each.range);
        expectShown(canvas, each.atStart);
        box->scroller().setScrollPosition(each.range);
        settle();
        expectShown(canvas, each.atEnd);
        canvas->Close();
        box->scroller().setScrollPosition({0, 0});
    }
}

// The keyboard user sees the field that the keys come to: Tab and Shift+Tab, and the program's own move to another
// field on Tab, as a text area makes as Tab is pressed and the data box as it is let go, scroll the screen as little as
// it takes to show it.
TEST_F(DetailArea, TabAndShiftTabScrollTheFieldTheyComeToIntoView)
{
    const auto [first, right, below] = addFields();
    ASSERT_FALSE(inView(*right) || inView(*below));
    const struct {
        Qt::KeyboardModifiers modifiers;
        Ref<DesktopTextField> reached;
    } steps[] = {{{}, right}, {{}, below}, {Qt::ShiftModifier, right}, {Qt::ShiftModifier, first}};
    for (const auto& [modifiers, reached] : steps) {
        SCOPED_TRACE(reached->Name().toStdString());
        press(Qt::Key_Tab, modifiers);
        EXPECT_TRUE(reached->HasFocus());
        EXPECT_TRUE(inView(*reached));
    }
    EXPECT_EQ(box->detailScrollOffset(), QPoint()) << "back at the first field, the screen is at its start";

    const auto takeTab = first->KeyDown.connect([&](const QString& key) {
        if (key == Keys::Tab)
            below->SetFocus();
        return key == Keys::Tab;
    });
    press(Qt::Key_Tab);
    EXPECT_TRUE(below->HasFocus());
    EXPECT_TRUE(inView(*below));

    first->KeyDown.disconnect(takeTab);
    first->SetFocus();
    box->scroller().setScrollPosition({});
    box->KeyUp.connect([&](const QString& key) {
        if (key == Keys::Tab)
            below->SetFocus();
    });
    press(Qt::Key_Tab);
    EXPECT_TRUE(below->HasFocus());
    EXPECT_TRUE(inView(*below));
}

// A field that the keys come to shows with its label, also where the two together are wider than the screen shows:
// the screen scrolled only as far as the field's end cut the label off.
TEST_F(DetailArea, TheFieldThatTheKeysComeToShowsWithItsLabel)
{
    placeField("extent", {1200, 1000});
    const int page = moduleInfo(imModul::address).detailPage;
    const auto first = box->add<DesktopTextField>(
        {.name = "first", .bounds = {10, 30, 200, 22}, .parent = box->PagePanelTop, .page = page, .tabIndex = 1});
    const auto label = box->add<DesktopLabel>(
        {.name = "label", .bounds = {600, 60, 100, 22}, .parent = box->PagePanelTop, .page = page});
    label->SetText("Last name");
    const auto labelled = box->add<DesktopTextField>(
        {.name = "labelled", .bounds = {710, 60, 420, 22}, .parent = box->PagePanelTop, .page = page, .tabIndex = 2});
    labelled->SetAccessibleLabel(*label);
    ASSERT_GT(label->Width() + labelled->Width(), box->detailViewport().width());
    const auto unlabelled = box->add<DesktopTextField>(
        {.name = "unlabelled", .bounds = {710, 90, 420, 22}, .parent = box->PagePanelTop, .page = page, .tabIndex = 3});
    first->SetFocus();
    settle();
    press(Qt::Key_Tab);
    ASSERT_TRUE(labelled->HasFocus());
    EXPECT_TRUE(inView(*label));
    EXPECT_TRUE(box->detailViewport().contains(
        QRect(labelled->originInWindow() - box->originInWindow(), QSize(1, labelled->Height()))))
        << "the field's start";
    press(Qt::Key_Tab);
    ASSERT_TRUE(unlabelled->HasFocus());
    EXPECT_TRUE(inView(*unlabelled)) << "a field without a label is shown whole, as before";
}

// Where the program puts the focus, as on a field after its dialog has closed, the screen stays where the user left it,
// also during a key that moves no focus by itself.
TEST_F(DetailArea, AFocusThatTheProgramSetsScrollsNothing)
{
    const auto [first, right, below] = addFields();
    const auto button = box->add<DesktopButton>({.name = "choose",
                                                 .bounds = {250, 30, 80, 22},
                                                 .parent = box->PagePanelTop,
                                                 .page = moduleInfo(imModul::address).detailPage,
                                                 .tabIndex = 4});
    button->SetDefault(true);
    button->Pressed.connect([&] {
        MessageBox("Chosen.");
        below->SetFocus();
    });
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"set by the program", [&] { below->SetFocus(); }},
        {"after a dialog that Return opened", [] { press(Qt::Key_Return); }},
    };
    for (const auto& [way, focus] : ways) {
        SCOPED_TRACE(way);
        first->SetFocus();
        box->scroller().setScrollPosition({});
        focus();
        settle();
        EXPECT_TRUE(below->HasFocus());
        EXPECT_EQ(box->detailScrollOffset(), QPoint());
    }
    EXPECT_THAT(messages(), ElementsAre("Chosen."));
}

TEST_F(DetailArea, PullsGuidesFromTheRulersInLayoutModeOnly)
{
    drag("imCvShadowTop", {100, 2}, {100, 80});
    EXPECT_EQ(box->guides().positions(Qt::Horizontal), "");

    startLayoutMode();
    drag("imCvShadowTop", {100, 2}, {100, 80});
    drag("imCvShadowBottom", {100, 0}, {100, 200 - find("imCvShadowBottom")->Top()});
    drag("imCvShadowLeft", {2, 130}, {150, 130});
    EXPECT_EQ(box->guides().positions(Qt::Horizontal), "100,200");
    EXPECT_EQ(box->guides().positions(Qt::Vertical), "150");

    const auto guide = find("imGuideV");
    mouseDown(guide, {1, 5});
    mouseMove(box, {11, 50});
    mouseMove(box, {10, 50});
    mouseUp(box, {10, 50});
    EXPECT_EQ(box->guides().positions(Qt::Vertical), "11");

    // A click on a ruler, or a guide let go on its ruler again, leaves no guide that nobody could see.
    const auto top = find("imCvShadowTop");
    mouseDown(top, {100, 2});
    mouseUp(top, {100, 2});
    drag("imCvShadowTop", {150, 2}, {150, 3});
    EXPECT_EQ(box->guides().positions(Qt::Horizontal), "100,200");
}

// The rulers number the screen, and the guides mark it: both go with it as it scrolls.
TEST_F(DetailArea, TheRulersAndGuidesGoWithTheScreenAsItScrolls)
{
    placeField("field", {900, 900});
    startLayoutMode();
    const auto top = find<imCanvasShadow>("imCvShadowTop"), left = find<imCanvasShadow>("imCvShadowLeft");
    drag("imCvShadowTop", {100, 2}, {100, 80});
    drag("imCvShadowLeft", {2, 130}, {150, 130});
    const auto across = find("imGuideH"), upright = find("imGuideV");
    EXPECT_EQ(top->numberAt(150), 150);
    EXPECT_EQ(left->numberAt(80), 100);

    wheel(box, 2);
    find<DesktopScrollbar>("ScrollBarH")->SetValue(40);
    settle();
    EXPECT_EQ(box->PagePanelTop->Left(), -40);
    EXPECT_EQ(top->numberAt(150), 190);
    EXPECT_EQ(left->numberAt(80), 118);
    EXPECT_EQ(across->Top(), 100 - 18);
    EXPECT_EQ(upright->Left(), 150 - 40);
    EXPECT_EQ(box->guides().positions(Qt::Horizontal), "100");
    EXPECT_EQ(box->guides().positions(Qt::Vertical), "150");
    // One pulled out now stands where the ruler reads.
    drag("imCvShadowLeft", {2, 130}, {250, 130});
    EXPECT_EQ(box->guides().positions(Qt::Vertical), "150,290");

    // Out of the area a guide is out of sight, and back in it again.
    find<DesktopScrollbar>("ScrollBarH")->SetValue(300);
    settle();
    EXPECT_FALSE(upright->Visible());
    find<DesktopScrollbar>("ScrollBarH")->SetValue(0);
    settle();
    EXPECT_TRUE(upright->Visible());
    EXPECT_EQ(upright->Left(), 150);
    EXPECT_EQ(box->guides().positions(Qt::Vertical), "150,290");
}

TEST_F(DetailArea, KeepsStoredGuidesAndDeletesThemByTheirMenu)
{
    startLayoutMode();
    box->guides().load("100,,250.9,-5", "60,90");
    EXPECT_EQ(box->guides().positions(Qt::Horizontal), "100,0,250,-5");

    answerMenu("Delete Guideline");
    rightClick(box, {61, 150});
    EXPECT_EQ(box->guides().positions(Qt::Vertical), "90");
    EXPECT_EQ(box->guides().positions(Qt::Horizontal), "100,0,250,-5");

    answerMenu("Delete all Guidelines");
    rightClick(box, {91, 150});
    EXPECT_FALSE(exists("imGuideH") || exists("imGuideV"));

    imUI::imLayoutShowRuler = false;
    box->guides().load("", "70");
    EXPECT_FALSE(find("imGuideV")->Visible());
    EXPECT_EQ(box->guides().positions(Qt::Vertical), "70");
}

// A guide that outlives layout mode goes out of sight as soon as the pointer finds it.
TEST_F(DetailArea, AGuideLeftOutsideLayoutModeHidesWhenThePointerEntersIt)
{
    startLayoutMode();
    box->guides().load("", "60");
    const auto guide = find("imGuideV");
    mouseMove(box, {61, 150});
    EXPECT_TRUE(guide->Visible());
    mouseMove(box, {200, 150});

    imUI::imState->SetIsLayoutMode(false);
    mouseMove(box, {61, 150});
    EXPECT_FALSE(guide->Visible());
}

TEST_F(DetailArea, DragsADelimiterAsOneStepAndThenComesToRest)
{
    MinimumAreaLines& lines = box->minimumArea();
    std::vector<std::string> history;
    bool busy = true;
    lines.IsHistoryBusy.connect([&] { return busy; });
    lines.DragBegan.connect([&] { history.push_back("began"); });
    lines.DragEnded.connect([&] { history.push_back("ended"); });
    startLayoutMode();
    lines.setMinimum({300, 200});
    lines.setActive(true);
    lines.SetShowDelimiter(true);

    drag("imLineVertical", {1, 50}, {40, 50});
    EXPECT_EQ(lines.BoxMinWidth(), 300);

    busy = false;
    drag("imLineHorizontal", {50, 1}, {50, 60});
    EXPECT_EQ(lines.BoxMinHeight(), 260);
    EXPECT_THAT(history, ElementsAre("began", "ended"));
    const QImage picture = screenshot(box);
    const auto pixelAt = [&](int x, int y) { return picture.pixelColor(QPoint(x, y) * picture.devicePixelRatio()); };
    EXPECT_EQ(pixelAt(301, 250), imUI::imLineCanvasColor);
    EXPECT_NE(pixelAt(301, 270), imUI::imLineCanvasColor);

    int paints = 0;
    const auto counting = box->Paint.connect([&](Graphics&) { ++paints; });
    box->Refresh();
    wait(100);
    box->Paint.disconnect(counting);
    EXPECT_EQ(paints, 1);
}

} // namespace
