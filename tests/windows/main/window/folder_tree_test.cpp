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

// The drag rests on the open folder on its way to the one inside, longer than it takes a closed one to open.
TEST_F(FolderTree, ADragOnAFolderInsideAnotherFilesThereAndTheTreeStaysOpen)
{
    const auto tree = folders();
    trees::clickExpander(Target(tree), "MEMBERS");
    trees::clickExpander(Target(tree), "Active");
    const auto open = trees::rows(Target(tree));
    ASSERT_THAT(open, ElementsAre("MEMBERS", "  Active", "    Youth", "  Honorary", "STAFF"));
    search("%");
    select("Meier");

    EXPECT_TRUE(drags::dragAlongAndDrop(
        row("Meier"), {trees::node(Target(tree), "Active"), trees::node(Target(tree), "Youth")}, 1000));
    // The filing runs beside the events and may end a while after the drop on a busy machine.
    const auto filed = [&] { return rows("SELECT key_id FROM im_key_adr WHERE adr_id = 1"); };
    waitUntil([&] { return !filed().isEmpty(); }, 20000);
    settle();
    EXPECT_THAT(filed(), ElementsAre("4"));
    EXPECT_EQ(trees::rows(Target(tree)), open);
    EXPECT_EQ(tree->selectedFolder()->Text(), "Youth");
}

} // namespace
