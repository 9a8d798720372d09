// Showing a module's folders in the two trees.
#include "windows/folders/folder_view.h"

#include "core/app/ui_constants.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "model/folders/folder_table.h"
#include "model/folders/folder_tree.h"
#include "model/links/record_ids.h"
#include "platform/base/formats/numbers.h"
#include "platform/sql/transaction.h"
#include "windows/main/boxes/tree_box.h"
#include "windows/main/main_window.h"

namespace {

using Folder = FolderTable::Folder;

Ref<imTreeViewNode> makeNode(const Folder& folder)
{
    const auto node = makeRef<imTreeViewNode>(folder.id, folder.parentID, folder.name);
    if (folder.parentID == imFolderView::kTopLevel)
        node->styleAsTopLevel();
    return node;
}

// The tree grows from the top, so a folder whose parents never get there is left out.
void fillTree(imTreeView& tree, const std::vector<Ref<imTreeViewNode>>& nodes, const QString& treeName)
{
    QHash<qint64, std::vector<Ref<imTreeViewNode>>> waitingFor;
    for (const auto& node : nodes)
        waitingFor[node->parent_id].push_back(node);

    std::vector<Ref<imTreeViewNode>> placed = waitingFor.take(imFolderView::kTopLevel);
    for (const auto& node : placed)
        tree.AppendNode(node);
    for (size_t next = 0; next < placed.size(); ++next) {
        const auto parent = placed[next];
        for (const auto& child : waitingFor.take(parent->id)) {
            parent->AppendNode(child);
            placed.push_back(child);
        }
    }

    for (const auto& orphans : std::as_const(waitingFor))
        for (const auto& node : orphans)
            im::logError(QString("Keyword not added to %1 : %2, ID: %3, child.itemdata: %3")
                             .arg(treeName, node->Text(), QString::number(node->id)));
}

// Whoever reads the table in the order of depth relies on finding each folder after its parent.
void storeDepths(imModul module, const FolderTable& table, const imTreeView& tree)
{
    auto outdated = tree.allFolders();
    std::erase_if(outdated, [&](const auto& node) { return table.find(node->id)->depth == node->Depth(); });
    if (outdated.empty())
        return;
    try {
        Transaction transaction(imDB::connection());
        for (const auto& node : outdated)
            imDB::imDatabase->ExecuteChecked("UPDATE " + FolderTable::name(module) + " SET depth = ? WHERE id = ?",
                                             {node->Depth(), node->id});
        transaction.commit();
    } catch (const DatabaseException& error) {
        im::logError("[imFolderView.KeywordTableUpdateDepthRows] " + error.Message);
        im::imMessageBox(error.Message);
    }
}

QSet<qint64> foldersOfRecords(imModul module, const QString& idList)
{
    const auto rows = imDB::imDatabase->SelectChecked(
        QString("SELECT DISTINCT key_id FROM %1 WHERE %2_id IN (%3)")
            .arg(FolderTable::assignmentsName(module), moduleInfo(module).code, idList));
    QSet<qint64> folders;
    for (const RowSet& row : *rows)
        folders.insert(row.ColumnAt(0).IntegerValue());
    return folders;
}

std::vector<Ref<imTreeViewNode>> nodesWithAncestors(imModul module, const QSet<qint64>& assigned)
{
    if (assigned.isEmpty())
        return {};
    const FolderTable table(module);
    QSet<qint64> shown;
    for (const qint64 id : assigned)
        for (const Folder* folder : table.ancestry(id))
            shown.insert(folder->id);

    std::vector<Ref<imTreeViewNode>> nodes;
    for (const Folder& folder : table.folders()) {
        if (!shown.contains(folder.id))
            continue;
        const auto& node = nodes.emplace_back(makeNode(folder));
        if (!assigned.contains(folder.id)) {
            node->imIsAttributedKey = false;
            node->SetTextColor(imUI::imTreeViewNotAttributedKeyColor);
            node->SetFontBold(false);
        }
    }
    return nodes;
}

} // namespace

imFolderView::imFolderView(imModul module)
    : m_module(module), pTreeView1(Main::WindowMain->imTreeViewBox1->trees[module]),
      pTreeView2(Main::WindowMain->imTreeViewBox2->trees[module])
{}

void imFolderView::Load_Tree(qint64 folderID)
{
    const auto tree = pTreeView1.lock();
    try {
        const FolderTable table(m_module);
        std::vector<Ref<imTreeViewNode>> nodes;
        for (const Folder& folder : table.folders())
            nodes.push_back(makeNode(folder));

        tree->RemoveAllNodes();
        fillTree(*tree, nodes, "TreeView1");
        if (imDB::SUPRT->DoExpandTreeOnLoad)
            tree->ExpandAll(true);
        tree->imRevealNode(tree->findFolder(folderID), true);
        storeDepths(m_module, table, *tree);
    } catch (const DatabaseException& error) {
        im::logError("[imFolderView.Load_TreeRows] " + error.Message);
        im::imMessageBox(imStrings::imKeywordErrorCreatingFolderView() + " " + error.Message);
    }
}

void imFolderView::Load_Tree_for_ID(const QString& recordIDs, const QString& folderID)
{
    const auto tree = pTreeView2.lock();
    tree->RemoveAllNodes();
    m_shownRecordIDs = recordIDs;
    if (recordIDs.isEmpty())
        return;
    try {
        const auto assigned = foldersOfRecords(m_module, recordIds::sqlList(recordIDs));
        fillTree(*tree, nodesWithAncestors(m_module, assigned), "TreeView2");
    } catch (const DatabaseException& error) {
        m_shownRecordIDs.clear();
        im::logError("[imFolderView.Load_Tree_for_IDRows] " + error.Message);
        im::imMessageBox(arbStrings::Error_while_retrieving_f() + im::nl2() + error.Message);
        return;
    }

    // Every branch here ends in a folder of the records, so folding one would hide what the tree is for.
    tree->ExpandAll(true);
    if (!folderID.isEmpty())
        tree->selectShown(tree->findFolder(number::toInteger(folderID)));
    else if (const auto selected = pTreeView1->selectedFolder())
        tree->selectShown(tree->findFolder(selected->id));
}

QStringList imFolderView::imGetAssignedRecordsIDArray(const QString& folderID) const
{
    QStringList ids;
    try {
        const auto rows =
            imDB::imDatabase->SelectChecked(QString("SELECT DISTINCT %1_id FROM %2 WHERE key_id = ?")
                                                .arg(moduleInfo(m_module).code, FolderTable::assignmentsName(m_module)),
                                            {number::toInteger(folderID)});
        for (const RowSet& row : *rows)
            ids << row.StringAt(0);
    } catch (const DatabaseException& error) {
        im::logError("[imFolderView.imGetAssignedRecordsIDArrayRows] " + error.Message);
    }
    return ids;
}
