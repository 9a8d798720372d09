#include "platform/ui/menus/menu_view.h"

#include "platform/ui/controls/control.h"
#include "platform/ui/controls/widget_support.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/menus/menu_accessible.h"
#include "platform/ui/menus/menu_dispatch.h"
#include "platform/ui/window/window.h"

#include <QtWidgets>

namespace {

using Chosen = std::function<void(const Ref<DesktopMenuItem>&)>;

QString captionOf(const DesktopMenuItem& item)
{
    // Qt shows the text of a separator as a heading.
    if (item.isSeparator())
        return {};
    QString caption = item.HasAccessKey() ? item.Text() : widgets::plainCaption(item.Text());
    return caption.replace('\t', ' ').replace('\n', ' ');
}

void describe(QAction& action, const DesktopMenuItem& item)
{
    // The shortcut is only shown here: the key router runs it, after the items have been enabled.
    const QKeyCombination keys = item.shortcutKeys();
    const bool hasKeys = keys.key() != Qt::Key_unknown;
    // A separator with a text would be drawn as the heading of a section, without its line.
    if (!item.isSeparator())
        action.setText(captionOf(item) + (hasKeys ? '\t' + QKeySequence(keys).toString(QKeySequence::NativeText) : ""));
    action.setObjectName(item.Name());
    action.setSeparator(item.isSeparator());
    action.setEnabled(item.Enabled());
    action.setVisible(item.Visible());
    action.setCheckable(item.HasCheckMark());
    action.setChecked(item.HasCheckMark());
    action.setToolTip(widgets::plainTooltip(item.Tooltip()));
    if (item.Icon())
        action.setIcon(QPixmap::fromImage(item.Icon()->image()));
}

// A menu reads to the tools by the caption of the item that opens it, as they tell it when it opens.
void nameAfterItsItem(QMenu& menu)
{
    menu.setAccessibleName(menus::spokenCaption(*menu.menuAction()));
}

// The name of the first of the control and the controls that hold it that has one; its window is no part of it.
QString nameFor(const DesktopControl& control)
{
    for (const auto& enclosing : control.withAncestors())
        if (!enclosing.as<DesktopWindow>())
            if (QString name = enclosing->accessibleName().simplified(); !name.isEmpty())
                return name;
    return {};
}

void fill(QMenu& view, const DesktopMenuItem& menu, const Chosen& chosen)
{
    qDeleteAll(view.findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    view.clear();
    view.setToolTipsVisible(true);
    for (const auto& item : menu.items()) {
        if (item->Count() > 0) {
            auto* submenu = new QMenu(&view);
            fill(*submenu, *item, chosen);
            describe(*view.addMenu(submenu), *item);
            nameAfterItsItem(*submenu);
        } else {
            QAction* action = view.addAction(QString());
            describe(*action, *item);
            QObject::connect(action, &QAction::triggered, [chosen, item] {
                const DesktopControl::Delivery delivery;
                chosen(item);
            });
        }
    }
}

// Whether the input that the program handles last came from the keys or from the mouse.
class InputWatch : public QObject {
public:
    static bool keysCameLast() { return s_keysCameLast; }
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: s_keysCameLast = true; break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: s_keysCameLast = false; break;
        default: break;
        }
        return false;
    }

private:
    static inline bool s_keysCameLast = false;
};

// A menu that the keys open highlights its first item that can be chosen as it shows, as a menu of the bar does, so
// that Return chooses it at once and a screen reader tells it as the menu's current item; without, Return would only
// highlight it, and an item came highlighted only where the pointer happened to lie over it. One that the mouse opens
// waits for the pointer.
class FirstItemOnShow : public QObject {
public:
    static void watch(QMenu& menu) { menu.installEventFilter(new FirstItemOnShow(&menu)); }

protected:
    using QObject::QObject;
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        auto* menu = qobject_cast<QMenu*>(receiver);
        if (event->type() != QEvent::Show || !menu || menu->activeAction())
            return false;
        for (QAction* action : menu->actions())
            if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
                menu->setActiveAction(action);
                break;
            }
        return false;
    }
};

} // namespace

MenuBarView::MenuBarView(const Ref<DesktopMenuBar>& bar, QWidget& shell)
    : QMenuBar(&shell), m_bar(bar), m_connection(bar->TitlesChanged.connect([this] { showTitles(); }))
{
    setNativeMenuBar(false);
    showTitles();
}

MenuBarView::~MenuBarView()
{
    m_bar->TitlesChanged.disconnect(m_connection);
}

// Titles change while their menu is opening, so the menus that remain must stay the same objects.
void MenuBarView::showTitles()
{
    std::vector<Title> previous = std::exchange(m_titles, {});
    for (const auto& item : m_bar->items()) {
        const auto known = std::find_if(previous.begin(), previous.end(), [&](auto& old) { return old.item == item; });
        m_titles.push_back({item, known == previous.end() ? makeMenu(item) : std::exchange(known->menu, nullptr)});
        describe(*m_titles.back().menu->menuAction(), *item);
        nameAfterItsItem(*m_titles.back().menu);
    }
    for (const Title& gone : previous) {
        if (gone.menu) {
            removeAction(gone.menu->menuAction());
            gone.menu->deleteLater();
        }
    }
    for (qsizetype index = 0; index < std::ssize(m_titles); ++index)
        if (QAction* action = m_titles[index].menu->menuAction(); actions().value(index) != action)
            insertAction(actions().value(index), action);
}

QMenu* MenuBarView::makeMenu(const Ref<DesktopMenuItem>& title)
{
    auto* menu = new QMenu(this);
    connect(menu, &QMenu::aboutToShow, this, [this, menu, title] {
        if (DesktopWindow* window = DesktopWindow::containing(this))
            menus::updateBar(*window);
        fill(*menu, *title, [this](const Ref<DesktopMenuItem>& item) { choose(item); });
    });
    return menu;
}

// From the event loop, so that the menus have closed and given the focus back.
void MenuBarView::choose(const Ref<DesktopMenuItem>& item)
{
    const auto window = refTo(DesktopWindow::containing(this));
    QMetaObject::invokeMethod(
        qApp, [item, window] { menus::carryOut(*item, window); }, Qt::QueuedConnection);
}

void menus::watchInput(QApplication& application)
{
    application.installEventFilter(new InputWatch(&application));
}

Ref<DesktopMenuItem> menus::askForItem(const DesktopMenuItem& menu, QPoint screenPoint, const DesktopControl* openedFor)
{
    Ref<DesktopMenuItem> choice;
    // A child of the window in front, where the assistive tools look for it, which may close while it is open.
    QWidget* front = widgets::frontWidget();
    const QPointer<QMenu> view = new QMenu(front);
    fill(*view, menu, [&choice](const Ref<DesktopMenuItem>& item) { choice = item; });
    describe(*view->menuAction(), menu);
    nameAfterItsItem(*view);
    // A screen reader would call it a pop-up menu and no more.
    if (view->accessibleName().isEmpty() && openedFor)
        view->setAccessibleName(nameFor(*openedFor));
    if (!view->isEmpty()) {
        widgets::keepAbove(*view, front);
        if (InputWatch::keysCameLast())
            FirstItemOnShow::watch(*view);
        view->exec(screenPoint);
    }
    delete view.data();
    DesktopControl::suppressContextualMenu();
    return choice;
}
