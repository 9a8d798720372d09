/*
 * Reads row numbers from a list box and adds rows to it without doubling what it already holds.
 * The function that collects a batch indexes the rows present, appends each new one and enters it
 * in the same index, so a repeat within the batch is found as well.
 */
#include "windows/links/link_box/collected_rows.h"

#include "platform/ui/lists/list_box.h"
#include "windows/shell/boxes/link_box.h"

#include <QHash>

#include <numeric>

std::vector<int> selectedOrAllRows(const DesktopListBox& list)
{
    std::vector<int> rows = list.selectedRows();
    // With three rows and no selection the result is 0, 1, 2; an empty list gives an empty vector.
    if (rows.empty()) {
        rows.resize(list.RowCount());
        std::iota(rows.begin(), rows.end(), 0);
    }
    return rows;
}

void appendCollectedRow(DesktopListBox& list, const CollectedRow& row)
{
    list.AddRow({row.id, QString(), row.text});
    const int index = list.LastAddedRowIndex();
    list.SetRowTagAt(index, row.tag);
    // A list without this column gets no check box, and row.ticked is then not used.
    if (list.ColumnCount() > imLinkBox::kKeepColumn) {
        list.SetCellAlignmentAt(index, imLinkBox::kKeepColumn, ListAlignment::Center);
        list.SetCellTypeAt(index, imLinkBox::kKeepColumn, ListCellType::CheckBox);
        list.SetCellCheckBoxValueAt(index, imLinkBox::kKeepColumn, row.ticked);
    }
}

void collectRows(DesktopListBox& list, const std::vector<CollectedRow>& rows)
{
    // The first row of each record, and the first row of each id whatever its kind: a row without a
    // kind is taken as present when any row holds its id.
    QHash<std::pair<QString, QString>, int> known;
    QHash<QString, int> knownIds;
    const auto remember = [&](const QString& id, const QString& tag, int index) {
        if (!known.contains({id, tag}))
            known.insert({id, tag}, index);
        if (!knownIds.contains(id))
            knownIds.insert(id, index);
    };
    for (int index = 0; index <= list.LastRowIndex(); ++index)
        remember(list.CellTextAt(index, imLinkBox::kIdColumn), list.RowTagAt(index).toString(), index);

    std::vector<int> foundAgain;
    for (const CollectedRow& row : rows) {
        // With a tag, both must match: id 7 under one tag does not stand for id 7 under another.
        const int found = row.tag.isEmpty() ? knownIds.value(row.id, -1) : known.value({row.id, row.tag}, -1);
        if (found >= 0) {
            foundAgain.push_back(found);
        } else {
            appendCollectedRow(list, row);
            remember(row.id, row.tag, list.LastAddedRowIndex());
        }
    }
    // A row that came twice in the batch is in here too, so its newly appended row ends up
    // selected.
    for (const int index : foundAgain)
        list.SetRowSelectedAt(index, true);
}
