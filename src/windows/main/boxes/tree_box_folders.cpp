// The folders of a tree box: the selected one and its records, and those that a drag passes over.
#include "windows/main/boxes/tree_box.h"

#include "core/db/session/session.h"
#include "core/db/session/session_helpers.h"
#include "model/folders/folder_tree.h"
#include "windows/main/boxes/data/data_box.h"
#include "windows/main/commands/actions.h"
#include "windows/main/main_window.h"
#include "windows/main/toolbar/main_toolbar.h"
#include "windows/records/module_controller.h"

QString imTreeBox::selectedFolderID(imModul module) const
{
    const auto folder = trees[module]->selectedFolder();
    return folder ? QString::number(folder->id) : QString();
}

void imTreeBox::imLoadRecords(imModul module)
{
    if (!im::CheckServerConnection() || !imDB::imServerIsConnected)
        return imDB::imQuitIfNotConnected();

    const WaitCursor wait;
    const auto window = Main::WindowMain;
    window->imDataBox1->SetimIsListView(true);
    imUI::imSetDetailAndListButton();
    imMenuToolbarActions::imEditClearResultsActiveBoxOnly(false);

    if (const auto folder = trees[module]->selectedFolder()) {
        const qint64 count = imDB::moduleControllers[module]->FillListbox(folder->GetChildrenIDs());
        if (count >= 0)
            folder->imKeywordsCount = count;
        window->imDataBox1->imSetActiveModul(module);
    }
    trees[module]->Refresh();
    imUI::imSetOSXToolbar();
}

void imTreeBox::hoverOver(const Ref<imTreeViewNode>& node)
{
    if (node == imCurrentHoverNode.lock())
        return;
    imCurrentHoverNode = node;
    NodeTimer.SetRunMode(Timer::RunModes::Single);
}

void imTreeBox::toggleHoveredFolder()
{
    const auto node = imCurrentHoverNode.lock();
    const auto tree = imGetActiveTreeView();
    if (node && tree && tree->rowOf(node) >= 0)
        node->SetExpanded(!node->Expanded());
}

void imTreeBox::markDropTarget(const Ref<imTreeViewNode>& node)
{
    const auto previous = std::exchange(imCurrentDragOverNode, node).lock();
    if (previous == node)
        return;
    if (previous)
        previous->imDrawFrame = false;
    if (node)
        node->imDrawFrame = true;
    Refresh();
}

void imTreeBox::forgetDrag()
{
    NodeTimer.SetRunMode(Timer::RunModes::Off);
    imCurrentHoverNode.reset();
    markDropTarget(nullptr);
}
