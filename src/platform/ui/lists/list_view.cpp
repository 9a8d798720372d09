#include "platform/ui/lists/list_view.h"

#include "platform/base/thread.h"
#include "platform/ui/accessibility/accessibility.h"

#include "platform/ui/controls/widget_support.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/graphics/shapes.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/lists/list_cell_editor.h"
#include "platform/ui/lists/list_columns.h"
#include "platform/ui/lists/list_painter.h"
#include "platform/ui/lists/list_rows.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <cmath>

ListView::ListView() : m_editor(std::make_unique<ListCellEditor>(*this))
{
    constexpr int kSidewaysStep = 20;
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setSingleStep(kSidewaysStep);
    viewport()->setMouseTracking(true);
    // The painter fills whatever it paints over with the list's background first, so the toolkit need not.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The scroll bars fill their own background, so that a change of a bar, as at each page of a long fill, repaints
    // the bar alone, where every widget of the window behind it painted its strip again.
    verticalScrollBar()->setAutoFillBackground(true);
    horizontalScrollBar()->setAutoFillBackground(true);
    // The user's own scrolling, by the wheel or the scroll bar, away from the rows that End follows as they come.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] {
        if (m_endToCome && verticalScrollBar()->sliderPosition() != m_followedTo)
            dropEndToCome();
    });
}

ListView::~ListView() = default;

DesktopListBox* ListView::list() const
{
    return dynamic_cast<DesktopListBox*>(DesktopControl::fromWidget(this));
}

void ListView::withList(const std::function<void(DesktopListBox&)>& work)
{
    if (auto* box = list())
        box->deliver([&] { work(*box); });
}

bool ListView::event(QEvent* event)
{
    // The selection's colour depends on these, and the toolkit's own repaint leaves an opaque viewport out.
    switch (event->type()) {
    case QEvent::FocusIn:
        if (const DesktopListBox* box = list())
            accessibility::announceFocusLater(*box, [](const DesktopControl& focused) {
                const auto& box = static_cast<const DesktopListBox&>(focused);
                return accessibility::listCellChild(box, accessibility::listFocusRow(box));
            });
        viewport()->update();
        break;
    case QEvent::FocusOut:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate: viewport()->update(); break;
    default: break;
    }
    return QAbstractScrollArea::event(event);
}

void ListView::invalidate()
{
    if (!std::exchange(m_repaintAsked, true))
        rowsChanged();
    if (!std::exchange(m_stale, true))
        QMetaObject::invokeMethod(this, &ListView::layOut, Qt::QueuedConnection);
}

void ListView::rowsAddedOutOfSight()
{
    if (!std::exchange(m_stale, true))
        QMetaObject::invokeMethod(this, &ListView::layOut, Qt::QueuedConnection);
}

// Works from the control's numbers, because Qt resizes the parts of a hidden widget only when it is shown.
void ListView::measure()
{
    const auto* box = list();
    if (!box || !m_stale)
        return;
    const int barWidth = verticalScrollBar()->sizeHint().width();
    const QSize inside = box->Bounds().size() - QSize(2, 2) * frameWidth();
    const int rowHeight = box->RowHeight();
    // A list emptied for a fill keeps its scroll bar until the fill's first rows come or it ends without any: hidden
    // and shown again, the bar was painted once more after the rows, and the rows were laid out at another width
    // meanwhile.
    const bool keptBar =
        box->isFilling() && box->shownRowCount() == 0 && verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    m_barKeptForFill = keptBar;
    m_verticalBar = m_horizontalBar = false;
    const std::vector<int> leastShared = leastSharedWidths(*box);
    // Each bar takes room, which may call for the other.
    for (int pass = 0; pass < 3; ++pass) {
        m_contentSize = inside - QSize(m_verticalBar, m_horizontalBar) * barWidth;
        m_edges = box->m_columns->edges(m_contentSize.width(), leastShared);
        const bool always = !box->m_autoHideScrollbars;
        const int rowsInView = std::max(1, (m_contentSize.height() - box->HeaderHeight()) / rowHeight);
        m_verticalBar = box->m_hasVerticalScrollbar && (always || box->shownRowCount() > rowsInView || keptBar);
        m_horizontalBar = box->m_hasHorizontalScrollbar && (always || m_edges.back() > m_contentSize.width());
    }
}

