// Scrolls the data box's detail screens. The page panel is kept as large as the designed screen, and is moved as a
// whole behind the box's own scroll bars.
#pragma once

#include "platform/base/ref.h"

#include <QMargins>
#include <QRect>

#include <functional>
#include <vector>

class Box;
class DesktopCanvas;
class DesktopControl;
class DesktopPagePanel;
class DesktopScrollbar;

namespace imUI {
class imField;
}

// How thick the scroll bars beside a designed screen are.
inline constexpr int kScreenBarThickness = 16;
// In layout mode a screen reaches this far below its last row, where a new field can be dropped: as far as a text area
// is high, the tallest of the fields that the toolbox makes but its containers.
inline constexpr int kDropRoomBelowScreen = 100;
// What is left of `room` beside the bars that `content` needs. One bar can make the other necessary.
QSize roomBesideBars(QSize room, QSize content);
// The offset along one axis at which [start, start + length), which counts from the visible edge at `offset`, shows
// within [0, extent), scrolling as little as possible. What is longer is shown enough by its first half view, so that
// a large control whose start can be seen keeps the view still.
int revealAlong(int offset, int start, int length, int extent);

class DetailScroller {
public:
    // The page panel lies in `view`, a control that lets the mouse through, which the scroller keeps to the part of the
    // box that the page may show in: it cuts off what has scrolled beyond.
    DetailScroller(Box& box, DesktopPagePanel& pages, DesktopControl& view);

    void forgetFields() { m_fields.clear(); }
    // Replaces the field of the same screen and name.
    void registerField(const Ref<imUI::imField>& field);

    // The strips along the edges of the view that a detail screen must keep clear of, as the rulers of layout mode
    // lie there: its end scrolls to within them, and while it scrolls that way it shows only between them. Where it
    // does not scroll, it lies under them as it was designed to. Takes effect at the next arrange(); true if changed.
    bool setFrame(QMargins frame);
    // Lays out bars and page panel for the size of the box, the page that is shown and the mode.
    void arrange();
    // The part of the box that the bars leave to the page, frame included.
    QRect viewport() const;
    Qt::Orientations visibleBars() const;
    // The values of the bars.
    QPoint scrolled() const;
    void scrollBy(int linesX, int linesY);
    // In pixels, horizontal and vertical. Setting it keeps each within what the bar can reach.
    QPoint scrollPosition() const;
    void setScrollPosition(QPoint position);
    // Scrolls as little as it takes to show `area`, in the box's coordinates, between the bars and the frame.
    void reveal(const QRect& area);
    // Told where the page has come to rest after each move, with the values of the bars.
    std::function<void(QPoint scrolled)> pageMoved;

private:
    struct Bar {
        Ref<DesktopCanvas> background;
        Ref<DesktopScrollbar> control;
    };

    Bar addBar(const QString& suffix, QSize shape);
    QSize contentSize(const QString& modul) const;
    void showBar(Bar& bar, const QRect& strip, const QRect& bounds, int visibleExtent, int contentExtent);
    void movePage();
    QRect shownArea() const;

    Box& m_box;
    DesktopPagePanel& m_pages;
    DesktopControl& m_view;
    QMargins m_frame;
    Bar m_vertical;
    Bar m_horizontal;
    std::vector<Ref<imUI::imField>> m_fields;
};
