// A guest may look at everything and change nothing.
#include "controls/state/edit_state.h"
#include "main_window_fixture.h"

using testing::Contains;
using testing::Not;

namespace {

// Drives the main window with keys, clicks, drags and right clicks as a guest, and checks that
// records, links and folders stay as they were. SetUp writes one event link and one folder entry
// straight into the database before it lowers the level, so there is something a guest could
// spoil. The tests then look at the edit state, the row counts or the menu items offered.
class Guest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 2)");
        execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 2)");
        become(Level::guest);
        select("zeller");
        select("Meier");
    }

    std::vector<std::string> menuAt(const Spot& spot)
    {
        // The answer has to be set before the click that opens the menu.
        answerMenu("");
        rightClick(spot.control, spot.point);
        return lastMenu();
    }
};

TEST_F(Guest, NoKeyOrClickBeginsAnEditOrDeletes)
{
    const auto tryEverything = [] {
        type("+");
        for (const Qt::Key key : {Qt::Key_I, Qt::Key_M, Qt::Key_S, Qt::Key_D, Qt::Key_R, Qt::Key_L})
            press(key, Qt::ControlModifier);
        EXPECT_TRUE(imUI::imState->MainActionOK());
    };
    tryEverything();
    open("Meier");
    tryEverything();
    click("imTF_adr_LastName");
    type("x");
    EXPECT_TRUE(imUI::isBrowsing());
    EXPECT_EQ(shownLastName(), "Meier");
    // A record begun and stored would make this 4, a deleted one 2.
    EXPECT_EQ(count("im_addresses"), 3);
}

TEST_F(Guest, MayCollectButNeitherLinkNorFileNorMove)
{
    drags::dragAndDrop(row("Meier"), Target(linkBox()));
    // The drops below start from this collected row, so without it they would prove nothing.
    ASSERT_EQ(linkBox()->RowCount(), 1);
    const Spot collected = lists::cell(linkBox(), 0, imLinkBox::kTextColumn);
    const Spot members = trees::node(folders(), "MEMBERS");
    const std::pair<Spot, Spot> drops[] = {
        {collected, row("zeller")}, {collected, lists::cell(linkedList(), 0)},
        {collected, members},       {row("Meier"), members},
        {members, row("Meier")},    {members, trees::node(folders(), "STAFF")},
    };
    for (const auto& [from, to] : drops)
        EXPECT_FALSE(drags::dragAndDrop(from, to));
    open("zeller");
    drags::dragAndDrop(collected, Target("imTF_adr_LastName"));

    EXPECT_EQ(count("im_link_adr_adr") + count("im_keyword_adr WHERE parent_id > 0"), 0);
    // One row each from SetUp: 1 + 1 = 2. Filing Meier into MEMBERS would give 3.
    EXPECT_EQ(count("im_link_adr_evt") + count("im_key_adr"), 2);
    EXPECT_EQ(shownLastName(), "zeller");
}

TEST_F(Guest, TheContextualMenusOfferNoChange)
{
    lists::clickCell(linkedList(), 0);
    const Spot linkedFolder = trees::node(window().imTreeViewBox2->imGetActiveTreeView(), "STAFF");
    const std::pair<Spot, const char*> changes[] = {
        {row("Meier"), "Layout Editor"},
        {lists::cell(linkedList(), 0), "Delete Registration"},
        {linkedFolder, "Remove Tag From Selected Records"},
        {trees::node(folders(), "STAFF"), "New …"},
        {trees::node(folders(), "STAFF"), "Delete …"},
    };
    for (const auto& [spot, item] : changes) {
        // The admin's menu comes first: it shows that the spot and the item's text are right, so
        // its absence for the guest is due to the level.
        become(Level::admin);
        EXPECT_THAT(menuAt(spot), Contains(item));
        become(Level::guest);
        EXPECT_THAT(menuAt(spot), Not(Contains(item)));
    }
}

} // namespace
