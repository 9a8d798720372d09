// The rows of a list box, shaped for a million: the texts of all rows lie end to end in a few large blocks, a row is a
// few bytes that say where its texts are, and the rarely used cell attributes, tags and images exist only where they
// were set, with equal attributes of neighbouring rows sharing one copy.
#pragma once

#include "platform/base/ref.h"
#include "platform/ui/lists/list_types.h"

#include <QColor>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <memory>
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

// What only some rows have.
struct ListRowExtras {
    QList<ListCell> cells;
    QVariant tag;
    Ref<Picture> image;
};

// Texts are stored UTF-8, one after the other, each behind its length; changing one stores the row's texts anew.
class ListTexts {
public:
    struct Place {
        quint32 block = 0;
        quint32 offset = 0;
    };

    Place add(const QStringList& texts);
    int count(Place place) const;
    QString at(Place place, int index) const;
    QStringList all(Place place) const;

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t capacity = 0;
        size_t used = 0;
    };

    char* room(size_t bytes);
    const char* begin(Place place) const { return m_blocks[place.block].bytes.get() + place.offset; }

    std::vector<Block> m_blocks;
};

struct ListRow {
    ListTexts::Place texts;
    std::unique_ptr<ListRowExtras> extras;
    int depth = 0;
    bool expandable = false;
    bool expanded = false;
    bool selected = false; // written by ListRows only

    const ListCell& cell(int column) const;
    const Ref<Picture>& image() const;
    const QVariant& tag() const;
    ListRowExtras& editExtras();
};

class ListRows {
public:
    ListRows();
    ~ListRows();

    int count() const { return int(m_rows.size()); }
    bool has(int row) const { return row >= 0 && row < count(); }
    ListRow& operator[](int row) { return at(m_rows, row); }
    const ListRow& operator[](int row) const { return at(m_rows, row); }

    void insert(int row, const QStringList& texts, int depth);
    void remove(int first, int number);
    // The row at position i becomes the one that was at order[i].
    void reorder(const std::vector<int>& order);
    void dropColumnsFrom(int column);

    // The texts of a row, including those beyond the columns. A missing text reads as empty.
    int textCount(int row) const { return m_texts.count((*this)[row].texts); }
    QString text(int row, int column) const { return m_texts.at((*this)[row].texts, column); }
    QStringList texts(int row) const { return m_texts.all((*this)[row].texts); }
    void setTexts(int row, const QStringList& texts);
    // The cell's attributes, made for it if it had none.
    ListCell& editCell(int row, int column);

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

    void removeAll();

    ListTexts m_texts;
    std::deque<ListRow> m_rows;
    int m_selectedCount = 0;
    // No row above this one is selected, so looking for the selection does not depend on the list's length.
    mutable int m_selectionStart = 0;
};
