/*
 * Tests how records and folders are linked by dragging them between the link box, the record
 * lists, the linked lists and the folder trees, together with the neighbouring paths: the check
 * made as a drag enters a box, the items the link box keeps, and the new invoice made for chosen
 * records. A typical test puts records into the database, lists them, collects a row in the link
 * box and drops that row on a target. It then compares the messages shown with the rows stored in
 * the link tables, so that neither a silent failure nor a false report passes. Records are
 * numbered from 1 in the order they are added, and the expected ids rest on that. Tests that
 * change a global pointer, a hook or a setting for a while put it back through a scope guard.
 */
#include "controls/containers/panel_box.h"
#include "controls/fields/lists/row_tag.h"
#include "controls/fields/text_fields.h"
#include "controls/state/edit_state.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/permissions.h"
#include "core/db/sqlite/sqlite_backend.h"
#include "core/log/log.h"
#include "core/settings/support.h"
#include "core/util/logging.h"
#include "model/links/drag_payload.h"
#include "platform/base/guard.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "platform/ui/graphics/picture.h"
#include "support/failing_statement.h"
#include "support/linking_fixture.h"
#include "support/logged_failures.h"
#include "support/quit_at_commit.h"
#include "windows/link/link_window.h"
#include "windows/links/link.h"
#include "windows/links/link_box/collected_rows.h"

#include <QScopeGuard>

#include <thread>

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class Linking : public LinkingTest {
protected:
    // Goes straight to the box's collecting code, without a drag, so a test can begin with a row
    // of any kind. A row the box already holds is not added a second time.
    static void collect(const QString& id, const QString& text, const QString& tag)
    {
        collectRows(*linkBox(), {{id, text, tag}});
    }
    // The place a drag begins or ends, taken from the row's text cell. Row numbers count from 0 in
    // the order of collecting, as long as the box was emptied before.
    static Spot collected(int row) { return lists::cell(linkBox(), row, imLinkBox::kTextColumn); }
};

// Goes through the full square of modules, so each pair comes in both directions and each module
// is also dropped onto itself.
TEST_F(Linking, LinksAndUnlinksRecordsOfAnyTwoModules)
{
    // Two records in each module let the dragged id (2) differ from the target id (1). A link
    // stored the wrong way round would otherwise look the same.
    for (const ModuleInfo& info : modules())
        addRecords(info.module, {"One", "Two"});

    for (const ModuleInfo& target : modules()) {
        for (const ModuleInfo& dragged : modules()) {
            SCOPED_TRACE(qPrintable(dragged.word + " onto " + target.word));
            const LinkKind& kind = linkKind(dragged.module, target.module);
            list(target.module, "1");
            // The click selects the record, so the linked list belongs to it when the drop adds
            // the new link.
            lists::clickCell(records(target.module), 0);
            // Rows of the turn before have to go, or collected(0) would still be the record of
            // another module.
            linkBox()->DeleteAllRows();
            // The text contains the characters that separate the parts of a drag's payload. It has
            // to come through as plain text and must not shift the id or the kind.
            collect("2", "Fin}{adr", dragged.word);

            ASSERT_TRUE(drags::dragAndDrop(collected(0), lists::cell(records(target.module), 0)));
            EXPECT_THAT(messages(), ElementsAre("New Registrations: 1"));
            // The two columns have a fixed order for a pair of modules, whichever of them is
            // dragged. With record 2 dragged onto record 1, the row is 2|1 if the dragged module
            // owns the first column and 1|2 otherwise. A module linked to itself gives 2|1.
            EXPECT_EQ(rows("SELECT " + kind.firstColumn + ", " + kind.secondColumn + " FROM im_" + kind.table),
                      QStringList{kind.first == dragged.module ? "2|1" : "1|2"});
            // After the drop the linked list turns to the module of the dragged record, so that
            // the new link is in view.
            EXPECT_EQ(Main::WindowMain->imLinkedDataBox1->imGetActiveModul(), dragged.module);
            EXPECT_EQ(linked(dragged.module)->imGetAllRecordIDs(), "2");

            // Deleting the link tests the way back and also clears the table. The same pair
            // returns later with its roles swapped and again expects exactly one row.
            const QString link = imLink::imLinkTableGetID(target.module, dragged.module, "1", "2");
            EXPECT_EQ(imLink::imLinkRecordDelete(target.module, dragged.module, link, false), 1);
            EXPECT_EQ(count("im_" + kind.table), 0);
        }
    }
}

