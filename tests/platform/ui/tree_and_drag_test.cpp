/*
 * Drives a tree control with simulated mouse, keys and drags, and compares what it reports and
 * paints with what is expected. One fixture builds a small tree and turns its events into lines of
 * text in a shared vector, so that a single comparison checks both what happened and in which
 * order. A second fixture extends it with a list as the source of drags and makes the tree a drop
 * target whose handlers write to the same vector. Painting runs through the event loop, so
 * settle() has to come between a change and the reading of its colours.
 */
#include "platform/ui/controls/canvas.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/lists/tree_view.h"
#include "support/driver_lists.h"

#include <QAbstractScrollArea>

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The branches start folded, so the rows in view are Clients at 0 and Staff at 1, and selecting
// Staff is noted as "selected 1". The handler is connected after the nodes are in place, so
// building the tree leaves no note.
class Tree : public WindowTest {
protected:
    Tree()
    {
        clients->AppendNode(swiss);
        swiss->AppendNode(makeRef<TreeViewNode>("Bern"));
        tree->AppendNode(clients);
        tree->AppendNode(makeRef<TreeViewNode>("Staff"));
        tree->SelectionChanged.connect([this] { note("selected " + QString::number(tree->SelectedIndex())); });
        window->Show();
        settle();
    }

    void note(const QString& what) { events.push_back(what.toStdString()); }

    Ref<DesktopWindow> window = makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {420, 300}});
    // Members are initialised in the order of their declaration and this one calls into window, so
    // it must stay below it.
    Ref<DesktopTreeView> tree = window->add<DesktopTreeView>({"tree", {10, 10, 180, 120}});
    Ref<TreeViewNode> clients = makeRef<TreeViewNode>("Clients");
    Ref<TreeViewNode> swiss = makeRef<TreeViewNode>("Swiss");
    std::vector<std::string> events;
};

TEST_F(Tree, UnfoldsByMouseAndKeysAndFoldingDeselects)
{
    // Unfolding Clients puts Swiss at row 1. Right then unfolds Swiss without moving the
    // selection, and Down goes on to Bern at row 2.
    trees::clickExpander(tree, "Clients");
    trees::clickNode(tree, "Swiss");
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    EXPECT_THAT(trees::rows(tree), ElementsAre("Clients", "  Swiss", "    Bern", "Staff"));
    // Bern is two levels below Clients: folding hides the selected row, and the selection is
    // dropped to -1 instead of passing to Clients.
    clients->SetExpanded(false);
    EXPECT_THAT(events, ElementsAre("selected 1", "selected 2", "selected -1"));
}

// As a list does, a focused tree shows its focus by its ring, or without one by a frame around the first row in view
// while no node is selected, even in an empty tree, and by the selection's colour for the keys, which it keeps behind.
TEST_F(Tree, ShowsItsFocusAlsoWithoutARingAndWithNoNodeSelected)
{
    tree->SetSelectionColor(QColor(0x316AC5));
    tree->SetInactiveSelectionColor(QColor(0xCCCCCC));
    // The top edge of the first row, the left edge of the tree below its rows, and the right end of the second row.
    const auto marks = [&] {
        // One and a half node heights down is the middle of the second row: were a row 20 high, y
        // would be 30, within 20 to 39.
        return colorsAt(
            tree, {{tree->Width() / 2, 1}, {1, tree->Height() - 10}, {tree->Width() - 10, tree->NodeHeight() * 3 / 2}});
    };
    const auto other = window->add<DesktopCanvas>({"other", {220, 10, 40, 40}});
    other->SetFocus();
    settle();
    // The colours without focus are the baseline, so that no background colour of the theme is
    // written down here.
    const auto unfocused = marks();
    const QColor highlight = SystemColors::HighlightColor();
    tree->SetFocus();
    settle();
    EXPECT_THAT(marks(), ElementsAre(highlight, highlight, unfocused[2]));

    tree->SetAllowFocusRing(false);
    tree->Refresh();
    settle();
    // Only the frame of the first row is left: its top edge is still marked, while the tree's left
    // edge below the rows is back to the baseline.
    EXPECT_THAT(marks(), ElementsAre(highlight, unfocused[1], unfocused[2]));
    tree->SetSelectedIndex(1);
    settle();
    EXPECT_THAT(marks(), ElementsAre(unfocused[0], unfocused[1], QColor(0x316AC5)));
    other->SetFocus();
    settle();
    EXPECT_THAT(marks(), ElementsAre(unfocused[0], unfocused[1], QColor(0xCCCCCC)));
    tree->RemoveAllNodes();
    tree->SetFocus();
    settle();
    EXPECT_EQ(marks()[0], highlight);
}

