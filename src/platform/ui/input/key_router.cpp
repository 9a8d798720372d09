#include "platform/ui/input/key_router.h"

#include "platform/ui/app/application.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/window_splitter.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse_router.h"
#include "platform/ui/menus/menu_dispatch.h"

#include <QtWidgets>

#include <deque>

namespace {

struct HeldKey {
    int qtKey = 0;
    // Set only if the press has raised KeyDown: a window gets no KeyUp for a key that ended a dialog or a menu.
    WeakRef<DesktopWindow> window;
    QString text;
    Qt::KeyboardModifiers modifiers;
    // Where the press went, nowhere for a dialog or a menu. A key that answers a message box ends there: its repeats,
    // which go on after the box has closed, are not the window's behind it, which would act on them.
    WeakRef<DesktopWindow> pressedIn;
};

std::map<quint32, HeldKey> g_heldKeys;

// The last key let go in a window other than the one its press went to, and when. The window system repeats a held
// key as a release and a press of the same time, which Qt marks as a repeat only when the press has come in with the
// release; otherwise they arrive as a key let go and pressed again.
struct SpentKey {
    quint32 identity = 0;
    quint64 time = 0;
};
SpentKey g_spentKey;
// The last key let go anywhere, and when: a press of the same time is its repeat, even where Qt has not marked it so.
SpentKey g_releasedKey;
bool g_tabbing = false;
// While Tab or Shift+Tab is handled: where the focus goes meanwhile, the keys have moved it.
bool g_movingAmongFields = false;

// Control with Tab turns a window's tabs, and Alt with Tab belongs to the window manager.
bool movesAmongFields(int qtKey, Qt::KeyboardModifiers modifiers)
{
    return (qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab) &&
           !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// The key code may change between press and release, when Shift is let go first.
quint32 identityOf(const QKeyEvent& event)
{
    return event.nativeScanCode() ? event.nativeScanCode() : quint32(event.key());
}

// Only a key from the keyboard has the time of the window system. A screen reader hears each key before the program:
// the bridge to the assistive tools holds it and sends it on with its scan code but without a time, which the watch of
// the keys ahead of the bridge gives back; a key without one is never a repeat, and a press after a release that went
// to a menu is a press of its own.
bool isRepeatOfSpentKey(const QKeyEvent& event)
{
    const bool isRepeat = event.nativeScanCode() && event.timestamp() && identityOf(event) == g_spentKey.identity &&
                          event.timestamp() == g_spentKey.time;
    g_spentKey = {};
    return isRepeat;
}

bool isRepeatOfReleasedKey(const QKeyEvent& event)
{
    const bool isRepeat = event.nativeScanCode() && event.timestamp() && identityOf(event) == g_releasedKey.identity &&
                          event.timestamp() == g_releasedKey.time;
    g_releasedKey = {};
    return isRepeat;
}

std::vector<Ref<DesktopControl>> focusChain(DesktopWindow& window)
{
    const auto holder = window.Focus();
    return holder ? holder->withAncestors() : window.withAncestors();
}

Ref<DesktopButton> findButton(const DesktopControl& parent, bool (DesktopButton::*hasRole)() const)
{
    for (DesktopControl* child : parent.children()) {
        if (!child->isShown() || !child->isUsable())
            continue;
        if (auto* button = dynamic_cast<DesktopButton*>(child); button && (button->*hasRole)())
            return refTo(button);
        if (auto button = findButton(*child, hasRole))
            return button;
    }
    return {};
}

void pressButtonFor(const DesktopWindow& window, const QString& key)
{
    if (key != Keys::Escape && !Keys::isReturnOrEnter(key))
        return;
    if (const auto button = findButton(window, key == Keys::Escape ? &DesktopButton::Cancel : &DesktopButton::Default))
        button->deliver([&] { button->Press(); });
}

// Every window has the application's menu, whose Quit no window hides and no control takes: Ctrl+Q quits also where
// the window's own bar offers no Quit.
bool runQuitOfTheApplicationsMenu(const QKeyEvent& event)
{
    if (event.keyCombination() != QKeyCombination(Qt::ControlModifier, Qt::Key_Q))
        return false;
    if (DesktopApplication* application = DesktopApplication::current())
        application->Quit();
    return true;
}

// A document window without a menu bar of its own still has the application's File > Close, which carries the
// desktop's key for closing a window, as its close button does.
bool runCloseOfTheApplicationsMenu(DesktopWindow& window, const QKeyEvent& event)
{
    if (window.MenuBar() || event.keyCombination() != QKeyCombination(Qt::ControlModifier, Qt::Key_W) ||
        !window.hasCloseButton() || window.Type() != DesktopWindow::Types::Document)
        return false;
    window.deliver([&] { window.Close(); });
    return true;
}

// For the keyboard's menu key, Menu or Shift+F10, the modifiers that the menu is built with; the Shift of Shift+F10
// belongs to the key, so that it opens the menu of a plain contextual click.
std::optional<Qt::KeyboardModifiers> menuKeyModifiers(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() == Qt::Key_Menu)
        return modifiers;
    if (event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)
        return Qt::NoModifier;
    return std::nullopt;
}

// F8, the desktop's key for the dividers between a window's panes, which stand in no Tab round; Shift+F8 goes back.
bool focusesTheNextDivider(DesktopWindow& window, const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() != Qt::Key_F8 || (modifiers & ~Qt::ShiftModifier))
        return false;
    return DesktopWindowSplitter::focusNextIn(window, modifiers & Qt::ShiftModifier);
}

