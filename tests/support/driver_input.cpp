// The driver's mouse and keyboard. Events enter where those of the window system do.
#include "support/driver.h"

#include "platform/ui/toolbar/toolbar_controls.h"
#include "platform/ui/window/window_shell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QRegion>
#include <QTest>
#include <QWindow>

namespace {

Qt::MouseButtons g_buttons;
int g_timestamp = 0;

QPoint onScreen(const DesktopControl& control, QPoint point)
{
    return control.widget()->mapToGlobal(point);
}

void sendMouse(QWidget& window, QEvent::Type type, QPoint screenPoint, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers)
{
    if (type != QEvent::MouseMove)
        g_buttons.setFlag(button, type == QEvent::MouseButtonPress);
    qt_handleMouseEvent(window.windowHandle(), window.mapFromGlobal(screenPoint), screenPoint, g_buttons, button, type,
                        modifiers, ++g_timestamp);
}

// A disabled toolbar item, or a disabled segment of one, takes a click without a sign: a test that clicks one would
// go on as if the user had used it, and fail later, far from the cause, or not at all. `point` counts from the control.
void refuseDisabledItem(const DesktopControl& control, QPoint point)
{
    const auto* segments = dynamic_cast<const SegmentedControl*>(&control);
    if (!segments)
        return;
    const QString name = control.designedName();
    if (!segments->isUsable())
        throw InvalidArgumentException("The toolbar item \"" + name + "\" is disabled.");
    for (int index = 0; index < segments->segmentCount(); ++index)
        if (segments->segmentBounds(index).contains(point) && !segments->isEnabledForSegment(index))
            throw InvalidArgumentException(
                QString("The segment %1 of the toolbar item \"%2\" is disabled.").arg(index).arg(name));
}

// One use of the mouse on a window, which may close in the course of it.
class Gesture {
public:
    Gesture(const Ref<DesktopControl>& control, Qt::KeyboardModifiers modifiers)
        : m_window(control->Window()), m_modifiers(modifiers)
    {}

    void move(QPoint screenPoint) const { send(QEvent::MouseMove, screenPoint, Qt::NoButton); }
    void press(QPoint screenPoint, Qt::MouseButton button) const
    {
        send(QEvent::MouseButtonPress, screenPoint, button);
    }
    void release(QPoint screenPoint, Qt::MouseButton button) const
    {
        send(QEvent::MouseButtonRelease, screenPoint, button);
    }

private:
    void send(QEvent::Type type, QPoint screenPoint, Qt::MouseButton button) const
    {
        sendMouse(*m_window->shell(), type, screenPoint, button, m_modifiers);
        Driver::settle();
    }

    Ref<DesktopWindow> m_window;
    Qt::KeyboardModifiers m_modifiers;
};

QPoint clickPoint(const DesktopControl& control)
{
    constexpr int kMiddleOfBox = 7;
    const QWidget* widget = control.widget();
    if (qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget))
        return {kMiddleOfBox, widget->height() / 2};
    return widget->rect().center();
}

QWidget& keyboardWindow()
{
    QWidget* widget = QApplication::activePopupWidget();
    if (!widget)
        widget = QApplication::activeModalWidget();
    if (!widget && !DesktopWindow::front())
        throw InvalidArgumentException("No window is shown.");
    return widget ? *widget : *DesktopWindow::front()->shell();
}

QString textOf(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    static const QHash<int, QString> controls = {{Qt::Key_Tab, "\t"},
                                                 {Qt::Key_Return, "\r"},
                                                 {Qt::Key_Enter, "\r"},
                                                 {Qt::Key_Backspace, "\b"},
                                                 {Qt::Key_Escape, "\x1b"}};
    if (key >= Qt::Key_Escape || (modifiers & Qt::ControlModifier))
        return controls.value(key);
    const QString letter = QChar(char16_t(key));
    return modifiers & Qt::ShiftModifier ? letter : letter.toLower();
}

void sendKey(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text,
             bool repeated = false)
{
    // The release of a key that has closed the last window goes nowhere, also where the window closes as the events
    // before the release are let through, as the quit that a key asked for once a job has stopped.
    const auto closedTheLastWindow = [type] {
        return type == QEvent::KeyRelease && !DesktopWindow::front() && !QApplication::activeModalWidget();
    };
    if (closedTheLastWindow())
        return;
    if (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier))
        key = Qt::Key_Backtab;
    Driver::activate(keyboardWindow());
    if (closedTheLastWindow())
        return;
    qt_handleKeyEvent(keyboardWindow().windowHandle(), type, key, modifiers, text, repeated);
    Driver::settle();
}

