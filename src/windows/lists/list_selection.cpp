#include "windows/lists/list_selection.h"

#include "model/links/linked_data/linked_data_list.h"
#include "windows/main/boxes/data/data_box.h"
#include "windows/main/boxes/linked_data_box.h"
#include "windows/main/main_window.h"

#include <QSet>

namespace lists {

QStringList allIds(const DesktopListBox& list, IdMember id)
{
    QStringList ids;
    for (int row = 0; row < list.RowCount(); ++row)
        ids << (*list.rowTag<imRowTag>(row)).*id;
    return ids;
}

QStringList selectedIds(const DesktopListBox& list, IdMember id)
{
    QStringList ids;
    for (const int row : list.selectedRows())
        ids << (*list.rowTag<imRowTag>(row)).*id;
    return ids;
}

QStringList selectedOrAllIds(const DesktopListBox& list, IdMember id)
{
    return list.SelectedRowCount() > 0 ? selectedIds(list, id) : allIds(list, id);
}

void selectIds(DesktopListBox& list, const QStringList& ids)
{
    const QSet<QString> wanted(ids.begin(), ids.end());
    std::vector<int> rows;
    for (int row = 0; row < list.RowCount(); ++row) {
        if (wanted.contains(list.rowTag<imRowTag>(row)->ID))
            rows.push_back(row);
    }
    list.selectRows(rows);
}

} // namespace lists

namespace imUI {

QStringList arSelectedAddressIDs()
{
    return lists::selectedIds(*Main::WindowMain->imDataBox1->lists[imModul::address]);
}

QStringList arSelectedLinkedAddressIDs()
{
    return lists::selectedIds(*Main::WindowMain->imLinkedDataBox1->lists[imModul::address], &imRowTag::ID_TO);
}

} // namespace imUI
