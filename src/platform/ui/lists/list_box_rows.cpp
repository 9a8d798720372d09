#include "platform/base/exception.h"
#include "platform/base/number_bounds.h"
#include "platform/base/text.h"
#include "platform/base/timer.h"
#include "platform/ui/accessibility/accessibility.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/lists/list_columns.h"
#include "platform/ui/lists/list_rows.h"
#include "platform/ui/lists/list_view.h"
#include "platform/ui/lists/row_texts.h"

#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <limits>

int DesktopListBox::RowCount() const
{
    if (m_pages && !m_addingPage)
        const_cast<DesktopListBox*>(this)->takePage(true);
    return arrivedRowCount();
}

int DesktopListBox::arrivedRowCount() const
{
    return m_rows->count();
}

int DesktopListBox::shownRowCount() const
{
    return m_held ? std::max(arrivedRowCount(), m_held->place + 1) : arrivedRowCount();
}

quint64 DesktopListBox::rowChangeCount() const
{
    return m_rows->changeCount();
}

quint64 DesktopListBox::rowMoveCount() const
{
    return m_rows->moveCount();
}

int DesktopListBox::reach(int row) const
{
    if (row >= arrivedRowCount())
        RowCount();
    return row;
}

ListRow& DesktopListBox::rowAt(int row) const
{
    return (*m_rows)[reach(row)];
}

void DesktopListBox::callBeforeRowsChange(std::function<void()> call)
{
    m_rows->callBeforeChange(std::move(call));
}

void DesktopListBox::AddRowsInPages(PageSource addPage)
{
    if (dropHeldRow())
        selectionChanged();
    m_sortBehind.reset();
    m_pages = std::move(addPage);
    m_findAhead = {};
    ++m_pageSource;
    ++s_fillsBegun;
    m_selectingArrivals = m_arrivalsSelected = m_selectingAll = false;
    view().dropEndToCome();
    if (takePage(false))
        view().waitForPages(true);
}

std::function<void()> DesktopListBox::PagesComeCall() const
{
    return view().pagesComeCall();
}

void DesktopListBox::findRowsAheadBy(RowAheadFinder find)
{
    m_findAhead = m_pages ? std::move(find) : RowAheadFinder();
}

DesktopListBox::RowAhead DesktopListBox::rowAhead(const QString& typed, int from, bool placed) const
{
    // Also from the row after the held one, which the finder reads as it reads a row that has come.
    if (!m_pages || !m_findAhead || from < 0 || (from > arrivedRowCount() && !isHeld(from - 1)))
        return {};
    const RowAheadFinder find = m_findAhead; // a handler of the lookup's may end the pages
    return find(typed, from, placed);
}

bool DesktopListBox::takePage(bool all)
{
    if (!m_pages || m_addingPage)
        return bool(m_pages);
    const int source = m_pageSource;
    const bool noneSelected = m_rows->selectedCount() == 0;
    const int arrived = arrivedRowCount();
    bool more = false;
    {
        const ScopedValue adding(m_addingPage, true);
        m_rowsInSight = view().rowsPerPageAsItStands();
        const PageSource addPage = m_pages; // a handler may replace it
        more = addPage(all);
    }
    if (source != m_pageSource || !m_pages)
        return bool(m_pages);
    if (m_held && arrivedRowCount() > m_held->place)
        takeOverHeldRow();
    if (more && !all) {
        // A Select All before the first row had come: the handlers learn that rows are selected once the first come,
        // and of the whole once the last has come.
        if (noneSelected && m_arrivalsSelected)
            announceSelectionLater();
        view().pageHasCome();
        if (arrivedRowCount() > arrived)
            RowsArrived(); // which may end the pages
        return bool(m_pages);
    }
    m_pages = {};
    m_findAhead = {};
    view().waitForPages(false);
    // Fewer rows came than the finder had found before the held one.
    if (dropHeldRow())
        selectionChanged();
    // Also where no row came after a Select All, as when every row had come but the read had yet to end, or it failed:
    // the handlers that wait for its last row hear of it.
    const bool selectedAll = std::exchange(m_selectingArrivals, false);
    if (std::exchange(m_arrivalsSelected, false) || selectedAll)
        announceSelectionLater();
    // End pressed while the rows came goes to the last row after what the pages' end itself selects.
    const auto endToCome = view().takeEndToCome();
    auto typedToCome = view().takeTypedToCome();
    AllRowsAdded();
    view().goToEndLater(endToCome);
    view().findTypedLater(std::move(typedToCome));
    return false;
}

