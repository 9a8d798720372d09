#include "platform/base/text.h"
#include "platform/base/thread.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/lists/list_columns.h"
#include "platform/ui/lists/list_rows.h"
#include "platform/ui/lists/list_view.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace {

// What a dropped sort made, a key for each row, is freed on another thread: the window waits for the sort's own. The
// task frees it itself, whichever thread lets go of the task last.
template <typename Made>
void freeAside(Made made)
{
    auto held = std::make_shared<std::optional<Made>>(std::move(made));
    runAside([held] { held->reset(); });
}

// Merges by hand: the standard algorithms may run off the ends when a handler's answers contradict each other. Stops
// half-way, with the rows in no order, once `stopped` says so, which is asked every few thousand rows also inside a
// merge: the last merges each order half of the rows or all of them, which takes as long as the window would wait.
void sortStably(std::vector<int>& rows, const DesktopListBox::RowOrder& compare,
                const DesktopListBox::Stopped& stopped = {})
{
    constexpr size_t kRowsBetweenAsking = 4096;
    std::vector<int> merged(rows.size());
    for (size_t width = 1; width < rows.size(); width *= 2) {
        for (size_t begin = 0; begin < rows.size(); begin += 2 * width) {
            const size_t middle = std::min(begin + width, rows.size());
            const size_t end = std::min(middle + width, rows.size());
            for (size_t left = begin, right = middle, out = begin; out < end; ++out) {
                if (stopped && out % kRowsBetweenAsking == 0 && stopped())
                    return;
                const bool takeLeft = left < middle && (right == end || compare(rows[left], rows[right]) <= 0);
                merged[out] = rows[takeLeft ? left++ : right++];
            }
        }
        rows.swap(merged);
    }
}

// Appends the rows from `begin` to `end`: siblings in order, each followed by its children.
void appendSorted(const std::vector<int>& branchEnds, int begin, int end, const DesktopListBox::RowOrder& compare,
                  std::vector<int>& order)
{
    std::vector<int> siblings;
    for (int row = begin; row < end; row = branchEnds[row])
        siblings.push_back(row);
    sortStably(siblings, compare);
    for (int row : siblings) {
        order.push_back(row);
        if (branchEnds[row] > row + 1)
            appendSorted(branchEnds, row + 1, branchEnds[row], compare, order);
    }
}

} // namespace

void DesktopListBox::SetSortingColumn(int column)
{
    if (column != -1)
        checkIndex(column, ColumnCount());
    m_sortingColumn = column;
}

ListSortDirection DesktopListBox::ColumnSortDirectionAt(int column) const
{
    return (*m_columns)[column].direction;
}

void DesktopListBox::SetColumnSortDirectionAt(int column, SortDirections direction)
{
    assign((*m_columns)[column].direction, direction);
}

void DesktopListBox::SetHeadingIndex(int column)
{
    if (column != -1)
        checkIndex(column, ColumnCount());
    if (column == m_headingIndex)
        return;
    assign(m_headingIndex, column);
    if (column >= 0)
        onHeaderPressed(column);
}

void DesktopListBox::PressHeader(int column)
{
    const bool turn = column == m_headingIndex && ColumnSortDirectionAt(column) == SortDirections::Ascending;
    SetColumnSortDirectionAt(column, turn ? SortDirections::Descending : SortDirections::Ascending);
    assign(m_headingIndex, column);
    if (onHeaderPressed(column) || column >= ColumnCount())
        return;
    m_sortingColumn = column;
    Sort();
}

DesktopListBox::RowOrder DesktopListBox::rowOrder(int column)
{
    // Equal texts are many in a long list (empty dates, the same day): each box is read once, not at each comparison.
    std::vector<QString> keys;
    std::vector<char> checked;
    keys.reserve(size_t(RowCount()));
    checked.reserve(size_t(RowCount()));
    for (int row = 0; row < RowCount(); ++row) {
        keys.push_back(text::key(CellTextAt(row, column)));
        checked.push_back(CellCheckBoxValueAt(row, column));
    }

    return [this, column, keys = std::move(keys), checked = std::move(checked)](int row1, int row2) {
        if (int result = 0; onRowComparison(row1, row2, column, result))
            return result;
        if (const int byText = keys[row1].compare(keys[row2]); byText != 0 || m_sortIsVoid)
            return byText;
        return int(checked[size_t(row1)]) - int(checked[size_t(row2)]);
    };
}

DesktopListBox::AsideOrder DesktopListBox::rowOrderAside(int column)
{
    if (RowComparison.isConnected())
        return {};
    struct Cells {
        ColumnTexts texts;
        std::vector<char> checked;
    };
    auto cells = std::make_shared<Cells>();
    cells->texts = columnTexts(column);
    // Only a row of attributes of its own can have a check box that is on.
    cells->checked.resize(m_rows->anyHasExtras() ? size_t(RowCount()) : 0);
    for (int row = 0; row < std::ssize(cells->checked); ++row)
        cells->checked[size_t(row)] = CellCheckBoxValueAt(row, column);
    return [cells](const Stopped& stopped) -> RowOrder {
        auto keys = std::make_shared<std::vector<QString>>();
        keys->reserve(size_t(cells->texts.size()));
        for (qsizetype row = 0; row < cells->texts.size(); ++row) {
            if (row % 4096 == 0 && stopped()) {
                freeAside(std::move(keys));
                return {};
            }
            keys->push_back(text::key(cells->texts.at(row)));
        }
        cells->texts = {};
        return [keys, cells](int row1, int row2) {
            if (const int byText = (*keys)[size_t(row1)].compare((*keys)[size_t(row2)]); byText != 0)
                return byText;
            return cells->checked.empty() ? 0 : int(cells->checked[size_t(row1)]) - int(cells->checked[size_t(row2)]);
        };
    };
}

