#include "platform/ui/accessibility/control_accessible.h"

#include "platform/ui/controls/canvas.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/window/window.h"

#include <QWidget>

namespace {

// Fewer parts than that are kept, so that a walk down a long list does not keep an interface of every row.
constexpr size_t kKeptParts = 4096;

// Each window keeps the control that has its focus, also while another window has the keys: only the active window's
// is focused to the tools, which take any node that says so for the place where the user types.
bool hasTheKeys(const DesktopControl& control)
{
    const auto window = control.Window();
    return control.HasFocus() && window && window->isActiveWindow();
}

// A control squeezed to nothing, as the boxes of a pane that its divider closed, cannot be seen although its widget is
// shown, nor can what it holds.
bool isSqueezedAway(const QWidget& widget)
{
    for (const QWidget* each = &widget; each && !each->isWindow(); each = each->parentWidget())
        if (each->width() <= 0 || each->height() <= 0)
            return true;
    return false;
}

} // namespace

ControlAccessible::ControlAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

ControlAccessible::~ControlAccessible()
{
    forgetParts();
}

DesktopControl* ControlAccessible::control() const
{
    DesktopControl* control = DesktopControl::fromWidget(widget());
    return control && control->widget() == widget() && !control->isClosed() ? control : nullptr;
}

QAccessibleInterface* ControlAccessible::part(int index) const
{
    checkParts();
    if (index < 0 || index >= partCount())
        return nullptr;
    if (const auto kept = m_parts.find(index); kept != m_parts.end())
        return QAccessible::accessibleInterface(kept->second);
    if (m_parts.size() >= kKeptParts)
        forgetParts();
    QAccessibleInterface* made = makePart(index);
    if (!made)
        return nullptr;
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(made);
    m_parts.emplace(index, id);
    return QAccessible::accessibleInterface(id);
}

int ControlAccessible::partIndexOf(const QAccessibleInterface* shown) const
{
    for (const auto& [index, id] : m_parts)
        if (QAccessible::accessibleInterface(id) == shown)
            return index < partCount() ? index : -1;
    return -1;
}

void ControlAccessible::forgetParts() const
{
    for (const auto& [index, id] : std::exchange(m_parts, {}))
        QAccessible::deleteAccessibleInterface(id);
}

QString ControlAccessible::text(QAccessible::Text t) const
{
    const DesktopControl* owner = control();
    if (owner && t == QAccessible::Name)
        return owner->accessibleName();
    // A button named by its help tag has no description beside it.
    if (owner && t == QAccessible::Description)
        return owner->accessibleDescription() == owner->accessibleName() ? QString() : owner->accessibleDescription();
    return QAccessibleWidget::text(t);
}

QAccessible::State ControlAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    if (const QWidget* shown = widget(); shown && isSqueezedAway(*shown))
        state.invisible = true;
    if (const DesktopControl* owner = control()) {
        state.focused = hasTheKeys(*owner);
        // A control may keep its widget enabled while it is not, to paint itself so.
        state.disabled = !owner->isUsable();
    }
    return state;
}

bool ControlAccessible::isOutOfSight() const
{
    const QWidget* shown = widget();
    return !shown || !shown->isVisibleTo(shown->window()) || isSqueezedAway(*shown);
}

bool ControlAccessible::offersWidgetsInside() const
{
    return control() && readsWidgetsInside();
}

int ControlAccessible::widgetChildCount() const
{
    return offersWidgetsInside() ? accessibility::offeredWidgetCount(*this) : 0;
}

int ControlAccessible::childCount() const
{
    return control() ? partCount() + widgetChildCount() : 0;
}

QAccessibleInterface* ControlAccessible::child(int index) const
{
    const int parts = partCount();
    if (index < parts)
        return part(index);
    // The widget is found without counting them all first: each look at the toolkit's children lists them anew, and
    // the tools ask for each child in turn.
    return offersWidgetsInside() ? accessibility::offeredWidget(*this, index - parts) : nullptr;
}

int ControlAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (const int index = partIndexOf(child); index >= 0)
        return index;
    const int widgetIndex = offersWidgetsInside() ? accessibility::offeredWidgetIndex(*this, child) : -1;
    return widgetIndex < 0 ? -1 : widgetIndex + partCount();
}

int ControlAccessible::partAt(QPoint point) const
{
    for (int index = 0; index < partCount(); ++index)
        if (QAccessibleInterface* shown = part(index); shown && shown->rect().contains(point))
            return index;
    return -1;
}

QAccessibleInterface* ControlAccessible::childAt(int x, int y) const
{
    if (!control())
        return nullptr;
    if (const int index = partAt({x, y}); index >= 0)
        return part(index);
    return widgetChildCount() > 0 ? QAccessibleWidget::childAt(x, y) : nullptr;
}

QAccessibleInterface* ControlAccessible::focusChild() const
{
    const DesktopControl* owner = control();
    if (!owner || !hasTheKeys(*owner))
        return QAccessibleWidget::focusChild();
    const int focused = focusedPart();
    return focused >= 0 ? part(focused) : const_cast<ControlAccessible*>(this);
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
ControlAccessible::relations(QAccessible::Relation match) const
{
    auto found = QAccessibleWidget::relations(match);
    addLabelRelation(control(), match, found);
    return found;
}

bool accessibility::isOfferedWhileHidden(const QAccessibleInterface& node)
{
    auto* widget = qobject_cast<QWidget*>(node.object());
    const auto* canvas = widget ? dynamic_cast<const DesktopCanvas*>(DesktopControl::fromWidget(widget)) : nullptr;
    return !canvas || canvas->widget() != widget || !canvas->offeredToToolsOnlyWhileShown();
}

namespace {

bool isLeftOut(const QAccessibleInterface* child)
{
    const auto* widget = child ? qobject_cast<const QWidget*>(child->object()) : nullptr;
    return widget && widget->isHidden() && !accessibility::isOfferedWhileHidden(*child);
}

} // namespace

int accessibility::offeredWidgetCount(const QAccessibleWidget& holder)
{
    int offered = 0;
    for (int index = 0, all = holder.QAccessibleWidget::childCount(); index < all; ++index)
        offered += isLeftOut(holder.QAccessibleWidget::child(index)) ? 0 : 1;
    return offered;
}

QAccessibleInterface* accessibility::offeredWidget(const QAccessibleWidget& holder, int index)
{
    for (int each = 0, all = holder.QAccessibleWidget::childCount(); each < all && index >= 0; ++each) {
        QAccessibleInterface* child = holder.QAccessibleWidget::child(each);
        if (isLeftOut(child))
            continue;
        if (index-- == 0)
            return child;
    }
    return nullptr;
}

int accessibility::offeredWidgetIndex(const QAccessibleWidget& holder, const QAccessibleInterface* child)
{
    if (!child || isLeftOut(child))
        return -1;
    const int found = holder.QAccessibleWidget::indexOfChild(child);
    int offered = found;
    for (int each = 0; each < found; ++each)
        offered -= isLeftOut(holder.QAccessibleWidget::child(each)) ? 1 : 0;
    return found < 0 ? -1 : offered;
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