std::vector<int> ListView::leastSharedWidths(const DesktopListBox& box) const
{
    std::vector<int> least;
    // Without a bar to scroll sideways a column pushed past the edge could not be reached at all: such a list keeps
    // every column in view as far as the room allows.
    if (!box.m_hasHeader || !box.m_hasHorizontalScrollbar)
        return least;
    // In the font that the heading is painted in, the list's own.
    const QFont font = box.font();
    QStringList headings;
    for (int column = 0; column < box.ColumnCount(); ++column)
        headings << (*box.m_columns)[column].header;
    if (m_measuredHeadings && m_measuredHeadings->headings == headings && m_measuredHeadings->font == font)
        return m_measuredHeadings->widths;
    const QFontMetricsF metrics(font);
    for (const QString& heading : headings)
        least.push_back(heading.isEmpty() ? 0 : int(std::ceil(metrics.horizontalAdvance(heading))) + 2 * kPadding);
    m_measuredHeadings = MeasuredHeadings{font, std::move(headings), least};
    return least;
}

void ListView::layOut()
{
    auto* box = list();
    if (!box || !m_stale)
        return;
    measure();
    m_stale = false;
    m_repaintAsked = false;

    setVerticalScrollBarPolicy(m_verticalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(m_horizontalBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setRange(0, std::max(0, box->shownRowCount() - rowsPerPage()));
    verticalScrollBar()->setPageStep(rowsPerPage());
    horizontalScrollBar()->setRange(
        0, box->m_hasHorizontalScrollbar ? std::max(0, m_edges.back() - m_contentSize.width()) : 0);
    horizontalScrollBar()->setPageStep(m_contentSize.width());
    m_editor->place();
}

void ListView::rowsChanged()
{
    const DesktopListBox* box = list();
    if (!m_painted || !box || !box->cellPaintKey()) {
        viewport()->update();
        return;
    }
    if (!std::exchange(m_comparesRows, true))
        QMetaObject::invokeMethod(this, &ListView::paintWhatDiffersNow, Qt::QueuedConnection);
}

void ListView::paintWhatDiffersNow()
{
    if (std::exchange(m_comparesRows, false))
        withList([this](DesktopListBox& box) { repaintWhatDiffers(box); });
}

std::optional<ListView::PaintedView> ListView::paintedViewOf(DesktopListBox& box)
{
    const std::optional<QString> cells = box.cellPaintKey();
    if (!cells)
        return std::nullopt;
    PaintedView view{
        .size = viewport()->size(),
        .pixelRatio = viewport()->devicePixelRatioF(),
        .firstRow = box.ScrollPosition(),
        .rowsPerPage = rowsPerPage(),
        .left = horizontalScrollBar()->value(),
        .rowHeight = box.RowHeight(),
        .headerHeight = box.HeaderHeight(),
        .edges = columnEdges(),
        .headingIndex = box.HeadingIndex(),
        .fontName = box.FontName(),
        .fontSize = box.FontSize(),
        .bold = box.Bold(),
        .italic = box.Italic(),
        .underline = box.Underline(),
        .palette = palette().cacheKey(),
        .style = style(),
        .usable = box.isUsable(),
        .closed = box.isClosed(),
        .viewFocus = hasFocus(),
        .listFocus = box.HasFocus(),
        .focusRing = box.AllowFocusRing(),
        .expandableRows = box.AllowExpandableRows,
        .horizontalLines = int(box.m_horizontalLines),
        .verticalLines = int(box.m_verticalLines),
        .reorderGap = reorderGap(),
        .decimalPoint = QLocale().decimalPoint(),
        .selectedInView = hasFocus() && showsSelectedRow(box),
        .cells = *cells,
    };
    for (int column = 0; column < box.ColumnCount(); ++column) {
        const ListColumn& data = (*box.m_columns)[column];
        view.headers << data.header;
        view.columns.emplace_back(int(data.type), int(data.alignment), data.offset, int(data.direction));
    }
    return view;
}

ListView::PaintedRow ListView::paintedRowOf(const DesktopListBox& box, int row) const
{
    // As much of a text as the paint shows of it, and one character more.
    constexpr qsizetype kPaintedCharacters = 501;
    PaintedRow painted{.arrived = row < box.arrivedRowCount(),
                       .shown = row < box.shownRowCount(),
                       .held = box.isHeld(row),
                       .selected = box.RowSelectedAt(row)};
    if (painted.held && !painted.arrived) {
        for (const QString& cell : box.m_held->cells)
            painted.texts << cell.left(kPaintedCharacters);
        return painted;
    }
    if (!painted.arrived)
        return painted;
    const ListRow& data = (*box.m_rows)[row];
    painted.depth = data.depth;
    painted.expandable = data.expandable;
    painted.expanded = data.expanded;
    const int texts = std::min(box.ColumnCount(), box.m_rows->textCount(row));
    for (int column = 0; column < texts; ++column)
        painted.texts << box.m_rows->text(row, column, kPaintedCharacters).left(kPaintedCharacters);
    if (data.hasExtras) {
        for (int column = 0; column < box.ColumnCount(); ++column) {
            const ListCell& cell = box.m_rows->cell(row, column);
            painted.cells.emplace_back(int(cell.type), int(cell.alignment), cell.offset, int(cell.checkState),
                                       cell.borderColor);
        }
        painted.image = box.m_rows->image(row);
    }
    return painted;
}

QRect ListView::rowRect(const PaintedView& view, int index) const
{
    // The last row in view may be cut off by the bottom.
    return QRect(0, view.headerHeight + index * view.rowHeight, view.size.width(), view.rowHeight) &
           QRect(QPoint(), view.size);
}

void ListView::keepWhatIsPainted(DesktopListBox& box, const QRegion& region)
{
    std::optional<PaintedView> view = paintedViewOf(box);
    if (!view) {
        m_painted.reset();
        return;
    }
    // Rows that the paint left out keep what they showed before, unless the view has changed since.
    const bool whole = QRegion(viewport()->rect()).subtracted(region).isEmpty();
    if (!whole && (!m_painted || m_painted->view != *view)) {
        m_painted.reset();
        return;
    }
    Painted painted{*view, {}};
    for (int index = 0; index <= view->rowsPerPage; ++index) {
        const int row = view->firstRow + index;
        if (QRegion(rowRect(*view, index)).subtracted(region).isEmpty())
            painted.rows.emplace_back(paintedRowOf(box, row));
        else if (m_painted && size_t(index) < m_painted->rows.size())
            painted.rows.push_back(m_painted->rows[size_t(index)]);
        else
            painted.rows.emplace_back();
    }
    m_painted = std::move(painted);
}

void ListView::repaintWhatDiffers(DesktopListBox& box)
{
    const std::optional<PaintedView> view = m_painted ? paintedViewOf(box) : std::nullopt;
    if (!view || *view != m_painted->view) {
        viewport()->update();
        return;
    }
    QRegion differs;
    for (int index = 0; index <= view->rowsPerPage; ++index) {
        const std::optional<PaintedRow>& shows = m_painted->rows[size_t(index)];
        if (!shows || *shows != paintedRowOf(box, view->firstRow + index))
            differs += rowRect(*view, index);
    }
    if (!differs.isEmpty())
        viewport()->update(differs);
}

QSize ListView::contentSize()
{
    layOut();
    return m_contentSize;
}

const std::vector<int>& ListView::columnEdges()
{
    layOut();
    return m_edges;
}

int ListView::rowsPerPage()
{
    layOut();
    return rowsPerPageAsItStands();
}

int ListView::rowsPerPageAsItStands()
{
    measure();
    const auto* box = list();
    return box ? std::max(1, (m_contentSize.height() - box->HeaderHeight()) / box->RowHeight()) : 1;
}

int ListView::rowAt(QPoint point)
{
    const auto* box = list();
    if (!box || point.y() < box->HeaderHeight() || !QRect({}, contentSize()).contains(point))
        return -1;
    const int row = verticalScrollBar()->value() + (point.y() - box->HeaderHeight()) / box->RowHeight();
    return row < box->arrivedRowCount() ? row : -1;
}

int ListView::columnAt(int x)
{
    const auto& edges = columnEdges();
    const auto next = std::ranges::upper_bound(edges, x + horizontalScrollBar()->value());
    return next == edges.end() ? -1 : int(next - edges.begin()) - 1;
}

QRect ListView::headerRect(int column)
{
    const auto* box = list();
    const auto& edges = columnEdges();
    if (!box || column < 0 || column + 1 >= std::ssize(edges))
        return {};
    return {edges[column] - horizontalScrollBar()->value(), 0, edges[column + 1] - edges[column], box->HeaderHeight()};
}

QRect ListView::cellRect(int row, int column)
{
    const auto* box = list();
    if (!box)
        return {};
    const QRect header = headerRect(column);
    const int top = box->HeaderHeight() + (row - verticalScrollBar()->value()) * box->RowHeight();
    return {header.x(), top, header.width(), box->RowHeight()};
}

ListView::CellParts ListView::partsOf(int row, int column, int cellWidth) const
{
    const auto& box = *list();
    const ListRow& data = (*box.m_rows)[row];
    const int height = box.RowHeight();
    CellParts parts;
    int x = kPadding;
    if (column == 0 && (box.AllowExpandableRows || data.expandable || data.depth > 0)) {
        if (data.expandable)
            parts.expander = QRect(data.depth * kIndent, 0, kIndent, height);
        x = (data.depth + 1) * kIndent;
    }
    if (box.effectiveCellType(row, column) == ListCellType::CheckBox) {
        const bool alone = box.m_rows->text(row, column).trimmed().isEmpty() && x == kPadding;
        const bool centred =
            alone && (box.effectiveAlignment(row, column) == ListAlignment::Center || cellWidth < 2 * kCheckBoxSize);
        parts.checkBox = QRect(centred ? (cellWidth - kCheckBoxSize) / 2 : x, (height - kCheckBoxSize) / 2,
                               kCheckBoxSize, kCheckBoxSize);
        x += kCheckBoxSize + kPadding;
    }
    if (const auto& image = box.m_rows->image(row); column == 0 && image) {
        QSize size(image->Width(), image->Height());
        if (size.height() > height)
            size.scale(size.width(), height, Qt::KeepAspectRatio);
        parts.image = QRect(QPoint(x, (height - size.height()) / 2), size);
        x += size.width() + kPadding;
    }
    parts.textLeft = x;
    return parts;
}

void ListView::waitForPages(bool waiting)
{
    // Often enough that a page seems to come at once, and seldom enough that a list waiting for the engine costs
    // nothing.
    constexpr int kPageIntervalMs = 5;
    if (!waiting)
        m_pageTimer.stop();
    // A fill that ended without a row lets go of the scroll bar that the list kept for it.
    if (!waiting && std::exchange(m_barKeptForFill, false))
        rowsAddedOutOfSight();
    else if (!m_pageTimer.isActive())
        m_pageTimer.start(kPageIntervalMs, this);
}

void ListView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_pageTimer.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    askForPage();
}

void ListView::askForPage()
{
    // A page may end the list's reading, on which the program's own handlers run: they wait as its other calls do.
    if (!m_pageTimer.isActive() || callsLaterHeld())
        return;
    withList([](DesktopListBox& box) { box.takePage(false); });
    if (!list())
        m_pageTimer.stop();
}

std::function<void()> ListView::pagesComeCall() const
{
    return [view = const_cast<ListView*>(this), alive = std::weak_ptr<char>(m_alive)] {
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [view, alive] {
                    if (alive.lock())
                        view->askForPage();
                },
                Qt::QueuedConnection);
    };
}

