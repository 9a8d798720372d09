#include "windows/lists/list_selection.h"

#include "controls/fields/lists/list_field.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/base/text.h"
#include "platform/base/texts_in_parts.h"
#include "windows/shell/active_records.h"
#include "windows/shell/linked_records.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace lists {

namespace {

// The ids of rows. A module list's rows, and the records of a linked list's, give theirs without making their tags,
// which would copy the tag of the list's records for each of a million rows.
class RowIds {
public:
    RowIds(const DesktopListBox& list, IdMember id)
        : m_list(list), m_id(id), m_field(id == &imRowTag::ID ? dynamic_cast<const ListField*>(&list) : nullptr),
          m_links(id == &imRowTag::ID_TO ? dynamic_cast<const imListboxLinkData*>(&list) : nullptr)
    {}

    QString operator()(int row) const
    {
        if (m_field)
            if (QString id = m_field->rowTagID(row); !id.isEmpty())
                return id;
        if (m_links)
            if (QString id = m_links->listedID(row); !id.isEmpty())
                return id;
        return (*m_list.rowTag<imRowTag>(row)).*m_id;
    }

    // The text of a row's id as a statement would take it, without blanks around it; empty for a row without a tag.
    QString given(int row) const
    {
        const auto tag = m_list.rowTag<imRowTag>(row);
        return tag ? ((*tag).*m_id).trimmed() : QString();
    }

    // Hands over the ids of a linked list's records that its rows keep among their texts, each as its number, in one
    // pass over the rows, in parts: read row by row on the window's thread, 300,000 held it 10 ms, 1,000 under 2 ms.
    // False, with nothing handed over, for any other list.
    bool tellKept(bool onlySelected, TextsInParts& into) const
    {
        const auto ofOtherRow = [this](int row) { return (*this)(row); };
        return m_links && m_links->tellKeptIDs(onlySelected, ofOtherRow, into);
    }

    // 0 where the id is not a whole number.
    qint64 number(int row) const
    {
        if (m_field)
            return qint64(m_field->rowTagNumber(row));
        if (m_links)
            return qint64(m_links->listedNumber(row));
        const QString id = (*this)(row);
        return text::isDigits(id) ? id.toLongLong() : 0;
    }

private:
    const DesktopListBox& m_list;
    IdMember m_id;
    const ListField* m_field;
    const imListboxLinkData* m_links;
};

} // namespace

QStringList allIds(const DesktopListBox& list, IdMember id)
{
    const RowIds idOf(list, id);
    QStringList ids;
    const int rows = list.RowCount();
    ids.reserve(rows);
    for (int row = 0; row < rows; ++row)
        ids << idOf(row);
    return ids;
}

void tellSelectedIds(const DesktopListBox& list, TextsInParts& into, IdMember id)
{
    const RowIds idOf(list, id);
    if (const auto* field = id == &imRowTag::ID ? dynamic_cast<const ListField*>(&list) : nullptr) {
        field->selectedRowTagIDs([&idOf](int row) { return idOf(row); }, into);
        return;
    }
    if (idOf.tellKept(true, into))
        return;
    const std::vector<int> rows = list.selectedRows();
    if (rows.empty())
        return;
    into.begin(std::array{rows.size()});
    for (size_t place = 0; place < rows.size(); ++place)
        into.put(0, place, idOf(rows[place]));
}

void tellAllIds(const DesktopListBox& list, TextsInParts& into, IdMember id)
{
    const RowIds idOf(list, id);
    if (idOf.tellKept(false, into))
        return;
    const int rows = list.RowCount();
    if (rows == 0)
        return;
    into.begin(std::array{size_t(rows)});
    for (int row = 0; row < rows; ++row)
        into.put(0, size_t(row), idOf(row));
}

QStringList selectedIds(const DesktopListBox& list, IdMember id)
{
    TextsIntoList ids;
    tellSelectedIds(list, ids, id);
    return std::move(ids.texts);
}

std::vector<qint64> selectedNumbers(const DesktopListBox& list, IdMember id)
{
    // A module list's rows give theirs in one pass, which one row at a time made the press of Delete on a million
    // selected hold the window several times as long as on a thousand. Rows still to come of a Select All are
    // taken first.
    if (const auto field = id == &imRowTag::ID ? dynamic_cast<const ListField*>(&list) : nullptr) {
        list.SelectedRowCount();
        return field->arrivedSelectedRowTagNumbers();
    }
    const RowIds idOf(list, id);
    const std::vector<int> rows = list.selectedRows();
    std::vector<qint64> numbers;
    numbers.reserve(rows.size());
    for (const int row : rows)
        numbers.push_back(idOf.number(row));
    return numbers;
}

