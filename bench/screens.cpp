#include "bench/support/figures.h"
#include "controls/screens/detail_screens.h"
#include "controls/screens/layout_tree.h"
#include "core/db/layout/layout_store.h"
#include "core/db/session/session.h"
#include "platform/sql/sqlite_database.h"
#include "support/screen_fixture.h"

class Screens : public support::ScreenFixture {
protected:
    // Group boxes of nine fields each, all on one screen, kept in a table of their own for useFields().
    void keepFields(int fieldCount)
    {
        const char* const types[] = {"text", "caption",  "text",     "caption", "checkbox",
                                     "date", "combobox", "textarea", "listbox"};
        imDB::imTempTables->ExecuteSQL("DELETE FROM screen_fields");
        for (int group = 0; group < fieldCount / 10; ++group) {
            const QString groupName = QString("imGB_%1").arg(group);
            addField("groupbox", groupName, {10, 30, 400, 300});
            for (int i = 0; i < 9; ++i)
                addField(types[i], groupName + QString("_%1").arg(i), {10, 20 + 25 * i, 200, 22},
                         {{"ParentName", groupName}});
        }
        imDB::imTempTables->ExecuteSQL(
            QString("CREATE TABLE fields_%1 AS SELECT * FROM screen_fields").arg(fieldCount));
    }

    static void useFields(int fieldCount)
    {
        imDB::imTempTables->ExecuteSQL("DELETE FROM screen_fields");
        imDB::imTempTables->ExecuteSQL(QString("INSERT INTO screen_fields SELECT * FROM fields_%1").arg(fieldCount));
    }

    // The screen built anew, in a new window, from the fields kept for that many.
    double secondsToBuild(int fieldCount)
    {
        useFields(fieldCount);
        mainWindow->Close();
        settle();
        mainWindow = makeWindow<support::BareScreenWindow>(ScreenWindow::Kind::main);
        const double seconds = bench::seconds([] { imUI::imDetailScreens().imCreateDetailScreen(); }, 1);
        EXPECT_EQ(std::ssize(mainWindow->fields()), fieldCount);
        return seconds;
    }
};

// The two sizes take turns, so that a spell of load from other work falls on both alike; the fastest of five of each
// counts.
TEST_F(Screens, BuildingGrowsLinearly)
{
    keepFields(200);
    keepFields(2000);
    const auto [few, many] =
        bench::fastestInTurns([&] { return secondsToBuild(200); }, [&] { return secondsToBuild(2000); }, 5);
    RecordProperty("milliseconds", int(many * 1000));
    bench::report("screens_2000_vs_200_fields", many / few, 12);
}

// The check of parents and cycles at the start of a session, on the layouts that cost it most: half the fields in one
// chain of group boxes, the other half in one cycle. The two sizes are timed in turns, so that a spell of load from
// other work falls on both alike, and the fastest of each is kept.
TEST_F(Screens, TheParentCheckGrowsLinearly)
{
    const auto layoutOf = [](int fieldCount) {
        auto layout = makeRef<SQLiteDatabase>();
        layout->Connect();
        layout->ExecuteSQL("CREATE TABLE " + imDB::GetScreenFieldsDefinition());
        layout->ExecuteSQL(
            "INSERT INTO screen_fields (GUID, WindowName, Modul, ScreenFieldName, ParentName, ControlType, "
            "PagePanelIdx, Visible) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
            "SELECT 'chain' || i, 'WindowMain', 'address', 'imGB_Chain' || i, CASE i WHEN 0 THEN 'imDataBox1' ELSE "
            "'imGB_Chain' || (i - 1) END, 'groupbox', 0, 1 FROM n UNION ALL "
            "SELECT 'cycle' || i, 'WindowMain', 'address', 'imGB_Cycle' || i, 'imGB_Cycle' || ((i + 1) % ?), "
            "'groupbox', 0, 1 FROM n",
            {fieldCount / 2, fieldCount / 2});
        return layout;
    };
    const auto check = [](int fieldCount) {
        const LayoutTree tree;
        int sound = 0;
        for (const LayoutTree::Row& row : tree.rows())
            sound += tree.parentProblem(row.record).isEmpty();
        EXPECT_EQ(sound, fieldCount / 2);
    };
    const auto small = layoutOf(2000), large = layoutOf(20000);
    const Ref<SQLiteDatabase> session = imDB::imTempTables;
    double few = std::numeric_limits<double>::max(), many = few;
    for (int round = 0; round < 7; ++round) {
        imDB::imTempTables = small;
        few = std::min(few, bench::seconds([&] { check(2000); }, 3));
        imDB::imTempTables = large;
        many = std::min(many, bench::seconds([&] { check(20000); }, 1));
    }
    imDB::imTempTables = session;
    RecordProperty("milliseconds", int(many * 1000));
    std::printf("the parent check of 2,000 fields took %.1f ms, of 20,000 %.1f ms\n", few * 1000, many * 1000);
    bench::report("layout_parent_check_20000_vs_2000_fields", many / few, 12);
}
