// What can be dragged out of each box.
#include "controls/fields/lists/row_tag.h"
#include "model/folders/folder_tree.h"
#include "model/links/drag_payload.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/ui/input/keyboard.h"
#include "windows/main/boxes/data/data_box.h"
#include "windows/main/boxes/link_box.h"
#include "windows/main/boxes/linked_data_box.h"
#include "windows/main/boxes/tree_box.h"
#include "windows/main/handlers/drag_line.h"
#include "windows/main/handlers/handlers.h"
#include "windows/main/main_window.h"

namespace mainWindow {

namespace {

using dragPayload::Kind;
using Source = imLineDrawer::Box;

void dragRecordsOf(imListbox& list, imModul module, QString imRowTag::*id)
{
    list.DragRow.connect([&list, module, id](DragItem& drag, int) {
        const auto rows = list.selectedRows();
        dragPayload::Writer writer(drag, qsizetype(rows.size()));
        for (const int row : rows) {
            // A module list makes its rows' tags when asked for, which a drag of a million rows need not wait for.
            if (id == &imRowTag::ID) {
                if (auto record = list.rowTagIDAndText(row))
                    writer.add({Kind::listRecord, module, std::move(record->first), std::move(record->second)});
                continue;
            }
            const auto tag = list.rowTag<imRowTag>(row); // made when asked for, so it must be kept here
            writer.add({Kind::listRecord, module, (*tag).*id, tag->LinkText});
        }
        return writer.finish();
    });
}

void dragFoldersOf(imTreeView& tree, imModul module)
{
    tree.BeginDragNode.connect([module](const Ref<TreeViewNode>& node, int, DragItem& drag) {
        dragPayload::write(drag, {{Kind::treeFolder, module, node->ItemData.toString(), node->Text()}});
    });
}

void dragItemsOf(imLinkBox& box)
{
    box.ListboxLinkBox->DragRow.connect([&box](DragItem& drag, int) {
        std::vector<dragPayload::Item> items;
        for (const int row : box.ListboxLinkBox->selectedRows()) {
            if (const auto item = box.itemAt(row)) {
                items.push_back({item->isFolder ? Kind::linkBoxFolder : Kind::linkBoxRecord, item->module, item->id,
                                 box.ListboxLinkBox->CellTextAt(row, imLinkBox::kTextColumn)});
            }
        }
        return dragPayload::write(drag, items);
    });
}

} // namespace

void connectDrags(WindowMainClass& window)
{
    for (const ModuleInfo& info : modules()) {
        const imModul module = info.module;
        dragRecordsOf(*window.imDataBox1->lists[module], module, &imRowTag::ID);
        dragRecordsOf(*window.imLinkedDataBox1->lists[module], module, &imRowTag::ID_TO);
        dragFoldersOf(*window.imTreeViewBox1->trees[module], module);
        startDragLinesIn(window, *window.imDataBox1->lists[module], Source::DataBox);
        startDragLinesIn(window, *window.imLinkedDataBox1->lists[module], Source::LinkedDataBox);
        startDragLinesIn(window, *window.imTreeViewBox1->trees[module], Source::FolderTree);
    }
    dragItemsOf(*window.imLinkBox1);
    startDragLinesIn(window, *window.imLinkBox1->ListboxLinkBox, Source::LinkBox);
    window.imDataBox1->imDataboxDetailNormalViewMouseDown.connect(
        [&window] { startDragLine(window, Source::DataBox); });

    window.Activated.connect([&window] { hideDragLine(window); });
    window.Deactivated.connect([&window] { hideDragLine(window); });
    window.KeyUp.connect([&window](const QString& key) {
        if (key == Keys::Escape)
            hideDragLine(window);
    });
}

} // namespace mainWindow