void DesktopListBox::holdRowAhead(const RowAhead& found)
{
    m_held.reset();
    m_selectingArrivals = false;
    m_rows->selectOnly(std::vector<int>());
    m_held = HeldRow{found.place, found.cells};
    view().invalidate();
    view().setCurrentRow(found.place);
    scrollToRow(found.place);
    selectionChanged();
}

bool DesktopListBox::dropHeldRow()
{
    if (!m_held)
        return false;
    m_held.reset();
    view().viewport()->update();
    view().invalidate();
    return true;
}

void DesktopListBox::takeOverHeldRow()
{
    const HeldRow held = *std::exchange(m_held, std::nullopt);
    bool same = m_rows->selectedCount() == 0;
    for (int column = 0; column < held.cells.size() && same; ++column)
        same = m_rows->text(held.place, column) == held.cells[column];
    view().invalidate();
    if (!same) {
        // Another write came between the finder's read and the pages': the letters are sought among the rows.
        selectionChanged();
        return;
    }
    m_rows->setSelected(held.place, true);
    view().heldRowCame();
    view().viewport()->update();
    // The tools, which read only the rows that have come, hear of it now.
    if (HasFocus())
        tellSelectedRow(held.place);
}

void DesktopListBox::AddRow(const QStringList& cells)
{
    DesktopListBox::AddRow(RowTexts(cells));
}

void DesktopListBox::AddRow(const RowTexts& cells)
{
    if (m_rows->has(m_expandingRow))
        insertRow(m_rows->endOfBranch(m_expandingRow), cells, RowDepthAt(m_expandingRow) + 1);
    else
        insertRow(RowCount(), cells, 0);
}

bool DesktopListBox::AddRows(std::span<TextsBlock* const> blocks, std::span<const TextsBlockRow> rows)
{
    if (m_rows->has(m_expandingRow))
        return false;
    const int first = RowCount();
    if (!m_rows->append(blocks, rows))
        return false;
    const int end = arrivedRowCount();
    if (end == first)
        return true;
    // As insertRow does for each.
    if ((m_selectingArrivals || m_selectingAll) && m_addingPage) {
        for (int row = first; row < end; ++row)
            m_rows->setSelected(row, true);
        m_arrivalsSelected = true;
    }
    m_lastAddedRow = end - 1;
    if (m_addingPage && first > view().verticalScrollBar()->value() + m_rowsInSight)
        view().rowsAddedOutOfSight();
    else
        contentChanged();
    return true;
}

int DesktopListBox::textsReachedAtOnce() const
{
    return m_rows->reachedAtOnce();
}

void DesktopListBox::AddRowAt(int row, const QString& text, int depth)
{
    insertRow(row, RowTexts(QStringList(text)), depth);
}

void DesktopListBox::AddExpandableRow(const QString& text)
{
    AddRow(text);
    (*m_rows)[m_lastAddedRow].expandable = true;
}

void DesktopListBox::insertRow(int row, const RowTexts& cells, int depth)
{
    if (row < RowCount())
        endEditing();
    m_rows->insert(row, cells, depth);
    // A row put before the held one, as a script may while the rows come, moves it on.
    if (m_held && row < arrivedRowCount() - 1)
        ++m_held->place;
    // Also the rows of a page that came while the handlers of a Select All let the events run, as while they wait for
    // a commit behind the window: they already read the selection as taking the rows to come.
    if ((m_selectingArrivals || m_selectingAll) && m_addingPage && row == arrivedRowCount() - 1 && depth == 0) {
        m_rows->setSelected(row, true);
        m_arrivalsSelected = true;
    }
    m_lastAddedRow = row;
    // The rows of a page that land below the visible ones change only the scroll bar: repainting every row in view
    // for each page took the window about as long as adding the rows. The scroll bar's value is read as it stands,
    // since working out the layout again for each row would cost more than the paint.
    if (m_addingPage && depth == 0 && row == arrivedRowCount() - 1 &&
        row > view().verticalScrollBar()->value() + m_rowsInSight)
        view().rowsAddedOutOfSight();
    else
        contentChanged();
}

void DesktopListBox::RemoveRowAt(int row)
{
    endEditing();
    removeRows(row, m_rows->endOfBranch(reach(row)) - row);
}

void DesktopListBox::RemoveArrivedRowsFrom(int row)
{
    const int arrived = arrivedRowCount();
    if (row < 0 || row >= arrived)
        return;
    endEditing();
    m_lastAddedRow = std::min(m_lastAddedRow, row - 1);
    removeRows(row, arrived - row);
    // The rows that come in their places may put the held one elsewhere.
    if (dropHeldRow())
        selectionChanged();
}

