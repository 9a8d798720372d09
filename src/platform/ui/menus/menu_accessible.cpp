#include "platform/ui/menus/menu_accessible.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QWindow>

#include <algorithm>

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

// Closes the menu and every menu above it that it opens from, up to the bar or the window.
void closeMenusUpFrom(QWidget* owner)
{
    for (auto* menu = qobject_cast<QMenu*>(owner); menu;) {
        QMenu* above = nullptr;
        for (QObject* holder : menu->menuAction()->associatedObjects())
            if (auto* holding = qobject_cast<QMenu*>(holder); holding && holding != menu)
                above = holding;
        menu->hide();
        menu = above;
    }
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
        // An item that opens a submenu reads as closed or open; a title of the bar, which the tools read as the
        // holder of the menu that it opens, does not, or a reader would say "expanded" before each of its items.
        if (submenu() && !qobject_cast<QMenuBar*>(m_owner)) {
            state.hasPopup = true;
            state.expandable = true;
            state.expanded = submenu()->isVisible();
            state.collapsed = !state.expanded;
        }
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
        if (name == pressAction()) {
            // Chosen as by the keys or a click: the menus that the item stands in close, then it acts. Its action
            // alone would leave them open over what it does, a pop-up's choice waiting until they closed.
            const QPointer<QAction> action = m_action;
            closeMenusUpFrom(m_owner);
            if (action)
                action->trigger();
            return;
        }
        if (name != showMenuAction())
            return;
        if (submenu()->isVisible())
            submenu()->hide();
        else if (auto* bar = qobject_cast<QMenuBar*>(m_owner))
            bar->setActiveAction(m_action);
        else if (auto* menu = qobject_cast<QMenu*>(m_owner))
            menu->setActiveAction(m_action);
    }

    // The keys as the tools take them: the access key, the path of access keys, which is left empty, and the key that
    // runs the item, which a reader speaks after its name only in that third place.
    QStringList keyBindingsForAction(const QString&) const override
    {
        const QString keys = shownTextOf(*m_action).keys;
        const QString access = accessKey();
        return keys.isEmpty() && access.isEmpty() ? QStringList() : QStringList{access, QString(), keys};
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

bool opensFromAnotherMenu(const QMenu& menu)
{
    const QList<QObject*> holders = menu.menuAction()->associatedObjects();
    return std::ranges::any_of(holders, [&menu](QObject* holder) {
        return holder != &menu && (qobject_cast<QMenu*>(holder) || qobject_cast<QMenuBar*>(holder));
    });
}

// A menu, held by what the tools find it in: the item that opens it in a bar or another menu, or for a pop-up the
// window over which it opens. The toolkit's own reads a menu of the bar as a child of the bar, which holds only the
// titles, and a pop-up as a child of the application, which holds no pop-ups; a screen reader takes a menu that its
// parent does not hold for one that has gone, and says nothing of it.
class MenuAccessible : public QAccessibleWidget {
public:
    explicit MenuAccessible(QMenu& menu) : QAccessibleWidget(&menu, QAccessible::PopupMenu) {}

    QAccessibleInterface* parent() const override
    {
        if (opensFromAnotherMenu(menu()))
            return QAccessible::queryAccessibleInterface(menu().menuAction());
        QWidget* over = widget()->parentWidget();
        return QAccessible::queryAccessibleInterface(over ? static_cast<QObject*>(over->window()) : qApp);
    }
    int childCount() const override { return int(menu().actions().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAction*> items = menu().actions();
        return index >= 0 && index < items.size() ? QAccessible::queryAccessibleInterface(items[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(menu().actions().indexOf(qobject_cast<QAction*>(child->object()))) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAction* item = menu().actionAt(menu().mapFromGlobal(QPoint(x, y)));
        return item && !item->isSeparator() ? QAccessible::queryAccessibleInterface(item) : nullptr;
    }

private:
    QMenu& menu() const { return *static_cast<QMenu*>(widget()); }
};

} // namespace

QList<QMenu*> menus::popUpsOver(const QWidget& window)
{
    QList<QMenu*> shown;
    for (QMenu* menu : window.findChildren<QMenu*>())
        if (menu->isVisible() && !opensFromAnotherMenu(*menu) && menu->parentWidget()->window() == &window)
            shown.append(menu);
    return shown;
}

QString menus::spokenCaption(const QAction& action)
{
    return shownTextOf(action).caption;
}

QAccessibleInterface* menus::makeItemReader(QObject* object)
{
    if (auto* menu = qobject_cast<QMenu*>(object))
        return new MenuAccessible(*menu);
    auto* action = qobject_cast<QAction*>(object);
    if (!action)
        return nullptr;
    for (QObject* holder : action->associatedObjects())
        if (qobject_cast<QMenu*>(holder) || qobject_cast<QMenuBar*>(holder))
            return new MenuItemAccessible(*action, *static_cast<QWidget*>(holder));
    return nullptr;
}
