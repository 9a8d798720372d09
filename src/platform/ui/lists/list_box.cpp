/*
 * Builds the table control and handles its columns, its looks, its scrolling and the places of its
 * cells. The texts lie in a ListRows, the column settings in a ListColumns, and a ListView is the
 * widget that lays the list out. Most setters here pass through assign(), which asks the view for
 * another paint only when a value really changes. Places come from the view without its frame, so
 * they are moved by the frame's width to and from the control's coordinates. Each list also enters
 * itself in a register of the whole program, from which fills() answers.
 */
#include "platform/ui/lists/list_box.h"

#include "platform/ui/lists/list_columns.h"
#include "platform/ui/lists/list_rows.h"
#include "platform/ui/lists/list_view.h"

#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace {

constexpr int kRowSpacing = 4;
constexpr int kHeaderSpacing = 3;

// Every list of the program, on the main thread; kept to the end, past the lists that statics hold.
std::vector<const DesktopListBox*>& allLists()
{
    static auto* lists = new std::vector<const DesktopListBox*>;
    return *lists;
}

} // namespace

DesktopListBox::DesktopListBox()
    : DesktopControl(new ListView, {.usesPresses = true, .usesWheel = true}), m_rows(std::make_unique<ListRows>()),
      m_columns(std::make_unique<ListColumns>())
{
    releaseOnClose(SelectionChanged, CellPressed, DoublePressed, CellAction, CellFocusReceived, CellFocusLost,
                   CellKeyDown, CellTextChanged, PaintCellBackground, PaintCellText, HeaderPressed, ColumnSorted,
                   RowComparison, ColumnsResized, DragRow, DragReorderRows, RowExpanded, RowCollapsed);
    // The rows hear the number of columns here and again at each change in SetColumnCount, so that
    // the two stay in step.
    m_rows->reachTextAtOnce(ColumnCount());
    // Sets m_fontRowHeight, which is 0 until then and which RowHeight and HeaderHeight build on.
    // The class is named because a constructor does not reach an override in a derived class.
    DesktopListBox::fontChanged();
    allLists().push_back(this);
}

DesktopListBox::~DesktopListBox()
{
    std::erase(allLists(), this);
}

// Comparing `begun` from two calls also shows a fill that began and ended between them, which
// `underway` alone would miss.
DesktopListBox::Fills DesktopListBox::fills()
{
    const auto fills = [](const DesktopListBox* list) { return list->isFilling() && !list->isClosed(); };
    return {.begun = s_fillsBegun, .underway = std::ranges::any_of(allLists(), fills)};
}

ListView& DesktopListBox::view() const
{
    // The cast is unchecked: it holds because the constructor hands the base a ListView.
    return static_cast<ListView&>(*widget());
}

void DesktopListBox::contentChanged()
{
    view().invalidate();
}

void DesktopListBox::beforeRefresh()
{
    view().paintWhatDiffersNow();
}

void DesktopListBox::fontChanged()
{
    // A font 16 pixels high gives rows of 20, and HeaderHeight then adds 3 for a header of 23.
    m_fontRowHeight = QFontMetrics(font()).height() + kRowSpacing;
    contentChanged();
}

int DesktopListBox::ColumnCount() const
{
    return m_columns->count();
}

void DesktopListBox::SetColumnCount(int count)
{
    if (count < 0)
        throwOutOfBounds(count, ColumnCount());
    // The lists that a fill sets up again, as the linked ones at every selection, are painted again only for a change.
    if (count == ColumnCount() && m_sortingColumn < count && m_headingIndex < count)
        return;
    if (count < ColumnCount()) {
        // Before the columns go, because the end of editing raises events that name the edited
        // cell, which may lie in one of them.
        endEditing();
        m_rows->dropColumnsFrom(count);
    }
    m_columns->setCount(count);
    m_rows->reachTextAtOnce(count);
    // Going from 5 columns to 3 with sorting column 3 and the mark on 1 clears the first to -1 and
    // keeps the second.
    for (int* column : {&m_sortingColumn, &m_headingIndex})
        if (*column >= count)
            *column = -1;
    contentChanged();
}

QString DesktopListBox::ColumnWidths() const
{
    return m_columns->widthsText();
}

void DesktopListBox::SetColumnWidths(const QString& widths)
{
    // Once a dragged divider has changed the text, the text set before is no longer equal to it
    // and is applied again.
    if (widths == ColumnWidths())
        return;
    m_columns->setWidthsText(widths);
    contentChanged();
}

int DesktopListBox::ColumnWidthActual(int column) const
{
    return headerBounds(column).width();
}

QString DesktopListBox::HeaderAt(int column) const
{
    return (*m_columns)[column].header;
}
QVariant DesktopListBox::ColumnTagAt(int column) const
{
    return (*m_columns)[column].tag;
}
ListCellType DesktopListBox::ColumnTypeAt(int column) const
{
    return (*m_columns)[column].type;
}
ListAlignment DesktopListBox::ColumnAlignmentAt(int column) const
{
    return (*m_columns)[column].alignment;
}
int DesktopListBox::ColumnAlignmentOffsetAt(int column) const
{
    return (*m_columns)[column].offset;
}

