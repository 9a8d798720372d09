/*
 * Plays presses, moves, wheel turns and menu choices into a blank window and compares what the
 * handlers noted, in order, with an expected log. log() hands back only what was noted since it
 * was last asked, so a second check in a test names just what came after the first. The helpers
 * take positions relative to the control they are given, and handlers hear them relative to their
 * own, so the expected numbers follow from the bounds. Much turns on the bool a press handler
 * returns: true claims the press, false lets it go on.
 */
#include "blank_window.h"

#include "platform/ui/controls/window_splitter.h"
#include "platform/ui/lists/tree_view.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

class Mouse : public BlankWindow {
protected:
    // The name is copied here, once, so a control must have it before it is traced. With claims
    // false the handler lets the press go on, and a plain container or canvas then hears no
    // release either.
    void trace(const Ref<DesktopControl>& control, bool claims)
    {
        // An empty name would leave a blank in front; trimmed() takes it off, so the window notes
        // "down 31,32".
        const auto entry = [name = control->Name()](const char* event, int x, int y) {
            return QString("%1 %2 %3,%4").arg(name, event).arg(x).arg(y).trimmed();
        };
        control->MouseDown.connect([=, this](int x, int y) {
            note(entry("down", x, y));
            return claims;
        });
        control->MouseDrag.connect([=, this](int x, int y) { note(entry("drag", x, y)); });
        control->MouseUp.connect([=, this](int x, int y) { note(entry("up", x, y)); });
    }
};

TEST_F(Mouse, AClaimedPressFollowsAControlThatHidesAndMovesItself)
{
    const auto canvas = window->add<DesktopCanvas>({"c", {50, 50, 40, 40}});
    // Connected before trace(), so it runs first; its false lets the claiming handler run although
    // the canvas is hidden by then.
    canvas->MouseDown.connect([&](int, int) {
        canvas->SetVisible(false);
        return false;
    });
    trace(canvas, true);
    mouseDown(canvas, {5, 5});
    EXPECT_EQ(System::MouseX() - window->Left(), 55);
    // Positions now count from the new edge: 56 - 60 = -4 and 500 - 60 = 440, while 55 - 50 stays
    // 5. The claim holds far outside the canvas and ends with the release, so the last move notes
    // nothing.
    canvas->SetLeft(60);
    mouseMove(window, {56, 55});
    mouseUp(window, {500, 55});
    mouseMove(window, {70, 70});
    EXPECT_EQ(log(), (Log{"c down 5,5", "c drag -4,5", "c drag 440,5", "c up 440,5"}));
}

TEST_F(Mouse, AnUnclaimedPressGoesToTheParentsButNotToSiblings)
{
    const auto box = window->add<DesktopContainer>({"box", {10, 10, 200, 200}});
    const auto beneath = box->add<DesktopButton>({"beneath", {20, 20, 50, 50}});
    const auto overlay = box->add<DesktopCanvas>({"overlay", {20, 20, 50, 50}});
    listen(beneath->Pressed, "pressed");
    trace(overlay, false);
    trace(box, false);
    trace(window, true);
    // Each parent adds its child's offset: 1,2 becomes 21,22 in the box (+20) and 31,32 in the
    // window (+10). Only the window claims, so it alone hears the release.
    click(overlay, {1, 2});
    EXPECT_EQ(log(), (Log{"overlay down 1,2", "box down 21,22", "down 31,32", "up 31,32"}));

    // Disabled, the overlay lets the press through to the button with the same bounds, which keeps
    // it from the box.
    overlay->SetEnabled(false);
    click(overlay);
    EXPECT_EQ(log(), Log{"pressed"});
}

TEST_F(Mouse, ThePagePanelsFreeAreaBelongsToWhatLiesBeneath)
{
    trace(window->add<DesktopCanvas>({"under", {0, 0, 200, 200}}), true);
    const auto pages = window->add<DesktopPagePanel>({"pages", {0, 0, 200, 200}});
    const auto group = window->add<DesktopGroupBox>({"group", {100, 100, 90, 90}, Lock::LT, "", pages});
    trace(window->add<DesktopCanvas>({"overlay", {110, 110, 20, 20}, Lock::LT, "", group}), true);
    // A canvas in a disabled group still hears its presses, unlike one that is disabled itself.
    group->SetEnabled(false);
    click(pages, {5, 5});
    click("overlay", {1, 1});
    EXPECT_EQ(log(), (Log{"under down 5,5", "under up 5,5", "overlay down 1,1", "overlay up 1,1"}));
}

