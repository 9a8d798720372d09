#include "bench/support/figures.h"
#include "controls/screens/detail_screens.h"
#include "controls/screens/layout_tree.h"
#include "core/db/session/session.h"
#include "platform/sql/sqlite_database.h"
#include "support/screen_fixture.h"

class Screens : public support::ScreenFixture {
protected:
    // Group boxes of nine fields each, all on one screen.
    double secondsToBuild(int fieldCount)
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

        double best = std::numeric_limits<double>::max();
        for (int run = 0; run < 5; ++run) {
            mainWindow->Close();
            settle();
            mainWindow = makeWindow<support::BareScreenWindow>(ScreenWindow::Kind::main);
            best = std::min(best, bench::seconds([] { imUI::imDetailScreens().imCreateDetailScreen(); }, 1));
            EXPECT_EQ(std::ssize(mainWindow->fields()), fieldCount);
        }
        return best;
    }
};

TEST_F(Screens, BuildingGrowsLinearly)
{
    const double few = secondsToBuild(200);
    const double many = secondsToBuild(2000);
    RecordProperty("milliseconds", int(many * 1000));
    bench::report("screens_2000_vs_200_fields", many / few, 12);
}

// The check of parents and cycles at the start of a session, on the layouts that cost it most: half the fields in one
// chain of group boxes, the other half in one cycle.
TEST_F(Screens, TheParentCheckGrowsLinearly)
{
    const auto secondsToCheck = [](int fieldCount) {
        imDB::imTempTables->ExecuteSQL("DELETE FROM screen_fields");
        const int half = fieldCount / 2;
        for (int i = 0; i < half; ++i) {
            addField("groupbox", QString("imGB_Chain%1").arg(i), {10, 10, 50, 50},
                     {{"ParentName", i == 0 ? QString("imDataBox1") : QString("imGB_Chain%1").arg(i - 1)}});
            addField("groupbox", QString("imGB_Cycle%1").arg(i), {10, 10, 50, 50},
                     {{"ParentName", QString("imGB_Cycle%1").arg((i + 1) % half)}});
        }
        return bench::seconds(
            [fieldCount] {
                const LayoutTree tree;
                int sound = 0;
                for (const LayoutTree::Row& row : tree.rows())
                    sound += tree.parentProblem(row.record).isEmpty();
                EXPECT_EQ(sound, fieldCount / 2);
            },
            5);
    };
    const double few = secondsToCheck(2000);
    const double many = secondsToCheck(20000);
    RecordProperty("milliseconds", int(many * 1000));
    bench::report("layout_parent_check_20000_vs_2000_fields", many / few, 12);
}
