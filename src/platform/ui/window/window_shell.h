// The top-level widget of a DesktopWindow: menu bar, toolbar and content area, one above the other.
#pragma once

#include "platform/ui/window/window.h"

#include <QPointer>
#include <QWidget>

class MenuBarView;
class QEventLoop;

class WindowShell : public QWidget {
public:
    WindowShell(DesktopWindow& window, const DesktopWindow::Design& design);

    // Null once the window is gone.
    DesktopWindow* owner() const { return m_window; }
    void disown() { m_window = nullptr; }

    void setMenuBar(const Ref<DesktopMenuBar>& bar);
    void setToolbar(QWidget* toolbar);
    QWidget* toolbar() const { return m_toolbar; }
    int barsHeight() const;
    // Gives the content area that place on the screen, and the limits between which the user may size it.
    void place(const QRect& content, QSize minimum, QSize maximum);

    void minimize();

    void runModalLoop();
    void endModalLoop();

protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool focusNextPrevChild(bool forwards) override;

private:
    void arrange();
    void reportFrame();

    DesktopWindow* m_window;
    MenuBarView* m_menuBar = nullptr;
    QPointer<QWidget> m_toolbar;
    std::vector<QEventLoop*> m_modalLoops;
    int m_arrangedBarsHeight = 0;
    bool m_placing = false;
    bool m_askedToMinimize = false;
};
