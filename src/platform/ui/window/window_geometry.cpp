// A window's place, size, limits and state on the screen.
#include "platform/ui/window/screen_fit.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_shell.h"

#include <QtWidgets>

namespace {

constexpr Qt::WindowStates kFillsScreen = Qt::WindowMaximized | Qt::WindowFullScreen;

} // namespace

void DesktopWindow::SetBounds(const QRect& bounds)
{
    QRect frame = bounds;
    if (m_design.resizeable)
        frame.setSize(bounds.size().boundedTo(m_design.maximumSize).expandedTo(minimumOnScreen()));
    if (frame == m_frame)
        return;
    const bool moved = frame.topLeft() != m_frame.topLeft();
    m_placed |= moved;
    if (m_state & kFillsScreen) {
        m_normalFrame = {};
        m_state &= ~kFillsScreen;
        m_shell->setWindowState(m_state);
    }
    setFrame(frame);
    if (moved && isOpen())
        deliver([this] { onMoved(); });
}

QRect DesktopWindow::outerBounds() const
{
    return m_shell->geometry();
}

void DesktopWindow::pushFrame()
{
    if (deferIfPainting(&DesktopControl::pushFrame))
        return;
    const QSize size = m_frame.size().expandedTo({1, 1});
    const QSize minimum = m_design.resizeable ? minimumOnScreen() : size;
    const QSize maximum = m_design.resizeable ? m_design.maximumSize.expandedTo(minimum) : size;
    // Windows without a frame are placed by the program itself, as bubbles and splash screens are, and never scroll.
    const bool framed = Type() != Types::Overlay && Type() != Types::Frameless;
    const QSize room = framed ? roomOnScreen(*this, m_frame) : m_design.maximumSize.expandedTo(size);
    m_shell->place({m_frame.topLeft(), size}, room, minimum, maximum);
}

QSize DesktopWindow::minimumOnScreen() const
{
    if (m_design.minimumGivesWay)
        return m_design.minimumSize.boundedTo(roomOnScreen(*this, m_frame));
    QSize minimum = m_design.minimumSize;
    if (m_design.minimumWidthGivesWay)
        minimum.setWidth(std::clamp(widthShownWhole(*this, minimum.height()),
                                    std::min(m_design.narrowestWidth, minimum.width()), minimum.width()));
    return minimum;
}

QPoint DesktopWindow::contentOnScreen() const
{
    return m_frame.topLeft() + widget()->pos();
}

std::optional<QPoint> DesktopWindow::pointInContent(QPoint inShell) const
{
    return m_shell->pointInContent(inShell);
}

bool DesktopWindow::scrollContentBy(QPoint lines)
{
    return m_shell->scrollBy(lines);
}

void DesktopWindow::revealInContent(const DesktopControl& control, const QRect& area)
{
    m_shell->reveal(control.widget(), area);
}

void DesktopWindow::noteFrame(const QRect& frame)
{
    const bool moved = frame.topLeft() != m_frame.topLeft();
    const QSize minimum = minimumOnScreen();
    setFrame(frame);
    // Moved onto a screen on which its minimum width gives way otherwise, a window that arranges itself anew when
    // narrow takes the width it would open with there: as wide as a smaller screen shows, where it kept the larger
    // screen's width and scrolled sideways; at least its minimum on a larger one.
    if (moved && m_design.minimumWidthGivesWay && minimumOnScreen() != minimum)
        setFrame({m_frame.topLeft(), fittedToScreen(*this, m_frame).size()});
    if (moved)
        deliver([this] { onMoved(); });
}

void DesktopWindow::applyLimits()
{
    SetBounds(m_frame);
    pushFrame();
}

void DesktopWindow::SetMinimumWidth(int width)
{
    m_design.minimumSize.setWidth(std::max(width, 0));
    applyLimits();
}

void DesktopWindow::SetMinimumHeight(int height)
{
    m_design.minimumSize.setHeight(std::max(height, 0));
    applyLimits();
}