TEST_F(Linking, ADropOnTheLinkedListLinksTheListedRecordsAndKeepsTheDataBoxsFolders)
{
    addRecords(imModul::address, {"Meier"});
    addRecords(imModul::event, {"Yoga", "Tango"});
    addRecords(imModul::location, {"Hall"});
    addFolders("(1, 0, 'Members')");
    // The address lies in the folder Members. This is what the tree of linked folders has to show
    // before and after the drop.
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 1)");
    // Of the event that has the address's id, not of the address.
    execute("INSERT INTO im_keyword_evt (id, parent_id, keyword) VALUES (1, 0, 'Spring')");
    // Event 1 shares its id with address 1 but lies in Spring. If the drop refreshed the folders
    // with the id of a linked event, taken for that of the selected record, the wrong folders
    // would appear.
    execute("INSERT INTO im_key_evt (evt_id, key_id) VALUES (1, 1)");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1), (1, 2)");
    list(imModul::address, "1");
    lists::clickCell(records(), 0);
    collect("1", "Hall", "location");

    // No row of the linked list is selected, so the drop is meant for both events listed there,
    // not just for the one under the mouse.
    ASSERT_TRUE(drags::dragAndDrop(collected(0), lists::cell(linked(imModul::event), 0)));
    EXPECT_THAT(messages(), ElementsAre("New Registrations: 2"));
    EXPECT_EQ(rows("SELECT id_evt, id_loc FROM im_link_evt_loc ORDER BY 1"), QStringList({"1|1", "2|1"}));
    // The address is still the selected record of the data box, so its folder stays in the tree
    // and the folder of event 1 does not show up in the tree for events.
    EXPECT_THAT(trees::rows(linkedFolderTree()), ElementsAre("MEMBERS"));
    EXPECT_THAT(trees::rows(linkedFolderTree(imModul::event)), IsEmpty());
}

// The linked list has a row for each link of the records selected, so a record listed there may have several rows: a
// drop asks about, counts and links the records, each once.
TEST_F(Linking, ADropOnTheLinkedListCountsEachListedRecordOnce)
{
    addRecords(imModul::address, {"Meier", "Huber", "Keller"});
    addRecords(imModul::event, {"Yoga", "Tango"});
    addRecords(imModul::location, {"Hall"});
    // Three addresses linked to two events each make six rows in the linked list, three for each
    // event. Counting rows instead of records would ask about 6 events, or about 3 for the rows of
    // one.
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1), (1, 2), (2, 1), (2, 2), (3, 1), (3, 2)");
    // With the confirmation on, the drop opens a window whose question and title hold the counts
    // to be compared.
    imDB::SUPRT->DoConfirmRecordLinking = true;
    const struct {
        const char* picked;
        std::vector<int> rows; // of the linked list, after the list is made; all when empty
        QString question;
        QString title;
    } drops[] = {
        {"every row", {}, "1 data record will be linked to 2 events", "Linking Records: 1 to 2"},
        {"the rows of one event", {0, 1, 2}, "1 data record will be linked to 1 event", "Linking Records: 1 to 1"},
    };
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.picked);
        // The second turn links an event that the first has linked already, so it needs an empty
        // table to have something new to count.
        execute("DELETE FROM im_link_evt_loc");
        list(imModul::address, "1,2,3");
        records()->selectRows({0, 1, 2});
        settle();
        ASSERT_EQ(linked(imModul::event)->RowCount(), 6);
        // The rows of one event come together.
        const QString firstEvent = linked(imModul::event)->rowTag<imRowTag>(0)->ID_TO;
        ASSERT_EQ(linked(imModul::event)->rowTag<imRowTag>(2)->ID_TO, firstEvent);
        const QStringList expected = drop.rows.empty() ? QStringList{"1|1", "2|1"} : QStringList{firstEvent + "|1"};
        // An empty set clears the selection, which makes the drop count for the whole list.
        linked(imModul::event)->selectRows(drop.rows);
        linkBox()->DeleteAllRows();
        collect("1", "Hall", "location");
        QString question;
        QString title;
        // The answer is set up before the drop, because the drop itself opens the window and waits
        // there. The texts are read before the click, as the window is gone after it.
        answerWindow([&] {
            question = find<DesktopLabel>("Label1")->Text();
            title = DesktopWindow::front()->Title();
            click("Register");
        });
        ASSERT_TRUE(drags::dragAndDrop(collected(0), lists::cell(linked(imModul::event), 0)));
        EXPECT_EQ(question.toStdString(), drop.question.toStdString());
        EXPECT_EQ(title.toStdString(), drop.title.toStdString());
        EXPECT_THAT(messages(), ElementsAre("New Registrations: " + std::to_string(expected.size())));
        // A run over two records is short enough to need no window that counts it.
        EXPECT_FALSE(existingWindow<WindowProgress>());
        EXPECT_EQ(rows("SELECT id_evt, id_loc FROM im_link_evt_loc ORDER BY 1"), expected);
    }
}

