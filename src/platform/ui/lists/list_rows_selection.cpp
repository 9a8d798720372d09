// Which rows of a list are selected.
#include "platform/base/exception.h"
#include "platform/ui/lists/list_rows.h"

#include <algorithm>

int ListRows::firstSelected() const
{
    if (m_selectedCount == 0)
        return -1;
    while (!m_rows[m_selectionStart].selected)
        ++m_selectionStart;
    return m_selectionStart;
}

std::vector<int> ListRows::selected() const
{
    std::vector<int> rows;
    for (int row = firstSelected(); std::ssize(rows) < m_selectedCount; ++row)
        if (m_rows[row].selected)
            rows.push_back(row);
    return rows;
}

bool ListRows::setSelected(int row, bool selected)
{
    ListRow& changed = (*this)[row];
    if (changed.selected == selected)
        return false;
    changed.selected = selected;
    if (selected)
        m_selectionStart = m_selectedCount == 0 ? row : std::min(m_selectionStart, row);
    m_selectedCount += selected ? 1 : -1;
    return true;
}

bool ListRows::selectOnly(std::vector<int> rows)
{
    for (int row : rows)
        checkIndex(row, count());
    // Select All gives every row in order.
    if (!std::ranges::is_sorted(rows))
        std::ranges::sort(rows);
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // As many rows, all of them selected, are the selection as it was. Listing that only to compare it, and setting
    // each row through the checks of a single one, took a Select All of a million longer than all the rest of it.
    if (std::ssize(rows) == m_selectedCount &&
        std::ranges::all_of(rows, [this](int row) { return m_rows[row].selected; }))
        return false;
    selectNone();
    for (int row : rows)
        m_rows[row].selected = true;
    m_selectedCount = int(rows.size());
    m_selectionStart = rows.empty() ? 0 : rows.front();
    return true;
}

bool ListRows::selectOnly(int first, int last)
{
    if (first > last)
        std::swap(first, last);
    checkIndex(first, count());
    checkIndex(last, count());
    if (last - first + 1 == m_selectedCount && firstSelected() == first &&
        std::all_of(&m_rows[first], &m_rows[last] + 1, [](const ListRow& row) { return row.selected; }))
        return false;
    selectNone();
    for (ListRow* row = &m_rows[first]; row != &m_rows[last] + 1; ++row)
        row->selected = true;
    m_selectedCount = last - first + 1;
    m_selectionStart = first;
    return true;
}

void ListRows::selectNone()
{
    for (int row = firstSelected(); m_selectedCount > 0; ++row) {
        ListRow& each = m_rows[row];
        if (each.selected) {
            each.selected = false;
            --m_selectedCount;
        }
    }
    m_selectionStart = 0;
}
