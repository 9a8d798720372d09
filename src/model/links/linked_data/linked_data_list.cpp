#include "model/links/linked_data/linked_data_list.h"

#include "controls/fields/lists/row_tag.h"

namespace {

QString listedIds(const DesktopListBox& list, bool onlySelected)
{
    QStringList ids;
    for (int row = 0; row < list.RowCount(); ++row) {
        const auto tag = list.rowTag<imRowTag>(row);
        if (tag && !tag->ID_TO.isEmpty() && (!onlySelected || list.RowSelectedAt(row)))
            ids << tag->ID_TO;
    }
    return ids.join(',');
}

} // namespace

void imListboxLinkData::DeleteAllRows()
{
    if (RowCount() > 0)
        SetSelectedRowIndex(0);
    ModuleList::DeleteAllRows();
}

void imListboxLinkData::SetVisible(bool visible)
{
    if (visible == Visible())
        return;
    ModuleList::SetVisible(visible);
    imVisibilityChanged();
}

QString imListboxLinkData::imGetAllRecordIDs() const
{
    return listedIds(*this, false);
}

QString imListboxLinkData::imGetSelectedRecordIDs() const
{
    return listedIds(*this, true);
}
