/*
 * Drives the folder tree, its dialogs and the folder view's own calls, then compares the rows of
 * im_keyword_adr and im_key_adr, the visible tree rows, the messages shown and the session log
 * with what is expected. The tests start from the same four folders, which the fixture adds, so
 * expected ids, parents and depths follow from those rows. The interface tests queue their answers
 * first, because the click that opens a menu or dialog also runs it. Failures are injected into
 * single SQL statements, to show that a change is stored whole or not at all. Two trees are
 * covered: that of all folders and that of the folders of selected records.
 */
#include "core/db/backend.h"
#include "core/util/logging.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/drag/drag_item.h"
#include "support/failing_statement.h"
#include "support/linking_fixture.h"
#include "windows/links/link.h"

using testing::ElementsAre;
using testing::HasSubstr;

// Starts each test with Members (1) and Board (2) at the top, Active (3) under Members and Youth
// (4) under Active. Top folders are shown in capitals but stored as typed, so tests look up
// "MEMBERS" in the tree and "Members" in the table.
class Folders : public LinkingTest {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, as the folders are added to what it prepares.
        LinkingTest::SetUp();
        addFolders("(1, 0, 'Members'), (2, 0, 'Board'), (3, 1, 'Active'), (4, 3, 'Youth')");
    }

    static imFolderView& folders() { return *imDB::folderViews[imModul::address]; }
    // Gives the parents in the order of the folder ids, joined by spaces. The starting folders
    // read "0 0 1 3": 1 and 2 are at the top, 3 is under 1 and 4 is under 3.
    static QString parents() { return rows("SELECT parent_id FROM im_keyword_adr ORDER BY id").join(' '); }

    // Queues the menu item and the dialog's operation before the right click that calls for them.
    // The operation has run by the time this returns, so callers can check the database straight
    // afterwards. The folder must be named as the tree shows it, capitals included.
    void openDialog(const QString& folder, const QString& item, std::function<void()> operate)
    {
        answerMenu(item);
        answerWindow(std::move(operate));
        rightClick(folderTree(), trees::node(folderTree(), folder).point);
    }
};

TEST_F(Folders, TheDialogAddsRenamesAndDeletes)
{
    openDialog("Youth", "MenuKeywordAdd", [] {
        // A name of nothing but spaces does not count as a name, so the button stays disabled.
        type("imTextFieldFolderNew", "  ");
        EXPECT_FALSE(find("imPushButtonOK")->Enabled());
        // The apostrophe would end an SQL string literal early if the name reached the statement
        // unescaped.
        type("imTextFieldFolderNew", "O'Neil");
        click("Add");
    });
    // The new folder takes the next id, 5, and a depth one below its parent's: Members 1, Active
    // 2, Youth 3, O'Neil 4.
    EXPECT_EQ(rows("SELECT parent_id, keyword, depth FROM im_keyword_adr WHERE id = 5"), QStringList{"4|O'Neil|4"});
    EXPECT_EQ(folderTree()->selectedFolder()->id, 5);

    openDialog("MEMBERS", "MenuKeywordRename", [] {
        // The old name comes up selected, in its stored spelling, so the typing that follows
        // replaces it instead of adding to it.
        EXPECT_EQ(find<DesktopTextField>("imTextFieldFolderRename")->SelectedText(), "Members");
        type("Club");
        click("Rename");
    });
    EXPECT_EQ(value("SELECT keyword FROM im_keyword_adr WHERE id = 1").StringValue(), "Club");

    // Records 8 and 9 are in the folder to be deleted, and 9 is in Board as well. That second link
    // must survive the deletion.
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (8, 1), (9, 1), (9, 2)");
    imLink::imLinkBox_AddFolder();
    // Kept for the next session too, which must forget it with the folder.
    lists::clickCheckBox(linkBox(), 0, imLinkBox::kKeepColumn);
    const auto kept = [] { return imDB::SUPRT->SupportDB->SelectValue("SELECT count(*) FROM folders").IntegerValue(); };
    EXPECT_EQ(kept(), 1);
    openDialog("CLUB", "MenuKeywordDelete", [] {
        // The first click only leads to the question with the number of records concerned; the
        // second one deletes. Between them all five folders are still there.
        click("Delete");
        EXPECT_THAT(find<DesktopLabel>("imLabel3")->Text().toStdString(), testing::EndsWith(" 2"));
        EXPECT_EQ(count("im_keyword_adr"), 5);
        click("Delete");
    });
    // What was open under the deleted folder stays open where it has moved to.
    EXPECT_THAT(trees::rows(folderTree()), ElementsAre("ACTIVE", "  Youth", "    O'Neil", "BOARD"));
    // Both links to folder 1 went with it, and what remains is record 9 in Board.
    EXPECT_EQ(rows("SELECT key_id FROM im_key_adr"), QStringList{"2"});
    EXPECT_EQ(linkBox()->RowCount(), 0);
    EXPECT_EQ(kept(), 0);
}