void DesktopListBox::SetHeaderAt(int column, const QString& text)
{
    assign((*m_columns)[column].header, text);
}
// Unlike its neighbours this asks for no paint, so a paint handler that reads the tag shows the
// new one at the next paint.
void DesktopListBox::SetColumnTagAt(int column, const QVariant& tag)
{
    (*m_columns)[column].tag = tag;
}
void DesktopListBox::SetColumnTypeAt(int column, CellTypes type)
{
    assign((*m_columns)[column].type, type);
}
void DesktopListBox::SetColumnAlignmentAt(int column, Alignments alignment)
{
    assign((*m_columns)[column].alignment, alignment);
}
void DesktopListBox::SetColumnAlignmentOffsetAt(int column, int offset)
{
    assign((*m_columns)[column].offset, offset);
}

void DesktopListBox::SetHasHeader(bool hasHeader)
{
    assign(m_hasHeader, hasHeader);
}
void DesktopListBox::SetDefaultRowHeight(int height)
{
    assign(m_defaultRowHeight, height);
}
void DesktopListBox::SetGridLinesHorizontal(GridLines lines)
{
    assign(m_horizontalLines, lines);
}
void DesktopListBox::SetGridLinesVertical(GridLines lines)
{
    assign(m_verticalLines, lines);
}
void DesktopListBox::SetHasHorizontalScrollbar(bool has)
{
    assign(m_hasHorizontalScrollbar, has);
}
void DesktopListBox::SetHasVerticalScrollbar(bool has)
{
    assign(m_hasVerticalScrollbar, has);
}
void DesktopListBox::SetAllowAutoHideScrollbars(bool allow)
{
    assign(m_autoHideScrollbars, allow);
}

int DesktopListBox::HeaderHeight() const
{
    // Follows the font even where DefaultRowHeight gives the rows another height.
    return m_hasHeader ? m_fontRowHeight + kHeaderSpacing : 0;
}

int DesktopListBox::RowHeight() const
{
    // Not only -1 but any default of 0 or less follows the font.
    return m_defaultRowHeight > 0 ? m_defaultRowHeight : m_fontRowHeight;
}

bool DesktopListBox::HasBorder() const
{
    return view().frameShape() != QFrame::NoFrame;
}

void DesktopListBox::SetHasBorder(bool hasBorder)
{
    view().setFrameShape(hasBorder ? QFrame::StyledPanel : QFrame::NoFrame);
    contentChanged();
}

int DesktopListBox::ScrollPosition() const
{
    // A layout still due may lower the position to a new end, so it comes before the reading.
    view().layOut();
    return view().verticalScrollBar()->value();
}

int DesktopListBox::rowsInView() const
{
    return view().rowsPerPage() + 1;
}

void DesktopListBox::SetScrollPosition(int row)
{
    // A scroll bar cuts a value to its range, so the range must first fit the present rows, or a
    // row added past the old end could not be reached.
    view().layOut();
    view().verticalScrollBar()->setValue(row);
}

void DesktopListBox::scrollToRow(int row)
{
    // Waits for the rest only for a row that has not come yet.
    checkIndex(row, row < shownRowCount() ? shownRowCount() : RowCount());
    // A row in view stays in view when the list is laid out next, which may only lower the position to its new end:
    // laying it out for this, as at the selection of the first row of each fill, set the scroll bar's range to the
    // rows that had come by then, and painted the bar again.
    if (const int top = view().verticalScrollBar()->value(); top <= row && row < top + view().rowsPerPageAsItStands())
        return;
    // Moves no further than needed. With 10 rows to a page and row 50 wanted, position 0 becomes
    // 41, with the row at the bottom, and position 60 becomes 50, with it at the top. std::clamp
    // needs rowsPerPage() to be at least 1 here.
    SetScrollPosition(std::clamp(ScrollPosition(), row - view().rowsPerPage() + 1, row));
}

int DesktopListBox::RowFromXY(int x, int y) const
{
    const int frame = view().frameWidth();
    return view().rowAt({x - frame, y - frame});
}

int DesktopListBox::ColumnFromXY(int x, int y) const
{
    // columnAt gets only x, so a point above or below the list must be turned away first.
    return QRect(0, 0, Width(), Height()).contains(x, y) ? view().columnAt(x - view().frameWidth()) : -1;
}

QRect DesktopListBox::cellBounds(int row, int column) const
{
    checkIndex(column, ColumnCount());
    return view().cellRect(row, column).translated(view().frameWidth(), view().frameWidth());
}

QRect DesktopListBox::keyboardMenuArea() const
{
    const int row = view().currentRow(*this);
    // Without columns the cellBounds calls below would throw.
    if (row < 0 || ColumnCount() == 0)
        return DesktopControl::keyboardMenuArea();
    const int frame = view().frameWidth();
    // With a frame of 1, a header of 23 and a viewport 100 high, this starts at y 24 and is 77
    // high.
    const QRect rows(frame, frame + HeaderHeight(), view().viewport()->width(),
                     view().viewport()->height() - HeaderHeight());
    // The first and last cells together span the row; the intersection cuts off what lies under
    // the header or past the edges, and is empty for a row scrolled out of view.
    return cellBounds(row, 0).united(cellBounds(row, ColumnCount() - 1)) & rows;
}

QRect DesktopListBox::headerBounds(int column) const
{
    checkIndex(column, ColumnCount());
    return view().headerRect(column).translated(view().frameWidth(), view().frameWidth());
}
