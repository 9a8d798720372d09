/*
 * Takes mouse events at the native windows, before Qt's widgets have them, and offers them to the
 * controls under the pointer; true from the filter ends an event there. The control that takes a
 * press becomes the captor and gets the drags and the release wherever the pointer is, while a
 * press that a widget uses leaves the moves to Qt. A right press that no control claims asks the
 * route for a contextual menu. Handlers can run loops of their own, so controls are remembered
 * weakly, and the button is asked for again after a handler.
 */
#include "platform/ui/input/mouse_router.h"

#include "platform/ui/app/toolkit.h"
#include "platform/ui/menus/menu_dispatch.h"
#include "platform/ui/menus/menu_view.h"

#include <QtWidgets>

namespace {

// A notch of the wheel is 120, and stands for three lines.
constexpr int kAnglePerLine = 40;

WeakRef<DesktopControl> g_pressed;
bool g_contextualClick = false;
bool g_menuSuppressed = false;

std::optional<QPoint> pointInContent(const DesktopWindow& window, const QSinglePointEvent& event)
{
    return window.pointInContent(event.position().toPoint());
}

// Built on the last known position and not on an event, so that a captor can be told of a release
// that never arrived as an event.
QPoint pointerIn(const DesktopControl& control)
{
    return toolkit::lastMousePosition() - control.originOnScreen();
}

bool hearsPresses(const DesktopControl& control)
{
    return control.isUsable() || control.behaviour().pressesWhenDisabled;
}

bool belongsToControl(const QObject* receiver)
{
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    return widget && DesktopControl::fromWidget(widget) && widget->window()->windowType() != Qt::Popup;
}

} // namespace

// Works for the press that is being offered: press() clears the flag before the handlers run and
// reads it after them, so a call made between presses is wiped by the next one.
void DesktopControl::suppressContextualMenu()
{
    g_menuSuppressed = true;
}

Ref<DesktopControl> MouseRouter::pressedControl()
{
    // g_pressed stays set until the next press that is routed, hence the check. It is the front
    // control of the route, which need not be the one that took the press.
    return toolkit::isHandlingMouseEvent() ? g_pressed.lock() : nullptr;
}

bool MouseRouter::isContextualClick()
{
    return g_contextualClick && toolkit::isHandlingMouseEvent();
}

Ref<DesktopWindow> MouseRouter::windowOf(const QObject* nativeWindow)
{
    for (const auto& window : DesktopWindow::all())
        if (window->shell()->windowHandle() == nativeWindow)
            return window;
    return {};
}

