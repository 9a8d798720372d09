// Turns Qt's mouse events into the events of controls. It works on the native window, before Qt picks a widget,
// because a claimed press must reach its control until the release even if that control is hidden or covered.
#pragma once

#include "platform/ui/window/window.h"

class QMouseEvent;
class QWheelEvent;
class QWindow;

class MouseRouter : public QObject {
public:
    using Route = std::vector<Ref<DesktopControl>>;

    using QObject::QObject;

    // The open window that a native window shows, or nil.
    static Ref<DesktopWindow> windowOf(const QObject* nativeWindow);
    // Lets the controls of the route build a menu, and carries out the choice. `point` is in the content area.
    static void showContextualMenu(DesktopWindow& window, const Route& route, QPoint point);
    // The same for what lies at the point, as a right click there would.
    static void showContextualMenuAt(DesktopWindow& window, QPoint point);
    // The control whose press is being handled, or nil.
    static Ref<DesktopControl> pressedControl();
    static bool isContextualClick();
    // The controls that are offered a press at the point of the content area, in order.
    static Route routeAt(const DesktopWindow& window, QPoint point, bool forMenu = false);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool press(DesktopWindow& window, QWindow& native, QMouseEvent& event);
    bool offerPress(DesktopWindow& window, const Route& route, QWindow& native, QMouseEvent& event);
    bool doubleClick(DesktopWindow& window, const QMouseEvent& event);
    bool move(DesktopWindow& window, const QMouseEvent& event);
    bool release(QWindow& native, QMouseEvent& event);
    bool wheel(DesktopWindow& window, const QWheelEvent& event);
    void hover(const Route& route);
    void forgetEarlierPress(const QMouseEvent& event);
    void endCapture();
    void endCaptureIfReleased();

    WeakRef<DesktopControl> m_captor;
    WeakRef<DesktopControl> m_awaitingRelease;
    WeakRef<DesktopControl> m_doubleClickTarget;
    std::vector<WeakRef<DesktopControl>> m_hovered;
    Qt::MouseButton m_button = Qt::NoButton;
    QPoint m_wheelRemainder;
    bool m_pressWentToWidget = false;
};
