/*
 * Paints the rows of a tree view and turns mouse, keys and scrolling into calls on its control.
 * The control owns nodes, selection and colours; what is kept here is the laid-out size, a flag
 * that it is out of date, and the node last pressed. Sizes are worked out lazily: whoever needs
 * them goes through contentSize, which lays out first if necessary. Events reach the control
 * through withTree and do nothing without one. Since handlers may rebuild the tree, nodes are held
 * by Ref or WeakRef across calls to them.
 */
#include "platform/ui/lists/tree_widget.h"

#include "platform/ui/accessibility/accessibility.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/shapes.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/lists/row_keys.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

QColor either(const QColor& chosen, const QColor& themed)
{
    return chosen.isValid() ? chosen : themed;
}

} // namespace

TreeWidget::TreeWidget()
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // paintEvent fills the background itself, and a transparent back colour must let through what
    // lies beneath.
    viewport()->setAutoFillBackground(false);
}

DesktopTreeView* TreeWidget::tree() const
{
    return dynamic_cast<DesktopTreeView*>(DesktopControl::fromWidget(this));
}

void TreeWidget::withTree(const std::function<void(DesktopTreeView&)>& work)
{
    if (auto* control = tree())
        control->deliver([&] { work(*control); });
}

void TreeWidget::invalidate()
{
    // Only the call that turns the flag on queues a layOut, so a run of changes costs one. The
    // flag is set from the start, so before the first layOut nothing is queued.
    if (!std::exchange(m_stale, true))
        QMetaObject::invokeMethod(this, &TreeWidget::layOut, Qt::QueuedConnection);
}

