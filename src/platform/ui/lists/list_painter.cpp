#include "platform/ui/lists/list_painter.h"

#include "platform/base/text.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/shapes.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/lists/list_columns.h"
#include "platform/ui/lists/list_rows.h"
#include "platform/ui/lists/list_view.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>

#include <numeric>
#include <tuple>
#include <utility>

namespace {

constexpr int kPadding = ListView::kPadding;
constexpr int kSortMarkWidth = 14;

// A cell shows one line, and never more than this of a long note.
QString firstCharacters(const QString& text)
{
    constexpr int kMostCharacters = 500;
    QString first = text.left(kMostCharacters);
    // Most cells hold one line, which is shown as it stands.
    if (std::ranges::none_of(first, [](QChar c) { return c == u'\n' || c == u'\r'; }))
        return first;
    return text::replaceLineEndings(first, " ");
}

int baseLine(const Graphics& g)
{
    return qRound((g.Height() - g.TextHeight()) / 2 + g.FontAscent());
}

double alignedLeft(const Graphics& g, const QString& text, ListAlignment alignment, int left, int offset)
{
    const int right = g.Width() - kPadding;
    switch (alignment) {
    case ListAlignment::Center: return (left + right - g.TextWidth(text)) / 2 + offset;
    case ListAlignment::Right: return right - g.TextWidth(text) + offset;
    case ListAlignment::Decimal: {
        const double aligned = g.Width() + offset - g.TextWidth(text.left(text.lastIndexOf(QLocale().decimalPoint())));
        // Whatever the offset, the last digit ends no further right than a right-aligned heading.
        return std::min(aligned, right - g.TextWidth(text));
    }
    default: return left + offset;
    }
}

} // namespace

ListPainter::ListPainter(DesktopListBox& box, ListView& view)
    : m_box(box), m_view(view), m_painter(view.viewport()), m_palette(view.palette())
{
    m_palette.setCurrentColorGroup(box.isUsable() ? QPalette::Active : QPalette::Disabled);
}

void ListPainter::paint(const QRect& dirty)
{
    m_painter.fillRect(dirty, m_palette.base());
    const int firstRow = m_box.ScrollPosition();
    const int lastRow = firstRow + m_view.rowsPerPage();
    // A check box lies inside a cell at least as high and as wide as the box.
    const QTransform device = m_painter.deviceTransform();
    const auto& edges = m_view.columnEdges();
    const bool apart = m_box.RowHeight() >= ListView::kCheckBoxSize &&
                       std::ranges::adjacent_find(edges, [](int left, int right) {
                           return left < right && right - left < ListView::kCheckBoxSize;
                       }) == edges.end();
    if (apart && device.type() <= QTransform::TxScale && device.m11() == device.m22() &&
        device.m11() == std::floor(device.m11()) && device.dx() == std::floor(device.dx()) &&
        device.dy() == std::floor(device.dy()))
        m_wholeScale = int(device.m11());
    // The cells' places as the view gives them, worked out from one reading of its layout and scroll position rather
    // than asked of it for each cell: a handler that changes the columns or scrolls the list has it painted again.
    const std::vector<int> columnEdges = edges;
    const int left = m_view.horizontalScrollBar()->value();
    const int top = m_box.HeaderHeight() - firstRow * m_box.RowHeight();
    const int rowHeight = m_box.RowHeight();
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = 0; column < m_box.ColumnCount() && !m_box.isClosed(); ++column) {
            if (column + 1 >= std::ssize(columnEdges))
                break;
            const QRect cell(columnEdges[column] - left, top + row * rowHeight,
                             columnEdges[column + 1] - columnEdges[column], rowHeight);
            if (cell.width() > 0 && cell.intersects(dirty))
                paintCell(row, column, cell);
        }
    paintDots();
    if (m_box.HasHeader())
        paintHeader();
    paintReorderGap();
}

bool ListPainter::exists(int row, int column) const
{
    return row < m_box.arrivedRowCount() && column < m_box.ColumnCount() && !m_box.isClosed();
}

void ListPainter::useListFont(Graphics& g) const
{
    g.SetFontName(m_box.FontName());
    g.SetFontSize(m_box.FontSize());
    g.SetBold(m_box.Bold());
    g.SetItalic(m_box.Italic());
    g.SetUnderline(m_box.Underline());
}

void ListPainter::paintCell(int row, int column, const QRect& cell)
{
    const QColor textColor = paintBackground(row, column, cell);
    if (exists(row, column))
        paintContent(row, column, cell, textColor);
    else if (row < m_box.shownRowCount() && column < m_box.ColumnCount() && !m_box.isClosed())
        paintAhead(row, column, cell, textColor);
    paintGridLines(row, column, cell);
}

