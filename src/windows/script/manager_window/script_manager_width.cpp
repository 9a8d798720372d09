// The script manager on a screen narrower than its least width: the pages' columns and the bottom bar's buttons give
// up the difference, so that the window scrolls only up and down.
#include "windows/script/manager_window/script_manager_window.h"

#include "controls/containers/splitter.h"
#include "controls/containers/tab_bar.h"

namespace {

// The design's least width, from which the narrowing counts, and its width, from which the locks count.
constexpr int kLeastWidth = 1000;
constexpr int kDesignWidth = 1024;
// The bottom bar's buttons stand from Run on to that far from the right edge, that far apart.
constexpr int kBarStart = 222;
constexpr int kBarMargin = 20;
constexpr int kBarGap = 10;
constexpr int kBarColumns = 6;
// The narrowest column that holds the captions whole; narrower, the bar goes down to four columns of two rows.
constexpr int kBarColumnLeast = 82;
constexpr int kNarrowBarColumns = 4;
// The tabs end where the record scroller begins, that far from the right edge.
constexpr int kTabsEnd = 205;
constexpr int kTabWidth = 100;
constexpr int kTabs = 5;

} // namespace

void WindowScriptClass::narrows(const Ref<DesktopControl>& control, std::optional<NarrowShare> left,
                                std::optional<NarrowShare> right)
{
    m_narrowEdges.push_back({control, left, right});
}

void WindowScriptClass::inBarColumn(int column, const Ref<DesktopControl>& control, int narrowColumn, int narrowTop)
{
    m_barPlaces.push_back({column, control, control->Bounds(), narrowColumn, narrowTop, control->Top()});
}

void WindowScriptClass::arrangeForWidth()
{
    const int narrowing = std::max(0, kLeastWidth - Width());
    const int before = std::exchange(m_narrowing, narrowing);
    if (narrowing == before)
        return;
    // The edges move by what their shares grew, so that the splitters' moves stay as the user made them.
    for (const auto& [control, left, right] : m_narrowEdges) {
        QRect bounds = control->Bounds();
        if (left)
            bounds.setLeft(bounds.left() - (left->of(narrowing) - left->of(before)));
        if (right)
            bounds.setRight(bounds.right() - (right->of(narrowing) - right->of(before)));
        control->SetBounds(bounds);
    }
    // The description gives up the width, and the splitter left of it keeps the room to stay where it is and where the
    // design has it; it would otherwise find no place between the form's least width and the room it keeps right of
    // it, and jump to the form's least width at a drag whichever way it went.
    const int reach = std::max(kDetailsSplitterLeft, imSplitterScriptDetailsV->Left());
    imSplitterScriptDetailsV->MinAfterArea =
        narrowing > 0 ? std::min(kDetailsAfterArea, Width() - reach) : kDetailsAfterArea;
    const auto columnIn = [&](int columns) {
        return (Width() - kBarMargin - kBarStart - (columns - 1) * kBarGap) / columns;
    };
    const bool fourColumns = columnIn(kBarColumns) < kBarColumnLeast;
    const int column = columnIn(fourColumns ? kNarrowBarColumns : kBarColumns);
    for (auto& [index, control, designed, narrowIndex, narrowTop, givenTop] : m_barPlaces) {
        QRect place = designed.translated(control->LockRight ? Width() - kDesignWidth : 0, 0);
        if (narrowing > 0) {
            place.moveLeft(kBarStart + (fourColumns ? narrowIndex : index) * (column + kBarGap));
            place.setWidth(std::min(designed.width(), column));
        }
        // The bar keeps its distance to the bottom edge.
        const int top = fourColumns ? narrowTop : designed.top();
        place.moveTop(control->Top() - givenTop + top);
        givenTop = top;
        control->SetBounds(place);
    }
    // The tabs give way too where they would run under the record scroller.
    if (imTabBarScript) {
        imTabBarScript->imTabWidth = std::min(kTabWidth, (Width() - kTabsEnd) / kTabs);
        imTabBarScript->Refresh();
    }
}
