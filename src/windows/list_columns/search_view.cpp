/*
 * Builds the folder tree in one pass over the rows of a query, and keeps each node it adds in a
 * hash by folder id. addFolder looks there for the parent of the next folder, and
 * Find_Node_inTreeSearch answers from it after the load, so tree and hash are emptied and filled
 * together.
 */
#include "windows/list_columns/search_view.h"

#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "model/folders/folder_tree.h"
#include "platform/sql/row_set.h"

imSearchView::imSearchView(imModul module, const Ref<imTreeView>& tree) : m_module(module), m_tree(tree) {}

void imSearchView::Load_Tree(qint64 folderToReveal)
{
    // Hidden while it fills, and shown again however the load ends.
    m_tree->SetVisible(false);
    const ScopeExit show([this] {
        m_tree->SetVisible(true);
        m_tree->Refresh();
    });
    m_tree->RemoveAllNodes();
    m_nodes.clear();
    try {
        // Ordered by depth, every folder comes after its parent.
        const auto folders =
            imDB::imDatabase->SelectChecked("SELECT id, parent_id, keyword, depth FROM " + imDB::prefix() + "keyword_" +
                                            moduleInfo(m_module).code + " ORDER BY depth, parent_id,keyword");
        for (const auto& folder : *folders)
            addFolder(folder);
    } catch (const DatabaseException& error) {
        // The folders added before the error stay in the tree and are shown; only expanding and
        // revealing are skipped.
        im::logError("[imSearchView.Load_TreeRows] " + error.Message);
        im::imMessageBox(imStrings::imKeywordErrorCreatingFolderView() + " " + error.Message);
        return;
    }
    if (imDB::SUPRT->DoExpandTreeOnLoad)
        m_tree->ExpandAll(true);
    if (folderToReveal >= 0)
        m_tree->imRevealNode(Find_Node_inTreeSearch(folderToReveal), true);
}

void imSearchView::addFolder(const RowSet& folder)
{
    const qint64 id = folder.Column("id").IntegerValue(), parentId = folder.Column("parent_id").IntegerValue();
    const auto node = makeRef<imTreeViewNode>(id, parentId, folder.Column("keyword").StringValue());
    if (parentId == 0) {
        node->styleAsTopLevel();
        m_tree->AppendNode(node);
    } else if (const auto parent = Find_Node_inTreeSearch(parentId)) {
        parent->AppendNode(node);
    } else {
        // A folder whose parent was not added is left out, and so is what lies below it, since it
        // does not enter m_nodes: if 7 is missing, 9 under 7 is dropped, and then 12 under 9.
        im::logError(QString("Keyword not added to extende search taglist : %1, ID: %2, child.itemdata: %2")
                         .arg(node->Text(), QString::number(id)));
        return;
    }
    m_nodes.insert(id, node);
}
