#include "platform/ui/accessibility/event_gate.h"

#include "platform/ui/accessibility/announcement.h"
#include "platform/ui/accessibility/bridge_bus.h"
#include "platform/ui/accessibility/control_accessible.h"
#include "platform/ui/accessibility/list_accessible.h"
#include "platform/ui/accessibility/text_accessible.h"
#include "platform/ui/accessibility/told_text.h"
#include "platform/ui/controls/control.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace {

// Time for a screen reader to take the focus of a menu or a list that opens before the focus of its first item or its
// current row comes, which it would otherwise take instead.
constexpr int kItemAfterMenuMilliseconds = 250;

// The interface by which the toolkit's bridge tells the tools of the nodes' changes.
constexpr char kObjectEvents[] = "org.a11y.atspi.Event.Object";

// A screen reader that had stopped asking took in the rest of its queue within a second on a busy machine (with its
// debug log), and drops announcements while it holds more than 100: it has read enough once hardly an event or a
// question has come for three quarters of a second. A steady trickle, as of a clock, is no flood.
constexpr int kQuietMilliseconds = 750;
constexpr int kTrickle = 5;
// A look that comes that much later than the one before finds the program held meanwhile.
constexpr int kHeldMilliseconds = 250;

QAccessible::UpdateHandler g_next = nullptr;
// The menu told as opened in this turn of the event loop, and the item that it made current, which is told later; or
// the open list of a combo box, told as the focus, whose current row is told later.
QPointer<QMenu> g_opening;
struct HeldItem {
    QPointer<QMenu> menu;
    int child = -1;
    QPointer<QAbstractItemView> list;
};
HeldItem g_held;
// The focus last told, and the control that had the keys then: the control told, the one of which a part was told, as
// a list's row, or the one over which a menu was told.
struct Told {
    QPointer<QObject> focus;
    QPointer<QWidget> keys;
    int child = -1;
    // Counts the foci told, and whether one was told in this turn of the event loop.
    quint64 count = 0;
    bool thisTurn = false;
    // Whether the events have died down since it was told: a screen reader behind the events, as a window opens,
    // reads the focus late, with the name that the control has by then.
    bool read = false;
};
Told g_told;

void gate(QAccessibleEvent* event);
void tellWhereTheKeysAre();

// The menu bar whose title was the last focus told. Escape out of its menus gives the keys back to the window without
// moving the window's focus, and the toolkit tells the bar's title last, which a screen reader would go on reading
// as where the keys are. The bar is drawn again whenever its highlight changes.
class BarWatch : public QObject {
public:
    void watch(QMenuBar* bar)
    {
        if (m_bar == bar)
            return;
        stop();
        m_bar = bar;
        if (bar)
            bar->installEventFilter(this);
    }
    void stop()
    {
        if (m_bar)
            m_bar->removeEventFilter(this);
        m_bar = nullptr;
    }
    // The bar has let the keys go once it highlights no title and no menu is open.
    bool letGo() const { return m_bar && !m_bar->activeAction() && !QApplication::activePopupWidget(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, [this] {
                if (letGo()) {
                    stop();
                    tellWhereTheKeysAre();
                }
            });
        return false;
    }

private:
    QPointer<QMenuBar> m_bar;
};
BarWatch& barWatch()
{
    static auto* watch = new BarWatch;
    return *watch;
}

// The times of the events passed within the quiet time before the last.
class RecentEvents {
public:
    void add()
    {
        if (!m_clock.isValid())
            m_clock.start();
        m_times.push_back(m_clock.elapsed());
        forgetOld();
    }
    // The program takes the questions again from now on, after a while in which it took none.
    void unheard()
    {
        if (!m_clock.isValid())
            m_clock.start();
        m_heardFrom = m_clock.elapsed();
    }
    bool settled()
    {
        forgetOld();
        const qint64 now = m_clock.isValid() ? m_clock.elapsed() : 0;
        return held == 0 && std::ssize(m_times) <= kTrickle &&
               (m_heardFrom < 0 || now - m_heardFrom >= kQuietMilliseconds);
    }