void DesktopListBox::Sort()
{
    m_sortBehind.reset();
    endEditing();
    const int column = m_sortingColumn;
    if (m_sorting || column < 0 || ColumnSortDirectionAt(column) == SortDirections::None)
        return;
    // Rows still to come are taken first, and whoever adds them may order them as they end: this sort comes after.
    RowCount();
    const ScopedValue sorting(m_sorting, true);
    if (onColumnSorted(column))
        return;
    sortAtOnce(column);
}

void DesktopListBox::sortAtOnce(int column)
{
    m_sortIsVoid = false;
    const RowOrder ascending = rowOrder(column);
    const bool descending = ColumnSortDirectionAt(column) == SortDirections::Descending;
    reorderRows([&](int row1, int row2) { return descending ? ascending(row2, row1) : ascending(row1, row2); });
}

// The order being made, which only the list holds: dropping it stops the thread that makes it and waits for that.
struct DesktopListBox::SortingBehind {
    int column = -1;
    bool descending = false;
    int rows = 0;
    quint64 changes = 0; // of the rows, as they were read
    std::vector<int> order;
    WorkerThread worker; // last, so that it stops before the rest goes
};

void DesktopListBox::SortBehind()
{
    const int column = m_sortingColumn;
    const auto hasChildRows = [this] {
        for (int row = 0; row < m_rows->count(); ++row)
            if ((*m_rows)[row].depth != 0)
                return true;
        return false;
    };
    if (isFilling() || arrivedRowCount() < kSortsBehindFrom || hasChildRows()) {
        Sort();
        return;
    }
    m_sortBehind.reset();
    endEditing();
    if (m_sorting || column < 0 || ColumnSortDirectionAt(column) == SortDirections::None)
        return;
    const ScopedValue sorting(m_sorting, true);
    if (onColumnSorted(column))
        return;
    AsideOrder makeOrder = rowOrderAside(column);
    if (!makeOrder) {
        sortAtOnce(column);
        return;
    }

    const auto sort = std::make_shared<SortingBehind>();
    sort->column = column;
    sort->descending = ColumnSortDirectionAt(column) == SortDirections::Descending;
    sort->rows = m_rows->count();
    sort->changes = m_rows->changeCount();
    m_sortBehind = sort;
    // The thread holds the order by its address alone: the order goes, and stops it, only with the list's hold on it.
    SortingBehind& made = *sort;
    sort->worker.Start([this, &made, weak = std::weak_ptr(sort), makeOrder = std::move(makeOrder)] {
        const Stopped stopped = [&made] { return made.worker.stopRequested(); };
        RowOrder ascending = makeOrder(stopped);
        if (!ascending)
            return;
        std::vector<int> order(size_t(made.rows));
        std::iota(order.begin(), order.end(), 0);
        const bool descending = made.descending;
        sortStably(
            order, [&](int row1, int row2) { return descending ? ascending(row2, row1) : ascending(row1, row2); },
            stopped);
        // Before the rows take the order, which waits for this thread to end.
        freeAside(std::exchange(ascending, {}));
        if (stopped())
            return;
        made.order = std::move(order);
        postToMainThread([this, weak] {
            if (const auto sort = weak.lock(); sort && sort == m_sortBehind)
                takeSortBehind();
        });
    });
}

void DesktopListBox::takeSortBehind()
{
    endEditing();
    const auto sort = std::exchange(m_sortBehind, {});
    // A sort taken away meanwhile, as by a reset of the stored sorts, is not made.
    const bool sameSort = m_sortingColumn == sort->column && sort->column < ColumnCount() &&
                          (ColumnSortDirectionAt(sort->column) == SortDirections::Descending) == sort->descending;
    if (isFilling() || m_sorting || !sameSort)
        return;
    if (m_rows->count() != sort->rows || m_rows->changeCount() != sort->changes) {
        SortBehind();
        return;
    }
    {
        const ScopedValue sorting(m_sorting, true);
        putRowsInOrder(sort->order);
    }
    rowsSortedBehind(sort->column);
}

void DesktopListBox::SortRowsBy(const RowOrder& ascending)
{
    m_sortBehind.reset();
    endEditing();
    if (m_sorting)
        return;
    const ScopedValue sorting(m_sorting, true);
    m_sortIsVoid = false;
    reorderRows(ascending);
}

void DesktopListBox::reorderRows(const RowOrder& compare)
{
    std::vector<int> branchEnds;
    for (int row = 0; row < RowCount(); ++row)
        branchEnds.push_back(m_rows->endOfBranch(row));
    const auto unlessVoid = [&](int row1, int row2) { return m_sortIsVoid ? 0 : compare(row1, row2); };

    std::vector<int> order;
    appendSorted(branchEnds, 0, int(branchEnds.size()), unlessVoid, order);
    if (m_sortIsVoid || RowCount() != std::ssize(order))
        return;
    putRowsInOrder(order);
}

void DesktopListBox::putRowsInOrder(const std::vector<int>& order)
{
    m_rows->reorder(order);
    view().rowsReordered(order);
    dropEndToCome();
    contentChanged();
    // The selection goes along with its rows, and the view with it, as after any selection: the row from which the
    // keys go on stays in sight wherever the sort took it.
    if (const int current = view().currentRow(*this); current >= 0)
        scrollToRow(current);
}
