/*
 * Copies the main window's geometry and views into an Arrangement, and puts a stored one back.
 * Putting back sets the frame, the thicknesses and the dividers first, then the modules, the list
 * view and the colours. The boxes' own bounds and the page numbers are captured but not applied. A
 * second application compares the window with the snapshot taken after the first, to tell whether
 * moving the frame is enough or the whole geometry must be set again.
 */
#include "windows/state/arrangement.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/container_fields.h"
#include "core/app/ui_constants.h"
#include "platform/ui/window/screen_fit.h"
#include "windows/shell/active_records.h"
#include "windows/shell/linked_records.h"
#include "windows/shell/main_window_face.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/state/view_state.h"

namespace {

Arrangement::Place placeOf(QRect bounds)
{
    return {bounds.left(), bounds.top(), bounds.width(), bounds.height()};
}

Arrangement::Place placeOf(const DesktopControl& control)
{
    return {control.Left(), control.Top(), control.Width(), control.Height()};
}

QRect fittedFrame(const Arrangement& stored, const MainWindowFace& main)
{
    const auto& [left, top, width, height] = stored.window;
    return fittedToScreen(main, {left, top, width, height});
}

void applyGeometry(const Arrangement& stored, MainWindowFace& main)
{
    const int width = stored.window.width;
    main.SetBounds(fittedFrame(stored, main));
    // A splitter without thickness could not be taken hold of again.
    imUI::imSplitterWidth = std::max(stored.splitVerticalLeft.width, 1);
    imUI::imSplitterHeight = std::max(stored.splitHorizontLeft.height, 1);
    // Zero is a valid height here, unlike for the splitters; only a negative one, which a stored
    // text can hold, is raised.
    imUI::SetimToolbarHeight(std::max(stored.toolbarHeight, 0));
    // The first layout gives the splitters the thickness and the limits by which they are placed.
    main.positionControls();
    // The window size passed is the stored one, not the fitted one, because the positions belong
    // to it and are scaled from it.
    main.placeDividers({
        .window = {stored.window.width, stored.window.height},
        .verticalLeft = stored.splitVerticalLeft.left,
        .verticalTopRight = stored.splitVerticalTopRight.left,
        .horizontLeft = stored.splitHorizontLeft.top,
        .horizontRight = stored.splitHorizontRight.top,
    });
    // The dividers have moved since the first layout, so the boxes are laid out again around them.
    main.positionControls();
    // Compares with the width asked for: stored at 1892 and fitted to 1440, the window is narrower
    // and the lock is called; at 1892 it is not.
    if (main.Width() < width)
        main.lockDataBox(imUI::imRepositionedControl::SplitVerticalTopRight);
}

void applyViews(const Arrangement& stored)
{
    LinkedRecords& linked = *LinkedRecords::current;
    // A tab number that belongs to no module, as a stored text may hold, falls back to
    // imModul::address.
    linked.showModule(linked.moduleOfTab(stored.linkedDataTab).value_or(imModul::address));

    ActiveRecords& data = *ActiveRecords::current;
    data.setShowsList(stored.isListView);
    data.showModule(data.moduleOfTab(stored.dataTab).value_or(imModul::address));
    data.layOutScrollBars();
    imUI::imSetDetailAndListButton();
    imUI::imColorSchemeIdx = stored.colorScheme;
    imUI::imToolbarColorChange();
}

} // namespace

Arrangement Arrangement::current()
{
    const MainWindowFace& main = *Main::face();
    return {
        .window = placeOf(main),
        .toolbarHeight = imUI::imToolbarHeight(),
        .statusBarHeight = imUI::imStatusBarHeight,
        .treeBox1 = placeOf(main.boxBounds(MainBox::folders)),
        .splitHorizontLeft = placeOf(main.dividerBounds(MainSplitter::horizontLeft)),
        .linkBox = placeOf(main.boxBounds(MainBox::linkBox)),
        .splitVerticalLeft = placeOf(main.dividerBounds(MainSplitter::verticalLeft)),
        .dataBox = placeOf(main.boxBounds(MainBox::data)),
        .splitVerticalTopRight = placeOf(main.dividerBounds(MainSplitter::verticalTopRight)),
        .treeBox2 = placeOf(main.boxBounds(MainBox::linkedFolders)),
        .splitHorizontRight = placeOf(main.dividerBounds(MainSplitter::horizontRight)),
        .linkedDataBox = placeOf(main.boxBounds(MainBox::linkedData)),
        .dataPage = ActiveRecords::current->shownPage(),
        .dataTab = ActiveRecords::current->shownTab(),
        .isListView = ActiveRecords::current->showsList(),
        .colorScheme = imUI::imColorSchemeIdx,
        .linkedDataPage = LinkedRecords::current->shownPage(),
        .linkedDataTab = LinkedRecords::current->shownTab(),
    };
}

void Arrangement::apply() const
{
    applyGeometry(*this, *Main::face());
    applyViews(*this);
}

// The position in `left` is copied into the fresh snapshot, so that a window moved from 0,89 to
// 10,120 still counts as unchanged. A different size, divider, tab or colour scheme, or a screen
// fit that now gives another size, leads to the full apply().
void Arrangement::applyAgain(const Arrangement& left) const
{
    MainWindowFace& main = *Main::face();
    Arrangement now = current();
    now.window.left = left.window.left;
    now.window.top = left.window.top;
    const QRect frame = fittedFrame(*this, main);
    if (now != left || frame.size() != main.Bounds().size())
        return apply();
    main.SetBounds(frame);
    applyViews(*this);
}
