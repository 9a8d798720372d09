// Collecting records and folders in the link box and in the link window's lists.
#include "controls/fields/lists/row_tag.h"
#include "core/db/session/session.h"
#include "model/folders/folder_tree.h"
#include "model/links/drag_payload.h"
#include "model/links/linked_data/linked_data_list.h"
#include "windows/link/link_list.h"
#include "windows/link/link_window.h"
#include "windows/links/link.h"
#include "windows/links/link_box/collected_rows.h"
#include "windows/links/link_controller.h"
#include "windows/main/boxes/data/data_box.h"
#include "windows/main/boxes/link_box.h"
#include "windows/main/boxes/linked_data_box.h"
#include "windows/main/boxes/tree_box.h"
#include "windows/main/main_window.h"

#include <numeric>

namespace imLink {
namespace {

std::vector<int> selectedOrAllRows(const DesktopListBox& list)
{
    std::vector<int> rows = list.selectedRows();
    if (rows.empty()) {
        rows.resize(list.RowCount());
        std::iota(rows.begin(), rows.end(), 0);
    }
    return rows;
}

std::vector<CollectedRow> recordsIn(const DesktopListBox& list, const std::vector<int>& rows, QString imRowTag::*id,
                                    imModul module)
{
    std::vector<CollectedRow> records;
    for (const int row : rows)
        if (const auto tag = list.rowTag<imRowTag>(row))
            records.push_back({(*tag).*id, tag->LinkText, moduleInfo(module).word});
    return records;
}

PerModule<std::vector<CollectedRow>> recordsOfLinkBox()
{
    PerModule<std::vector<CollectedRow>> records;
    const imLinkBox& box = *Main::WindowMain->imLinkBox1;
    for (const int row : selectedOrAllRows(*box.ListboxLinkBox))
        if (const auto item = box.itemAt(row); item && !item->isFolder)
            records[item->module].push_back(
                {item->id, box.ListboxLinkBox->CellTextAt(row, imLinkBox::kTextColumn), moduleInfo(item->module).word});
    return records;
}

PerModule<std::vector<CollectedRow>> recordsOfLinkedDataBox()
{
    PerModule<std::vector<CollectedRow>> records;
    const imLinkedDataBox& box = *Main::WindowMain->imLinkedDataBox1;
    const auto list = box.imGetActiveListbox();
    records[box.imGetActiveModul()] =
        recordsIn(*list, selectedOrAllRows(*list), &imRowTag::ID_TO, box.imGetActiveModul());
    return records;
}

} // namespace

QString folderRowTag(imModul module)
{
    return "folder_" + moduleInfo(module).code;
}

void imLinkListA_AddRows(imListbox& target)
{
    const imDataBox& box = *Main::WindowMain->imDataBox1;
    const auto list = box.imGetActiveListbox();
    if (box.imIsListView())
        collectRows(target, recordsIn(*list, list->selectedRows(), &imRowTag::ID, box.imGetActiveModul()));
    else if (box.imGetCurrentID() > 0)
        collectRows(target,
                    {{QString::number(box.imGetCurrentID()), box.imGetCurrentLinkText(), box.imGetActiveModulName()}});
}

void imLinkListA_AddRowsFromLinkedDataBox(imListbox& target)
{
    const imLinkedDataBox& box = *Main::WindowMain->imLinkedDataBox1;
    const auto list = box.imGetActiveListbox();
    collectRows(target, recordsIn(*list, list->selectedRows(), &imRowTag::ID_TO, box.imGetActiveModul()));
}

void imLinkListB_AddRows()
{
    const auto window = Main::WindowLink;
    const auto records = window->imUseLinkedDataBoxToFillLinkListB ? recordsOfLinkedDataBox() : recordsOfLinkBox();
    for (const ModuleInfo& info : modules())
        collectRows(*at(window->imLinkListB->imListboxLinks, info.index), records[info.module]);
}

void imLinkListB_AddRows_Registrations()
{
    const auto window = Main::WindowLink;
    if (!window)
        return;
    const auto listA = window->imLinkListA->imGetVisibleListbox();
    const int row = listA->SelectedRowIndex();
    if (row == DesktopListBox::NoSelection)
        return;
    const imModul moduleA = window->imLinkListA->imGetModul();
    imDB::linkController(moduleA, window->imLinkListB->imGetModul())
        ->FillListB(listA->CellTextAt(row, imLinkList::kIdColumn).trimmed(), moduleA);
}

void imLinkBox_AddFolder()
{
    const imTreeBox& box = *Main::WindowMain->imTreeViewBox1;
    if (const auto folder = box.trees[box.shownModule()]->selectedFolder())
        collectRows(*Main::WindowMain->imLinkBox1->ListboxLinkBox,
                    {{QString::number(folder->id), folder->Text(), folderRowTag(box.shownModule())}});
}

void imDoDropToLinkBox(const DragItem& drag)
{
    std::vector<CollectedRow> rows;
    for (const dragPayload::Item& item : dragPayload::read(drag))
        if (!item.isFromLinkBox())
            rows.push_back(
                {item.id, item.text, item.isFolder() ? folderRowTag(item.module) : moduleInfo(item.module).word});
    collectRows(*Main::WindowMain->imLinkBox1->ListboxLinkBox, rows);
}

} // namespace imLink
