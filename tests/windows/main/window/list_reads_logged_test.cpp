#include "controls/chrome/drawn_toolbar.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "main_window_fixture.h"
#include "platform/sql/sqlite_database.h"
#include "windows/folders/folder_view.h"
#include "windows/links/link.h"
#include "windows/records/module_controller.h"
#include "windows/shell/boxes/linked_data_box.h"

#include <QRegularExpression>

using testing::HasSubstr;
using testing::Not;

namespace {

// A module list that is emptied is read by a statement that the log holds, or the log says why nothing was read, so
// that a list never stands empty with nothing logged for it.
class ListReadsLogged : public MainWindowTest {
protected:
    static imUI_ToSQL& addresses() { return *imDB::moduleControllers[imModul::address]; }

    // What was logged from here on.
    struct Mark {
        qsizetype at = sessionLog().size();
        std::string since() const { return sessionLog().mid(at).toStdString(); }
    };

    // The statement of the last line that `source` logged, from its "SQL : " on.
    static QString lastStatementOf(const QString& source)
    {
        const QString log = sessionLog();
        const qsizetype line = log.lastIndexOf(source);
        if (line < 0)
            return {};
        const qsizetype from = log.indexOf("SQL : ", line);
        return log.mid(from, log.indexOf(u'"', from) - from);
    }
};

// A read again runs the statement that the fill built and logged, as it stands, and logs no entry of its own: the
// statement is in the log once, from the fill. That is so for a list read with its ids as one value too.
TEST_F(ListReadsLogged, AReadAgainRunsTheLoggedStatementWithoutLoggingItAgain)
{
    const QString searched = lastStatementOf("[imSQL.SelectListRows_Searchbox] address");
    ASSERT_THAT(searched.toStdString(), HasSubstr("SELECT"));
    Mark mark;
    addresses().FillListboxRefresh();
    settle();
    EXPECT_THAT(mark.since(), Not(HasSubstr(searched.toStdString())));
    EXPECT_THAT(mark.since(), Not(HasSubstr("[imUI_ToSQL.FillListboxRefresh]")));
    EXPECT_EQ(list()->RowCount(), 3);

    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName) SELECT 'Name' || i FROM n");
    search("%");
    settle();
    list()->RowCount();
    addresses().ReloadListColumns();
    settle();
    const QString reloaded = lastStatementOf("[imSQL.SelectListRows_ID] address");
    ASSERT_THAT(reloaded.toStdString(), HasSubstr("ids]"));
    mark = {};
    addresses().FillListboxRefresh();
    settle();
    EXPECT_THAT(mark.since(), Not(HasSubstr(reloaded.toStdString())));
    EXPECT_THAT(mark.since(), Not(HasSubstr("[imUI_ToSQL.FillListboxRefresh]")));
    EXPECT_EQ(list()->RowCount(), 30003);
}

TEST_F(ListReadsLogged, AReadAgainOfAListWithoutStatementSaysWhyItLeavesTheList)
{
    // Ids that name no record by its number build no statement, and the list forgets the one it had.
    addresses().FillListboxForID("none");
    ASSERT_EQ(list()->RowCount(), 0);
    const Mark mark;
    addresses().FillListboxRefresh();
    EXPECT_THAT(mark.since(), HasSubstr("[imUI_ToSQL.FillListboxRefresh] address: the list is left as it is, as it "
                                        "keeps no statement to read again"));
    EXPECT_THAT(mark.since(), Not(HasSubstr("SQL : ")));
}

// A click in the folder tree lists the records of the folder clicked; beside the folders it reads nothing and the list
// keeps what it shows.
TEST_F(ListReadsLogged, AClickBesideTheFoldersReadsNothingAndLeavesTheList)
{
    ASSERT_EQ(folders()->selectedFolder(), nullptr);
    const int shown = list()->RowCount();
    ASSERT_GT(shown, 0);
    const Mark mark;
    click(folders(), QPoint(folders()->Width() / 2, folders()->Height() - 5));
    settle();
    EXPECT_EQ(list()->RowCount(), shown);
    EXPECT_THAT(mark.since(), Not(HasSubstr("[imTreeBox.imLoadRecords]")));
    EXPECT_THAT(mark.since(), Not(HasSubstr("SQL : ")));
}