// A pair whose link cannot be stored is logged by the box it was dropped on, and the others are linked.
TEST_F(Linking, APairThatCannotBeLinkedIsLoggedByTheBoxOfTheDrop)
{
    addRecords(imModul::address, {"Meier"});
    addRecords(imModul::event, {"Yoga", "Tango"});
    addRecords(imModul::location, {"Hall"});
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1), (1, 2)");
    list(imModul::address, "1");
    lists::clickCell(records(), 0);
    collect("1", "Hall", "location");
    {
        // One of the two inserts is made to fail. The block ends the failing before the results
        // are read, so the checks run on an undisturbed connection.
        const FailingStatement failure(imDB::connection(), 1, "INSERT INTO im_link_evt_loc");
        ASSERT_TRUE(drags::dragAndDrop(collected(0), lists::cell(linked(imModul::event), 0)));
    }
    // The failed pair brings the database's error and a notice of its own, and the count that
    // follows names just the link that was made.
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("disk I/O error"), HasSubstr("Cannot display new record"),
                                        "New Registrations: 1"));
    EXPECT_EQ(count("im_link_evt_loc"), 1);
    // Entries may still wait in memory, so they are flushed before the newest log file is read.
    imLog::Flush();
    // The ids are those of the failed pair. The one location has id 1, so the 2 can only be the
    // event Tango, and the link of event 1 is the one stored.
    EXPECT_THAT(imLog::Files().back().readText().toStdString(),
                HasSubstr("[imUI_ToSQL.DoDragDropLinkingToLinkedDatabox] Insert failed. Could not link records with "
                          "IDs: 1,2"));
}

