// The rows of a list box, shaped for a million: the texts of all rows lie end to end in a few large blocks, a row is a
// few bytes that say where its texts are, and the rarely used cell attributes, tags and images exist only where they
// were set, with equal attributes of neighbouring rows sharing one copy.
#pragma once

#include "platform/base/page_buffer.h"
#include "platform/base/ref.h"
#include "platform/ui/lists/list_types.h"

#include <QColor>
#include <QHash>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

struct PositiveBounds;
class ColumnTexts;
class Picture;
class RowTexts;
class TextsInParts;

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

// The texts of rows, one row after the other in large blocks. Each text is a number (of seven bits a byte) that says
// what follows: a text stored as UTF-8 behind its length; a text that the same column held before, by its number
// among the column's kept texts, which lie where they were first stored; or a whole number written as it reads. A
// column whose texts seldom repeat stops keeping them. Changing a row stores its texts anew. A row of two texts or
// more says, between their count and the first, which of them it reaches at once and how far beyond the first that
// lies: the text beyond the columns, which a module's list keeps its record's id in, and which the many rows of a
// selection are read for at once.
class TextsBlock;

class ListTexts {
public:
    // The block in the high bits, the offset in the low ones.
    struct Place {
        quint32 value = 0;
    };

    ListTexts();
    ~ListTexts();
    ListTexts(ListTexts&&) noexcept;
    ListTexts& operator=(ListTexts&&) noexcept;

    // The text numbered `reachedAtOnce`, where there is one beyond the first, is reached without passing those before.
    Place add(const RowTexts& texts, int reachedAtOnce);
    Place add(const QStringList& texts, int reachedAtOnce);
    // Takes the texts of the block whole as the last of its blocks: where the block now begins. The places of its rows
    // lie as far beyond that as their texts lie in the block, which keeps its rows() and has no texts any more.
    Place take(TextsBlock& block);
    // Whether as many more blocks may be taken.
    bool takes(size_t blocks) const;
    // Forgets the texts stored at `place` and after it, and frees what they took: for rows that go from the end, which
    // no row that stays names.
    void dropFrom(Place place);
    // Forgets every text. The memory of a short list's last block and of its columns' tables stays, for the texts of
    // the rows that fill it next, as each search does.
    void clear();
    int count(Place place) const;
    // With `longest`, of a longer text only its beginning: no fewer than `longest` characters and one more, so that
    // the caller can tell that it goes on, and not all of a text of hundreds of millions of characters.
    QString at(Place place, int index, qsizetype longest = -1) const;
    // The text's number where it is a whole number of up to 18 digits without a leading zero, as such texts are
    // stored, read without making the text; nothing for any other text.
    std::optional<quint64> wholeNumberAt(Place place, int index) const;
    // Whether the text begins with `lowered`, ASCII letters, digits or underscores in lower case, case ignored, read
    // from its bytes without making the text; nothing where the bytes cannot tell: an empty text, one that begins
    // with a blank or any character beyond ASCII, or one with such a character among the first, which may fold to an
    // ASCII letter.
    std::optional<bool> beginsWithAscii(Place place, int index, QLatin1StringView lowered) const;
    QStringList all(Place place) const;
    // Where the texts of the column lie for rows of these places.
    ColumnTexts column(int index, std::vector<quint32> places) const;

private:
    struct Block {
        PageBuffer bytes;
        size_t used = 0;
    };
    struct Column;

    char* room(size_t bytes);
    const char* begin(Place place) const;
    // Of a text of `size` bytes at `bytes`, which lie at or after `out` in the block, or elsewhere: where it is kept,
    // its number is written at `out`, else its length and then its bytes.
    char* store(char* out, int column, const char* bytes, size_t size);
    // Where the text that starts at `in` ends; `text` takes it, if given.
    const char* read(const char* in, int column, QString* text, qsizetype longest = -1) const;

    std::vector<Block> m_blocks;
    std::vector<Column> m_columns;
};

// The texts of rows written as a list keeps them (ListTexts), into a block of their own, on any thread, for a list to
// take whole: readers write those of their rows beside the window, which then only takes the blocks. A text that the
// same column of an earlier row of the block holds is named by how far back it lies in the block; the list's own texts
// are not looked at.
// A row of a block of texts among several (TextsBlock): the block's number among them, and the row's in the block.
struct TextsBlockRow {
    quint32 block;
    quint32 row;
};

class TextsBlock {
public:
    using Row = TextsBlockRow;

    // `reachedAtOnce` as ListTexts::add takes it, which the list that takes the block must give as well.
    explicit TextsBlock(int reachedAtOnce);
    ~TextsBlock();
    TextsBlock(TextsBlock&&) noexcept;
    TextsBlock& operator=(TextsBlock&&) noexcept;