// The linked lists and the tree of the records' folders, emptied for a fill that reads nothing, say why in the log.
TEST_F(ListReadsLogged, AnEmptiedLinkedViewThatReadsNothingSaysWhy)
{
    const auto showLinked = [](imModul module) { clickTab(*window().imLinkedDataBox1, module); };
    const auto linkedFoldersOf = [](const QString& ids) { imDB::folderViews[imModul::address]->Load_Tree_for_ID(ids); };
    const struct {
        const char* what;
        std::function<void()> act;
        std::string logged;
    } cases[] = {
        {"a link within the module, of which the record has none",
         [&] {
             showLinked(imModul::address);
             select("Meier");
         },
         "[imUI_Link_ToSQL.FillListboxRows] address: the list is empty, as the look at its records' kinds of links "
         "found none of these; neither its count nor the list statement was read"},
        {"a link to another module, of which the record has none",
         [&] {
             showLinked(imModul::event);
             select("Meier");
         },
         "[imUI_Link_ToSQL.FillListboxRows] event: the list is empty, as the look at its records' kinds of links "
         "found none of these; the list statement was not read, SQL : SELECT evt.id ID_TO$"},
        {"a linked list without columns",
         [&] {
             imDB::SUPRT->SupportDB->ExecuteSQL("DELETE FROM listcolumns WHERE LinkTableName = 'link_adr_evt'");
             showLinked(imModul::event);
             select("zeller");
         },
         "[imUI_Link_ToSQL.FillListboxRows] event: the list is empty, as it has no columns chosen; no statement was "
         "read"},
        {"the folders of a record in none", [&] { linkedFoldersOf("3"); },
         "[imFolderView.Load_Tree_for_IDRows] address: the tree is empty, as the record 3 is in no folder; no other "
         "statement was read, SQL : select distinct o.key_id"},
        {"the folders of no record", [&] { linkedFoldersOf(""); },
         "[imFolderView.Load_Tree_for_IDRows] address: the tree is empty, as no record is selected; no statement was "
         "read"},
        {"the folders of records that no folder can hold", [&] { linkedFoldersOf("0,-4"); },
         "[imFolderView.Load_Tree_for_IDRows] address: the tree is empty, as the records 0,-4 have no ids that a "
         "folder can hold; no statement was read"},
        {"the linked lists of no record",
         [&] {
             search("nobody");
             imLink::imSyncLinkedData(imModul::address, false);
         },
         "[imLink.imSyncLinkedData] address: the linked lists are empty, as no record with an id is selected; no "
         "statement was read"},
    };
    for (const auto& [what, act, logged] : cases) {
        SCOPED_TRACE(what);
        const Mark mark;
        act();
        settle();
        EXPECT_THAT(mark.since(), HasSubstr(logged));
    }
}

// The folders of a long selection are looked for away from the window, with the ids as one value: the log counts them.
TEST_F(ListReadsLogged, TheFoldersOfManyRecordsInNoneAreLoggedWithTheNumberOfTheirIds)
{
    // Apart, so that no range of them names them.
    QStringList ids;
    for (int id = 1; id < 24'006; id += 2)
        ids << QString::number(id);
    const Mark mark;
    imDB::folderViews[imModul::address]->Load_Tree_for_ID(ids.join(','));
    ASSERT_TRUE(waitUntil([&] { return mark.since().find("are in no folder") != std::string::npos; }));
    const std::string logged = mark.since();
    EXPECT_THAT(logged, HasSubstr("[imFolderView.Load_Tree_for_IDRows] address: the tree is empty, as the records "
                                  "1,3,5,7,9,11,13,15,17,19,21,23,25,27,29,31,33,35,37,39,... (12003 records) are in "
                                  "no folder; no other statement was read, SQL : "));
    EXPECT_THAT(logged, HasSubstr(" [?1: 12003 ids]"));
    // After a comma, as the ids are written: the line's time and session are digits too.
    EXPECT_THAT(logged, Not(HasSubstr(",24005")));
}

// The toolbar that the program draws itself, where it is shown, clears its search and the list of its module so too.
TEST_F(ListReadsLogged, AClearOfTheDrawnSearchSaysWhyTheListIsEmpty)
{
    const auto bar = window().imDrawnToolbar1;
    bar->SetEnabled(true);
    bar->SetVisible(true);
    const Mark mark;
    click(bar, bar->bounds(imDrawnToolbar::SearchElement::ClearButton).center());
    EXPECT_EQ(list()->RowCount(), 0);
    EXPECT_THAT(mark.since(), HasSubstr("[imDrawnToolbar.imClicked] address: the list is empty, as the search was "
                                        "cleared; no statement was read"));
    EXPECT_THAT(mark.since(), Not(HasSubstr("SQL : ")));
}

} // namespace