// Lets go of the modifiers, which Qt knows only from the last event.
void releaseModifiers()
{
    if (QGuiApplication::keyboardModifiers() == Qt::NoModifier)
        return;
    QWindow nowhere;
    qt_handleKeyEvent(&nowhere, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
}

} // namespace

void Driver::moveByHand(const DesktopWindow& window, QPoint topLeft)
{
    window.shell()->move(topLeft);
    settle();
}

void Driver::activate(QWidget& window)
{
    settle();
    const QWidget* modal = QApplication::activeModalWidget();
    if (QApplication::activeWindow() == &window || window.windowType() == Qt::Popup || (modal && modal != &window) ||
        (window.windowFlags() & Qt::WindowDoesNotAcceptFocus))
        return;
    // A real window manager takes its time.
    constexpr int kPatienceMs = 500;
    const QPointer<QWidget> awaited(&window);
    window.activateWindow();
    settle();
    waitUntil([&] { return !awaited || !awaited->isVisible() || awaited->isActiveWindow(); }, kPatienceMs);
}

void Driver::releaseInput()
{
    QWindow nowhere;
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        if (g_buttons & button) {
            g_buttons &= ~button;
            qt_handleMouseEvent(&nowhere, {}, {}, g_buttons, button, QEvent::MouseButtonRelease, {}, ++g_timestamp);
        }
    }
    releaseModifiers();
}

void Driver::mouseDown(const Target& target, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    settle();
    const auto control = resolve(target);
    if (!control->widget()->isVisible())
        throw InvalidArgumentException("The control \"" + control->designedName() + "\" is not on the screen.");
    if (button == Qt::LeftButton)
        refuseDisabledItem(*control, point);
    activate(*control->widget()->window());
    const Gesture gesture(control, modifiers);
    const QPoint screenPoint = onScreen(*control, point);
    // A press that opened the dialog which is now being operated has long been released.
    if (g_buttons & (button | Qt::RightButton))
        releaseInput();
    gesture.move(screenPoint);
    g_timestamp += 2 * QApplication::doubleClickInterval();
    gesture.press(screenPoint, button);
}

void Driver::mouseMove(const Target& target, QPoint point, Qt::KeyboardModifiers modifiers)
{
    settle();
    const auto control = resolve(target);
    Gesture(control, modifiers).move(onScreen(*control, point));
}

void Driver::mouseUp(const Target& target, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    const auto control = resolve(target);
    Gesture(control, modifiers).release(onScreen(*control, point), button);
    releaseModifiers();
}

void Driver::click(const Target& target, Qt::KeyboardModifiers modifiers)
{
    settle();
    const auto control = resolve(target);
    click(control, clickPoint(*control), modifiers);
}

void Driver::click(const Target& target, QPoint point, Qt::KeyboardModifiers modifiers)
{
    drag(target, point, point, modifiers);
}