// A selection drawn in one colour with and without the keys tells nothing of them: while the tree has the keys its row
// is framed in a colour that stands out from it. A selected node scrolled out of view leaves the first row in view
// framed, as no selection does.
TEST_F(Tree, WithoutARingFramesASelectionThatLooksTheSameBehindAndOneScrolledAway)
{
    const QColor selection(0x39ABFF);
    tree->SetSelectionColor(selection);
    tree->SetInactiveSelectionColor(selection);
    tree->SetAllowFocusRing(false);
    // With these there are 12 rows, enough to scroll the selected one out of view below.
    for (int node = 0; node < 10; ++node)
        tree->AppendNode(makeRef<TreeViewNode>(QString::number(node)));
    const auto other = window->add<DesktopCanvas>({"other", {220, 10, 40, 40}});
    // The left edge of the second row and of the first.
    const auto marks = [&] { return colorsAt(tree, {{1, tree->NodeHeight() * 3 / 2}, {1, tree->NodeHeight() / 2}}); };
    tree->SetSelectedIndex(1);
    other->SetFocus();
    settle();
    const auto unfocused = marks();
    EXPECT_EQ(unfocused[0], selection);
    tree->SetFocus();
    settle();
    const QColor frame = SystemColors::markOn(selection);
    EXPECT_GE(SystemColors::contrast(frame, selection), 3);
    EXPECT_THAT(marks(), ElementsAre(frame, unfocused[1]));

    // Scrolled by three rows, the selected Staff at row 1 is above the view, and the node "1" at
    // row 3 is the first one in it.
    tree->SetVerticalScrollbarValue(tree->NodeHeight() * 3);
    settle();
    EXPECT_EQ(marks()[1], SystemColors::HighlightColor());
    other->SetFocus();
    settle();
    EXPECT_NE(marks()[1], SystemColors::HighlightColor());
}

// Emptying a tree paints it empty, and emptying it again paints nothing.
TEST_F(Tree, IsPaintedEmptyOnceWhenEmptiedAgainAndAgain)
{
    trees::clickNode(tree, "Staff");
    QWidget& rows = *qobject_cast<QAbstractScrollArea*>(tree->widget())->viewport();
    const auto paintsOfEmptying = [&] {
        // The events are processed inside the counted call, since a repaint that is merely queued
        // would otherwise fall outside the count.
        return paintsOf(rows, [&] {
            tree->RemoveAllNodes();
            settle();
        });
    };
    EXPECT_GT(paintsOfEmptying(), 0);
    EXPECT_EQ(tree->SelectedIndex(), -1);
    EXPECT_THAT(events, ElementsAre("selected 1", "selected -1"));
    EXPECT_EQ(paintsOfEmptying(), 0);
    tree->AppendNode(makeRef<TreeViewNode>("Guests"));
    // Paints the new node before counting begins, so that the count below belongs to the emptying
    // alone.
    settle();
    EXPECT_GT(paintsOfEmptying(), 0);
    EXPECT_THAT(events, ElementsAre("selected 1", "selected -1"));
}

