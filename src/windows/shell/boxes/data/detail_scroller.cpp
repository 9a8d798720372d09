/*
 * Shows a designed screen that is larger than its room by moving the whole page panel behind two
 * scroll bars. arrange() measures the registered fields of the shown module, decides which bars
 * they need, and sizes the bars, the clipping view and the panel. From then on a changed bar value
 * leads to movePage(), which places the panel and tells pageMoved. The bars themselves hold the
 * scroll state: the visible areas and the offset are worked out from their visibility and values.
 * Fields registered or forgotten count from the next arrange().
 */
#include "windows/shell/boxes/data/detail_scroller.h"

#include "controls/screens/field.h"
#include "controls/state/edit_state.h"
#include "core/app/ui_constants.h"
#include "platform/base/text.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/graphics/graphics.h"
#include "windows/shell/boxes/box.h"

#include <utility>

namespace {

constexpr int kBarThickness = kScreenBarThickness;
constexpr int kContentMargin = 10;
constexpr int kPixelsPerLine = 3;
// A field that comes into view keeps a little of what lies around it, its frame and the edge of its group.
constexpr int kRevealMargin = 10;
// No view shrinks below this, so the extents given to the bars stay positive even in a box smaller
// than a bar.
constexpr QSize kSmallest(1, 1);

} // namespace

QSize roomBesideBars(QSize room, QSize content)
{
    QSize view = room.expandedTo(kSmallest);
    // The first pass finds the bars that the full room calls for, the second the one that they
    // make necessary. Content of 90 x 110 in a room of 100 x 100 first needs only the upright bar,
    // which leaves 84 x 100; as 84 is less than 90, the second pass adds the other and gives 84 x
    // 84. Bars are taken from the room, not from the last view, so none counts twice.
    for (int pass = 0; pass < 2; ++pass) {
        const QSize bars(view.height() < content.height() ? kBarThickness : 0,
                         view.width() < content.width() ? kBarThickness : 0);
        view = (room - bars).expandedTo(kSmallest);
    }
    return view;
}

int revealAlong(int offset, int start, int length, int extent)
{
    // With an extent of 100 and an offset of 40, a start of -15 gives 25, and a start of 90 with
    // length 30 gives 60. A length of 300 counts as 50, so from a start of 20 nothing moves.
    const int wanted = length > extent ? extent / 2 : length;
    if (start < 0)
        return offset + start;
    if (start + wanted > extent)
        return offset + start + wanted - extent;
    return offset;
}

// The bars are made through m_box, which the class declares, and so initialises, before them.
DetailScroller::DetailScroller(Box& box, DesktopPagePanel& pages, DesktopControl& view)
    : m_box(box), m_pages(pages), m_view(view), m_vertical(addBar("V", {kBarThickness, 100})),
      m_horizontal(addBar("H", {100, kBarThickness}))
{}

DetailScroller::Bar DetailScroller::addBar(const QString& suffix, QSize shape)
{
    const Bar bar{m_box.add<DesktopCanvas>({.name = "imCvScrollBackground" + suffix, .visible = false}),
                  m_box.add<DesktopScrollbar>({.name = "ScrollBar" + suffix, .bounds = {{}, shape}, .visible = false})};
    bar.background->Paint.connect([](Graphics& g) {
        g.SetDrawingColor(imUI::imCvScrollbarBackgroundColor);
        g.FillRectangle(0, 0, g.Width(), g.Height());
    });
    bar.background->SetMouseCursor(MouseCursor::StandardPointer);
    bar.control->SetMouseCursor(MouseCursor::StandardPointer);
    // scrollBy() and setScrollPosition() only set values and rely on this to move the page. The
    // handler holds this, so the scroller must stay at its address.
    bar.control->ValueChanged.connect([this] { movePage(); });
    return bar;
}

void DetailScroller::registerField(const Ref<imUI::imField>& field)
{
    const auto known = std::ranges::find_if(m_fields, [&](const auto& each) {
        return text::same(each->ScreenFieldName, field->ScreenFieldName) && text::same(each->imModul, field->imModul);
    });
    // One entry for each name keeps a replaced field's old extent out of contentSize().
    if (known == m_fields.end())
        m_fields.push_back(field);
    else
        *known = field;
}

// A field's y counts from the top of the box, tab bar included.
QSize DetailScroller::contentSize(const QString& modul) const
{
    // Stays empty without a visible field, and then no bar is needed. A field at x 200 that is 150
    // wide asks for a width of 360.
    QSize size(0, 0);
    for (const auto& field : m_fields)
        if (field->Visible && text::same(field->imModul, modul))
            size = size.expandedTo({int(field->x + field->Width) + kContentMargin,
                                    int(field->y + field->Height) - Box::imTitleBarHeight + kContentMargin});
    return size;
}

bool DetailScroller::setFrame(QMargins frame)
{
    return std::exchange(m_frame, frame) != frame;
}