void Driver::drag(const Target& target, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
{
    constexpr int kSteps = 4;
    settle();
    const auto control = resolve(target);
    const Gesture gesture(control, modifiers);
    const QPoint start = onScreen(*control, from);
    mouseDown(control, from, Qt::LeftButton, modifiers);
    for (int step = 1; step <= kSteps && from != to; ++step)
        gesture.move(start + (to - from) * step / kSteps);
    gesture.release(start + to - from, Qt::LeftButton);
    releaseModifiers();
}

QPoint Driver::inSight(const Target& target)
{
    settle();
    const auto control = resolve(target);
    // What the edges of the controls around it leave of it, less the solid controls that lie over it.
    QRect largest;
    for (const QRect& part : control->widget()->visibleRegion())
        if (part.width() * part.height() > largest.width() * largest.height())
            largest = part;
    if (largest.isEmpty())
        throw InvalidArgumentException("No part of the control \"" + control->designedName() + "\" can be seen.");
    return largest.center();
}

void Driver::scrollTo(const Target& target)
{
    settle();
    const auto control = resolve(target);
    auto* shell = dynamic_cast<WindowShell*>(control->Window()->shell());
    if (!shell || shell->showsPartOf(control->widget()))
        return;
    shell->reveal(control->widget());
    settle();
    if (!shell->showsPartOf(control->widget()))
        throw InvalidArgumentException("The window cannot scroll to the control \"" + control->designedName() + "\".");
}

void Driver::scrollTo(const Target& target, const QRect& area)
{
    settle();
    const auto control = resolve(target);
    if (auto* shell = dynamic_cast<WindowShell*>(control->Window()->shell())) {
        shell->reveal(control->widget(), area);
        settle();
    }
}

void Driver::doubleClick(const Target& target)
{
    doubleClick(target, clickPoint(*resolve(target)));
}

void Driver::doubleClick(const Target& target, QPoint point)
{
    settle();
    const auto control = resolve(target);
    const Gesture gesture(control, {});
    const QPoint screenPoint = onScreen(*control, point);
    click(control, point);
    gesture.press(screenPoint, Qt::LeftButton);
    gesture.release(screenPoint, Qt::LeftButton);
}

void Driver::rightClick(const Target& target)
{
    rightClick(target, clickPoint(*resolve(target)));
}

void Driver::rightClick(const Target& target, QPoint point)
{
    settle();
    const auto control = resolve(target);
    const Gesture gesture(control, {});
    const QPoint screenPoint = onScreen(*control, point);
    mouseDown(control, point, Qt::RightButton);
    gesture.release(screenPoint, Qt::RightButton);
}

void Driver::wheel(const Target& target, int notches)
{
    constexpr int kAnglePerNotch = 120;
    settle();
    const auto control = resolve(target);
    const QWidget* window = control->Window()->shell();
    const QPoint screenPoint = onScreen(*control, control->widget()->rect().center());
    QWheelEvent event(window->mapFromGlobal(screenPoint), screenPoint, {}, {0, -notches * kAnglePerNotch}, g_buttons,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window->windowHandle(), &event);
    settle();
}

void Driver::keyDown(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    settle();
    sendKey(QEvent::KeyPress, key, modifiers, textOf(key, modifiers));
}

void Driver::keyUp(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    sendKey(QEvent::KeyRelease, key, modifiers, textOf(key, modifiers));
}

void Driver::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    keyDown(key, modifiers);
    keyUp(key, modifiers);
    releaseModifiers();
}

void Driver::pressSentOn(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    settle();
    releaseModifiers();
    if (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier))
        key = Qt::Key_Backtab;
    QWidget& window = keyboardWindow();
    activate(window);
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, modifiers, 0, 0, 0, textOf(key, modifiers));
        QCoreApplication::sendEvent(window.windowHandle(), &event);
        settle();
    }
}

void Driver::typeInOneGo(const QString& letters)
{
    // Far beyond the toolkit's own times of the keys, which count from the program's start, and far apart from call
    // to call.
    static quint64 keyboardTime = 1'000'000'000;
    constexpr quint64 kApart = 100'000;
    constexpr quint64 kTogether = 10;
    keyboardTime += kApart;
    settle();
    releaseModifiers();
    QWidget& window = keyboardWindow();
    activate(window);
    for (const QChar letter : letters) {
        const auto key = Qt::Key(letter.toUpper().unicode());
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier, QString(letter));
            event.setTimestamp(keyboardTime);
            QCoreApplication::sendEvent(window.windowHandle(), &event);
            settle();
        }
        keyboardTime += kTogether;
    }
}

void Driver::hold(Qt::Key key, int repeats, Qt::KeyboardModifiers modifiers)
{
    const QString text = textOf(key, modifiers);
    keyDown(key, modifiers);
    // The window system repeats a key that is held as pairs of a release and a press.
    for (int repeat = 0; repeat < repeats; ++repeat) {
        sendKey(QEvent::KeyRelease, key, modifiers, text, true);
        sendKey(QEvent::KeyPress, key, modifiers, text, true);
    }
    keyUp(key, modifiers);
    releaseModifiers();
}

void Driver::repeat(Qt::Key key, int repeats)
{
    const QString text = textOf(key, {});
    for (int count = 0; count < repeats; ++count) {
        sendKey(QEvent::KeyRelease, key, {}, text, true);
        sendKey(QEvent::KeyPress, key, {}, text, true);
    }
}