// The part of the control that its parents leave uncovered, in the window's content area.
QRect visiblePart(const DesktopControl& control)
{
    const auto area = [](const DesktopControl& each) { return QRect(each.originInWindow(), each.Bounds().size()); };
    QRect seen = area(control);
    for (const auto& enclosing : control.withAncestors())
        if (!enclosing.as<DesktopWindow>())
            seen &= area(*enclosing);
    return seen;
}

// The menu of the focused control, in the middle of what can be seen of the part it is for, such as a list's current
// row, or else of the control. A control of which nothing can be seen, such as the tree of a pane that was closed, has
// the focus only in name: the menu is that of what lies under the pointer, as without a focused control.
void showKeyboardMenu(DesktopWindow& window)
{
    const auto control = window.contextualMenuControl();
    if (const QRect seen = control ? visiblePart(*control) : QRect(); !seen.isEmpty()) {
        const QRect part = control->keyboardMenuArea().translated(control->originInWindow()) & seen;
        return MouseRouter::showContextualMenu(window, control->withAncestors(),
                                               (part.isEmpty() ? seen : part).center());
    }
    const QRect content({}, window.Bounds().size());
    const QPoint pointer(window.MouseX(), window.MouseY());
    MouseRouter::showContextualMenuAt(window, content.contains(pointer) ? pointer : content.center());
}

// Alt with a character is the access key of a menu title, which the window's bar has had before the key reaches a
// control: no widget may type it, whether or not the bar has that title. AltGr types: it arrives as the group switch,
// or as Control with Alt.
bool isAccessKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    return (modifiers & Qt::AltModifier) && !(modifiers & (Qt::ControlModifier | Qt::GroupSwitchModifier)) &&
           !event.text().isEmpty() && event.text().front().isPrint();
}

// A key held down repeats where a repeat moves or types: the arrows, the page keys, Home, End and Tab everywhere, and
// in a control that takes text the characters, spaces among them, and the keys that rub them out. Every other key acts
// once for each press, however long it is held: Space on a list's tick or on a toggle, Return on a button or in a
// search, Escape, "-" or Delete that take out a row, the function keys and the keys of the menus, which would act
// again at each repeat, ticking and clearing, opening and closing, taking out the rows that follow.
bool repeatsIn(bool takesText, const QKeyEvent& event)
{
    static const std::set<int> moving = {Qt::Key_Left,     Qt::Key_Right, Qt::Key_Up,  Qt::Key_Down, Qt::Key_PageUp,
                                         Qt::Key_PageDown, Qt::Key_Home,  Qt::Key_End, Qt::Key_Tab,  Qt::Key_Backtab};
    if (moving.contains(event.key()))
        return true;
    constexpr auto kShortcutModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const bool types = (!event.text().isEmpty() && event.text().front().isPrint()) ||
                       event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete;
    return takesText && types && !(event.modifiers() & kShortcutModifiers);
}

bool isInput(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::MouseButtonPress ||
           type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
}

bool giveToWidget(QWindow& native, QKeyEvent& event, bool isTab)
{
    const ScopedValue tabbing(g_tabbing, isTab);
    static_cast<QObject&>(native).event(&event);
    return event.isAccepted();
}

