// The keys that move the selection through the rows of a list or a tree.
#pragma once

#include <Qt>

#include <algorithm>
#include <optional>

// The row to which `key` leads from `current` (-1 for none) among at least one row; nothing for any other key.
inline std::optional<int> rowForKey(int key, int current, int rowCount, int rowsPerPage)
{
    const int last = rowCount - 1;
    switch (key) {
    case Qt::Key_Up: return current < 0 ? last : std::max(current - 1, 0);
    case Qt::Key_Down: return std::min(current + 1, last);
    case Qt::Key_PageUp: return std::max(current - rowsPerPage, 0);
    case Qt::Key_PageDown: return std::clamp(current + rowsPerPage, 0, last);
    case Qt::Key_Home: return 0;
    case Qt::Key_End: return last;
    default: return {};
    }
}
