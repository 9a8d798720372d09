#include "platform/base/text.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/lists/list_columns.h"
#include "platform/ui/lists/list_rows.h"

#include <algorithm>

namespace {

// Merges by hand: the standard algorithms may run off the ends when a handler's answers contradict each other.
void sortStably(std::vector<int>& rows, const DesktopListBox::RowOrder& compare)
{
    std::vector<int> merged(rows.size());
    for (size_t width = 1; width < rows.size(); width *= 2) {
        for (size_t begin = 0; begin < rows.size(); begin += 2 * width) {
            const size_t middle = std::min(begin + width, rows.size());
            const size_t end = std::min(middle + width, rows.size());
            for (size_t left = begin, right = middle, out = begin; out < end; ++out) {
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

void DesktopListBox::Sort()
{
    endEditing();
    const int column = m_sortingColumn;
    if (m_sorting || column < 0 || ColumnSortDirectionAt(column) == SortDirections::None)
        return;
    // Rows still to come are taken first, and whoever adds them may order them as they end: this sort comes after.
    RowCount();
    const ScopedValue sorting(m_sorting, true);
    if (onColumnSorted(column))
        return;

    m_sortIsVoid = false;
    const RowOrder ascending = rowOrder(column);
    const bool descending = ColumnSortDirectionAt(column) == SortDirections::Descending;
    reorderRows([&](int row1, int row2) { return descending ? ascending(row2, row1) : ascending(row1, row2); });
}

void DesktopListBox::SortRowsBy(const RowOrder& ascending)
{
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
    m_rows->reorder(order);
    contentChanged();
}
