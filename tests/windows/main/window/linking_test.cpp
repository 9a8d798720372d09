/*
 * Drives the main window by clicks, keys, drags and menu choices to check how records and folders
 * gather in the link box and are linked or filed from there. Typically a test selects rows, drags
 * them to the link box or a folder, and reads the outcome from the lists on screen, the database,
 * or both. Answers to menus and questions are given before the action that opens them. A restart
 * tells what was stored from what was merely shown. The expected ids recur: address 1 is Meier,
 * address 3 zeller, event 2 Yoga, folder 1 MEMBERS and folder 2 STAFF.
 */
#include "controls/fields/container_fields.h"
#include "controls/fields/lists/row_tag.h"
#include "controls/state/edit_state.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/settings/support.h"
#include "main_window_fixture.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/toolbar/toolbar_controls.h"
#include "support/failing_statement.h"
#include "support/stepped_feed_clock.h"
#include "support/ui/accessibility_events.h"
#include "windows/link/link_window.h"
#include "windows/main/handlers/line_drawer.h"
#include "windows/records/module_controller.h"
#include "windows/shell/toolbar/main_toolbar.h"

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

namespace {

// The helpers read and fill the link box through its own columns, so a test compares the texts a
// user sees there and can drag a collected row on to a further target.
class Linking : public MainWindowTest {
protected:
    static std::vector<std::string> collected() { return lists::column(linkBox(), imLinkBox::kTextColumn); }
    static Spot collectedRow(int row) { return lists::cell(linkBox(), row, imLinkBox::kTextColumn); }

    // Selecting first replaces any earlier selection, so the drag starts from a row that is itself
    // selected and brings in that record alone. The record's row must be listed in the data box.
    static void collect(const QString& text)
    {
        select(text);
        drags::dragAndDrop(row(text), Target(linkBox()));
    }
};

TEST_F(Linking, CollectsEachRecordAndFolderOnceWhateverItsText)
{
    collect("Meier");
    // The added selection makes this drag carry Meier a second time together with Ähler. Meier
    // still appears once in the result, which is how the test sees duplicates being dropped.
    select("Ähler", Qt::ControlModifier);
    // The last argument runs while the drag is over its target, the one moment at which the line
    // can be seen; after the drop it must be gone.
    drags::dragAndDrop(row("Ähler"), Target(linkBox()), {}, [] { EXPECT_TRUE(window().imLine->Visible()); });
    EXPECT_FALSE(window().imLine->Visible());
    drags::dragAndDrop(trees::node(folders(), "STAFF"), Target(linkBox()));
    // Dropped plain text that imitates a separator-laden record adds no row, and Ähler's own text,
    // which holds braces and a table mark, arrives unharmed. Four drops thus leave three rows.
    drags::dropText(Target(linkBox()), "address}{3}{From outside}{#adr#");
    EXPECT_THAT(collected(), ElementsAre("Anna Meier", "Ben }{ {evt} Ähler", "STAFF"));
    EXPECT_EQ(list()->RowCount(), 3) << "dragging a folder must not list its records";
}

// A search that lists rows selects its first one, and those who follow the selection hear of that row alone: told of
// the list emptied on the way, they emptied the linked views and disabled the toolbar's items, to fill and enable them
// again at once. A search that finds nothing tells of the emptied selection, and the toolbar offers no link and no
// deletion.
TEST_F(Linking, ASearchTellsOfItsFirstRowAloneAndOneThatFindsNothingOfNoSelection)
{
    search("%");
    select("Meier");
    std::vector<int> told;
    // The handler holds a reference to the local vector, so it must be disconnected before the
    // test returns.
    const auto following = list()->SelectionChanged.connect([&] { told.push_back(list()->SelectedRowIndex()); });
    const auto linkItem = [] { return window().OSXMainToolbar->item("linkbox"); };
    const auto deletes = [] { return window().OSXMainToolbar->BtEditor->isEnabledForSegment(MainToolbar::kDelete); };
    search("%");
    EXPECT_THAT(told, ElementsAre(0));
    EXPECT_TRUE(linkItem()->Enabled());
    EXPECT_TRUE(deletes());
    // Emptied before each search, so that the exact match below also fails on a second,
    // superfluous notification.
    told.clear();
    search("nobody of that name");
    // With no row selected the index is -1, and it is reported once like any other change.
    EXPECT_THAT(told, ElementsAre(-1));
    EXPECT_FALSE(linkItem()->Enabled());
    EXPECT_FALSE(deletes());
    told.clear();
    search("Meier");
    EXPECT_THAT(told, ElementsAre(0));
    EXPECT_TRUE(linkItem()->Enabled());
    EXPECT_TRUE(deletes());
    list()->SelectionChanged.disconnect(following);
}

TEST_F(Linking, LinksACollectedRecordToTheSelectedOneAndOpensItFromThere)
{
    collect("Meier");
    // The link box keeps its rows when the data box changes module, which lets an address
    // collected before be dropped on an event.
    clickTab(dataBox(), imModul::event);
    search("%");
    select("Yoga");
    drags::dragAndDrop(collectedRow(0), row("Yoga"));
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("1")));
    // Meier is address 1 and Yoga event 2, so the stored pair reads "1|2" whichever of the two was
    // dragged.
    EXPECT_THAT(rows("SELECT id_adr, id_evt FROM im_link_adr_evt"), ElementsAre("1|2"));

    ASSERT_EQ(linkedList()->RowCount(), 1);
    // Moving to an event without links and back shows that the linked list follows the selection
    // and is not left over from the drop.
    select("Pottery");
    EXPECT_EQ(linkedList()->RowCount(), 0);
    select("Yoga");
    // The double click turns the data box from events to addresses and lists the linked record
    // alone, hence one row with Meier at index 0.
    lists::doubleClickCell(linkedList(), 0);
    EXPECT_EQ(dataBox().imGetActiveModul(), imModul::address);
    EXPECT_EQ(list()->RowCount(), 1);
    EXPECT_EQ(lists::rowWith(list(), "Meier"), 0);
}

