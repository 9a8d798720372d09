#include "core/db/session/session.h"
#include "main_window_fixture.h"
#include "windows/folders/folder_view.h"

using testing::ElementsAre;

namespace {

class FolderTree : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        execute("INSERT INTO im_keyword_adr (id, keyword, parent_id) VALUES "
                "(3, 'Active', 1), (4, 'Youth', 3), (5, 'Honorary', 1)");
        execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (2, 5)");
        imDB::folderViews[imModul::address]->Load_Tree();
        settle();
    }
};

TEST_F(FolderTree, AClickBesideTheFoldersLeavesTheListAsItIs)
{
    const auto tree = folders();
    const QPoint below(tree->Width() / 2, tree->Height() - 10);
    ASSERT_EQ(tree->NodeFromPoint(below.x(), below.y()).zone, DesktopTreeView::Zone::None);
    click(Target(tree), below);
    EXPECT_EQ(list()->RowCount(), 3);
    EXPECT_FALSE(tree->SelectedNode());
    press(Qt::Key_Return);
    EXPECT_EQ(list()->RowCount(), 3);

    // The expander opens the folder and lists nothing either; its name lists its records.
    trees::clickExpander(Target(tree), "MEMBERS");
    EXPECT_EQ(list()->RowCount(), 3);
    trees::clickNode(Target(tree), "Honorary");
    EXPECT_THAT(lists::column(list(), 0), ElementsAre("Ähler"));
}

// The drag passes over the open folder on its way to the one inside, and rests there a while, but not as long as it
// takes a folder to open or close.
TEST_F(FolderTree, ADragOnAFolderInsideAnotherFilesThereAndTheTreeStaysOpen)
{
    const auto tree = folders();
    trees::clickExpander(Target(tree), "MEMBERS");
    trees::clickExpander(Target(tree), "Active");
    const auto open = trees::rows(Target(tree));
    ASSERT_THAT(open, ElementsAre("MEMBERS", "  Active", "    Youth", "  Honorary", "STAFF"));
    search("%");
    select("Meier");

    EXPECT_TRUE(drags::dragAlong(
        row("Meier"), {{trees::node(Target(tree), "Active"), 400}, {trees::node(Target(tree), "Youth"), 1000}}, true));
    // The filing runs beside the events and may end a while after the drop on a busy machine.
    const auto filed = [&] { return rows("SELECT key_id FROM im_key_adr WHERE adr_id = 1"); };
    waitUntil([&] { return !filed().isEmpty(); }, 20000);
    settle();
    EXPECT_THAT(filed(), ElementsAre("4"));
    EXPECT_EQ(trees::rows(Target(tree)), open);
    EXPECT_EQ(tree->selectedFolder()->Text(), "Youth");
}

// Resting on a folder opens a closed one and closes an open one, whoever opened it; a folder that the pointer has left,
// for another or for the room beside the folders, stays as it is.
TEST_F(FolderTree, ADragThatRestsOnAFolderOpensOrClosesItAndLeavesTheOneItLeft)
{
    const auto tree = folders();
    trees::clickExpander(Target(tree), "MEMBERS");
    trees::clickExpander(Target(tree), "Active");
    search("%");
    select("Meier");
    const Spot beside(Target(tree), QPoint(tree->Width() / 2, tree->Height() - 10));
    // Each drag begins with a click on the row, as a user's would after the last was given up.
    const auto dragOver = [&](const char* folder, int rest, int restBeside) {
        select("Meier");
        drags::dragAlong(row("Meier"), {{trees::node(Target(tree), folder), rest}, {beside, restBeside}}, false);
        settle();
        return trees::rows(Target(tree));
    };

    EXPECT_THAT(dragOver("Active", 400, 1000), ElementsAre("MEMBERS", "  Active", "    Youth", "  Honorary", "STAFF"));
    EXPECT_THAT(dragOver("MEMBERS", 1000, 0), ElementsAre("MEMBERS", "STAFF"));
    EXPECT_THAT(dragOver("MEMBERS", 1000, 0), ElementsAre("MEMBERS", "  Active", "    Youth", "  Honorary", "STAFF"));
    EXPECT_THAT(dragOver("Active", 1000, 0), ElementsAre("MEMBERS", "  Active", "  Honorary", "STAFF"));
    EXPECT_EQ(count("im_key_adr"), 1);
}

} // namespace
