// What can be dragged out of each box.
#include "controls/fields/lists/row_tag.h"
#include "model/folders/folder_tree.h"
#include "model/links/drag_payload.h"
#include "model/links/linked_data/linked_data_list.h"
#include "model/links/record_ids.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/input/keyboard.h"
#include "windows/links/link.h"
#include "windows/main/handlers/drag_line.h"
#include "windows/main/handlers/handlers.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/boxes/tree_box.h"

namespace mainWindow {

namespace {

using dragPayload::Kind;
using Source = imLineDrawer::Box;

std::optional<dragPayload::Item> recordOf(const imListbox& list, int row, imModul module, QString imRowTag::*id)
{
    // A module list makes its rows' tags when asked for, which a drag of a million rows need not wait for.
    if (id == &imRowTag::ID) {
        auto record = list.rowTagIDAndText(row);
        if (!record)
            return std::nullopt;
        return dragPayload::Item{Kind::listRecord, module, std::move(record->first), std::move(record->second)};
    }
    const auto tag = list.rowTag<imRowTag>(row); // made when asked for, so it must be kept here
    return dragPayload::Item{Kind::listRecord, module, (*tag).*id, tag->LinkText};
}

// As recordOf() gives it, without the text; 0 where it has none.
quint64 recordIdOf(const imListbox& list, int row, QString imRowTag::*id)
{
    if (id == &imRowTag::ID)
        return list.rowTagNumber(row);
    const auto tag = list.rowTag<imRowTag>(row);
    return tag ? quint64(recordIds::parse((*tag).*id)) : 0;
}

// Lets the list go on without calling the drag once the drag has its rows or is over.
class RowsRead {
public:
    explicit RowsRead(imListbox& list) : m_list(weakRefTo(&list)) {}
    ~RowsRead()
    {
        if (const auto list = m_list.lock())
            list->callBeforeRowsChange({});
    }
    RowsRead(const RowsRead&) = delete;
    RowsRead& operator=(const RowsRead&) = delete;

    Ref<imListbox> list() const { return m_list.lock(); }

private:
    WeakRef<imListbox> m_list;
};

// A linked list's rows are those of the records selected in the data box: while the linked views have yet to follow a
// long selection, the rows pressed on are those of the records selected before, and no drag begins; the list then
// shows the rows of the records selected.
void dragRecordsOf(imListbox& list, imModul module, QString imRowTag::*id, bool followsTheSelection)
{
    list.DragRow.connect([&list, module, id, followsTheSelection](DragItem& drag, int) {
        if (followsTheSelection && imLink::imLinkedViewsCatchUp(imLink::LinkedRowsRead::picked))
            return false;
        auto rows = std::make_shared<const std::vector<int>>(list.selectedRows());
        dragPayload::Writer writer(drag, 1);
        size_t next = 0;
        while (next < rows->size() && writer.count() == 0) {
            if (auto record = recordOf(list, (*rows)[next++], module, id))
                writer.add(*record);
        }
        // The other rows are read when a receiver reads them, which the drop does, or just before the list changes
        // them, so that the drag holds the rows that were selected when it began.
        if (next < rows->size()) {
            auto read = std::make_shared<RowsRead>(list);
            writer.addLater(
                Kind::listRecord, module, qsizetype(rows->size() - next),
                [read, rows, next, module, id](const dragPayload::Writer::Adder& add) {
                    const auto list = read->list();
                    if (!list)
                        return;
                    for (size_t index = next; index < rows->size(); ++index)
                        if (auto record = recordOf(*list, (*rows)[index], module, id))
                            add(*record);
                },
                [read, rows, next, id](const dragPayload::Writer::IdAdder& addId) {
                    const auto list = read->list();
                    if (!list)
                        return;
                    for (size_t index = next; index < rows->size(); ++index)
                        addId(recordIdOf(*list, (*rows)[index], id));
                });
            list.callBeforeRowsChange([&drag] { drag.AddDeferredItems(); });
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
        dragRecordsOf(*window.imDataBox1->lists[module], module, &imRowTag::ID, false);
        dragRecordsOf(*window.imLinkedDataBox1->lists[module], module, &imRowTag::ID_TO, true);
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