// The toolkit's bridge to the assistive tools holds each key from the keyboard until a screen reader has heard it, and
// on the reader's answer, which comes as an event for the bridge's own object, sends it on, or drops it where the
// reader took it for itself; it holds no click. A click right after typing acted before the last letters came, as
// Encrypt with half the key in its field, or moved the keys to another field, which the letters still held then
// reached. This watch numbers the keys from the keyboard as the application delivers them, before any filter: the
// bridge's filter puts itself ahead of every other each time a tool starts or stops listening. A key that has not
// reached the router once its delivery is over is held by the bridge. A click waits until each key held from before it
// has come, or the bridge's answer for it has gone by without it; what the user does after the click waits behind it.
class KeysBeforeClicks : public QObject {
public:
    static KeysBeforeClicks& instance()
    {
        static auto* watch = new KeysBeforeClicks(qApp);
        return *watch;
    }

    quint64 keyComes(const QKeyEvent& key)
    {
        m_keys.push_back({.number = ++m_numbered, .type = key.type(), .qtKey = key.key(), .time = key.timestamp()});
        m_delivering.push_back(m_numbered);
        return m_numbered;
    }

    void keyDelivered(quint64 number)
    {
        m_delivering.pop_back();
        if (const auto key = find(number); key != m_keys.end()) {
            key->held = true;
            key->heldSince.start();
        }
    }

    // A key that reaches the router: the one being delivered, or one that the bridge sends on, which has lost the
    // window system's time, by which a held key's repeat, a release and a press of one time, is known. It gets back
    // the time of the key from the keyboard that it stands for. The keys held before it that the reader took for
    // itself never come.
    void keyArrived(QKeyEvent& event)
    {
        if (event.spontaneous()) {
            if (const auto key = m_delivering.empty() ? m_keys.end() : find(m_delivering.back()); key != m_keys.end())
                m_keys.erase(key);
            return;
        }
        if (!event.nativeScanCode() || event.timestamp())
            return;
        const auto sentOn = std::ranges::find_if(
            m_keys, [&](const Key& key) { return key.held && key.type == event.type() && key.qtKey == event.key(); });
        if (sentOn == m_keys.end())
            return;
        // Sent on within an answer: the first answer whose end has not yet been marked, since the bridge posts the key
        // before that mark.
        if (!m_bridge && !m_answers.empty())
            m_bridge = m_answers.front().from;
        event.setTimestamp(sentOn->time);
        const quint64 number = sentOn->number;
        std::erase_if(m_keys, [&](const Key& key) { return key.held && key.number <= number; });
    }

    // Whether an event for this object may be the bridge's answer for a key that it holds.
    bool mayAnswer(const QObject* receiver) const
    {
        return (!m_bridge || m_bridge == receiver) && std::ranges::any_of(m_keys, &Key::held);
    }

    // The bridge answers for the first key that it holds and has not answered for, and sends it on then, or never.
    void answered(const QPointer<QObject>& from)
    {
        Answer answer{from};
        if (m_bridge && from == m_bridge)
            if (const auto key =
                    std::ranges::find_if(m_keys, [](const Key& each) { return each.held && !each.answered; });
                key != m_keys.end()) {
                key->answered = true;
                answer.forKey = key->number;
            }
        m_answers.push_back(answer);
        QCoreApplication::postEvent(this, new QEvent(answerMark()));
    }

    // The answers of the reader and the keys that the bridge sends on come as other events than the user's input, which
    // waits meanwhile: the click itself, and what follows it.
    void clickComes()
    {
        const quint64 number = m_numbered;
        if (!stillHolds(number))
            return;
        QEventLoop waiting;
        QTimer look;
        connect(&look, &QTimer::timeout, &waiting, [&] {
            if (!stillHolds(number))
                waiting.quit();
        });
        look.start(kLookEvery);
        waiting.exec(QEventLoop::ExcludeUserInputEvents);
    }

protected:
    // All that the answer sent on has come: a key that it answered for and that has not come was the reader's.
    void customEvent(QEvent* event) override
    {
        if (event->type() != answerMark() || m_answers.empty())
            return;
        const Answer answer = m_answers.front();
        m_answers.pop_front();
        if (const auto key = find(answer.forKey); key != m_keys.end())
            m_keys.erase(key);
    }

private:
    using QObject::QObject;

