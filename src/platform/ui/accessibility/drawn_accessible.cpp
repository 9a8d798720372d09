/*
 * Tells the assistive tools of a control that the program draws and of each part drawn in it. The
 * control's interface asks the control for its parts, drops a single one that stands for the
 * control itself, and hands out the rest by index; a part keeps nothing but that index and its
 * owner, and looks itself up again for what it tells. States and places of a part are worked out
 * from the owner's as well as its own. A press, of the control or of a part, is checked first and
 * then queued through one shared function.
 */
#include "platform/ui/accessibility/drawn_accessible.h"

#include "platform/ui/accessibility/accessibility.h"

#include <QWidget>

namespace {

// The press is made once the tools have their answer: a press that opens a menu or a window that holds the input
// would keep the answer back until that closes, and the tools give up waiting and tell the user that it failed.
void pressLater(const DesktopControl& control, int part)
{
    // The widget is also the context of the call: Qt drops a queued call whose context has been
    // destroyed, so the plain pointer captured here is not used after the widget is gone.
    QMetaObject::invokeMethod(
        control.widget(),
        [widget = control.widget(), part] {
            // The control is looked up anew, as it may have closed between the request and this
            // turn of the event loop. A part of -1 means the control itself, which must still be
            // usable by now.
            DesktopControl* pressed = DesktopControl::fromWidget(widget);
            if (pressed && pressed->widget() == widget && !pressed->isClosed() && (part >= 0 || pressed->isUsable()))
                pressed->deliver([&] { pressed->pressAccessiblePart(part); });
        },
        Qt::QueuedConnection);
}

// Both the control and its parts are asked this, so a role added here offers the press action for
// both.
bool isPressable(AccessibleRole role)
{
    return role == AccessibleRole::PushButton || role == AccessibleRole::ToggleButton ||
           role == AccessibleRole::RadioButton || role == AccessibleRole::PageTab || role == AccessibleRole::TreeItem;
}

// A part has no object of its own: it asks the control for what it is each time, so that it never tells of a part
// as it was.
class DrawnPart : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    DrawnPart(const DrawnAccessible& owner, int index) : m_owner(owner), m_index(index) {}