TEST_F(Folders, ANewFolderGoesUnderTheSelectedOneOnlyWhileAddAsChildIsTicked)
{
    openDialog("BOARD", "MenuKeywordAdd", [] {
        const auto asChild = find<DesktopCheckBox>("imCheckBoxAsChild");
        const auto parentName = find<DesktopLabel>("imLabelFolderParentName");
        // With a folder selected the box starts ticked, and the label beside it names the future
        // parent in its stored spelling.
        EXPECT_TRUE(asChild->Enabled() && asChild->Value());
        EXPECT_EQ(parentName->Text(), "Board");
        // Unticking empties the parent's name and ticking brings it back. The third click leaves
        // the box unticked, so the folder is added at the top although Board is selected.
        click(asChild);
        EXPECT_EQ(parentName->Text(), "");
        click(asChild);
        EXPECT_EQ(parentName->Text(), "Board");
        click(asChild);
        type("imTextFieldFolderNew", " Guests ");
        click("Add");
    });
    // The spaces around the name are stored as typed; only a name made up of spaces is refused.
    // Parent 0 gives depth 1.
    EXPECT_EQ(rows("SELECT parent_id, depth FROM im_keyword_adr WHERE keyword = ' Guests '"), QStringList{"0|1"});
    EXPECT_EQ(folderTree()->selectedFolder()->Text(), " GUESTS ");

    // Below the last folder nothing is selected.
    answerMenu("MenuKeywordAdd");
    answerWindow([] {
        const auto asChild = find<DesktopCheckBox>("imCheckBoxAsChild");
        // Both must be false: without a selected folder there is no parent to offer, so the box is
        // neither ticked nor available.
        EXPECT_FALSE(asChild->Enabled() || asChild->Value());
        type("imTextFieldFolderNew", "Staff");
        click("Add");
    });
    // Five pixels above the tree's lower edge lies below the last row, so the click meets no
    // folder.
    rightClick(folderTree(), QPoint(10, folderTree()->Height() - 5));
    EXPECT_EQ(rows("SELECT parent_id FROM im_keyword_adr WHERE keyword = 'Staff'"), QStringList{"0"});
}

// The tree's menu reads by the tree's name, opened by a click or by the menu key, where a screen reader called it a
// pop-up menu and no more.
TEST_F(Folders, TheTreesMenuIsNamedAfterTheTree)
{
    answerMenu("");
    rightClick(folderTree(), trees::node(folderTree(), "BOARD").point);
    EXPECT_EQ(lastMenuName(), "ADDRESS TAG");
    // A key press goes to the control with the focus, so the tree needs it before the menu key can
    // open its menu.
    folderTree()->SetFocus();
    answerMenu("");
    press(Qt::Key_Menu);
    EXPECT_EQ(lastMenu().front(), "New …");
    EXPECT_EQ(lastMenuName(), "ADDRESS TAG");
}