void DesktopWindow::SetMaximumWidth(int width)
{
    m_design.maximumSize.setWidth(width);
    applyLimits();
}

void DesktopWindow::SetMaximumHeight(int height)
{
    m_design.maximumSize.setHeight(height);
    applyLimits();
}

void DesktopWindow::Minimize()
{
    const QScopedValueRollback asked(m_minimizing, true);
    m_shell->minimize();
}

// The window manager answers later, and for a hidden window not at all, so the size is worked out here.
void DesktopWindow::Maximize()
{
    if (IsZoomed() || !m_design.resizeable)
        return;
    const int titleHeight = m_shell->geometry().top() - m_shell->frameGeometry().top();
    QRect frame = m_shell->screen()->availableGeometry().adjusted(0, titleHeight + m_shell->barsHeight(), 0, 0);
    frame.setSize(frame.size().boundedTo(m_design.maximumSize).expandedTo(minimumOnScreen()));
    m_normalFrame = m_frame;
    // The state first, so that the frame is not handed to the window system: the size it keeps for the window is then
    // still the one before, and it gives that back when the window is restored, also after a hidden maximize.
    m_shell->setWindowState(Qt::WindowMaximized);
    setFrame(frame);
}

void DesktopWindow::Restore()
{
    m_shell->setWindowState(IsMinimized() ? m_state & ~Qt::WindowMinimized : Qt::WindowNoState);
}

void DesktopWindow::SetFullScreen(bool fullScreen)
{
    m_shell->setWindowState(Qt::WindowStates(m_state).setFlag(Qt::WindowFullScreen, fullScreen));
}

void DesktopWindow::noteState(Qt::WindowStates state)
{
    state &= ~Qt::WindowActive;
    const Qt::WindowStates previous = std::exchange(m_state, state);
    if (previous == state)
        return;
    // Some window managers draw a minimise button on every dialog, whatever the window asks for, and a modal one
    // minimised takes the windows beneath it along: the program would vanish from a desktop without a task bar. A
    // window made without the button comes straight back; the program itself may still minimise it.
    if ((state & Qt::WindowMinimized) && !(previous & Qt::WindowMinimized) && !m_design.minimizes() && !m_minimizing) {
        QMetaObject::invokeMethod(
            m_shell,
            [alive = refTo(this), previous] {
                if (!alive->isClosed() && alive->IsMinimized())
                    alive->m_shell->setWindowState(previous);
            },
            Qt::QueuedConnection);
    }
    if (state == Qt::WindowNoState && m_normalFrame.isValid())
        setFrame(std::exchange(m_normalFrame, {}));
    deliver([&] {
        if (state & Qt::WindowMinimized)
            onMinimized();
        else if ((previous & Qt::WindowMinimized) || !(state & kFillsScreen))
            onRestored();
        else
            onMaximized();
    });
}

std::vector<Ref<DesktopControl>> DesktopWindow::controlsAt(QPoint point) const
{
    std::vector<Ref<DesktopControl>> found;
    const auto collect = [&found](const auto& self, const DesktopControl& parent, QPoint inside) -> void {
        for (auto entry = parent.m_children.rbegin(); entry != parent.m_children.rend(); ++entry) {
            const DesktopControl& child = **entry;
            if (child.m_visible && child.m_frame.isValid() && child.m_frame.contains(inside) &&
                parent.showsChild(child))
                self(self, child, inside - child.m_frame.topLeft());
        }
        found.push_back(refTo(const_cast<DesktopControl*>(&parent)));
    };
    if (m_closed)
        return found;
    if (QRect({}, m_frame.size()).contains(point))
        collect(collect, *this, point);
    else if (const auto* bar = fromWidget(m_shell->toolbar()); bar && bar->m_visible && bar->m_frame.contains(point))
        collect(collect, *bar, point - bar->m_frame.topLeft());
    return found;
}
