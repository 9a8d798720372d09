// The container that shows a toolbar. It belongs to the window like any other, lying just above the content area, so
// that focus, keys and menu commands work in it as everywhere.
#pragma once

#include "platform/ui/window/container.h"

class Toolbar;
class ToolbarButton;
class ToolbarItem;
class SegmentedControl;

class ToolbarStrip : public DesktopContainer {
public:
    static constexpr int kHeight = 50;

    explicit ToolbarStrip(Toolbar& toolbar);

    void layOut();
    // The bar is one stop of Tab, at the item that last had the focus there or else at the first it shows; the arrows
    // go on from item to item. After a change of what is shown or usable.
    void chooseTabStop();
    // Paints again the place of the item and its label, if it has one on the bar.
    void refreshLabelOf(const ToolbarItem& item);

    AccessibleRole accessibleRole() const override { return AccessibleRole::ToolBar; }
    void onPaint(Graphics& g) override;
    void onResized() override { layOut(); }
    bool onMouseDown(int x, int y) override;
    bool onConstructContextualMenu(DesktopMenuItem& base, int x, int y) override;

private:
    struct Cell {
        Ref<ToolbarItem> item;
        int left = 0;
        int width = 0;
        int narrowest = 0;
    };

    // The window places the widget, which is not inside its content area.
    void pushFrame() override {}
    Cell measure(const Ref<ToolbarItem>& item) const;
    void fit();
    void place(const Cell& cell);
    void showOverflowMenu();
    // The items that the keyboard visits, left to right: the shown and usable buttons and segments.
    std::vector<Ref<SegmentedControl>> keyedItems() const;
    void moveFocus(const SegmentedControl& from, bool forwards);

    WeakRef<Toolbar> m_toolbar;
    Ref<ToolbarButton> m_overflowButton;
    std::vector<Cell> m_cells;
    std::vector<Ref<ToolbarItem>> m_overflow;
    WeakRef<SegmentedControl> m_tabStop;
};
