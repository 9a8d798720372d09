#include "windows/main/window_layout.h"

#include "controls/chrome/drawn_toolbar.h"
#include "controls/containers/status_bar.h"
#include "controls/containers/window_splitter.h"
#include "core/app/ui_constants.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "platform/ui/window/screen_fit.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/boxes/tree_box.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/state/view_state.h"

#include <algorithm>

namespace imUI {
namespace {

constexpr bool kBefore = true;
constexpr bool kAfter = false;

WindowMainClass& window()
{
    return *Main::WindowMain;
}

QRect between(int left, int top, int right, int bottom)
{
    return {left, top, right - left, bottom - top};
}

void settleHorizontalSplitter(imWindowSplitter& splitter)
{
    // A docked splitter above this line is docked at the top.
    constexpr int kTopZone = 100;
    splitter.MinBeforeArea = imToolbarHeight();
    splitter.MinAfterArea = imStatusBarHeight;
    splitter.SetHeight(imSplitterHeight);
    if (splitter.IsDocked() && splitter.Top() < kTopZone)
        splitter.SetTop(imToolbarHeight());
}

void settleVerticalSplitters()
{
    imWindowSplitter& left = *window().splitter(MainSplitter::verticalLeft);
    imWindowSplitter& right = *window().splitter(MainSplitter::verticalTopRight);
    left.SetWidth(imSplitterWidth);
    right.SetWidth(imSplitterWidth);
    if (left.Left() < left.DockBeforeSize)
        left.Dock(kBefore);
    // A pane that the data box's minimum leaves narrower than the docking distance would show a sliver with its title
    // cut off: it is closed, as a splitter dragged that near the edge closes it.
    if (right.Left() > window().Width() - std::max(right.DockAfterSize, imSplitterWidth + 1))
        right.Dock(kAfter);
}

void openSplitter(imWindowSplitter& splitter, int position)
{
    splitter.Undock();
    splitter.SetPosition(position);
}

// A docked splitter stays docked only if it stays where it is.
void moveSplitter(imWindowSplitter& splitter, int position)
{
    if (position != splitter.Position())
        openSplitter(splitter, position);
}

bool dataBoxIsTooNarrow(int minimum)
{
    return window().splitter(MainSplitter::verticalTopRight)->Left() - window().dataBox()->Left() < minimum;
}

// Whether the screen has room for the data box's minimum beside a pane of that width.
bool screenHoldsTheDataBoxBeside(int paneWidth)
{
    return roomOnScreen(window(), window().Bounds()).width() >= imDataBoxMinWidth + paneWidth + 2 * imSplitterWidth;
}

// The least width that the data box keeps beside the trees. A screen without room for that minimum beside a tree at its
// usual width, as a small one at double size, holds no more than the data box: there the minimum gives way to the tree,
// which a drag of its splitter then opens as the toolbar's button does, and which a later resize of the window keeps
// open; the data box scrolls. The linked tags on the right are opened so too, beside a closed tree.
int dataBoxMinWidthBeside(int paneWidth)
{
    if (screenHoldsTheDataBoxBeside(paneWidth))
        return imDataBoxMinWidth;
    return std::clamp(window().Width() - paneWidth - 2 * imSplitterWidth, 0, imDataBoxMinWidth);
}

int dataBoxMinWidthBesideTheTree()
{
    return dataBoxMinWidthBeside(imTreeView1Width);
}

// These three tell whether the data box was too small.

bool widenDataBoxToTheRight()
{
    const int minimum = dataBoxMinWidthBesideTheTree();
    if (!dataBoxIsTooNarrow(minimum))
        return false;
    const int wanted = window().dataBox()->Left() + minimum;
    const int edge = window().Width() - imSplitterWidth;
    moveSplitter(*window().splitter(MainSplitter::verticalTopRight), std::min(wanted, edge));
    if (wanted > edge)
        moveSplitter(*window().splitter(MainSplitter::verticalLeft), edge - minimum - imSplitterWidth);
    return true;
}

bool widenDataBoxToTheLeft()
{
    // Beside the linked tags the data box keeps its whole minimum while the folder tree is open too, and the tree gives
    // way to them; beside the linked tags alone the minimum gives way to them as to the tree.
    const int minimum = !isPaneOpen(Pane::linkedTags) ? dataBoxMinWidthBesideTheTree()
                        : isPaneOpen(Pane::tags)      ? imDataBoxMinWidth
                                                      : dataBoxMinWidthBeside(imTreeView2Width);
    if (!dataBoxIsTooNarrow(minimum))
        return false;
    const int wanted = window().splitter(MainSplitter::verticalTopRight)->Left() - minimum;
    // A tree that the data box would leave as a sliver is closed, as the toolbar's button closes it.
    if (wanted < imLeastOpenTreeWidth) {
        if (!window().splitter(MainSplitter::verticalLeft)->IsDocked())
            window().splitter(MainSplitter::verticalLeft)->Dock(kBefore);
    } else {
        moveSplitter(*window().splitter(MainSplitter::verticalLeft), wanted);
    }
    if (wanted < imSplitterWidth)
        moveSplitter(*window().splitter(MainSplitter::verticalTopRight), imSplitterWidth + minimum);
    return true;
}

// The least height that the data box keeps above the linked data. As its width beside the tree, on a screen too low for
// it and the linked data at their usual height, as a small one at double size, it gives way to the linked data, which
// a drag of their splitter then opens as the toolbar's button does and a later resize of the window keeps open.
int dataBoxMinHeightAboveTheLinkedData()
{
    // The linked data's usual height counts from the window's bottom edge, with the status bar and the splitter.
    const int fixed = imToolbarHeight() + imLinkedDataBoxHeight;
    if (roomOnScreen(window(), window().Bounds()).height() >= imDataBoxMinHeight + fixed)
        return imDataBoxMinHeight;
    return std::clamp(window().Height() - fixed, 0, imDataBoxMinHeight);
}

bool heightenDataBox()
{
    imWindowSplitter& splitter = *window().splitter(MainSplitter::horizontRight);
    const int wanted = imToolbarHeight() + dataBoxMinHeightAboveTheLinkedData();
    if (splitter.Top() >= wanted)
        return false;
    moveSplitter(splitter, std::min(wanted, window().Height() - imStatusBarHeight - imSplitterHeight));
    return true;
}

// The window grows as far as the screen allows and no further; on a smaller screen the data box scrolls instead.
void enlargeWindowTo(QSize size)
{
    QRect bounds = window().Bounds();
    if (bounds.width() >= size.width() && bounds.height() >= size.height())
        return;
    bounds.setSize(bounds.size().expandedTo(size));
    window().SetBounds(fittedToScreen(window(), bounds));
}

void widenWindowTo(int width)
{
    enlargeWindowTo({width, 0});
}

void toggleTags()
{
    imWindowSplitter& splitter = *window().splitter(MainSplitter::verticalLeft);
    if (!splitter.IsDocked() && isPaneOpen(Pane::tags))
        return splitter.Dock(kBefore);
    widenWindowTo(imDataBoxMinWidth + imTreeView1Width);
    // As wide as it was before it was hidden, and never narrower than it first opens.
    splitter.Undock();
    openSplitter(splitter, std::max(splitter.Position(), imTreeView1Width));
}

void toggleLinkedTags()
{
    imWindowSplitter& splitter = *window().splitter(MainSplitter::verticalTopRight);
    const bool wasDocked = splitter.IsDocked();
    if (!wasDocked && isPaneOpen(Pane::linkedTags))
        return splitter.Dock(kAfter);
    widenWindowTo(imDataBoxMinWidth + imTreeView2Width);
    splitter.Undock();
    openSplitter(splitter, std::min(splitter.Position(), window().Width() - imTreeView2Width));
    // The tree is not kept up to date while it is docked.
    if (wasDocked) {
        const imModul module = window().dataBox()->imGetActiveModul();
        window().syncLinkedFolders(module, window().folderTree(1)->selectedFolderID(module));
    }
}

void openLinkedData()
{
    const int needed = imDataBoxMinHeight + imLinkedDataBoxHeight;
    enlargeWindowTo({0, needed});
    openSplitter(*window().splitter(MainSplitter::horizontRight), window().Height() - imLinkedDataBoxHeight);
    // On a screen too low for both, the pane that was asked for opens and the data box scrolls.
    if (imDB::SUPRT->LockHorizontalSplitter && window().Height() >= needed)
        heightenDataBox();
}

// The link box opens and closes with the linked-data box beside it.
void toggleLinkedData()
{
    imWindowSplitter& splitter = *window().splitter(MainSplitter::horizontRight);
    imWindowSplitter& linkBoxSplitter = *window().splitter(MainSplitter::horizontLeft);
    if (splitter.IsDocked()) {
        openLinkedData();
        if (linkBoxSplitter.IsDocked())
            openSplitter(linkBoxSplitter, splitter.Top());
        return;
    }
    if (isPaneOpen(Pane::linkedData))
        splitter.Dock(kAfter);
    else
        openLinkedData();
    if (!linkBoxSplitter.IsDocked())
        linkBoxSplitter.Dock(kAfter);
}

// Puts the splitter as far along its way as it was in the stored window. At either end of the way it docks.
void placeSplitter(imWindowSplitter& splitter, int stored, int storedExtent, int extent, int thickness)
{
    const int first = splitter.MinBeforeArea;
    const int lastStored = storedExtent - splitter.MinAfterArea - thickness;
    const int last = extent - splitter.MinAfterArea - thickness;
    const double share = lastStored > first ? std::clamp(double(stored - first) / (lastStored - first), 0.0, 1.0) : 1;
    const int position = first + qRound(share * (last - first));
    if (position == first && splitter.DockBefore) {
        splitter.Dock(true);
    } else if (position == last && splitter.DockAfter) {
        splitter.Dock(false);
    } else {
        splitter.Undock();
        splitter.SetPosition(position);
    }
}

} // namespace

void imPositionControls()
{
    const WindowMainClass& main = window();
    settleHorizontalSplitter(*main.splitter(MainSplitter::horizontLeft));
    settleHorizontalSplitter(*main.splitter(MainSplitter::horizontRight));
    settleVerticalSplitters();

    // The lines of the grid; a splitter lies between its position and the line after it.
    const int top = imToolbarHeight();
    const int bottom = main.Height() - imStatusBarHeight;
    const int width = main.Width();
    const int left = main.splitter(MainSplitter::verticalLeft)->Left();
    const int afterLeft = left + imSplitterWidth;
    const int right = main.splitter(MainSplitter::verticalTopRight)->Left();
    const int afterRight = right + imSplitterWidth;
    const int leftRow = main.splitter(MainSplitter::horizontLeft)->Top();
    const int afterLeftRow = leftRow + imSplitterHeight;
    const int rightRow = main.splitter(MainSplitter::horizontRight)->Top();
    const int afterRightRow = rightRow + imSplitterHeight;

    main.folderTree(1)->SetBounds(between(0, top, left, leftRow));
    main.splitter(MainSplitter::horizontLeft)->SetBounds(between(0, leftRow, left, afterLeftRow));
    main.linkBox()->SetBounds(between(0, afterLeftRow, left, bottom));
    main.splitter(MainSplitter::verticalLeft)->SetBounds(between(left, top, afterLeft, bottom));
    main.dataBox()->SetBounds(between(afterLeft, top, right, rightRow));
    main.splitter(MainSplitter::verticalTopRight)->SetBounds(between(right, top, afterRight, rightRow));
    main.folderTree(2)->SetBounds(between(afterRight, top, width, rightRow));
    main.splitter(MainSplitter::horizontRight)->SetBounds(between(afterLeft, rightRow, width, afterRightRow));
    main.linkedDataBox()->SetBounds(between(afterLeft, afterRightRow, width, bottom));
    imSetOSXToolbar();
}

void imLockDatabox(imRepositionedControl moved)
{
    bool wasTooSmall = false;
    switch (moved) {
    case imRepositionedControl::SplitVerticalLeft: wasTooSmall = widenDataBoxToTheRight(); break;
    case imRepositionedControl::SplitVerticalTopRight: wasTooSmall = widenDataBoxToTheLeft(); break;
    case imRepositionedControl::SplitHorizontRight: wasTooSmall = heightenDataBox(); break;
    case imRepositionedControl::Window:
        wasTooSmall = imDB::SUPRT->LockHorizontalSplitter && heightenDataBox();
        wasTooSmall |= widenDataBoxToTheLeft();
        break;
    }
    if (wasTooSmall)
        imPositionControls();
}

// The data box's minimum would otherwise push both shut. An arrangement that the screen cannot hold with both open
// closes both, as before.
void imMakeRoomForTheLinkedTags()
{
    if (isPaneOpen(Pane::linkedTags) && isPaneOpen(Pane::tags) && !screenHoldsTheDataBoxBeside(imTreeView2Width) &&
        dataBoxIsTooNarrow(dataBoxMinWidthBeside(imTreeView2Width))) {
        window().splitter(MainSplitter::verticalLeft)->Dock(kBefore);
        imPositionControls();
    }
}

bool isPaneOpen(Pane pane)
{
    const WindowMainClass& main = window();
    switch (pane) {
    case Pane::tags:
        return main.splitter(MainSplitter::verticalLeft)->Left() >
               main.splitter(MainSplitter::verticalLeft)->DockBeforeSize;
    case Pane::linkedTags:
        return main.splitter(MainSplitter::verticalTopRight)->Left() <
               main.Width() - main.splitter(MainSplitter::verticalTopRight)->DockBeforeSize;
    case Pane::linkedData:
        return main.splitter(MainSplitter::horizontRight)->Top() < main.Height() - imSplitterHeight - imStatusBarHeight;
    }
    return false;
}

bool isPaneDocked(Pane pane)
{
    const WindowMainClass& main = window();
    switch (pane) {
    case Pane::tags: return main.splitter(MainSplitter::verticalLeft)->IsDocked();
    case Pane::linkedTags: return main.splitter(MainSplitter::verticalTopRight)->IsDocked();
    case Pane::linkedData: return main.splitter(MainSplitter::horizontRight)->IsDocked();
    }
    return false;
}

void imSetPanel(int pane)
{
    switch (Pane(pane)) {
    case Pane::tags: toggleTags(); break;
    case Pane::linkedTags: toggleLinkedTags(); break;
    case Pane::linkedData: toggleLinkedData(); break;
    }
    imPositionControls();
}

int imBoxMinimumVisibleHeight()
{
    return Main::face() ? window().imStatusBar1->Height() + imSplitterHeight : 0;
}

void placeDividers(const DividerPlaces& stored)
{
    const WindowMainClass& main = window();
    const auto placeVertical = [&](imWindowSplitter& splitter, int position) {
        placeSplitter(splitter, position, stored.window.width(), main.Width(), imSplitterWidth);
    };
    const auto placeHorizontal = [&](imWindowSplitter& splitter, int position) {
        placeSplitter(splitter, position, stored.window.height(), main.Height(), imSplitterHeight);
    };
    placeVertical(*main.splitter(MainSplitter::verticalLeft), stored.verticalLeft);
    // A window smaller than the stored one narrows the tree in proportion; a tree that it leaves too narrow for its
    // title is closed, where a narrow tree that the user stored stays as it was.
    imWindowSplitter& tree = *main.splitter(MainSplitter::verticalLeft);
    if (!tree.IsDocked() && tree.Position() < imLeastOpenTreeWidth && tree.Position() < stored.verticalLeft)
        tree.Dock(true);
    placeVertical(*main.splitter(MainSplitter::verticalTopRight), stored.verticalTopRight);
    placeHorizontal(*main.splitter(MainSplitter::horizontLeft), stored.horizontLeft);
    placeHorizontal(*main.splitter(MainSplitter::horizontRight), stored.horizontRight);
}

void arrangeForLayoutMode()
{
    WindowMainClass& main = window();
    const int height = main.Height();
    const int width = main.Width();
    const int toolbar = imToolbarHeight();
    const int statusBar = imStatusBarHeight;
    const int splitterHeight = imSplitterHeight;
    const int splitterWidth = imSplitterWidth;
    const int column = height - toolbar - statusBar - splitterHeight;
    const int toolbox = imLayoutToolboxWidth;
    const int properties = imLayoutPropertiesWidthIn(width);

    for (const auto& [splitter, box] :
         {std::pair{main.splitter(MainSplitter::verticalLeft), Ref<DesktopControl>(main.folderTree(1))},
          std::pair{main.splitter(MainSplitter::verticalTopRight), Ref<DesktopControl>(main.folderTree(2))}}) {
        if (splitter->IsDocked()) {
            splitter->Undock();
            box->SetVisible(true);
        }
    }
    main.splitter(MainSplitter::horizontRight)->SetTop(height - statusBar - splitterHeight);
    main.splitter(MainSplitter::horizontLeft)->SetTop(height - statusBar - splitterHeight);

    const int right = width - properties;
    const std::pair<Ref<DesktopControl>, QRect> places[] = {
        {main.folderTree(1), {0, toolbar, toolbox, column}},
        {main.splitter(MainSplitter::horizontLeft), {0, column + toolbar, toolbox, splitterHeight}},
        {main.linkBox(), {0, height - statusBar, toolbox, 0}},
        {main.splitter(MainSplitter::verticalLeft), {toolbox, toolbar, splitterWidth, column + splitterHeight}},
        {main.dataBox(), {splitterWidth + toolbox, toolbar, width - 2 * splitterWidth - toolbox - properties, column}},
        {main.splitter(MainSplitter::verticalTopRight), {right - splitterWidth, toolbar, splitterWidth, column}},
        {main.folderTree(2), {right, toolbar, properties, column}},
        {main.splitter(MainSplitter::horizontRight),
         {splitterWidth + toolbox, column + toolbar, width - splitterWidth - toolbox, splitterHeight}},
        {main.linkedDataBox(), {splitterWidth + toolbox, height - statusBar, width - splitterWidth - toolbox, 0}},
    };
    for (const auto& [control, bounds] : places)
        control->SetBounds(bounds);
}

} // namespace imUI