void Driver::compose(const QString& preedit, const QString& commit)
{
    settle();
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        throw std::runtime_error("No widget has the keyboard for the input method");
    QList<QInputMethodEvent::Attribute> attributes;
    if (!preedit.isEmpty())
        attributes.append({QInputMethodEvent::Cursor, int(preedit.size()), 1, QVariant()});
    QInputMethodEvent event(preedit, attributes);
    if (!commit.isEmpty())
        event.setCommitString(commit);
    QApplication::sendEvent(focus, &event);
    settle();
}

void Driver::type(const QString& text)
{
    static const QHash<char32_t, Qt::Key> controls = {
        {'\t', Qt::Key_Tab}, {'\n', Qt::Key_Return}, {'\r', Qt::Key_Return}, {'\b', Qt::Key_Backspace}};
    settle();
    for (const char32_t character : text.toUcs4()) {
        if (controls.contains(character)) {
            press(controls[character]);
            continue;
        }
        for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease})
            sendKey(type, Qt::Key(QChar::toUpper(character)), {}, QString::fromUcs4(&character, 1));
    }
}

void Driver::type(const Target& target, const QString& text)
{
    settle();
    const auto control = resolve(target);
    activate(*control->Window()->shell());
    control->SetFocus();
    if (!control->HasFocus() || !control->widget()->isVisible())
        throw InvalidArgumentException("The control \"" + control->designedName() + "\" does not take the focus.");
    control->edit(EditCommand::SelectAll);
    type(text.isEmpty() ? "\b" : text);
}

void Driver::openList(const Target& popup)
{
    constexpr int kMiddleOfArrow = 8;
    settle();
    const auto control = resolve(popup);
    auto* box = qobject_cast<QComboBox*>(control->widget());
    if (!control->widget()->isVisible())
        throw InvalidArgumentException("The control \"" + control->designedName() + "\" is not on the screen.");
    if (box) {
        QWidget& window = *control->Window()->shell();
        activate(window);
        const QPoint arrow = onScreen(*control, {box->width() - kMiddleOfArrow, box->height() / 2});
        if (g_buttons & (Qt::LeftButton | Qt::RightButton))
            releaseInput();
        const Gesture gesture(control, {});
        gesture.move(arrow);
        g_timestamp += 2 * QApplication::doubleClickInterval();
        // A quick click, whose release comes before the window's turns after the press, as the window system hands
        // on a user's. The list takes a release within the double-click interval after it opened for the end of the
        // press that opened it, and a later one for a press dragged off it, which closes it: the turns of a window
        // just opened on a loaded machine, as the list's own painting at double size, can outlast that interval.
        sendMouse(window, QEvent::MouseButtonPress, arrow, Qt::LeftButton, {});
        sendMouse(window, QEvent::MouseButtonRelease, arrow, Qt::LeftButton, {});
    }
    if (!box || !box->view()->isVisible())
        throw InvalidArgumentException("The list of \"" + control->designedName() + "\" does not open.");
}

void Driver::pick(const Target& popup, const QString& rowText)
{
    openList(popup);
    auto* box = qobject_cast<QComboBox*>(resolve(popup)->widget());
    const int row = box->findText(rowText);
    if (row < 0) {
        box->hidePopup();
        settle();
        throw InvalidArgumentException("There is no row \"" + rowText + "\".");
    }
    // The row is chosen before the window's turns, as the list's owner may turn it to a row of its own a moment after
    // it opened (as the script manager's names do), and Return would then choose that one.
    box->view()->setCurrentIndex(box->model()->index(row, 0));
    const QString enter = textOf(Qt::Key_Return, {});
    qt_handleKeyEvent(keyboardWindow().windowHandle(), QEvent::KeyPress, Qt::Key_Return, {}, enter);
    qt_handleKeyEvent(keyboardWindow().windowHandle(), QEvent::KeyRelease, Qt::Key_Return, {}, enter);
    settle();
}

Driver::ShownList Driver::shownList(const Target& popup)
{
    const auto* box = qobject_cast<QComboBox*>(resolve(popup)->widget());
    if (!box || !box->view()->isVisible())
        return {};
    return {box->view()->indexAt({1, 1}).row(), box->view()->currentIndex().row()};
}