    // Throws OutOfBoundsException where the block has no room for the row, and is then as before.
    void add(const RowTexts& texts);
    // Once the last row is added: what the block kept to find the texts of its rows goes.
    void finish();
    int reachedAtOnce() const { return m_reachedAtOnce; }
    // Where each row's texts begin in the block, in the order added.
    const std::vector<quint32>& rows() const { return m_rows; }
    // Once a list has taken the texts, which it holds from then on.
    bool taken() const { return m_taken; }
    // Tells this block from every other.
    quint64 serial() const { return m_serial; }

private:
    friend class ListTexts;
    struct Column;

    char* room(size_t bytes);

    int m_reachedAtOnce;
    quint64 m_serial;
    bool m_taken = false;
    PageBuffer m_bytes;
    size_t m_used = 0;
    std::vector<quint32> m_rows;
    std::vector<Column> m_columns;
};

// What a row of a million is: where its texts lie, and a few bits.
struct ListRow {
    ListTexts::Place texts;
    qint16 depth = 0;
    bool expandable : 1 = false;
    bool expanded : 1 = false;
    bool selected : 1 = false;  // written by ListRows only
    bool hasExtras : 1 = false; // written by ListRows only
};

// The rows one after the other in one buffer, which a long list has in pages of its own (see PageBuffer).
class ListRowArray {
public:
    ListRowArray() = default;
    ListRowArray(ListRowArray&& other) noexcept
        : m_bytes(std::move(other.m_bytes)), m_first(std::exchange(other.m_first, 0)),
          m_count(std::exchange(other.m_count, 0))
    {}
    ListRowArray& operator=(ListRowArray&& other) noexcept
    {
        m_bytes = std::move(other.m_bytes);
        m_first = std::exchange(other.m_first, 0);
        m_count = std::exchange(other.m_count, 0);
        return *this;
    }

    qsizetype size() const { return qsizetype(m_count); }
    bool empty() const { return m_count == 0; }
    ListRow& operator[](qsizetype row) { return rows()[row]; }
    const ListRow& operator[](qsizetype row) const { return rows()[row]; }
    ListRow& back() { return rows()[m_count - 1]; }
    ListRow* begin() { return rows(); }
    ListRow* end() { return rows() + m_count; }
    const ListRow* begin() const { return rows(); }
    const ListRow* end() const { return rows() + m_count; }

    void reserve(size_t count);
    // A new row at `row`. Rows go and come at either end without moving the others, and elsewhere the shorter side
    // moves, as in a deque.
    ListRow& insert(size_t row);
    void erase(size_t first, size_t number);
    // No rows; a short list's buffer stays for the rows that fill it next.
    void clear();

private:
    ListRow* rows() const { return reinterpret_cast<ListRow*>(m_bytes.data()) + m_first; }

    PageBuffer m_bytes;
    // Room before the first row, which rows removed at the front leave.
    size_t m_first = 0;
    size_t m_count = 0;
};

class ListRows {
public:
    ListRows();
    ~ListRows();

    int count() const { return int(m_rows.size()); }
    bool has(int row) const { return row >= 0 && row < count(); }
    ListRow& operator[](int row) { return at(m_rows, row); }
    const ListRow& operator[](int row) const { return at(m_rows, row); }

    void insert(int row, const RowTexts& texts, int depth);
    // The rows, each the row `row` of the block numbered `block` among `blocks`, at the end, at the top level. A block
    // is taken (ListTexts::take) with the first of its rows that comes, and those of its rows that come later lie
    // there. False, with nothing added, where a block's texts are not reached as this list reaches its own
    // (reachTextAtOnce), or another list took them, or this one did and has let go of them since.
    bool append(std::span<TextsBlock* const> blocks, std::span<const TextsBlock::Row> rows);
    // The texts of rows that go from the end are freed, unless `textsAreRead`: while something reads the texts where
    // they lie (ColumnTexts), they stay until the rows are cleared.
    void remove(int first, int number, bool textsAreRead = false);
    // The row at position i becomes the one that was at order[i].
    void reorder(const std::vector<int>& order);
    void dropColumnsFrom(int column);
    // Rows stored from now on reach their text numbered `index` without passing the texts before it (ListTexts::add):
    // the list gives the first beyond its columns.
    void reachTextAtOnce(int index) { m_reachedAtOnce = index; }
    int reachedAtOnce() const { return m_reachedAtOnce; }

    // The texts of a row, including those beyond the columns. A missing text reads as empty.
    int textCount(int row) const { return m_texts.count((*this)[row].texts); }
    QString text(int row, int column, qsizetype longest = -1) const
    {
        return m_texts.at((*this)[row].texts, column, longest);
    }
    std::optional<quint64> wholeNumber(int row, int column) const
    {
        return m_texts.wholeNumberAt((*this)[row].texts, column);
    }
    std::optional<bool> beginsWithAscii(int row, int column, QLatin1StringView lowered) const
    {
        return m_texts.beginsWithAscii((*this)[row].texts, column, lowered);
    }
    QStringList texts(int row) const { return m_texts.all((*this)[row].texts); }
    // The texts of a column of every row, read where they lie (ColumnTexts).
    ColumnTexts columnTexts(int column) const;
    void setTexts(int row, const QStringList& texts);
    // The cell's attributes, made for it if it had none.
    ListCell& editCell(int row, int column);
    const ListCell& cell(int row, int column) const;
    const Ref<Picture>& image(int row) const;
    const QVariant& tag(int row) const;
    ListRowExtras& editExtras(int row);
    // Tags and images are set through these, so that the rows know whether they may be freed on another thread.
    void setTag(int row, QVariant tag);
    void setCellTag(int row, int column, const QVariant& tag);
    void setImage(int row, const Ref<Picture>& image);

