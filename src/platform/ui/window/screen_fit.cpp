#include "platform/ui/window/screen_fit.h"

#include "platform/ui/input/mouse.h"
#include "platform/ui/window/window_shell.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace {

// The window manager tells a window's margins only once it has shown it. Until then those of another window of the
// program are the best guess: one that shows, else the last one framed, as the main window is once the login window
// opens after it has closed; and without one a frame that most window managers keep within. A guess that is wrong puts
// the window off its place until it is framed, and then moves it.
constexpr QMargins kUsualDecoration{2, 30, 2, 6};

QRect screenFor(const QRect& bounds)
{
    QRect best = DesktopDisplay::DisplayAt(0).Available;
    const auto covered = [&](const QRect& screen) {
        const QRect common = screen & bounds;
        return qint64(common.width()) * common.height();
    };
    for (int i = 1; i < DesktopDisplay::DisplayCount(); ++i)
        if (const QRect screen = DesktopDisplay::DisplayAt(i).Available; covered(screen) > covered(best))
            best = screen;
    return best;
}

// A maximized window loses its borders, and the frame that it comes back to is the one it had before.
QMargins shownDecoration(const QWidget* shell)
{
    if (const auto* ours = dynamic_cast<const WindowShell*>(shell); ours && !ours->decoration().isNull())
        return ours->decoration();
    const QWindow* handle = shell->windowHandle();
    const bool framed =
        handle && handle->isExposed() && !(shell->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    return framed ? handle->frameMargins() : QMargins();
}

QMargins decorationOf(const WindowShell* shell)
{
    // A bare pop-up has no frame: another window's would push it off the place it was given, such as beside a line.
    if (shell->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    if (const QMargins own = shownDecoration(shell); !own.isNull())
        return own;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (const QMargins margins = shownDecoration(other); other->isVisible() && !margins.isNull())
            return margins;
    if (const QMargins last = WindowShell::lastDecoration(); !last.isNull())
        return last;
    return kUsualDecoration;
}

QMargins marginsAround(const DesktopWindow& window)
{
    const auto* shell = static_cast<const WindowShell*>(window.shell());
    return decorationOf(shell) + QMargins(0, shell->barsHeight(), 0, 0);
}

int shiftedInto(int start, int length, int roomStart, int roomLength)
{
    return std::max(roomStart, std::min(start, roomStart + roomLength - length));
}

} // namespace

QRect fittedToScreen(const DesktopWindow& window, const QRect& bounds)
{
    const auto* shell = static_cast<const WindowShell*>(window.shell());
    const QRect room = screenFor(bounds) - marginsAround(window);
    const int bar = shell->scrollBarExtent();
    const QSize minimum = window.minimumOnScreen();
    // A resizeable window that must scroll leaves room for the scroll bar, instead of needing another one.
    const QSize size = window.isResizeable()
                           ? bounds.size().boundedTo(fitContent(room.size(), minimum, bar).content).expandedTo(minimum)
                           : bounds.size();
    const QSize shown = areaShowing(size, room.size(), bar);
    return {QPoint(shiftedInto(bounds.x(), shown.width(), room.x(), room.width()),
                   shiftedInto(bounds.y(), shown.height(), room.y(), room.height())),
            size};
}

QSize roomOnScreen(const DesktopWindow& window, const QRect& bounds)
{
    return (screenFor(bounds) - marginsAround(window)).size();
}

int widthShownWhole(const DesktopWindow& window, int contentHeight)
{
    const QSize room = roomOnScreen(window, window.Bounds());
    const int bar =
        contentHeight > room.height() ? static_cast<const WindowShell*>(window.shell())->scrollBarExtent() : 0;
    return room.width() - bar;
}

QSize areaShowing(QSize content, QSize room, int barExtent)
{
    QSize area = content;
    const bool tooHigh = area.height() > room.height();
    if (tooHigh) {
        area.setHeight(room.height());
        area.rwidth() += barExtent;
    }
    if (area.width() > room.width()) {
        area.setWidth(room.width());
        if (!tooHigh)
            area.setHeight(std::min(area.height() + barExtent, room.height()));
    }
    return area;
}

ContentFit fitContent(QSize area, QSize floor, int barExtent)
{
    ContentFit fit;
    QSize view = area;
    fit.verticalBar = floor.height() > view.height();
    if (fit.verticalBar)
        view.rwidth() -= barExtent;
    fit.horizontalBar = floor.width() > view.width();
    if (fit.horizontalBar) {
        view.rheight() -= barExtent;
        if (!fit.verticalBar && floor.height() > view.height()) {
            fit.verticalBar = true;
            view.rwidth() -= barExtent;
        }
    }
    fit.content = view.expandedTo(floor);
    return fit;
}
