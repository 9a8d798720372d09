// However a record comes to be shown, it is the one that the next command changes.
#include "controls/chrome/box_bar.h"
#include "controls/state/edit_state.h"
#include "main_window_fixture.h"
#include "windows/link/link_window.h"

using testing::ElementsAre;

namespace {

class RightRecord : public MainWindowTest {
protected:
    static void command(Qt::Key key) { press(key, Qt::ControlModifier); }

    // Edits whatever record is shown and selects none itself, so the stored row that changes tells
    // which record the commands took.
    static void changeFirstName(const QString& name)
    {
        command(Qt::Key_M);
        type("imTF_adr_FirstName", name);
        command(Qt::Key_S);
    }

    // Gives all three addresses as "LastName|FirstName" in the order of their ids, so a change to
    // the wrong record shows as well as a missing one.
    static QStringList storedNames() { return rows("SELECT LastName, FirstName FROM im_addresses ORDER BY id"); }

    void chooseInFolderTitle(const QString& item)
    {
        // The answer is set before the click, as the menu asks for it while the click is handled.
        answerMenu(item);
        click(window().imTreeViewBox1->TreeViewsTitleBar);
    }
};

TEST_F(RightRecord, AfterEachKeyThatOpensOne)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        // Meier is opened first, so that a command still holding on to the record opened before
        // would change Meier instead of zeller.
        open("Meier");
        press(Qt::Key_Escape);
        select("zeller");
        press(key);
        // The key's number makes the name differ in each round, so the second round cannot pass on
        // what the first one stored.
        const QString name = QString("By%1").arg(int(key));
        changeFirstName(name);
        EXPECT_THAT(storedNames(), ElementsAre("Meier|Anna", "Ähler|Ben", "zeller|" + name));
        press(Qt::Key_Escape);
    }
}

TEST_F(RightRecord, AfterEachWayOfTurningToItsModule)
{
    const std::pair<QString, std::function<void()>> ways[] = {
        {"Tab", [] { clickTab(dataBox(), imModul::address); }},
        {"Shortcut", [] { command(Qt::Key_1); }},
        {"FolderTitle", [&] { chooseInFolderTitle("ModulAddresses"); }},
    };
    for (const auto& [way, turnToAddresses] : ways) {
        SCOPED_TRACE(way.toStdString());
        search("%");
        open("Meier");
        // The list now holds zeller while Meier was the record last opened; turning back has to
        // show the one from the list.
        search("zeller");
        command(Qt::Key_2);
        search("%");
        open("Yoga");

        turnToAddresses();
        ASSERT_EQ(shownLastName(), "zeller");
        changeFirstName(way);
        EXPECT_THAT(storedNames(), ElementsAre("Meier|Anna", "Ähler|Ben", "zeller|" + way));
    }
}

TEST_F(RightRecord, AfterTheLinkBoxHasListedAnother)
{
    select("zeller");
    click("linkbox");
    open("Meier");
    lists::clickCell(linkBox(), 0, imLinkBox::kIconColumn);
    Main::WindowLink->imLinkHide();
    clickTab(dataBox(), imModul::event);
    search("%");
    open("Yoga");
    clickTab(dataBox(), imModul::address);
    EXPECT_EQ(shownLastName(), "zeller");
}

TEST_F(RightRecord, TheLinkedListFollowsAModuleShortcut)
{
    // Links Meier to Yoga, so the linked list has one row while the address is shown.
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 2)");
    search("Meier");
    ASSERT_EQ(linkedList()->RowCount(), 1);
    command(Qt::Key_2);
    EXPECT_EQ(linkedList()->RowCount(), 0) << "Delete Registration would take the address's id for an event's";
    command(Qt::Key_1);
    EXPECT_EQ(linkedList()->RowCount(), 1);

    choose("EditDuplicateRecord");
    // Reading the messages empties them; what duplicating said is not checked here.
    messages();
    command(Qt::Key_E);
    EXPECT_EQ(linkedList()->RowCount(), 1) << "the original is shown again, with its links";
}

TEST_F(RightRecord, NothingTurnsTheDataBoxUnderTheLinkWindow)
{
    command(Qt::Key_2);
    search("Yoga");
    command(Qt::Key_L);
    ASSERT_TRUE(Main::WindowLink->Visible());
    window().Show();
    settle();
    // The link window stays open, but the main window must be in front, or the keys below would
    // not put it to the test.
    ASSERT_EQ(DesktopWindow::front().get(), &window());

    press(Qt::Key_Tab, Qt::ControlModifier);
    command(Qt::Key_1);
    clickTab(dataBox(), imModul::address);
    EXPECT_EQ(dataBox().imGetActiveModul(), imModul::event);
    EXPECT_FALSE(canChoose("ViewRestore1"));
}

} // namespace
