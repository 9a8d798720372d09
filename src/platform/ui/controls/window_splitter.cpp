/*
 * Moves a bar, the controls attached to it and its docking state together. Mouse and key events
 * reach SplitterBar, which passes them through the control's deliver() to dragTo or toggleDocking.
 * Those, like Dock, Undock and SetPosition, end in moveTo, which shifts the neighbours' near edges
 * along. m_dockedBefore is the docked side, or empty while the bar is open, and changes only in
 * setDocked; m_openPosition is where Undock returns to. The bar moves before the docking events
 * are raised, so their handlers find it in its new place.
 */
#include "platform/ui/controls/window_splitter.h"

#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/window/window.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace {

// How far from its edge a splitter opens that has never been open.
constexpr int kFirstOpening = 150;
constexpr int kKeyStep = 10;

// In the order in which they were added, those inside a box after the box.
void collectUsableBars(const DesktopControl& parent, std::vector<DesktopWindowSplitter*>& bars)
{
    for (DesktopControl* child : parent.children()) {
        // A hidden or disabled box rules out the bars inside it too, whatever their own state.
        if (!child->isShown() || !child->isUsable())
            continue;
        if (auto* bar = dynamic_cast<DesktopWindowSplitter*>(child))
            bars.push_back(bar);
        collectUsableBars(*child, bars);
    }
}

} // namespace

class SplitterBar : public QWidget {
public:
    // Leaves out focus by click, so dragging the bar does not take the focus from a field.
    SplitterBar() { setFocusPolicy(Qt::TabFocus); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        withSplitter([this](DesktopWindowSplitter& splitter) {
            QPainter painter(this);
            // A bar this thin gets a plain line by default. The Paint handlers draw over it, and
            // the focus colour covers both.
            if (std::min(width(), height()) <= 2)
                painter.fillRect(rect(), SystemColors::FrameColor());
            Graphics g(painter, QSizeF(size()));
            splitter.onPaint(g);
            if (hasFocus())
                painter.fillRect(rect(), SystemColors::HighlightColor());
        });
    }

    // The arrow keys drag the bar, and Space is its double click.
    void keyPressEvent(QKeyEvent* event) override
    {
        withSplitter([&](DesktopWindowSplitter& splitter) {
            const bool back = event->key() == (splitter.isHorizontal() ? Qt::Key_Up : Qt::Key_Left);
            const bool forth = event->key() == (splitter.isHorizontal() ? Qt::Key_Down : Qt::Key_Right);
            if (back || forth) {
                splitter.dragTo(splitter.Position() + (back ? -kKeyStep : kKeyStep));
                // Each key press counts as a finished drag, whereas the mouse stores the place on
                // release.
                splitter.rememberOpenPosition(splitter.Position());
            } else if (event->key() == Qt::Key_Space) {
                splitter.toggleDocking();
            } else {
                // Lets Qt offer the key to the parent widget.
                event->ignore();
            }
        });
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Any new press ends a drag under way; only the left button starts one.
        m_grip.reset();
        withSplitter([&](DesktopWindowSplitter& splitter) {
            // The distance between pointer and bar is held for the whole drag, so the bar does not
            // jump to the pointer. Pressed at 530 with the bar at 200, the grip is 330, and a move
            // to 545 drags to 215.
            if (event->button() == Qt::LeftButton)
                m_grip = along(splitter, *event) - splitter.Position();
        });
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_grip && event->buttons() & Qt::LeftButton)
            withSplitter([&](DesktopWindowSplitter& splitter) { splitter.dragTo(along(splitter, *event) - *m_grip); });
    }

    void mouseReleaseEvent(QMouseEvent*) override
    {
        // A release without a drag does nothing. Places passed on the way are not stored, and a
        // drag that ends docked keeps the earlier open place.
        if (std::exchange(m_grip, std::nullopt))
            withSplitter([](DesktopWindowSplitter& splitter) { splitter.rememberOpenPosition(splitter.Position()); });
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // Without a grip, a move before the button is let go does not drag the bar away from where
        // the double click put it.
        m_grip.reset();
        if (event->button() == Qt::LeftButton)
            withSplitter([](DesktopWindowSplitter& splitter) { splitter.toggleDocking(); });
    }

private:
    static int along(const DesktopWindowSplitter& splitter, const QMouseEvent& event)
    {
        // Global coordinates, because the widget itself moves during the drag and local ones would
        // shift with it.
        const QPoint point = event.globalPosition().toPoint();
        return splitter.isHorizontal() ? point.y() : point.x();
    }

    void withSplitter(const std::function<void(DesktopWindowSplitter&)>& work)
    {
        if (auto* splitter = dynamic_cast<DesktopWindowSplitter*>(DesktopControl::fromWidget(this)))
            splitter->deliver([&] { work(*splitter); });
    }

    std::optional<int> m_grip;
};