TEST_F(Tree, AClickSelectsThenReportsTheNodeThenTheRelease)
{
    tree->NodeMouseDown.connect([this](const auto& node, int, int) { note("down " + node->Text()); });
    tree->MouseUp.connect([this](int x, int y) { note("up " + QString::number(int(tree->NodeFromPoint(x, y).zone))); });
    trees::clickNode(tree, "Staff");
    trees::clickExpander(tree, "Clients");
    // The click on the expander adds only its release: it neither selects Clients nor reports a
    // node as pressed. The zone is 2 on a node's text and 1 on its expander.
    EXPECT_THAT(events, ElementsAre("selected 1", "down Staff", "up 2", "up 1"));
}

TEST_F(Tree, NodesOutliveARebuildFromInsideAnEvent)
{
    // Runs after the fixture's own handler, hence "selected 1" comes first. Emptying the tree
    // raises the event again from inside it; that nested call finds nothing selected and reports
    // nothing, which ends the recursion.
    tree->SelectionChanged.connect([this] { tree->RemoveAllNodes(); });
    tree->SetSelectedNode(swiss);
    EXPECT_THAT(events, ElementsAre("selected 1", "selected -1"));
    EXPECT_EQ(swiss->Depth(), 2);
    EXPECT_FALSE(swiss->Selected());
    // Swiss is still a child of Clients after the tree let both go, so taking Clients as its child
    // would close a cycle.
    EXPECT_THROW(swiss->AppendNode(clients), InvalidArgumentException);
}

TEST_F(Tree, ScrollsInPixelsRightAfterNodesWereAdded)
{
    for (int index = 0; index < 50; ++index)
        tree->AppendNode(makeRef<TreeViewNode>(QString::number(index)));
    // No settle() comes before this: the scroll range must already count the new rows. Clients and
    // Staff come first, so row 10 holds the node "8".
    tree->SetVerticalScrollbarValue(10 * tree->GetMeasure(DesktopTreeView::Measure::RowHeight));
    EXPECT_EQ(tree->NodeFromPoint(40, 3).node->Text(), "8");
}

class Drags : public Tree {
protected:
    Drags()
    {
        list->SetInitialValue("Meier\nAbel\nZorn");
        list->RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
        list->AllowRowDragging = true;
        list->DragRow.connect([this](DragItem& drag, int) {
            for (int row : list->selectedRows()) {
                // The first selected row fills the item that the drag starts with, and each later
                // one adds its own. Adding before the first as well would leave an empty item in
                // front.
                if (drag.hasContent())
                    drag.AddItem();
                drag.SetText(list->CellTextAt(row));
            }
            drag.SetDragPicture(icon);
            return true;
        });
        tree->AcceptTextDrop();
        tree->DragExit.connect([this](DragItem&, int) { note("exit"); });
        // The node is null for a drop below the last row, which is noted as "nothing".
        tree->DropOnNode.connect([this](const auto& node, DragItem& drag) {
            do
                note(drag.Text() + drag.FolderItem().NativePath() + " on " + (node ? node->Text() : "nothing"));
            while (drag.NextItem());
        });
        settle();
    }

    Ref<DesktopListBox> list = window->add<DesktopListBox>({"list", {220, 10, 180, 120}});
    Ref<Picture> icon = makeRef<Picture>(8, 8);
};

TEST_F(Drags, CarriesAllSelectedRowsThroughAnOverlayAndDropsAfterTheDragHasEnded)
{
    // Covers the whole tree, so the drag has to find its target through a control that takes no
    // drops.
    window->add<DesktopCanvas>({"overlay", {0, 0, 200, 200}});
    tree->DragEnter.connect([this](DragItem& drag, int) {
        EXPECT_EQ(drag.DragPicture(), icon);
        // True would refuse the drag. With two rows dragged there is a next item, so this accepts;
        // it also steps on to Zorn, yet the later handlers start at Meier again.
        return !drag.NextItem();
    });
    tree->DragOverNode.connect(
        [this](const auto& node, int, DragItem& drag) { note(drag.Text() + " over " + node->Text()); });
    tree->DropObject.connect([](DragItem&, int) {
        EXPECT_FALSE(DragItem::isDragging());
        EXPECT_TRUE(Keyboard::AsyncShiftKey());
    });
    list->selectRows({0, 2});
    EXPECT_TRUE(drags::dragAndDrop(lists::cell(list, 2), trees::node(tree, "Staff"), Qt::ShiftModifier));
    EXPECT_THAT(events, Contains("Meier over Staff"));
    // How often the drag reports passing over a node is left open, so only the last two notes are
    // compared.
    EXPECT_THAT(std::vector(events.end() - 2, events.end()), ElementsAre("Meier on Staff", "Zorn on Staff"));
    EXPECT_EQ(list->SelectedRowCount(), 2);
}