// The row held ahead of the rows before it shows its texts, and each row before it that is still to come an ellipsis
// in its first shown column. Neither is asked of the paint handlers, which would read the row by its index.
void ListPainter::paintAhead(int row, int column, const QRect& cell, const QColor& textColor)
{
    Graphics g(m_painter, QRectF(cell));
    useListFont(g);
    if (!m_box.isHeld(row)) {
        const auto& edges = m_view.columnEdges();
        const auto firstShown = std::ranges::adjacent_find(edges, std::less<int>());
        if (firstShown == edges.end() || int(firstShown - edges.begin()) != column)
            return;
        g.SetDrawingColor(m_palette.color(QPalette::Disabled, QPalette::Text));
        g.DrawText(QString(QChar(0x2026)), kPadding, baseLine(g), g.Width() - kPadding, true);
        return;
    }
    const QString text = firstCharacters(m_box.CellTextAt(row, column));
    if (text.isEmpty())
        return;
    g.SetDrawingColor(textColor);
    const double x = std::max<double>(kPadding, alignedLeft(g, text, m_box.ColumnAlignmentAt(column), kPadding,
                                                            m_box.ColumnAlignmentOffsetAt(column)));
    if (x < g.Width())
        g.DrawText(text, x, baseLine(g), g.Width() - x, true);
}

// Answers the text colour that is legible on the background, be that the theme's or a handler's.
QColor ListPainter::paintBackground(int row, int column, const QRect& cell)
{
    Graphics g(m_painter, QRectF(cell));
    useListFont(g);
    if (!m_box.onPaintCellBackground(g, row, column) && m_box.RowSelectedAt(row)) {
        const bool active = m_box.HasFocus();
        g.SetTransparency(0);
        g.SetDrawingColor(active ? m_palette.highlight().color() : SystemColors::InactiveHighlightColor());
        g.FillRectangle(0, 0, g.Width(), g.Height());
        if (active)
            return m_palette.highlightedText().color();
    }
    if (!g.backdrop().isValid() || !m_box.isUsable())
        return m_palette.text().color();
    return SystemColors::textOn(g.backdrop());
}

void ListPainter::paintContent(int row, int column, const QRect& cell, const QColor& textColor)
{
    const auto parts = m_view.partsOf(row, column, cell.width());
    Graphics g(m_painter, QRectF(cell));
    useListFont(g);
    g.SetDrawingColor(textColor);
    {
        const ListRow& data = (*m_box.m_rows)[row];
        if (!parts.expander.isEmpty())
            shapes::drawChevron(g, QRectF(parts.expander).center(), data.expanded ? Qt::DownArrow : Qt::RightArrow);
        g.DrawPicture(m_box.m_rows->image(row), parts.image.x(), parts.image.y(), parts.image.width(),
                      parts.image.height());
    }
    if (!parts.checkBox.isEmpty())
        paintCheckBox(row, column, parts.checkBox.translated(cell.topLeft()));
    if (!m_box.onPaintCellText(g, row, column, parts.textLeft, baseLine(g)) && exists(row, column))
        paintText(g, row, column, parts.textLeft);
}

void ListPainter::paintCheckBox(int row, int column, const QRect& area)
{
    static constexpr QStyle::StateFlag kStates[] = {QStyle::State_Off, QStyle::State_On, QStyle::State_NoChange};
    QStyleOptionButton option;
    option.rect = area;
    option.palette = m_palette;
    option.state = kStates[int(m_box.CellCheckBoxStateAt(row, column))];
    option.state.setFlag(QStyle::State_Enabled, m_box.isUsable());
    m_view.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &m_painter, &m_view);
}

void ListPainter::paintText(Graphics& g, int row, int column, int left)
{
    const QString text = firstCharacters(m_box.CellTextAt(row, column));
    if (text.isEmpty())
        return;
    const int cellOffset = m_box.CellAlignmentOffsetAt(row, column);
    const int offset = cellOffset != 0 ? cellOffset : m_box.ColumnAlignmentOffsetAt(column);
    const double x = std::max<double>(left, alignedLeft(g, text, m_box.effectiveAlignment(row, column), left, offset));
    if (x < g.Width())
        g.DrawText(text, x, baseLine(g), g.Width() - x, true);
}

// The grid of the older list control, drawn along the bottom and the right edge of every cell: light grey unless the
// cell has a border colour of its own.
void ListPainter::paintGridLines(int row, int column, const QRect& cell)
{
    using GridLines = DesktopListBox::GridLines;
    static const QColor kGridColor(0xC0, 0xC0, 0xC0);
    const QColor own = exists(row, column) ? m_box.m_rows->cell(row, column).borderColor : QColor();
    const QColor color = own.isValid() ? own : kGridColor;
    // Only a line drawn with a pen changes the painter's state; dots are filled or drawn once the cells are painted.
    bool saved = false;
    const auto draw = [&](GridLines lines, QPoint from, QPoint along, QPoint inwards, int length) {
        if (lines < GridLines::ThinDotted)
            return;
        if (lines == GridLines::ThinDotted && m_wholeScale > 0 && color.alpha() == 255) {
            m_dots.push_back({from, along.y() != 0, length, color.rgba()});
            return;
        }
        if (lines == GridLines::ThinDotted) {
            for (int step = 0; step < length; step += 2)
                m_painter.fillRect(QRect(from + step * along, QSize(1, 1)), color);
            return;
        }
        if (!std::exchange(saved, true))
            m_painter.save();
        m_painter.setPen(QPen(color, 1));
        const QLine edge(from, from + (length - 1) * along);
        m_painter.drawLine(edge);
        if (lines > GridLines::ThinSolid)
            m_painter.drawLine(edge.translated(lines == GridLines::ThickSolid ? inwards : 2 * inwards));
    };
    draw(m_box.m_horizontalLines, cell.bottomLeft(), {1, 0}, {0, -1}, cell.width());
    draw(m_box.m_verticalLines, cell.topRight(), {0, 1}, {-1, 0}, cell.height());
    if (saved)
        m_painter.restore();
}