DesktopWindowSplitter::DesktopWindowSplitter()
    : DesktopControl(new SplitterBar, {.usesPresses = true, .reportsRelease = true})
{
    releaseOnClose(SplitterMoved, Docked, Undocked, Paint);
}

// Once controls are attached the direction stays, although a neighbour may squeeze the bar until it is shorter than
// thick.
void DesktopWindowSplitter::sizeChanged()
{
    if (!m_attachments.empty())
        return;
    // A square bar counts as vertical.
    m_horizontal = Width() > Height();
    SetMouseCursor(m_horizontal ? MouseCursor::SplitterNorthSouth : MouseCursor::SplitterEastWest);
}

void DesktopWindowSplitter::AddControl(const Ref<DesktopControl>& control, bool before)
{
    // Adding a control again replaces its entry, so it has one side and is moved once.
    RemoveControl(control);
    m_attachments.push_back({control, before});
}

void DesktopWindowSplitter::RemoveControl(const Ref<DesktopControl>& control)
{
    std::erase_if(m_attachments, [&](const Attachment& each) { return each.control.lock() == control; });
}

int DesktopWindowSplitter::Position() const
{
    return isHorizontal() ? Top() : Left();
}

void DesktopWindowSplitter::SetPosition(int position)
{
    // Takes the position as given, without limits, and leaves the docking state alone.
    moveTo(position);
    rememberOpenPosition(position);
}

int DesktopWindowSplitter::placeInPercent() const
{
    const int extent = ownerExtent();
    // A bar at 300 in an owner of 1200 gives 25. An owner without extent gives 0 instead of a
    // division by zero.
    return extent > 0 ? std::clamp(int(std::lround(Position() * 100.0 / extent)), 0, 100) : 0;
}

bool DesktopWindowSplitter::focusNextIn(DesktopWindow& window, bool backwards)
{
    std::vector<DesktopWindowSplitter*> bars;
    collectUsableBars(window, bars);
    if (bars.empty())
        return false;
    const auto holder = window.Focus();
    // If something other than a listed bar has the focus, the search ends at end() and the round
    // starts at its first or last bar.
    const auto at = std::find(bars.begin(), bars.end(), dynamic_cast<DesktopWindowSplitter*>(holder.get()));
    DesktopWindowSplitter* next = backwards ? bars.back() : bars.front();
    WeakRef<DesktopControl> cameFrom = holder;
    if (at != bars.end()) {
        const auto count = std::ssize(bars);
        // Adding count - 1 steps back without a negative remainder: from the first of three, (0 +
        // 2) % 3 is the last.
        next = bars[((at - bars.begin()) + (backwards ? count - 1 : 1)) % count];
        // Handed on from bar to bar, so that leaving the last one still leads to where the focus
        // was before the first F8.
        cameFrom = (*at)->m_focusCameFrom;
    }
    next->m_focusCameFrom = cameFrom;
    next->SetFocus();
    return true;
}

bool DesktopWindowSplitter::onKeyDown(const QString& key)
{
    if (key == Keys::Escape || key == Keys::Tab) {
        m_leaving = true;
        return true;
    }
    return DesktopControl::onKeyDown(key);
}

// The key goes back with the focus only as it is let go: let go where the focus has gone, it would act there too, as
// Escape in a record shown, which goes to the list.
void DesktopWindowSplitter::onKeyUp(const QString& key)
{
    DesktopControl::onKeyUp(key);
    // A key pressed elsewhere and let go here finds m_leaving false and does not move the focus.
    if ((key == Keys::Escape || key == Keys::Tab) && std::exchange(m_leaving, false))
        giveFocusBack();
}

// To the control that had the focus before F8, while it can take it; else to the window's first stop.
void DesktopWindowSplitter::giveFocusBack()
{
    // Taken out as it is used, so an old origin is not returned to twice.
    const auto cameFrom = std::exchange(m_focusCameFrom, nullptr).lock();
    if (cameFrom && !cameFrom->isClosed() && cameFrom->isShown() && cameFrom->isUsable()) {
        cameFrom->SetFocus();
        return;
    }
    if (const auto window = Window())
        window->focusFirstField();
}

int DesktopWindowSplitter::ownerExtent() const
{
    // The splitter must have an owner by now.
    const auto owner = Owner();
    return isHorizontal() ? owner->Height() : owner->Width();
}

