#include "platform/ui/accessibility/page_accessible.h"

#include <QTextEdit>

QTextEdit* PageAccessible::editor() const
{
    return control() ? qobject_cast<QTextEdit*>(widget()) : nullptr;
}

QString PageAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value && editor())
        return text(0, characterCount());
    return ControlAccessible::text(t);
}

QAccessible::State PageAccessible::state() const
{
    QAccessible::State state = ControlAccessible::state();
    state.editable = false;
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void* PageAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return ControlAccessible::interface_cast(type);
}
