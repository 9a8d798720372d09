/*
 * Presents a tree of nodes as a flat run of equally high rows, and turns points, keys, drags and
 * accessibility requests into nodes. A hidden root node holds the top-level nodes, and the
 * unfolded ones below it are cached as rows, rebuilt at the first use after structureChanged().
 * Row numbers therefore hold only until the structure next changes, while nodes stay valid through
 * their Refs. Changes to the selection made here end in select(), which keeps the nodes' flags,
 * the announcements and the event in step. Painting, layout and scroll bars belong to the
 * TreeWidget.
 */
#include "platform/ui/lists/tree_view.h"

#include "platform/base/guard.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/lists/tree_widget.h"

#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace {

// Goes depth first, so that a node comes right before its unfolded children: an unfolded A holding
// A1, then B, give rows 0, 1 and 2. The parent itself is not added, which is why the root has no
// row.
void appendUnfolded(const TreeViewNode& parent, std::vector<Ref<TreeViewNode>>& rows)
{
    for (int index = 0; index < parent.NodeCount(); ++index) {
        const auto node = parent.Node(index);
        rows.push_back(node);
        if (node->Expanded())
            appendUnfolded(*node, rows);
    }
}

// Descends after folding too, so that a branch opened again later shows its inner branches folded.
// A node without an expander is passed over together with whatever is below it.
void expandBranch(const TreeViewNode& parent, bool expanded)
{
    for (int index = 0; index < parent.NodeCount(); ++index) {
        if (const auto node = parent.Node(index); node->HasExpander()) {
            node->SetExpanded(expanded);
            expandBranch(*node, expanded);
        }
    }
}

} // namespace

DesktopTreeView::DesktopTreeView()
    : DesktopControl(new TreeWidget, {.usesPresses = true, .usesWheel = true, .reportsRelease = true}),
      m_root(makeRef<TreeViewNode>())
{
    m_root->m_tree = this;
    // The root has to count as unfolded: shows() tests this flag on every ancestor, the root
    // included, and would otherwise find no node shown.
    m_root->m_expanded = true;
    releaseOnClose(SelectionChanged, NodeMouseDown, NodeDoubleClick, BeginDragNode, DragOverNode, DropOnNode);
}

// A Ref may keep the root alive longer than the tree, so its pointer back is cleared.
DesktopTreeView::~DesktopTreeView()
{
    m_root->m_tree = nullptr;
}

TreeWidget& DesktopTreeView::view() const
{
    return static_cast<TreeWidget&>(*widget());
}

// A request made while drawing is locked is dropped, not queued; SetLockDrawing() makes up for it
// when it unlocks.
void DesktopTreeView::repaint()
{
    if (!m_drawingLocked)
        view().viewport()->update();
}

void DesktopTreeView::structureChanged()
{
    m_rowsAreStale = true;
    view().invalidate();
    repaint();
}

// The returned reference is to the cache itself: a later call after a change of structure refills
// it, and iterators into it are then lost.
const std::vector<Ref<TreeViewNode>>& DesktopTreeView::rows() const
{
    if (std::exchange(m_rowsAreStale, false)) {
        m_rows.clear();
        appendUnfolded(*m_root, m_rows);
    }
    return m_rows;
}

void DesktopTreeView::AppendNode(const Ref<TreeViewNode>& node)
{
    m_root->AppendNode(node);
}
int DesktopTreeView::RootNodeCount() const
{
    return m_root->NodeCount();
}
Ref<TreeViewNode> DesktopTreeView::RootNodes(int index) const
{
    return m_root->Node(index);
}
void DesktopTreeView::ExpandAll(bool expanded)
{
    // Drawn once, at the end.
    const ScopeExit drawAgain([this, wasLocked = std::exchange(m_drawingLocked, true)] { SetLockDrawing(wasLocked); });
    expandBranch(*m_root, expanded);
}

// The removed nodes may live on in Refs held elsewhere, so they are cut from the root. The rows go
// stale before the selection is cleared, so that select() already finds an empty tree.
void DesktopTreeView::RemoveAllNodes()
{
    // A tree emptied again, as the linked folders are at every change of the selection to records in none, changes
    // nothing to paint again.
    if (m_root->m_children.empty() && m_selection.empty())
        return;
    for (const auto& node : std::exchange(m_root->m_children, {}))
        node->m_parent = nullptr;
    m_rows.clear();
    structureChanged();
    select({});
}

// Gives -1 also for a node of this tree that lies in a folded branch.
int DesktopTreeView::rowOf(const Ref<TreeViewNode>& node) const
{
    const auto found = std::find(rows().begin(), rows().end(), node);
    return found == rows().end() ? -1 : int(found - rows().begin());
}