TEST_F(Linking, DragsTheLinkedRecordAndNotTheLink)
{
    // The link's id 7 differs from both ids it joins, address 3 and event 2. The "2" expected in
    // the link box can therefore be neither the link nor the address.
    execute("INSERT INTO im_link_adr_evt (id, id_adr, id_evt) VALUES (7, 3, 2)");
    // The link was written straight to the database. Going by way of Meier makes the selection of
    // zeller a real change after that.
    select("Meier");
    select("zeller");
    clickTab(*window().imLinkedDataBox1, imModul::event);
    lists::clickCell(linkedList(), 0);
    drags::dragAndDrop(lists::cell(linkedList(), 0), Target(linkBox()));
    EXPECT_THAT(lists::column(linkBox(), imLinkBox::kIdColumn), ElementsAre("2"));
}

// Unlike the data box's, these lines call only a row without id an error.
TEST_F(Linking, ALinkedColumnWidthThatCannotBeStoredIsLoggedWithItsStatement)
{
    execute("INSERT INTO im_link_adr_evt (id, id_adr, id_evt) VALUES (7, 3, 2)");
    select("zeller");
    clickTab(*window().imLinkedDataBox1, imModul::event);
    ASSERT_EQ(linkedList()->RowCount(), 1);
    const QString source = "[WindowMainClass.imLinkedDataBox1.imListBoxColumnsResized] ";
    // Each pair names the start of the statement to fail and the log text expected for it, which
    // ends with the beginning of that same statement.
    const std::pair<const char*, QString> cases[] = {
        {"UPDATE list_columnwidths",
         "Couldn't insert or update new list_columnwidths settings to support database! disk I/O error, SQL: UPDATE "},
        {"SELECT id FROM list_columnwidths", "Couldn't retrieve existing list_columnwidths settings from support "
                                             "database! disk I/O error, SQL: SELECT id "},
    };
    // The offset grows before use, so the dividers are dragged by 20 and then by 30, and the
    // second drag asks for another width than the first.
    for (int offset = 10; const auto& [statement, message] : cases) {
        // The failure is scoped to one pass of the loop, so that the next case meets its own
        // failing statement and not this one.
        FailingStatement failure(*imDB::SUPRT->SupportDB, 1, statement);
        lists::dragDivider(linkedList(), 0, offset += 10);
        // The width is written apart from the drag itself. Until no write is waiting, neither the
        // failure nor its log line can be relied on.
        EXPECT_TRUE(waitUntil([] { return !imDB::SUPRT->WritesWaiting(); }));
        EXPECT_TRUE(failure.happened()) << statement;
        // Lines may still be buffered, so they are flushed before the last log file is read back.
        imLog::Flush();
        EXPECT_TRUE(imLog::Files().back().readText().contains(source + message)) << statement;
    }
}