void DesktopListBox::RemoveAllRows()
{
    m_sortBehind.reset();
    endEditing();
    m_findAhead = {};
    if (std::exchange(m_pages, {})) {
        ++m_pageSource;
        view().waitForPages(false);
    }
    m_selectingArrivals = m_arrivalsSelected = m_selectingAll = false;
    view().dropEndToCome();
    m_lastAddedRow = -1;
    const bool held = dropHeldRow();
    view().verticalScrollBar()->setValue(0);
    removeRows(0, RowCount());
    if (held)
        selectionChanged();
}

void DesktopListBox::removeRows(int first, int count)
{
    if (count == 0)
        return;
    // A sort behind the window reads the texts that go with the last row.
    if (count == RowCount())
        m_sortBehind.reset();
    if (m_sorting)
        m_sortIsVoid = true;
    const int selectedBefore = m_rows->selectedCount();
    m_rows->remove(first, count, bool(m_sortBehind));
    if (m_held && first < m_held->place)
        m_held->place -= std::min(count, m_held->place - first);
    contentChanged();
    if (m_rows->selectedCount() != selectedBefore)
        selectionChanged();
}

void DesktopListBox::SetInitialValue(const QString& text)
{
    DesktopListBox::RemoveAllRows();
    if (text.isEmpty())
        return;
    QStringList lines = text::lines(text);
    if (m_hasHeader) {
        const QStringList headers = lines.takeFirst().split(u'\t');
        for (int column = 0; column < std::min<qsizetype>(ColumnCount(), headers.size()); ++column)
            SetHeaderAt(column, headers[column]);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const auto& line : lines)
        insertRow(RowCount(), RowTexts(line.split(u'\t')), 0);
}

void DesktopListBox::SetRowImageAt(int row, const Ref<Picture>& picture)
{
    rowAt(row);
    if (m_rows->image(row) != picture) {
        m_rows->setImage(row, picture);
        contentChanged();
    }
}
QVariant DesktopListBox::RowTagAt(int row) const
{
    if (isHeld(row) && row >= arrivedRowCount())
        return madeRowTag(row);
    rowAt(row);
    const QVariant& own = m_rows->tag(row);
    return own.isValid() ? own : madeRowTag(row);
}
bool DesktopListBox::hasOwnRowTag(int row) const
{
    if (isHeld(row) && row >= arrivedRowCount())
        return false;
    rowAt(row);
    return m_rows->tag(row).isValid();
}
std::optional<QString> DesktopListBox::keptText(int row, int place) const
{
    try {
        return CellTextAt(row, place);
    } catch (const OutOfBoundsException&) {
        return std::nullopt;
    }
}
void DesktopListBox::SetRowTagAt(int row, QVariant tag)
{
    rowAt(row);
    m_rows->setTag(row, std::move(tag));
}
bool DesktopListBox::RowExpandableAt(int row) const
{
    return rowAt(row).expandable;
}
bool DesktopListBox::RowExpandedAt(int row) const
{
    return rowAt(row).expanded;
}
int DesktopListBox::RowDepthAt(int row) const
{
    return rowAt(row).depth;
}

void DesktopListBox::SetRowExpandedAt(int row, bool expanded)
{
    if (!RowExpandableAt(row) || RowExpandedAt(row) == expanded)
        return;
    endEditing();
    (*m_rows)[row].expanded = expanded;
    contentChanged();
    if (expanded) {
        const ScopedValue expanding(m_expandingRow, row);
        onRowExpanded(row);
    } else {
        removeRows(row + 1, m_rows->endOfBranch(row) - row - 1);
        onRowCollapsed(row);
    }
}

// A row takes its children along, and becomes a sibling of the row before which it lands.
void DesktopListBox::moveSelectedRows(int gap)
{
    std::vector<bool> moves(size_t(RowCount()), false);
    std::vector<int> moving;
    for (int row : selectedRows())
        for (int member = row, end = m_rows->endOfBranch(row); member < end && !moves[member]; ++member) {
            moves[member] = true;
            moving.push_back(member);
        }
    const bool ontoItself = (gap < RowCount() && moves[gap]) || (gap > 0 && moves[gap - 1]);
    if (moving.empty() || (ontoItself && moving.back() - moving.front() + 1 == std::ssize(moving)))
        return;

    while (gap < RowCount() && moves[gap])
        ++gap;
    const int depth = gap < RowCount() ? RowDepthAt(gap) : 0;
    const int position = int(std::count(moves.begin(), moves.begin() + gap, false));
    if (onDragReorderRows(position, m_rows->parentAt(gap, depth)) || RowCount() != std::ssize(moves))
        return;

    std::vector<int> order;
    for (int row = 0; row < RowCount(); ++row)
        if (!moves[row])
            order.push_back(row);
    order.insert(order.begin() + position, moving.begin(), moving.end());
    for (size_t index = 0; index < moving.size();) {
        const int shift = depth - RowDepthAt(moving[index]);
        for (const int end = m_rows->endOfBranch(moving[index]); index < moving.size() && moving[index] < end; ++index)
            (*m_rows)[moving[index]].depth = qint16(RowDepthAt(moving[index]) + shift);
    }
    m_rows->reorder(order);
    contentChanged();
}

