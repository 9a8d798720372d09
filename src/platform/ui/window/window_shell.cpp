#include "platform/ui/window/window_shell.h"

#include "platform/ui/input/key_router.h"
#include "platform/ui/menus/menu_view.h"

#include <QtWidgets>

namespace {

Qt::WindowFlags flagsFor(const DesktopWindow::Design& design)
{
    Qt::WindowFlags frame = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    frame.setFlag(Qt::WindowCloseButtonHint, design.hasCloseButton);
    switch (design.type) {
    case DesktopWindow::Types::Document:
        frame.setFlag(Qt::WindowMaximizeButtonHint, design.resizeable);
        return Qt::Window | frame | Qt::WindowMinimizeButtonHint;
    case DesktopWindow::Types::MovableModal:
    case DesktopWindow::Types::Sheet: return Qt::Dialog | frame;
    case DesktopWindow::Types::Floating: return Qt::Tool | frame;
    case DesktopWindow::Types::Frameless: return Qt::Window | Qt::FramelessWindowHint;
    case DesktopWindow::Types::Overlay:
        return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
    }
    return Qt::Window;
}

int heightOf(const QWidget* bar)
{
    return bar && !bar->isHidden() ? std::max(bar->minimumHeight(), bar->sizeHint().height()) : 0;
}

// Without a compositor the clear parts of a window would be black.
void cutOutClearParts(QWidget& overlay)
{
    const QImage painted = overlay.grab().toImage().scaled(overlay.size()).convertToFormat(QImage::Format_ARGB32);
    const QRegion shape(QBitmap::fromImage(painted.createMaskFromColor(qRgba(0, 0, 0, 0), Qt::MaskInColor)));
    if (shape != overlay.mask())
        overlay.setMask(shape);
}

} // namespace

WindowShell::WindowShell(DesktopWindow& window, const DesktopWindow::Design& design)
    : QWidget(nullptr, flagsFor(design)), m_window(&window)
{
    if (design.type == DesktopWindow::Types::Overlay) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    window.widget()->setParent(this);
    setFocus();
}

void WindowShell::setMenuBar(const Ref<DesktopMenuBar>& bar)
{
    if (MenuBarView* previous = std::exchange(m_menuBar, nullptr)) {
        previous->hide();
        previous->deleteLater();
    }
    if (bar) {
        m_menuBar = new MenuBarView(bar, *this);
        m_menuBar->show();
    }
}

void WindowShell::setToolbar(QWidget* toolbar)
{
    if (m_toolbar && m_toolbar != toolbar) {
        m_toolbar->hide();
        m_toolbar->deleteLater();
    }
    m_toolbar = toolbar;
    if (toolbar) {
        toolbar->setParent(this);
        toolbar->show();
    }
}

int WindowShell::barsHeight() const
{
    return heightOf(m_menuBar) + heightOf(m_toolbar);
}

void WindowShell::place(const QRect& content, QSize minimum, QSize maximum)
{
    const ScopedValue placing(m_placing, true);
    const QSize bars(0, barsHeight());
    setMinimumSize(minimum + bars);
    setMaximumSize(maximum + bars);
    const QRect frame = content.adjusted(0, -bars.height(), 0, 0);
    if (frame != geometry() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        setGeometry(frame);
    arrange();
}

void WindowShell::arrange()
{
    int top = 0;
    for (QWidget* bar : {static_cast<QWidget*>(m_menuBar), m_toolbar.data()}) {
        if (bar && !bar->isHidden()) {
            bar->setGeometry(0, top, width(), heightOf(bar));
            top += bar->height();
        }
    }
    m_arrangedBarsHeight = top;
    m_window->widget()->setGeometry(0, top, width(), height() - top);
}

void WindowShell::reportFrame()
{
    arrange();
    if (!m_placing && isVisible() && !isMinimized())
        m_window->noteFrame(geometry().adjusted(0, m_arrangedBarsHeight, 0, 0));
}

void WindowShell::minimize()
{
    m_askedToMinimize = true;
    setWindowState(windowState() | Qt::WindowMinimized);
}

// On X11 Qt marks a window that it minimizes as one that starts minimized, and leaves the mark when the user brings the
// window back: hidden and shown again, it would vanish. Only a change of state made through Qt takes the mark off.
void WindowShell::hideEvent(QHideEvent* event)
{
    if (event->spontaneous() || isMinimized() || !std::exchange(m_askedToMinimize, false))
        return;
    const Qt::WindowStates state = windowHandle()->windowStates();
    if (QGuiApplication::platformName() == "xcb") {
        windowHandle()->setWindowStates(state ^ Qt::WindowMaximized);
        windowHandle()->setWindowStates(state);
    }
}

void WindowShell::runModalLoop()
{
    QEventLoop loop;
    m_modalLoops.push_back(&loop);
    loop.exec(QEventLoop::DialogExec);
    m_modalLoops.pop_back();
}

void WindowShell::endModalLoop()
{
    for (QEventLoop* loop : m_modalLoops)
        loop->quit();
}

bool WindowShell::event(QEvent* event)
{
    const auto window = refTo(m_window);
    if (!window || window->isClosed())
        return QWidget::event(event);
    switch (event->type()) {
    case QEvent::Close:
        event->ignore();
        // From the event loop, because a window that Qt is closing cannot be hidden or show dialogs properly.
        QMetaObject::invokeMethod(
            this, [window] { window->deliver([&] { window->Close(); }); }, Qt::QueuedConnection);
        return true;
    case QEvent::Move:
    case QEvent::Resize: reportFrame(); break;
    case QEvent::LayoutRequest:
        if (barsHeight() != m_arrangedBarsHeight) {
            window->pushFrame();
            reportFrame();
        }
        break;
    case QEvent::Show:
    case QEvent::UpdateRequest:
        if (window->Type() == DesktopWindow::Types::Overlay)
            cutOutClearParts(*this);
        break;
    case QEvent::ActivationChange: window->noteActive(QApplication::activeWindow() == this); break;
    case QEvent::WindowStateChange: window->noteState(windowState()); break;
    default: break;
    }
    return QWidget::event(event);
}

// Qt also asks for this when the focused widget disappears, such as the editor inside a list.
bool WindowShell::focusNextPrevChild(bool forwards)
{
    if (!m_window)
        return false;
    if (KeyRouter::isTabbing())
        return m_window->focusNext(forwards);
    const auto holder = m_window->Focus();
    if (!holder || holder->widget() == focusWidget())
        return false;
    holder->widget()->setFocus();
    return true;
}
