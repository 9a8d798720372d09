/*
 * Scrolls a page panel inside a smaller area by moving the whole panel behind a clip. arrange()
 * measures the fields of the page shown, decides which bars are needed, then places bars, corner,
 * clip and panel. Every scroll, by wheel, bar or keyboard focus, ends as a bar value, and
 * placePage() turns the two values into the panel's position. The bars thus hold the only scroll
 * state, and nothing is arranged or scrolled until attach() has supplied the panel.
 */
#include "windows/link/link_viewport.h"

#include "core/app/ui_constants.h"
#include "platform/base/guard.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/window/control_host.h"
#include "windows/shell/boxes/data/detail_scroller.h"

namespace {

constexpr int kBarThickness = kScreenBarThickness;
// Room below and to the right of the farthest field.
constexpr int kContentMargin = 10;
constexpr int kPixelsPerLine = 3;

// The maximum is what does not fit: 600 of content in a view of 430 gives 170 and a visible bar,
// while 430 or less gives 0 and a hidden one, so an axis that fits cannot be scrolled.
void showBar(DesktopScrollbar& bar, const QRect& bounds, int visibleExtent, int contentExtent)
{
    bar.SetBounds(bounds);
    bar.SetPageStep(visibleExtent);
    bar.SetMaximumValue(std::max(contentExtent - visibleExtent, 0));
    bar.SetVisible(visibleExtent < contentExtent);
}

} // namespace

LinkViewport::LinkViewport() : DesktopPagePanel(1) {}

// Needs an owner window already, since Owner() is dereferenced. The panel moves from its former
// parent into the clip, which is what cuts off its scrolled parts.
void LinkViewport::attach(const Ref<DesktopPagePanel>& pages)
{
    m_pages = pages;
    ControlHost& host = *Owner();
    const auto self = refTo(this);
    m_clip = host.add<DesktopPagePanel>({.name = "imLinkScreenClip", .bounds = Bounds(), .parent = self});
    pages->SetParent(m_clip);
    m_vertical = host.add<DesktopScrollbar>(
        {.name = "imLinkScrollBarV", .bounds = {0, 0, kBarThickness, 100}, .parent = self, .visible = false});
    m_horizontal = host.add<DesktopScrollbar>(
        {.name = "imLinkScrollBarH", .bounds = {0, 0, 100, kBarThickness}, .parent = self, .visible = false});
    m_corner = host.add<DesktopCanvas>({.name = "imLinkScrollCorner", .parent = self, .visible = false});
    m_corner->Paint.connect([](Graphics& g) {
        g.SetDrawingColor(imUI::imCvScrollbarBackgroundColor);
        g.FillRectangle(0, 0, g.Width(), g.Height());
    });
    for (const auto& bar : {m_vertical, m_horizontal}) {
        bar->SetMouseCursor(MouseCursor::StandardPointer);
        bar->ValueChanged.connect([this] { placePage(); });
    }
}

// The places of the controls on the page shown, and of the overlays over them.
QSize LinkViewport::contentSize() const
{
    QSize size(0, 0);
    const QPoint origin = m_pages->Bounds().topLeft();
    const int page = m_pages->SelectedPanelIndex();
    for (const DesktopControl* child : m_pages->children()) {
        // Controls with panel index -1 count on every page.
        if (!child->Visible() || (child->PanelIndex() != page && child->PanelIndex() != -1))
            continue;
        // Bounds are in window coordinates and move with the panel, so its origin is taken off to
        // keep the result independent of scrolling. With the panel at -10, a field at 390 that is
        // 100 wide ends at 500 and asks for 510.
        const QRect placed = child->Bounds().translated(-origin);
        size = size.expandedTo(
            {placed.x() + placed.width() + kContentMargin, placed.y() + placed.height() + kContentMargin});
    }
    return size;
}

