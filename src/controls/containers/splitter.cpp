/*
 * Moves a bar and the controls tied to its two sides. Drags, docking and undocking all end in
 * moveTo(), which limits the position, shifts the bar, then the neighbours, and raises
 * SplitterMoved before it ends a docked state. The axis that position() and extent() read is
 * chosen in onOpening(), so the bar must be opened before it is moved.
 */
#include "controls/containers/splitter.h"

#include "platform/ui/window/control_host.h"

imSplitter::imSplitter()
{
    releaseOnClose(SplitterMoved, Docked, Undocked);
}

void imSplitter::onOpening()
{
    m_horizontal = Height() < Width();
    SetMouseCursor(m_horizontal ? MouseCursor::SplitterNorthSouth : MouseCursor::SplitterEastWest);
    DesktopCanvas::onOpening();
}

void imSplitter::AddControl(const Ref<DesktopControl>& control, bool before)
{
    m_neighbours.push_back({control, before ? Follows::farEdge : Follows::nearEdge});
}

void imSplitter::AddControlNoResize(const Ref<DesktopControl>& control)
{
    m_neighbours.push_back({control, Follows::whole});
}

void imSplitter::RemoveControl(const Ref<DesktopControl>& control)
{
    // A null control removes the entries whose control no longer exists, since their lock() is
    // null too.
    std::erase_if(m_neighbours, [&](const Neighbour& neighbour) { return neighbour.control.lock() == control; });
}

int imSplitter::extent() const
{
    return m_horizontal ? Owner()->Height() : Owner()->Width();
}

void imSplitter::MoveSplitter(int dx, int dy)
{
    if (const int distance = m_horizontal ? dy : dx)
        moveTo(position() + distance);
}

void imSplitter::moveTo(int wanted)
{
    // MinBeforeArea is applied last, so it wins where both areas do not fit: with an extent of
    // 100, 50 before and 60 after, the bar goes to 50.
    const int distance = std::max(std::min(wanted, extent() - MinAfterArea), MinBeforeArea) - position();
    if (distance == 0)
        return;
    const QPoint step = m_horizontal ? QPoint(0, distance) : QPoint(distance, 0);
    SetBounds(Bounds().translated(step));
    // Loops over a copy, so that a resize that adds or removes neighbours cannot upset the loop.
    for (const auto& [weakControl, follows] : std::vector(m_neighbours)) {
        const QPoint start = follows == Follows::farEdge ? QPoint() : step;
        const QPoint end = follows == Follows::nearEdge ? QPoint() : step;
        if (const auto control = weakControl.lock())
            control->SetBounds(control->Bounds().adjusted(start.x(), start.y(), end.x(), end.y()));
    }
    SplitterMoved(Left(), Top());
    leaveDock();
}

void imSplitter::leaveDock()
{
    if (const auto before = std::exchange(m_dockedBefore, std::nullopt))
        Undocked(*before);
}

void imSplitter::Dock(bool before)
{
    if (IsDocked())
        return;
    const int start = position();
    moveTo(before ? MinBeforeArea : extent() - MinAfterArea - (m_horizontal ? Height() : Width()));
    m_distanceBeforeDock = std::abs(position() - start);
    // Set only after the move, because moveTo() ends in leaveDock(), which would clear it.
    m_dockedBefore = before;
    Docked(before);
}

void imSplitter::Undock()
{
    constexpr int kLeastDistance = 150;
    if (!IsDocked())
        return;
    const int distance = std::max(m_distanceBeforeDock, kLeastDistance);
    moveTo(position() + (*m_dockedBefore ? distance : -distance));
    // Needed where the bar could not move: moveTo() then returns before it reaches leaveDock().
    leaveDock();
}

bool imSplitter::onMouseDown(int x, int y)
{
    m_grip = {x, y};
    DesktopCanvas::onMouseDown(x, y);
    return true;
}

void imSplitter::onMouseDrag(int x, int y)
{
    MoveSplitter(x - m_grip.x(), y - m_grip.y());
    DesktopCanvas::onMouseDrag(x, y);
}

void imSplitter::onMouseUp(int x, int y)
{
    DesktopCanvas::onMouseUp(x, y);
    if (position() < DockBeforeSize)
        Dock(true);
    else if (position() > extent() - DockAfterSize)
        Dock(false);
}

void imSplitter::onDoublePressed(int x, int y)
{
    if (IsDocked())
        return Undock();
    if (DoubleClickAction != DoubleClickActions::None)
        Dock(DoubleClickAction == DoubleClickActions::DockBefore);
    DesktopCanvas::onDoublePressed(x, y);
}