TEST_F(Linking, FilesRecordsIntoAFolderListsThemAndTakesThemOut)
{
    select("Meier");
    select("zeller", Qt::ControlModifier);
    drags::dragAndDrop(row("zeller"), trees::node(folders(), "STAFF"));
    // The button appears some time after the drop, so the test waits for it; going on without it
    // would leave nothing to click.
    ASSERT_TRUE(waitUntil([] { return exists("Done"); }));
    click("Done");
    // Addresses 1 and 3 both go into folder 2. The query sets no order, so the comparison doesn't
    // ask for one.
    EXPECT_THAT(rows("SELECT adr_id, key_id FROM im_key_adr"), UnorderedElementsAre("1|2", "3|2"));

    // The empty folder is clicked first, so the two rows that follow must come from clicking STAFF
    // and not from the earlier list.
    trees::clickNode(folders(), "MEMBERS");
    EXPECT_EQ(list()->RowCount(), 0);
    trees::clickNode(folders(), "STAFF");
    ASSERT_EQ(list()->RowCount(), 2);

    select("Meier");
    // The second tree shows the folders of the selected record, here Meier's, so unlinking from it
    // concerns Meier and leaves zeller in the folder.
    const Spot assigned = trees::node(window().imTreeViewBox2->imGetActiveTreeView(), "STAFF");
    answerMenu("MenuUnlinkFolder");
    answer("Continue");
    rightClick(assigned.control, assigned.point);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("STAFF")));
    // The wait's result is not checked here: should it run out, the comparison below fails and
    // shows the rows that remained.
    waitUntil([] { return count("im_key_adr") < 2; });
    EXPECT_THAT(rows("SELECT adr_id, key_id FROM im_key_adr"), ElementsAre("3|2"));
}

TEST_F(Linking, RefreshesTheAssignedFoldersWithoutARecord)
{
    restart();
    // The premise of the test: after the restart no list is shown, so the refresh has to cope with
    // having no record to look up.
    ASSERT_FALSE(dataBox().imIsListView());
    answerMenu("MenuRefresh");
    rightClick(window().imTreeViewBox2->imGetActiveTreeView());
    EXPECT_THAT(messages(), testing::IsEmpty());
}

TEST_F(Linking, MovesAFolderIntoAnother)
{
    // The move is confirmed by a question that names the dragged folder, and its answer has to be
    // ready before the drop.
    answer("Yes");
    drags::dragAndDrop(trees::node(folders(), "STAFF"), trees::node(folders(), "MEMBERS"));
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("STAFF")));
    // The text goes into the count's FROM clause, condition included: one row means that STAFF, id
    // 2, now has MEMBERS, id 1, as its parent.
    EXPECT_EQ(count("im_keyword_adr WHERE id = 2 AND parent_id = 1"), 1);
}

TEST_F(Linking, AFolderOnWhichADragRestsIsFramedAndOpens)
{
    // Gives MEMBERS a child so that it has something to open. The change bypasses the window, and
    // the restart loads the tree from it.
    execute("UPDATE im_keyword_adr SET parent_id = 1 WHERE id = 2");
    restart();
    search("Meier");
    // Starts from a closed tree, as otherwise the folder would count as opened without the drag
    // having done it.
    folders()->ExpandAll(false);
    const auto members = folders()->RootNodes(0).cast<imTreeViewNode>();
    // The checks run before the drop. The frame is there at once, while the folder opens after the
    // drag has rested, hence the wait.
    drags::dragAndDrop(row("Meier"), trees::node(folders(), "MEMBERS"), {}, [&] {
        EXPECT_TRUE(members->imDrawFrame);
        EXPECT_TRUE(waitUntil([&] { return members->Expanded(); }));
    });
    EXPECT_FALSE(members->imDrawFrame);
    EXPECT_TRUE(waitUntil([] { return count("im_key_adr") == 1; }));
}

