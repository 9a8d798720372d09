#include "platform/ui/lists/list_rows.h"

#include <algorithm>

bool ListCell::operator==(const ListCell& other) const
{
    // Variants of different types, such as 1 and true, would otherwise be equal.
    return offset == other.offset && type == other.type && alignment == other.alignment &&
           checkState == other.checkState && borderColor == other.borderColor && tooltip == other.tooltip &&
           tag.metaType() == other.tag.metaType() && tag == other.tag;
}

const ListCell& ListRow::cell(int column) const
{
    static const ListCell plain;
    return column < cells.size() ? cells.at(column) : plain;
}

ListCell& ListRow::editCell(int column)
{
    if (column >= cells.size()) {
        cells.reserve(std::max<qsizetype>(column + 1, texts.size()));
        cells.resize(column + 1);
    }
    return cells[column];
}

void ListRows::insert(int row, const QStringList& texts, int depth)
{
    checkIndex(row, count() + 1);
    if (row == count())
        shareAttributesOfLastRow();
    ListRow& added = row == count() ? m_rows.emplace_back() : *m_rows.emplace(m_rows.begin() + row);
    added.texts = texts;
    added.depth = depth;
}

// Lists are filled row by row, so a row is complete when the next is added.
void ListRows::shareAttributesOfLastRow()
{
    constexpr int kRowsToCompare = 8;
    if (m_rows.empty() || m_rows.back().cells.isEmpty())
        return;
    auto& cells = m_rows.back().cells;
    for (int row = count() - 2; row >= std::max(0, count() - 1 - kRowsToCompare); --row) {
        if (m_rows[row].cells == cells) {
            cells = m_rows[row].cells;
            return;
        }
    }
}

void ListRows::remove(int first, int number)
{
    const auto begin = m_rows.begin() + first;
    m_selectedCount -= int(std::count_if(begin, begin + number, [](const ListRow& row) { return row.selected; }));
    m_selectionStart = std::min(m_selectionStart, first);
    m_rows.erase(begin, begin + number);
}

void ListRows::reorder(const std::vector<int>& order)
{
    std::deque<ListRow> rows;
    for (int row : order)
        rows.push_back(std::move(m_rows[row]));
    m_rows = std::move(rows);
    m_selectionStart = 0;
}

void ListRows::dropColumnsFrom(int column)
{
    for (auto& row : m_rows) {
        row.texts.resize(std::min<qsizetype>(row.texts.size(), column));
        row.cells.resize(std::min<qsizetype>(row.cells.size(), column));
    }
}

int ListRows::endOfBranch(int row) const
{
    const int depth = (*this)[row].depth;
    int end = row + 1;
    while (end < count() && m_rows[end].depth > depth)
        ++end;
    return end;
}

int ListRows::parentAt(int position, int depth) const
{
    int row = depth > 0 ? position - 1 : -1;
    while (row >= 0 && m_rows[row].depth >= depth)
        --row;
    return row;
}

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
    if (std::exchange((*this)[row].selected, selected) == selected)
        return false;
    if (selected)
        m_selectionStart = m_selectedCount == 0 ? row : std::min(m_selectionStart, row);
    m_selectedCount += selected ? 1 : -1;
    return true;
}

bool ListRows::selectOnly(std::vector<int> rows)
{
    for (int row : rows)
        checkIndex(row, count());
    std::ranges::sort(rows);
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const auto before = selected();
    if (rows == before)
        return false;
    for (int row : before)
        setSelected(row, false);
    for (int row : rows)
        setSelected(row, true);
    return true;
}