void LinkViewport::arrange()
{
    if (!m_pages || m_arranging)
        return;
    // Placing the controls or telling listeners may lead back here; such nested calls return at
    // once.
    const ScopedValue arranging(m_arranging, true);
    const QMargins frame = m_frame ? m_frame() : QMargins();
    // The frame's near strips cover the screen's own edge, which its design leaves free; along an axis that scrolls the
    // far ones add to it. A screen that fits stays as it is, under them.
    const QSize designed = contentSize();
    const QSize fitting = roomBesideBars(Bounds().size(), designed);
    // Only an axis that overflows gets the far strip: 600 designed against 500 fitting, with a
    // right strip of 20, makes 620. The room is then worked out again for the larger content.
    const QSize content = designed + QSize(designed.width() > fitting.width() ? frame.right() : 0,
                                           designed.height() > fitting.height() ? frame.bottom() : 0);
    const QSize view = roomBesideBars(Bounds().size(), content);
    const QPoint corner = Bounds().topLeft();
    showBar(*m_vertical, {corner + QPoint(view.width(), 0), QSize(kBarThickness, view.height())}, view.height(),
            content.height());
    showBar(*m_horizontal, {corner + QPoint(0, view.height()), QSize(view.width(), kBarThickness)}, view.width(),
            content.width());
    m_corner->SetBounds({corner + QPoint(view.width(), view.height()), QSize(kBarThickness, kBarThickness)});
    // Stored before Arranged() because visibleArea() answers from it.
    m_view = view;
    const bool across = m_horizontal->Visible(), upright = m_vertical->Visible();
    m_clip->SetBounds(QRect(corner, view) - QMargins(across ? frame.left() : 0, upright ? frame.top() : 0,
                                                     across ? frame.right() : 0, upright ? frame.bottom() : 0));
    m_corner->SetVisible(m_vertical->Visible() && m_horizontal->Visible());
    // At least as large as the view, so that a small page still fills it.
    m_pages->SetBounds({m_pages->Bounds().topLeft(), content.expandedTo(view)});
    placePage();
    Arranged();
}

// The page counts from the corner of the visible area, not of the clip inside the frame.
void LinkViewport::placePage()
{
    // With the viewport at (20, 60) and an offset of (30, 0), the panel goes to (-10, 60).
    if (m_pages)
        m_pages->SetBounds({Bounds().topLeft() - scrollOffset(), m_pages->Bounds().size()});
}

QRect LinkViewport::visibleArea() const
{
    return {originInWindow(), m_clip ? m_view : Bounds().size()};
}

QRect LinkViewport::shownArea() const
{
    if (!m_clip)
        return visibleArea();
    return {m_clip->originInWindow(), m_clip->Bounds().size()};
}

Qt::Orientations LinkViewport::visibleBars() const
{
    Qt::Orientations bars;
    bars.setFlag(Qt::Vertical, m_vertical && m_vertical->Visible());
    bars.setFlag(Qt::Horizontal, m_horizontal && m_horizontal->Visible());
    return bars;
}

QPoint LinkViewport::scrollOffset() const
{
    return m_pages ? QPoint(m_horizontal->Value(), m_vertical->Value()) : QPoint();
}

// A hidden bar has no range, and so stays where it is.
void LinkViewport::scrollBy(int linesX, int linesY)
{
    scrollTo(scrollOffset() + QPoint(linesX, linesY) * kPixelsPerLine);
}

void LinkViewport::scrollTo(QPoint offset)
{
    if (!m_pages)
        return;
    // The panel is not moved here; it follows through ValueChanged, which runs placePage().
    m_horizontal->SetValue(offset.x());
    m_vertical->SetValue(offset.y());
}

void LinkViewport::reveal(const QRect& area)
{
    // Measured against the part inside the frame, so that a field is not left under the rulers.
    const QRect visible = shownArea();
    const QRect inView = area.translated(-visible.topLeft());
    const QPoint offset = scrollOffset();
    scrollTo({revealAlong(offset.x(), inView.x(), inView.width(), visible.width()),
              revealAlong(offset.y(), inView.y(), inView.height(), visible.height())});
}

bool LinkViewport::onMouseWheel(int x, int y, int deltaX, int deltaY)
{
    if (DesktopPagePanel::onMouseWheel(x, y, deltaX, deltaY))
        return true;
    const QPoint before = scrollOffset();
    scrollBy(deltaX, deltaY);
    // False at the end of the range, which leaves the wheel event untaken.
    return scrollOffset() != before;
}

void LinkViewport::revealFocused(const DesktopControl& focused, FocusCause)
{
    const auto chain = focused.withAncestors();
    // Controls outside the page panel, such as the window's buttons, must not scroll it.
    if (System::MouseDown() || !m_pages || std::ranges::find(chain, m_pages) == chain.end())
        return;
    reveal({focused.originInWindow(), focused.Bounds().size()});
}

void LinkViewport::sizeChanged()
{
    DesktopPagePanel::sizeChanged();
    arrange();
}