TEST_F(Linking, KeepsOnlyTickedRowsAndAContextualClickChangesNoTick)
{
    collect("Meier");
    collect("zeller");
    lists::clickCheckBox(linkBox(), 1, imLinkBox::kKeepColumn);
    // One click falls on an unticked box and one on a ticked box. Were either to change its tick,
    // Meier would be kept as well or zeller lost after the restart.
    for (const int row : {0, 1}) {
        answerMenu("");
        lists::rightClickCell(linkBox(), row, imLinkBox::kKeepColumn);
    }
    EXPECT_THAT(lastMenu(), Contains("Clear List"));
    restart();
    EXPECT_THAT(collected(), ElementsAre("Cleo Zeller"));

    lists::doubleClickCell(linkBox(), 0, imLinkBox::kTextColumn);
    EXPECT_EQ(shownLastName(), "zeller");
    // Clearing the tick must also remove the stored entry; the second restart would bring zeller
    // back if it only changed the display.
    lists::clickCheckBox(linkBox(), 0, imLinkBox::kKeepColumn);
    restart();
    EXPECT_THAT(collected(), IsEmpty());
}

// Space ticks and clears the keep box of the row that has the keys, as a click on the box does.
TEST_F(Linking, SpaceKeepsTheRowThatHasTheKeysAsAClickOnItsBoxDoes)
{
    collect("Meier");
    collect("zeller");
    // A click in the text column gives row 1 the keys without touching its box, so the tick that
    // follows can come from the space bar alone.
    lists::clickCell(linkBox(), 1, imLinkBox::kTextColumn);
    ASSERT_TRUE(linkBox()->HasFocus());
    press(Qt::Key_Space);
    EXPECT_TRUE(linkBox()->CellCheckBoxValueAt(1, imLinkBox::kKeepColumn));
    EXPECT_FALSE(linkBox()->CellCheckBoxValueAt(0, imLinkBox::kKeepColumn));
    restart();
    EXPECT_THAT(collected(), ElementsAre("Cleo Zeller"));

    // Only the kept record came back, so zeller has moved from row 1 to row 0.
    lists::clickCell(linkBox(), 0, imLinkBox::kTextColumn);
    press(Qt::Key_Space);
    EXPECT_FALSE(linkBox()->CellCheckBoxValueAt(0, imLinkBox::kKeepColumn));
    restart();
    EXPECT_THAT(collected(), IsEmpty());
}

// The link box shows no heading row: a reader tells a row's keep box by its column's heading, as the pointer's hint
// does, where it said only "check box not checked", and then twice, "Check to keep in Linkbox check box checked." and
// "Check to keep in Linkbox.", of a box named by it; and hears its tick.
TEST_F(Linking, AReaderNamesTheKeepBoxOfARow)
{
    collect("Meier");
    QAccessibleTableInterface* cells = readerOf(*linkBox())->tableInterface();
    ASSERT_TRUE(cells);
    ASSERT_EQ(cells->columnCount(), 3) << "the icon, the record and the keep box";
    QAccessibleInterface* keep = cells->cellAt(0, 2);
    // The cell has no name of its own, which leaves its column heading as the one source of what
    // the box is for.
    EXPECT_EQ(nameOf(*keep), "");
    const auto headings = keep->tableCellInterface()->columnHeaderCells();
    ASSERT_EQ(headings.size(), 1);
    EXPECT_EQ(nameOf(*headings[0]), "Check to keep in Linkbox");
    EXPECT_FALSE(keep->state().checked);
    lists::clickCell(linkBox(), 0, imLinkBox::kTextColumn);
    press(Qt::Key_Space);
    // The cell is asked for again after the key press, so that its state is read as a reader would
    // then find it.
    EXPECT_TRUE(cells->cellAt(0, 2)->state().checked);
    EXPECT_THAT(collected(), ElementsAre(nameOf(*cells->cellAt(0, 1)))) << "the record's cell tells its text";
}