    // Of EventsHeldUnsettled, on the main thread.
    int held = 0;

private:
    void forgetOld()
    {
        const qint64 now = m_clock.isValid() ? m_clock.elapsed() : 0;
        while (!m_times.empty() && m_times.front() < now - kQuietMilliseconds)
            m_times.pop_front();
    }

    QElapsedTimer m_clock;
    std::deque<qint64> m_times;
    // Since when the program has taken the questions as they came, where it was held before.
    qint64 m_heardFrom = -1;
};
RecentEvents g_recent;

// A screen reader reads the events that came in a flood long after they were sent, and asks the program of each
// control that it reads: its questions, which reach the toolkit's bridge to the tools on the main thread, count as
// events too, so that the flood is over only once the reader has stopped asking.
// A filter of the application's events, of which one is made and installed when first asked for.
template <class Filter>
void filterTheApplication()
{
    static auto* filter = [] {
        auto* made = new Filter;
        qApp->installEventFilter(made);
        return made;
    }();
    (void)filter;
}

class Questions : public QObject {
public:
    static void watch() { filterTheApplication<Questions>(); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall && receiver->inherits("QDBusVirtualObject"))
            g_recent.add();
        return false;
    }
};

// Marks the focus told as read once the events have died down, unless another was told meanwhile. Events that go on
// coming past the time that a reader takes to catch up with a window's opening, as the progress of a long job, are no
// flood that it is still behind: by then the focus counts as read. A reader catches up only while the program takes
// its questions, so the time that the program was held counts for none of that.
struct FocusRead {
    quint64 count = 0;
    QElapsedTimer since;
    qint64 held = 0;
    accessibility::HeldLooks looks;
};
void watchFocusRead(FocusRead watch)
{
    constexpr int kLookMilliseconds = 50;
    constexpr int kLongestBehindMilliseconds = 2000;
    QTimer::singleShot(kLookMilliseconds, qApp, [watch]() mutable {
        if (g_told.count != watch.count)
            return;
        watch.held += watch.looks.held();
        if (g_recent.settled() || watch.since.elapsed() - watch.held >= kLongestBehindMilliseconds)
            g_told.read = true;
        else
            watchFocusRead(watch);
    });
}

void pass(QAccessibleEvent* event)
{
    g_recent.add();
    if (event->type() == QAccessible::Focus) {
        g_told = {event->object(), QApplication::focusWidget(), event->child(), g_told.count + 1, true};
        QTimer::singleShot(0, qApp, [count = g_told.count] {
            if (g_told.count == count)
                g_told.thisTurn = false;
        });
        FocusRead watch{.count = g_told.count};
        watch.since.start();
        watch.looks.start();
        watchFocusRead(watch);
    }
    if (g_next)
        return g_next(event);
    // With no handler installed the toolkit hands the event to its bridge.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(gate);
}

// An item of a menu, a menu, the menu bar or anything in a pop-up window, as a combo box's list.
bool belongsToMenus(QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return true;
    if (qobject_cast<QMenuBar*>(widget))
        return true;
    const QWidget* window = widget->window();
    return window && window->windowType() == Qt::Popup;
}

void tellHeldItem()
{
    const HeldItem held = std::exchange(g_held, {});
    if (held.list && held.list->isVisible()) {
        QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(held.list.data());
        if (QAccessibleInterface* current = rows ? rows->focusChild() : nullptr) {
            QAccessibleEvent focus(current, QAccessible::Focus);
            pass(&focus);
        }
        return;
    }
    if (!held.menu || !held.menu->isVisible())
        return;
    QAccessibleEvent focus(held.menu.data(), QAccessible::Focus);
    focus.setChild(held.child);
    pass(&focus);
}

// The menu by its name, before its first item; and the item that it opened on, as one that the keys open on its first
// item, which the toolkit told before the menu.
void tellOpened(QMenu& menu)
{
    g_opening = &menu;
    g_held = {};
    QTimer::singleShot(0, &menu, [] { g_opening = nullptr; });
    QAccessibleEvent focus(&menu, QAccessible::Focus);
    pass(&focus);
    if (QAction* current = menu.activeAction()) {
        g_held = {&menu, int(menu.actions().indexOf(current))};
        QTimer::singleShot(kItemAfterMenuMilliseconds, &menu, tellHeldItem);
    }
}

