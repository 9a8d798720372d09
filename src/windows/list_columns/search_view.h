// Fills the tree of the extended search with the folders of one module. A node's ItemData is its folder's id.
#pragma once

#include "core/modules.h"
#include "platform/base/ref.h"

#include <QHash>

class imTreeView;
class RowSet;
class TreeViewNode;

class imSearchView {
public:
    imSearchView(imModul module, const Ref<imTreeView>& tree);

    // Replaces the tree's content, then reveals and selects the folder, if there is one with that id: every other
    // branch is folded.
    void Load_Tree(qint64 folderToReveal = -1);
    // Nil if the last load did not show that folder.
    Ref<TreeViewNode> Find_Node_inTreeSearch(qint64 folderId) const { return m_nodes.value(folderId); }

private:
    void addFolder(const RowSet& folder);

    imModul m_module;
    Ref<imTreeView> m_tree;
    QHash<qint64, Ref<TreeViewNode>> m_nodes;
};