TEST_F(Mouse, ADisabledFieldReportsAPressAndMayStartEditing)
{
    const auto field = window->add<DesktopTextField>({.bounds = {10, 10, 200, 22}, .text = "ab", .enabled = false});
    const auto button = window->add<DesktopButton>({.bounds = {10, 50, 80, 20}, .enabled = false});
    listen(button->MouseDown, "button");
    // The field is enabled while its press is still being handled, and the same press then starts
    // the editing, without which "c" would not arrive. The disabled button stays silent.
    field->MouseDown.connect([&](int, int) {
        field->SetEnabled(true);
        return false;
    });
    click(button);
    click(field);
    type("c");
    EXPECT_EQ(field->Text(), "abc");
    EXPECT_EQ(log(), Log{});
}

TEST_F(Mouse, EachPressOfADoubleClickIsAMouseDown)
{
    const auto canvas = window->add<DesktopCanvas>({"", {0, 0, 50, 50}});
    listen(canvas->MouseDown, "down", true);
    listen(canvas->MouseUp, "up");
    listen(canvas->DoublePressed, "double");
    doubleClick(canvas);
    // The double press is told between the second press and its release, not in place of either.
    EXPECT_EQ(log(), (Log{"down", "up", "down", "double", "up"}));

    const auto field = window->add<DesktopTextField>({"", {0, 60, 200, 22}, Lock::LT, "first second"});
    doubleClick(field, {10, 10});
    EXPECT_EQ(field->SelectedText(), "first");
}

TEST_F(Mouse, HoverAndWheelReachTheContainerButLeaveAPopupAlone)
{
    const auto box = window->add<DesktopContainer>({"", {10, 10, 200, 200}});
    const auto popup = box->add<DesktopPopupMenu>({"", {0, 0, 100, 20}, Lock::LT, "a\nb\nc"});
    popup->SetSelectedRowIndex(0);
    listen(box->MouseEnter, "enter");
    listen(box->MouseExit, "exit");
    box->MouseWheel.connect([&](int, int, int, int deltaY) {
        note(QString::number(deltaY));
        return false;
    });
    // The popup lies inside the box, so going from one to the other is neither an exit nor a
    // second enter. One wheel step on the popup reaches the box as 3 and leaves the selected row
    // alone.
    mouseMove(popup, {5, 5});
    wheel(popup, 1);
    mouseMove(box, {150, 150});
    mouseMove(window, {300, 250});
    EXPECT_EQ(log(), (Log{"enter", "3", "exit"}));
    EXPECT_EQ(popup->SelectedRowIndex(), 0);
}

TEST_F(Mouse, ParentsExtendAContextualMenuAndHandlersComeByName)
{
    const auto field = window->add<DesktopTextField>({"", {10, 10, 200, 22}});
    const auto frame = window->add<DesktopCanvas>({"", {0, 0, 300, 100}});
    // The frame covers the field; passing the mouse on lets the field have the clicks while the
    // frame still adds to the menu.
    frame->SetPassesMouse(true);
    field->MouseDown.connect([&](int, int) {
        note(IsContextualClick() ? "right" : "left");
        return false;
    });
    // The handler's result decides whether others may add: the frame's false lets the window
    // append "Named", whose true ends the round.
    const auto adds = [](const char* name, bool complete) {
        return [=](DesktopMenuItem& base, int, int) { return base.addItem(name, QString(name)) && complete; };
    };
    frame->ConstructContextualMenu.connect(adds("A&B", false));
    window->ConstructContextualMenu.connect(adds("Named", true));
    // Found although the item says "Named": case does not count. A handler found by name keeps the
    // choice from ContextualMenuItemSelected, which gets "A&B" because nothing is registered for
    // that.
    window->AddMenuHandler(QString("named"), [&] { return note("handler"), true; });
    frame->ContextualMenuItemSelected.connect([&](DesktopMenuItem& item) { return note(item.Text()), true; });

    click(field);
    answerMenu("Named");
    rightClick(field);
    answerMenu("A&B");
    rightClick(field);
    EXPECT_EQ(lastMenu(), (Log{"A&B", "Named"}));
    EXPECT_EQ(log(), (Log{"left", "right", "handler", "right", "A&B"}));
}