TEST_F(Drags, TrueRefusesAndAnExitAlwaysFollows)
{
    bool refusesEntry = true;
    // The comma operator pushes the cursor and then returns the flag. No handler pops it: the
    // check at the end shows that it is gone once the drags are over.
    tree->DragEnter.connect([&](DragItem&, int) { return Cursors::push(MouseCursor::NotAllowed), refusesEntry; });
    // Refuses over the first row only, so the second drag is let in and then turned down at
    // Clients.
    tree->DragOver.connect([](int, int y, DragItem&, int) { return y < 18; });
    EXPECT_FALSE(drags::dragAndDrop(lists::cell(list, 0), trees::node(tree, "Staff")));
    refusesEntry = false;
    EXPECT_FALSE(drags::dragAndDrop(lists::cell(list, 0), trees::node(tree, "Clients")));
    drags::dragAndCancel(lists::cell(list, 0), {trees::node(tree, "Staff"), Spot(list)});
    EXPECT_THAT(events, ElementsAre("exit", "exit", "exit"));
    EXPECT_EQ(Cursors::pushed(), MouseCursor::None);
}

TEST_F(Drags, FilesFromOutsideAreNoTextAndNeedAControlThatAcceptsThem)
{
    EXPECT_FALSE(drags::dropFiles(Spot(tree), {"/a b", "/c"}));
    tree->AcceptFileDrop();
    EXPECT_TRUE(drags::dropFiles(Spot(tree), {"/a b", "/c"}));
    EXPECT_TRUE(drags::dropText(trees::node(tree, "Staff"), "note"));
    tree->SetEnabled(false);
    EXPECT_FALSE(drags::dropText(Spot(tree), "late"));
    EXPECT_THAT(events, ElementsAre("/a b on nothing", "/c on nothing", "note on Staff"));
}

// Another program gets the texts of the items one to a line, each with its line ends made plain, when it asks.
TEST_F(Drags, AnotherProgramGetsTheTextOfEveryItemOneToALine)
{
    list->AddRow("Ost\r\nWest\rNord");
    list->AddRow("");
    list->selectRows({0, 3, 4});
    const auto offered = drags::dragTextOut(lists::cell(list, 0));
    EXPECT_THAT(offered.formats, Contains("text/plain"));
    // The last line end separates Nord from the empty fifth row and does not close the text: three
    // items are joined by two separators, and the other two line ends come from within the fourth
    // row.
    EXPECT_EQ(offered.text, "Meier\nOst\nWest\nNord\n");
    EXPECT_EQ(offered.plain, offered.text.toUtf8());
}

TEST_F(Drags, ANodeLeavesAsAFileOnlyIfTheHandlerFillsTheDrag)
{
    tree->BeginDragNode.connect([](const auto&, int row, DragItem& drag) {
        // Row 0 is Clients, whose drag stays empty and so offers no file. The name for Staff has a
        // space, a # and a letter beyond ASCII, which must arrive unchanged.
        if (row == 1)
            drag.SetFolderItem(FolderItem("/tmp/ü #1.txt"));
    });
    EXPECT_THAT(drags::dragFilesOut(trees::node(tree, "Clients")), IsEmpty());
    EXPECT_THAT(drags::dragFilesOut(trees::node(tree, "Staff")), ElementsAre("/tmp/ü #1.txt"));
}

} // namespace