int DesktopWindowSplitter::limit(bool before) const
{
    const int thickness = isHorizontal() ? Height() : Width();
    // In an owner of 800 with MinAfterArea 100 and a bar of 8, the far limit is 692. In too small
    // an owner it falls back to MinBeforeArea, so the limits never cross and std::clamp may use
    // them.
    return before ? MinBeforeArea : std::max(MinBeforeArea, ownerExtent() - MinAfterArea - thickness);
}

std::optional<bool> DesktopWindowSplitter::dockingSide(int position) const
{
    // Reaching the limit docks as well, or a MinBeforeArea of 60 would keep the bar from coming
    // within a DockBeforeSize of 40. The near side is tested first and wins where the zones
    // overlap.
    if (DockBefore && (position < DockBeforeSize || position <= limit(true)))
        return true;
    if (DockAfter && (position > ownerExtent() - DockAfterSize || position >= limit(false)))
        return false;
    return {};
}

void DesktopWindowSplitter::rememberOpenPosition(int position)
{
    // A place that would dock is no use for reopening, so the last open one is kept.
    if (!dockingSide(position))
        m_openPosition = position;
}

int DesktopWindowSplitter::openPosition() const
{
    // Reads the docked side, so it may be called only while docked; Undock therefore asks before
    // it clears the state.
    const int fallback = *m_dockedBefore ? limit(true) + kFirstOpening : limit(false) - kFirstOpening;
    // Tested again, since the owner's size or the docking settings may have changed since the
    // place was stored.
    const bool remembered = m_openPosition && !dockingSide(*m_openPosition);
    return std::clamp(remembered ? *m_openPosition : fallback, limit(true), limit(false));
}

void DesktopWindowSplitter::moveTo(int position)
{
    const bool horizontal = isHorizontal();
    const int placeBefore = placeInPercent();
    horizontal ? SetTop(position) : SetLeft(position);
    const QRect bar = Bounds();
    // Runs over a copy, so that a change to the attachments while a control is resized does not
    // upset the loop.
    for (const auto& [weak, before] : std::vector(m_attachments)) {
        const auto control = weak.lock();
        if (!control)
            continue;
        QRect bounds = control->Bounds();
        // The bounds of a QRect are inclusive: with the bar's top at 200, the control above ends
        // at 199. Setting one edge leaves the opposite one in place.
        if (horizontal)
            before ? bounds.setBottom(bar.top() - 1) : bounds.setTop(bar.bottom() + 1);
        else
            before ? bounds.setRight(bar.left() - 1) : bounds.setLeft(bar.right() + 1);
        control->SetBounds(bounds);
    }
    // Assistive tools hear of whole percents only, so a small move in a wide owner may send
    // nothing.
    if (const int place = placeInPercent(); place != placeBefore && QAccessible::isActive()) {
        QAccessibleValueChangeEvent moved(widget(), place);
        QAccessible::updateAccessibility(&moved);
    }
}

void DesktopWindowSplitter::setDocked(std::optional<bool> side)
{
    if (m_dockedBefore == side)
        return;
    // The state is cleared before the event, so a handler sees the bar as undocked. Going straight
    // from one side to the other raises Undocked and then Docked.
    if (const auto old = std::exchange(m_dockedBefore, std::nullopt))
        onUndocked(*old);
    if (side) {
        m_dockedBefore = side;
        onDocked(*side);
    }
}

void DesktopWindowSplitter::Dock(bool before)
{
    // Stored before the move; a bar already docked has no open place to store.
    if (!IsDocked())
        rememberOpenPosition(Position());
    moveTo(limit(before));
    setDocked(before);
}

void DesktopWindowSplitter::Undock()
{
    if (!IsDocked())
        return;
    moveTo(openPosition());
    setDocked({});
}

void DesktopWindowSplitter::dragTo(int position)
{
    // The event reports the way really gone, not the one asked for. With a far limit of 692 and no
    // docking, a drag from 690 to 720 reports 2, and the next one further out reports nothing.
    const QPoint start = Bounds().topLeft();
    const auto side = dockingSide(position);
    moveTo(side ? limit(*side) : std::clamp(position, limit(true), limit(false)));
    const QPoint moved = Bounds().topLeft() - start;
    setDocked(side);
    if (!moved.isNull())
        onSplitterMoved(moved.x(), moved.y());
}

void DesktopWindowSplitter::toggleDocking()
{
    if (IsDocked())
        Undock();
    else if (DoubleClickAction != DoubleClickActions::None)
        Dock(DoubleClickAction == DoubleClickActions::DockBefore);
}
