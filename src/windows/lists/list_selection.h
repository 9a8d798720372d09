// The ids in the row tags of a list. `id` chooses the member: &imRowTag::ID_TO gives the records of a linked list.
#pragma once

#include "controls/fields/lists/row_tag.h"

#include <QStringList>

#include <utility>
#include <vector>

class DesktopListBox;
class TextsInParts;

namespace lists {

using IdMember = QString imRowTag::*;

// All three in the order of the rows.
QStringList allIds(const DesktopListBox& list, IdMember id = &imRowTag::ID);
QStringList selectedIds(const DesktopListBox& list, IdMember id = &imRowTag::ID);
// The same, handed over as they are read: in parts on a few threads for a module list's long selection.
void tellSelectedIds(const DesktopListBox& list, TextsInParts& into, IdMember id = &imRowTag::ID);
// Every row's, handed over as they are read.
void tellAllIds(const DesktopListBox& list, TextsInParts& into, IdMember id = &imRowTag::ID);
// The selected rows' ids, or with none selected every record's: a list that holds only a part of its records is then
// read again first.
QStringList selectedOrAllIds(const DesktopListBox& list, IdMember id = &imRowTag::ID);
void tellSelectedOrAllIds(const DesktopListBox& list, TextsInParts& into, IdMember id = &imRowTag::ID);
// The selected rows' ids as numbers, without making their texts; 0 for a row whose id is not a whole number.
std::vector<qint64> selectedNumbers(const DesktopListBox& list, IdMember id = &imRowTag::ID);
// The same, with the id of a row that a script added read as the statement "... WHERE id = " followed by it reads it:
// blanks around it and a leading "+" name the record too. For the commands that read each record by such a statement.
std::vector<qint64> selectedRecordNumbers(const DesktopListBox& list, IdMember id = &imRowTag::ID);
// Selects exactly the rows with these IDs, with a single SelectionChanged.
void selectIds(DesktopListBox& list, const QStringList& ids);
// Ids as numbers to look rows up by, those that are not positive left out and each once: as one bit for each number
// up to the largest, where they lie close enough together for that, as the ids of a table mostly do; else in
// ascending order.
class NumberSet {
public:
    explicit NumberSet(std::vector<qint64> numbers = {});
    size_t size() const { return m_size; }
    bool contains(qint64 number) const;
    // Each number once, in ascending order.
    std::vector<qint64> numbers() const;

private:
    std::vector<bool> m_bits;
    std::vector<qint64> m_sorted;
    size_t m_size = 0;
};
// The id of a row as a number, 0 where it is not a whole number.
qint64 numberAt(const DesktopListBox& list, int row);
// Each row from `first` up to `end` whose id is in the set, with that id; without making the rows' texts.
std::vector<std::pair<int, qint64>> rowsWithNumbers(const DesktopListBox& list, int first, int end,
                                                    const NumberSet& numbers);

} // namespace lists

namespace imUI {

// The selected addresses of the data box and of the linked-data box; empty if there are none.
QStringList arSelectedAddressIDs();
QStringList arSelectedLinkedAddressIDs();

} // namespace imUI
