/*
 * Lays out a table and draws it part by part, each draw going on where the last one stopped.
 * Styles are kept sparsely for the table, its columns, its rows and single cells, and resolve lays
 * them over each other whenever a cell is measured or drawn. rowHeight measures a row once and
 * keeps the result in m_heights, so a setter that changes fonts, text, widths or padding has to
 * drop the heights it touches. fit picks the rows for the room from those heights, and DrawTable
 * draws them and then moves m_next, which HaveMore and GetNextHeight read.
 */
#include "platform/pdf/pdf_table.h"

#include "platform/pdf/pdf_fonts.h"
#include "platform/pdf/pdf_internal.h"

#include <cmath>

// A style with no gaps: it starts from the defaults and take() lays one level after another over
// it. The arrays hold left, top, right and bottom in that order, as the setters fill them and
// drawRow reads them.
struct PdfTable::Resolved {
    QString fontName = "Arial";
    int fontStyle = 400 << 20;
    double fontSize = 10;
    std::array<double, 4> border{0, 0, 0, 0};
    std::array<double, 4> padding{2, 2, 2, 2};
    std::array<double, 4> spacing{0, 0, 0, 0};
    qint64 flags = 0;

    // A field that the level leaves unset keeps its value from the levels taken before, so the
    // order of the calls decides which level wins.
    void take(const Style& style)
    {
        fontName = style.fontName.value_or(fontName);
        fontStyle = style.fontStyle.value_or(fontStyle);
        fontSize = style.fontSize.value_or(fontSize);
        border = style.border.value_or(border);
        padding = style.padding.value_or(padding);
        spacing = style.spacing.value_or(spacing);
        flags = style.flags.value_or(flags);
    }
};

namespace {

// Besides NaN and infinity this turns down magnitudes of 1e7 and more, so a number can be finite
// and still fail here.
bool finite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(),
                       [](double value) { return std::isfinite(value) && std::abs(value) < 1e7; });
}

// Fonts are looked up and measured once for each name, style and size; rowHeight and drawRow both
// come here for every cell with text. A std::map keeps its entries in place as it grows, so a
// reference from get() stays good while others are added.
struct FontCache {
    struct Entry {
        QFont font;
        QFontMetricsF metrics;
    };
    std::map<std::tuple<QString, int, double>, Entry> entries;

    const Entry& get(const QString& name, int style, double size)
    {
        // Upper and lower case share an entry: "Arial" and "arial" give the same key.
        const auto key = std::make_tuple(name.toLower(), style, size);
        auto found = entries.find(key);
        if (found == entries.end()) {
            // Falls back from the wanted font to Arial and then to Sans, whose size is cut to
            // whole points, 10.5 becoming 10. The substitute is stored under the wanted name, so
            // the search is not repeated for that key.
            QFont font = pdf_fonts::find(name, style, size)
                             .value_or(pdf_fonts::find("Arial", style, size).value_or(QFont("Sans", int(size))));
            found = entries.emplace(key, Entry{font, pdf_internal::metricsOf(font)}).first;
        }
        return found->second;
    }
};

// Never destroyed: the toolkit's fonts are gone when the program's globals are.
FontCache& fontCache()
{
    static FontCache& cache = *new FontCache;
    return cache;
}

} // namespace

