// A list of a module's records. It sorts a column by the type that the column's tag names: "TEXT" without regard to
// case and accents, "NUMBER" by value with anything else last, and any other as every list does.
#pragma once

#include "controls/fields/lists/list_field.h"

#include <optional>
#include <vector>

class ModuleList : public imListbox {
public:
    RowOrder rowOrder(int column) override;
};

namespace lists {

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
    struct Number {
        std::optional<double> value;
        QString invalidText;
    };

    Kind m_kind;
    std::vector<QByteArray> m_language;
    std::vector<Number> m_numbers;
    std::vector<QString> m_plain;
};

// For rows that came in the order of the list's own sort of a "NUMBER" column from the engine: the warning that the
// sort gives, once in a run, when a cell shows no number. Such cells come after all numbers, so the last row tells,
// or the first when the column is sorted descending.
void warnOfCellsThatShowNoNumber(const DesktopListBox& list, int column, bool descending);

} // namespace lists
