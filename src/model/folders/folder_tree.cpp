/*
 * Extends the platform's tree with folder nodes that draw their own count and frame, and with ways
 * to find, open and select folders. Nearly every operation on the tree starts from allFolders, a
 * flat list taken before anything is folded or opened. Operations that change many folders lock
 * drawing until they are done.
 */
#include "model/folders/folder_tree.h"

#include "core/app/ui_constants.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "platform/base/guard.h"
#include "platform/ui/graphics/graphics.h"

#include <algorithm>

namespace {

constexpr int kBadgeFontSize = 11;
constexpr int kBadgePadding = 8;
constexpr int kBadgeMargin = 2;
constexpr int kBadgeArc = 15;
// Left free between a name and its badge, since the name is measured in the badge's smaller font.
constexpr int kNameAllowance = 35;
constexpr QColor kBadgeColor{0xC0, 0xC0, 0xC0};
constexpr QColor kSelectedCountColor{0x00, 0x00, 0x80};

void collectBranch(const Ref<TreeViewNode>& top, std::vector<Ref<imTreeViewNode>>& folders)
{
    // A stack of its own replaces recursion. Children are pushed last to first, so the first is
    // taken next and the list comes out in the order of the tree, each folder before its children.
    std::vector<Ref<TreeViewNode>> waiting{top};
    while (!waiting.empty()) {
        const auto node = waiting.back().cast<imTreeViewNode>();
        waiting.pop_back();
        folders.push_back(node);
        for (int child = node->NodeCount() - 1; child >= 0; --child)
            waiting.push_back(node->Node(child));
    }
}

// Climbs from the node until it meets `top` or runs out of parents. A nil node gives false.
bool isAtOrBelow(Ref<TreeViewNode> node, const Ref<TreeViewNode>& top)
{
    while (node && node != top)
        node = node->ParentNode();
    return bool(node);
}

} // namespace

imTreeViewNode::imTreeViewNode(qint64 id, qint64 parentId, const QString& name)
    : TreeViewNode(name), id(id), parent_id(parentId), name(name)
{
    ItemData = id;
}

void imTreeViewNode::styleAsTopLevel()
{
    SetText(name.toUpper());
    SetTextColor(imUI::imTreeViewParentNodeColor);
    SetFontBold(imUI::imTreeViewParentNodeBold);
}

QString imTreeViewNode::GetChildrenIDs() const
{
    // Stays empty when the setting is off, so the result is then the node's own id. Otherwise
    // folder 4 with 9 and 12 below it gives "4,9,12".
    std::vector<Ref<imTreeViewNode>> below;
    if (imDB::SUPRT->DoShowKeywordChildren)
        for (int child = 0; child < NodeCount(); ++child)
            collectBranch(Node(child), below);

    QString ids = QString::number(id);
    for (const auto& node : below)
        ids += ',' + QString::number(node->id);
    return ids;
}

void imTreeViewNode::onDrawForeground(Graphics& g, int x, DesktopTreeView& tree)
{
    if (imKeywordsCount >= 0)
        drawBadge(g, x + tree.GetMeasure(DesktopTreeView::Measure::WidthBeforeText));
    if (imDrawFrame) {
        g.SetDrawingColor(imUI::imDotLineDrawerColorTreeBox);
        g.DrawRectangle(2, 0, g.Width() - 2, g.Height());
    }
}

void imTreeViewNode::drawBadge(Graphics& g, int textLeft) const
{
    // The font has to be set before any width is measured, as the badge is sized to its text.
    g.SetFontName("Arial");
    g.SetFontSize(kBadgeFontSize);
    g.SetBold(FontBold());
    const QString count = QString::number(imKeywordsCount);
    const int width = int(g.TextWidth(count)) + 2 * kBadgePadding;
    // The badge sits at the right edge. In a row 200 wide, a count 14 wide gives a badge of 14 +
    // 16 = 30, starting at 200 - 2 - 30 = 168.
    const QRect badge(g.Width() - kBadgeMargin - width, kBadgeMargin, width, g.Height() - 2 * kBadgeMargin);
    // Where the name would come too close, the badge is left out rather than drawn over it.
    if (textLeft + g.TextWidth(Text()) + kNameAllowance >= badge.left())
        return;

    g.SetDrawingColor(Selected() ? Qt::white : kBadgeColor);
    g.FillRoundRectangle(badge.left(), badge.top(), badge.width(), badge.height(), kBadgeArc, kBadgeArc);
    g.SetDrawingColor(Selected() ? kSelectedCountColor : Qt::white);
    // Text is placed by its baseline: half the spare height gives the top of the text, and the
    // ascent leads down from there.
    g.DrawText(count, badge.left() + kBadgePadding, (g.Height() - g.TextHeight()) / 2 + g.FontAscent());
}

std::vector<Ref<imTreeViewNode>> imTreeView::allFolders() const
{
    std::vector<Ref<imTreeViewNode>> folders;
    for (int root = 0; root < RootNodeCount(); ++root)
        collectBranch(RootNodes(root), folders);
    return folders;
}

Ref<imTreeViewNode> imTreeView::findFolder(qint64 id) const
{
    for (const auto& folder : allFolders())
        if (folder->id == id)
            return folder;
    return {};
}

void imTreeView::imRevealNode(const Ref<TreeViewNode>& node, bool select)
{
    if (!node)
        return;
    // Drawn once, at the end. Folding the way to it and opening it again would take its selection away.
    SetLockDrawing(true);
    // Unlocks drawing on every way out, an exception included.
    const ScopeExit drawAgain([this] { SetLockDrawing(false); });
    // Starting from the parent opens the folders above the node and folds all others, the node
    // itself included. For a top-level node there is no parent, so everything is folded.
    for (const auto& folder : allFolders())
        if (folder->HasExpander())
            folder->SetExpanded(isAtOrBelow(node->ParentNode(), folder));
    // Comes after the opening, since a node inside a folded folder has no row to select.
    if (select)
        selectShown(node);
}

void imTreeView::selectShown(const Ref<TreeViewNode>& node)
{
    if (const int row = node ? rowOf(node) : -1; row >= 0) {
        scrollToRow(row);
        AddToSelection(row);
    }
}

void imTreeView::openWayTo(const Ref<TreeViewNode>& node)
{
    if (!node)
        return;
    // Begins at the parent, so the node itself stays open or folded as it was.
    for (auto ancestor = node->ParentNode(); ancestor; ancestor = ancestor->ParentNode())
        ancestor->SetExpanded(true);
    selectShown(node);
}

std::vector<qint64> imTreeView::openFolderIds() const
{
    std::vector<qint64> ids;
    for (const auto& folder : allFolders())
        if (folder->Expanded())
            ids.push_back(folder->id);
    return ids;
}

void imTreeView::reopen(const std::vector<qint64>& ids)
{
    SetLockDrawing(true);
    const ScopeExit drawAgain([this] { SetLockDrawing(false); });
    // Ids that are no longer in the tree are passed over, as are folders that have lost their
    // expander.
    for (const auto& folder : allFolders())
        if (folder->HasExpander() && std::ranges::find(ids, folder->id) != ids.end())
            folder->SetExpanded(true);
}

void imTreeView::onMouseUp(int x, int y)
{
    // Releases outside a folder's body never reach the platform's handling.
    if (NodeFromPoint(x, y).zone == Zone::Body)
        DesktopTreeView::onMouseUp(x, y);
}
