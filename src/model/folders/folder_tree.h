// The control that shows folders, and its nodes. It raises the platform's own events; every node in it is an
// imTreeViewNode.
#pragma once

#include "platform/ui/lists/tree_view.h"

class imTreeViewNode : public TreeViewNode {
public:
    // ItemData holds the id too.
    imTreeViewNode(qint64 id, qint64 parentId, const QString& name);

    const qint64 id;
    // 0 at the top level.
    const qint64 parent_id;
    // As it is stored; the text of a top-level node is in upper case.
    const QString name;
    // False in the second tree for a folder that is only there because one below it holds the records.
    bool imIsAttributedKey = true;
    // After changing these two, refresh the tree. A negative count shows no badge.
    qint64 imKeywordsCount = -1;
    bool imDrawFrame = false;

    void styleAsTopLevel();
    // Its own id and, if the user wants folders to include their sub-folders, those of all below it; joined by ",".
    QString GetChildrenIDs() const;

    void onDrawForeground(Graphics& g, int x, DesktopTreeView& tree) override;

private:
    void drawBadge(Graphics& g, int textLeft) const;
};

class imTreeView : public DesktopTreeView {
public:
    // Nil if there is none.
    Ref<imTreeViewNode> selectedFolder() const { return SelectedNode().as<imTreeViewNode>(); }
    Ref<imTreeViewNode> findFolder(qint64 id) const;
    // Each before those below it.
    std::vector<Ref<imTreeViewNode>> allFolders() const;

    // Folds everything but the way to the node. Does nothing for nil.
    void imRevealNode(const Ref<TreeViewNode>& node, bool select);
    // Opens the way to the node and selects it, leaving open what is open. Does nothing for nil.
    void openWayTo(const Ref<TreeViewNode>& node);
    // The ids of the open folders, and opening them again in a tree that has been read anew.
    std::vector<qint64> openFolderIds() const;
    void reopen(const std::vector<qint64>& ids);
    // Selects it and scrolls to it. Does nothing for nil, or for a node inside a folded one.
    void selectShown(const Ref<TreeViewNode>& node);

    // Only for a release on a folder's name: a click beside the folders or on an expander selects none to list.
    void onMouseUp(int x, int y) override;
};
