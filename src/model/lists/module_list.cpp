#include "model/lists/module_list.h"

#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/conversions.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/language_order.h"
#include "platform/base/text.h"
#include "platform/base/timer.h"

namespace {

using RowOrder = DesktopListBox::RowOrder;

// In the order of the user's language, as the database gives the list's own order.
RowOrder textOrder(const DesktopListBox& list, int column)
{
    const text::LanguageOrder& order = text::LanguageOrder::user();
    std::vector<QByteArray> keys;
    keys.reserve(list.RowCount());
    for (int row = 0; row < list.RowCount(); ++row)
        keys.push_back(order.key(list.CellTextAt(row, column)));
    return [keys = std::move(keys)](int first, int second) { return keys[first].compare(keys[second]); };
}

// Once in a run, and only when the sort is over: a message box lets other events change the list.
void warnOfInvalidNumber(const QString& cell)
{
    static bool warned = false;
    if (std::exchange(warned, true))
        return;
    try {
        im::imListNumber(cell);
    } catch (const InvalidArgumentException& error) {
        callLater(0,
                  [reason = error.Message] { im::imMessageBox(reason + "\n" + imStrings::imListInvalidNumberSort()); });
    }
}

RowOrder numberOrder(const DesktopListBox& list, int column)
{
    struct Key {
        std::optional<double> value;
        QString invalidText;
    };
    std::vector<Key> keys;
    keys.reserve(list.RowCount());
    for (int row = 0; row < list.RowCount(); ++row) {
        const QString cell = list.CellTextAt(row, column);
        const auto value = im::listNumberIfValid(cell);
        keys.push_back({value, value ? QString() : cell});
        if (!value)
            warnOfInvalidNumber(cell);
    }
    return [keys = std::move(keys)](int first, int second) {
        const Key& a = keys[first];
        const Key& b = keys[second];
        if (a.value && b.value)
            return int(*a.value > *b.value) - int(*a.value < *b.value);
        return a.value ? -1 : b.value ? 1 : a.invalidText.compare(b.invalidText);
    };
}

} // namespace

RowOrder ModuleList::rowOrder(int column)
{
    const QString type = ColumnTagAt(column).toString();
    if (text::same(type, "NUMBER"))
        return numberOrder(*this, column);
    if (text::same(type, "TEXT") && !imDB::SUPRT->DoQuickSort)
        return textOrder(*this, column);
    return imListbox::rowOrder(column);
}

namespace lists {

void warnOfCellsThatShowNoNumber(const DesktopListBox& list, int column, bool descending)
{
    const int rows = list.arrivedRowCount();
    if (rows == 0 || column < 0 || column >= list.ColumnCount())
        return;
    const QString cell = list.CellTextAt(descending ? 0 : rows - 1, column);
    if (!im::listNumberIfValid(cell))
        warnOfInvalidNumber(cell);
}

} // namespace lists