// Return presses the page's button, where it is enabled, and Escape cancels; Tab and Space reach the button too.
TEST_F(Folders, TheKeyboardFinishesTheDialog)
{
    openDialog("BOARD", "MenuKeywordAdd", [] {
        // The name is still empty and the button disabled, so Return must leave the dialog open.
        press(Qt::Key_Return);
        EXPECT_TRUE(find("imTextFieldFolderNew")->Window()->Visible());
        // The line break at the end of the typed text acts as Return, now with the button enabled,
        // and finishes the dialog.
        type("imTextFieldFolderNew", "Guests\n");
    });
    EXPECT_EQ(rows("SELECT parent_id, keyword FROM im_keyword_adr WHERE keyword = 'Guests'"), QStringList{"2|Guests"});

    openDialog("Guests", "MenuKeywordRename", [] {
        type("Visitors");
        press(Qt::Key_Escape);
    });
    EXPECT_EQ(count("im_keyword_adr WHERE keyword = 'Visitors'"), 0);

    openDialog("Guests", "MenuKeywordAdd", [] {
        type("imTextFieldFolderNew", "Staff");
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        EXPECT_TRUE(find("imPushButtonOK")->HasFocus());
        press(Qt::Key_Space);
    });
    // 5 is the id that Guests received above, being the first folder added after the four of the
    // fixture.
    EXPECT_EQ(rows("SELECT parent_id FROM im_keyword_adr WHERE keyword = 'Staff'"), QStringList{"5"});

    openDialog("Staff", "MenuKeywordDelete", [] {
        // Deleting is the exception to the rule for Return: the dialog stays open, and Escape then
        // leaves it with the folder kept.
        press(Qt::Key_Return);
        EXPECT_TRUE(find("imPushButtonOK")->Window()->Visible()) << "Return deleted the folder";
        press(Qt::Key_Escape);
    });
    EXPECT_EQ(count("im_keyword_adr WHERE keyword = 'Staff'"), 1);
}

TEST_F(Folders, AFolderWhoseRecordsCannotBeCountedIsKept)
{
    openDialog("BOARD", "MenuKeywordDelete", [] {
        // Makes the first statement that contains "count(" fail, for as long as this object lives.
        // It ends with the dialog's operation, so the count used by the check below runs
        // undisturbed.
        const FailingStatement failure(imDB::connection(), 1, "count(");
        click("Delete");
    });
    EXPECT_THAT(messages(), ElementsAre("disk I/O error"));
    // Without a known number of records the deletion must not go on, so all four folders are still
    // there.
    EXPECT_EQ(count("im_keyword_adr"), 4);
    const std::string log = sessionLog().toStdString();
    EXPECT_THAT(log, HasSubstr("[WindowKeyword.NumLinkedRecordsRows] imDatabase.ErrorMessage: disk I/O error"));
    EXPECT_THAT(log, HasSubstr("[WindowKeyword.NumLinkedRecordsRows] WindowKeyword.NumLinkedRecords : SELECT count(1) "
                               "AS Num_Records FROM im_key_adr WHERE key_id = 2"));
}