std::vector<qint64> selectedRecordNumbers(const DesktopListBox& list, IdMember id)
{
    std::vector<qint64> numbers = selectedNumbers(list, id);
    if (std::ranges::find(numbers, 0) == numbers.end())
        return numbers;
    // Only rows that a script added have an id that is not plain digits.
    const RowIds idOf(list, id);
    const std::vector<int> rows = list.selectedRows();
    for (size_t place = 0; place < numbers.size(); ++place) {
        if (numbers[place] != 0)
            continue;
        bool whole = false;
        const qint64 number = idOf.given(rows[place]).toLongLong(&whole);
        numbers[place] = whole && number > 0 ? number : 0;
    }
    return numbers;
}

QStringList selectedOrAllIds(const DesktopListBox& list, IdMember id)
{
    TextsIntoList ids;
    tellSelectedOrAllIds(list, ids, id);
    return std::move(ids.texts);
}

void tellSelectedOrAllIds(const DesktopListBox& list, TextsInParts& into, IdMember id)
{
    if (list.SelectedRowCount() > 0) {
        tellSelectedIds(list, into, id);
        return;
    }
    // Every record of the list, also those that a list holding only a part of them did not hold.
    if (const auto* field = dynamic_cast<const ListField*>(&list))
        field->readWholeFirst();
    tellAllIds(list, into, id);
}

void selectIds(DesktopListBox& list, const QStringList& ids)
{
    const QSet<QString> wanted(ids.begin(), ids.end());
    const RowIds idOf(list, &imRowTag::ID);
    std::vector<int> rows;
    const int count = wanted.isEmpty() ? 0 : list.RowCount();
    for (int row = 0; row < count; ++row) {
        if (wanted.contains(idOf(row)))
            rows.push_back(row);
    }
    list.selectRows(rows);
}

NumberSet::NumberSet(std::vector<qint64> numbers)
{
    std::erase_if(numbers, [](qint64 number) { return number <= 0; });
    if (numbers.empty())
        return;
    // At most four bytes for each number, and a few kilobytes however few they are.
    const auto largest = quint64(std::ranges::max(numbers));
    if (largest <= numbers.size() * 32 + 65'536) {
        m_bits.resize(size_t(largest) + 1);
        for (const qint64 number : numbers) {
            m_size += m_bits[size_t(number)] ? 0 : 1;
            m_bits[size_t(number)] = true;
        }
        return;
    }
    std::ranges::sort(numbers);
    numbers.erase(std::ranges::unique(numbers).begin(), numbers.end());
    m_size = numbers.size();
    m_sorted = std::move(numbers);
}

bool NumberSet::contains(qint64 number) const
{
    if (number <= 0)
        return false;
    if (!m_bits.empty())
        return quint64(number) < m_bits.size() && m_bits[size_t(number)];
    return std::ranges::binary_search(m_sorted, number);
}

std::vector<qint64> NumberSet::numbers() const
{
    if (m_bits.empty())
        return m_sorted;
    std::vector<qint64> numbers;
    numbers.reserve(m_size);
    for (size_t number = 0; number < m_bits.size(); ++number)
        if (m_bits[number])
            numbers.push_back(qint64(number));
    return numbers;
}

qint64 numberAt(const DesktopListBox& list, int row)
{
    return RowIds(list, &imRowTag::ID).number(row);
}

std::vector<std::pair<int, qint64>> rowsWithNumbers(const DesktopListBox& list, int first, int end,
                                                    const NumberSet& numbers)
{
    const RowIds idOf(list, &imRowTag::ID);
    std::vector<std::pair<int, qint64>> found;
    for (int row = first; row < end && numbers.size() > 0; ++row)
        if (const qint64 id = idOf.number(row); numbers.contains(id))
            found.emplace_back(row, id);
    return found;
}

} // namespace lists

namespace imUI {

QStringList arSelectedAddressIDs()
{
    return ActiveRecords::current->selectedIds(imModul::address);
}

QStringList arSelectedLinkedAddressIDs()
{
    return LinkedRecords::current->selectedRecordIds(imModul::address);
}

} // namespace imUI