// A pop-up menu of its own, as a field's or a list's, that closes without a choice gives the keys back to the control
// that had them, of which the toolkit tells nothing: a screen reader would go on reading the menu as where the keys
// are, and say nothing of the caret that then moves in the field. Looked at once the event loop turns; a choice tells
// for itself where the keys go, and so does the toolkit when it gives the focus back to another control.
void tellKeysBack(QMenu& menu)
{
    struct Closing {
        bool chosen = false;
        QMetaObject::Connection choice;
    };
    auto closing = std::make_shared<Closing>();
    closing->choice = QObject::connect(&menu, &QMenu::triggered, &menu, [closing] { closing->chosen = true; });
    QTimer::singleShot(0, qApp, [closing, keys = QPointer<QWidget>(QApplication::focusWidget())] {
        QObject::disconnect(closing->choice);
        if (!closing->chosen && keys && !QApplication::activePopupWidget() && QApplication::focusWidget() == keys &&
            g_told.focus.data() != keys.data())
            tellWhereTheKeysAre();
    });
}

// A submenu closed by Left leaves the keys on the item that opened it, of which the toolkit tells nothing. Looked at
// once the event loop turns, when a choice or Escape that closes all the menus has closed the holder too. The menus of
// the menu bar leave the keys to the bar, whose watch tells where they are once it lets them go.
void tellClosed(QMenu& menu)
{
    if (qobject_cast<QMenuBar*>(menu.parentWidget()))
        return;
    if (!qobject_cast<QMenu*>(menu.parentWidget()))
        return tellKeysBack(menu);
    QTimer::singleShot(
        0, &menu, [submenu = &menu, holder = QPointer<QMenu>(qobject_cast<QMenu*>(menu.parentWidget()))] {
            QAction* opener = holder && QApplication::activePopupWidget() == holder ? holder->activeAction() : nullptr;
            if (!opener || opener->menu() != submenu)
                return;
            QAccessibleEvent focus(holder.data(), QAccessible::Focus);
            focus.setChild(int(holder->actions().indexOf(opener)));
            pass(&focus);
        });
}

// The list of a pop-up, as a combo box's, that takes the focus as it opens, after the toolkit told its current row,
// which a screen reader would skip for the list; null for any other focus.
QAbstractItemView* openedList(const QAccessibleEvent& event)
{
    auto* widget = qobject_cast<QWidget*>(event.object());
    auto* list = qobject_cast<QAbstractItemView*>(widget);
    if (!list && widget)
        if (auto* holder = qobject_cast<QAbstractItemView*>(widget->parentWidget());
            holder && holder->viewport() == widget)
            list = holder;
    if (!list || event.child() >= 0 || !list->currentIndex().isValid())
        return nullptr;
    const QWidget* window = list->window();
    return window && window->windowType() == Qt::Popup ? list : nullptr;
}

// A control whose handler of its focus gives the keys on to another, as an empty list offers its search field, is
// told by the toolkit only once that handler has run, so after the control that has the keys: a screen reader then
// took the keys for the first one's. Such a late focus is not told; the control with the keys was told already.
bool keysMovedOnFrom(const QAccessibleEvent& event)
{
    auto* widget = qobject_cast<QWidget*>(event.object());
    const QWidget* keys = QApplication::focusWidget();
    return widget && event.child() < 0 && keys && keys != widget && widget->isVisible() && !widget->hasFocus() &&
           keys->window() == widget->window() && !widget->isAncestorOf(keys);
}