    // Where the bridge's answers are not known, as before its first, a key that the reader took for itself is given
    // up after a while; the bridge gives up waiting for the reader long before this.
    static constexpr int kLongestHold = 1000;
    static constexpr int kLookEvery = 5;

    struct Key {
        quint64 number = 0;
        QEvent::Type type = QEvent::None;
        int qtKey = 0;
        quint64 time = 0;
        // Its delivery is over and it has not come.
        bool held = false;
        bool answered = false;
        QElapsedTimer heldSince;
    };
    struct Answer {
        QPointer<QObject> from;
        quint64 forKey = 0;
    };

    static QEvent::Type answerMark()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    std::deque<Key>::iterator find(quint64 number) { return std::ranges::find(m_keys, number, &Key::number); }

    bool stillHolds(quint64 number)
    {
        if (!m_bridge)
            std::erase_if(m_keys, [](const Key& key) { return key.held && key.heldSince.hasExpired(kLongestHold); });
        return std::ranges::any_of(m_keys, [&](const Key& key) { return key.held && key.number <= number; });
    }

    std::deque<Key> m_keys;
    quint64 m_numbered = 0;
    // The keys being delivered, the innermost last.
    std::vector<quint64> m_delivering;
    // The answers that may have sent keys on, as yet unmarked.
    std::deque<Answer> m_answers;
    // The bridge's object, once a key sent on has told it.
    QPointer<QObject> m_bridge;
};

// A key as the window system numbered it.
struct KeyStamp {
    quint32 identity = 0;
    quint64 time = 0;
    bool operator==(const KeyStamp&) const = default;
};

KeyStamp stampOf(const QKeyEvent& event)
{
    return {identityOf(event), event.timestamp()};
}

// The key last handed to the program, which a pop-up that hides meanwhile has taken, as the Return that chose a row
// of a list or an item of a menu.
KeyStamp g_keyInHand;
// The pop-up that hid last, and the key that it took then.
QPointer<QWindow> g_closedPopUp;
KeyStamp g_closingKey;

// Where a key goes that the window system gave a window that has lost the keyboard since: a menu held it until it
// closed as its item was chosen, a window gave it to another as it hid. Keys typed right after the command reach them
// late, the more so while a screen reader hears each key first, and go where the keyboard is now; but the key that
// closed the menu stays there, and one let go there only where it was pressed there. Null where the key stays.
Ref<DesktopWindow> lateKeyTaker(const Ref<DesktopWindow>& window, const QWindow& native, const QKeyEvent& event)
{
    const bool closedPopUp =
        !window && !QApplication::activePopupWidget() && native.type() == Qt::Popup && !native.isVisible();
    if (closedPopUp && event.type() == QEvent::KeyPress && g_closedPopUp == &native && g_closingKey == stampOf(event))
        return nullptr;
    Ref<DesktopWindow> taker = closedPopUp ? DesktopWindow::keyboardWindow() : window;
    if (const auto heir = taker ? taker->keyboardHandedTo() : nullptr)
        taker = heir;
    if (!taker || taker == window || !taker->shell()->windowHandle())
        return nullptr;
    if (closedPopUp && event.type() == QEvent::KeyRelease) {
        const auto held = g_heldKeys.find(identityOf(event));
        if (held == g_heldKeys.end() || held->second.pressedIn.lock() != taker)
            return nullptr;
    }
    return taker;
}

} // namespace

KeyRouter::InTurn::InTurn(QObject* receiver, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (event->spontaneous() && receiver->isWindowType())
            m_key = KeysBeforeClicks::instance().keyComes(*static_cast<QKeyEvent*>(event));
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (event->spontaneous() && receiver->isWindowType())
            KeysBeforeClicks::instance().clickComes();
        break;
    case QEvent::MetaCall:
        if (KeysBeforeClicks::instance().mayAnswer(receiver)) {
            m_mayAnswer = true;
            m_answering = receiver;
        }
        break;
    default: break;
    }
}

KeyRouter::InTurn::~InTurn()
{
    if (m_key)
        KeysBeforeClicks::instance().keyDelivered(m_key);
    else if (m_mayAnswer)
        KeysBeforeClicks::instance().answered(m_answering);
}

KeyRouter::KeyRouter(QObject* parent) : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) { followFocus(now); });
}