// With several nodes selected this is the topmost one, whichever was selected first; selected
// nodes without a row do not count.
int DesktopTreeView::SelectedIndex() const
{
    const auto found = std::ranges::find_if(rows(), [](const auto& node) { return node->Selected(); });
    return found == rows().end() ? -1 : int(found - rows().begin());
}

Ref<TreeViewNode> DesktopTreeView::SelectedNode() const
{
    const int row = SelectedIndex();
    return row < 0 ? nullptr : rows()[row];
}

void DesktopTreeView::SetSelectedIndex(int row)
{
    SetSelectedNode(row == -1 ? nullptr : Ref<TreeViewNode>(at(rows(), row)));
}

// A null node or one of another tree clears the selection. The ancestors are unfolded first,
// because select() announces the node by its row, and it has none in a folded branch.
void DesktopTreeView::SetSelectedNode(const Ref<TreeViewNode>& node)
{
    if (!node || node->tree() != this) {
        select({});
        return;
    }
    for (auto ancestor = node->ParentNode(); ancestor; ancestor = ancestor->ParentNode())
        ancestor->SetExpanded(true);
    select({node});
}

void DesktopTreeView::AddToSelection(int row)
{
    const auto node = at(rows(), row);
    if (node->Selected())
        return;
    // Without MultiSelection the list starts empty, so the new node replaces those selected
    // before.
    auto nodes = MultiSelection ? m_selection : decltype(m_selection)();
    nodes.push_back(node);
    select(nodes);
}

// The same nodes in the same order change nothing and raise no event. The old flags are cleared
// before the new ones are set, so a node in both lists ends up selected. The event comes last,
// when its handlers can read the finished state.
void DesktopTreeView::select(std::vector<Ref<TreeViewNode>> nodes)
{
    if (nodes == m_selection)
        return;
    for (const auto& node : m_selection)
        node->m_selected = false;
    const auto before = std::exchange(m_selection, std::move(nodes));
    for (const auto& node : m_selection)
        node->m_selected = true;
    repaint();
    // The tools read the folder that the keys or the mouse moved to: that it is selected, and those shown before no
    // longer, after which it takes the focus.
    announceAccessibly(AccessibleChange::Selection);
    if (const int row = SelectedIndex(); row >= 0 && HasFocus()) {
        const auto& unfolded = rows();
        for (const auto& node : before)
            if (const auto shown = std::find(unfolded.begin(), unfolded.end(), node);
                !node->m_selected && shown != unfolded.end())
                announceAccessibly(AccessibleChange::Selection, int(shown - unfolded.begin()));
        announceAccessibly(AccessibleChange::Selection, row);
        announceAccessibly(AccessibleChange::Focus, row);
    }
    onSelectionChanged();
}

// A part's place in the list is its row number, which pressAccessiblePart() and the announcements
// in select() rely on. Rows scrolled out of sight are listed too, with empty bounds.
std::vector<AccessiblePart> DesktopTreeView::accessibleParts() const
{
    std::vector<AccessiblePart> parts;
    const int focused = HasFocus() ? SelectedIndex() : -1;
    const QRect shown({}, Bounds().size());
    const auto& unfolded = rows();
    for (int row = 0; row < int(unfolded.size()); ++row) {
        const TreeViewNode& node = *unfolded[size_t(row)];
        parts.push_back({.role = AccessibleRole::TreeItem,
                         .name = node.Text(),
                         .bounds = rowBounds(row) & shown,
                         .enabled = isUsable(),
                         .focused = row == focused,
                         .selected = node.Selected(),
                         .expanded = node.HasExpander() ? std::optional(node.Expanded()) : std::nullopt,
                         .level = node.Depth()});
    }
    return parts;
}

void DesktopTreeView::pressAccessiblePart(int row)
{
    if (row >= 0 && row < int(rows().size()))
        SetSelectedIndex(row);
}

// Whether the node itself is folded does not matter, only its ancestors do. A removed node has no
// way up to the root and counts as not shown.
bool DesktopTreeView::shows(const TreeViewNode& node) const
{
    for (const TreeViewNode* ancestor = node.m_parent; ancestor && ancestor->m_expanded; ancestor = ancestor->m_parent)
        if (ancestor == m_root.get())
            return true;
    return false;
}

// Works on a copy, so that select() can compare it with the present selection and stay silent
// where nothing was hidden.
void DesktopTreeView::deselectHiddenNodes()
{
    auto nodes = m_selection;
    std::erase_if(nodes, [this](const auto& node) { return !shows(*node); });
    select(nodes);
}

// The widget counts from inside its frame, the control from its outer corner; the frame's width is
// the difference.
QRect DesktopTreeView::rowBounds(int row) const
{
    return view().rowRect(row).translated(view().frameWidth(), view().frameWidth());
}