    bool isValid() const override { return m_owner.isValid() && part().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_owner.window(); }
    QAccessibleInterface* parent() const override { return const_cast<DrawnAccessible*>(&m_owner); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // Only a name and a description are told; any other kind of text, or a part that is gone,
    // gives an empty string.
    QString text(QAccessible::Text t) const override
    {
        const auto shown = part();
        if (!shown)
            return {};
        switch (t) {
        case QAccessible::Name: return shown->name;
        case QAccessible::Description: return accessibility::describedPart(*shown);
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        const auto shown = part();
        const auto* widget = qobject_cast<QWidget*>(m_owner.object());
        if (!shown || !widget || shown->bounds.isEmpty())
            return {};
        // The bounds are in the widget's coordinates and the tools want the screen's: bounds at
        // (10, 4) of 80 by 20, in a widget whose corner is at (200, 100), give (210, 104) of the
        // same size.
        return {widget->mapToGlobal(shown->bounds.topLeft()), shown->bounds.size()};
    }

    QAccessible::Role role() const override
    {
        const auto shown = part();
        // A role must be given even for a part that is gone; state() marks such a part invalid.
        return QAccessible::Role(accessibility::qtRole(shown ? shown->role : AccessibleRole::PushButton));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const auto shown = part();
        if (!shown) {
            state.invalid = true;
            return state;
        }
        const QAccessible::State owner = m_owner.state();
        // A part is never more available than its control: an enabled part of a disabled control
        // is told as disabled.
        state.disabled = owner.disabled || !shown->enabled;
        state.invisible = owner.invisible || shown->bounds.isEmpty();
        state.focusable = owner.focusable && shown->enabled;
        state.focused = owner.focused && shown->focused;
        state.selectable = shown->role == AccessibleRole::PageTab || shown->role == AccessibleRole::TreeItem;
        state.selected = shown->selected;
        state.checkable = shown->checked.has_value();
        state.checked = shown->checked.value_or(false);
        state.expandable = shown->expanded.has_value();
        state.expanded = shown->expanded.value_or(false);
        // A part without an expanded value is neither expanded nor collapsed; one whose value is
        // false is expandable and collapsed.
        state.collapsed = state.expandable && !state.expanded;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast comes before the pointer turns into void*: with two base classes, the action
        // interface may lie at another address than the object.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        const auto shown = part();
        return shown && shown->enabled && isPressable(shown->role) ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& actionName) override
    {
        // An empty list of actions stands for a part that is gone, disabled or not pressable, so
        // this one test covers all three.
        if (actionName != pressAction() || actionNames().isEmpty())
            return;
        if (DesktopControl* control = m_owner.control())
            pressLater(*control, m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Fetches the whole list for one part. A control that goes from four parts to three leaves the
    // part of index 3 without a value, and isValid() then says so.
    std::optional<AccessiblePart> part() const
    {
        auto parts = m_owner.parts();
        if (m_index >= int(parts.size()))
            return std::nullopt;
        return std::move(parts[size_t(m_index)]);
    }

    // Not owned: the control's interface must outlive its parts, which reach the control through
    // it.
    const DrawnAccessible& m_owner;
    int m_index;
};

} // namespace

std::vector<AccessiblePart> DrawnAccessible::parts() const
{
    const DesktopControl* owner = control();
    // Without a control the list is empty, so the size test below fails before owner is read.
    auto parts = owner ? owner->accessibleParts() : std::vector<AccessiblePart>{};
    // A single part of the control's own role is the control itself, as a toolbar's one button.
    if (parts.size() == 1 && parts.front().role == owner->accessibleRole())
        parts.clear();
    return parts;
}

QAccessibleInterface* DrawnAccessible::makePart(int index) const
{
    // The index counts in parts() and is not checked here: one past the end makes a part that
    // tells that it is invalid.
    return new DrawnPart(*this, index);
}

QAccessible::Role DrawnAccessible::role() const
{
    const DesktopControl* owner = control();
    return owner ? QAccessible::Role(accessibility::qtRole(owner->accessibleRole())) : QAccessibleWidget::role();
}

QString DrawnAccessible::text(QAccessible::Text t) const
{
    const QString told = ControlAccessible::text(t);
    const DesktopControl* owner = control();
    if (t != QAccessible::Description || !owner)
        return told;
    auto shown = owner->accessibleParts();
    if (shown.size() != 1 || shown.front().role != owner->accessibleRole())
        return told;
    // The description that the control's interface gives takes the place of the part's own before
    // the two are told as one.
    shown.front().description = told;
    return accessibility::describedPart(shown.front());
}

QAccessible::State DrawnAccessible::state() const
{
    QAccessible::State state = ControlAccessible::state();
    const DesktopControl* owner = control();
    if (!owner)
        return state;
    const auto shown = owner->accessibleParts();
    if (shown.size() == 1 && shown.front().role == owner->accessibleRole()) {
        // Either side can disable the control, while whether it can be checked, and is, comes from
        // the part alone.
        state.disabled = state.disabled || !shown.front().enabled;
        state.checkable = shown.front().checked.has_value();
        state.checked = shown.front().checked.value_or(false);
    }
    return state;
}

int DrawnAccessible::focusedPart() const
{
    // Counted in parts(), as makePart() counts; a single part that is the control itself is not in
    // that list and gives -1.
    const auto shown = parts();
    for (int index = 0; index < int(shown.size()); ++index)
        if (shown[size_t(index)].focused)
            return index;
    return -1;
}

// A tree's children are its items: its widgets inside, its scroll bars, are not for the tools.
bool DrawnAccessible::readsWidgetsInside() const
{
    const DesktopControl* owner = control();
    return owner && owner->accessibleRole() != AccessibleRole::Tree;
}

bool DrawnAccessible::isButton() const
{
    const DesktopControl* owner = control();
    return owner && isPressable(owner->accessibleRole());
}

QStringList DrawnAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    // Put ahead of the toolkit's own actions, so that pressing is the first one offered.
    if (isButton() && !state().disabled)
        names.prepend(pressAction());
    return names;
}

void DrawnAccessible::doAction(const QString& actionName)
{
    DesktopControl* owner = control();
    // Usability is tested now and again when the queued press runs; a press that fails here goes
    // on to the toolkit's handling, as other actions do.
    if (actionName == pressAction() && isButton() && owner && owner->isUsable())
        pressLater(*owner, -1);
    else
        QAccessibleWidget::doAction(actionName);
}