TEST_F(Linking, TheLinkBoxMenuFollowsItsRowsAndClearingForgetsTheKeptOnes)
{
    const auto menuOf = [this](const Spot& spot) {
        answerMenu("");
        rightClick(spot.control, spot.point);
        return lastMenu();
    };
    // Ten pixels above the lower edge lies below the last row as long as the box holds few rows,
    // as it does here.
    const Spot belowTheRows{linkBox(), {20, linkBox()->Height() - 10}};
    const auto withScripts = [](std::vector<std::string> items) {
        items.insert(items.end(), {"-", "Context Menu Editor"});
        return items;
    };
    EXPECT_EQ(menuOf(belowTheRows), withScripts({"Add selected address from Databox"}));

    collect("Meier");
    drags::dragAndDrop(trees::node(folders(), "STAFF"), Target(linkBox()));
    // Row 0 is a record and row 1 a folder. The entry that opens registrations is offered for the
    // record and left out for the folder.
    lists::clickCell(linkBox(), 0, imLinkBox::kTextColumn);
    EXPECT_EQ(menuOf(collectedRow(0)),
              withScripts({"Add selected address from Databox", "-", "Open In Registration Window", "-",
                           "Remove Selected Item", "Clear List"}));
    lists::clickCell(linkBox(), 1, imLinkBox::kTextColumn);
    EXPECT_EQ(menuOf(collectedRow(1)),
              withScripts({"Add selected address from Databox", "-", "Remove Selected Item", "Clear List"}));
    // The entries act on the row that a contextual click falls on, not on another one selected before.
    lists::clickCell(linkBox(), 0, imLinkBox::kTextColumn);
    EXPECT_EQ(menuOf(collectedRow(1)),
              withScripts({"Add selected address from Databox", "-", "Remove Selected Item", "Clear List"}));
    const auto before = collected();
    answerMenu("LinkBoxListRemove");
    lists::rightClickCell(linkBox(), 0, imLinkBox::kTextColumn);
    EXPECT_THAT(collected(), ElementsAre(before.at(1)));
    // After the removal STAFF is in row 0, and Meier comes back as row 1.
    collect("Meier");

    // STAFF is ticked to be kept and the list is then cleared from the other row's menu. The
    // restart shows that clearing also forgot the kept entry.
    lists::clickCheckBox(linkBox(), 0, imLinkBox::kKeepColumn);
    answerMenu("LinkBoxListClear");
    lists::rightClickCell(linkBox(), 1, imLinkBox::kTextColumn);
    EXPECT_THAT(collected(), IsEmpty());
    restart();
    EXPECT_THAT(collected(), IsEmpty());
}

// While the data box's list still fills after Select All, the link box's menu offers its selection as several records
// without waiting for the rows still to come; copying them takes every one. So long a selection comes into the empty
// link box a slice at a time between events: the box paints the rows that have come and builds its menu without
// taking the rest, which all come after.
TEST_F(Linking, ALongSelectionComesIntoTheLinkBoxWithoutWaitingForTheRowsToCome)
{
    const SteppedFeedClock clock(std::chrono::milliseconds(2));
    // Adds 30000 addresses, from "Many 1" to "Many 30000", to the fixture's three. That gives the
    // 30003 rows expected at the end and keeps the list filling long enough to be observed.
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'Many' || i, 'Many ' || i FROM n");
    imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("%");
    lists::clickCell(list(), 1);
    press(Qt::Key_A, Qt::ControlModifier);
    // Without this the test would prove nothing, since a finished list has no rows left to wait
    // for.
    ASSERT_TRUE(list()->isFilling());
    const Spot belowTheRows{linkBox(), {20, linkBox()->Height() - 10}};
    answerMenu("");
    rightClick(belowTheRows.control, belowTheRows.point);
    EXPECT_THAT(lastMenu(), Contains("Copy Selected Records From Databox"));
    EXPECT_TRUE(list()->isFilling());

    answerMenu("LinkBoxListAdd");
    rightClick(belowTheRows.control, belowTheRows.point);
    // Copying needs every selected row, so it completes the data box's list, while the link box
    // has only begun to take the rows over.
    EXPECT_FALSE(list()->isFilling());
    ASSERT_TRUE(linkBox()->isFilling());
    // Painting is a likely moment for a list to ask for its missing rows; the box must still be
    // filling afterwards, and again after its menu.
    screenshot(linkBox());
    EXPECT_TRUE(linkBox()->isFilling());
    answerMenu("");
    lists::rightClickCell(linkBox(), 0, imLinkBox::kTextColumn);
    EXPECT_THAT(lastMenu(), Contains("Clear List"));
    EXPECT_TRUE(linkBox()->isFilling());

    waitUntilEnded([] { return !linkBox()->isFilling(); });
    ASSERT_EQ(linkBox()->RowCount(), 30003);
    QStringList selected, collected;
    // Both sides are written as id and text per row and compared in order, so a lost, doubled or
    // misplaced row between slices would show.
    for (int row = 0; row < list()->RowCount(); ++row)
        selected << list()->rowTagID(row) + "|" + list()->rowTag<imRowTag>(row)->LinkText;
    for (int row = 0; row < linkBox()->RowCount(); ++row)
        collected << linkBox()->CellTextAt(row, imLinkBox::kIdColumn) + "|" +
                         linkBox()->CellTextAt(row, imLinkBox::kTextColumn);
    EXPECT_EQ(collected, selected);
}