    // The first row after `row` that does not descend from it.
    int endOfBranch(int row) const;
    // The parent of a row of that depth placed at `position`; -1 at the top level.
    int parentAt(int position, int depth) const;

    // Whether any row has attributes, a tag or an image of its own.
    bool anyHasExtras() const { return !m_extras.isEmpty(); }
    int selectedCount() const { return m_selectedCount; }
    int firstSelected() const;
    std::vector<int> selected() const;
    // The whole number at `column` of each selected row, in the rows' order, as wholeNumber() reads it (which always
    // fits), with 0 where it reads none; for a row with a tag of its own, what `ofRowWithTag` gives. One pass over the
    // rows, which reading each row on its own makes several times as long at a million. `bounds`, where given, learns
    // the lowest and highest positive one of them on the way.
    std::vector<qint64> selectedWholeNumbers(int column, const std::function<qint64(int row)>& ofRowWithTag,
                                             PositiveBounds* bounds = nullptr) const;
    // The same of every row, written to `out` as the eight bytes of a qint64 each, in this machine's order, one row
    // after the other, in parts: `out` may be memory new to the program, whose faults the parts then take.
    void wholeNumbers(int column, const std::function<qint64(int row)>& ofRowWithTag, char* out) const;
    // The text at `column` of each selected row, or of every row, in the rows' order, read in parts as those numbers
    // are and handed over as they are read; for a row with a tag of its own, or without a text there, what
    // `ofOtherRow` gives, on this thread once the parts are read.
    void tellTexts(int column, bool onlySelected, const std::function<QString(int row)>& ofOtherRow,
                   TextsInParts& into) const;
    // Both answer whether anything changed.
    bool setSelected(int row, bool selected);
    bool selectOnly(std::vector<int> rows);
    // The rows from `first` to `last` alone, as selectOnly() of them.
    bool selectOnly(int first, int last);

    // Runs `call` once, just before the texts, tags or order of the rows that are there change or the rows go; rows
    // added at the end and the selection change none of them. A later call takes its place, an empty one clears it.
    void callBeforeChange(std::function<void()> call) { m_beforeChange = std::move(call); }
    // Counts those changes, so that whoever read the rows can tell that they are no longer as read.
    quint64 changeCount() const { return m_changes; }
    // Counts those of them that move rows or take them away, after which a row is no longer where it was; a change of
    // a row's texts, tags or cells leaves it in its place.
    quint64 moveCount() const { return m_moves; }

private:
    void changing();
    void moving();
    void shareAttributesOfLastRow();
    void selectNone();

    void removeAll();
    // The texts from which those of the rows from `first` to the end lie, and the rows before them whose texts lie
    // there too, to be stored again; nothing where that is not known at little cost, or where too many are.
    struct TextsGoing {
        ListTexts::Place from;
        std::vector<int> storedAgain;
    };
    std::optional<TextsGoing> textsGoingFrom(int first) const;
    // Frees the texts of rows that went from the end.
    void dropTexts(const TextsGoing& going);
    const ListRowExtras* extrasOf(const ListRow& row) const;
    void setPlace(ListRow& row, ListTexts::Place place);

    ListTexts m_texts;
    // Where the blocks that the texts took lie, by their serial numbers, until texts are let go of.
    QHash<quint64, ListTexts::Place> m_blocksTaken;
    int m_reachedAtOnce = 0;
    ListRowArray m_rows;
    // Whether the texts of each row lie after those of the rows before it.
    bool m_textsInRowOrder = true;
    // The extras of the rows that have them, by the place of their texts, which no other row shares. They lie in the
    // table's own blocks, not one allocation each: the link window's lists give each of half a million rows a tag and
    // a cell, and freeing so many small pieces when such a list goes held the window at the next paint.
    QHash<quint32, ListRowExtras> m_extras;
    // Whether every tag that the extras were given is a plain value, as a text or a number, and none has an image:
    // then nothing in them belongs to this thread, and a long list's extras are freed on another thread with the
    // rest, where freeing half a million rows' tags and cells held the window when the link window closed.
    bool m_extrasArePlainValues = true;
    int m_selectedCount = 0;
    // No row above this one is selected, so looking for the selection does not depend on the list's length.
    mutable int m_selectionStart = 0;
    std::function<void()> m_beforeChange;
    quint64 m_changes = 0;
    quint64 m_moves = 0;
};
