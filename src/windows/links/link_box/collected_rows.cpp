#include "windows/links/link_box/collected_rows.h"

#include "platform/ui/lists/list_box.h"
#include "windows/main/boxes/link_box.h"

#include <QHash>

void appendCollectedRow(DesktopListBox& list, const CollectedRow& row)
{
    list.AddRow({row.id, QString(), row.text});
    const int index = list.LastAddedRowIndex();
    list.SetRowTagAt(index, row.tag);
    if (list.ColumnCount() > imLinkBox::kKeepColumn) {
        list.SetCellAlignmentAt(index, imLinkBox::kKeepColumn, ListAlignment::Center);
        list.SetCellTypeAt(index, imLinkBox::kKeepColumn, ListCellType::CheckBox);
        list.SetCellCheckBoxValueAt(index, imLinkBox::kKeepColumn, row.ticked);
    }
}

void collectRows(DesktopListBox& list, const std::vector<CollectedRow>& rows)
{
    QHash<std::pair<QString, QString>, int> known;
    for (int index = list.LastRowIndex(); index >= 0; --index)
        known.insert({list.CellTextAt(index, imLinkBox::kIdColumn), list.RowTagAt(index).toString()}, index);

    std::vector<int> foundAgain;
    for (const CollectedRow& row : rows) {
        if (const auto found = known.constFind({row.id, row.tag}); found != known.constEnd()) {
            foundAgain.push_back(*found);
        } else {
            appendCollectedRow(list, row);
            known.insert({row.id, row.tag}, list.LastAddedRowIndex());
        }
    }
    for (const int index : foundAgain)
        list.SetRowSelectedAt(index, true);
}