// Returns false where the focus is not told.
bool tellFocus(QAccessibleEvent& event)
{
    if (QApplication::activePopupWidget() && !belongsToMenus(event.object()))
        return false;
    if (keysMovedOnFrom(event))
        return false;
    auto* menu = qobject_cast<QMenu*>(event.object());
    if (menu && menu == g_opening && event.child() >= 0) {
        g_held = {menu, event.child()};
        QTimer::singleShot(kItemAfterMenuMilliseconds, menu, tellHeldItem);
        return false;
    }
    g_held = {};
    barWatch().watch(qobject_cast<QMenuBar*>(event.object()));
    if (QAbstractItemView* list = openedList(event)) {
        g_held = {.list = list};
        QTimer::singleShot(kItemAfterMenuMilliseconds, list, tellHeldItem);
    }
    return true;
}

// The control that has the keys, or its part that has the focus, as a list's row.
void tellWhereTheKeysAre()
{
    QWidget* focus = QApplication::focusWidget();
    QAccessibleInterface* control = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
    QAccessibleInterface* part = control ? control->focusChild() : nullptr;
    if (QAccessibleInterface* told = part ? part : control) {
        QAccessibleEvent back(told, QAccessible::Focus);
        pass(&back);
    }
}

// A control that has the keys and takes another name, as the page that a link shows or the module that a key switches
// to, says nothing of it to a screen reader, which does not tell a new name of what it is on (the toolkit's bridge
// sends it the control in place of the name): the new name is told after the events of this turn. Not where the
// focus comes to it in the same turn, which tells the new name itself, nor before the events since its focus have
// died down, as the button of a window that has just opened and whose job ends at once: a reader that has not yet
// come to that focus reads it with the new name, which a notification would tell once more. Nor where the window
// tells of the change itself once it has been read, as a page that a key turns to. A button that takes another
// caption is renamed twice in a turn, by its text and by its own name; the new name is told once.
void tellRenamedFocus(const QAccessibleEvent& event)
{
    static QPointer<QWidget> waiting;
    auto* control = qobject_cast<QWidget*>(event.object());
    if (!control || event.child() >= 0 || control != QApplication::focusWidget() || control != g_told.focus ||
        g_told.child >= 0 || g_told.thisTurn || !g_told.read || !control->isActiveWindow() || control == waiting)
        return;
    waiting = control;
    QTimer::singleShot(0, control, [control, count = g_told.count] {
        waiting = nullptr;
        if (g_told.count != count || control != QApplication::focusWidget() ||
            accessibility::announcementWaits(control))
            return;
        if (QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(control))
            accessibility::announce(control, reader->text(QAccessible::Name));
    });
}

// As the bridge tells a change of state: the state's name, whether it is on, and the node, from this application.
void tellExpanded(QAccessibleInterface* node)
{
    namespace bridge = accessibility::bridge;
    QDBusConnection bus(bridge::connectionName());
    if (!node || !bus.isConnected())
        return;
    const QString path = bridge::pathOf(node);
    QDBusMessage signal = QDBusMessage::createSignal(path, QString::fromLatin1(kObjectEvents), "StateChanged");
    signal.setArguments({QStringLiteral("expanded"), int(node->state().expanded), 0,
                         QVariant::fromValue(QDBusVariant(bridge::reference(bus, path))),
                         bridge::reference(bus, bridge::pathOf(QAccessible::queryAccessibleInterface(qApp)))});
    bus.send(signal);
}

// As the bridge tells that a window lost the keys.
void tellDeactivated(QWidget& window)
{
    namespace bridge = accessibility::bridge;
    QDBusConnection bus(bridge::connectionName());
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&window);
    if (!node || !bus.isConnected())
        return;
    const QString path = bridge::pathOf(node);
    const QVariant application = bridge::reference(bus, bridge::pathOf(QAccessible::queryAccessibleInterface(qApp)));
    QDBusMessage lost = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Window"), "Deactivate");
    lost.setArguments({QString(), 0, 0, QVariant::fromValue(QDBusVariant(node->text(QAccessible::Name))), application});
    bus.send(lost);
    QDBusMessage state = QDBusMessage::createSignal(path, QString::fromLatin1(kObjectEvents), "StateChanged");
    state.setArguments(
        {QStringLiteral("active"), 0, 0, QVariant::fromValue(QDBusVariant(bridge::reference(bus, path))), application});
    bus.send(state);
}

