// The keys that move the selection through the rows of a list or a tree, and the letters that find a row.
#pragma once

#include <QString>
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

// The text by which letters typed into a list find a row: that of its first shown column that has any, trimmed.
// `shown(column)` tells whether the column is shown, `text(column)` gives the row's text there.
template <class Shown, class Text>
QString typedRowText(int columnCount, const Shown& shown, const Text& text)
{
    for (int column = 0; column < columnCount; ++column)
        if (shown(column))
            if (QString cell = text(column).trimmed(); !cell.isEmpty())
                return cell;
    return {};
}

// Whether the letters find the row of that text: case ignored, accents apart.
inline bool findsTypedRow(const QString& rowText, const QString& typed)
{
    return rowText.startsWith(typed, Qt::CaseInsensitive);
}