QString KeyRouter::textOf(const QKeyEvent& event)
{
    static const QHash<int, QChar> namedKeys = {
        {Qt::Key_Home, Keys::Home},     {Qt::Key_Enter, Keys::Enter},
        {Qt::Key_End, Keys::End},       {Qt::Key_Backspace, Keys::Backspace},
        {Qt::Key_Tab, Keys::Tab},       {Qt::Key_Backtab, Keys::Tab},
        {Qt::Key_PageUp, Keys::PageUp}, {Qt::Key_PageDown, Keys::PageDown},
        {Qt::Key_Return, Keys::Return}, {Qt::Key_Escape, Keys::Escape},
        {Qt::Key_Left, Keys::Left},     {Qt::Key_Right, Keys::Right},
        {Qt::Key_Up, Keys::Up},         {Qt::Key_Down, Keys::Down},
        {Qt::Key_Delete, Keys::Delete},
    };
    if (const auto named = namedKeys.find(event.key()); named != namedKeys.end())
        return *named;
    if ((event.modifiers() & Qt::ControlModifier) && event.key() >= Qt::Key_Space && event.key() < Qt::Key_Escape) {
        const QString letter = QChar(char16_t(event.key()));
        return event.modifiers() & Qt::ShiftModifier ? letter : letter.toLower();
    }
    return event.text();
}

bool KeyRouter::isKeyDown(Qt::Key key)
{
    return std::any_of(g_heldKeys.begin(), g_heldKeys.end(), [key](auto& held) { return held.second.qtKey == key; });
}

bool KeyRouter::isTabbing()
{
    return g_tabbing;
}

FocusCause KeyRouter::focusCause()
{
    return g_tabbing || g_movingAmongFields ? FocusCause::keys : FocusCause::program;
}

void KeyRouter::followFocus(QWidget* widget)
{
    DesktopWindow* window = DesktopWindow::containing(widget);
    DesktopControl* control = DesktopControl::fromWidget(widget);
    // The menu bar only borrows the focus.
    if (!window || (!control && widget != window->shell()))
        return;
    // What the focus's handlers do is no longer the widget's Tab, though it is still the keys'.
    const FocusCause cause = focusCause();
    const ScopedValue tabbing(g_tabbing, false);
    window->noteFocus(control == window ? nullptr : control, cause);
}

bool KeyRouter::eventFilter(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::ApplicationDeactivate && !QApplication::activeWindow())
        g_heldKeys.clear();
    if (isInput(event->type()))
        Keyboard::HeldModifiers::noteInput();
    if (event->type() == QEvent::ShortcutOverride)
        g_keyInHand = stampOf(*static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::Hide && receiver->isWidgetType()) {
        const auto* widget = static_cast<QWidget*>(receiver);
        if (widget->isWindow() && widget->windowType() == Qt::Popup && widget->windowHandle()) {
            g_closedPopUp = widget->windowHandle();
            g_closingKey = g_keyInHand;
        }
    }
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) || !receiver->isWindowType())
        return false;
    auto& keyEvent = *static_cast<QKeyEvent*>(event);
    KeysBeforeClicks::instance().keyArrived(keyEvent);
    if (event->type() == QEvent::KeyPress)
        g_keyInHand = stampOf(keyEvent);
    auto window = QApplication::activePopupWidget() ? nullptr : MouseRouter::windowOf(receiver);
    auto* native = static_cast<QWindow*>(receiver);
    if (const auto taker = lateKeyTaker(window, *native, keyEvent)) {
        window = taker;
        native = taker->shell()->windowHandle();
    }
    if (event->type() == QEvent::KeyRelease) {
        if (!keyEvent.isAutoRepeat() && keyEvent.nativeScanCode())
            g_releasedKey = {identityOf(keyEvent), keyEvent.timestamp()};
        release(window, keyEvent);
        return false;
    }
    const bool repeats = keyEvent.isAutoRepeat() || isRepeatOfReleasedKey(keyEvent);
    if (!keyEvent.isAutoRepeat() && isRepeatOfSpentKey(keyEvent)) {
        g_heldKeys[identityOf(keyEvent)] = {.qtKey = keyEvent.key()};
        return true;
    }
    if (!keyEvent.isAutoRepeat())
        g_heldKeys[identityOf(keyEvent)] = {.qtKey = keyEvent.key(), .pressedIn = window};
    else if (const auto held = g_heldKeys.find(identityOf(keyEvent));
             held != g_heldKeys.end() && held->second.pressedIn.lock() != window)
        return true;
    return window && press(*window, *native, keyEvent, repeats);
}

