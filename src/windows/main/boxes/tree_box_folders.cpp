// The folders of a tree box: the selected one and its records, and those that a drag passes over.
#include "windows/shell/boxes/tree_box.h"

#include "controls/fields/lists/list_field.h"
#include "core/db/session/session.h"
#include "core/db/session/session_helpers.h"
#include "core/util/logging.h"
#include "model/folders/folder_tree.h"
#include "windows/main/main_window.h"
#include "windows/records/module_controller.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/toolbar/main_toolbar.h"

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
        const auto& controller = imDB::moduleControllers[module];
        const qint64 count = controller->FillListbox(folder->GetChildrenIDs());
        if (count >= 0)
            countWhenWhole(*controller->pListBox(), module, folder, count);
        window->imDataBox1->imSetActiveModul(module);
    } else {
        // Nothing to list, but the box turns to its list all the same, so that the page shown is the view it reports.
        // Whoever wonders why the list is empty reads it in the log.
        const imModul shown = window->imDataBox1->imGetActiveModul();
        im::logFinding("[imTreeBox.imLoadRecords] " + moduleInfo(shown).word + ": the list is empty, as no " +
                       moduleInfo(module).word + " folder is selected; no statement was read");
        window->imDataBox1->imSetActiveModul(shown);
    }
    trees[module]->Refresh();
    imUI::imSetOSXToolbar();
}

void imTreeBox::countWhenWhole(imListbox& list, imModul module, const Ref<imTreeViewNode>& folder, qint64 listed)
{
    if (const auto counted = m_countedList.lock())
        counted->AllRowsAdded.disconnect(m_countWhenWhole);
    m_countedList.reset();
    if (!list.isFilling()) {
        folder->imKeywordsCount = listed;
        return;
    }
    // Until then the folder shows the number it had, and after a read that failed part-way, as the list then holds
    // only a part of its records. Whatever else fills the list meanwhile counts other records.
    m_countedList = weakRefTo(&list);
    m_countWhenWhole = list.AllRowsAdded.connect(this, [this, &list, module, folder, statement = list.imSQL] {
        list.AllRowsAdded.disconnect(std::exchange(m_countWhenWhole, 0));
        m_countedList.reset();
        if (list.imSQL != statement || list.holdsOnlyAPart)
            return;
        folder->imKeywordsCount = list.arrivedRowCount();
        trees[module]->Refresh();
    });
}

namespace {

// How long a drag rests on a folder before it opens or closes.
constexpr int kRestingDragPeriod = 750;

} // namespace

void imTreeBox::hoverOver(const Ref<imTreeViewNode>& node)
{
    if (node == imCurrentHoverNode.lock())
        return;
    imCurrentHoverNode = node;
    if (!node)
        return NodeTimer.SetRunMode(Timer::RunModes::Off);
    NodeTimer.SetPeriod(kRestingDragPeriod);
    NodeTimer.SetRunMode(Timer::RunModes::Single);
}

// Whoever opened the folder: the pointer rests on it still, since a move to another folder or beside the folders has
// stopped the timer or started it anew.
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
