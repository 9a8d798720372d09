#include "platform/ui/menus/menu_accessible.h"

#include <QAccessibleActionInterface>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QWindow>

namespace {

// The text that an item shows: its caption and, after a tab, its key.
struct ShownText {
    QString caption;
    QString keys;
};

// "&" marks the access key, "&&" stands for "&" itself.
QString withoutAccessKeyMark(const QString& text)
{
    QString plain;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] == '&' && ++index == text.size())
            break;
        plain += text[index];
    }
    return plain;
}

QChar accessKeyOf(const QString& text)
{
    for (qsizetype index = 0; index + 1 < text.size(); ++index) {
        if (text[index] == '&') {
            if (text[index + 1] != '&')
                return text[index + 1];
            ++index;
        }
    }
    return {};
}

ShownText shownTextOf(const QAction& action)
{
    const QString text = action.text();
    const qsizetype tab = text.indexOf('\t');
    ShownText shown{withoutAccessKeyMark(text.left(tab)), tab < 0 ? QString() : text.mid(tab + 1)};
    // An item of Qt's own, as in a field's menu of editing, may have its key as its shortcut.
    if (shown.keys.isEmpty() && !action.shortcut().isEmpty())
        shown.keys = action.shortcut().toString(QKeySequence::NativeText);
    return shown;
}

class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemAccessible(QAction& action, QWidget& owner) : m_action(&action), m_owner(&owner) {}

    bool isValid() const override { return m_action && m_owner; }
    QObject* object() const override { return m_action; }
    QWindow* window() const override
    {
        QWidget* top = m_owner ? m_owner->window() : nullptr;
        return top ? top->windowHandle() : nullptr;
    }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_owner.data()); }
    int childCount() const override { return submenu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && submenu() ? QAccessible::queryAccessibleInterface(submenu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && submenu() && child->object() == submenu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* menu = child(0);
        return menu && menu->rect().contains(x, y) ? menu : nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        const ShownText shown = shownTextOf(*m_action);
        switch (t) {
        case QAccessible::Name: return shown.caption;
        case QAccessible::Accelerator: return shown.keys.isEmpty() ? accessKey() : shown.keys;
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        QRect area;
        if (auto* bar = qobject_cast<QMenuBar*>(m_owner))
            area = bar->actionGeometry(m_action);
        else if (auto* menu = qobject_cast<QMenu*>(m_owner))
            area = menu->actionGeometry(m_action);
        return area.translated(m_owner->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::Role role() const override
    {
        return m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !m_owner->isVisible() || !m_action->isVisible();
        if (auto* bar = qobject_cast<QMenuBar*>(m_owner))
            state.focused = bar->activeAction() == m_action;
        else if (auto* menu = qobject_cast<QMenu*>(m_owner))
            state.focused = menu->activeAction() == m_action;
        state.hotTracked = m_owner->style()->styleHint(QStyle::SH_Menu_MouseTracking);
        state.disabled = m_action->isSeparator() || !m_action->isEnabled();
        state.checkable = m_action->isCheckable();
        state.checked = m_action->isChecked();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (m_action->isSeparator())
            return {};
        return {submenu() ? showMenuAction() : pressAction()};
    }

    void doAction(const QString& name) override
    {
        if (!m_action->isEnabled())
            return;
        if (name == pressAction())
            return m_action->trigger();
        if (name != showMenuAction())
            return;
        if (submenu()->isVisible())
            submenu()->hide();
        else if (auto* bar = qobject_cast<QMenuBar*>(m_owner))
            bar->setActiveAction(m_action);
        else if (auto* menu = qobject_cast<QMenu*>(m_owner))
            menu->setActiveAction(m_action);
    }

    // The key that runs the item, as a reader speaks it after the name.
    QStringList keyBindingsForAction(const QString&) const override
    {
        const QString keys = shownTextOf(*m_action).keys;
        return keys.isEmpty() ? QStringList() : QStringList{keys};
    }

private:
    QMenu* submenu() const { return QMenu::menuInAction(m_action); }

    // The letter that the text marks, with Alt as Qt's own items tell it.
    QString accessKey() const
    {
        const QChar key = accessKeyOf(m_action->text().section('\t', 0, 0));
        return key.isNull() ? QString() : QKeySequence(Qt::ALT).toString(QKeySequence::NativeText) + key;
    }

    QPointer<QAction> m_action;
    QPointer<QWidget> m_owner;
};

} // namespace

QAccessibleInterface* menus::makeItemReader(QObject* object)
{
    auto* action = qobject_cast<QAction*>(object);
    if (!action)
        return nullptr;
    for (QObject* holder : action->associatedObjects())
        if (qobject_cast<QMenu*>(holder) || qobject_cast<QMenuBar*>(holder))
            return new MenuItemAccessible(*action, *static_cast<QWidget*>(holder));
    return nullptr;
}
