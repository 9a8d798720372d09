// Keeps a window in reach on the screen at hand, which may be smaller than the one that it was designed or last shown
// on: the window gives way to the screen, and what it cannot give scrolls.
#pragma once

#include <QRect>

class DesktopWindow;

// The bounds of the content, moved as little as it takes for the window with all its bars to lie on one screen: the
// one that they cover most, else the main one. A resizeable window also shrinks to that screen, but never below its
// minimum; a window of fixed size keeps it, and shows what the screen has no room for with scroll bars.
QRect fittedToScreen(const DesktopWindow& window, const QRect& bounds);

// The largest area for the content that fits on that screen with the window's bars and frame.
QSize roomOnScreen(const DesktopWindow& window, const QRect& bounds);

// The widest content of that height that the window's screen shows without scrolling sideways: content higher than the
// screen leaves room for the scroll bar that it then needs.
int widthShownWhole(const DesktopWindow& window, int contentHeight);

// The area that shows content of that size whole where `room` allows, and otherwise as much of it as fits together
// with the scroll bars that it then needs.
QSize areaShowing(QSize content, QSize room, int barExtent);

// What an area shows: content at least as large as `floor`, and otherwise as large as the area less the scroll bars
// that the floor makes necessary.
struct ContentFit {
    QSize content;
    bool horizontalBar = false;
    bool verticalBar = false;
};
ContentFit fitContent(QSize area, QSize floor, int barExtent);