// While a row is held ahead, no row that has come is selected.
int DesktopListBox::SelectedRowIndex() const
{
    return m_held ? m_held->place : m_rows->firstSelected();
}
int DesktopListBox::SelectedRowCount() const
{
    takeRestOfSelection();
    return m_held ? 1 : m_rows->selectedCount();
}
bool DesktopListBox::hasSelection() const
{
    return m_held || m_rows->selectedCount() > 0;
}
int DesktopListBox::selectedRowCountUpTo(int most) const
{
    if (m_held)
        return std::min(1, most);
    if (m_rows->selectedCount() < most)
        takeRestOfSelection();
    return std::min(m_rows->selectedCount(), most);
}
std::vector<int> DesktopListBox::selectedRows() const
{
    if (m_held)
        return {m_held->place};
    takeRestOfSelection();
    return m_rows->selected();
}
std::vector<int> DesktopListBox::arrivedSelectedRows() const
{
    return m_held ? std::vector<int>{m_held->place} : m_rows->selected();
}
int DesktopListBox::arrivedSelectedRowCount() const
{
    return m_held ? 1 : m_rows->selectedCount();
}
std::vector<qint64> DesktopListBox::arrivedSelectedWholeNumbers(int column,
                                                                const std::function<qint64(int row)>& ofRowWithTag,
                                                                PositiveBounds* bounds) const
{
    if (!m_held)
        return m_rows->selectedWholeNumbers(column, ofRowWithTag, bounds);
    const auto number = CellWholeNumberAt(m_held->place, column);
    const qint64 held = number && *number <= quint64(std::numeric_limits<qint64>::max()) ? qint64(*number) : 0;
    if (bounds) {
        *bounds = {};
        bounds->add(held);
    }
    return {held};
}
void DesktopListBox::arrivedWholeNumbers(int column, const std::function<qint64(int row)>& ofRowWithTag,
                                         char* out) const
{
    m_rows->wholeNumbers(column, ofRowWithTag, out);
}
void DesktopListBox::selectedTextsAt(int column, const std::function<QString(int row)>& ofOtherRow,
                                     TextsInParts& into) const
{
    // The held row is read where it has come.
    if (m_held)
        RowCount();
    takeRestOfSelection();
    m_rows->tellTexts(column, true, ofOtherRow, into);
}
void DesktopListBox::textsAt(int column, const std::function<QString(int row)>& ofOtherRow, TextsInParts& into) const
{
    RowCount();
    m_rows->tellTexts(column, false, ofOtherRow, into);
}

// Select All selected every row, also those still to come: a command that acts on the selection, as a drag, a deletion
// or a script does, acts on all of them, as it did when Select All waited for them. The handlers that Select All
// itself raises read the selection before this is so, and learn of the whole once the last row has come.
void DesktopListBox::takeRestOfSelection() const
{
    if (!m_selectingArrivals || !m_pages || m_addingPage)
        return;
    const WaitCursor waiting;
    RowCount();
}
bool DesktopListBox::RowSelectedAt(int row) const
{
    return isHeld(row) || (m_rows->has(row) && (*m_rows)[row].selected);
}

QString DesktopListBox::SelectedRowText() const
{
    return hasSelection() ? CellTextAt(SelectedRowIndex(), 0) : QString();
}

void DesktopListBox::SetSelectedRowIndex(int row)
{
    if (row == NoSelection) {
        selectRows({});
        return;
    }
    scrollToRow(row);
    view().setCurrentRow(row);
    selectRows({row});
}

int DesktopListBox::currentRow() const
{
    return view().currentRowAsSet();
}

int DesktopListBox::anchorRow() const
{
    return view().anchorRow();
}

void DesktopListBox::setCurrentRow(int current, int anchor)
{
    view().setCurrentRow(current, anchor);
}

