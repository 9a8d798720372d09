// The rows of a list box, shaped for hundreds of thousands: a row is its texts and its tag, the rarely used cell
// attributes exist only where they were set, and rows with equal attributes share one copy.
#pragma once

#include "platform/base/ref.h"
#include "platform/ui/lists/list_types.h"

#include <QColor>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <vector>

class Picture;

struct ListCell {
    QVariant tag;
    QString tooltip;
    QColor borderColor;
    int offset = 0;
    ListCellType type = ListCellType::Default;
    ListAlignment alignment = ListAlignment::Default;
    ListCheckState checkState = ListCheckState::Unchecked;

    bool operator==(const ListCell& other) const;
};

struct ListRow {
    QStringList texts;
    QList<ListCell> cells;
    QVariant tag;
    Ref<Picture> image;
    int depth = 0;
    bool expandable = false;
    bool expanded = false;
    bool selected = false; // written by ListRows only

    const ListCell& cell(int column) const;
    ListCell& editCell(int column);
};

class ListRows {
public:
    int count() const { return int(m_rows.size()); }
    bool has(int row) const { return row >= 0 && row < count(); }
    ListRow& operator[](int row) { return at(m_rows, row); }
    const ListRow& operator[](int row) const { return at(m_rows, row); }

    void insert(int row, const QStringList& texts, int depth);
    void remove(int first, int number);
    // The row at position i becomes the one that was at order[i].
    void reorder(const std::vector<int>& order);
    void dropColumnsFrom(int column);

    // The first row after `row` that does not descend from it.
    int endOfBranch(int row) const;
    // The parent of a row of that depth placed at `position`; -1 at the top level.
    int parentAt(int position, int depth) const;

    int selectedCount() const { return m_selectedCount; }
    int firstSelected() const;
    std::vector<int> selected() const;
    // Both answer whether anything changed.
    bool setSelected(int row, bool selected);
    bool selectOnly(std::vector<int> rows);

private:
    void shareAttributesOfLastRow();

    std::deque<ListRow> m_rows;
    int m_selectedCount = 0;
    // No row above this one is selected, so looking for the selection does not depend on the list's length.
    mutable int m_selectionStart = 0;
};