// The control that holds the keys for the field: the field itself, a part inside it, or a control around it that
// keeps them for it, as a combo box that the user types into does for its field; null while the keys are elsewhere,
// or on the window itself, which holds them a moment while a page that goes takes the focused field with it.
QWidget* keysOf(const QWidget& field)
{
    QWidget* keys = QApplication::focusWidget();
    if (keys && (keys == &field || field.isAncestorOf(keys) || (!keys->isWindow() && keys->isAncestorOf(&field))))
        return keys;
    return nullptr;
}

// A caret moves in a field that has not the keys, as when a record's fields are filled or a page is built, and a
// screen reader with a long queue reads that event only once the field has taken the keys: it takes the caret for
// the news of the focus, says only the text at it, and when the focus itself comes, has nothing left to say. So the
// caret of a field is told only while the field has the keys and a focus was told with the keys there, not between
// the field taking the keys and its focus being told. Its selection likewise: a field that Tab leaves lets its
// selection go once the keys have gone on, which a reader would tell as "Text unselected" before the next field's
// name, and one that Tab comes to selects its text before its focus is told, which the focus tells anyway.
bool caretIsTold(const QAccessibleEvent& event)
{
    const auto* field = qobject_cast<const QWidget*>(event.object());
    if (!field)
        return true;
    const QWidget* keys = keysOf(*field);
    return keys && keys == g_told.keys;
}

// A control out of sight, as a field of a module that is not shown, of a page not turned to or of a window still
// being made, tells the tools nothing of how it changes: a screen reader asks the program about each event that it is
// sent before it gets to the keys typed meanwhile, and the thousands of a layout made anew in every module held them
// back for seconds, where nothing of them can be read. That a control goes out of sight is told. A reader keeps the
// name, the description and the states of what it has met, so a control that went out of sight and changed meanwhile
// tells them anew when it comes back into sight; one never in sight is read as it is when it comes.
bool isChange(QAccessible::Event type)
{
    switch (type) {
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
    case QAccessible::StateChanged:
    case QAccessible::ValueChanged:
    case QAccessible::Selection:
    case QAccessible::SelectionAdd:
    case QAccessible::SelectionRemove:
    case QAccessible::SelectionWithin:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
    case QAccessible::TextAttributeChanged:
    case QAccessible::TextColumnChanged: return true;
    default: return false;
    }
}

// Set on a control once it has gone out of sight, told or with its window.
constexpr char kWentOutOfSight[] = "kalvoraWentOutOfSight";

// A control that went out of sight and changed since, and what of it a reader keeps that changed: its name, which a
// new value or text may give too, its description and its states. Only that is told anew as it comes back, where all
// of it was, six events for a control whose name alone was set again while a window took another arrangement.
struct ChangedUnseen {
    QPointer<QWidget> control;
    bool name = false;
    bool description = false;
    QAccessible::State states;

    void note(const QAccessibleEvent& event)
    {
        switch (event.type()) {
        case QAccessible::DescriptionChanged: description = true; return;
        case QAccessible::StateChanged: {
            const QAccessible::State changed = static_cast<const QAccessibleStateChangeEvent&>(event).changedStates();
            states.disabled = states.disabled || changed.disabled;
            states.checked = states.checked || changed.checked;
            states.selected = states.selected || changed.selected;
            states.expanded = states.expanded || changed.expanded || changed.collapsed;
            return;
        }
        case QAccessible::Selection:
        case QAccessible::SelectionAdd:
        case QAccessible::SelectionRemove:
        case QAccessible::SelectionWithin: states.selected = true; return;
        default: name = true;
        }
    }
};
std::vector<ChangedUnseen> g_changedUnseen;