void TreeWidget::layOut()
{
    const auto* control = tree();
    // The control is tested first: without one the flag stays set, and a later call still does the
    // layout.
    if (!control || !std::exchange(m_stale, false))
        return;
    m_contentSize = control->Bounds().size() - QSize(2, 2) * frameWidth();
    // The pixels that do not fit, which are also the scroll bar's range: 10 rows of 18 in a height
    // of 100 leave 80. If everything fits, it is 0 and the bar goes away.
    const int hidden = std::max(0, int(control->rows().size()) * control->NodeHeight() - m_contentSize.height());
    if (hidden > 0)
        m_contentSize.rwidth() -= verticalScrollBar()->sizeHint().width();
    setVerticalScrollBarPolicy(hidden > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // Qt pulls the bar's value into the new range, so a tree scrolled to its end does not stay
    // beyond it after folding.
    verticalScrollBar()->setRange(0, hidden);
    verticalScrollBar()->setSingleStep(control->NodeHeight());
    verticalScrollBar()->setPageStep(m_contentSize.height());
}

QSize TreeWidget::contentSize()
{
    layOut();
    return m_contentSize;
}

QRect TreeWidget::rowRect(int row)
{
    const int width = contentSize().width();
    const int height = tree() ? tree()->NodeHeight() : 0;
    // In the viewport's coordinates, without the frame: row 3 at a height of 18, scrolled by 20,
    // has its top at 34. Rows scrolled away upwards get a negative top.
    return {0, row * height - verticalScrollBar()->value(), width, height};
}

void TreeWidget::paintEvent(QPaintEvent* event)
{
    withTree([&](DesktopTreeView& control) {
        QPainter painter(viewport());
        painter.fillRect(event->rect(), either(control.BackColor(), palette().base().color()));
        // The row that the top edge of the repainted area cuts: scrolled by 40 with rows of 18, an
        // area from 0 begins with row 2, whose top is at -4.
        const int first = (control.VerticalScrollbarValue() + event->rect().top()) / control.NodeHeight();
        // The number of rows is read anew each time round, as paintRow calls the nodes' own
        // drawing methods.
        for (int row = first; row < std::ssize(control.rows()) && rowRect(row).top() <= event->rect().bottom(); ++row)
            paintRow(control, painter, row);
        // As a list does: by a frame with a focus ring, else by the selection's highlight, and while no selected
        // node is in view by a frame around the first row in view, where Down begins, even in an empty tree. A
        // selection drawn alike with and without the keys tells nothing, so its row is framed.
        if (!hasFocus())
            return;
        const int selected = control.SelectedIndex();
        if (control.AllowFocusRing())
            shapes::drawFocusFrame(painter, viewport()->rect());
        else if (selected < 0 || !rowRect(selected).intersects(viewport()->rect()))
            shapes::drawFocusFrame(painter, QRect(0, 0, contentSize().width(), control.NodeHeight()));
        else if (const QColor fill = selectionFill(control, true); fill == selectionFill(control, false))
            shapes::drawFocusFrame(painter, rowRect(selected), SystemColors::markOn(fill));
    });
}

QColor TreeWidget::selectionFill(const DesktopTreeView& control, bool focused)
{
    const auto& colors = control.m_colors;
    return focused ? either(colors.selection, SystemColors::HighlightColor())
                   : either(colors.inactiveSelection, SystemColors::InactiveHighlightColor());
}

// Answers the colour of the node's text.
QColor TreeWidget::paintRowBackground(DesktopTreeView& control, Graphics& g, TreeViewNode& node, int row)
{
    const auto& colors = control.m_colors;
    const auto fill = [&](const QColor& color) {
        // An unset row colour paints nothing, so the tree's background stays visible.
        g.SetDrawingColor(either(color, Qt::transparent));
        g.FillRectangle(0, 0, g.Width(), g.Height());
    };
    fill(row % 2 == 0 ? colors.evenRow : colors.oddRow);
    // Whatever the node's drawing changes in the graphics state is undone before the tree goes on.
    g.SaveState();
    node.onDrawBackground(g, control);
    g.RestoreState();

    if (node.Selected()) {
        // Painted after the node's own background, so an opaque selection colour covers that.
        fill(selectionFill(control, control.HasFocus()));
        // DrawingColor is still the fill just set, so the text is chosen to stand out against the
        // selection.
        return either(colors.selectionText, SystemColors::textOn(g.DrawingColor()));
    }
    if (!control.isUsable())
        return SystemColors::DisabledTextColor();
    // An unset or translucent back colour gives no backdrop to judge by, and the palette's text
    // colour is used instead. The node's own colour comes first, then the tree's, then this
    // legible one.
    const QColor backdrop = either(g.backdrop(), colors.back.alpha() == 255 ? colors.back : QColor());
    const QColor legible = backdrop.isValid() ? SystemColors::textOn(backdrop) : palette().text().color();
    return either(node.TextColor(), either(colors.text, legible));
}

void TreeWidget::paintRow(DesktopTreeView& control, QPainter& painter, int row)
{
    // A copy of the Ref, not a reference into rows(), so the node outlives a rebuild during its
    // own drawing.
    const auto node = control.rows()[row];
    Graphics g(painter, QRectF(rowRect(row)));
    g.SetFontName(control.FontName());
    g.SetFontSize(control.FontSize());
    // The colour answered here draws both the chevron and the text below.
    g.SetDrawingColor(paintRowBackground(control, g, *node, row));

    // At depth 1 this is 18: the chevron is centred at 10 and the text begins at 20.
    const int left = contentLeft(*node);
    if (node->HasExpander())
        shapes::drawChevron(g, QPointF(left - kIndent / 2.0, g.Height() / 2.0),
                            node->Expanded() ? Qt::DownArrow : Qt::RightArrow);
    const int x = left + kTextGap;
    g.SetBold(node->FontBold());
    // A deeply nested node in a narrow tree may have no width left for text. simplified() turns
    // line breaks and runs of spaces into single spaces, keeping the row to one line.
    if (x < g.Width())
        g.DrawText(node->Text().simplified(), x, qRound((g.Height() - g.TextHeight()) / 2 + g.FontAscent()),
                   g.Width() - x, true);
    // The node's own drawing begins without bold, whatever the text had.
    g.SetBold(false);
    node->onDrawForeground(g, left, control);
}

void TreeWidget::mousePressEvent(QMouseEvent* event)
{
    withTree([&](DesktopTreeView& control) { press(control, *event, false); });
}

void TreeWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends the second press of a double click here instead of to mousePressEvent, so it must
    // do all that a press does. Two quick clicks on an expander thus toggle it twice.
    withTree([&](DesktopTreeView& control) { press(control, *event, event->button() == Qt::LeftButton); });
}

