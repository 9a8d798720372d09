// What the stored sorts of the module lists and of the linked lists have in common.
#pragma once

#include <QStringList>

class DesktopListBox;

namespace lists {

// The directions as they are stored.
inline const QString kAscending = QStringLiteral("ascending");
inline const QString kDescending = QStringLiteral("descending");

bool isDirection(const QString& word);
// The position of a name, ignoring case; -1 if it is empty, missing or there twice.
int onlyIndexOf(const QStringList& names, const QString& name);

// A stored sort names the field of its column by a key: the field's GUID, table, column name and side (which only a
// linked list's columns have), joined by colons.
QString fieldKey(const QString& guid, const QString& table, const QString& name, const QString& side = {});
// Whether two keys name one field. A field keeps its GUID when it is renamed, so keys with a GUID are compared without
// the name; keys without one, which older settings may hold, are compared whole.
bool sameField(const QString& key, const QString& other);
// The position of the key's field among the keys of a list's columns; -1 if it is missing or there twice.
int onlyColumnOf(const QStringList& keys, const QString& key);

// What sortBy does with the rows: sorts them at once; sorts them as a press on the header does, a long list behind
// the window (DesktopListBox::SortBehind); or leaves them, for rows that came in that order already.
enum class Sorting { atOnce, asPressed, none };
// Sorts a list of the main window and marks the column's header.
void sortBy(DesktopListBox& list, int column, const QString& direction, Sorting sorting = Sorting::atOnce);
// Takes the mark away. The rows stay as they are.
void clearSort(DesktopListBox& list);
// Marks the sorted column, -1 for none, and sorts nothing: the press on the header that this raises is to sort nothing
// either, which the lists' handlers ask meanwhile.
void markSortedColumn(DesktopListBox& list, int column);
bool isMarkingSortedColumn();

} // namespace lists