TEST_F(Folders, DraggingMovesAFolderWithoutEverClosingACircle)
{
    // One drag: the folder dragged, the folder it is dropped on (null for the empty part of the
    // tree), the keys held, the answer to the question, and the parents expected afterwards in the
    // form that parents() gives.
    struct Case {
        const char *dragged, *target;
        Qt::KeyboardModifiers keys;
        const char *answer, *parents;
    };
    // Without Shift, Active takes Youth along: "0 0 2 3". With Shift it moves alone and Youth goes
    // up to Active's old parent: "0 0 2 1". Members dropped on its own descendant Youth would
    // close a circle, so its child Active first takes over Members' old parent 0, giving "4 0 0
    // 3". Dropping Youth on no folder puts it at the top.
    for (const Case& move :
         {Case{"Active", "BOARD", {}, "Yes", "0 0 2 3"}, Case{"Active", "BOARD", {}, "No", "0 0 1 3"},
          Case{"Active", "BOARD", Qt::ShiftModifier, "Yes", "0 0 2 1"}, Case{"MEMBERS", "Youth", {}, "Yes", "4 0 0 3"},
          Case{"Youth", nullptr, {}, "Yes", "0 0 1 0"}}) {
        // Each drag starts from the same four folders, otherwise the expected parents would depend
        // on the cases before.
        execute("DELETE FROM im_keyword_adr");
        addFolders("(1, 0, 'Members'), (2, 0, 'Board'), (3, 1, 'Active'), (4, 3, 'Youth')");
        answer(move.answer);
        drags::dragAndDrop(trees::node(folderTree(), move.dragged),
                           move.target ? trees::node(folderTree(), move.target) : Spot(folderTree()), move.keys);
        // Exactly one question is asked for each drag, naming the folder dragged, also when the
        // answer is No.
        EXPECT_THAT(messages(), ElementsAre(HasSubstr(move.dragged)));
        EXPECT_EQ(parents(), move.parents);
    }
}

TEST_F(Folders, AChangeThatFailsAnywhereChangesNothing)
{
    // Each entry makes one change and tells whether it succeeded. They run one after the other on
    // the same table, so each finds what the ones before it have stored.
    const std::function<bool()> changes[] = {
        [] { return folders().KeywordMove(1, 4, false); },
        [] { return folders().KeywordRename(2, "Chair"); },
        [] { return folders().KeywordInsertNew(2, "Guests") > 0; },
        [] { return folders().KeywordDelete(3); },
    };
    for (const auto& change : changes) {
        const QStringList before = rows("SELECT * FROM im_keyword_adr");
        // Fails the first statement of the change, then the second, and so on, until the change
        // gets through with no statement left to fail. Every statement is thus tried as the point
        // of failure, however many there are.
        for (int statement = 1;; ++statement) {
            std::optional<FailingStatement> failure(std::in_place, imDB::connection(), statement);
            const bool done = change();
            // Has to be read before the reset destroys the object, and the reset has to come
            // before rows(), whose own query could otherwise be the statement that fails.
            const bool failed = failure->happened();
            failure.reset();
            EXPECT_EQ(done, !failed);
            // Compares in both directions: after a failure the table must be as before, and after
            // a success it must differ.
            EXPECT_EQ(rows("SELECT * FROM im_keyword_adr") == before, failed);
            if (!failed)
                break;
            EXPECT_THAT(messages(), ElementsAre("disk I/O error"));
        }
    }
}

TEST_F(Folders, CirclesHangNothingAndAreRepaired)
{
    // Folders 12, 15 and 20 form a ring, 21 is its own parent, and 22 names a parent that does not
    // exist. None of them can be reached from the top, so the tree keeps to its four folders.
    addFolders("(12, 15, 'a'), (15, 20, 'b'), (20, 12, 'c'), (21, 21, 'd'), (22, 99, 'orphan')");
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 12), (1, 2)");
    EXPECT_EQ(folderTree()->allFolders().size(), 4);
    folders().Load_Tree_for_ID("1");
    EXPECT_THAT(trees::rows(linkedFolderTree()), ElementsAre("BOARD"));
    // Board would hang under a ring and vanish from the tree with it, so the move is refused with
    // a message.
    EXPECT_FALSE(folders().KeywordMove(2, 15, false));
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("cannot be moved")));

    // One repair for the ring of three and one for the folder that is its own parent. The second
    // call finds nothing left to do.
    EXPECT_EQ(folders().KeywordTableIntegrityCheck(), 2);
    EXPECT_EQ(folders().KeywordTableIntegrityCheck(), 0);
    folders().Load_Tree();
    // Of nine folders eight are shown now; the one whose parent 99 is missing still has no place.
    EXPECT_EQ(folderTree()->allFolders().size(), 8);
}