// The width is shared out evenly: 500 over 4 columns gives 125 each. Taking at least 1 as the
// divisor keeps a table without columns from dividing by zero.
PdfTable::PdfTable(PdfDocument& document, quint32 rows, quint32 columns, double width, double defaultRowHeight)
    : m_document(&document), m_defaultRowHeight(std::max(defaultRowHeight, 0.0)),
      m_columnWidths(columns, width / std::max(columns, 1u))
{
    // Only room is reserved here, and for at most 100,000 rows; the table stays empty until AddRow
    // or AddRows is called.
    m_rows.reserve(std::min(rows, 100'000u));
}

// m_next and the measured heights stay as they are, so a table begun in one document goes on in
// the other with its next row.
void PdfTable::SetPDF(PdfDocument& document)
{
    m_document = &document;
}

// Allows -1, which setStyle reads as "all"; SetCellText makes its own, stricter check because text
// needs one real cell.
bool PdfTable::validCell(qint64 row, qint64 column) const
{
    return row >= -1 && row < rowCount() && column >= -1 && column < columnCount();
}

qint64 PdfTable::AddRow(double height)
{
    return AddRows(1, height);
}

qint64 PdfTable::AddRows(qint64 count, double height)
{
    // The count is compared with the room left instead of being added to the size, so a huge count
    // cannot overflow. With 999,990 rows, 10 more are taken and 11 are refused.
    if (count < 1 || count > qint64(kMostRows - m_rows.size()) || !finite({height})) {
        m_document->d->fail(3, QString("A table cannot take %1 more rows.").arg(count));
        return -1;
    }
    // Rows are only ever appended, so the numbers and the measured heights of the earlier ones
    // stay right. Adding 2 rows to 3 returns 4.
    m_rows.resize(m_rows.size() + size_t(count), Row{height > 0 ? height : m_defaultRowHeight, {}});
    return rowCount() - 1;
}

bool PdfTable::SetCellText(qint64 row, qint64 column, int horizontal, int vertical, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return m_document->d->fail(3, QString("The table has no cell %1, %2.").arg(row).arg(column));
    // Replaces whatever the cell held. Alignments out of range are moved to the nearest valid one,
    // so a horizontal 7 becomes 3, justified.
    m_rows[size_t(row)].cells[column] = {text, std::clamp(horizontal, 0, 3), std::clamp(vertical, 0, 2)};
    // Text affects the height of its own row only, so the other measured rows can stay.
    m_heights.erase(row);
    return true;
}

// Hands `apply` the style of the level that the two numbers name: (-1, -1) is the table, (-1, 2)
// column 2, (4, -1) row 4 and (4, 2) one cell. The entry is made on first use, and the fields that
// `apply` leaves alone keep their earlier value or stay unset and inherit.
template <class Apply>
bool PdfTable::setStyle(qint64 row, qint64 column, Apply apply)
{
    if (!validCell(row, column))
        return m_document->d->fail(3, QString("The table has no cell %1, %2.").arg(row).arg(column));
    if (row < 0 && column < 0)
        apply(m_table);
    else if (row < 0)
        apply(m_columnStyles[column]);
    else if (column < 0)
        apply(m_rowStyles[row]);
    else
        apply(m_cellStyles[{row, column}]);
    // A table or column style can change the height of any row, so all of them are measured again
    // when next needed.
    m_heights.clear();
    return true;
}

bool PdfTable::SetFont(qint64 row, qint64 column, const QString& name, int style, bool, int)
{
    // The size 10 serves only to ask whether the font exists; the size in use comes from
    // SetFontSize or the default.
    if (!pdf_fonts::find(name, style, 10))
        return m_document->d->fail(5, "The font is not available: " + name);
    return setStyle(row, column, [&](Style& target) {
        target.fontName = name;
        target.fontStyle = style;
    });
}

bool PdfTable::SetFontSize(qint64 row, qint64 column, double size)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // too.
    if (!(size > 0) || size > 10000)
        return m_document->d->fail(3, QString("A font cannot be %1 points large.").arg(size));
    return setStyle(row, column, [&](Style& target) { target.fontSize = size; });
}

namespace {

bool sides(std::initializer_list<double> values)
{
    return finite(values) && std::all_of(values.begin(), values.end(), [](double value) { return value >= 0; });
}

} // namespace

bool PdfTable::SetBorderWidth(qint64 row, qint64 column, double left, double top, double right, double bottom)
{
    if (!sides({left, top, right, bottom}))
        return m_document->d->fail(3, "A border cannot be negative.");
    return setStyle(row, column, [&](Style& target) { target.border = std::array{left, top, right, bottom}; });
}

bool PdfTable::SetCellPadding(qint64 row, qint64 column, double left, double top, double right, double bottom)
{
    if (!sides({left, top, right, bottom}))
        return m_document->d->fail(3, "A padding cannot be negative.");
    return setStyle(row, column, [&](Style& target) { target.padding = std::array{left, top, right, bottom}; });
}

bool PdfTable::SetCellSpacing(qint64 row, qint64 column, double left, double top, double right, double bottom)
{
    if (!sides({left, top, right, bottom}))
        return m_document->d->fail(3, "A spacing cannot be negative.");
    return setStyle(row, column, [&](Style& target) { target.spacing = std::array{left, top, right, bottom}; });
}

// 31 is all five flags together. The value replaces the flags of the wider levels and is not
// combined with them: a cell set to kNoLineBreak in a row set to kStatic resolves to kNoLineBreak
// alone. kStatic and kHeaderRow are read for the row as a whole, so setting them on a column or a
// single cell has no effect.
bool PdfTable::SetFlags(qint64 row, qint64 column, qint64 flags)
{
    if (flags < 0 || flags > 31)
        return m_document->d->fail(3, QString("There are no table flags %1.").arg(flags));
    return setStyle(row, column, [&](Style& target) { target.flags = flags; });
}

bool PdfTable::SetGridWidth(double horizontal, double vertical)
{
    if (!sides({horizontal, vertical}))
        return m_document->d->fail(3, "A grid line cannot be negative.");
    m_gridHorizontal = horizontal;
    m_gridVertical = vertical;
    return true;
}

bool PdfTable::SetColWidth(quint32 column, double width, bool extendTable)
{
    if (column >= m_columnWidths.size() || !sides({width}))
        return m_document->d->fail(
            3, QString("The table has no column %1, or it cannot be %2 wide.").arg(column).arg(width));
    const double change = width - m_columnWidths[column];
    m_columnWidths[column] = width;
    // With two columns of 100, widening the first to 130 leaves 70 for the second. Widening it to
    // 250 would leave -50, so the second stays at 100 and the table grows by 150.
    if (!extendTable && column + 1 < m_columnWidths.size() && m_columnWidths[column + 1] - change >= 0)
        m_columnWidths[column + 1] -= change;
    // The widths decide where text breaks, and so how high the rows are.
    m_heights.clear();
    return true;
}

// Goes from the widest level to the narrowest, so the later take() wins. With a column of -1 only
// the table and the row count, since setStyle stores no column or cell style under -1.
PdfTable::Resolved PdfTable::resolve(qint64 row, qint64 column) const
{
    Resolved result;
    result.take(m_table);
    if (auto found = m_columnStyles.find(column); found != m_columnStyles.end())
        result.take(found->second);
    if (auto found = m_rowStyles.find(row); found != m_rowStyles.end())
        result.take(found->second);
    if (auto found = m_cellStyles.find({row, column}); found != m_cellStyles.end())
        result.take(found->second);
    return result;
}

// The result is kept until a setter drops it, so fit, drawRow and the grid work with the same
// number. `row` must exist.
double PdfTable::rowHeight(qint64 row)
{
    if (auto found = m_heights.find(row); found != m_heights.end())
        return found->second;
    const Row& content = m_rows[size_t(row)];
    double height = content.height;
    if (!(resolve(row, -1).flags & kStatic)) {
        // Only cells that were given text are here. One with an empty text still counts as one
        // line, because breakLines returns an empty line for it.
        for (const auto& [column, cell] : content.cells) {
            const Resolved style = resolve(row, column);
            const auto& font = fontCache().get(style.fontName, style.fontStyle, style.fontSize);
            const double inner = m_columnWidths[size_t(column)] - style.spacing[0] - style.spacing[2] -
                                 style.padding[0] - style.padding[2];
            const auto lines =
                pdf_internal::breakLines(font.metrics, cell.text, std::max(inner, 1.0), !(style.flags & kNoLineBreak));
            // The leading lies between lines, so the last one goes without: 3 lines with a spacing
            // of 12 and a leading of 1 take 35, and 39 with the default padding.
            const double text = double(lines.size()) * font.metrics.lineSpacing() - font.metrics.leading();
            height = std::max(height, text + style.spacing[1] + style.spacing[3] + style.padding[1] + style.padding[3]);
        }
    }
    m_heights[row] = height;
    return height;
}

// Counts only the unbroken run of header rows at the top; the first row without the flag ends it.
double PdfTable::headerHeight()
{
    double height = 0;
    for (qint64 row = 0; row < rowCount() && (resolve(row, -1).flags & kHeaderRow); ++row)
        height += rowHeight(row);
    return height;
}

qint64 PdfTable::fit(qint64 from, double maxHeight, double& height)
{
    qint64 row = from;
    while (row < rowCount()) {
        const double next = rowHeight(row);
        if (maxHeight > 0 && height + next > maxHeight + 0.001 && row > from)
            break;
        height += next;
        ++row;
    }
    return row;
}

// Uses the document's painter directly, so DrawTable must have got its canvas first.
void PdfTable::drawRow(qint64 row, double x, double top)
{
    QPainter& painter = *m_document->d->painter;
    const double height = rowHeight(row);
    const Row& content = m_rows[size_t(row)];
    double left = x;
    for (qint64 column = 0; column < columnCount(); ++column) {
        const double width = m_columnWidths[size_t(column)];
        const Resolved style = resolve(row, column);
        // Spacing lies outside the border and padding inside it: a column of 100 with 5 of spacing
        // left and right gets a box 90 wide.
        const QRectF cell = QRectF(left, top, width, height)
                                .adjusted(style.spacing[0], style.spacing[1], -style.spacing[2], -style.spacing[3]);
        const auto& border = style.border;
        const std::array<QLineF, 4> edges{
            QLineF(cell.topLeft(), cell.bottomLeft()), QLineF(cell.topLeft(), cell.topRight()),
            QLineF(cell.topRight(), cell.bottomRight()), QLineF(cell.bottomLeft(), cell.bottomRight())};
        for (size_t side = 0; side < 4; ++side)
            if (border[side] > 0) {
                painter.setPen(QPen(Qt::black, border[side], Qt::SolidLine, Qt::SquareCap));
                painter.drawLine(edges[side]);
            }
        if (auto found = content.cells.find(column); found != content.cells.end() && !found->second.text.isEmpty()) {
            const Cell& text = found->second;
            const auto& font = fontCache().get(style.fontName, style.fontStyle, style.fontSize);
            const QRectF area = cell.adjusted(style.padding[0], style.padding[1], -style.padding[2], -style.padding[3]);
            // The same font, width and wrapping as in rowHeight, so that the lines drawn are the
            // ones the height was made for.
            const auto lines = pdf_internal::breakLines(font.metrics, text.text, std::max(area.width(), 1.0),
                                                        !(style.flags & kNoLineBreak));
            const double textHeight = double(lines.size()) * font.metrics.lineSpacing() - font.metrics.leading();
            double baseline = area.top() + font.metrics.ascent();
            if (text.vertical == 1)
                baseline += area.height() - textHeight;
            else if (text.vertical == 2)
                baseline += (area.height() - textHeight) / 2;
            // Text can be higher than its cell in a static row, and wider when it may not wrap.
            // Only then is it clipped, and the painter is restored afterwards so that the next
            // cell is not cut to this one.
            const bool overflows = textHeight > area.height() + 0.01 || (style.flags & kNoLineBreak);
            if (overflows) {
                painter.save();
                painter.setClipRect(cell);
            }
            painter.setFont(font.font);
            painter.setPen(Qt::black);
            for (const auto& line : lines) {
                pdf_internal::drawLine(painter, font.metrics, line, area.left(), baseline, area.width(),
                                       text.horizontal);
                baseline += font.metrics.lineSpacing();
            }
            if (overflows)
                painter.restore();
        }
        left += width;
    }
}

// The position moves on only at the very end, so a call that returns -1 leaves the same rows to be
// drawn next time.
double PdfTable::DrawTable(double x, double y, double maxHeight)
{
    if (!finite({x, y, maxHeight})) {
        m_document->d->fail(3, "The table's place is no number.");
        return -1;
    }
    auto& state = *m_document->d;
    QPainter* painter = state.canvas();
    if (!painter)
        return -1;
    if (m_next >= rowCount())
        return 0;
    qint64 headers = 0;
    while (headers < rowCount() && (resolve(headers, -1).flags & kHeaderRow))
        ++headers;
    std::vector<qint64> rows;
    double height = 0;
    // While m_next is still among the header rows they are drawn as ordinary rows; repeating them
    // would show them twice.
    if (m_next > 0 && m_next >= headers)
        for (qint64 row = 0; row < headers; ++row) {
            rows.push_back(row);
            height += rowHeight(row);
        }
    const qint64 from = m_next;
    // `height` already holds the repeated headers, so they use up part of `maxHeight`.
    const qint64 end = fit(from, maxHeight, height);
    for (qint64 row = from; row < end; ++row)
        rows.push_back(row);

    const double top = state.deviceY(y);
    double position = top;
    for (const qint64 row : rows) {
        drawRow(row, x, position);
        position += rowHeight(row);
    }
    const double width = GetTableWidth();
    // The grid comes after the rows and so lies over their borders. Each direction has one line
    // more than it has rows or columns.
    if (m_gridHorizontal > 0) {
        painter->setPen(QPen(Qt::black, m_gridHorizontal, Qt::SolidLine, Qt::SquareCap));
        double line = top;
        painter->drawLine(QLineF(x, line, x + width, line));
        for (const qint64 row : rows) {
            line += rowHeight(row);
            painter->drawLine(QLineF(x, line, x + width, line));
        }
    }
    if (m_gridVertical > 0) {
        painter->setPen(QPen(Qt::black, m_gridVertical, Qt::SolidLine, Qt::SquareCap));
        double line = x;
        painter->drawLine(QLineF(line, top, line, position));
        for (const double column : m_columnWidths) {
            line += column;
            painter->drawLine(QLineF(line, top, line, position));
        }
    }
    m_firstDrawn = from;
    m_next = end;
    return height;
}

bool PdfTable::HaveMore() const
{
    return m_next < rowCount();
}

qint64 PdfTable::GetFirstRow() const
{
    return m_firstDrawn;
}

qint64 PdfTable::GetNextRow() const
{
    return m_next;
}

// Measures without drawing or moving m_next, so it can be asked repeatedly, with different room,
// before a draw.
double PdfTable::GetNextHeight(double maxHeight, qint64& nextRow)
{
    if (m_next >= rowCount()) {
        nextRow = m_next;
        return 0;
    }
    double height = m_next > 0 && (resolve(0, -1).flags & kHeaderRow) && !(resolve(m_next, -1).flags & kHeaderRow)
                        ? headerHeight()
                        : 0;
    nextRow = fit(m_next, maxHeight, height);
    return height;
}

// Each row counts once; header rows repeated on later pages are not included.
double PdfTable::GetTableHeight()
{
    double height = 0;
    for (qint64 row = 0; row < rowCount(); ++row)
        height += rowHeight(row);
    return height;
}

double PdfTable::GetTableWidth() const
{
    double width = 0;
    for (const double column : m_columnWidths)
        width += column;
    return width;
}
