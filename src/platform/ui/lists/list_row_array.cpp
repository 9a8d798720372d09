// The rows of a list one after the other in one buffer, with room at both ends (ListRowArray in list_rows.h).
#include "platform/ui/lists/list_rows.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// A list of a million rows holds a million of these.
static_assert(sizeof(ListRow) <= 8);

static_assert(std::is_trivially_copyable_v<ListRow>);

void ListRowArray::reserve(size_t count)
{
    if ((m_first + count) * sizeof(ListRow) > m_bytes.size())
        m_bytes.resize((m_first + count) * sizeof(ListRow));
}

ListRow& ListRowArray::insert(size_t row)
{
    constexpr size_t kFirstCapacity = 16;
    if (m_first > 0 && row <= m_count / 2) {
        --m_first;
        std::memmove(rows(), rows() + 1, row * sizeof(ListRow));
    } else {
        if ((m_first + m_count + 1) * sizeof(ListRow) > m_bytes.size())
            reserve(std::max(kFirstCapacity, 2 * m_count));
        std::memmove(rows() + row + 1, rows() + row, (m_count - row) * sizeof(ListRow));
    }
    ++m_count;
    return *new (rows() + row) ListRow;
}

void ListRowArray::erase(size_t first, size_t number)
{
    const size_t after = m_count - first - number;
    if (first < after) {
        std::memmove(rows() + number, rows(), first * sizeof(ListRow));
        m_first += number;
    } else {
        std::memmove(rows() + first, rows() + first + number, after * sizeof(ListRow));
    }
    m_count -= number;
    if (m_count == 0)
        m_first = 0;
}

void ListRowArray::clear()
{
    if (m_bytes.mapped())
        m_bytes = PageBuffer();
    m_first = 0;
    m_count = 0;
}
