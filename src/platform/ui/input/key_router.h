// Turns Qt's key events into menu shortcuts, KeyDown and KeyUp, and follows Qt's changes of the focus. A key goes to
// the menu bar, the focused control, its widget, the parents and the window, and last to the default or cancel button.
#pragma once

#include "platform/ui/window/window.h"

#include <QPointer>

class QWindow;

class KeyRouter : public QObject {
public:
    explicit KeyRouter(QObject* parent);

    // The key as KeyDown gives it; empty for a modifier.
    static QString textOf(const QKeyEvent& event);
    static bool isKeyDown(Qt::Key key);
    // Whether a widget is being given the Tab key.
    static bool isTabbing();
    // The keys while Tab or Shift+Tab is handled, pressed or let go, in a handler or in the widget; else the program.
    static FocusCause focusCause();

    // Lasts while the application delivers one event, from before the first filter of the application's has it: the
    // keys from the keyboard are counted in the order that they come, and a click waits there for those typed before
    // it that the bridge to the assistive tools still holds.
    class InTurn {
    public:
        InTurn(QObject* receiver, QEvent* event);
        ~InTurn();
        InTurn(const InTurn&) = delete;
        InTurn& operator=(const InTurn&) = delete;

    private:
        quint64 m_key = 0;
        bool m_mayAnswer = false;
        QPointer<QObject> m_answering;
    };

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    static bool press(DesktopWindow& window, QWindow& native, QKeyEvent& event, bool repeats);
    static void release(const Ref<DesktopWindow>& window, const QKeyEvent& event);
    static bool routeKeyDown(DesktopWindow& window, QWindow& native, QKeyEvent& event, const QString& key);
    static void followFocus(QWidget* widget);
};