TEST_F(Folders, TheSecondTreeShowsARecordsFoldersUnderTheirParents)
{
    // A folder that another user has just added has no depth yet.
    execute("INSERT INTO im_keyword_adr (id, parent_id, keyword) VALUES (5, 3, 'New')");
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (7, 5), (7, 2), (8, 4)");
    folders().Load_Tree_for_ID("7", "5");

    EXPECT_THAT(trees::rows(linkedFolderTree()), ElementsAre("BOARD", "MEMBERS", "  Active", "    New"));
    EXPECT_EQ(linkedFolderTree()->selectedFolder()->id, 5);
    for (const auto& folder : linkedFolderTree()->allFolders()) {
        // Only the folders that the record itself is in are marked. Members and Active are there
        // just to hold New, and are shown in red.
        EXPECT_EQ(folder->imIsAttributedKey, folder->id == 2 || folder->id == 5);
        EXPECT_EQ(folder->TextColor() == Qt::red, !folder->imIsAttributedKey);
    }
}

// Every folder of the records stays in view, also where the folder shown is on another branch: folding the others
// would hide the very folders that the tree is there to show.
TEST_F(Folders, TheSecondTreeKeepsEveryFolderOfTheRecordsInView)
{
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (7, 2), (7, 4)");
    for (const char* shown : {"2", ""}) {
        folders().Load_Tree_for_ID("7", shown);
        EXPECT_THAT(trees::rows(linkedFolderTree()), ElementsAre("BOARD", "MEMBERS", "  Active", "    Youth")) << shown;
        if (*shown) {
            EXPECT_EQ(linkedFolderTree()->selectedFolder()->id, 2);
        }
    }
}

// A record with an id below 1, as a script's own INSERT can make, is in no folder: filing takes ids above 0 alone. Its
// folders are none, beside those of the others selected with it; only an id that is no number at all is refused.
TEST_F(Folders, TheSecondTreeOfARecordWithAnIdBelowOneIsEmptyNotAnError)
{
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (7, 2)");
    struct Case {
        const char* ids;
        std::vector<std::string> tree;
        std::vector<std::string> shown;
    };
    for (const Case& step : {
             // Ids below 1 add nothing, so "-5,7,0" gives the folders of 7 alone. One entry that
             // is no number refuses the whole list, even with the valid 7 in it.
             Case{"-5", {}, {}},
             Case{"-5,7,0", {"BOARD"}, {}},
             Case{"7,x", {}, {"Error creating the folderview (from table keyword): Invalid record identifier."}},
         }) {
        // Fills the tree with Board first, so that an empty tree afterwards proves that the load
        // has cleared it.
        folders().Load_Tree_for_ID("7", "");
        folders().Load_Tree_for_ID(step.ids);
        EXPECT_EQ(trees::rows(linkedFolderTree()), step.tree) << step.ids;
        EXPECT_EQ(messages(), step.shown) << step.ids;
    }
}

// The new folder is stored at its level, so the load that shows it finds it after its parent and logs nothing.
TEST_F(Folders, TheTreeKeepsItsOpenFoldersWhenANewOneIsAdded)
{
    addFolders("(5, 2, 'Chair')");
    const qsizetype before = sessionLog().size();
    openDialog("Youth", "MenuKeywordAdd", [] {
        type("imTextFieldFolderNew", "Coach");
        click("Add");
    });
    EXPECT_THAT(trees::rows(folderTree()),
                ElementsAre("BOARD", "  Chair", "MEMBERS", "  Active", "    Youth", "      Coach"));
    EXPECT_EQ(folderTree()->selectedFolder()->Text(), "Coach");
    EXPECT_EQ(value("SELECT depth FROM im_keyword_adr WHERE keyword = 'Coach'").IntegerValue(), 4);
    EXPECT_THAT(sessionLog().mid(before).toStdString(), testing::Not(HasSubstr("Keyword not added")));
}

