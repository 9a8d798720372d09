/*
 * Keeps the links between nodes and passes their changes on to the control that shows them. A
 * parent holds its children by Ref, while the way up is a plain pointer, which has to be cleared
 * whenever a parent lets go of a child. The control is found by climbing to the hidden root, so a
 * branch outside a tree changes without telling anyone. Changes of shape call structureChanged
 * before anything that depends on which nodes are showing.
 */
#include "platform/ui/lists/tree_view.h"

#include "platform/ui/accessibility/accessibility.h"

#include <algorithm>

TreeViewNode::TreeViewNode(const QString& text) : m_text(text) {}

TreeViewNode::~TreeViewNode()
{
    // A child may outlive its parent through a Ref held elsewhere; its m_parent would then point
    // to freed memory.
    for (const auto& child : m_children)
        child->m_parent = nullptr;
}

DesktopTreeView* TreeViewNode::tree() const
{
    const TreeViewNode* top = this;
    while (top->m_parent)
        top = top->m_parent;
    return top->m_tree;
}

template <class T>
void TreeViewNode::assign(T& target, const T& value)
{
    if (target == value)
        return;
    target = value;
    if (auto* owner = tree())
        owner->repaint();
}

void TreeViewNode::SetText(const QString& text)
{
    // Compared before assign overwrites m_text, since afterwards the two would be equal.
    const bool changed = text != m_text;
    assign(m_text, text);
    if (auto* owner = changed && accessibility::listening() ? tree() : nullptr)
        if (const int row = owner->rowOf(refTo(this)); row >= 0)
            owner->announceAccessibly(AccessibleChange::Name, row);
}
void TreeViewNode::SetTextColor(const QColor& color)
{
    assign(m_textColor, color);
}
void TreeViewNode::SetFontBold(bool bold)
{
    assign(m_bold, bold);
}

void TreeViewNode::AppendNode(const Ref<TreeViewNode>& node)
{
    // The climb begins at this node itself, so appending a node to itself throws too. Nothing has
    // been moved yet at that point.
    for (const TreeViewNode* ancestor = this; ancestor; ancestor = ancestor->m_parent)
        if (ancestor == &*node)
            throw InvalidArgumentException("A node cannot be put inside itself.");
    // Our own Ref keeps the node alive while removeChild drops the old parent's. A node appended
    // again to the same parent moves to the end.
    const Ref<TreeViewNode> child = node;
    if (child->m_parent)
        child->m_parent->removeChild(*child);
    child->m_parent = this;
    m_children.push_back(child);
    if (auto* owner = tree())
        owner->structureChanged();
}

void TreeViewNode::removeChild(TreeViewNode& child)
{
    child.m_parent = nullptr;
    std::erase_if(m_children, [&](const auto& each) { return each.get() == &child; });
    if (auto* owner = tree()) {
        owner->structureChanged();
        owner->deselectHiddenNodes();
    }
}

Ref<TreeViewNode> TreeViewNode::Node(int index) const
{
    return at(m_children, index);
}

Ref<TreeViewNode> TreeViewNode::ParentNode() const
{
    return m_parent && !m_parent->m_tree ? refTo(m_parent) : nullptr;
}

int TreeViewNode::Depth() const
{
    int depth = 1;
    // Stops at the hidden root: a child of a top-level node climbs one step and gets 2. In a
    // detached branch the topmost node counts as 1.
    for (const TreeViewNode* ancestor = m_parent; ancestor && !ancestor->m_tree; ancestor = ancestor->m_parent)
        ++depth;
    return depth;
}

void TreeViewNode::SetExpanded(bool expanded)
{
    if (std::exchange(m_expanded, expanded) == expanded)
        return;
    if (auto* owner = tree()) {
        owner->structureChanged();
        owner->deselectHiddenNodes();
        // Whether the folder is open is what the tools say of it next to its name.
        if (const int row = accessibility::listening() ? owner->rowOf(refTo(this)) : -1; row >= 0)
            owner->announceAccessibly(AccessibleChange::State, row);
    }
}