bool changesUnseen(const QAccessibleEvent& event)
{
    auto* control = qobject_cast<QWidget*>(event.object());
    if (!control || !isChange(event.type()) || control->isVisible())
        return false;
    // A notification is never shown on the screen: it is read as it is told.
    if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(control);
        node && node->role() == QAccessible::Notification)
        return false;
    if (!control->property(kWentOutOfSight).toBool())
        return true;
    auto noted =
        std::ranges::find_if(g_changedUnseen, [&](const ChangedUnseen& each) { return each.control == control; });
    if (noted == g_changedUnseen.end())
        noted = g_changedUnseen.insert(g_changedUnseen.end(), {control});
    noted->note(event);
    return true;
}

void tellAnew(const ChangedUnseen& changed)
{
    QWidget& control = *changed.control;
    if (changed.name) {
        QAccessibleEvent named(&control, QAccessible::NameChanged);
        pass(&named);
    }
    if (changed.description) {
        QAccessibleEvent described(&control, QAccessible::DescriptionChanged);
        pass(&described);
    }
    // The bridge tells only the first state that an event names.
    QAccessible::State disabled, checked, selected, expanded;
    disabled.disabled = checked.checked = selected.selected = expanded.expanded = true;
    const std::pair<bool, QAccessible::State> states[] = {{changed.states.disabled, disabled},
                                                          {changed.states.checked, checked},
                                                          {changed.states.selected, selected},
                                                          {changed.states.expanded, expanded}};
    for (const auto& [isChanged, state] : states) {
        if (!isChanged)
            continue;
        QAccessibleStateChangeEvent event(&control, state);
        pass(&event);
    }
}

void cameIntoSight(QWidget& shown)
{
    std::erase_if(g_changedUnseen, [&](const ChangedUnseen& changed) {
        QWidget* control = changed.control;
        if (!control)
            return true;
        if (!control->isVisible() || (control != &shown && !shown.isAncestorOf(control)))
            return false;
        tellAnew(changed);
        return true;
    });
}

// A window that hides or shows, as the main window does while it takes another arrangement, tells that of itself; the
// toolkit tells it of each control inside as well, some hundreds, which a screen reader reads one by one before it
// gets to the keys typed meanwhile. A control that goes out of sight with its window is left untold, and tells
// nothing as it comes back with the window, which leaves it as it was told; one that its window showed and did not
// hide, or that it no longer shows, tells that it is shown or hidden as the window shows. The toolkit shows or hides
// the controls of a window while the window itself is not shown on the screen. Not in a menu, a pop-up list or a tip,
// which hold few controls and whose every opening a reader follows.
constexpr char kHiddenWithItsWindow[] = "kalvoraHiddenWithItsWindow";

bool withItsWindow(const QWidget& control)
{
    const QWidget& window = *control.window();
    if (&window == &control || window.windowType() == Qt::Popup || window.windowType() == Qt::ToolTip)
        return false;
    const QWindow* shown = window.windowHandle();
    return !shown || !shown->isVisible();
}

bool hiddenWithItsWindow(QWidget& control)
{
    if (!withItsWindow(control))
        return false;
    control.setProperty(kHiddenWithItsWindow, true);
    return true;
}

bool shownWithItsWindow(QWidget& control)
{
    if (!control.property(kHiddenWithItsWindow).toBool())
        return false;
    control.setProperty(kHiddenWithItsWindow, QVariant());
    return withItsWindow(control);
}

// As the window shows, after its controls: those that went out of sight with it and stay hidden tell it now.
void tellHiddenSinceWindowWent(QWidget& window)
{
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (control->window() != &window || !control->property(kHiddenWithItsWindow).toBool())
            continue;
        control->setProperty(kHiddenWithItsWindow, QVariant());
        if (!control->isVisible()) {
            QAccessibleEvent hidden(control, QAccessible::ObjectHide);
            pass(&hidden);
        }
    }
}

// A canvas offered to the tools only while shown, as an overlay of layout mode, goes out of their tree as it hides and
// comes into it as it shows: neither is told, as the tools find it among its parent's children or do not. What of it
// changed while it was hidden is told as it comes back into sight, as for any control.
bool leavesTheToolsWhileHidden(const QWidget* widget)
{
    QAccessibleInterface* node = widget ? QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget)) : nullptr;
    return node && !accessibility::isOfferedWhileHidden(*node);
}

