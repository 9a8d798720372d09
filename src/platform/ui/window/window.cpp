#include "platform/ui/window/window.h"

#include "platform/base/timer.h"
#include "platform/ui/accessibility/announcement.h"
#include "platform/ui/app/application.h"
#include "platform/ui/app/toolkit.h"
#include "platform/ui/controls/widget_support.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/menus/menu_item.h"
#include "platform/ui/window/screen_fit.h"
#include "platform/ui/window/window_shell.h"
#include "platform/ui/window/x11_display.h"

#include <QtWidgets>

namespace {

// From front to back. Never destroyed, since windows cannot be once the toolkit is gone.
std::vector<Ref<DesktopWindow>>& openWindows()
{
    static auto* windows = new std::vector<Ref<DesktopWindow>>;
    return *windows;
}

WeakRef<DesktopWindow> g_activeWindow;
// The window that had the keyboard last, also while none of the program's windows has it.
WeakRef<DesktopWindow> g_keyboardWindow;

QRect centredIn(const QRect& area, QSize size)
{
    QRect frame({}, size);
    frame.moveCenter(area.center());
    return frame;
}

} // namespace

DesktopWindow::DesktopWindow(const Design& design) : m_design(design), m_shell(new WindowShell(*this, design))
{
    releaseOnClose(Activated, Deactivated, CancelClosing, Moved, Minimized, Maximized, Restored, MenuBarSelected);
    m_visible = false;
    widget()->show();
    SetName(design.name);
    SetTitle(design.title);
    setFrame(centredIn(DesktopDisplay::DisplayAt(0).Available, design.size));
}

DesktopWindow::~DesktopWindow()
{
    m_shell->disown();
    if (!qApp)
        return;
    widget()->setParent(nullptr);
    m_shell->deleteLater();
}

void DesktopWindow::finishOpening()
{
    if (m_opened || m_closing)
        return;
    openWindows().push_back(refTo(this));
    raiseOpening();
}

std::vector<Ref<DesktopWindow>> DesktopWindow::all()
{
    return openWindows();
}

Ref<DesktopWindow> DesktopWindow::front()
{
    for (const auto& window : openWindows())
        if (window->Visible() && window->Type() != Types::Overlay)
            return window;
    return {};
}

Ref<DesktopWindow> DesktopWindow::keyboardWindow()
{
    return g_keyboardWindow.lock();
}

QWidget* DesktopWindow::shell() const
{
    return m_shell;
}

void DesktopWindow::Announce(const QString& text, int delay) const
{
    if (!isClosed())
        accessibility::announce(m_shell, text, delay);
}

void DesktopWindow::AnnounceOnceRead(const QString& text) const
{
    if (!isClosed())
        accessibility::announceOnceRead(m_shell, text);
}

DesktopWindow* DesktopWindow::containing(const QWidget* widget)
{
    const auto* shell = widget ? dynamic_cast<const WindowShell*>(widget->window()) : nullptr;
    return shell ? shell->owner() : nullptr;
}

void DesktopWindow::SetTitle(const QString& title)
{
    m_title = title;
    // Qt reads "[*]" as a placeholder unless it is doubled.
    m_shell->setWindowTitle(QString(title).replace("[*]", "[*][*]") + (m_changed ? " *" : ""));
}

void DesktopWindow::SetAccessibleName(const QString& name)
{
    m_shell->setAccessibleName(name);
}

void DesktopWindow::SetAccessibleDescription(const QString& description)
{
    m_shell->setAccessibleDescription(description);
}

void DesktopWindow::SetAccessibleMessage(const QString& text)
{
    const QString line = text.simplified();
    SetAccessibleName(m_title.isEmpty() ? line : QString());
    SetAccessibleDescription(m_title.isEmpty() ? QString() : line);
}

void DesktopWindow::SetChanged(bool changed)
{
    m_changed = changed;
    SetTitle(m_title);
}

void DesktopWindow::SetMenuBar(const Ref<DesktopMenuBar>& bar)
{
    if (std::exchange(m_menuBar, bar) == bar)
        return;
    m_shell->setMenuBar(bar);
    pushFrame();
}

void DesktopWindow::setToolbarWidget(QWidget* toolbar)
{
    m_shell->setToolbar(toolbar);
    pushFrame();
}

void DesktopWindow::SetToolbarBandHeight(int height)
{
    if (std::exchange(m_toolbarBand, std::max(height, 0)) == m_toolbarBand)
        return;
    Refresh();
    if (QWidget* toolbar = m_shell->toolbar())
        toolbar->update();
}

void DesktopWindow::paintBeneath(Graphics& g)
{
    if (m_toolbarBand <= 0)
        return;
    g.SetDrawingColor(SystemColors::FillColor());
    g.FillRectangle(0, 0, g.Width(), m_toolbarBand);
    g.SetDrawingColor(SystemColors::FrameColor());
    g.DrawLine(0, m_toolbarBand - 1, g.Width(), m_toolbarBand - 1);
}

