// Where a control is: its frame, its locks and its place in the tree of controls.
#include "platform/ui/controls/control.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_shell.h"

#include <QtWidgets>

// Adds up the frame offsets from this control outwards and stops at the one without a parent,
// whose own frame is left out. A control at (5, 5) in a panel at (10, 20) of the window gives (15,
// 25).
QPoint DesktopControl::originInWindow() const
{
    QPoint origin;
    for (const DesktopControl* control = this; control->m_parent; control = control->m_parent)
        origin += control->m_frame.topLeft();
    return origin;
}

QPoint DesktopControl::originOnScreen() const
{
    const auto window = Window();
    if (!window || (!m_parent && window.get() != this))
        return m_widget->mapToGlobal(QPoint());
    // The toolbar stands above the content, and does not scroll with it.
    const bool inContent = window.get() == this || window->widget()->isAncestorOf(m_widget);
    if (!inContent)
        return window->m_frame.topLeft() + originInWindow();
    return window->contentOnScreen() + originInWindow() + window->m_shell->pinnedOffset(m_widget);
}

// Frames are kept relative to the parent, while bounds are told relative to the owner. This is the
// offset between the two, zero where they coincide or one of them is absent.
QPoint DesktopControl::parentInOwner() const
{
    if (!m_parent || !m_owner || m_parent == m_owner)
        return {};
    return m_parent->originInWindow() - m_owner->originInWindow();
}

QRect DesktopControl::Bounds() const
{
    return m_frame.translated(parentInOwner());
}

void DesktopControl::SetBounds(const QRect& bounds)
{
    setFrame(bounds.translated(-parentInOwner()));
}

void DesktopControl::SetLocks(Lock locks)
{
    const auto has = [locks](Lock edge) { return (int(locks) & int(edge)) != 0; };
    LockLeft = has(Lock::L);
    LockTop = has(Lock::T);
    LockRight = has(Lock::R);
    LockBottom = has(Lock::B);
}

void DesktopControl::setFrame(const QRect& frame)
{
    if (frame == m_frame)
        return;
    // Taken before m_frame is overwritten, since children follow the difference and not the new
    // size.
    const QSize growth = frame.size() - m_frame.size();
    m_frame = frame;
    if (m_closed)
        return;
    pushFrame();
    // Children's frames are relative to this control, so a pure move leaves them as they are.
    if (growth.isNull())
        return;
    // Resizing a container runs handlers, which may close or add children.
    const auto alive = refTo(this);
    // Handlers may alter m_children during the loop, so it runs over a separate list that holds
    // references. Children locked neither right nor bottom would not change and are left out.
    std::vector<Ref<DesktopControl>> followers;
    for (DesktopControl* child : m_children)
        if (child->LockRight || child->LockBottom)
            followers.push_back(refTo(child));
    for (const auto& child : followers)
        child->followResize(growth);
    sizeChanged();
}

// With a growth of 30 in width, a child locked left and right becomes 30 wider, and one locked
// only right moves by 30. It goes through setFrame, so the child's own children follow in turn.
void DesktopControl::followResize(QSize growth)
{
    const int dx = LockRight ? growth.width() : 0;
    const int dy = LockBottom ? growth.height() : 0;
    setFrame(m_frame.adjusted(LockLeft ? 0 : dx, LockTop ? 0 : dy, dx, dy));
}

// Only the widget's size is held at zero or more. m_frame may go negative, so a width of 20 shrunk
// by 30 is kept as -10 and returns to 20 when the container grows back.
void DesktopControl::pushFrame()
{
    if (!deferIfPainting(&DesktopControl::pushFrame))
        m_widget->setGeometry({m_frame.topLeft(), m_frame.size().expandedTo({0, 0})});
}

Ref<DesktopControl> DesktopControl::Parent() const
{
    return refTo(m_parent);
}

// Later siblings stand higher, and the lists compare place by place: {0, 2} is over {0, 1, 5}. A
// container's list is the beginning of its child's and so sorts lower, which puts the child on
// top.
bool DesktopControl::isDrawnOver(const DesktopControl& other) const
{
    // Each control's place in the stack of every control around it, from the outermost in.
    const auto places = [](const DesktopControl& control) {
        std::vector<std::ptrdiff_t> found;
        for (const DesktopControl* each = &control; each->m_parent; each = each->m_parent) {
            const auto& siblings = each->m_parent->m_children;
            found.push_back(std::find(siblings.begin(), siblings.end(), each) - siblings.begin());
        }
        std::reverse(found.begin(), found.end());
        return found;
    };
    return places(other) < places(*this);
}

// No parent means the owner. The checks come before attachTo, so a throw leaves the tree
// untouched.
void DesktopControl::SetParent(const Ref<DesktopControl>& parent)
{
    DesktopControl* target = parent ? parent.get() : m_owner;
    if (m_closed || !target)
        return;
    if (target->m_closed)
        throw InvalidArgumentException("A control cannot be put into one that is closed.");
    for (const DesktopControl* ancestor = target; ancestor; ancestor = ancestor->m_parent)
        if (ancestor == this)
            throw InvalidArgumentException("A control cannot be put inside itself.");
    attachTo(target);
}

void DesktopControl::attachTo(DesktopControl* parent)
{
    // Bounds and focus are read while the old parent still holds. The frame is then worked out
    // anew against the new parent, so the control keeps its place relative to its owner.
    const QRect bounds = Bounds();
    const bool hadFocus = HasFocus();
    if (m_parent)
        std::erase(m_parent->m_children, this);
    m_parent = parent;
    parent->m_children.push_back(this);
    m_frame = bounds.translated(-parentInOwner());

    if (m_widget->parentWidget() == parent->m_widget)
        m_widget->raise();
    else
        m_widget->setParent(parent->m_widget);
    pushFrame();
    updateVisibility();
    updateUsable();
    if (hadFocus && HasFocus())
        m_widget->setFocus();
}

// Without a parent, parentInOwner() is zero, so the frame must take over the bounds first for
// Bounds() to stay the same.
void DesktopControl::detach()
{
    m_frame = Bounds();
    if (DesktopControl* parent = std::exchange(m_parent, nullptr)) {
        std::erase(parent->m_children, this);
        if (qApp)
            m_widget->setParent(nullptr);
    }
}
