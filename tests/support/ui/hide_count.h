// How often a top-level widget hides while something runs, as a window that is rearranged or put back while it stays
// on the screen must not: hidden, it gives the keyboard away until the window manager has shown it again.
#pragma once

#include <QEvent>
#include <QObject>
#include <QtWidgets/QWidget>
#include <functional>

namespace support {

inline int hidesDuring(QWidget& widget, const std::function<void()>& during)
{
    struct Count : QObject {
        int hides = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            hides += event->type() == QEvent::Hide;
            return false;
        }
    } count;
    widget.installEventFilter(&count);
    struct Removal {
        QWidget& widget;
        QObject& filter;
        ~Removal() { widget.removeEventFilter(&filter); }
    } removal{widget, count};
    during();
    return count.hides;
}

} // namespace support