bool KeyRouter::press(DesktopWindow& window, QWindow& native, QKeyEvent& event, bool repeats)
{
    if (qobject_cast<QMenuBar*>(window.shell()->focusWidget()))
        return false;
    const ScopedValue amongFields(g_movingAmongFields, movesAmongFields(event.key(), event.modifiers()));
    // A screen reader hears each key first, and the bridge to it sends the key on only when it has answered: by then
    // the toolkit may already have seen Ctrl let go. What the handlers ask of the modifiers is what this key came with.
    const Keyboard::HeldModifiers asPressed(event.modifiers(), Keyboard::HeldModifiers::Covers::TheKey);
    const auto holder = window.Focus();
    if (repeats && !repeatsIn(holder && (holder->m_behaviour.takesText || holder->takesRawKey(event)), event))
        return true;
    const QString key = textOf(event);
    // What is typed is seen where it goes; shortcuts and Tab, which moves the focus and shows it, leave the view.
    constexpr auto kShortcutModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (holder && holder->m_behaviour.takesText && !(event.modifiers() & kShortcutModifiers) && key != Keys::Tab &&
        !key.isEmpty())
        window.revealFocusWhenOutOfView();
    if (holder && holder->takesRawKey(event) && !isAccessKey(event)) {
        giveToWidget(native, event, key == Keys::Tab);
        return true;
    }
    if (menus::runShortcut(window, event) || (!event.isAutoRepeat() && runQuitOfTheApplicationsMenu(event)))
        return true;
    if (const auto modifiers = menuKeyModifiers(event)) {
        const Keyboard::HeldModifiers held(*modifiers, Keyboard::HeldModifiers::Covers::TheKey);
        showKeyboardMenu(window);
        return true;
    }
    if (focusesTheNextDivider(window, event))
        return true;
    if (key.isEmpty())
        return false;
    if (!event.isAutoRepeat())
        g_heldKeys[identityOf(event)] = {event.key(), refTo(&window), key, event.modifiers(), refTo(&window)};
    if (!routeKeyDown(window, native, event, key) && !event.isAutoRepeat() &&
        !runCloseOfTheApplicationsMenu(window, event))
        pressButtonFor(window, key);
    return true;
}

bool KeyRouter::routeKeyDown(DesktopWindow& window, QWindow& native, QKeyEvent& event, const QString& key)
{
    const bool withControl = event.modifiers() & Qt::ControlModifier;
    const bool isTab = key == Keys::Tab;
    // These are for a container with tabs, but lists and combo boxes would take them as the plain keys.
    const bool turnsPage = withControl && (key == Keys::PageUp || key == Keys::PageDown);
    const auto chain = focusChain(window);
    for (const auto& control : chain) {
        const bool isFocused = control == chain.front();
        const bool isShortcut = (turnsPage || (withControl && key.front().isPrint())) && control->m_behaviour.takesText;
        if (!isShortcut && control->deliver([&] { return control->onKeyDown(key); }))
            return true;
        // Every widget takes Tab, so the parents see that one first.
        if (isFocused && !isTab && !turnsPage && !isAccessKey(event) && !window.isClosed() &&
            giveToWidget(native, event, false))
            return true;
    }
    return isTab && !withControl && !window.isClosed() && giveToWidget(native, event, true);
}

void KeyRouter::release(const Ref<DesktopWindow>& window, const QKeyEvent& event)
{
    const auto found = g_heldKeys.find(identityOf(event));
    if (event.isAutoRepeat() || found == g_heldKeys.end())
        return;
    const HeldKey held = g_heldKeys.extract(found).mapped();
    g_spentKey = {};
    if (held.pressedIn.lock() != window && event.nativeScanCode())
        g_spentKey = {identityOf(event), event.timestamp()};
    if (!window || held.window.lock() != window)
        return;
    // Ctrl+Tab is acted on here, and a quick hand lets go of Ctrl first.
    std::optional<Keyboard::HeldModifiers> asPressed;
    if (held.text == Keys::Tab)
        asPressed.emplace(held.modifiers, Keyboard::HeldModifiers::Covers::TheKey);
    const ScopedValue amongFields(g_movingAmongFields, movesAmongFields(held.qtKey, held.modifiers));
    for (const auto& control : focusChain(*window))
        control->deliver([&] { control->onKeyUp(held.text); });
}