// The box starts with an address and a folder that share the id 12. A row counts as collected
// already when id and kind match, or when the id matches and the new row has no kind.
TEST_F(Linking, ARecordIsCollectedOnceAndARowWithoutAKindIsKnownByItsIdAlone)
{
    struct Case {
        CollectedRow row;
        std::vector<std::string> ids;
        std::vector<std::string> tags;
        // The row already there is selected in place of adding a second one. A newly added row
        // leaves the selection empty, which tells the two outcomes apart.
        std::vector<int> selected;
    };
    // Id 12 as an event is a third row, since neither the address nor the folder is of that kind.
    // As an address it is found in row 0. Without a kind it also ends at row 0, the first with
    // that id, although the folder in row 1 would match as well. Id 13 is found nowhere and is
    // added with its empty kind.
    const std::vector<Case> cases{
        {{"12", "Yoga", "event"}, {"12", "12", "12"}, {"address", "folder_adr", "event"}, {}},
        {{"12", "Meier", "address"}, {"12", "12"}, {"address", "folder_adr"}, {0}},
        // Whatever kind the row that holds the id is of.
        {{"12", "Meier", ""}, {"12", "12"}, {"address", "folder_adr"}, {0}},
        {{"13", "Huber", ""}, {"12", "12", "13"}, {"address", "folder_adr", ""}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(qPrintable(test.row.id + " " + test.row.tag));
        auto& box = *linkBox();
        box.DeleteAllRows();
        collectRows(box, {{"12", "Meier", "address"}, {"12", "Members", "folder_adr"}});
        // Clears whatever the first collecting selected, so a selection seen later comes from the
        // second.
        box.selectRows({});
        collectRows(box, {test.row});
        std::vector<std::string> tags;
        for (int row = 0; row < box.RowCount(); ++row)
            tags.push_back(box.RowTagAt(row).toString().toStdString());
        EXPECT_EQ(lists::column(linkBox(), imLinkBox::kIdColumn), test.ids);
        EXPECT_EQ(tags, test.tags);
        EXPECT_EQ(box.selectedRows(), test.selected);
    }
}

// Each drop here has to be refused without a message and without a row in the tables.
TEST_F(Linking, RefusesForeignTextWrongModulesAndRowsOfTheLists)
{
    addRecords(imModul::address, {"Meier", "Huber"});
    addFolders("(1, 0, 'Members')");
    list(imModul::address, "1,2");
    // Row 0 is a folder of another module than the listed one, and row 1 is a folder of the right
    // module. The first is refused by the record list, the second by the folder tree, which takes
    // no folder from the link box.
    collect("1", "Spring", "folder_evt");
    collect("1", "Members", "folder_adr");

    // Dropped text is not a payload of the program's own, even where it is cut into parts like
    // one. It is refused by the list and by the tree alike.
    for (const QString text : {"2}{Huber}{£adr£", "1{adr}Members", "1); DROP TABLE im_addresses; --}{x}{£adr£"}) {
        EXPECT_FALSE(drags::dropText(lists::cell(records(), 0), text));
        EXPECT_FALSE(drags::dropText(trees::node(folderTree(), "MEMBERS"), text));
    }
    EXPECT_FALSE(drags::dragAndDrop(collected(0), lists::cell(records(), 0)));
    EXPECT_FALSE(drags::dragAndDrop(collected(1), trees::node(folderTree(), "MEMBERS")));
    // Both records come from the same list. Records are linked from the link box, not by dragging
    // one row of a list onto another.
    EXPECT_FALSE(drags::dragAndDrop(lists::cell(records(), 0), lists::cell(records(), 1)));
    EXPECT_THAT(finishJobs(), IsEmpty());
    // Counts cannot be negative, so a sum of 0 means that both tables are empty.
    EXPECT_EQ(count("im_link_adr_adr") + count("im_key_adr"), 0);
}

// Runs the check directly, without a real drag, with addresses as the module of the target
// throughout.
TEST_F(Linking, TheDragEnterCheckAcceptsWhatTheTargetTakesAndShowsItByTheCursor)
{
    using dragPayload::Kind;
    using imUI::imBox;
    constexpr auto adr = imModul::address, evt = imModul::event;
    struct Case {
        Kind kind;
        imModul dragged;
        imBox target;
        bool accepted;
    };
    // The data box takes records of other modules from the link box but folders only of its own.
    // The first tree takes records and tree folders of its own module, and no folder from the link
    // box. The linked list refuses a record dragged from a list, and the second tree refuses the
    // record tried on it.
    const Case cases[] = {
        {Kind::linkBoxRecord, evt, imBox::dataBox, true},     {Kind::linkBoxRecord, evt, imBox::linkedDataBox, true},
        {Kind::linkBoxRecord, adr, imBox::treeBox1, true},    {Kind::linkBoxRecord, evt, imBox::treeBox1, false},
        {Kind::linkBoxFolder, adr, imBox::dataBox, true},     {Kind::linkBoxFolder, evt, imBox::dataBox, false},
        {Kind::linkBoxFolder, adr, imBox::treeBox1, false},   {Kind::treeFolder, adr, imBox::treeBox1, true},
        {Kind::treeFolder, evt, imBox::treeBox1, false},      {Kind::treeFolder, adr, imBox::linkedDataBox, true},
        {Kind::listRecord, adr, imBox::treeBox1, true},       {Kind::listRecord, adr, imBox::dataBox, false},
        {Kind::listRecord, evt, imBox::linkedDataBox, false}, {Kind::linkBoxRecord, adr, imBox::treeBox2, false},
    };
    for (const Case& test : cases) {
        DragItem drag;
        dragPayload::write(drag, {{test.kind, test.dragged, "1", "x"}});
        // A target without content refuses even what it would take otherwise, so each case runs a
        // second time with refusal as the expected result.
        for (const bool hasContent : {true, false}) {
            const bool accepted = test.accepted && hasContent;
            // The check returns true when the drag is refused, hence the negation.
            EXPECT_EQ(imLink::imDragEnterValidate(drag, adr, test.target, hasContent), !accepted)
                << qPrintable(dragPayload::format({test.kind, test.dragged, "1", "x"})) << " " << int(test.target);
            EXPECT_EQ(Cursors::pushed(), accepted ? MouseCursor::DragLink : MouseCursor::NotAllowed);
            // Entering pushes a cursor and leaving takes it back. Without this call the cursor of
            // one case would still be there in the next.
            imLink::imDragExit(drag, test.target);
        }
    }

    DragItem foreign;
    // The text resembles a payload but was set as plain text, so it is refused like other foreign
    // text.
    foreign.SetText("1}{x}{£evt£");
    // On a target with content, foreign text is refused without a cursor of its own. On a target
    // without content the forbidding cursor appears for it too.
    EXPECT_TRUE(imLink::imDragEnterValidate(foreign, adr, imBox::dataBox, true));
    EXPECT_EQ(Cursors::pushed(), MouseCursor::None);
    EXPECT_TRUE(imLink::imDragEnterValidate(foreign, adr, imBox::dataBox, false));
    EXPECT_EQ(Cursors::pushed(), MouseCursor::NotAllowed);
    imLink::imDragExit(foreign, imBox::dataBox);
}

// A record dragged onto a box that no rule is made for is refused and logged with what was dragged where; a folder
// there needs its own module as anywhere. Where the check meets a missing window, it says so in the log.
TEST_F(Linking, TheDragEnterCheckLogsTheCasesThatNoRuleHandles)
{
    using dragPayload::Kind;
    using imUI::imBox;
    const QString source = "[imLink.imDragEnterValidate] ";
    // Flushes first, so that an entry made just before is in the text returned.
    const auto logged = [] {
        imLog::Flush();
        return imLog::Files().back().readText();
    };
    const auto dragOf = [](Kind kind) {
        auto drag = std::make_unique<DragItem>();
        dragPayload::write(*drag, {{kind, imModul::address, "1", "x"}});
        return drag;
    };

    const auto record = dragOf(Kind::listRecord);
    // An address dragged from a list to the main menu bar while events are the target's module:
    // the entry shows these two modules as 0 and 1.
    EXPECT_TRUE(imLink::imDragEnterValidate(*record, imModul::event, imBox::menuBarMain, true));
    EXPECT_EQ(Cursors::pushed(), MouseCursor::NotAllowed);
    imLink::imDragExit(*record, imBox::menuBarMain);
    EXPECT_THAT(logged().toStdString(),
                HasSubstr((source + "WARNING: unhandled case! DragFromBox = 2, dropToBox = 5, dragFromModul = 0, "
                                    "dragToModul = 1")
                              .toStdString()));

    // Handled: no entry.
    const qsizetype before = logged().count(source);
    // A folder over the menu bar, a record over the second tree and a link box record over the
    // data box each have a rule. Whether they are accepted does not matter here, only that nothing
    // is logged.
    for (const auto& [kind, target] :
         {std::pair(Kind::treeFolder, imBox::menuBarMain), std::pair(Kind::listRecord, imBox::treeBox2),
          std::pair(Kind::linkBoxRecord, imBox::dataBox)}) {
        const auto drag = dragOf(kind);
        imLink::imDragEnterValidate(*drag, imModul::address, target, true);
        imLink::imDragExit(*drag, target);
    }
    imLink::imDragEnterValidate(*record, imModul::address, imBox::noBox, true);
    EXPECT_EQ(logged().count(source), before);

    // The main window is taken away for the last check. The guard puts it back even if the test
    // stops early, since what runs afterwards works with the same pointer.
    const auto window = std::exchange(Main::WindowMain, nullptr);
    const ScopeExit restore([&] { Main::WindowMain = window; });
    EXPECT_FALSE(imLink::imDragEnterValidate(*record, imModul::event, imBox::toolBarMainPrint, true));
    EXPECT_THAT(logged().toStdString(), HasSubstr((source + "NilObjectException! ").toStdString()));
}

// A box that keeps the picture of a drag that enters it gives it back, with its size, when the drag leaves it; the
// others keep none.
TEST_F(Linking, ADragLeavesTheBoxesThatKeepItsPictureWithThatPictureBack)
{
    using imUI::imBox;
    // The pictures are square, so a single number stands for both the width and the height
    // expected later.
    const auto picture = [](int size) { return makeRef<Picture>(size, size); };
    struct Case {
        imBox box;
        bool givesBack;
    };
    const Case cases[] = {
        {imBox::dataBox, true},   {imBox::linkedDataBox, true}, {imBox::treeBox1, true},
        {imBox::treeBox2, false}, {imBox::linkBox, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(int(test.box));
        DragItem drag;
        dragPayload::write(drag, {{dragPayload::Kind::linkBoxRecord, imModul::event, "1", "x"}});
        const auto entered = picture(20);
        drag.SetDragPicture(entered);
        imLink::imDragEnterValidate(drag, imModul::address, test.box, true);
        // Another picture and a size of 1 by 1 replace those of the drag while it is over the box.
        // Leaving a box that kept the first picture brings back 20 by 20. Leaving one that did not
        // keeps the second picture and the size 1, not the 7 of the picture.
        const auto other = picture(7);
        drag.SetDragPicture(other);
        drag.SetDropWidth(1);
        drag.SetDropHeight(1);
        imLink::imDragExit(drag, test.box);
        EXPECT_EQ(drag.DragPicture(), test.givesBack ? entered : other);
        EXPECT_EQ(drag.DropWidth(), test.givesBack ? 20 : 1);
        EXPECT_EQ(drag.DropHeight(), test.givesBack ? 20 : 1);
        EXPECT_EQ(Cursors::pushed(), MouseCursor::None);
    }
}

// The other user keeps the write lock until the drop is seen kept out by it, however late the drop comes on a busy
// machine. Their commit is then the engine's own work on the disk, which a busy machine may hold up for longer than
// the window's thread waits for a lock (up to 1.6 s was seen, with the commit waiting for no lock and no reader of the
// program's): here it waits longer, still as the window's thread, so that the drop is seen to wait for the write
// whatever the disk does meanwhile.
TEST_F(Linking, ADropWaitsForAnotherUsersWriteToEnd)
{
    addRecords(imModul::address, {"Meier"});
    addRecords(imModul::event, {"Yoga"});
    list(imModul::address, "1");
    collect("1", "Yoga", "event");
    // The cast to a reference throws if the connection is of another kind, so the test cannot go
    // on without the timeout and the hook it depends on.
    auto& file = dynamic_cast<SQLiteDatabase&>(imDB::connection());
    file.WindowBusyTimeoutMs = 5'000;

    std::atomic<bool> locked = false;
    std::atomic<bool> dropEnded = false;
    std::atomic<bool> dropKeptOut = false;
    file.KeptOutByAnothersLock = [&] { dropKeptOut = true; };
    // The hook refers to a local variable. The guard is declared after that variable and so runs
    // before it is destroyed, which keeps a later wait for a lock from writing to a dead one.
    const auto unheard = qScopeGuard([&] { file.KeptOutByAnothersLock = nullptr; });
    std::thread otherUser([&] {
        // The other user needs a connection of their own, opened in their own thread, because
        // SQLite's write lock keeps out other connections, not the one that holds it.
        SQLiteDatabase database;
        database.DatabaseFile = imDB::imDBProps->imDBFile;
        database.Connect();
        // An immediate transaction takes the write lock at once, where a plain BEGIN would wait
        // for the first write.
        database.ExecuteSQL("BEGIN IMMEDIATE");
        database.ExecuteSQL("INSERT INTO im_events (Title, Linkbox) VALUES ('Theirs', 'Theirs')");
        // Set only when the lock is held and the row is written, so the drop cannot begin before
        // there is something to wait for.
        locked = true;
        // A drop that never waits for the lock ends all the same, having given up on it.
        while (!dropKeptOut && !dropEnded)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        database.CommitTransaction();
    });
    while (!locked)
        std::this_thread::yield();
    const bool dropped = drags::dragAndDrop(collected(0), lists::cell(records(), 0));
    // Releases the other thread from its loop in case the drop was never kept out. Without it the
    // join would wait forever.
    dropEnded = true;
    // Joined before the checks, so that the other user's event is committed when the events are
    // counted.
    otherUser.join();

    EXPECT_TRUE(dropKeptOut) << "the drop was never kept out by the other user's write";
    EXPECT_TRUE(dropped);
    EXPECT_THAT(messages(), ElementsAre("New Registrations: 1"));
    EXPECT_EQ(rows("SELECT id_adr, id_evt FROM im_link_adr_evt"), QStringList{"1|1"});
    // Yoga and the other user's event are both there: waiting has cost neither side its write.
    EXPECT_EQ(count("im_events"), 2);
}

// Ctrl+Q in the window of a long drop stops the linking, keeps what it has linked, as a Cancel does, and ends the
// program without first telling how many it linked. The quit comes between two parts, once some links are made.
TEST_F(Linking, AQuitDuringALongDropEndsTheProgramWithoutAWord)
{
    addRecords(imModul::event, {"Yoga"});
    // One recursive statement makes 20000 addresses, N1 to N20000, far quicker than adding them
    // singly. The number has to be large enough for the linking to run in several parts, with a
    // pause in which the quit can come.
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    list(imModul::address, "");
    // The percent sign matches any name, so the search lists all the addresses.
    imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("%");
    settle();
    records()->SelectAll();
    collect("1", "Yoga", "event");
    const QuitBetweenTheParts quit;
    // Waits inside the open window until the quit has closed it, and fails if this takes too long.
    answerWindow([] { ASSERT_TRUE(waitUntil(QuitBetweenTheParts::windowClosed, 20000)); });
    drags::dragAndDrop(collected(0), lists::cell(records(), 0));
    ASSERT_TRUE(quit.pressed());
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
    EXPECT_THAT(messages(), IsEmpty());
    // The program has ended by now, so the count is read through the quit helper and not through
    // the program's own connection.
    const qint64 linked = quit.storedValue("SELECT count(*) FROM im_link_adr_evt").toLongLong();
    // More than none shows that the links made before the quit were kept, and fewer than 20000
    // that the linking really stopped.
    EXPECT_GT(linked, 0);
    EXPECT_LT(linked, 20000);
}

TEST_F(Linking, AGuestsDropsChangeNothing)
{
    // Differs from the usual backend in the permission level alone, so a refusal can come from
    // nothing else.
    struct GuestsBackend : imDB_SQLITE {
        imPermissions::level imPermissionLevel() override { return imPermissions::level::guest; }
    };
    addRecords(imModul::address, {"Meier", "Huber"});
    addFolders("(1, 0, 'Members'), (2, 0, 'Board')");
    list(imModul::address, "1");
    collect("2", "Huber", "address");
    // The guest comes in after the records, the folders and the list are set up, as the setup
    // itself has to write.
    imDB::imDatabase = makeRef<GuestsBackend>();
    imDB::imPermit = makeRef<imPermissions>();

    EXPECT_FALSE(drags::dragAndDrop(collected(0), lists::cell(records(), 0)));
    EXPECT_FALSE(drags::dragAndDrop(collected(0), trees::node(folderTree(), "MEMBERS")));
    EXPECT_FALSE(drags::dragAndDrop(trees::node(folderTree(), "BOARD"), trees::node(folderTree(), "MEMBERS")));
    // A parent above 0 would mean that Board had been moved into Members. Together with the two
    // link tables this covers the three drops.
    EXPECT_EQ(count("im_link_adr_adr") + count("im_key_adr") + count("im_keyword_adr WHERE parent_id > 0"), 0);
}

TEST_F(Linking, TheLinkBoxKeepsTickedItemsThatStillExist)
{
    // The apostrophe would end a quoted text in SQL, so this name shows that an item's text is
    // stored and restored as it is.
    addRecords(imModul::address, {"O'Neil", "Gone", "Unticked"});
    addFolders("(1, 0, 'Members')");
    list(imModul::address, "1,2,3");
    // O'Neil is dropped twice and must still fill one row.
    for (const QString name : {"O'Neil", "Gone", "Unticked", "O'Neil"})
        drags::dragAndDrop(lists::cell(records(), lists::rowWith(records(), name)), Spot(linkBox()));
    drags::dragAndDrop(trees::node(folderTree(), "MEMBERS"), Spot(linkBox()));
    ASSERT_THAT(lists::column(linkBox(), 2), ElementsAre("O'Neil", "Gone", "Unticked", "MEMBERS"));

    // Rows 0, 1 and 3 are O'Neil, Gone and the folder. Unticked, in row 2, is left to vanish with
    // the restart.
    for (const int row : {0, 1, 3})
        lists::clickCheckBox(linkBox(), row, imLinkBox::kKeepColumn);
    // Gone was ticked and kept, but its record no longer exists at the restart, so it is left out
    // when the box is filled again.
    execute("DELETE FROM im_addresses WHERE id = 2");
    restart();
    EXPECT_THAT(lists::column(linkBox(), 2), ElementsAre("O'Neil", "MEMBERS"));
    // The folder has moved up from row 3 to row 1 and brings its tick along.
    EXPECT_TRUE(linkBox()->CellCheckBoxValueAt(1, imLinkBox::kKeepColumn));

    // Address 1 and folder 1 share their id. Only the kind tells them apart, so the folder must
    // outlast the removal.
    imLink::imLinkBox_ItemRemove("1", "address");
    restart();
    EXPECT_THAT(lists::column(linkBox(), 2), ElementsAre("MEMBERS"));
}

TEST_F(Linking, ANewInvoiceIsLinkedToTheChosenRecordsAndInheritsNothing)
{
    addRecords(imModul::address, {"Meier", "Huber", "Zeller"});
    list(imModul::address, "1,2,3");
    records()->selectRows({lists::rowWith(records(), "Meier"), lists::rowWith(records(), "Zeller")});
    // Leaves text in the link window's notes field. The new links must be stored without it, which
    // shows as nothing after the last bar in 1|1| and 3|1|.
    Main::WindowLink->fieldsOf<imTextArea>("link_adr_fin").at(0)->SetText("Of another link");

    // With 0 no statement fails, and the object merely counts the commits. A commit for each link
    // would give three for the two chosen addresses, one more than allowed.
    const FailingStatement commits(imDB::connection(), 0, "COMMIT");
    imLink::imDataboxAddNewFinanceToRecords();
    EXPECT_LE(commits.statementCount(), 2) << "one for the invoice, one for all its links";
    EXPECT_EQ(rows("SELECT id_adr, id_fin, Notes FROM im_link_adr_fin ORDER BY 1"), QStringList({"1|1|", "3|1|"}));
    EXPECT_TRUE(imUI::imState->IsEditMode());
    EXPECT_EQ(Main::WindowMain->imDataBox1->imGetActiveModul(), imModul::finance);
    EXPECT_EQ(Main::WindowMain->imDataBox1->imGetCurrentID(), 1);
    // Huber was listed but not selected, so the invoice is not linked to him.
    EXPECT_THAT(lists::column(linked(imModul::address)), ElementsAre("Meier", "Zeller"));
}

// The new invoice is open for typing where its first field takes the keys, also where that field lies on a page of the
// invoice, as a layout that begins with the notes has it, and the pages were left on another: the keys stayed on the
// hidden page there, and every letter typed went nowhere.
TEST_F(Linking, ANewInvoiceForTheChosenRecordsTakesTheKeysInItsFirstField)
{
    // Order 0 puts the notes ahead of the other fields, which makes a field on one of the pages
    // the first of the invoice.
    imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET TabOrder = 0 WHERE ScreenFieldName = 'imTA_fin_Notes'");
    addRecords(imModul::address, {"Meier"});
    list(imModul::address, "1");
    records()->selectRows({lists::rowWith(records(), "Meier")});
    const auto pages = Main::WindowMain->find<imPanelBox>("imPanelBox_fin_Pages");
    ASSERT_TRUE(pages);
    // Leaves the pages on the last one, so the right page is in front later only if the program
    // has turned to it.
    pages->SetPanelTab(pages->PagePanel1->PanelCount() - 1);

    imLink::imDataboxAddNewFinanceToRecords();
    ASSERT_TRUE(imUI::imState->IsEditMode());
    const auto focus = Main::WindowMain->Focus();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(focus->isShown());
    // Looks for the pages among the controls around the focused one, which shows that the focus is
    // on a page and not on a field outside them.
    EXPECT_TRUE(std::ranges::any_of(focus->withAncestors(), [&](const auto& control) { return control == pages; }))
        << "the focus is on " << focus->Name().toStdString();
    EXPECT_EQ(pages->PagePanel1->SelectedPanelIndex(), 0);
}

// An item is kept once, and only with its id, its text and its kind; a count that fails stores nothing.
TEST_F(Linking, TheLinkBoxKeepsAnItemOnceAndOnlyWhole)
{
    Database& personal = *imDB::SUPRT->SupportDB;
    // Reads the table anew at each call, in the order of storing, so the checks see what is in the
    // database and not what the box shows.
    const auto stored = [&] {
        QStringList items;
        const auto rows = personal.SelectSQL("SELECT FolderID, FolderName, Modul FROM folders ORDER BY id");
        for (const RowSet& row : *rows)
            items << row.StringAt(0) + "|" + row.StringAt(1) + "|" + row.StringAt(2);
        return items;
    };
    // Each of the three items lacks one part: the id, the text or the kind.
    for (const auto& [id, text, tag] : {std::tuple("", "Meier", "address"), {"1", "", "address"}, {"1", "Meier", ""}})
        imLink::imLinkBox_ItemSave(id, text, tag);
    EXPECT_THAT(stored(), IsEmpty());

    imLink::imLinkBox_ItemSave("1", "Meier", "address");
    // The same id and kind again, with a new text: the stored item takes the new text and no
    // second one appears. The folder with the same id is an item of its own.
    imLink::imLinkBox_ItemSave("1", "Meier-Huber", "address");
    imLink::imLinkBox_ItemSave("1", "Members", "folder_adr");
    // A removal that lacks the id or the kind removes nothing, rather than everything that matches
    // the other part.
    imLink::imLinkBox_ItemRemove("", "address");
    imLink::imLinkBox_ItemRemove("1", "");
    EXPECT_THAT(stored(), ElementsAre("1|Meier-Huber|address", "1|Members|folder_adr"));
    EXPECT_THAT(messages(), IsEmpty());

    {
        // The count tells whether an item is already stored. Taking its failure for a count of 0
        // would store the item blindly, perhaps twice.
        const FailingStatement failure(personal, 1, "reccount");
        imLink::imLinkBox_ItemSave("2", "Huber", "address");
        EXPECT_TRUE(failure.happened());
    }
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("Couldn't save setting to database!"),
                                              HasSubstr("disk I/O error"), HasSubstr("SQL: SELECT count(*)"))));
    EXPECT_THAT(stored(), ElementsAre("1|Meier-Huber|address", "1|Members|folder_adr"));
}

