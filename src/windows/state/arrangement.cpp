#include "windows/state/arrangement.h"

#include "controls/containers/tab_bar.h"
#include "controls/containers/window_splitter.h"
#include "controls/fields/container_fields.h"
#include "core/app/ui_constants.h"
#include "platform/ui/window/screen_fit.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/boxes/tree_box.h"
#include "windows/shell/main_window_face.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/state/view_state.h"

namespace {

Arrangement::Place placeOf(const DesktopControl& control)
{
    return {control.Left(), control.Top(), control.Width(), control.Height()};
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

void placeSplitters(const Arrangement& stored, const MainWindowFace& main)
{
    const auto placeVertical = [&](imWindowSplitter& splitter, const Arrangement::Place& place) {
        placeSplitter(splitter, place.left, stored.window.width, main.Width(), imUI::imSplitterWidth);
    };
    const auto placeHorizontal = [&](imWindowSplitter& splitter, const Arrangement::Place& place) {
        placeSplitter(splitter, place.top, stored.window.height, main.Height(), imUI::imSplitterHeight);
    };
    placeVertical(*main.splitter(MainSplitter::verticalLeft), stored.splitVerticalLeft);
    // A window smaller than the stored one narrows the tree in proportion; a tree that it leaves too narrow for its
    // title is closed, where a narrow tree that the user stored stays as it was.
    imWindowSplitter& tree = *main.splitter(MainSplitter::verticalLeft);
    if (!tree.IsDocked() && tree.Position() < imUI::imLeastOpenTreeWidth &&
        tree.Position() < stored.splitVerticalLeft.left)
        tree.Dock(true);
    placeVertical(*main.splitter(MainSplitter::verticalTopRight), stored.splitVerticalTopRight);
    placeHorizontal(*main.splitter(MainSplitter::horizontLeft), stored.splitHorizontLeft);
    placeHorizontal(*main.splitter(MainSplitter::horizontRight), stored.splitHorizontRight);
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
    imUI::SetimToolbarHeight(std::max(stored.toolbarHeight, 0));
    // The first layout gives the splitters the thickness and the limits by which they are placed.
    imUI::imPositionControls();
    placeSplitters(stored, main);
    imUI::imPositionControls();
    if (main.Width() < width)
        imUI::imLockDatabox(imUI::imRepositionedControl::SplitVerticalTopRight);
}

void applyViews(const Arrangement& stored, const MainWindowFace& main)
{
    imLinkedDataBox& linked = *main.linkedDataBox();
    linked.imSetActiveModul(linked.moduleOfTab(stored.linkedDataTab).value_or(imModul::address));

    imDataBox& data = *main.dataBox();
    data.SetimIsListView(stored.isListView);
    data.imSetActiveModul(data.moduleOfTab(stored.dataTab).value_or(imModul::address));
    data.imHandleScrollBars();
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
        .treeBox1 = placeOf(*main.folderTree(1)),
        .splitHorizontLeft = placeOf(*main.splitter(MainSplitter::horizontLeft)),
        .linkBox = placeOf(*main.linkBox()),
        .splitVerticalLeft = placeOf(*main.splitter(MainSplitter::verticalLeft)),
        .dataBox = placeOf(*main.dataBox()),
        .splitVerticalTopRight = placeOf(*main.splitter(MainSplitter::verticalTopRight)),
        .treeBox2 = placeOf(*main.folderTree(2)),
        .splitHorizontRight = placeOf(*main.splitter(MainSplitter::horizontRight)),
        .linkedDataBox = placeOf(*main.linkedDataBox()),
        .dataPage = main.dataBox()->imGetActivePanelValue(),
        .dataTab = main.dataBox()->imTabBar1->imTabsActiveIndex,
        .isListView = main.dataBox()->imIsListView(),
        .colorScheme = imUI::imColorSchemeIdx,
        .linkedDataPage = main.linkedDataBox()->PagePanelBottom->SelectedPanelIndex(),
        .linkedDataTab = main.linkedDataBox()->imTabBar1->imTabsActiveIndex,
    };
}

void Arrangement::apply() const
{
    applyGeometry(*this, *Main::face());
    applyViews(*this, *Main::face());
}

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
    applyViews(*this, main);
}