TEST_F(Linking, ADropOnAnOpenRecordLinksAndLeavesTheFieldAlone)
{
    collect("zeller");
    open("Meier");
    // The target is a text field that could accept dropped text. The record is linked instead, and
    // the last name stays as it was.
    drags::dragAndDrop(collectedRow(0), Target("imTF_adr_LastName"));
    EXPECT_THAT(messages(), ElementsAre("New Registrations: 1"));
    EXPECT_EQ(count("im_link_adr_adr"), 1);
    EXPECT_EQ(shownLastName(), "Meier");
}

// Over the bare detail pages the line follows a record while a link is being edited, but not while the record is.
TEST_F(Linking, TheLineOverTheDetailPagesStopsOnlyForARecordBeingEdited)
{
    collect("zeller");
    open("Meier");
    const auto page = dataBox().PagePanelTop;
    // Four pixels from the left and lower edges of the page, the drop lands beside the fields and
    // not on one of them.
    const Spot bare(Target(page), QPoint(4, page->Height() - 4));
    struct Case {
        const char* name;
        void (*enter)(bool on);
        bool drawn;
    };
    const Case cases[] = {
        {"a link", [](bool on) { imUI::imState->SetLinkMode(on); }, true},
        {"the record", [](bool on) { imUI::imState->SetEditMode(imUI::imBox::dataBox, on); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.enter(true);
        bool drawn = false;
        // The line's state is taken during the drag and compared afterwards, once the mode has
        // been left again.
        drags::dragAndDrop(collectedRow(0), bare, {}, [&] { drawn = window().imLine->Visible(); });
        // The mode is shared by the whole program, so it is switched off before the checks and
        // cannot reach the next case.
        c.enter(false);
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_FALSE(window().imLine->Visible());
        // Holds in both cases: even where the line is drawn, a drop on the bare page stores no
        // link.
        EXPECT_EQ(count("im_link_adr_adr"), 0);
    }
}

TEST_F(Linking, ADoubleClickOnALinkedFolderListsAllItsRecords)
{
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 2), (3, 2)");
    // The search narrows the list to one record, so the two rows after the double click can only
    // come from the folder.
    search("zeller");
    const Spot assigned = trees::node(window().imTreeViewBox2->imGetActiveTreeView(), "STAFF");
    doubleClick(assigned.control, assigned.point);
    EXPECT_EQ(list()->RowCount(), 2);
    // The folder is also selected in the main tree, so that the tree agrees with the list it now
    // stands for.
    EXPECT_EQ(window().imTreeViewBox1->selectedFolderID(imModul::address), "2");
}

// The main window is darkened while the link window lies over it, and given back lit once it is hidden.
TEST_F(Linking, TheIconOfACollectedRecordOpensItsRegistrations)
{
    collect("Meier");
    lists::clickCell(linkBox(), 0, imLinkBox::kIconColumn);
    EXPECT_TRUE(window().imWindowLinkIsVisible);
    EXPECT_TRUE(window().ControlByName("imCanvasDimm")->Visible());

    Main::WindowLink->imLinkHide();
    EXPECT_FALSE(window().imWindowLinkIsVisible);
    EXPECT_FALSE(window().ControlByName("imCanvasDimm")->Visible());
}

} // namespace
