// Bringing the folder trees up to date after records were put into a folder, taken out of one or deleted.
#include "windows/folders/folder_refresh.h"

#include "controls/state/edit_state.h"
#include "core/db/session/session.h"
#include "model/folders/folder_tree.h"
#include "windows/folders/folder_view.h"
#include "windows/shell/active_records.h"
#include "windows/shell/folder_panes.h"
#include "windows/shell/linked_records.h"

#include <algorithm>
#include <vector>

namespace imLink {
namespace {

// The folders are the same: each keeps the number it showed, which a count brings up to date where it changes.
void reloadFolderTree(imModul module, const QString& folderID)
{
    imTreeView& tree = *FolderPanes::current->tree(module, FolderPane::folders);
    QHash<qint64, qint64> shown;
    for (const auto& node : tree.allFolders())
        shown.insert(node->id, node->imKeywordsCount);
    imDB::folderViews[module]->Load_Tree(folderID.toLongLong());
    for (const auto& node : tree.allFolders())
        node->imKeywordsCount = shown.value(node->id, -1);
    tree.Refresh();
}

} // namespace

void imTreeViewBox_FolderRefresh(imModul module, const QString& folderID)
{
    FolderPanes& panes = *FolderPanes::current;
    if (folderID.isEmpty() || panes.selectedFolderID(module) != folderID)
        return;
    reloadFolderTree(module, folderID);
    panes.listSelectedFolder(module);
}

void refreshAfterFiling(imModul module, const QString& folderID, const FolderCounts& counts,
                        const QHash<QString, qint64>& numbers)
{
    if (!ActiveRecords::current->isOpen())
        return;
    if (ActiveRecords::current->module() == module)
        FolderPanes::current->showFoldersOfSelection(module, folderID);
    else
        ActiveRecords::current->setFollowedIds({});
    if (!counts.isEmpty())
        counts.show(numbers);
    // Those whose lists the trees have changed meanwhile, or all where the filing has counted none.
    countInBackground(FolderCounts::ofFolder(module, folderID).besides(counts));
}

void refreshAfterUnfiling(imModul module, const QString& folderID, TakenOut taken, const QString& shownRecordIDs,
                          const FolderCounts& counts, const QHash<QString, qint64>& numbers)
{
    if (!ActiveRecords::current->isOpen())
        return;
    // The trees, the list and the linked views show what is still so; a count begun for the removal ends as it would.
    if (taken == TakenOut::none) {
        if (!counts.isEmpty() && !numbers.isEmpty())
            counts.show(numbers);
        return;
    }
    const bool listed = FolderPanes::current->selectedFolderID(module) == folderID;
    // A job may end after the user has turned to another module, or begun to edit a record of the list: what is
    // shown stays as it is.
    const bool active = ActiveRecords::current->module() == module && !imUI::isEditingRecord() && !imUI::isLayouting();
    if (active)
        imTreeViewBox_FolderRefresh(module, folderID);
    else if (listed)
        reloadFolderTree(module, folderID);
    // The second tree is read again only where it cannot tell by itself: the records it shows, whose folders a hundred
    // thousand of them take a second to read, have only left this one, all of them or some.
    const auto folders = imDB::folderViews[module];
    if (!listed && !shownRecordIDs.isEmpty() && folders && folders->shownRecordIDs() == shownRecordIDs) {
        if (taken == TakenOut::all)
            folders->Show_Folder_Left(folderID.toLongLong());
    } else if (!active) {
        ActiveRecords::current->setFollowedIds({});
    } else {
        // The selection may be the same as before, but its folders are not.
        ActiveRecords::current->setFollowedIds({});
        LinkedRecords::current->followSelection(module, true);
    }
    if (!counts.isEmpty())
        counts.show(numbers);
    countInBackground(FolderCounts::ofFolder(module, folderID).besides(counts));
}

void recountShownFolders(imModul module)
{
    countInBackground(FolderCounts::ofShown(module));
}

// A folder's number goes down by the deleted records that were in any of the folders it covers; the others keep
// theirs, which a count of a large folder would take long to confirm.
void leaveShownFolders(imModul module, const QStringList& deletedIds,
                       const std::optional<QHash<qint64, QSet<qint64>>>& held)
{
    if (!held) {
        recountShownFolders(module);
        return;
    }
    const auto trees = FolderPanes::current->trees(module);
    if (trees.empty() || held->isEmpty())
        return;
    std::vector<const QSet<qint64>*> gone;
    for (const QString& id : deletedIds) {
        if (const auto folders = held->constFind(id.toLongLong()); folders != held->cend())
            gone.push_back(&*folders);
    }
    // A number whose count has yet to come is older than the deletion, which its count may not see.
    QStringList recounted;
    for (const auto& shown : trees) {
        imTreeView& tree = *shown;
        for (const auto& folder : tree.allFolders()) {
            if (folder->imKeywordsCount < 0)
                continue;
            if (FolderCounts::isPending(module, folder->GetChildrenIDs())) {
                recounted << folder->GetChildrenIDs();
                continue;
            }
            QSet<qint64> covered;
            for (const QString& id : folder->GetChildrenIDs().split(u','))
                covered.insert(id.toLongLong());
            const auto left =
                std::ranges::count_if(gone, [&](const auto* folders) { return folders->intersects(covered); });
            folder->imKeywordsCount = std::max<qint64>(0, folder->imKeywordsCount - left);
        }
        tree.Refresh();
    }
    countInBackground({module, recounted, true});
}

} // namespace imLink