// A folder added since the last load comes first and waits for its parent; one whose parent is missing is never shown.
TEST_F(Folders, ALoadLogsTheFoldersThatWaitAndTheDepthsItStores)
{
    im::setLogsEvents(true);
    execute("DELETE FROM im_keyword_adr");
    // Youth has no depth, and SQLite sorts NULL before numbers, so it is read before its parent
    // Active. Guests names the missing parent 9.
    execute(
        "INSERT INTO im_keyword_adr (id, parent_id, keyword, depth) VALUES (1, 0, 'Members', 1), (2, 0, 'Board', 1),"
        " (3, 1, 'Active', 2), (4, 1, 'Honorary', 2), (5, 3, 'Youth', NULL), (6, 9, 'Guests', 2)");
    const qsizetype before = sessionLog().size();
    folders().Load_Tree();
    // Only open branches appear in the rows compared below, so everything is opened first.
    folderTree()->ExpandAll(true);
    EXPECT_THAT(trees::rows(folderTree()), ElementsAre("BOARD", "MEMBERS", "  Active", "    Youth", "  Honorary"));
    // The missing depth is worked out from the parents and stored: Members 1, Active 2, Youth 3.
    // Board's was right already, so no line is logged for it.
    EXPECT_EQ(value("SELECT depth FROM im_keyword_adr WHERE id = 5").IntegerValue(), 3);
    const std::string log = sessionLog().mid(before).toStdString();
    for (const char* line :
         {"Keyword not added to TreeView1 : Youth, ID: 5, child.itemdata: 5",
          "Keyword not added to TreeView1 : Guests, ID: 6, child.itemdata: 6", "keword depth : Youth, depth: 3"})
        EXPECT_THAT(log, HasSubstr(line));
    EXPECT_THAT(log, testing::Not(HasSubstr("keword depth : BOARD")));

    // The record is in 2 and 5. The list of ids starts with these and goes on with the parents of
    // 5 on the way up, 3 and then 1, hence "2,5,3,1".
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (7, 2), (7, 5)");
    folders().Load_Tree_for_ID("7");
    EXPECT_THAT(
        sessionLog().toStdString(),
        HasSubstr("[imFolderView.Load_Tree_for_IDRows] .Load_Tree_for_ID : 7 SQL : select id, parent_id, keyword "
                  "from im_keyword_adr WHERE id IN (2,5,3,1) ORDER BY depth, parent_id, keyword"));
}

TEST_F(Folders, ALongSelectionIsLoggedByItsFirstRecordsAndItsSizeBeforeTheWholeStatement)
{
    im::setLogsEvents(true);
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (7, 2)");
    QStringList ids{"7"};
    // Gives 7 and then 100 to 100098, which makes 100000 ids, of which only 7 is in a folder.
    for (int id = 100; ids.size() < 100000; ++id)
        ids << QString::number(id);
    const qsizetype before = sessionLog().size();
    folders().Load_Tree_for_ID(ids.join(','));
    // A selection this long is loaded beside the caller, so the tree may be checked only after the
    // wait.
    ASSERT_TRUE(folders().isLoading());
    waitUntilEnded([] { return !folders().isLoading(); });
    EXPECT_THAT(trees::rows(linkedFolderTree()), ElementsAre("BOARD"));
    const QString logged = sessionLog().mid(before);
    EXPECT_THAT(
        logged.toStdString(),
        HasSubstr("[imFolderView.Load_Tree_for_IDRows] .Load_Tree_for_ID : " + ids.first(20).join(',').toStdString() +
                  ",... (100000 records) SQL : select id, parent_id, keyword from im_keyword_adr WHERE id IN (2) "
                  "ORDER BY depth, parent_id, keyword"));
    // The ids written out in full would take over half a million characters.
    EXPECT_LT(logged.size(), 2000);

    // Up to the first records, the entry names them all.
    folders().Load_Tree_for_ID(ids.first(20).join(','));
    EXPECT_THAT(sessionLog().mid(before + logged.size()).toStdString(),
                HasSubstr(".Load_Tree_for_ID : " + ids.first(20).join(',').toStdString() + " SQL : "));
}

