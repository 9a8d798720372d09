/*
 * Puts an event filter on a control's widget that swallows value-changing input when the owner's
 * callback refuses it. The changesValue functions pick out such input by event and by kind of
 * widget, and the callback is asked only about that. Commands sent through perform find the same
 * gate by its object name, so they and direct input get their answer from one callback.
 */
#include "platform/ui/input/edit_gate.h"

#include "platform/ui/controls/control.h"

#include <QtWidgets>

namespace {

constexpr char kGateName[] = "editGate";

bool isEditingKey(const QKeyEvent& key)
{
    using Keys = QKeySequence;
    constexpr Keys::StandardKey kEditing[] = {
        Keys::Paste,
        Keys::Cut,
        Keys::Undo,
        Keys::Redo,
        Keys::Delete,
        Keys::DeleteStartOfWord,
        Keys::DeleteEndOfWord,
        Keys::DeleteEndOfLine,
        Keys::DeleteCompleteLine,
    };
    // Backspace is compared by key code, so it counts with any modifiers.
    return key.key() == Qt::Key_Backspace ||
           std::ranges::any_of(kEditing, [&](Keys::StandardKey editing) { return key.matches(editing); });
}

// False for a plain character: typing "a" passes the gate unasked.
bool changesValue(const QWidget& control, const QKeyEvent& key)
{
    if (isEditingKey(key))
        return true;
    // Decided before the arrows, which only move the caret in a text area, while Return breaks the
    // line.
    if (qobject_cast<const QPlainTextEdit*>(&control))
        return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    // Choices and dates step through their values.
    if (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down)
        return !qobject_cast<const QLineEdit*>(&control) && !qobject_cast<const QCheckBox*>(&control);
    return (key.key() == Qt::Key_PageUp || key.key() == Qt::Key_PageDown) && qobject_cast<const QComboBox*>(&control);
}

bool changesValue(const QWidget& control, const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress: return changesValue(control, static_cast<const QKeyEvent&>(event));
    // Text still being composed passes; only the commit puts characters into the value.
    case QEvent::InputMethod: return !static_cast<const QInputMethodEvent&>(event).commitString().isEmpty();
    case QEvent::MouseButtonRelease: return static_cast<const QMouseEvent&>(event).button() == Qt::MiddleButton;
    default: return false;
    }
}

class Gate : public QObject {
public:
    // The widget becomes the parent and deletes the gate, so the reference to it stays valid for
    // the gate's life.
    Gate(QWidget& widget, std::function<bool()> allows)
        : QObject(&widget), m_widget(widget), m_allows(std::move(allows))
    {
        setObjectName(kGateName);
        widget.installEventFilter(this);
        // Inner parts, such as a text area's viewport, receive events of their own. Only direct
        // children that exist at this moment are watched.
        for (QWidget* part : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            part->installEventFilter(this);
    }

    bool allows() const
    {
        DesktopControl* control = DesktopControl::fromWidget(&m_widget);
        // A widget without a control behind it gets a refusal.
        return control && control->deliver(m_allows);
    }

private:
    // The receiver is ignored and the gate's own widget judged: Up in the line edit inside a combo
    // box still counts as a step through its choices.
    bool eventFilter(QObject*, QEvent* event) override { return changesValue(m_widget, *event) && !allows(); }

    QWidget& m_widget;
    std::function<bool()> m_allows;
};

bool mayChange(const DesktopControl& control)
{
    // Gate has no meta-object of its own, so it is sought as a QObject by name and then cast.
    const auto* gate =
        dynamic_cast<Gate*>(control.widget()->findChild<QObject*>(kGateName, Qt::FindDirectChildrenOnly));
    // The callback runs first, so isUsable reflects whatever it did to the control. Without a
    // gate, usability alone decides.
    return (!gate || gate->allows()) && control.isUsable();
}

} // namespace

void editGate::install(DesktopControl& control, std::function<bool()> allows)
{
    new Gate(*control.widget(), std::move(allows));
}

void editGate::perform(DesktopControl& control, EditCommand command)
{
    if (command == EditCommand::Copy || command == EditCommand::SelectAll || mayChange(control))
        control.edit(command);
}