// A text that changes tells what changed as the tools are told a text: no longer than the bound of told_text.h. A
// password field tells what is typed into it as it shows it: one mark for each letter, where the toolkit tells the
// letters themselves, which a screen reader would speak aloud; one that shows nothing tells nothing of it.
bool toldRetold(QAccessibleEvent& event)
{
    const auto type = event.type();
    if (type != QAccessible::TextInserted && type != QAccessible::TextRemoved && type != QAccessible::TextUpdated)
        return false;
    const auto* field = qobject_cast<const QLineEdit*>(event.object());
    const bool masks = field && field->echoMode() != QLineEdit::Normal;
    if (masks && field->echoMode() == QLineEdit::NoEcho)
        return true;
    const QChar mark =
        masks ? QChar(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field)) : QChar();
    bool changed = masks;
    const auto told = [&](const QString& text) {
        QString retold = masks ? QString(text.size(), mark) : accessibility::toldText(text);
        changed = changed || retold.size() != text.size();
        return retold;
    };
    if (type == QAccessible::TextInserted) {
        const auto& inserted = static_cast<const QAccessibleTextInsertEvent&>(event);
        QAccessibleTextInsertEvent retold(event.object(), inserted.changePosition(), told(inserted.textInserted()));
        if (changed)
            pass(&retold);
    } else if (type == QAccessible::TextRemoved) {
        const auto& removed = static_cast<const QAccessibleTextRemoveEvent&>(event);
        QAccessibleTextRemoveEvent retold(event.object(), removed.changePosition(), told(removed.textRemoved()));
        if (changed)
            pass(&retold);
    } else {
        const auto& updated = static_cast<const QAccessibleTextUpdateEvent&>(event);
        QAccessibleTextUpdateEvent retold(event.object(), updated.changePosition(), told(updated.textRemoved()),
                                          told(updated.textInserted()));
        if (changed)
            pass(&retold);
    }
    return changed;
}

void gate(QAccessibleEvent* event)
{
    if (changesUnseen(*event) || toldRetold(*event))
        return;
    switch (event->type()) {
    case QAccessible::ObjectShow: {
        auto* shown = qobject_cast<QWidget*>(event->object());
        // What changed is told before the control shows, where a reader reads what it has kept of it.
        if (shown && shown->isVisible())
            cameIntoSight(*shown);
        if (leavesTheToolsWhileHidden(shown))
            return;
        if (shown && shown->isWindow())
            tellHiddenSinceWindowWent(*shown);
        if (!shown || !shownWithItsWindow(*shown)) {
            pass(event);
            if (auto* list = dynamic_cast<ListAccessible*>(event->accessibleInterface()))
                list->tellCellsShown();
        }
        return;
    }
    case QAccessible::ObjectHide: {
        auto* hidden = qobject_cast<QWidget*>(event->object());
        if (leavesTheToolsWhileHidden(hidden)) {
            hidden->setProperty(kWentOutOfSight, true);
            return;
        }
        if (!hidden || !hiddenWithItsWindow(*hidden))
            pass(event);
        if (hidden && !hidden->property(kWentOutOfSight).toBool())
            hidden->setProperty(kWentOutOfSight, true);
        return;
    }
    case QAccessible::Focus:
        if (tellFocus(*event))
            pass(event);
        return;
    case QAccessible::PopupMenuStart:
        pass(event);
        if (auto* menu = qobject_cast<QMenu*>(event->object()))
            tellOpened(*menu);
        return;
    case QAccessible::PopupMenuEnd:
        pass(event);
        if (auto* menu = qobject_cast<QMenu*>(event->object()))
            tellClosed(*menu);
        return;
    case QAccessible::StateChanged: {
        pass(event);
        const QAccessible::State changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
        if (changed.expanded || changed.collapsed)
            tellExpanded(event->accessibleInterface());
        return;
    }
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
        if (caretIsTold(*event))
            pass(event);
        return;
    case QAccessible::NameChanged:
        pass(event);
        tellRenamedFocus(*event);
        return;
    case QAccessible::TextUpdated:
        if (!accessibility::tellPaintedTextChange(*static_cast<QAccessibleTextUpdateEvent*>(event)))
            pass(event);
        return;
    default: pass(event);
    }
}

