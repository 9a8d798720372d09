#include "core/db/session/session.h"
#include "main_window_fixture.h"
#include "windows/shell/commands/actions.h"

#include <random>

namespace {

// The script of the address list, which runs at each change of its selection: it reads the list, as scripts on list
// fields do.
constexpr auto kListScript = R"(Dim rows As Integer = GetAddressListRecordCount()
Dim statement As String = GetDataBoxSQL()
If rows > 0 Then
    Dim first As String = GetAddressListRecord(0)
End If)";

class ListStress : public MainWindowTest {
protected:
    // The rows that the list's statement gives, once its rows are in; -1 for a list without one.
    static int rowsOfItsStatement()
    {
        const QString statement = list()->statementForScripts();
        if (statement.trimmed().isEmpty())
            return -1;
        return int(value("SELECT count(*) FROM (" + statement + ") AS listed").IntegerValue());
    }
};

// Clicks, keys, refills and switches of the view, in an order of chance, with the list's own script running on its
// selection: after each, the list shows every row that its statement gives.
TEST_F(ListStress, AListNeverShowsFewerRowsThanItsStatementGives)
{
    execute("DELETE FROM im_scripts WHERE GUID = ?", {list()->GUID});
    execute("INSERT INTO im_scripts (GUID, ScriptName, ScriptCode, RunOn) VALUES (?, 'list', ?, 1)",
            {list()->GUID, kListScript});
    restart();
    search("%");
    const std::vector<std::pair<const char*, std::function<void()>>> actions{
        {"click a row",
         [] {
             if (const int rows = list()->arrivedRowCount(); rows > 0 && dataBox().imIsListView())
                 lists::clickCell(list(), rows - 1);
         }},
        {"click the first row",
         [] {
             if (list()->arrivedRowCount() > 0 && dataBox().imIsListView())
                 lists::clickCell(list(), 0);
         }},
        {"Down", [] { press(Qt::Key_Down); }},
        {"Return", [] { press(Qt::Key_Return); }},
        {"switch the view", [] { imMenuToolbarActions::imSwitchDetailAndListView(); }},
        {"show all", [] { search("%"); }},
        {"search", [] { search("e"); }},
        {"header click",
         [] {
             if (dataBox().imIsListView())
                 lists::clickHeader(list(), 0);
         }},
    };
    std::mt19937 chance(7);
    for (int step = 0; step < 300; ++step) {
        const auto& [name, action] = actions[chance() % actions.size()];
        action();
        settle();
        ASSERT_THAT(messages(), testing::IsEmpty()) << "step " << step << ", after " << name;
        if (!dataBox().imIsListView() || list()->isFilling())
            continue;
        const int statementRows = rowsOfItsStatement();
        if (statementRows >= 0) {
            ASSERT_EQ(list()->RowCount(), statementRows) << "step " << step << ", after " << name;
        }
    }
}

} // namespace
