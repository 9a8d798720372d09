#include "core/db/session/session.h"
#include "main_window_fixture.h"
#include "windows/records/module_controller.h"

#include <QRegularExpression>

using testing::HasSubstr;
using testing::Not;

namespace {

// Whatever empties a module list and reads it again says in the log what it read, or why it read nothing, so that a
// list never stands empty with nothing logged for it.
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

TEST_F(ListReadsLogged, AReadAgainLogsTheStatementOfTheFillBeforeIt)
{
    const QString searched = lastStatementOf("[imSQL.SelectListRows_Searchbox] address");
    ASSERT_THAT(searched.toStdString(), HasSubstr("SELECT"));
    const Mark mark;
    addresses().FillListboxRefresh();
    settle();
    EXPECT_THAT(mark.since(), HasSubstr(("[imUI_ToSQL.FillListboxRefresh] address, " + searched).toStdString()));
    EXPECT_EQ(list()->RowCount(), 3);
}

// A list of a long search is read with its ids as one value, and its read again logs them by their number, as the fill
// did.
TEST_F(ListReadsLogged, AReadAgainOfAListReadByItsIdsLogsTheirNumber)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName) SELECT 'Name' || i FROM n");
    search("%");
    settle();
    list()->RowCount();
    addresses().ReloadListColumns();
    settle();
    const QString reloaded = lastStatementOf("[imSQL.SelectListRows_ID] address");
    ASSERT_THAT(reloaded.toStdString(), HasSubstr("ids]"));
    const Mark mark;
    addresses().FillListboxRefresh();
    settle();
    EXPECT_THAT(mark.since(), HasSubstr(("[imUI_ToSQL.FillListboxRefresh] address, " + reloaded).toStdString()));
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

// A click in the folder tree lists the records of its selected folder; where none is, the list is emptied and the log
// tells why.
TEST_F(ListReadsLogged, AClickBesideTheFoldersSaysWhyTheListIsEmpty)
{
    ASSERT_EQ(folders()->selectedFolder(), nullptr);
    const Mark mark;
    click(folders(), QPoint(folders()->Width() / 2, folders()->Height() - 5));
    settle();
    EXPECT_EQ(list()->RowCount(), 0);
    EXPECT_THAT(mark.since(), HasSubstr("[imTreeBox.imLoadRecords] address: the list is empty, as no address folder "
                                        "is selected; no statement was read"));
}

} // namespace
