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

// Sorts a list of the main window and marks the column's header.
// `sorts` false only marks the header and the direction, for rows that came in that order already.
void sortBy(DesktopListBox& list, int column, const QString& direction, bool sorts = true);
// Takes the mark away. The rows stay as they are.
void clearSort(DesktopListBox& list);

} // namespace lists
