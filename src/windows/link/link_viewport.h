// The part of the link window through which its designed screen is seen, and scrolled when the window is too small for
// it, as it is on a small screen or at double size in layout mode. The screens' page panel lies inside, clipped by the
// part that the scroll bars leave; the page panel is as large as the page that it shows, or as that part if it is
// larger, and moves as a whole when the bars move. Left and Top of the fields and their overlays stay in window
// coordinates, so that pointer, selection, rubber band, drags and drops need no conversion; only the point from which
// the stored positions count follows the scrolling (imUI::storedOrigin, by scrollOffset()).
#pragma once

#include "platform/base/ref.h"
#include "platform/ui/controls/panels.h"

#include <QMargins>

#include <functional>

class DesktopCanvas;
class DesktopScrollbar;

class LinkViewport : public DesktopPagePanel {
public:
    LinkViewport();

    // Once, after the page panel has been made: takes it inside, and makes the bars beside it.
    void attach(const Ref<DesktopPagePanel>& pages);

    // The strips along the edges of the visible area that a screen which scrolls keeps clear of, as the rulers of
    // layout mode lie there: its end scrolls to within them, and along the axis that scrolls it shows only between
    // them. Where it does not scroll, it lies under them as it was designed to. Asked at each arrange().
    void setFrame(std::function<QMargins()> frame) { m_frame = std::move(frame); }

    // Sets the bars and the page panel for the page shown, the viewport's size and the fields' present places.
    void arrange();
    // The part of the viewport beside the bars, in window coordinates, frame included: what the rulers frame.
    QRect visibleArea() const;
    // Of that, the part in which the screen shows: inside the frame along an axis that scrolls.
    QRect shownArea() const;
    Qt::Orientations visibleBars() const;
    // The point of the page that shows at the top left of the visible area.
    QPoint scrollOffset() const;
    // Lines of the wheel, positive downwards and to the right.
    void scrollBy(int linesX, int linesY);
    // Kept within what the bars can reach.
    void scrollTo(QPoint offset);
    // Scrolls as little as needed to show the rectangle, given in window coordinates; one that is longer than the view
    // is shown by its start, half a view of it.
    void reveal(const QRect& area);

    // After the bars have been shown, hidden or moved.
    Event<void()> Arranged;

    bool onMouseWheel(int x, int y, int deltaX, int deltaY) override;
    // A field that the keyboard reaches comes into view; one that is clicked stays where it is.
    void revealFocused(const DesktopControl& focused, FocusCause cause) override;

protected:
    void sizeChanged() override;

private:
    QSize contentSize() const;
    void placePage();

    Ref<DesktopPagePanel> m_pages;
    // What can be seen of the page panel.
    Ref<DesktopPagePanel> m_clip;
    Ref<DesktopScrollbar> m_vertical;
    Ref<DesktopScrollbar> m_horizontal;
    Ref<DesktopCanvas> m_corner;
    std::function<QMargins()> m_frame;
    QSize m_view;
    bool m_arranging = false;
};
