// The top-level widget of a DesktopWindow: menu bar, toolbar and content area, one above the other. The content keeps
// the size that the window's controls are laid out for; where the screen has no room for it, the area scrolls, so that
// the controls keep their places instead of being pushed over each other by their locks.
#pragma once

#include "platform/ui/window/window.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class MenuBarView;
class QEventLoop;
class QScrollArea;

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
    // The frame that the window manager gave the window when it first showed it unmaximized; empty until then. It is
    // kept, since the frame of a maximized window, and for a while after, is another.
    QMargins decoration() const { return m_decoration; }
    // The frame that the window manager gave the last window of the program that it framed, kept once that window has
    // gone; empty until one was framed.
    static QMargins lastDecoration();
    // Gives the content that place on the screen, and the limits between which the user may size it. An area no
    // larger than `room` shows it, and scrolls when it is smaller.
    void place(const QRect& content, QSize room, QSize minimum, QSize maximum);
    int scrollBarExtent() const;

    // See DesktopWindow::pointInContent().
    std::optional<QPoint> pointInContent(QPoint inShell) const;
    bool scrollBy(QPoint lines);
    // Scrolls the content as little as it takes to show the widget, which lies in it, or that area of the widget.
    void reveal(QWidget* widget);
    void reveal(QWidget* widget, const QRect& area);
    // Whether some of the widget, which lies in the content, is in view.
    bool showsPartOf(const QWidget* widget) const;
    // How far the widget, which lies in the content, is shown off its place there: the bottom row of a window larger
    // than its area stays at the area's foot while the rest scrolls, and its buttons at the right stay in view.
    QPoint pinnedOffset(const QWidget* widget) const;

    void minimize();

    void runModalLoop();
    void endModalLoop();
    // Makes the window modal, which the toolkit reads only when it shows a window. A window that is on the screen is
    // given a native window of its own for that: one that is hidden and shown again at once may be taken by the
    // window manager, which is still at its first showing, for a window withdrawn for good, and left unmapped while
    // it blocks all the others.
    void becomeModal();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool focusNextPrevChild(bool forwards) override;

private:
    // Lays out the bars and the scrolling area, and shows the content at that size in the area.
    void arrange(QSize content);
    // The size of the content that the area, as the user or the window manager has sized it, shows best.
    QSize contentForArea() const;
    void reportFrame();
    void noteFraming();
    void scrollToOrigin();
    // Keeps the controls locked to the content's foot alone, below all else, at the foot of the area while the content
    // scrolls up and down under them; puts them back where the content fits.
    void pinBottomRow();
    struct PinnedBand {
        std::vector<QPointer<QWidget>> row;
        int top = 0;
        int left = 0;
    };
    // The controls locked to the content's foot alone, if they lie below the others; else, of those, the ones also
    // locked to the right alone, if they lie below what stands above them; else none. With where their band begins.
    PinnedBand bottomBand() const;
    void placePinned(QWidget* widget);
    bool isPinned(const QWidget* widget) const;
    // Whether the widget is, or lies in, a control of the pinned row that keeps to the right of the area.
    bool keepsRight(const QWidget* widget) const;
    int pinnedHeight() const;
    // Whether the widget, which lies in the content, reaches across into the pinned row's band.
    bool coveredByBand(const QWidget* widget) const;
    // Keeps the bars of the content that keep in sight across at the area's left, as far as the content scrolls
    // sideways.
    void keepBarsInSight();
    bool keepsInSight(const QWidget* widget) const;

    DesktopWindow* m_window;
    QScrollArea* m_scroller;
    MenuBarView* m_menuBar = nullptr;
    QPointer<QWidget> m_toolbar;
    std::vector<QEventLoop*> m_modalLoops;
    int m_arrangedBarsHeight = 0;
    bool m_placing = false;
    bool m_askedToMinimize = false;
    bool m_framed = false;
    // From the showing until the window is active: a window that must scroll opens at its top left, with its title
    // and first column in view, wherever the focus is.
    bool m_opening = false;
    QMargins m_decoration;
    // The bottom row while it is pinned, the top and the left of its band in the content, and how far it is shown
    // above its place; and how far its controls locked to the right alone, the window's buttons, are shown left of
    // their places.
    std::vector<QPointer<QWidget>> m_pinned;
    int m_pinnedTop = 0;
    int m_pinnedLeft = 0;
    int m_pinShift = 0;
    int m_pinShiftLeft = 0;
    QPointer<QWidget> m_pinBacking;
    // The bars kept in sight across, and how far right of their places they are shown.
    std::vector<QPointer<QWidget>> m_keptInSight;
    int m_keptShift = 0;
};