void DesktopWindow::SetVisible(bool visible)
{
    if (m_closed || std::exchange(m_visible, visible) == visible)
        return;
    if (visible) {
        callLater(0, this, [this] {
            if (m_visible && !m_shell->isVisible())
                Show();
        });
        return;
    }
    m_awaitedExposure = false;
    handKeyboardOn();
    m_shell->hide();
    m_shell->setWindowModality(Qt::NonModal);
    m_shell->endModalLoop();
    noteActive(false);
}

void DesktopWindow::handKeyboardOn()
{
    const auto heir = keyboardHeir();
    if (!heir || heir.get() == this || !heir->m_visible || !heir->m_shell->isVisible() || heir->IsMinimized())
        return;
    const QWindow* own = m_shell->windowHandle();
    const QWindow* next = heir->m_shell->windowHandle();
    if (!own || !next)
        return;
    // The window system is told directly, where it has the keyboard here; elsewhere the toolkit is asked, where the
    // program has it and no other window of it.
    if (x11Display()) {
        if (handKeyboard(*own, *next))
            m_keyboardHandedTo = heir;
        return;
    }
    const auto active = g_activeWindow.lock();
    if (QGuiApplication::applicationState() != Qt::ApplicationActive || (active && active.get() != this))
        return;
    heir->m_shell->activateWindow();
    m_keyboardHandedTo = heir;
}

Ref<DesktopWindow> DesktopWindow::keyboardHandedTo() const
{
    const auto heir = m_keyboardHandedTo.lock();
    return heir && !m_visible && heir->m_visible && heir->m_shell->isVisible() ? heir : nullptr;
}

void DesktopWindow::Show(const Ref<DesktopWindow>& parent)
{
    present(parent, false);
}

void DesktopWindow::ShowModal(const Ref<DesktopWindow>& parent)
{
    const auto alive = refTo(this);
    present(parent, true);
    if (m_visible)
        m_shell->runModalLoop();
}

void DesktopWindow::showAtOnce()
{
    Show();
    Refresh(true);
}

void DesktopWindow::present(const Ref<DesktopWindow>& parent, bool modal)
{
    const auto alive = refTo(this);
    finishOpening();
    if (m_closing)
        return;
    if (modal && !m_shell->isModal())
        m_shell->becomeModal();
    if (!m_shell->isVisible())
        placeOver(parent, modal);
    m_visible = true;
    m_keyboardHandedTo.reset();
    const bool takesKeyboard = modal || this->takesKeyboard();
    if (Type() != Types::Overlay)
        m_shell->setAttribute(Qt::WA_ShowWithoutActivating, !takesKeyboard);
    m_shell->setWindowState(m_shell->windowState() & ~Qt::WindowMinimized);
    m_shell->show();
    m_shell->raise();
    if (takesKeyboard)
        moveToFront();
    if (Type() == Types::Overlay || !takesKeyboard)
        return;
    m_shell->activateWindow();
    // Hidden and shown again within one event, a window keeps the desktop's focus, so the desktop reports no change,
    // while the toolkit forgot on the hide that it was active: without this it would give typed keys to no widget.
    if (const QWindow* native = m_shell->windowHandle();
        native && native == QGuiApplication::focusWindow() && QApplication::activeWindow() != m_shell)
        QApplication::setActiveWindow(m_shell);
    if (!std::exchange(m_wasShown, true) && !Focus())
        focusFirstField();
    noteActive(true);
}

void DesktopWindow::placeOver(const Ref<DesktopWindow>& parent, bool modal)
{
    const bool standsAlone = !modal && (Type() == Types::Document || Type() == Types::Frameless);
    QWidget* beneath = parent ? parent->shell() : standsAlone ? nullptr : widgets::frontWidget();
    // In front already, as a window that is shown and then shown modally is: it stays above the window that it was
    // shown over, where it stands. Above none, the window manager could leave it behind the window that the user works
    // in, which it blocks.
    const bool inFront = !parent && beneath == m_shell;
    if (inFront)
        beneath = frontBehind();
    if (beneath && (beneath == m_shell || !beneath->isVisible()))
        beneath = nullptr;
    if (beneath && !inFront && (Type() == Types::Sheet || (parent && !m_placed)))
        setFrame(centredIn(beneath->geometry(), m_frame.size()));
    // A size or place that was set for another screen, or a larger scale, must not leave the window out of reach.
    if (Type() != Types::Overlay && Type() != Types::Frameless)
        setFrame(fittedToScreen(*this, m_frame));
    widgets::keepAbove(*m_shell, beneath);
}

QWidget* DesktopWindow::frontBehind() const
{
    for (const auto& window : openWindows())
        if (window.get() != this && window->Visible() && window->Type() != Types::Overlay &&
            window->m_shell->isVisible())
            return window->m_shell;
    return nullptr;
}

