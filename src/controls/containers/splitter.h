// The splitter of the login window, the link window and the smaller windows: a bar that the user drags, and that takes
// the controls on its two sides along. It is horizontal when it is wider than high; "before" is above or to the left.
#pragma once

#include "platform/ui/controls/canvas.h"

#include <optional>

class imSplitter : public DesktopCanvas {
public:
    enum class DoubleClickActions { None, DockBefore, DockAfter };

    imSplitter();

    // The control's near edge follows the bar; without resizing, the whole control does.
    void AddControl(const Ref<DesktopControl>& control, bool before);
    void AddControlNoResize(const Ref<DesktopControl>& control);
    void RemoveControl(const Ref<DesktopControl>& control);

    // The room that the bar leaves at the edges of its window or container.
    int MinBeforeArea = 0;
    int MinAfterArea = 0;
    // Letting go of the bar nearer to an edge than this docks it there.
    int DockBeforeSize = 40;
    int DockAfterSize = 40;
    // A double click on a docked splitter undocks it instead.
    DoubleClickActions DoubleClickAction = DoubleClickActions::None;

    // By the distance along its axis, as far as the minimum areas allow. Moving undocks it.
    void MoveSplitter(int dx, int dy);
    // For an owner that has changed its size: makes room for the minimum areas again.
    void keepWithinLimits() { moveTo(position()); }
    bool IsDocked() const { return m_dockedBefore.has_value(); }
    void Dock(bool before);
    void Undock();

    // After the neighbours have followed.
    Event<void(int left, int top)> SplitterMoved;
    Event<void(bool before)> Docked;
    Event<void(bool before)> Undocked;

    void onOpening() override;
    bool onMouseDown(int x, int y) override;
    void onMouseDrag(int x, int y) override;
    void onMouseUp(int x, int y) override;
    void onDoublePressed(int x, int y) override;

private:
    enum class Follows { farEdge, nearEdge, whole };
    struct Neighbour {
        WeakRef<DesktopControl> control;
        Follows follows;
    };

    int position() const { return m_horizontal ? Top() : Left(); }
    int extent() const;
    void moveTo(int position);
    void leaveDock();

    std::vector<Neighbour> m_neighbours;
    std::optional<bool> m_dockedBefore;
    int m_distanceBeforeDock = 0;
    QPoint m_grip;
    bool m_horizontal = false;
};
