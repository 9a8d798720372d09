#include "platform/ui/window/screen_fit.h"

#include "platform/ui/input/mouse.h"
#include "platform/ui/window/window_shell.h"

#include <QWindow>

namespace {

// The window manager tells its margins only once it has shown the window.
constexpr QMargins kUsualDecoration{0, 30, 0, 0};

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

QMargins marginsAround(const DesktopWindow& window)
{
    const auto* shell = static_cast<const WindowShell*>(window.shell());
    const QWindow* handle = shell->windowHandle();
    const QMargins decoration = handle && handle->isExposed() ? handle->frameMargins() : kUsualDecoration;
    return decoration + QMargins(0, shell->barsHeight(), 0, 0);
}

int shiftedInto(int start, int length, int roomStart, int roomLength)
{
    return std::max(roomStart, std::min(start, roomStart + roomLength - length));
}

} // namespace

QRect fittedToScreen(const DesktopWindow& window, const QRect& bounds)
{
    const QRect room = screenFor(bounds) - marginsAround(window);
    const QSize size = bounds.size().boundedTo(room.size()).expandedTo({window.MinimumWidth(), window.MinimumHeight()});
    return {QPoint(shiftedInto(bounds.x(), size.width(), room.x(), room.width()),
                   shiftedInto(bounds.y(), size.height(), room.y(), room.height())),
            size};
}
