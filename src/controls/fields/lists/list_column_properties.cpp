/*
 * Reads a column's stored settings leniently and turns cell texts into numbers that rows can be
 * sorted by. For sorting, a key is made for each row, and the order that is returned compares
 * these keys alone. It therefore fits the rows as they stood when it was made, and not after rows
 * have been added, removed or moved.
 */
#include "controls/fields/lists/list_column_properties.h"

#include "core/util/conversions.h"
#include "core/util/date_helpers.h"
#include "platform/base/formats/json.h"
#include "platform/base/text.h"

namespace {

template <class Enum>
Enum readCode(const JSONItem& column, const QString& name, int highest)
{
    // Takes one digit up to `highest` and reads anything else as 0: with 4 as the highest, "3"
    // gives 3, while "7", "12" and an empty text give 0.
    const QString code = column.Lookup(name, {}).StringValue().trimmed();
    return Enum(code.size() == 1 && text::isDigits(code) && code.toInt() <= highest ? code.toInt() : 0);
}

std::optional<double> truthValue(const DesktopListBox& list, int row, int column, const QString& cell)
{
    // A check box counts by its state and not by its text; the indeterminate state has no value.
    if (list.effectiveCellType(row, column) == ListCellType::CheckBox) {
        const ListCheckState state = list.CellCheckBoxStateAt(row, column);
        return state == ListCheckState::Indeterminate ? std::nullopt
                                                      : std::optional<double>(state == ListCheckState::Checked);
    }
    if (text::isOneOf(cell, {"1", "true"}))
        return 1;
    if (text::isOneOf(cell, {"0", "false"}))
        return 0;
    return {};
}

} // namespace

imListColumnProperties imListColumnProperties::ReadColumn(const QString& json, int column)
{
    if (json.isEmpty())
        return {};
    // An exception at any step gives up the whole column, so its settings are never half read.
    try {
        const JSONItem stored = JSONItem::parse(json).Child("Columns").Child(QString("Column%1").arg(column));
        return {
            .Caption = stored.Lookup("Caption", {}).StringValue(),
            .ColumnAlignment = readCode<ListAlignment>(stored, "ColumnAlignment", 4),
            .ColumnAlignmentOffset = int(stored.Lookup("ColumnAlignmentOffset", {}).IntegerValue()),
            .ColumnType = readCode<ListCellType>(stored, "ColumnType", 4),
            .ColumnBehavior = readCode<SortType>(stored, "ColumnBehavior", 3),
        };
    } catch (const RuntimeException&) {
        return {};
    }
}

std::optional<double> imListColumnProperties::CellValue(const DesktopListBox& list, int row, int column, SortType type)
{
    const QString cell = list.CellTextAt(row, column).trimmed();
    switch (type) {
    case SortType::Number: return cell.isEmpty() ? std::nullopt : im::listNumberIfValid(cell);
    case SortType::Date:
        if (const QDateTime date = im::imControlDateFromSQL(cell, true); date.isValid())
            return double(date.toSecsSinceEpoch());
        break;
    case SortType::Boolean: return truthValue(list, row, column, cell);
    case SortType::Default: break;
    }
    return {};
}

DesktopListBox::RowOrder imListColumnProperties::orderByValue(const DesktopListBox& list, int column, SortType type)
{
    using Key = std::tuple<bool, double, QString>;
    std::vector<Key> keys;
    keys.reserve(list.RowCount());
    for (int row = 0; row < list.RowCount(); ++row) {
        const auto value = CellValue(list, row, column, type);
        // False sorts before true, so the flag puts cells without a value last: "b", "10" and "9"
        // sorted as numbers become 9, 10, b.
        keys.push_back(value ? Key(false, *value, QString()) : Key(true, 0, list.CellTextAt(row, column)));
    }
    return [keys = std::move(keys)](int a, int b) { return keys[a] < keys[b] ? -1 : int(keys[b] < keys[a]); };
}
