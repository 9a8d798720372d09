// Records and folders dropped on the boxes. What a drop means, and who may make it, is for the link layer to say. While
// anything is being edited it is not asked, and drops do nothing.
#include "windows/main/handlers/drops.h"

#include "controls/fields/container_fields.h"
#include "controls/state/edit_state.h"
#include "model/folders/folder_tree.h"
#include "model/links/linked_data/linked_data_list.h"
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

using imUI::imBox;
using Target = imLineDrawer::Box;

bool refuses(const DragItem& drag, imModul module, imBox box, bool hasContent)
{
    return imUI::isBrowsing() && imLink::imDragEnterValidate(drag, module, box, hasContent);
}

// Whether the drop is to be carried out.
bool endDrag(WindowMainClass& window, DragItem& drag, imBox box)
{
    hideDragLine(window);
    imLink::imDragExit(drag, box);
    return imUI::isBrowsing();
}

void followDrags(WindowMainClass& window, DesktopControl& control, Target target, imBox box,
                 bool overDetailPages = false)
{
    control.DragOver.connect([&window, target, overDetailPages](int, int, DragItem& drag, int) {
        drawDragLine(window, drag, target, overDetailPages);
        return false;
    });
    control.DragExit.connect([box](DragItem& drag, int) { imLink::imDragExit(drag, box); });
}

void takeDataBoxDrops(WindowMainClass& window, DesktopControl& control)
{
    followDrags(window, control, Target::DataBox, imBox::dataBox);
    control.DragEnter.connect([&window](DragItem& drag, int) { return dataBoxRefuses(window, drag); });
    control.DropObject.connect([&window](DragItem& drag, int) { dropOnDataBox(window, drag); });
}

// The detail pages hand every drop outside layout mode to the link layer, which alone decides what it may link while a
// record or a link is being edited. In layout mode a drop there is a new field from the toolbox.
void takeDetailPageDrops(WindowMainClass& window, DesktopControl& control)
{
    followDrags(window, control, Target::DataBox, imBox::dataBox, true);
    control.DragEnter.connect([&window](DragItem& drag, int) { return dataBoxRefuses(window, drag); });
    control.DropObject.connect([&window](DragItem& drag, int) {
        endDrag(window, drag, imBox::dataBox);
        if (!imUI::isLayouting())
            imLink::imDoDropLink(drag);
    });
}

void takeLinkedDataDrops(WindowMainClass& window, imModul module)
{
    imListboxLinkData& list = *window.imLinkedDataBox1->lists[module];
    followDrags(window, list, Target::LinkedDataBox, imBox::linkedDataBox);
    // Empty while a Select All takes the rest of its rows, it takes a drop for the whole selection, which waits.
    list.DragEnter.connect([&list, module](DragItem& drag, int) {
        return refuses(drag, module, imBox::linkedDataBox,
                       list.hasRows() || imLink::imLinkedViewsWaitForTheSelection());
    });
    list.DropObject.connect([&window, module](DragItem& drag, int) {
        if (endDrag(window, drag, imBox::linkedDataBox))
            imLink::imDoDropToLinkedDataBox(drag, module);
    });
}

void hoverOverFolder(imTreeBox& box, const Ref<imTreeViewNode>& folder)
{
    if (Keyboard::AsyncShiftKey())
        folder->SetExpanded(false);
    else if (Keyboard::AsyncControlKey())
        folder->SetExpanded(true);
    box.hoverOver(folder);
    if (imUI::isBrowsing())
        box.markDropTarget(folder);
}

void takeFolderDrops(WindowMainClass& window, imModul module)
{
    imTreeBox& box = *window.imTreeViewBox1;
    imTreeView& tree = *box.trees[module];
    followDrags(window, tree, Target::FolderTree, imBox::treeBox1);
    tree.DragEnter.connect([&tree, module](DragItem& drag, int) {
        return refuses(drag, module, imBox::treeBox1, tree.RootNodeCount() > 0);
    });
    tree.DragOverNode.connect([&box](const Ref<TreeViewNode>& node, int, DragItem&) {
        if (const auto folder = node.as<imTreeViewNode>())
            hoverOverFolder(box, folder);
        else
            box.hoverOver(nullptr);
    });
    tree.DropOnNode.connect([&window, module](const Ref<TreeViewNode>& node, DragItem& drag) {
        if (endDrag(window, drag, imBox::treeBox1))
            imLink::imDoDropToTreeViewBox1(drag, node.as<imTreeViewNode>().get(), module, Keyboard::ShiftKey());
    });
}

void refuseLinkedFolderDrops(WindowMainClass& window, imModul module)
{
    imTreeView& tree = *window.imTreeViewBox2->trees[module];
    followDrags(window, tree, Target::LinkedFolders, imBox::treeBox2);
    tree.DragEnter.connect([&tree, module](DragItem& drag, int) {
        return refuses(drag, module, imBox::treeBox2, tree.RootNodeCount() > 0);
    });
}

void takeLinkBoxDrops(WindowMainClass& window)
{
    imListbox& list = *window.imLinkBox1->ListboxLinkBox;
    followDrags(window, list, Target::LinkBox, imBox::linkBox);
    list.DropObject.connect([&window](DragItem& drag, int) {
        if (endDrag(window, drag, imBox::linkBox))
            imLink::imDoDropToLinkBox(drag);
    });
}

} // namespace

bool dataBoxRefuses(const WindowMainClass& window, const DragItem& drag)
{
    const imDataBox& box = *window.imDataBox1;
    return refuses(drag, box.imGetActiveModul(), imBox::dataBox, box.imHasRecords());
}

bool dropOnDataBox(WindowMainClass& window, DragItem& drag)
{
    return endDrag(window, drag, imBox::dataBox) && window.imDataBox1->imHasRecords() && imLink::imDoDropLink(drag);
}

void connectDrops(WindowMainClass& window)
{
    takeDetailPageDrops(window, *window.imDataBox1->PagePanelTop);
    takeLinkBoxDrops(window);
    for (const ModuleInfo& info : modules()) {
        takeDataBoxDrops(window, *window.imDataBox1->lists[info.module]);
        takeLinkedDataDrops(window, info.module);
        takeFolderDrops(window, info.module);
        refuseLinkedFolderDrops(window, info.module);
    }
}

} // namespace mainWindow