QRect DesktopTreeView::keyboardMenuArea() const
{
    const int row = SelectedIndex();
    if (row < 0)
        return DesktopControl::keyboardMenuArea();
    const int frame = view().frameWidth();
    // Clipped to the visible part, so a selected row scrolled out of sight gives an empty area.
    return rowBounds(row) & QRect({frame, frame}, view().viewport()->size());
}

// The strip one indent wide just left of the row's content, in the control's coordinates.
QRect DesktopTreeView::expanderBounds(int row) const
{
    const QRect bounds = rowBounds(row);
    const int left = TreeWidget::contentLeft(*at(rows(), row)) - TreeWidget::kIndent;
    return {bounds.x() + left, bounds.y(), TreeWidget::kIndent, bounds.height()};
}

DesktopTreeView::Hit DesktopTreeView::NodeFromPoint(int x, int y) const
{
    const QPoint inside = QPoint(x, y) - QPoint(1, 1) * view().frameWidth();
    // With rows 20 high, a frame of 1 and 30 scrolled away, y = 15 gives (14 + 30) / 20, row 2.
    // Division rounds towards zero, so a point just above the content could pass for row 0; the
    // test of the content area below rules that out.
    const int row = (inside.y() + VerticalScrollbarValue()) / m_nodeHeight;
    if (!QRect({}, view().contentSize()).contains(inside) || row >= std::ssize(rows()))
        return {};
    const auto node = rows()[row];
    return {node, row, node->HasExpander() && expanderBounds(row).contains(x, y) ? Zone::Expander : Zone::Body};
}

int DesktopTreeView::GetMeasure(Measure measure) const
{
    switch (measure) {
    case Measure::VisibleHeight: return view().contentSize().height();
    case Measure::VisibleWidth: return view().contentSize().width();
    case Measure::RowHeight: return m_nodeHeight;
    case Measure::WidthBeforeText: return TreeWidget::kTextGap;
    }
    return 0;
}

int DesktopTreeView::VerticalScrollbarValue() const
{
    view().layOut();
    return view().verticalScrollBar()->value();
}

void DesktopTreeView::SetVerticalScrollbarValue(int value)
{
    view().layOut();
    view().verticalScrollBar()->setValue(value);
}

// Scrolls no further than needed. With rows 20 high and 100 visible, row 7 has its top at 140 and
// needs at least 60: from 0 it scrolls to 60, from 200 back to 140, and from 100 not at all. Where
// the view is lower than a row, the row's top wins.
void DesktopTreeView::scrollToRow(int row)
{
    const int top = row * m_nodeHeight;
    const int lowest = top + m_nodeHeight - GetMeasure(Measure::VisibleHeight);
    SetVerticalScrollbarValue(std::min(top, std::max(lowest, VerticalScrollbarValue())));
}

// The flag is set before repaint(), so locking paints nothing and unlocking paints once.
void DesktopTreeView::SetLockDrawing(bool locked)
{
    m_drawingLocked = locked;
    repaint();
}

void DesktopTreeView::SetNodeHeight(int height)
{
    // At least 1, since NodeFromPoint() divides by it.
    m_nodeHeight = std::max(1, height);
    structureChanged();
}

void DesktopTreeView::SetHasBorder(bool hasBorder)
{
    view().setFrameShape(hasBorder ? QFrame::StyledPanel : QFrame::NoFrame);
    view().invalidate();
}

void DesktopTreeView::sizeChanged()
{
    view().invalidate();
}

void DesktopTreeView::setColor(QColor& target, const QColor& color)
{
    if (std::exchange(target, color) != color)
        repaint();
}

bool DesktopTreeView::onDragOver(int x, int y, DragItem& item, int action)
{
    // Near the edges the tree scrolls, so that every folder can be reached in one drag.
    const int edge = m_nodeHeight / 2;
    // With rows 20 high, the outer 10 pixels at top and bottom scroll by 10 at each call; the
    // scroll bar stops at its own ends.
    if (y < edge || y > Height() - edge)
        SetVerticalScrollbarValue(VerticalScrollbarValue() + (y < edge ? -edge : edge));

    if (DesktopControl::onDragOver(x, y, item, action))
        return true;
    // Looked up after the scrolling, so that the handler gets the node now under the pointer;
    // beside the rows it gets none and -1.
    const Hit hit = NodeFromPoint(x, y);
    item.FirstItem();
    onDragOverNode(hit.node, hit.node ? hit.row : -1, item);
    return false;
}

void DesktopTreeView::onDropObject(DragItem& item, int action)
{
    // Found before the base class handles the drop, so that rows changed there do not alter the
    // target. It is null for a drop beside the rows.
    const auto node = NodeFromPoint(item.DropLeft(), item.DropTop()).node;
    DesktopControl::onDropObject(item, action);
    item.FirstItem();
    onDropOnNode(node, item);
}