// Each cell's dots begin at its own corner, one in every second pixel; a run of cells one after the other along a
// column or a row in one colour is drawn as one picture of their dots, in the device's pixels. The pictures of runs
// alike are made once, and kept for the next paints, which mostly have the same runs.
void ListPainter::paintDots()
{
    if (m_dots.empty())
        return;
    std::ranges::stable_sort(m_dots, [](const Dots& a, const Dots& b) {
        const auto line = [](const Dots& dots) {
            return std::tuple(dots.down, dots.down ? dots.from.x() : dots.from.y(), dots.color);
        };
        return line(a) < line(b);
    });
    const int scale = m_wholeScale;
    // A run by the device's scale, its direction, its colour and the lengths of its cells.
    using Run = std::tuple<int, bool, QRgb, std::vector<int>>;
    constexpr size_t kKeptRuns = 32;
    thread_local std::vector<std::pair<Run, QImage>> made;
    for (auto first = m_dots.begin(); first != m_dots.end();) {
        Run run{scale, first->down, first->color, {first->length}};
        auto& lengths = std::get<3>(run);
        const QPoint along = first->down ? QPoint(0, 1) : QPoint(1, 0);
        auto next = first + 1;
        for (QPoint end = first->from + first->length * along;
             next != m_dots.end() && next->down == first->down && next->color == first->color && next->from == end;
             end += next++->length * along)
            lengths.push_back(next->length);
        auto known = std::ranges::find(made, run, &std::pair<Run, QImage>::first);
        if (known == made.end()) {
            const int total = std::accumulate(lengths.begin(), lengths.end(), 0);
            QImage dots(first->down ? QSize(scale, total * scale) : QSize(total * scale, scale),
                        QImage::Format_ARGB32_Premultiplied);
            dots.fill(Qt::transparent);
            QPainter painter(&dots);
            int at = 0;
            for (const int length : lengths) {
                for (int step = 0; step < length; step += 2)
                    painter.fillRect(QRect((at + step) * scale * along, QSize(scale, scale)),
                                     QColor::fromRgba(first->color));
                at += length;
            }
            painter.end();
            dots.setDevicePixelRatio(scale);
            if (made.size() >= kKeptRuns)
                made.erase(made.begin());
            known = made.insert(made.end(), {std::move(run), std::move(dots)});
        }
        m_painter.drawImage(first->from, known->second);
        first = next;
    }
}

void ListPainter::paintHeader()
{
    const QRect header(0, 0, m_view.viewport()->width(), m_box.HeaderHeight());
    m_painter.fillRect(header, m_palette.window());
    m_painter.fillRect(header.x(), header.bottom(), header.width(), 1, SystemColors::FrameColor());
    for (int column = 0; column < m_box.ColumnCount(); ++column)
        paintHeading(column);
}

void ListPainter::paintHeading(int column)
{
    const QRect area = m_view.headerRect(column);
    if (area.width() <= 0)
        return;
    const ListColumn& data = (*m_box.m_columns)[column];
    Graphics g(m_painter, QRectF(area));
    useListFont(g);
    g.SetDrawingColor(SystemColors::FrameColor());
    if (area.right() + 1 != m_view.contentSize().width())
        g.DrawLine(g.Width() - 1, kPadding - 1, g.Width() - 1, g.Height() - kPadding - 1);

    g.SetDrawingColor(m_palette.windowText().color());
    int room = g.Width() - 2 * kPadding;
    if (column == m_box.HeadingIndex() && data.direction != ListSortDirection::None) {
        room -= kSortMarkWidth;
        shapes::drawChevron(g, QPointF(g.Width() - kSortMarkWidth / 2.0 - 2, g.Height() / 2.0),
                            data.direction == ListSortDirection::Ascending ? Qt::UpArrow : Qt::DownArrow);
    }
    const QString text = firstCharacters(data.header);
    const double spare = std::max(0.0, room - g.TextWidth(text));
    const double shift = data.alignment >= ListAlignment::Right    ? spare
                         : data.alignment == ListAlignment::Center ? spare / 2
                                                                   : 0;
    if (room > 0)
        g.DrawText(text, kPadding + shift, baseLine(g), room, true);
}

void ListPainter::paintReorderGap()
{
    if (const auto gap = m_view.reorderGap())
        m_painter.fillRect(0, m_view.cellRect(*gap, 0).top() - 1, m_view.viewport()->width(), 2, m_palette.highlight());
}
