// A tree of one-line nodes, which may be subclassed to carry data and to draw on their rows.
//
// A row index counts the unfolded nodes from the top, also those scrolled away. Changing the selection from code
// raises SelectionChanged. Any handler may rebuild the tree.
#pragma once

#include "platform/ui/controls/control.h"

#include <QColor>
#include <QVariant>

#include <vector>

class DesktopTreeView;
class TreeWidget;

// Made with makeRef. A node stays valid after it has left its tree.
class TreeViewNode : public Object {
public:
    explicit TreeViewNode(const QString& text = {});
    ~TreeViewNode() override;

    QVariant ItemData;
    const QString& Text() const { return m_text; }
    void SetText(const QString& text);
    // Invalid for the tree's own text colour.
    QColor TextColor() const { return m_textColor; }
    void SetTextColor(const QColor& color);
    bool HasTextColor() const { return m_textColor.isValid(); }
    bool FontBold() const { return m_bold; }
    void SetFontBold(bool bold);

    // Takes the node away from where it was.
    void AppendNode(const Ref<TreeViewNode>& node);
    int NodeCount() const { return int(m_children.size()); }
    Ref<TreeViewNode> Node(int index) const;
    // Nil at the top level, where Depth is 1.
    Ref<TreeViewNode> ParentNode() const;
    int Depth() const;

    bool HasExpander() const { return !m_children.empty(); }
    bool Expanded() const { return m_expanded; }
    // Folding deselects the nodes that it hides. The tree repaints by itself, once, however many nodes change.
    void SetExpanded(bool expanded);
    bool Selected() const { return m_selected; }

    // `g` covers the row. They are called before and after the tree's own drawing; the node's content begins at x.
    virtual void onDrawBackground(Graphics&, DesktopTreeView&) {}
    virtual void onDrawForeground(Graphics&, int /*x*/, DesktopTreeView&) {}

private:
    friend class DesktopTreeView;

    DesktopTreeView* tree() const;
    template <class T>
    void assign(T& target, const T& value);
    void removeChild(TreeViewNode& child);

    QString m_text;
    QColor m_textColor;
    std::vector<Ref<TreeViewNode>> m_children;
    TreeViewNode* m_parent = nullptr;
    DesktopTreeView* m_tree = nullptr; // set on a tree's hidden root only
    bool m_bold = false;
    bool m_expanded = false;
    bool m_selected = false;
};

class DesktopTreeView : public DesktopControl {
public:
    enum class Zone { None = 0, Expander = 1, Body = 2 };
    enum class Measure { VisibleHeight = 1, VisibleWidth = 2, RowHeight = 3, WidthBeforeText = 4 };
    struct Hit {
        Ref<TreeViewNode> node;
        int row = -1;
        Zone zone = Zone::None;
    };

    DesktopTreeView();
    ~DesktopTreeView() override;

    void AppendNode(const Ref<TreeViewNode>& node);
    void RemoveAllNodes();
    int RootNodeCount() const;
    Ref<TreeViewNode> RootNodes(int index) const;
    Ref<TreeViewNode> GetNodeParent(const Ref<TreeViewNode>& node) const { return node->ParentNode(); }
    std::vector<Ref<TreeViewNode>> NodesOnScreen() const { return rows(); }
    // -1 for a node that is folded away or not in this tree.
    int rowOf(const Ref<TreeViewNode>& node) const;
    virtual void ExpandAll(bool expanded);

    bool MultiSelection = false;
    // The topmost selected row or node; -1 and nil for none. Setting one selects it alone, and unfolds the way to it.
    int SelectedIndex() const;
    void SetSelectedIndex(int row);
    Ref<TreeViewNode> SelectedNode() const;
    void SetSelectedNode(const Ref<TreeViewNode>& node);
    // Replaces the selection unless MultiSelection is on.
    void AddToSelection(int row);

    // In the control's coordinates.
    Hit NodeFromPoint(int x, int y) const;
    QRect rowBounds(int row) const;
    // The selected node, where it can be seen; the whole tree while none is selected.
    QRect keyboardMenuArea() const override;
    QRect expanderBounds(int row) const;
    int GetMeasure(Measure measure) const;
    // In pixels.
    int VerticalScrollbarValue() const;
    void SetVerticalScrollbarValue(int value);
    void scrollToRow(int row);

