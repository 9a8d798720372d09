#include "platform/ui/window/window_shell.h"

#include "platform/ui/input/key_router.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/menus/menu_view.h"
#include "platform/ui/window/screen_fit.h"
#include "platform/ui/window/x11_display.h"

#include <QtWidgets>
#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

Qt::WindowFlags flagsFor(const DesktopWindow::Design& design)
{
    Qt::WindowFlags frame = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    frame.setFlag(Qt::WindowCloseButtonHint, design.hasCloseButton);
    frame.setFlag(Qt::WindowMinimizeButtonHint, design.minimizes());
    switch (design.type) {
    case DesktopWindow::Types::Document:
        frame.setFlag(Qt::WindowMaximizeButtonHint, design.resizeable && design.hasZoomButton);
        return Qt::Window | frame;
    case DesktopWindow::Types::MovableModal:
    case DesktopWindow::Types::Sheet: return Qt::Dialog | frame;
    case DesktopWindow::Types::Floating:
        return Qt::Tool | (design.hasTitleBar ? frame : Qt::WindowFlags(Qt::FramelessWindowHint));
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

// Room kept around a control that the focus scrolls into view, so that what stands beside it shows too.
constexpr int kRevealMargin = 12;
// How much of a large control, at least, the focus brings into view, across and down.
constexpr int kShownLength = 120;

// Scrolls by its bars, the wheel and the focus. Keys belong to the controls and the window: arrow and page keys that a
// control leaves must go on to its parents' handlers, not end here.
class ContentScroller : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
};

// Scrolls as little as it takes to show the span from `start` to `end`, or its start where it is longer than the view.
void showSpan(QScrollBar& bar, int start, int end, int view)
{
    int value = bar.value();
    if (end - value > view)
        value = end - view;
    if (start < value)
        value = start;
    bar.setValue(value);
}

// Stands behind a pinned bottom row, over what scrolls under it: presses there reach neither the row nor what it hides.
class PinnedRowBacking : public QWidget {
public:
    explicit PinnedRowBacking(QWidget* content) : QWidget(content) { setAutoFillBackground(true); }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
};

} // namespace