bool MouseRouter::eventFilter(QObject* receiver, QEvent* event)
{
    // Swallowed for the widgets of controls, whose menu comes from the right press instead. A
    // widget in a popup window keeps Qt's own handling.
    if (event->type() == QEvent::ContextMenu)
        return belongsToControl(receiver);
    // Qt gives a mouse event to the native window first and passes it on to a widget from there,
    // so handling it here sees it once and ahead of the widget.
    if (!receiver->isWindowType())
        return false;
    // While a control has the capture the hovered set stays as it is, and the exits wait for a
    // later move without a captor.
    if (event->type() == QEvent::Leave && !m_captor)
        hover({});
    if (!event->isSinglePointEvent())
        return false;
    if (QApplication::activePopupWidget()) {
        if (event->type() == QEvent::MouseButtonPress)
            forgetEarlierPress(*static_cast<QMouseEvent*>(event));
        return false;
    }
    const auto window = windowOf(receiver);
    if (!window)
        return false;
    auto& native = *static_cast<QWindow*>(receiver);
    switch (event->type()) {
    case QEvent::MouseButtonPress: return press(*window, native, *static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick: return doubleClick(*window, *static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove: return move(*window, *static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease: return release(native, *static_cast<QMouseEvent*>(event));
    case QEvent::Wheel: return wheel(*window, *static_cast<QWheelEvent*>(event));
    default: return false;
    }
}

// The controls that are offered an event, in order: down through what lets the mouse pass, then up through parents.
MouseRouter::Route MouseRouter::routeAt(const DesktopWindow& window, QPoint point, bool forMenu)
{
    using Role = DesktopControl::MouseRole;
    Route route;
    const DesktopControl* awaited = nullptr;
    for (const auto& control : window.controlsAt(point)) {
        // After a solid control only its parent may follow. If the window lists B, C, P, where B
        // and its parent P are solid and C is a sibling of B, the route is B, P. A parent that is
        // not solid ends the wait, and the controls after it are looked at again.
        if (awaited && control.get() != awaited)
            continue;
        const Role role = control->mouseRole();
        if (role == Role::Solid || role == Role::SeeThrough || (role == Role::MenuOnly && forMenu))
            route.push_back(control);
        awaited = role == Role::Solid ? control->m_parent : nullptr;
    }
    return route;
}

bool MouseRouter::press(DesktopWindow& window, QWindow& native, QMouseEvent& event)
{
    // A second button during a capture is swallowed: a right press in the middle of a left drag
    // opens no menu and does not disturb the drag.
    if (m_captor && event.button() != m_button && (event.buttons() & m_button))
        return true;
    // A captor whose release was never seen gets its onMouseUp here, before the state of the new
    // press overwrites m_button.
    endCapture();
    const auto inContent = pointInContent(window, event);
    const QPoint point = inContent.value_or(QPoint());
    const Route route = inContent ? routeAt(window, point) : Route();
    m_button = event.button();
    m_pressWentToWidget = route.empty();
    m_awaitingRelease.reset();
    m_doubleClickTarget.reset();
    g_contextualClick = event.button() == Qt::RightButton;
    g_menuSuppressed = false;
    g_pressed = route.empty() ? nullptr : route.front();
    if (route.empty())
        return false;

    const bool claimed = offerPress(window, route, native, event);
    // offerPress also returns false when a widget got the press, so a right press on such a widget
    // can still lead to the menu. The route is made anew because MenuOnly controls count now.
    if (!claimed && event.button() == Qt::RightButton && !g_menuSuppressed)
        showContextualMenu(window, routeAt(window, point, true), point);
    return true;
}

bool MouseRouter::offerPress(DesktopWindow& window, const Route& route, QWindow& native, QMouseEvent& event)
{
    const QPoint point = pointInContent(window, event).value_or(QPoint());
    for (const auto& control : route) {
        const QPoint local = point - control->originInWindow();
        if (hearsPresses(*control) && control->deliver([&] { return control->onMouseDown(local.x(), local.y()); })) {
            // The captor is set only after its handler returned. A loop inside the handler may
            // have routed another press, so the button and the flag are set again, and if the
            // button is up by now onMouseUp follows at once.
            m_captor = m_doubleClickTarget = control;
            m_button = event.button();
            m_pressWentToWidget = false;
            endCaptureIfReleased();
            return true;
        }
        // Asked only now, because the handler may have enabled the control.
        if (!control->isUsable() || !control->isShown())
            continue;
        const QWidget* part = window.shell()->childAt(event.position().toPoint());
        if (DesktopControl::fromWidget(part) == control.get() && control->usesPressOn(part)) {
            // After a dialog in the handler the button is up, and the widget would wait for its release for ever.
            if (!(QGuiApplication::mouseButtons() & event.button()))
                return true;
            m_pressWentToWidget = true;
            if (control->m_behaviour.reportsRelease)
                m_awaitingRelease = control;
            // Calls the window's own handler directly, since sending the event through the
            // application would bring it back to this filter. The cast is needed because event()
            // is protected in QWindow but public in QObject. press() then returns true, so the
            // widget does not get the press twice.
            static_cast<QObject&>(native).event(&event);
            return false;
        }
        // Qt does not get this press, so it cannot give the focus by the click policy itself. Only
        // the front control is considered, not the parents behind it.
        if (control == route.front() && (control->widget()->focusPolicy() & Qt::ClickFocus))
            control->SetFocus();
        // With no taker, the first solid control that is usable and shown gets the double click; a
        // control further on that takes the press replaces it.
        if (!m_doubleClickTarget && control->mouseRole() == DesktopControl::MouseRole::Solid)
            m_doubleClickTarget = control;
    }
    return false;
}

// Qt sends this after the second press, which has been routed like any other.
bool MouseRouter::doubleClick(DesktopWindow& window, const QMouseEvent& event)
{
    // The widget had the second press, so it must have the double click too.
    if (m_pressWentToWidget)
        return false;
    const auto control = m_doubleClickTarget.lock();
    if (control && control->isUsable() && event.button() == Qt::LeftButton) {
        const auto inContent = pointInContent(window, event);
        const QPoint local = inContent ? *inContent - control->originInWindow() : pointerIn(*control);
        control->deliver([&] { control->doubleClicked(local.x(), local.y()); });
        endCaptureIfReleased();
    }
    return true;
}

bool MouseRouter::move(DesktopWindow& window, const QMouseEvent& event)
{
    // If the release was missed, the capture ends first and this move counts as hovering, not as
    // one more drag.
    endCaptureIfReleased();
    if (const auto captor = m_captor.lock()) {
        const QPoint local = pointerIn(*captor);
        captor->deliver([&] { captor->onMouseDrag(local.x(), local.y()); });
        endCaptureIfReleased();
        return true;
    }
    // A button is down without a captor, so the drag belongs to the widget that got the press.
    if (event.buttons())
        return false;
    const auto inContent = pointInContent(window, event);
    const QPoint point = inContent.value_or(QPoint());
    Route route = inContent ? routeAt(window, point) : Route();
    std::erase_if(route, [](const auto& control) { return !hearsPresses(*control); });
    hover(route);
    for (const auto& control : route) {
        const QPoint local = point - control->originInWindow();
        control->deliver([&] { control->onMouseMove(local.x(), local.y()); });
    }
    return false;
}

void MouseRouter::hover(const Route& route)
{
    Route previous;
    // m_hovered is replaced before any handler runs, so that a move handled in a loop inside a
    // handler compares with the new set. Going from B, P to C, P tells B of the exit and then C of
    // the entry, and P hears nothing.
    for (const auto& weak : std::exchange(m_hovered, {route.begin(), route.end()}))
        if (auto control = weak.lock())
            previous.push_back(std::move(control));
    const auto holds = [](const Route& controls, const Ref<DesktopControl>& control) {
        return std::find(controls.begin(), controls.end(), control) != controls.end();
    };
    for (const auto& control : previous)
        if (!holds(route, control))
            control->deliver([&] { control->onMouseExit(); });
    for (const auto& control : route)
        if (!holds(previous, control))
            control->deliver([&] { control->onMouseEnter(); });
}

bool MouseRouter::release(QWindow& native, QMouseEvent& event)
{
    if (m_captor) {
        if (event.button() == m_button)
            endCapture();
        return true;
    }
    const auto control = std::exchange(m_awaitingRelease, {}).lock();
    if (!control)
        return false;
    // The widget finishes its click before the control hears onMouseUp. The control becomes captor
    // only afterwards, just to go through endCapture(), so moves in a loop that the click opens
    // are not taken for its drag.
    static_cast<QObject&>(native).event(&event);
    m_captor = control;
    endCapture();
    return true;
}

// The popup swallowed the release of the press before it: nothing of that press may follow this one, which is the
// popup's. A button that is still held keeps its press.
void MouseRouter::forgetEarlierPress(const QMouseEvent& event)
{
    // With left held from before and right pressed now, the left bit is left over and the press is
    // kept. If left itself is pressed anew, nothing is left over and the old press is dropped.
    if (event.buttons() & m_button & ~event.button())
        return;
    m_awaitingRelease.reset();
    m_doubleClickTarget.reset();
    endCapture();
}

void MouseRouter::endCapture()
{
    // The captor is cleared before the handler runs, so that onMouseUp comes once even if a loop
    // inside the handler ends captures too. The point can lie outside the control.
    if (const auto captor = std::exchange(m_captor, {}).lock()) {
        const QPoint local = pointerIn(*captor);
        captor->deliver([&] { captor->onMouseUp(local.x(), local.y()); });
    }
}

// A drag, a menu or a dialog inside a handler swallows the release.
void MouseRouter::endCaptureIfReleased()
{
    if (!(QGuiApplication::mouseButtons() & m_button))
        endCapture();
}

bool MouseRouter::wheel(DesktopWindow& window, const QWheelEvent& event)
{
    const auto inContent = pointInContent(window, event);
    if (!inContent)
        return false;
    const QPoint point = *inContent;
    // Qt's angle is positive when the wheel turns away from the user, so subtracting makes lines
    // positive downwards. Fine steps add up: an angle of -50 gives 1 line and keeps 10, and a
    // further -30 makes 40, which is the next line.
    m_wheelRemainder -= event.angleDelta();
    const QPoint lines(m_wheelRemainder.x() / kAnglePerLine, m_wheelRemainder.y() / kAnglePerLine);
    m_wheelRemainder -= lines * kAnglePerLine;

    const Route route = routeAt(window, point);
    for (const auto& control : route) {
        const QPoint local = point - control->originInWindow();
        const auto raise = [&] { return control->onMouseWheel(local.x(), local.y(), lines.x(), lines.y()); };
        if (!lines.isNull() && hearsPresses(*control) && control->deliver(raise))
            return true;
        // Such a control's widget scrolls by itself, so the event goes on to Qt, even when it does
        // not yet make up a whole line.
        if (control->isUsable() && control->m_behaviour.usesWheel)
            return false;
    }
    // What no control takes scrolls a window that is larger than the screen.
    return window.scrollContentBy(lines) || !route.empty();
}

void MouseRouter::showContextualMenuAt(DesktopWindow& window, QPoint point)
{
    showContextualMenu(window, routeAt(window, point, true), point);
}

void MouseRouter::showContextualMenu(DesktopWindow& window, const Route& route, QPoint point)
{
    const auto base = makeRef<DesktopMenuItem>();
    Route asked;
    bool complete = false;
    // From the front control outwards, each adds its items to the same base, until one returns
    // true to say that the menu is complete.
    for (auto next = route.begin(); next != route.end() && !complete; ++next) {
        const auto& control = *next;
        if (!hearsPresses(*control))
            continue;
        asked.push_back(control);
        const QPoint local = point - control->originInWindow();
        complete = control->deliver([&] { return control->onConstructContextualMenu(*base, local.x(), local.y()); });
    }
    if (asked.empty() || window.isClosed())
        return;

    // The two origins of one control give the window's offset on the screen: with 300,200 on the
    // screen and 20,10 in the window, point 25,15 becomes 305,205.
    const QPoint screenPoint = asked.front()->originOnScreen() + point - asked.front()->originInWindow();
    if (base->Count() == 0) {
        // A control that declares an empty menu complete gets no menu at all; otherwise the first
        // control asked shows its standard one.
        if (!complete && asked.front()->isUsable())
            asked.front()->showStandardMenu(screenPoint);
        return;
    }
    const auto item = menus::askForItem(*base, screenPoint, asked.front().get());
    if (!item || menus::carryOut(*item, refTo(&window), asked.front()))
        return;
    // An item that carryOut does not take is offered along the whole route, also to controls that
    // added nothing to the menu, until one returns true.
    for (const auto& control : route)
        if (control->deliver([&] { return control->onContextualMenuItemSelected(*item); }))
            return;
}