// Keeps from the toolkit's bridge, whose filter of the application's events comes after this one, the loss of the keys
// of a window that hides to show again at once.
class KeptActive : public QObject {
    static constexpr int kKeysBackMilliseconds = 1000;

public:
    static KeptActive& instance()
    {
        static auto* kept = new KeptActive;
        return *kept;
    }
    void keep(QWidget* window)
    {
        // Ahead of every filter installed before, the bridge's among them.
        qApp->removeEventFilter(this);
        qApp->installEventFilter(this);
        m_window = window;
        ++m_generation;
    }
    // Once the window has shown again and the events of that have come, a loss of the keys is told as ever. Where the
    // desktop has not given the window the keys back a moment later, the tools are told that it lost them.
    void release()
    {
        QTimer::singleShot(0, this, [this, generation = m_generation] {
            if (generation != m_generation)
                return;
            QTimer::singleShot(kKeysBackMilliseconds, this, [window = m_window] {
                if (window && QApplication::activeWindow() != window)
                    tellDeactivated(*window);
            });
            m_window = nullptr;
        });
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        return event->type() == QEvent::WindowDeactivate && event->spontaneous() && m_window &&
               receiver == m_window.data();
    }

private:
    QPointer<QWidget> m_window;
    quint64 m_generation = 0;
};

// A pane squeezed to nothing by its divider, or opened again, is neither hidden nor shown, and its toolkit tells the
// tools nothing of it: a list inside, which offers them no cells while it cannot be seen, would stay out of sight to
// them once the pane opened. The lists inside tell that they go out of sight and come into it, as a list does that a
// view hides or shows.
class Squeezes : public QObject {
public:
    static void watch() { filterTheApplication<Squeezes>(); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::Resize || !QAccessible::isActive())
            return false;
        const auto* resized = static_cast<QResizeEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget || widget->isWindow() || !widget->isVisible() ||
            resized->oldSize().isEmpty() == resized->size().isEmpty() || !resized->oldSize().isValid())
            return false;
        // Once the event has come, as the widget has its new size.
        QTimer::singleShot(0, widget, [widget, opened = !resized->size().isEmpty()] { tell(*widget, opened); });
        return false;
    }

private:
    static void tell(QWidget& resized, bool opened)
    {
        QList<QWidget*> inside = resized.findChildren<QWidget*>();
        inside.prepend(&resized);
        for (QWidget* widget : inside) {
            auto* list = dynamic_cast<ListAccessible*>(QAccessible::queryAccessibleInterface(widget));
            if (!list || list->object() != widget || !widget->isVisible() || list->isOutOfSight() == opened)
                continue;
            QAccessibleEvent sight(widget, opened ? QAccessible::ObjectShow : QAccessible::ObjectHide);
            QAccessible::updateAccessibility(&sight);
        }
    }
};

} // namespace

accessibility::WindowComesBack::WindowComesBack(DesktopControl& window)
{
    KeptActive::instance().keep(window.widget()->window());
}

accessibility::WindowComesBack::~WindowComesBack()
{
    KeptActive::instance().release();
}

accessibility::EventsHeldUnsettled::EventsHeldUnsettled()
{
    ++g_recent.held;
}

accessibility::EventsHeldUnsettled::~EventsHeldUnsettled()
{
    --g_recent.held;
}

bool accessibility::eventsHaveSettled()
{
    Questions::watch();
    return g_recent.settled();
}

qint64 accessibility::HeldLooks::held()
{
    if (!m_sinceLook.isValid()) {
        m_sinceLook.start();
        return 0;
    }
    const qint64 sinceLast = m_sinceLook.restart();
    if (sinceLast <= kHeldMilliseconds)
        return 0;
    g_recent.unheard();
    return sinceLast;
}

void accessibility::installEventGate()
{
    Squeezes::watch();
    if (const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(gate); previous != gate)
        g_next = previous;
}