    void SetLockDrawing(bool locked);
    int NodeHeight() const { return m_nodeHeight; }
    void SetNodeHeight(int height);
    void SetHasBorder(bool hasBorder);
    // An invalid colour stands for the theme's; a transparent one shows what lies beneath.
    QColor BackColor() const { return m_colors.back; }
    QColor NodeEvenColor() const { return m_colors.evenRow; }
    QColor NodeOddColor() const { return m_colors.oddRow; }
    void SetBackColor(const QColor& color) { setColor(m_colors.back, color); }
    void SetNodeEvenColor(const QColor& color) { setColor(m_colors.evenRow, color); }
    void SetNodeOddColor(const QColor& color) { setColor(m_colors.oddRow, color); }
    void SetNodeTextColor(const QColor& color) { setColor(m_colors.text, color); }
    void SetSelectionColor(const QColor& color) { setColor(m_colors.selection, color); }
    void SetInactiveSelectionColor(const QColor& color) { setColor(m_colors.inactiveSelection, color); }

    // MouseUp follows every click. KeyDown is the event of all controls.
    Event<void()> SelectionChanged;
    // After the press has selected the node.
    Event<void(const Ref<TreeViewNode>& node, int x, int y)> NodeMouseDown;
    Event<void(const Ref<TreeViewNode>& node, int x, int y)> NodeDoubleClick;
    // The drag starts if the handler puts something into it.
    Event<void(const Ref<TreeViewNode>& node, int row, DragItem& drag)> BeginDragNode;
    // After DragOver, unless that refused; the node is nil, and the row -1, beside the rows.
    Event<void(const Ref<TreeViewNode>& node, int row, DragItem& drag)> DragOverNode;
    // After DropObject; the node is nil for a drop below the last row.
    Event<void(const Ref<TreeViewNode>& node, DragItem& drag)> DropOnNode;

    virtual void onSelectionChanged() { SelectionChanged(); }
    virtual void onNodeMouseDown(const Ref<TreeViewNode>& node, int x, int y) { NodeMouseDown(node, x, y); }
    virtual void onNodeDoubleClick(const Ref<TreeViewNode>& node, int x, int y) { NodeDoubleClick(node, x, y); }
    virtual void onBeginDragNode(const Ref<TreeViewNode>& node, int row, DragItem& drag)
    {
        BeginDragNode(node, row, drag);
    }
    virtual void onDragOverNode(const Ref<TreeViewNode>& node, int row, DragItem& drag)
    {
        DragOverNode(node, row, drag);
    }
    virtual void onDropOnNode(const Ref<TreeViewNode>& node, DragItem& drag) { DropOnNode(node, drag); }

    bool onDragOver(int x, int y, DragItem& item, int action) override;
    void onDropObject(DragItem& item, int action) override;

    // A tree of the nodes that are unfolded, each open or closed; the tools' action selects one.
    AccessibleRole accessibleRole() const override { return AccessibleRole::Tree; }
    std::vector<AccessiblePart> accessibleParts() const override;
    void pressAccessiblePart(int row) override;

protected:
    void sizeChanged() override;

private:
    friend class TreeViewNode;
    friend class TreeWidget;

    struct Colors {
        QColor back, evenRow, oddRow, text, selection, inactiveSelection, selectionText;
    };

    TreeWidget& view() const;
    const std::vector<Ref<TreeViewNode>>& rows() const;
    void setColor(QColor& target, const QColor& color);
    void repaint();
    void structureChanged();
    void select(std::vector<Ref<TreeViewNode>> nodes);
    void deselectHiddenNodes();
    bool shows(const TreeViewNode& node) const;

    Ref<TreeViewNode> m_root;
    std::vector<Ref<TreeViewNode>> m_selection;
    mutable std::vector<Ref<TreeViewNode>> m_rows;
    mutable bool m_rowsAreStale = false;
    Colors m_colors;
    int m_nodeHeight = 18;
    bool m_drawingLocked = false;
};
