// A list of a module's records. It sorts a column by the type that the column's tag names: "TEXT" without regard to
// case and accents, "NUMBER" by value with anything else last, and any other as every list does.
#pragma once

#include "controls/fields/lists/list_field.h"

#include <QSet>

#include <algorithm>
#include <deque>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

class ModuleList : public imListbox {
public:
    RowOrder rowOrder(int column) override;
    AsideOrder rowOrderAside(int column) override;
    void rowsSortedBehind(int column) override;
};

namespace lists {

// Keys of many rows end to end in blocks, each key as its bytes and its place, so that a key takes no allocation of
// its own. They compare as their units do, one after the other, as QByteArray and QString compare.
template <class Unit>
class PackedKeys {
public:
    void add(std::basic_string_view<Unit> key)
    {
        if (m_blocks.empty() || m_capacity - m_used < key.size()) {
            m_capacity = std::max(kBlockUnits, key.size());
            m_blocks.push_back(std::make_unique_for_overwrite<Unit[]>(m_capacity));
            m_used = 0;
        }
        std::copy(key.begin(), key.end(), m_blocks.back().get() + m_used);
        m_keys.push_back({quint32(m_blocks.size() - 1), quint32(m_used), quint32(key.size())});
        m_used += key.size();
    }
    std::basic_string_view<Unit> at(qsizetype row) const
    {
        const Key& key = m_keys[size_t(row)];
        return {m_blocks[key.block].get() + key.offset, key.size};
    }
    int compare(qsizetype first, qsizetype second) const { return at(first).compare(at(second)); }

private:
    static constexpr size_t kBlockUnits = 256 * 1024;
    struct Key {
        quint32 block;
        quint32 offset;
        quint32 size;
    };
    std::vector<std::unique_ptr<Unit[]>> m_blocks;
    size_t m_capacity = 0; // of the last block
    size_t m_used = 0;
    std::deque<Key> m_keys;
};

// The keys by which a module list sorts a column, one for each row, made from the texts that its cells show. They
// are made and compared on any thread, so that the reader of a long list can sort its rows as the list would.
class ColumnKeys {
public:
    // "TEXT" in the order of the user's language, unless the preferences ask for the quick sort, which compares the
    // texts case-folded (text::key) as every list does, and as a column of any other type does; "NUMBER" by value,
    // the cells that show no number after all numbers and among themselves by their texts as they are.
    enum class Kind { language, number, plain };
    static Kind kindOf(const QString& sortType);

    explicit ColumnKeys(Kind kind) : m_kind(kind) {}
    // The key of the next row. False for a cell of a number column that shows no number.
    bool add(const QString& cell);
    int compare(qsizetype first, qsizetype second) const;

private:
    // A cell that shows no number has the index of its text among those of such cells.
    struct Number {
        double value;
        qint32 invalidText;
    };

    Kind m_kind;
    PackedKeys<char> m_language;
    std::deque<Number> m_numbers;
    std::vector<QString> m_invalidTexts;
    PackedKeys<char16_t> m_plain;
};

// For rows that came in the order of the list's own sort of a "NUMBER" column from the engine: the warning that the
// sort gives, once in a run, when a cell shows no number. Such cells come after all numbers, so the last row tells,
// or the first when the column is sorted descending.
void warnOfCellsThatShowNoNumber(const DesktopListBox& list, int column, bool descending);
// The next sort that meets a cell that shows no number warns again. For tests, many of which run in one process.
void warnAgainOfCellsThatShowNoNumber();

} // namespace lists