// What goes wrong with a kept item, a new record's link or a folder's count is logged in its own words.
TEST_F(Linking, FailuresAreLoggedInTheirOwnWords)
{
    im::setLogsEvents(true);
    // The switch holds for the whole program, so it is turned off again even if the test ends
    // early.
    const ScopeExit eventsOff([] { im::setLogsEvents(false); });
    addRecords(imModul::address, {"Meier"});
    addFolders("(1, 0, 'Members')");
    const QString error = "disk I/O error";
    // Each case names the statement that is made to fail, what to run meanwhile and the entry
    // expected in the log. The order matters, since a case may use what an earlier one left
    // behind.
    const support::LoggedFailure cases[] = {
        {"no statement",
         [] {
             imLink::imLinkBox_ItemSave("7", "Gone", "address");
             imLink::imLinkBox_ItemsRestore();
         },
         {"[imLink.imLinkBox_ItemExistsRows] WARNING, Record not existing in table : Gone : SQL = SELECT id FROM "
          "im_addresses WHERE id = ?"}},
        {"SELECT id FROM im_addresses",
         [] { imLink::imLinkBox_ItemsRestore(); },
         {"[imLink.imLinkBox_ItemExistsRows] ERROR : " + error + " : SQL = SELECT id FROM im_addresses"}},
        {"INSERT INTO im_link_adr_fin",
         [] {
             list(imModul::address, "1");
             imLink::imDataboxAddNewFinanceToRecords();
             imMenuToolbarActions::imEditCancel();
         },
         {"[imLink.imDataboxAddNewFinanceToRecords] Insert failed. Could not link records with IDs: 1,1"}},
        {"im_key_adr",
         [] { imLink::imRefreshKeywordCounters(imModul::address, "1"); },
         {"[imLink.imRefreshKeywordNode] " + error}},
    };
    support::expectLoggedFailures(*this, cases, false);
}