bool DesktopWindow::awaitExposure(bool* painted)
{
    constexpr int kPatienceMs = 300;
    constexpr int kStepMs = 2;
    const auto alive = refTo(this);
    if (m_visible && !m_shell->isVisible())
        Show();
    const auto isExposed = [this] { return m_shell->isVisible() && m_shell->windowHandle()->isExposed(); };
    // Only the first time: a window on another desktop is never exposed, and must not slow down a progress loop.
    if (!m_shell->isVisible() || std::exchange(m_awaitedExposure, true))
        return isExposed();
    const bool exposedBefore = isExposed();
    // Looked at again as soon as the events are handled: the exposure is among them, and a step's sleep after it
    // would only hold up what the caller paints next, such as the splash's first text.
    for (const QDeadlineTimer deadline(kPatienceMs); m_visible && !isExposed() && !deadline.hasExpired();) {
        toolkit::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
        if (m_visible && !isExposed())
            QThread::msleep(kStepMs);
    }
    // The toolkit paints every dirty part of a window in the same call in which it takes note of its exposure.
    if (painted)
        *painted = !exposedBefore && isExposed();
    return isExposed();
}

void DesktopWindow::moveToFront()
{
    auto& windows = openWindows();
    const auto found = std::find(windows.begin(), windows.end(), refTo(this));
    if (found != windows.end())
        std::rotate(windows.begin(), found, found + 1);
}

bool DesktopWindow::isActiveWindow() const
{
    return g_activeWindow.lock().get() == this;
}

bool DesktopWindow::isKeptAbove(const DesktopWindow& beneath) const
{
    const QWindow* above = m_shell->windowHandle();
    return above && above->transientParent() && above->transientParent() == beneath.m_shell->windowHandle();
}

void DesktopWindow::noteActive(bool active)
{
    if (active == isActiveWindow() || (active && (!m_visible || Type() == Types::Overlay)))
        return;
    if (!active) {
        g_activeWindow.reset();
        deliver([this] { onDeactivated(); });
        return;
    }
    const bool reshownAbove = !std::exchange(m_reshownAbove, {}).hasExpired();
    if ((!takesKeyboard() || reshownAbove) && !m_shell->isModal()) {
        // The window system gave it the keyboard all the same: it goes back to the window that had it.
        const auto keeper = g_keyboardWindow.lock();
        if (keeper && keeper.get() != this && keeper->m_visible && keeper->m_shell->isVisible()) {
            keeper->m_shell->activateWindow();
            return;
        }
    }
    if (const auto previous = g_activeWindow.lock())
        previous->noteActive(false);
    g_activeWindow = refTo(this);
    g_keyboardWindow = g_activeWindow;
    moveToFront();
    if (Type() == Types::Document)
        takeKeptWindowsAbove();
    deliver([this] { onActivated(); });
}

void DesktopWindow::takeKeptWindowsAbove()
{
    QWindow* anchor = m_shell->windowHandle();
    for (const auto& window : openWindows()) {
        QWidget& kept = *window->m_shell;
        if (!window->m_keptAboveDocuments || !window->m_visible || !kept.isVisible() || kept.isModal() ||
            kept.windowHandle()->transientParent() == anchor)
            continue;
        // The window manager reads whom a window stays above when the window is shown; it stays where it is.
        const QRect frame = kept.geometry();
        const bool wasQuiet = kept.testAttribute(Qt::WA_ShowWithoutActivating);
        kept.setAttribute(Qt::WA_ShowWithoutActivating);
        kept.hide();
        widgets::keepAbove(kept, m_shell);
        kept.setGeometry(frame);
        kept.show();
        kept.setAttribute(Qt::WA_ShowWithoutActivating, wasQuiet);
        // A window system may give it the keyboard as it shows it again, though it was told not to.
        constexpr int kKeyboardBackMs = 1000;
        window->m_reshownAbove.setRemainingTime(kKeyboardBackMs);
    }
}

void DesktopWindow::SetMouseCursor(MouseCursor cursor)
{
    if (cursor == MouseCursor::None)
        m_shell->unsetCursor();
    else
        m_shell->setCursor(Cursors::shape(cursor));
}

void DesktopWindow::Close()
{
    tryClose(false);
}

bool DesktopWindow::tryClose(bool appQuitting)
{
    const auto alive = refTo(this);
    // A CancelClosing handler may close the window itself, and is not asked about that.
    if (!m_closing && !m_askingToClose) {
        const ScopedValue asking(m_askingToClose, true);
        // A handler that fails has not agreed: it may have been about to save something.
        const bool agreed = deliver([&] { return !onCancelClosing(appQuitting); });
        if (!agreed)
            return m_closing;
    } else if (appQuitting && !m_closing) {
        return false;
    }
    closeWithoutAsking();
    return true;
}

void DesktopWindow::closeWithoutAsking()
{
    DesktopControl::Close();
}

void DesktopWindow::closeContents()
{
    m_focus.reset();
    if (isActiveWindow())
        g_activeWindow.reset();
    SetVisible(false);
    std::erase(openWindows(), refTo(this));
    m_shell->setFocus();
    ControlHost::closeContents();
    m_shell->setMenuBar(nullptr);
    if (DesktopApplication* application = DesktopApplication::current())
        callLater(0, application, [application] { application->quitIfNoWindowIsLeft(); });
}
