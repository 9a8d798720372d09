// Keeps a remembered window frame in reach on screens that have changed since.
#pragma once

#include <QRect>

class DesktopWindow;

// The bounds, shrunk and moved as little as it takes for the window with all its bars to lie on one screen: the one
// that they cover most, else the main one. A window whose minimum size is too large keeps its top left corner in sight.
QRect fittedToScreen(const DesktopWindow& window, const QRect& bounds);
