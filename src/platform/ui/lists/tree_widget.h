// The widget of a tree view: painting, scrolling, mouse and keys.
#pragma once

#include "platform/ui/lists/tree_view.h"

#include <QAbstractScrollArea>

class TreeWidget : public QAbstractScrollArea {
public:
    static constexpr int kIndent = 16;
    static constexpr int kTextGap = 2;

    TreeWidget();

    // Where a node's content begins.
    static int contentLeft(const TreeViewNode& node) { return kTextGap + node.Depth() * kIndent; }

    void invalidate();
    void layOut();
    QSize contentSize();
    QRect rowRect(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    DesktopTreeView* tree() const;
    void withTree(const std::function<void(DesktopTreeView&)>& work);
    void paintRow(DesktopTreeView& tree, QPainter& painter, int row);
    QColor paintRowBackground(DesktopTreeView& tree, Graphics& g, TreeViewNode& node, int row);
    // A selected node's fill while the tree has the keys, or while it has not.
    static QColor selectionFill(const DesktopTreeView& tree, bool focused);
    void press(DesktopTreeView& tree, const QMouseEvent& event, bool second);
    bool handleKey(DesktopTreeView& tree, int key);

    QSize m_contentSize;
    QPoint m_pressPoint;
    WeakRef<TreeViewNode> m_pressedNode;
    bool m_stale = true;
};