TEST_F(Mouse, NoContextualMenuFollowsAPopUpOrIsShownEmpty)
{
    const auto canvas = window->add<DesktopCanvas>({"", {0, 0, 50, 50}});
    rightClick(canvas);
    // Listens only from here on, so the first right click, which finds nothing to show, notes
    // nothing.
    listen(window->ConstructContextualMenu, "built");
    canvas->MouseDown.connect([](int, int) {
        DesktopMenuItem menu;
        menu.addItem("More")->addItem("Deep", QString("deep"));
        // When PopUp returns true the press stays unclaimed, and even then no contextual menu may
        // be built after it.
        return !menu.PopUp();
    });
    canvas->AddMenuHandler(QString("deep"), [&] { return note("deep"), true; });
    answerMenu("Deep");
    rightClick(canvas);
    EXPECT_EQ(log(), Log{"deep"});
}

// A menu that opens in a press swallows its release; the click that closes the menu belongs to nothing pressed before.
TEST_F(Mouse, TheClickThatClosesAMenuReachesNoEarlierPress)
{
    const auto tree = window->add<DesktopTreeView>({"tree", {10, 10, 150, 100}});
    const auto splitter = window->add<DesktopWindowSplitter>({"splitter", {200, 0, 6, 300}});
    const auto canvas = window->add<DesktopCanvas>({"c", {250, 150, 40, 40}});
    for (const auto& control : std::vector<Ref<DesktopControl>>{tree, splitter, canvas})
        trace(control, control == canvas);
    QWidget menu(nullptr, Qt::Popup);
    // Clear of every point pressed below, so that the press at 300,20 falls outside the popup and
    // closes it.
    menu.setGeometry(window->Left() + 10, window->Top() + 200, 60, 40);
    const struct {
        Ref<DesktopControl> pressed;
        Log closing;
    } cases[] = {{tree, {}}, {splitter, {}}, {canvas, {"c up 50,-130"}}};
    for (const auto& [pressed, closing] : cases) {
        SCOPED_TRACE(pressed->Name().toStdString());
        const std::string name = pressed->Name().toStdString();
        mouseDown(pressed, {3, 3});
        menu.show();
        settle();
        mouseUp(pressed, {3, 3});
        EXPECT_EQ(log(), Log{name + " down 3,3"});
        // The canvas, which claimed its press, gets the overdue release where the closing press
        // lands: 300 - 250 = 50 and 20 - 150 = -130. The way on to 340 reaches nobody.
        drag(window, {300, 20}, {340, 20});
        EXPECT_FALSE(menu.isVisible());
        EXPECT_EQ(log(), closing);
        click(pressed, {4, 4});
        EXPECT_EQ(log(), (Log{name + " down 4,4", name + " up 4,4"}));
    }
}

namespace {

// Where each tip stands on the screen while it shows, as the window system is told.
class TipPlaces : public QObject {
public:
    // A filter on the application sees the events of widgets made later, so the tip need not exist
    // yet.
    TipPlaces() { QCoreApplication::instance()->installEventFilter(this); }
    ~TipPlaces() override { QCoreApplication::instance()->removeEventFilter(this); }

    std::vector<QRect> places;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Asked by class name because Qt keeps this class out of its public headers. Every path
        // returns false, so no event is held back.
        if (!watched->inherits("QTipLabel"))
            return false;
        const auto* tip = static_cast<QWidget*>(watched);
        // A move before the tip shows is left out, since nobody could click it there.
        if (event->type() == QEvent::Show || (event->type() == QEvent::Move && tip->isVisible()))
            places.push_back(tip->frameGeometry());
        return false;
    }
};

} // namespace

// A tip that the program puts at a place stands there, and on its way there it never lies under the pointer, where it
// would take a click meant for the control beneath.
TEST_F(Mouse, ATipPutAtAPlaceNeverLiesUnderThePointerOnItsWay)
{
    mouseMove(window, {200, 150});
    const QPoint pointer = System::mousePosition();
    const QPoint wanted = pointer - QPoint(80, 30);
    const TipPlaces watch;
    Tooltips::ShowAt("Drag controls to the desktop", wanted.x(), wanted.y(), false);
    ASSERT_EQ(Tooltips::shown(), "Drag controls to the desktop");
    // back() needs at least one place, hence ASSERT and not EXPECT.
    ASSERT_FALSE(watch.places.empty());
    EXPECT_EQ(watch.places.back().topLeft(), wanted);
    // The final place counts too: with its corner 80 left of and 30 above the pointer, a tip
    // misses it only if it is at most 80 wide or 30 high.
    for (const QRect& place : watch.places)
        EXPECT_FALSE(place.contains(pointer))
            << "the tip at " << place.x() << "," << place.y() << " of " << place.width() << " x " << place.height();
    Tooltips::Hide();
}
