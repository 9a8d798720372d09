/*
 * Answers the tools from the live combo box at each question and keeps no copy of its own. Value,
 * list and field all start from one lookup of the box, which yields null once its control is
 * closed, and they then come out empty or null. The functions for text cut from the value. Apart
 * from the class, a function tells a row chosen in a closed list: it makes the row the list's
 * current one, leaving the list's selection as it was, before it sends the focus event.
 */
#include "platform/ui/accessibility/combo_accessible.h"

#include "platform/ui/accessibility/accessibility.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/controls/popup_menu.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>

// One of the toolkit's own, as in its dialogs that set up a page and print, has no control around it.
QComboBox* ComboAccessible::box() const
{
    // A control that is closed, or whose own widget is another one, makes control() null and so
    // gives no box; only a widget without any control is taken as it is.
    if (DesktopControl::fromWidget(widget()))
        return control() ? qobject_cast<QComboBox*>(widget()) : nullptr;
    return qobject_cast<QComboBox*>(widget());
}

QAccessibleInterface* ComboAccessible::list() const
{
    QComboBox* shown = box();
    return shown ? QAccessible::queryAccessibleInterface(shown->view()) : nullptr;
}

QAccessibleInterface* ComboAccessible::field() const
{
    QComboBox* shown = box();
    return shown && shown->lineEdit() ? QAccessible::queryAccessibleInterface(shown->lineEdit()) : nullptr;
}

QString ComboAccessible::value() const
{
    QComboBox* shown = box();
    return shown ? shown->currentText() : QString();
}

// One that nothing names is called by its value, as the toolkit calls it.
QString ComboAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return value();
    const QString told = ControlAccessible::text(t);
    return t == QAccessible::Name && told.isEmpty() ? value() : told;
}

QAccessible::State ComboAccessible::state() const
{
    QAccessible::State state = ControlAccessible::state();
    state.expandable = true;
    state.expanded = box() && box()->view()->isVisible();
    state.collapsed = !state.expanded;
    state.editable = field() != nullptr;
    return state;
}

void* ComboAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast comes before the pointer becomes a void*, as the text interface is a second base at
    // an address of its own. A box with a field leaves the question to the base class.
    if (type == QAccessible::TextInterface && !field())
        return static_cast<QAccessibleTextInterface*>(this);
    return ControlAccessible::interface_cast(type);
}

int ComboAccessible::childCount() const
{
    return list() ? (field() ? 2 : 1) : 0;
}

QAccessibleInterface* ComboAccessible::child(int index) const
{
    if (index == 0)
        return list();
    // The field counts only beside a list, so that index 1 is answered just when childCount() says
    // 2.
    return index == 1 && list() ? field() : nullptr;
}

int ComboAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child)
        return -1;
    if (child == list())
        return 0;
    return child == field() ? 1 : -1;
}

// While the list is open, the row that the keys are on has the focus.
QAccessibleInterface* ComboAccessible::focusChild() const
{
    QAccessibleInterface* rows = list();
    return rows && box()->view()->isVisible() ? rows->focusChild() : ControlAccessible::focusChild();
}

QStringList ComboAccessible::actionNames() const
{
    return state().disabled ? QStringList{} : QStringList{showMenuAction()};
}

void ComboAccessible::doAction(const QString& actionName)
{
    // Queued, so that the list opens from the event loop after this call has returned; a box
    // deleted before then drops the call.
    if (QComboBox* shown = box(); shown && actionName == showMenuAction() && !state().disabled)
        QMetaObject::invokeMethod(shown, &QComboBox::showPopup, Qt::QueuedConnection);
}

QString ComboAccessible::text(int startOffset, int endOffset) const
{
    const QString shown = value();
    startOffset = std::clamp(startOffset, 0, int(shown.size()));
    // A negative end means the end of the value, and an end before the start is raised to it: of
    // "Open", 1 and -1 give "pen", while 3 and 1 give nothing.
    endOffset = endOffset < 0 ? int(shown.size()) : std::clamp(endOffset, startOffset, int(shown.size()));
    return shown.mid(startOffset, endOffset - startOffset);
}

QString ComboAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

namespace accessibility {

void announceChosenRow(const DesktopPopupMenu& menu)
{
    if (!QAccessible::isActive() || menu.isClosed() || !menu.HasFocus())
        return;
    auto* box = qobject_cast<QComboBox*>(menu.widget());
    QAccessibleInterface* rows = box ? QAccessible::queryAccessibleInterface(box->view()) : nullptr;
    QAccessibleTableInterface* table = rows ? rows->tableInterface() : nullptr;
    if (!table || box->view()->isVisible())
        return;
    QAccessibleInterface* chosen = table->cellAt(menu.SelectedRowIndex(), 0);
    if (!chosen)
        return;
    // The tools read a row as focused while it is the list's current one.
    box->view()->selectionModel()->setCurrentIndex(box->model()->index(menu.SelectedRowIndex(), box->modelColumn()),
                                                   QItemSelectionModel::NoUpdate);
    QAccessibleEvent focus(chosen, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

} // namespace accessibility