void TreeWidget::press(DesktopTreeView& control, const QMouseEvent& event, bool second)
{
    // Forgotten before anything else, so a press on an expander, beside the rows or with another
    // button cannot begin a drag.
    m_pressedNode.reset();
    // The event counts from the viewport, NodeFromPoint from the control's corner, which lies
    // outside the frame.
    const QPoint point = event.pos() + QPoint(1, 1) * frameWidth();
    const auto hit = control.NodeFromPoint(point.x(), point.y());
    const bool left = event.button() == Qt::LeftButton;
    if (!hit.node) {
        control.select({});
        return;
    }
    // Any other button on an expander falls through and selects the node.
    if (hit.zone == DesktopTreeView::Zone::Expander && left) {
        hit.node->SetExpanded(!hit.node->Expanded());
        return;
    }

    if (left) {
        m_pressedNode = hit.node;
        m_pressPoint = event.pos();
    }
    // With Ctrl in a multiple selection the press toggles the node: B pressed in {A, B} leaves
    // {A}. Otherwise the list starts empty, erase finds nothing, and B ends up selected alone.
    auto nodes = control.MultiSelection && event.modifiers() & Qt::ControlModifier ? control.m_selection
                                                                                   : decltype(control.m_selection)();
    if (std::erase(nodes, hit.node) == 0)
        nodes.push_back(hit.node);
    control.select(nodes);
    control.onNodeMouseDown(hit.node, point.x(), point.y());
    if (second)
        control.onNodeDoubleClick(hit.node, point.x(), point.y());
}

void TreeWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->pos() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    withTree([&](DesktopTreeView& control) {
        // Taken out as it is read, so one press begins at most one drag. The weak reference gives
        // nil if the node has gone, and rowOf gives -1 if it was removed or folded away since the
        // press.
        const auto node = std::exchange(m_pressedNode, {}).lock();
        const int row = node ? control.rowOf(node) : -1;
        if (row < 0)
            return;
        DragItem drag(event->pos().x(), event->pos().y(), contentSize().width(), control.NodeHeight());
        control.onBeginDragNode(node, row, drag);
        drag.Drag();
    });
}

void TreeWidget::mouseReleaseEvent(QMouseEvent*)
{
    m_pressedNode.reset();
}

void TreeWidget::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (const DesktopTreeView* shown = tree())
        accessibility::announceFocusLater(*shown, [](const DesktopControl& focused) {
            return static_cast<const DesktopTreeView&>(focused).SelectedIndex();
        });
}

void TreeWidget::keyPressEvent(QKeyEvent* event)
{
    // Ignored until handled, so that a key without use here, or pressed in an empty tree, passes
    // on to the parent widget.
    event->ignore();
    withTree([&](DesktopTreeView& control) {
        event->setAccepted(!control.rows().empty() && handleKey(control, event->key()));
    });
}

bool TreeWidget::handleKey(DesktopTreeView& control, int key)
{
    // Whole rows only: a height of 100 with rows of 18 makes a page of 5.
    const int page = contentSize().height() / control.NodeHeight();
    auto row = rowForKey(key, control.SelectedIndex(), int(control.rows().size()), page);
    const auto node = control.SelectedNode();
    // Right unfolds and Left folds, and the key is then used up. Left on a leaf or a folded node
    // goes to its parent instead; in the remaining cases the answer of rowForKey stands.
    if (node && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        const bool unfolds = key == Qt::Key_Right;
        if (node->HasExpander() && node->Expanded() != unfolds) {
            node->SetExpanded(unfolds);
            return true;
        }
        if (!unfolds && node->ParentNode())
            row = control.rowOf(node->ParentNode());
    }
    if (row) {
        // Scrolls first, because selecting raises SelectionChanged, and a handler that rebuilds
        // the tree would leave the row number meaningless.
        control.scrollToRow(*row);
        control.SetSelectedIndex(*row);
    }
    return row.has_value();
}
