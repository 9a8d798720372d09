#include "platform/ui/accessibility/drawn_accessible.h"

#include "platform/ui/accessibility/accessibility.h"

#include <QWidget>

namespace {

bool isPressable(AccessibleRole role)
{
    return role == AccessibleRole::PushButton || role == AccessibleRole::ToggleButton ||
           role == AccessibleRole::PageTab || role == AccessibleRole::TreeItem;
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

    QString text(QAccessible::Text t) const override
    {
        const auto shown = part();
        if (!shown)
            return {};
        switch (t) {
        case QAccessible::Name: return shown->name;
        case QAccessible::Description: return shown->description;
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
        return {widget->mapToGlobal(shown->bounds.topLeft()), shown->bounds.size()};
    }

    QAccessible::Role role() const override
    {
        const auto shown = part();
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
        state.collapsed = state.expandable && !state.expanded;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        const auto shown = part();
        return shown && shown->enabled && isPressable(shown->role) ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& actionName) override
    {
        if (actionName != pressAction() || actionNames().isEmpty())
            return;
        if (DesktopControl* control = m_owner.control())
            control->deliver([&] { control->pressAccessiblePart(m_index); });
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    std::optional<AccessiblePart> part() const
    {
        auto parts = m_owner.parts();
        if (m_index >= int(parts.size()))
            return std::nullopt;
        return std::move(parts[size_t(m_index)]);
    }

    const DrawnAccessible& m_owner;
    int m_index;
};

} // namespace

DrawnAccessible::DrawnAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

DrawnAccessible::~DrawnAccessible()
{
    for (const QAccessible::Id id : m_parts)
        QAccessible::deleteAccessibleInterface(id);
}

DesktopControl* DrawnAccessible::control() const
{
    DesktopControl* control = DesktopControl::fromWidget(widget());
    return control && control->widget() == widget() && !control->isClosed() ? control : nullptr;
}

std::vector<AccessiblePart> DrawnAccessible::parts() const
{
    const DesktopControl* owner = control();
    auto parts = owner ? owner->accessibleParts() : std::vector<AccessiblePart>{};
    // A single part of the control's own role is the control itself, as a toolbar's one button.
    if (parts.size() == 1 && parts.front().role == owner->accessibleRole())
        parts.clear();
    return parts;
}

QAccessibleInterface* DrawnAccessible::part(int index) const
{
    if (index < 0 || index >= int(parts().size()))
        return nullptr;
    while (int(m_parts.size()) <= index)
        m_parts.push_back(QAccessible::registerAccessibleInterface(new DrawnPart(*this, int(m_parts.size()))));
    return QAccessible::accessibleInterface(m_parts[size_t(index)]);
}

QAccessible::Role DrawnAccessible::role() const
{
    const DesktopControl* owner = control();
    return owner ? QAccessible::Role(accessibility::qtRole(owner->accessibleRole())) : QAccessibleWidget::role();
}

QString DrawnAccessible::text(QAccessible::Text t) const
{
    const DesktopControl* owner = control();
    if (owner && t == QAccessible::Name)
        return owner->accessibleName();
    // A button named by its help tag has no description beside it.
    if (owner && t == QAccessible::Description)
        return owner->accessibleDescription() == owner->accessibleName() ? QString() : owner->accessibleDescription();
    return QAccessibleWidget::text(t);
}

QAccessible::State DrawnAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    const DesktopControl* owner = control();
    if (!owner)
        return state;
    state.focused = owner->HasFocus();
    // A drawn control may keep its widget enabled while it is not, to paint itself so.
    state.disabled = !owner->isUsable();
    const auto shown = owner->accessibleParts();
    if (shown.size() == 1 && shown.front().role == owner->accessibleRole()) {
        state.disabled = state.disabled || !shown.front().enabled;
        state.checkable = shown.front().checked.has_value();
        state.checked = shown.front().checked.value_or(false);
    }
    return state;
}

// A tree's children are its items: its widgets inside, its scroll bars, are not for the tools.
int DrawnAccessible::widgetChildCount() const
{
    const DesktopControl* owner = control();
    if (!owner || owner->accessibleRole() == AccessibleRole::Tree)
        return 0;
    return QAccessibleWidget::childCount();
}

int DrawnAccessible::childCount() const
{
    return int(parts().size()) + widgetChildCount();
}

QAccessibleInterface* DrawnAccessible::child(int index) const
{
    const int count = int(parts().size());
    if (index < count)
        return part(index);
    return index - count < widgetChildCount() ? QAccessibleWidget::child(index - count) : nullptr;
}

int DrawnAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (size_t index = 0; index < m_parts.size(); ++index)
        if (QAccessible::accessibleInterface(m_parts[index]) == child)
            return index < parts().size() ? int(index) : -1;
    const int widgetIndex = widgetChildCount() > 0 ? QAccessibleWidget::indexOfChild(child) : -1;
    return widgetIndex < 0 ? -1 : widgetIndex + int(parts().size());
}

QAccessibleInterface* DrawnAccessible::childAt(int x, int y) const
{
    const auto shown = parts();
    for (int index = 0; index < int(shown.size()); ++index)
        if (QAccessibleInterface* drawn = part(index); drawn && drawn->rect().contains(x, y))
            return drawn;
    return widgetChildCount() > 0 ? QAccessibleWidget::childAt(x, y) : nullptr;
}

QAccessibleInterface* DrawnAccessible::focusChild() const
{
    const DesktopControl* owner = control();
    if (!owner || !owner->HasFocus())
        return QAccessibleWidget::focusChild();
    const auto shown = parts();
    for (int index = 0; index < int(shown.size()); ++index)
        if (shown[size_t(index)].focused)
            return part(index);
    return const_cast<DrawnAccessible*>(this);
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>> DrawnAccessible::relations(QAccessible::Relation match) const
{
    auto found = QAccessibleWidget::relations(match);
    addLabelRelation(control(), match, found);
    return found;
}

bool DrawnAccessible::isButton() const
{
    const DesktopControl* owner = control();
    return owner && isPressable(owner->accessibleRole());
}

QStringList DrawnAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    if (isButton() && !state().disabled)
        names.prepend(pressAction());
    return names;
}

void DrawnAccessible::doAction(const QString& actionName)
{
    DesktopControl* owner = control();
    if (actionName == pressAction() && isButton() && owner && owner->isUsable())
        owner->deliver([&] { owner->pressAccessiblePart(-1); });
    else
        QAccessibleWidget::doAction(actionName);
}

void addLabelRelation(const DesktopControl* control, QAccessible::Relation match,
                      QList<QPair<QAccessibleInterface*, QAccessible::Relation>>& relations)
{
    if (!control || !(match & QAccessible::Label))
        return;
    const DesktopControl* label = control->accessibleLabel();
    QAccessibleInterface* reader = label ? QAccessible::queryAccessibleInterface(label->widget()) : nullptr;
    if (!reader)
        return;
    for (const auto& [other, relation] : relations)
        if (other == reader && relation == QAccessible::Label)
            return;
    relations.append({reader, QAccessible::Label});
}
