// The container that shows a toolbar. It belongs to the window like any other, lying just above the content area, so
// that focus, keys and menu commands work in it as everywhere.
#pragma once

#include "platform/ui/window/container.h"

class Toolbar;
class ToolbarButton;
class ToolbarItem;

class ToolbarStrip : public DesktopContainer {
public:
    static constexpr int kHeight = 50;

    explicit ToolbarStrip(Toolbar& toolbar);

    void layOut();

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

    WeakRef<Toolbar> m_toolbar;
    Ref<ToolbarButton> m_overflowButton;
    std::vector<Cell> m_cells;
    std::vector<Ref<ToolbarItem>> m_overflow;
};