void DetailScroller::arrange()
{
    const int page = m_pages.SelectedPanelIndex();
    const ModuleInfo* module = moduleByPage(page);
    // Other pages, such as a list, count as empty content: they get no bars and fill the view.
    const bool isDetail = module && module->detailPage == page;

    const QRect room = m_box.contentBounds();
    // The frame's near strips cover the screen's own edge, which its design leaves free; the far ones add to it.
    const int dropRoom = imUI::isLayouting() ? kDropRoomBelowScreen : 0;
    const QSize content =
        isDetail ? contentSize(module->word) + QSize(m_frame.right(), m_frame.bottom() + dropRoom) : QSize(0, 0);
    const QSize view = roomBesideBars(room.size(), content);

    // The backgrounds run the whole length, and so fill the corner between two bars.
    const QRect rightStrip(m_box.Width() - kBarThickness, room.top(), kBarThickness, room.height());
    const QRect bottomStrip(0, m_box.Height() - kBarThickness, room.width(), kBarThickness);
    // The bars come before the view, because shownArea() reads from their visibility where the
    // frame cuts into it.
    showBar(m_vertical, rightStrip, {rightStrip.topLeft(), QSize(kBarThickness, view.height())}, view.height(),
            content.height());
    showBar(m_horizontal, bottomStrip, {bottomStrip.topLeft(), QSize(view.width(), kBarThickness)}, view.width(),
            content.width());

    // Moving the view takes the page along, which movePage() puts back.
    m_view.SetBounds(shownArea());
    // While a record or link is edited outside layout mode, a detail page is only as large as its
    // content, even where the view is larger.
    const bool fillsView = !isDetail || imUI::isLayouting() || !imUI::isEditingRecordOrLink();
    m_pages.SetBounds({m_pages.Bounds().topLeft(), content.expandedTo(fillsView ? view : kSmallest)});
    movePage();
}

void DetailScroller::showBar(Bar& bar, const QRect& strip, const QRect& bounds, int visibleExtent, int contentExtent)
{
    const bool isNeeded = visibleExtent < contentExtent;
    bar.background->SetBounds(strip);
    bar.background->SetVisible(isNeeded);
    bar.control->SetBounds(bounds);
    bar.control->SetVisible(isNeeded);
    bar.control->SetPageStep(visibleExtent);
    // With 300 of 500 pixels visible, the value reaches 200. The content includes the far strips
    // of the frame, so the screen's own end stops short of them.
    bar.control->SetMaximumValue(std::max(contentExtent - visibleExtent, 0));
}

QPoint DetailScroller::scrolled() const
{
    return {m_horizontal.control->Value(), m_vertical.control->Value()};
}

void DetailScroller::movePage()
{
    // Worked out afresh from the values, not shifted by a difference, so a repeated call leaves
    // the page in place. arrange() needs that after it has moved the view.
    m_pages.SetBounds({m_box.contentBounds().topLeft() - scrolled(), m_pages.Bounds().size()});
    if (pageMoved)
        pageMoved(scrolled());
}

Qt::Orientations DetailScroller::visibleBars() const
{
    Qt::Orientations bars;
    bars.setFlag(Qt::Vertical, m_vertical.control->Visible());
    bars.setFlag(Qt::Horizontal, m_horizontal.control->Visible());
    return bars;
}

QRect DetailScroller::viewport() const
{
    const auto thickness = [](const Bar& bar) { return bar.control->Visible() ? kBarThickness : 0; };
    return m_box.contentBounds() - QMargins(0, 0, thickness(m_vertical), thickness(m_horizontal));
}

QRect DetailScroller::shownArea() const
{
    const Qt::Orientations bars = visibleBars();
    const bool across = bars.testFlag(Qt::Horizontal), upright = bars.testFlag(Qt::Vertical);
    // A frame of 20 on all sides with only the upright bar visible takes 20 off the top and bottom
    // and nothing off the left and right.
    return viewport() - QMargins(across ? m_frame.left() : 0, upright ? m_frame.top() : 0, across ? m_frame.right() : 0,
                                 upright ? m_frame.bottom() : 0);
}

// A hidden bar has no range, and so stays where it is.
void DetailScroller::scrollBy(int linesX, int linesY)
{
    m_vertical.control->SetValue(m_vertical.control->Value() + linesY * kPixelsPerLine);
    m_horizontal.control->SetValue(m_horizontal.control->Value() + linesX * kPixelsPerLine);
}

QPoint DetailScroller::scrollPosition() const
{
    return {m_horizontal.control->Value(), m_vertical.control->Value()};
}

void DetailScroller::setScrollPosition(QPoint position)
{
    // A position beyond the end falls back to it: 250 with a maximum of 200 gives 200. The axes
    // are set one after the other, so pageMoved can be told of a position between.
    m_horizontal.control->SetValue(std::min(position.x(), m_horizontal.control->MaximumValue()));
    m_vertical.control->SetValue(std::min(position.y(), m_vertical.control->MaximumValue()));
}

void DetailScroller::reveal(const QRect& area)
{
    const QRect shown = shownArea();
    // Counted from the corner of the visible part, as revealAlong() expects. A field 5 pixels
    // inside the left edge starts at -5 with its margin, and so scrolls back by 5.
    const QRect inView =
        area.translated(-shown.topLeft()) + QMargins(kRevealMargin, kRevealMargin, kRevealMargin, kRevealMargin);
    const QPoint position = scrollPosition();
    setScrollPosition({revealAlong(position.x(), inView.x(), inView.width(), shown.width()),
                       revealAlong(position.y(), inView.y(), inView.height(), shown.height())});
}
