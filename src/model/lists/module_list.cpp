/*
 * Sorts a module list by keys made once for each row, so that a comparison reads prepared keys and
 * not the cells. The column's tag picks the kind of key, and a plain column goes to the base
 * class. rowOrder reads the cells and builds the keys at once; rowOrderAside takes the texts first
 * and returns a function that builds the keys later and can be stopped. In both, key number n
 * belongs to row n as it stood when the texts were read. One flag, shared by both ways of sorting,
 * limits the warning about cells without a number.
 */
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

bool warnedOfInvalidNumber = false;

// Once in a run, and only when the sort is over: a message box lets other events change the list.
void warnOfInvalidNumber(const QString& cell)
{
    // The flag is set before the message is queued, so a later cell of the same sort returns here.
    if (std::exchange(warnedOfInvalidNumber, true))
        return;
    // Called for its exception alone, whose message becomes the start of the warning.
    try {
        im::imListNumber(cell);
    } catch (const InvalidArgumentException& error) {
        callLater(0,
                  [reason = error.Message] { im::imMessageBox(reason + "\n" + imStrings::imListInvalidNumberSort()); });
    }
}

} // namespace

RowOrder ModuleList::rowOrder(int column)
{
    const auto kind = lists::ColumnKeys::kindOf(ColumnTagAt(column).toString());
    if (kind == lists::ColumnKeys::Kind::plain)
        return imListbox::rowOrder(column);
    // The returned comparison shares ownership of the keys, so they outlive this call.
    auto keys = std::make_shared<lists::ColumnKeys>(kind);
    for (int row = 0; row < RowCount(); ++row) {
        const QString cell = CellTextAt(row, column);
        if (!keys->add(cell))
            warnOfInvalidNumber(cell);
    }
    return [keys](int first, int second) { return keys->compare(first, second); };
}

DesktopListBox::AsideOrder ModuleList::rowOrderAside(int column)
{
    const auto kind = lists::ColumnKeys::kindOf(ColumnTagAt(column).toString());
    if (kind == lists::ColumnKeys::Kind::plain)
        return imListbox::rowOrderAside(column);
    // The texts are taken now, so that the returned function reads nothing of the list itself.
    auto cells = std::make_shared<ColumnTexts>(columnTexts(column));
    // Good for one full run: it gives up the texts once the keys are made.
    return [kind, cells](const Stopped& stopped) -> RowOrder {
        auto keys = std::make_shared<lists::ColumnKeys>(kind);
        for (qsizetype row = 0; row < cells->size(); ++row) {
            // Asks at rows 0, 4096, 8192 and so on; an empty order tells the caller that the work
            // was stopped.
            if (row % 4096 == 0 && stopped())
                return {};
            keys->add(cells->at(row));
        }
        *cells = {};
        return [keys](int first, int second) { return keys->compare(first, second); };
    };
}

void ModuleList::rowsSortedBehind(int column)
{
    // The sort warns of a cell that shows no number as rowOrder does, once the rows are in order.
    if (lists::ColumnKeys::kindOf(ColumnTagAt(column).toString()) == lists::ColumnKeys::Kind::number)
        lists::warnOfCellsThatShowNoNumber(*this, column,
                                           ColumnSortDirectionAt(column) == ListSortDirection::Descending);
}

namespace lists {

ColumnKeys::Kind ColumnKeys::kindOf(const QString& sortType)
{
    if (text::same(sortType, "NUMBER"))
        return Kind::number;
    return text::same(sortType, "TEXT") && !imDB::SUPRT->DoQuickSort ? Kind::language : Kind::plain;
}

bool ColumnKeys::add(const QString& cell)
{
    switch (m_kind) {
    case Kind::language: {
        const QByteArray key = text::LanguageOrder::user().key(cell);
        m_language.add({key.constData(), size_t(key.size())});
        break;
    }
    case Kind::number: {
        const auto value = im::listNumberIfValid(cell);
        if (value) {
            m_numbers.push_back({*value, -1});
            return true;
        }
        // The row still gets an entry, or later keys would slip to the wrong rows. If of "5",
        // "abc" and "7" only "abc" shows no number, the entries are (5, -1), (0, 0) and (7, -1).
        m_numbers.push_back({0, qint32(m_invalidTexts.size())});
        m_invalidTexts.push_back(cell);
        return false;
    }
    case Kind::plain: {
        const QString key = text::key(cell);
        // The packed keys copy the units, so the local string may go afterwards.
        m_plain.add({reinterpret_cast<const char16_t*>(key.utf16()), size_t(key.size())});
        break;
    }
    }
    return true;
}

int ColumnKeys::compare(qsizetype first, qsizetype second) const
{
    switch (m_kind) {
    case Kind::language: return m_language.compare(first, second);
    case Kind::number: {
        const Number& a = m_numbers[size_t(first)];
        const Number& b = m_numbers[size_t(second)];
        // Two comparisons keep fractions apart: 0.5 against 0.2 gives 1 - 0 = 1, where their
        // difference cut to an int would be 0.
        if (a.invalidText < 0 && b.invalidText < 0)
            return int(a.value > b.value) - int(a.value < b.value);
        if (a.invalidText < 0 || b.invalidText < 0)
            return a.invalidText < 0 ? -1 : 1;
        return m_invalidTexts[size_t(a.invalidText)].compare(m_invalidTexts[size_t(b.invalidText)]);
    }
    case Kind::plain: break;
    }
    return m_plain.compare(first, second);
}

void warnOfCellsThatShowNoNumber(const DesktopListBox& list, int column, bool descending)
{
    const int rows = list.arrivedRowCount();
    // Without rows, the ascending case below would ask for row -1.
    if (rows == 0 || column < 0 || column >= list.ColumnCount())
        return;
    const QString cell = list.CellTextAt(descending ? 0 : rows - 1, column);
    if (!im::listNumberIfValid(cell))
        warnOfInvalidNumber(cell);
}

void warnAgainOfCellsThatShowNoNumber()
{
    warnedOfInvalidNumber = false;
}

} // namespace lists