void ListView::paintEvent(QPaintEvent* event)
{
    withList([&](DesktopListBox& box) {
        // A paint before the events have compared the rows, as of a picture of the list, asks first for the rows that
        // differ to be painted on the screen: it tells that it has painted what they are now.
        if (std::exchange(m_comparesRows, false))
            repaintWhatDiffers(box);
        ListPainter(box, *this).paint(event->rect());
        keepWhatIsPainted(box, event->region());
        if (!hasFocus())
            return;
        // Without a focus ring the list tells that it has the keys by the highlight of its selection, and while no
        // selected row is in view by a frame around the first row in view, where Down begins, even an empty one.
        QPainter painter(viewport());
        if (box.AllowFocusRing())
            shapes::drawFocusFrame(painter, viewport()->rect());
        else if (!showsSelectedRow(box))
            shapes::drawFocusFrame(painter, QRect(0, box.HeaderHeight(), contentSize().width(), box.RowHeight()));
    });
}

bool ListView::showsSelectedRow(DesktopListBox& box)
{
    if (!box.hasSelection())
        return false;
    const int first = box.ScrollPosition();
    for (int row = first; row <= first + rowsPerPage(); ++row)
        if (box.RowSelectedAt(row))
            return true;
    return false;
}

void ListView::resizeEvent(QResizeEvent*)
{
    invalidate();
}

void ListView::scrollContentsBy(int, int)
{
    m_editor->place();
    viewport()->update();
}

bool ListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && showCellTooltip(static_cast<QHelpEvent&>(*event)))
        return true;
    return QAbstractScrollArea::viewportEvent(event);
}

bool ListView::showCellTooltip(const QHelpEvent& event)
{
    const int row = rowAt(event.pos());
    const int column = columnAt(event.x());
    const QString text = row >= 0 && column >= 0 ? list()->CellTooltipAt(row, column) : QString();
    if (text.isEmpty())
        return false;
    QToolTip::showText(event.globalPos(), widgets::plainTooltip(text), viewport(), cellRect(row, column));
    return true;
}