void DesktopListBox::SetRowSelectedAt(int row, bool selected)
{
    if (selected && RowSelectionType == RowSelectionTypes::Single) {
        selectRows({row});
        return;
    }
    dropEndToCome();
    if (isHeld(row)) {
        if (!selected && dropHeldRow())
            selectionChanged();
        return;
    }
    // Another row joins the held one once that has come.
    if (m_held && selected)
        RowCount();
    if (m_rows->setSelected(reach(row), selected))
        selectionChanged();
}

void DesktopListBox::selectRows(const std::vector<int>& rows)
{
    if (!rows.empty())
        reach(std::ranges::max(rows));
    m_selectingArrivals = false;
    dropEndToCome();
    const bool held = dropHeldRow();
    if (m_rows->selectOnly(rows) || held)
        selectionChanged();
}

void DesktopListBox::selectRowRange(int first, int last)
{
    reach(std::max(first, last));
    m_selectingArrivals = false;
    dropEndToCome();
    const bool held = dropHeldRow();
    if (m_rows->selectOnly(first, last) || held) {
        selectionChanged();
        return;
    }
    // A key that lands on the row already selected, as Down or Home on the only row of a search's hits, tells that
    // row again: the tools, which may have heard only that the list took the focus, would otherwise hear nothing of it.
    const int row = currentRow();
    if (const int cell = HasFocus() && row >= 0 ? accessibility::listCellChild(*this, row) : -1; cell >= 0) {
        announceAccessibly(AccessibleChange::Focus, cell);
        m_toldSelectedRow = row;
    }
}

void DesktopListBox::selectLastRow(std::function<bool()> stillWanted, std::function<void()> selected)
{
    if (isFilling() && !m_addingPage) {
        view().goToEndToCome(*this, {.stillWanted = std::move(stillWanted), .made = std::move(selected)});
        return;
    }
    if (!hasRows() || (stillWanted && !stillWanted()))
        return;
    SetSelectedRowIndex(LastRowIndex());
    if (selected)
        selected();
}

void DesktopListBox::SelectAll()
{
    if (RowSelectionType == RowSelectionTypes::Single)
        return;
    // While the rows come, those still to come are selected as they come: taking them all now would hold the window
    // for the rest of a long read.
    const bool filling = m_pages && !m_addingPage;
    const int source = m_pageSource;
    {
        const ScopedValue selecting(m_selectingAll, filling);
        if (const int rows = filling ? arrivedRowCount() : RowCount(); rows > 0)
            selectRowRange(0, rows - 1);
        else
            selectRows({});
    }
    // Unless a handler has filled the list anew meanwhile.
    if (filling && m_pages && source == m_pageSource)
        m_selectingArrivals = true;
}

// A page selects rows as the fill does, and leaves the user's End to the last row.
void DesktopListBox::dropEndToCome()
{
    if (!m_addingPage)
        view().dropEndToCome();
}

// The rows that the pages selected came inside a page or inside a caller that took the rest; the handlers, which may
// refill the list, learn of them between events. As the program's other calls later, it waits for a work beside the
// events, as a wait for a commit, and comes after it, before the input that came meanwhile, not inside the handler that
// waits.
void DesktopListBox::announceSelectionLater()
{
    callLater(0, [view = QPointer<ListView>(&view())] {
        if (view)
            view->withList([](DesktopListBox& box) {
                const ScopedValue announcing(box.m_announcingArrivals, true);
                box.selectionChanged();
            });
    });
}

void DesktopListBox::selectionChanged()
{
    ++m_selectionChanges;
    view().rowsChanged();
    // The tools read the row that the keys or the mouse moved to: that it is selected, and the one before no longer,
    // as the row's first cell, which then takes the focus.
    announceAccessibly(AccessibleChange::Selection);
    if (HasFocus()) {
        const int row = accessibility::listFocusRow(*this);
        if (m_toldSelectedRow != row && !RowSelectedAt(m_toldSelectedRow))
            if (const int before = accessibility::listCellChild(*this, m_toldSelectedRow); before >= 0)
                announceAccessibly(AccessibleChange::Selection, before);
        // With no row selected any more, as after a Ctrl+click on the only one, the list itself has the focus, as
        // when it takes it without a row: a reader that went on taking the row for the focus would hear nothing of it
        // when a key selects it again.
        if (row < 0) {
            announceAccessibly(AccessibleChange::Focus);
            m_toldSelectedRow = -1;
        }
        tellSelectedRow(row);
    }
    onSelectionChanged();
}

void DesktopListBox::tellSelectedRow(int row)
{
    if (const int cell = accessibility::listCellChild(*this, row); cell >= 0) {
        announceAccessibly(AccessibleChange::Selection, cell);
        announceAccessibly(AccessibleChange::Focus, cell);
        m_toldSelectedRow = row;
    }
}