WindowShell::WindowShell(DesktopWindow& window, const DesktopWindow::Design& design)
    : QWidget(nullptr, flagsFor(design)), m_window(&window), m_scroller(new ContentScroller(this))
{
    if (design.type == DesktopWindow::Types::Overlay) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    // The area only scrolls: the window's own tab order moves the focus, and what it paints is the window's.
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setFocusPolicy(Qt::NoFocus);
    for (QScrollBar* bar : {m_scroller->horizontalScrollBar(), m_scroller->verticalScrollBar()})
        bar->setFocusPolicy(Qt::NoFocus);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_scroller->setWidget(window.widget());
    window.widget()->setAutoFillBackground(false);
    for (QScrollBar* bar : {m_scroller->horizontalScrollBar(), m_scroller->verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, [this] { pinBottomRow(); });
        connect(bar, &QScrollBar::rangeChanged, this, [this] { pinBottomRow(); });
    }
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

void WindowShell::place(const QRect& content, QSize room, QSize minimum, QSize maximum)
{
    const ScopedValue placing(m_placing, true);
    const int bar = scrollBarExtent();
    const QSize bars(0, barsHeight());
    const QSize least = areaShowing(minimum, room, bar);
    setMinimumSize(least + bars);
    setMaximumSize((minimum == maximum ? least : maximum.expandedTo(least)) + bars);
    const QRect frame(content.topLeft() - QPoint(0, bars.height()), areaShowing(content.size(), room, bar) + bars);
    if (frame != geometry() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        setGeometry(frame);
    arrange(content.size());
}

int WindowShell::scrollBarExtent() const
{
    return m_scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroller);
}

void WindowShell::arrange(QSize content)
{
    int top = 0;
    for (QWidget* bar : {static_cast<QWidget*>(m_menuBar), m_toolbar.data()}) {
        if (bar && !bar->isHidden()) {
            bar->setGeometry(0, top, width(), heightOf(bar));
            top += bar->height();
        }
    }
    m_arrangedBarsHeight = top;
    m_scroller->setGeometry(0, top, width(), height() - top);
    const ContentFit fit = fitContent(m_scroller->size(), content, scrollBarExtent());
    m_scroller->setHorizontalScrollBarPolicy(fit.horizontalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scroller->setVerticalScrollBarPolicy(fit.verticalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_window->widget()->resize(content);
    pinBottomRow();
}

void WindowShell::pinBottomRow()
{
    if (!m_window)
        return;
    QWidget* content = m_window->widget();
    const QScrollBar* bar = m_scroller->verticalScrollBar();
    const QScrollBar* across = m_scroller->horizontalScrollBar();
    const PinnedBand band = bar->maximum() > 0 || across->maximum() > 0 ? bottomBand() : PinnedBand();
    const std::vector<QPointer<QWidget>>& row = band.row;
    const int rest = band.top;
    std::vector<QPointer<QWidget>> moved = std::exchange(m_pinned, row);
    m_pinnedTop = rest;
    m_pinnedLeft = band.left;
    m_pinShift = m_pinned.empty() ? 0 : bar->value() - bar->maximum();
    // A window wider than its area shows its buttons at the area's right, as far as the row's left end lets it: Save
    // and Cancel stay in reach however the content scrolls sideways, on a screen too small for the window.
    // They never cover the row's controls at its left, which scroll with the content: where both do not fit the area,
    // the buttons stay beside those, and the area scrolls sideways to them.
    m_pinShiftLeft = 0;
    if (across->maximum() > 0) {
        constexpr int kGapBesideTheLeft = 6;
        std::optional<int> rowLeft;
        int leftEnd = INT_MIN;
        for (const QPointer<QWidget>& widget : m_pinned) {
            const QRect bounds = DesktopControl::fromWidget(widget)->Bounds();
            if (keepsRight(widget))
                rowLeft = std::min(rowLeft.value_or(INT_MAX), bounds.left());
            else if (DesktopControl::fromWidget(widget)->Visible())
                leftEnd = std::max(leftEnd, bounds.right() + 1 + kGapBesideTheLeft);
        }
        if (rowLeft)
            m_pinShiftLeft = std::min(0, std::max({across->value() - across->maximum(), across->value() - *rowLeft,
                                                   leftEnd == INT_MIN ? INT_MIN : leftEnd - *rowLeft}));
    }
    moved.insert(moved.end(), row.begin(), row.end());
    if (!m_pinned.empty() && !m_pinBacking) {
        // Covers what scrolls under the row, as the window's background does beneath it in its place.
        m_pinBacking = new PinnedRowBacking(content);
    }
    if (m_pinBacking) {
        m_pinBacking->setVisible(!m_pinned.empty());
        m_pinBacking->setGeometry(band.left, rest + m_pinShift, content->width() - band.left, content->height() - rest);
        m_pinBacking->raise();
    }
    for (const QPointer<QWidget>& widget : moved) {
        if (!widget)
            continue;
        widget->removeEventFilter(this);
        placePinned(widget);
        if (!isPinned(widget))
            continue;
        widget->installEventFilter(this);
        widget->raise();
    }
    keepBarsInSight();
}

void WindowShell::keepBarsInSight()
{
    std::vector<QPointer<QWidget>> kept;
    for (const DesktopControl* control : m_window->children())
        if (control->KeepsInSightAcross && control->widget()->parentWidget() == m_window->widget() &&
            control->Bounds().topLeft() == QPoint() && !isPinned(control->widget()))
            kept.emplace_back(control->widget());
    std::vector<QPointer<QWidget>> moved = std::exchange(m_keptInSight, kept);
    moved.insert(moved.end(), kept.begin(), kept.end());
    m_keptShift = std::max(m_scroller->horizontalScrollBar()->value(), 0);
    for (const QPointer<QWidget>& widget : moved) {
        if (!widget)
            continue;
        widget->removeEventFilter(this);
        placePinned(widget);
        if (keepsInSight(widget)) {
            widget->installEventFilter(this);
            widget->raise();
        }
    }
}

bool WindowShell::keepsInSight(const QWidget* widget) const
{
    return std::ranges::any_of(m_keptInSight, [widget](const QPointer<QWidget>& kept) {
        return kept && (kept == widget || kept->isAncestorOf(widget));
    });
}

WindowShell::PinnedBand WindowShell::bottomBand() const
{
    const QWidget* content = m_window->widget();
    std::vector<const DesktopControl*> row;
    std::vector<QRect> others;
    for (const DesktopControl* control : m_window->children()) {
        if (control->widget()->parentWidget() != content)
            continue;
        if (control->LockBottom && !control->LockTop)
            row.push_back(control);
        else if (control->Visible())
            others.push_back(control->Bounds());
    }
    const int most = m_scroller->viewport()->height() / 3;
    // The controls, pinned where each lies below all that stands `beside` them, in a band that takes a third of the
    // area at most.
    const auto pinned = [&](const std::vector<const DesktopControl*>& controls, const std::vector<QRect>& beside,
                            int left) -> std::optional<PinnedBand> {
        int top = 0;
        for (const QRect& other : beside)
            top = std::max(top, other.bottom() + 1);
        const bool apart = std::ranges::all_of(controls, [&](const auto* each) { return each->Bounds().top() >= top; });
        if (controls.empty() || !apart || content->height() - top > most)
            return std::nullopt;
        PinnedBand band{{}, top, left};
        for (const DesktopControl* each : controls)
            band.row.emplace_back(each->widget());
        return band;
    };
    if (auto whole = pinned(row, others, 0))
        return *whole;
    // A row that shares its band with controls at the left, as a window's buttons at the foot of its right column
    // beside a group at the foot of its left one, keeps the buttons alone in view: what lies above them in their
    // column scrolls under them, the rest of the window as ever.
    std::vector<const DesktopControl*> buttons;
    std::ranges::copy_if(row, std::back_inserter(buttons),
                         [](const DesktopControl* control) { return control->LockRight && !control->LockLeft; });
    if (buttons.empty())
        return {};
    int columnLeft = INT_MAX;
    for (const DesktopControl* each : buttons)
        columnLeft = std::min(columnLeft, each->Bounds().left());
    for (const DesktopControl* control : row)
        if (std::ranges::find(buttons, control) == buttons.end() && control->Visible())
            others.push_back(control->Bounds());
    std::vector<QRect> above;
    int bandLeft = 0;
    for (const QRect& other : others) {
        if (other.right() < columnLeft)
            bandLeft = std::max(bandLeft, other.right() + 1);
        else
            above.push_back(other);
    }
    return pinned(buttons, above, bandLeft).value_or(PinnedBand());
}

void WindowShell::placePinned(QWidget* widget)
{
    const DesktopControl* control = DesktopControl::fromWidget(widget);
    const QPoint place = control ? control->Bounds().topLeft() + pinnedOffset(widget) : widget->pos();
    if (widget->pos() != place)
        widget->move(place);
}

bool WindowShell::isPinned(const QWidget* widget) const
{
    return std::ranges::any_of(m_pinned, [widget](const QPointer<QWidget>& pinned) {
        return pinned && (pinned == widget || pinned->isAncestorOf(widget));
    });
}

bool WindowShell::keepsRight(const QWidget* widget) const
{
    for (const QPointer<QWidget>& pinned : m_pinned)
        if (pinned && (pinned == widget || pinned->isAncestorOf(widget))) {
            const DesktopControl* control = DesktopControl::fromWidget(pinned);
            return control && control->LockRight && !control->LockLeft;
        }
    return false;
}

QPoint WindowShell::pinnedOffset(const QWidget* widget) const
{
    if (keepsInSight(widget))
        return {m_keptShift, 0};
    return isPinned(widget) ? QPoint(keepsRight(widget) ? m_pinShiftLeft : 0, m_pinShift) : QPoint();
}

bool WindowShell::coveredByBand(const QWidget* widget) const
{
    return widget->mapTo(m_window->widget(), QPoint(widget->width(), 0)).x() > m_pinnedLeft;
}

int WindowShell::pinnedHeight() const
{
    return m_pinned.empty() ? 0 : m_window->widget()->height() - m_pinnedTop;
}

// A pinned control that its window moves keeps its shift from the new place.
bool WindowShell::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move && watched->isWidgetType() &&
        (isPinned(static_cast<QWidget*>(watched)) || keepsInSight(static_cast<QWidget*>(watched))))
        placePinned(static_cast<QWidget*>(watched));
    return QWidget::eventFilter(watched, event);
}

QSize WindowShell::contentForArea() const
{
    const QSize floor = m_window->isResizeable() ? m_window->minimumOnScreen() : m_window->Bounds().size();
    return fitContent(QSize(width(), height() - barsHeight()), floor, scrollBarExtent()).content;
}

void WindowShell::reportFrame()
{
    const bool follows = !m_placing && isVisible() && !isMinimized();
    const QSize content = follows ? contentForArea() : m_window->Bounds().size().expandedTo({1, 1});
    arrange(content);
    if (follows)
        m_window->noteFrame({geometry().topLeft() + QPoint(0, m_arrangedBarsHeight), content});
}

std::optional<QPoint> WindowShell::pointInContent(QPoint inShell) const
{
    const QWidget* viewport = m_scroller->viewport();
    if (const QPoint inView = viewport->mapFrom(this, inShell); viewport->rect().contains(inView)) {
        const QPoint point = inView - m_window->widget()->pos();
        for (const QPointer<QWidget>& widget : m_keptInSight)
            if (widget && widget->isVisible() && widget->geometry().contains(point))
                return point - pinnedOffset(widget);
        const bool onPinnedRow =
            !m_pinned.empty() && point.y() >= m_pinnedTop + m_pinShift && point.x() >= m_pinnedLeft;
        if (!onPinnedRow)
            return point;
        for (const QPointer<QWidget>& widget : m_pinned)
            if (widget && keepsRight(widget) && widget->geometry().contains(point))
                return point - pinnedOffset(widget);
        return point - QPoint(0, m_pinShift);
    }
    if (m_toolbar && !m_toolbar->isHidden() && m_toolbar->geometry().contains(inShell))
        return inShell - m_scroller->pos();
    return std::nullopt;
}

bool WindowShell::scrollBy(QPoint lines)
{
    bool moved = false;
    for (const auto& [bar, delta] : {std::pair(m_scroller->horizontalScrollBar(), lines.x()),
                                     std::pair(m_scroller->verticalScrollBar(), lines.y())}) {
        const int before = bar->value();
        bar->setValue(before + delta * bar->singleStep());
        moved |= bar->value() != before;
    }
    return moved;
}

void WindowShell::reveal(QWidget* widget)
{
    if (!widget || m_opening)
        return;
    // A large control is shown enough by its start: scrolling on to its far end would hide what stands on its left
    // or above it, such as the window's tabs when it opens with the focus on a field at the right or a tall text.
    const auto enough = [](int length) { return std::min(length, std::max(length * 2 / 3, kShownLength)); };
    reveal(widget, QRect(QPoint(), QSize(enough(widget->width()), enough(widget->height()))));
}

bool WindowShell::showsPartOf(const QWidget* widget) const
{
    const QWidget* viewport = m_scroller->viewport();
    if (!widget || !viewport->isAncestorOf(widget))
        return true;
    const QRect shown(widget->mapTo(viewport, QPoint()), widget->size());
    const QRect view = isPinned(widget) || !coveredByBand(widget) ? viewport->rect()
                                                                  : viewport->rect().adjusted(0, 0, 0, -pinnedHeight());
    return shown.intersects(view);
}

void WindowShell::scrollToOrigin()
{
    m_scroller->horizontalScrollBar()->setValue(0);
    m_scroller->verticalScrollBar()->setValue(0);
}

void WindowShell::reveal(QWidget* widget, const QRect& area)
{
    QWidget* content = m_window->widget();
    if (!widget || !content->isAncestorOf(widget))
        return;
    const QRect wanted = area.translated(widget->mapTo(content, QPoint())) +
                         QMargins(kRevealMargin, kRevealMargin, kRevealMargin, kRevealMargin);
    const QSize view = m_scroller->viewport()->size();
    if (!keepsRight(widget))
        showSpan(*m_scroller->horizontalScrollBar(), wanted.left(), wanted.right() + 1, view.width());
    // The pinned row is always in view, and covers the foot of the area for the rest of its band.
    if (!isPinned(widget))
        showSpan(*m_scroller->verticalScrollBar(), wanted.top(), wanted.bottom() + 1,
                 view.height() - (coveredByBand(widget) ? pinnedHeight() : 0));
}

namespace {

// In these states the window manager places the window itself.
constexpr Qt::WindowStates kPlacedByTheSystem = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;

// Whether the window manager still holds the window as mapped or minimized: it sets WM_STATE to one of them while it
// manages a window, and takes it away once it has let go of a window that was hidden.
bool isHeldByTheWindowManager(const X11Display& display, xcb_window_t window)
{
    constexpr uint32_t kWithdrawn = 0;
    const Xcb& xcb = display.xcb;
    const auto cookie = xcb.xcb_get_property(display.connection, 0, window, display.wmState, display.wmState, 0, 1);
    xcb_get_property_reply_t* reply = xcb.xcb_get_property_reply(display.connection, cookie, nullptr);
    const bool held = reply && reply->format == 32 && xcb.xcb_get_property_value_length(reply) >= 4 &&
                      *static_cast<const uint32_t*>(xcb.xcb_get_property_value(reply)) != kWithdrawn;
    std::free(reply);
    return held;
}

// A window that is hidden is let go by the window manager only when it comes to it. Shown again before then, as a
// window hidden while it is rearranged is, the window manager would take it back with what it last knew of it: the
// states of its last showing, which the toolkit adds its own to, and the place and size of before. So a window that was
// maximized as it was hidden and made normal meanwhile came back maximized, larger than asked. The window waits a while
// for the window manager, and the states that the window manager may not have taken off yet are taken off.
void awaitWithdrawal(const QWidget& shell)
{
    constexpr int kPatienceMs = 1000;
    constexpr int kStepMs = 2;
    const X11Display* display = x11Display();
    const QWindow* handle = shell.windowHandle();
    if (!display || !handle)
        return;
    const auto window = xcb_window_t(handle->winId());
    for (const QDeadlineTimer deadline(kPatienceMs);
         isHeldByTheWindowManager(*display, window) && !deadline.hasExpired();)
        QThread::msleep(kStepMs);
    display->xcb.xcb_delete_property(display->connection, window, display->netWmState);
}

QMargins& lastFrame()
{
    static QMargins frame;
    return frame;
}

} // namespace

QMargins WindowShell::lastDecoration()
{
    return lastFrame();
}

// Until the window manager has framed the window, its room on the screen was reckoned with a guess at the frame. Once
// the real frame is known the window is fitted again, and so takes as much of its minimum size as the screen holds, as
// it does whenever it is placed later on.
void WindowShell::noteFraming()
{
    const QWindow* handle = windowHandle();
    if (!handle || !handle->isExposed() || handle->frameMargins().isNull() || (windowState() & kPlacedByTheSystem))
        return;
    m_framed = true;
    m_decoration = handle->frameMargins();
    lastFrame() = m_decoration;
    QMetaObject::invokeMethod(
        this,
        [this] {
            const auto window = refTo(m_window);
            if (window && !window->isClosed() && !(windowState() & kPlacedByTheSystem))
                window->SetBounds(fittedToScreen(*window, window->Bounds()));
        },
        Qt::QueuedConnection);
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
    const Keyboard::LiveModifiers live;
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

void WindowShell::becomeModal()
{
    const bool shown = isVisible();
    hide();
    if (shown && windowHandle()) {
        // The windows kept above this one stay above its new native window.
        std::vector<QPointer<QWindow>> kept;
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->transientParent() == windowHandle())
                kept.emplace_back(window);
        destroy(true, true);
        createWinId();
        for (const QPointer<QWindow>& window : kept)
            if (window)
                window->setTransientParent(windowHandle());
    }
    setWindowModality(Qt::ApplicationModal);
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
    case QEvent::Paint:
        if (!m_framed)
            noteFraming();
        break;
    case QEvent::Show:
        if (!event->spontaneous()) {
            awaitWithdrawal(*this);
            m_opening = true;
            scrollToOrigin();
        }
        [[fallthrough]];
    case QEvent::UpdateRequest:
        if (window->Type() == DesktopWindow::Types::Overlay)
            cutOutClearParts(*this);
        break;
    case QEvent::Hide: m_opening = false; break;
    case QEvent::ActivationChange:
        window->noteActive(QApplication::activeWindow() == this);
        // After the focus that the activation gives, which would otherwise scroll to it.
        if (m_opening && QApplication::activeWindow() == this)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    scrollToOrigin();
                    m_opening = false;
                },
                Qt::QueuedConnection);
        break;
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
