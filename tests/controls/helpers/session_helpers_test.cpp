/*
 * Checks helpers that need an open session: workbooks saved from a template, the keyword tree of
 * the search view, and the system report. The tests put their files or rows in place first, and
 * the workbook tests also lay down the answer to the file question, before the helper is called.
 * The outcome is read from return values, files on disk, the messages shown and the log, which has
 * to be flushed before it is read.
 */
#include "controls/helpers/system_report.h"
#include "controls/helpers/template_workbook.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/settings/support.h"
#include "core/util/file_helpers.h"
#include "model/folders/folder_tree.h"
#include "platform/system/desktop.h"
#include "support/base/paths.h"
#include "support/driver.h"
#include "support/session_fixture.h"
#include "windows/list_columns/search_view.h"

using testing::ElementsAre;
using testing::HasSubstr;

class SessionHelpers : public support::SessionFixture, public Driver {
protected:
    // The text in the first cell is what the tests look for in the raw bytes of a file, so it
    // tells a workbook made from this template from other content.
    static FolderItem makeTemplate(const QString& name)
    {
        const auto folder = im::imGetDataFolderItem("templates");
        folder.CreateFolder();
        Workbook book;
        book.AddSheet("Invoice")->WriteString(0, 0, "Letterhead");
        book.Save(folder.Child(name).NativePath());
        return folder.Child(name);
    }

    const FolderItem target{support::inHome("Invoice.xls")};
};

TEST_F(SessionHelpers, AWorkbookIsSavedFromItsTemplateAtOnce)
{
    makeTemplate("Invoice.xlt");
    imXL workbook;
    answerFile("");
    EXPECT_EQ(workbook.CreateFromTemplate("Invoice.xlt"), 0);
    EXPECT_FALSE(workbook.book || workbook.xlSheet());

    // The old content makes sure that the text found below comes from a file that was really
    // replaced.
    target.writeText("old");
    answerFile(target.NativePath());
    EXPECT_EQ(workbook.CreateFromTemplate("Invoice.xlt"), 1);
    EXPECT_EQ(workbook.xlSheet(), target);
    EXPECT_TRUE(target.readAll().contains("Letterhead"));
}

TEST_F(SessionHelpers, ABadTemplateOrTargetLosesNothing)
{
    const auto source = makeTemplate("Invoice.xls");
    // A name that does not exist and one that leads out of the folder and back are both refused
    // without a message: the two messages expected below belong to the later calls.
    EXPECT_EQ(imXL().CreateFromTemplate("Missing.xls"), 0);
    EXPECT_EQ(imXL().CreateFromTemplate("../templates/Invoice.xls"), 0);

    answerFile(source.NativePath());
    EXPECT_EQ(imXL().CreateFromTemplate("Invoice.xls"), 0);
    EXPECT_TRUE(source.readAll().contains("Letterhead"));

    source.writeText("no workbook");
    EXPECT_EQ(imXL().CreateFromTemplate("Invoice.xls"), 0);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("template itself"), HasSubstr("not an Excel")));
}

TEST_F(SessionHelpers, TheSearchTreeShowsFoldersUnderTheirParentsAndLeavesOutOrphans)
{
    execute("DELETE FROM im_keyword_evt");
    execute("INSERT INTO im_keyword_evt (id, parent_id, keyword, depth) VALUES "
            "(1, 2, 'Spring', 1), (2, 0, 'Yoga', 0), (3, 0, 'Dance', 0), (4, 99, 'Orphan', 1), (5, 1, 'May', 2)");
    const auto tree = makeWindow<DesktopWindow>(DesktopWindow::Design{})->add<imTreeView>({"tree", {0, 0, 200, 200}});
    imLog::Start();
    imSearchView(imModul::event, tree).Load_Tree(5);

    const auto shown = [&] {
        QStringList texts;
        for (const auto& node : tree->NodesOnScreen())
            texts << QString::number(node->Depth()) + node->Text();
        return texts.join(' ');
    };
    // The digit is the depth on screen, one more than the table's depth. Folder 5 lies in 1, which
    // lies in 2, so showing it opens Yoga and Spring.
    EXPECT_EQ(shown(), "1DANCE 1YOGA 2Spring 3May");
    EXPECT_EQ(tree->SelectedNode()->ItemData.toInt(), 5);
    imLog::Flush();
    EXPECT_THAT(imLog::Files().back().readText().toStdString(),
                HasSubstr("Keyword not added to extende search taglist : Orphan, ID: 4, child.itemdata: 4"));

    // Revealing a folder folds every branch that does not lead to it, also after expanding all on loading.
    imDB::SUPRT->DoExpandTreeOnLoad = true;
    imSearchView(imModul::event, tree).Load_Tree();
    EXPECT_EQ(shown(), "1DANCE 1YOGA 2Spring 3May");
    imSearchView(imModul::event, tree).Load_Tree(3);
    EXPECT_EQ(shown(), "1DANCE 1YOGA");
    EXPECT_EQ(tree->SelectedNode()->ItemData.toInt(), 3);

    execute("DROP TABLE im_keyword_evt");
    imSearchView(imModul::event, tree).Load_Tree();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("im_keyword_evt")));
    EXPECT_TRUE(tree->Visible());
    imLog::Flush();
    EXPECT_THAT(imLog::Files().back().readText().toStdString(), HasSubstr("[imSearchView.Load_TreeRows] "));
}

TEST_F(SessionHelpers, TheSystemReportIsWrittenAndOpened)
{
    FolderItem report;
    desktop::interceptOpening([&](const QString& url) { return bool(report = im::imFolderFromPath(url)); });
    imSystemReport::GetSyslog();
    // The handler above refers to the local report, so it must not stay in place beyond this test.
    desktop::interceptOpening({});
    EXPECT_EQ(report.Parent(), im::imGetDataFolderItem());
    EXPECT_TRUE(report.readText().contains(qVersion()));
}