// Closing the main window, or opening another database, ends the session's connection while the folders of a long
// selection may still be on their way: they come to nothing, with no error about the connection that the user closed.
TEST_F(Folders, TheFoldersOfALongSelectionStillOnTheirWayWhenTheSessionEndsAreDroppedUnsaid)
{
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (7, 2)");
    QStringList ids{"7"};
    for (int id = 100; ids.size() < 100000; ++id)
        ids << QString::number(id);
    folders().Load_Tree_for_ID(ids.join(','));
    // Makes sure that the load is still running when the connection is closed; otherwise the test
    // would prove nothing.
    ASSERT_TRUE(folders().isLoading());
    imDB::imServerIsConnected = false;
    imDB::imDatabase->Close();
    waitUntilEnded([] { return !folders().isLoading(); });
    EXPECT_THAT(messages(), testing::IsEmpty());
    EXPECT_TRUE(trees::rows(linkedFolderTree()).empty());
}

TEST_F(Folders, ATopFoldersDepthStoredAnewIsLoggedAsAnEventNotAnError)
{
    im::setLogsEvents(true);
    execute("DELETE FROM im_keyword_adr");
    execute("INSERT INTO im_keyword_adr (id, parent_id, keyword, depth) VALUES (1, 0, 'Members', NULL)");
    const qsizetype before = sessionLog().size();
    folders().Load_Tree();
    EXPECT_EQ(value("SELECT depth FROM im_keyword_adr WHERE id = 1").IntegerValue(), 1);
    const std::string log = sessionLog().mid(before).toStdString();
    // The pattern does not cross a line break, so the level and the text must belong to the same
    // log entry.
    EXPECT_THAT(log, testing::ContainsRegex("\"level\":\"Info\"[^\n]*keword depth : MEMBERS, depth: 1"));
    EXPECT_THAT(log, testing::Not(HasSubstr("\"level\":\"Fehler\"")));
}

// Each step of loading the second tree fails in its own words; a failed refresh leaves the tree as it was.
TEST_F(Folders, EachStepOfTheSecondTreeFailsInItsOwnWords)
{
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (7, 4)");
    // One step made to fail: a piece of its SQL, the log entry and messages expected, and whether
    // the tree keeps its folders.
    struct Case {
        const char* statement;
        const char* logged;
        std::vector<std::string> shown;
        bool treeKept;
    };
    const std::string folderView = "Error creating the folderview (from table keyword): disk I/O error";
    // The cases follow the order of loading. The first step fails before the tree is touched, the
    // later two after it was emptied. The middle one adds a message of its own to the general one.
    for (const Case& step : {
             Case{"SELECT id, parent_id, keyword, depth",
                  "[imFolderView.RefreshTempKeywordTablesRows] disk I/O error",
                  {folderView},
                  true},
             Case{"select distinct o.key_id",
                  "[imFolderView.imMakeObjectsKeywordListRows] disk I/O error",
                  {folderView, "Error while retrieving folderlist of current record"},
                  false},
             Case{"WHERE id IN (", "[imFolderView.Load_Tree_for_IDRows] disk I/O error", {folderView}, false},
         }) {
        // Loads Youth with its parents Active and Members, three folders, so that a kept tree can
        // be told from an emptied one.
        folders().Load_Tree_for_ID("7");
        ASSERT_EQ(linkedFolderTree()->allFolders().size(), 3);
        {
            const FailingStatement failure(imDB::connection(), 1, step.statement);
            folders().Load_Tree_for_ID("7");
            // Shows that a statement with this text was really run; if its wording changes, the
            // case fails here.
            EXPECT_TRUE(failure.happened()) << step.statement;
        }
        EXPECT_EQ(messages(), step.shown) << step.statement;
        EXPECT_THAT(sessionLog().toStdString(), HasSubstr(step.logged));
        EXPECT_EQ(linkedFolderTree()->allFolders().size(), step.treeKept ? 3u : 0u) << step.statement;
    }
}
