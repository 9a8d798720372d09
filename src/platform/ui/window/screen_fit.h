// Keeps a remembered window frame in reach on screens that have changed since.
#pragma once

#include <QRect>

class DesktopWindow;

// The bounds, shrunk and moved as little as it takes for the window with all its bars to lie on one screen: the one
// that they cover most, else the main one. A minimum size larger than that screen gives way to it.
QRect fittedToScreen(const DesktopWindow& window, const QRect& bounds);

// The largest content that fits on that screen with the window's bars and frame.
QSize roomOnScreen(const DesktopWindow& window, const QRect& bounds);
