// The four splitters: what they carry, how docking re-anchors the boxes, and how they keep the data box usable.
#include "controls/containers/status_bar.h"
#include "controls/containers/window_splitter.h"
#include "controls/state/edit_state.h"
#include "controls/state/field_look.h"
#include "core/app/ui_constants.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "platform/ui/input/keyboard.h"
#include "windows/main/handlers/handlers.h"
#include "windows/main/main_window.h"
#include "windows/main/window_layout.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/boxes/tree_box.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/state/view_state.h"

namespace mainWindow {

namespace {

using Controls = std::vector<Ref<DesktopControl>>;
using DoubleClick = DesktopWindowSplitter::DoubleClickActions;

// Counted inclusively by alignOnRelease: with a tab bar of 20, a gap of 30 still snaps and one of
// 31 does not.
constexpr int kSnapDistance = imUI::imTabBarHeight + 10;

// What setUp needs for one side of a splitter, before it (left or above) or after it (right or
// below).
struct Side {
    Controls controls;
    int minimumArea;
    // 0 where the splitter does not dock.
    int dockingDistance;
};

void setUp(imWindowSplitter& splitter, const Side& before, const Side& after, DoubleClick doubleClick)
{
    for (const auto& control : before.controls)
        splitter.AddControl(control, true);
    for (const auto& control : after.controls)
        splitter.AddControl(control, false);
    splitter.MinBeforeArea = before.minimumArea;
    splitter.MinAfterArea = after.minimumArea;
    // Docking follows from the distance alone. For a distance of 0 the flag is cleared and the
    // splitter's dock size is left as it was.
    splitter.DockBefore = before.dockingDistance > 0;
    splitter.DockAfter = after.dockingDistance > 0;
    if (splitter.DockBefore)
        splitter.DockBeforeSize = before.dockingDistance;
    if (splitter.DockAfter)
        splitter.DockAfterSize = after.dockingDistance;
    splitter.DoubleClickAction = doubleClick;
}

// While a horizontal splitter is docked at the top, the box below it takes the window's changes of height in place of
// those above.
void anchorOnDocking(imWindowSplitter& splitter, const Controls& above, DesktopControl& below)
{
    // The lambda outlives this call inside the two connections, so it copies the list of controls,
    // which attachBoxes passes as a temporary in one case. The splitter and the box below are held
    // by reference and must live as long as the connections.
    const auto anchor = [&splitter, above, &below](bool atTop) {
        // Only the top lock of the box below changes. It keeps its bottom lock, so when docked at
        // the top it is held at both edges and stretches, while the controls above let go of the
        // bottom and keep their height.
        splitter.LockTop = below.LockTop = atTop;
        splitter.LockBottom = !atTop;
        for (const auto& control : above)
            control->LockBottom = !atTop;
    };
    splitter.Docked.connect([anchor](bool before) {
        // Docking at the far end reports false and must leave the anchors alone; undocking from
        // there does too.
        if (before)
            anchor(true);
    });
    splitter.Undocked.connect([anchor](bool before) {
        if (before)
            anchor(false);
    });
}

void attachBoxes(WindowMainClass& w)
{
    // The vertical splitter belongs to the row, so that it is resized together with the two boxes
    // that it divides.
    const Controls topRow{w.imDataBox1, w.SplitVerticalTopRight, w.imTreeViewBox2};
    setUp(*w.SplitHorizontLeft, {{w.imTreeViewBox1}, 32, 40}, {{w.imLinkBox1}, 24, 40}, DoubleClick::DockAfter);
    setUp(*w.SplitVerticalLeft, {{w.imTreeViewBox1, w.imLinkBox1, w.SplitHorizontLeft}, 0, 40},
          {{w.imDataBox1, w.SplitHorizontRight, w.imLinkedDataBox1}, 200, 0}, DoubleClick::DockBefore);
    setUp(*w.SplitHorizontRight, {topRow, 32, 80}, {{w.imLinkedDataBox1}, 24, 80}, DoubleClick::DockAfter);
    setUp(*w.SplitVerticalTopRight, {{w.imDataBox1}, 200, 0}, {{w.imTreeViewBox2}, 0, 60}, DoubleClick::DockAfter);
    anchorOnDocking(*w.SplitHorizontLeft, {w.imTreeViewBox1}, *w.imLinkBox1);
    anchorOnDocking(*w.SplitHorizontRight, topRow, *w.imLinkedDataBox1);
}

void showDockingInToolbar(WindowMainClass& w)
{
    const auto update = [&w](bool) {
        // The toolbar is tested at each event, as the window may have none at that time.
        if (w.OSXMainToolbar)
            w.OSXMainToolbar->showOpenPanes();
    };
    for (const auto& splitter : {w.SplitVerticalLeft, w.SplitVerticalTopRight, w.SplitHorizontRight}) {
        splitter->Docked.connect(update);
        splitter->Undocked.connect(update);
    }
}

void align(imWindowSplitter& splitter, const imWindowSplitter& other)
{
    // The splitter has to be at its new height before the controls are positioned from it.
    splitter.SetTop(other.Top());
    imUI::imPositionControls();
}

void alignOnRelease(imWindowSplitter& left, imWindowSplitter& right)
{
    // The splitter that is released moves to the other one. The left one snaps when near, or from
    // any distance with Control; the right one needs Control.
    left.MouseUp.connect([&](int, int) {
        if (Keyboard::ControlKey() || std::abs(left.Top() - right.Top()) <= kSnapDistance)
            align(left, right);
    });
    right.MouseUp.connect([&](int, int) {
        if (Keyboard::ControlKey())
            align(right, left);
    });
}

void keepDataBoxUsable(WindowMainClass& w)
{
    using Moved = imUI::imRepositionedControl;
    w.SplitVerticalLeft->SplitterMoved.connect([](int, int) { imUI::imLockDatabox(Moved::SplitVerticalLeft); });
    // Room for the linked tags is made first, so that the data box is checked against the widths
    // which result.
    w.SplitVerticalTopRight->SplitterMoved.connect([](int, int) {
        imUI::imMakeRoomForTheLinkedTags();
        imUI::imLockDatabox(Moved::SplitVerticalTopRight);
    });
    w.SplitHorizontRight->SplitterMoved.connect([](int, int) {
        if (imDB::SUPRT->LockHorizontalSplitter)
            imUI::imLockDatabox(Moved::SplitHorizontRight);
    });
}

// Resizing the window can squeeze a box without any splitter being dragged, so docking is decided
// here from the sizes reached. Dock(true) goes to the top or left, Dock(false) to the bottom or
// right.
void dockSqueezedBoxes(WindowMainClass& w)
{
    if (w.imLinkBox1->Top() <= imUI::imToolbarHeight())
        w.SplitHorizontLeft->Dock(true);
    if (w.imLinkedDataBox1->Top() <= imUI::imToolbarHeight())
        w.SplitHorizontRight->Dock(true);
    // Measured from the splitter to the window's lower edge. With a dock size of 80, a splitter of
    // 6 and a status bar of 20, a box of 54 docks and one of 55 does not.
    const int belowSplitter = w.imLinkedDataBox1->Height() + imUI::imSplitterHeight + w.imStatusBar1->Height();
    if (belowSplitter <= w.SplitHorizontRight->DockAfterSize)
        w.SplitHorizontRight->Dock(false);
    if (w.imTreeViewBox2->Width() + imUI::imSplitterWidth <= w.SplitVerticalTopRight->DockAfterSize)
        w.SplitVerticalTopRight->Dock(false);
}

void hideWhenTooLow(Box& box)
{
    // The same test hides the box and brings it back, so it relies on Resized arriving while the
    // box is hidden.
    box.Resized.connect([&box] { box.SetVisible(box.Height() >= imUI::imBoxMinimumVisibleHeight()); });
}

} // namespace

void connectSplitters(WindowMainClass& window)
{
    // Comes first because it sets the docking distances, which dockSqueezedBoxes compares with
    // later.
    attachBoxes(window);
    showDockingInToolbar(window);
    alignOnRelease(*window.SplitHorizontLeft, *window.SplitHorizontRight);
    keepDataBoxUsable(window);
    hideWhenTooLow(*window.imLinkBox1);
    hideWhenTooLow(*window.imLinkedDataBox1);

    window.Resized.connect([&window] {
        // An arrangement is loaded into the hidden window, whose boxes are then out of place for a moment.
        if (!window.Visible())
            return;
        // Docking goes before the lock, so that the data box is adjusted to the panes as they end
        // up.
        dockSqueezedBoxes(window);
        // Layout mode gives the toolbox and the property list their fixed columns beside the data box, which scrolls
        // what does not fit: widening it to its minimum would push the toolbox out of a narrow window.
        if (imDB::SUPRT->LockHorizontalSplitter && !imUI::isLayouting())
            imUI::imLockDatabox(imUI::imRepositionedControl::Window);
    });
}

} // namespace mainWindow
