// The rows of the link box and of the link window's lists: a hidden id, an icon, a text and a tick. The row tag is a
// text, and with the id it tells what the row stands for.
#pragma once

#include <QString>

#include <vector>

class DesktopListBox;

struct CollectedRow {
    QString id;
    QString text;
    // A module's word, or imLink::folderRowTag.
    QString tag;
    bool ticked = false;
};

// The selected rows, or all rows where none is selected.
std::vector<int> selectedOrAllRows(const DesktopListBox& list);
void appendCollectedRow(DesktopListBox& list, const CollectedRow& row);
// Appends those that the list does not have yet, and selects the others.
void collectRows(DesktopListBox& list, const std::vector<CollectedRow>& rows);
