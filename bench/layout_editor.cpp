/*
 * Measures four actions of the layout editor, each against a plainer piece of work on the same
 * data: entering layout mode against building the screen, undo against rewriting the rows, a drag
 * step against a repaint, and refilling the property list against filling an ordinary list. The
 * tests write rows into screen_fields in the temporary layout database, and most then rebuild the
 * main window's screens from them before entering layout mode. The history works on after a call
 * returns, so the tests wait for it to settle before they go on or stop the clock. Each test
 * leaves layout mode before it ends.
 */
#include "bench/support/figures.h"
#include "controls/fields/container_fields.h"
#include "controls/screens/detail_screens.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/state/edit_state.h"
#include "core/db/session/session.h"
#include "platform/base/formats/json.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/lists/list_box.h"
#include "support/program_fixture.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/inspector/settings_listbox.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/sheets/field_sheets.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/tree_box.h"
#include "windows/shell/commands/actions.h"

namespace {

// Group boxes of nine fields each, side by side on the address screen in place of its own fields, as many as the
// count asks; and the screens of the main window built anew from them.
void makeAddressScreen(int fieldCount)
{
    // One type for each of the nine fields in a group. With the box itself, a full group makes ten
    // rows, so 500 fields are 50 groups.
    const char* const types[] = {"text", "caption", "text", "caption", "checkbox", "date", "combobox", "text", "text"};
    SQLiteDatabase& memory = *imDB::imTempTables;
    memory.ExecuteSQL("DELETE FROM screen_fields WHERE WindowName = 'WindowMain' AND Modul = 'address'");
    int made = 0;
    // The group box counts towards the total too. A count of 12 gives one full group, then a
    // second box with a single field in it.
    for (int group = 0; made < fieldCount; ++group) {
        const QString groupName = QString("imGB_adr_Bench%1").arg(group);
        const auto add = [&](const QString& type, const QString& name, const QString& parent, QRect bounds) {
            // The number is padded to six digits, as in bench-000012, so that the GUIDs sort as
            // text in the order of creation. Rows placed directly in imDataBox1 get another panel
            // index and priority than those inside a group.
            memory.ExecuteSQL("INSERT INTO screen_fields (GUID, WindowName, Modul, ScreenFieldName, ControlType, "
                              "ParentName, PagePanelIdx, X, Y, Width, Height, Visible, Priority) VALUES "
                              "(?, 'WindowMain', 'address', ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)",
                              {QString("bench-%1").arg(made, 6, 10, QChar('0')), name, type, parent,
                               parent == "imDataBox1" ? 3 : 0, bounds.x(), bounds.y(), bounds.width(), bounds.height(),
                               parent == "imDataBox1" ? 1 : 2});
            ++made;
        };
        // Five groups to a row, with a gap of 10 between them: group 7 stands at x = 10 + 260 * 2
        // = 530 and y = 30 + 270 = 300. The last of nine fields ends at 20 + 200 + 22 = 242,
        // inside the box's height of 260.
        add("groupbox", groupName, "imDataBox1", {10 + 260 * (group % 5), 30 + 270 * (group / 5), 250, 260});
        for (int i = 0; i < 9 && made < fieldCount; ++i)
            add(types[i], groupName + QString("_%1").arg(i), groupName, {10, 20 + 25 * i, 200, 22});
    }
}

// One field of every control type on the address screen, side by side, and a text field on a page of the panel box.
void makeScreenOfEveryType()
{
    // These 19 types and the text field added at the end make the 20 fields that the property list
    // test expects.
    const char* const types[] = {"text",     "caption",     "textarea",     "picture",   "date",
                                 "checkbox", "radiobutton", "combobox",     "popup",     "listbox",
                                 "filebox",  "quicklook",   "scriptbutton", "separator", "roundrectangle",
                                 "groupbox", "tabpanel",    "panelbox",     "resubmit"};
    SQLiteDatabase& memory = *imDB::imTempTables;
    memory.ExecuteSQL("DELETE FROM screen_fields WHERE WindowName = 'WindowMain' AND Modul = 'address'");
    int made = 0;
    const auto add = [&](const QString& type, const QString& name, const QString& parent, QRect bounds) {
        memory.ExecuteSQL(
            "INSERT INTO screen_fields (GUID, WindowName, Modul, ScreenFieldName, ControlType, ParentName, "
            "PagePanelIdx, X, Y, Width, Height, Visible, Priority, DBTableName, DBFieldName, "
            "DBFieldType, FieldNames) VALUES (?, 'WindowMain', 'address', ?, ?, ?, ?, ?, ?, ?, ?, 1, 2, "
            "'addresses', ?, 'text', 'One*Two*Three')",
            {QString("bench-%1").arg(made, 6, 10, QChar('0')), name, type, parent, parent == "imDataBox1" ? 3 : 0,
             bounds.x(), bounds.y(), bounds.width(), bounds.height(), QString("Column%1").arg(made)});
        ++made;
    };
    for (const char* type : types) {
        // The panel box needs a fixed name, because the last field names it as its parent. The
        // other names are numbered by the rows made so far, which keeps them distinct.
        const QString name = text::same(type, "panelbox")   ? QString("imPanelBoxBench")
                             : text::same(type, "resubmit") ? QString("imResubmitBench")
                                                            : QString("im%1_adr_Bench").arg(made);
        add(type, name, "imDataBox1", {10 + 230 * (made % 5), 30 + 160 * (made / 5), 220, 150});
    }
    add("text", "imTF_adr_OnPage", "imPanelBoxBench", {10, 10, 150, 22});
}

// Fields of the location screen of the main window, which a restore of that window builds again, up to that many rows
// in the layout memory.
void fillLayoutMemory(int rowCount)
{
    // The count must be above the number of rows already there: the recursion makes its first row
    // before it looks at the limit, so it inserts at least one.
    SQLiteDatabase& memory = *imDB::imTempTables;
    const qint64 have = memory.SelectValue("SELECT COUNT(*) FROM screen_fields").IntegerValue();
    // The fields lie in a grid of five columns and 30 rows, which repeats after 150: field 7 is at
    // x = 310, y = 65. The captions contain single quotes, as in Field '7', and the help tags a
    // line break, so that a statement written from these rows has to quote them properly.
    memory.ExecuteSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                      "INSERT INTO screen_fields (GUID, WindowName, Modul, ScreenFieldName, ControlType, ParentName, "
                      "PagePanelIdx, X, Y, Width, Height, Caption, HelpTag, Visible) "
                      "SELECT 'fill-' || i, 'WindowMain', 'location', 'imTF_loc_Fill' || i, 'text', 'imDataBox1', "
                      "11, 10 + i % 5 * 150, 40 + i / 5 % 30 * 25, 140, 22, 'Field ''' || i || '''', "
                      "'Line one' || char(10) || 'line two', 1 FROM n",
                      {rowCount - have});
}

// The fastest of three runs of `work`, each after `prepare`, which is not counted.
template <class Prepare, class Work>
double secondsAfter(Prepare&& prepare, Work&& work)
{
    // Starting from the largest double lets the first run set the figure.
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < 3; ++run) {
        prepare();
        best = std::min(best, bench::seconds(work, 1));
    }
    return best;
}

// To be called after the rows in screen_fields have changed, since writing them does not by itself
// rebuild the screens. It is also the base that entering layout mode is measured against.
void buildMainScreens()
{
    imScreenEditor::imHistoryCloseWindow(kMainWindowName);
    imUI::imDetailScreens().imCreateDetailScreen(kMainWindowName);
}

// The helpers are static so that lambdas without captures can call them from within the tests.
class LayoutEditor : public ProgramTest {
protected:
    // Both conditions are needed: a checkpoint that is still pending has not made the history busy
    // yet, so checking the history alone could return too early.
    static void settleHistory()
    {
        ASSERT_TRUE(waitUntil(
            [] { return !imScreenEditor::imHistoryBusy() && !imScreenEditor::state().mCheckpointCall.isPending(); }));
    }

    static void leave()
    {
        imMenuToolbarActions::imModifyLayoutCancel();
        ASSERT_TRUE(waitUntil([] { return !imUI::isLayouting(); }));
    }
};

// The build before the timing takes the new rows into the window, so that the measured builds all
// replace a screen of the same 500 fields.
TEST_F(LayoutEditor, EnteringCostsLittleMoreThanBuildingTheScreen)
{
    makeAddressScreen(500);
    buildMainScreens();
    const double build = bench::seconds(buildMainScreens, 3);
    const double enter = secondsAfter(
        [] {
            // The first run finds layout mode off and has nothing to leave. Each later run leaves
            // the mode that the run before it entered, so that entering is always measured from
            // outside.
            if (imUI::isLayouting())
                leave();
        },
        [] {
            imMenuToolbarActions::imModifyLayout();
            // The history's first work after entering belongs to the cost, so the wait is inside
            // the timing.
            settleHistory();
        });
    ASSERT_TRUE(imUI::isLayouting());
    leave();
    bench::report("layout_enter_500_fields_vs_build", enter / build, 2);
}

// Undo is measured against one rewriting of all 2,000 rows, although the change to undo touches a
// single caption. The snapshot taken at the start serves as the reference for both sides: it must
// be the same after the base was measured and after the last undo.
TEST_F(LayoutEditor, UndoCostsFewCopiesOfTheLayoutMemory)
{
    constexpr int kRows = 2000;
    fillLayoutMemory(kRows);
    ASSERT_EQ(imDB::imTempTables->SelectValue("SELECT COUNT(*) FROM screen_fields").IntegerValue(), kRows);
    imMenuToolbarActions::imModifyLayout();
    settleHistory();

    // The base: the rows written into the layout memory once, from the statements that the history keeps, and then
    // taken back.
    const QByteArray snapshot = imScreenEditor::imHistorySnapshot();
    // The snapshot is JSON, and its child at index 6 holds the SQL statements that write the rows
    // back. Parsing them here keeps that work out of the base.
    const auto statements = JSONItem::parse(QString::fromLatin1(snapshot)).ChildAt(6).values();
    const double copy = bench::seconds([&] {
        SQLiteDatabase& memory = *imDB::imTempTables;
        // The savepoint lets the rows be deleted and written without lasting effect, so that every
        // run starts from the same memory.
        memory.ExecuteSQL("SAVEPOINT bench");
        memory.ExecuteSQL("DELETE FROM screen_fields");
        for (const JSONValue& statement : statements)
            memory.ExecuteSQL(statement.StringValue());
        // Rolling back to a savepoint undoes the changes but leaves the savepoint open, so it must
        // also be released.
        memory.ExecuteSQL("ROLLBACK TO SAVEPOINT bench");
        memory.ExecuteSQL("RELEASE SAVEPOINT bench");
    });
    ASSERT_EQ(imScreenEditor::imHistorySnapshot(), snapshot);

    const double undo = secondsAfter(
        [] {
            // The change is made directly in the table, so the history has to be told of it. Only
            // when it has settled is there a finished step for the undo to take back.
            imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET Caption = Caption || '.' WHERE GUID = 'fill-1'");
            imScreenEditor::imHistoryChanged();
            settleHistory();
        },
        [] {
            imScreenEditor::imHistoryUndo();
            settleHistory();
        });
    EXPECT_EQ(imScreenEditor::imHistorySnapshot(), snapshot);
    bench::report("layout_undo_2000_rows_vs_copy", undo / copy, 3);
    leave();
}

// One step of dragging a field into another container: from the pointer's move to the preview repainted, against the
// same screen repainted outside layout mode.
TEST_F(LayoutEditor, ADragStepCostsLittleMoreThanRepaintingTheScreen)
{
    makeAddressScreen(500);
    buildMainScreens();
    imDataBox& box = *Main::WindowMain->imDataBox1;
    box.SetimIsListView(false);
    // The page with the fields must be the one showing, or the repaint would not measure the 500
    // fields.
    box.PagePanelTop->SetSelectedPanelIndex(moduleInfo(imModul::address).detailPage);
    settle();
    const double repaint = bench::seconds(
        [&] {
            for (int i = 0; i < 20; ++i) {
                box.Refresh();
                // Settling after each request keeps the twenty repaints from merging into fewer.
                // The drag steps below are settled in the same way.
                settle();
            }
        },
        3);

    imMenuToolbarActions::imModifyLayout();
    settleHistory();
    // A group box, pressed beside its fields.
    const auto field = Main::WindowMain->find("imGB_adr_Bench0")->FldProperties;
    const auto overlay = field->ov.lock();
    // The box is 250 wide and its fields end at 210. On an overlay as wide as the box, the grip is
    // at 230, to the right of them all.
    const QPoint grip(overlay->Width() - 20, overlay->Height() / 2);
    click(overlay, grip);
    mouseDown(overlay, grip);
    // This small move starts the drag before the clock does, as the assertion confirms, so that
    // only the steps are measured.
    mouseMove(overlay, grip + QPoint(3, 3));
    ASSERT_TRUE(imScreenEditor::state().mLayoutDragSource);
    // Kept outside the lambda, so that the count runs on from one run to the next.
    int step = 0;
    const double drag = bench::seconds(
        [&] {
            for (int i = 0; i < 20; ++i) {
                ++step;
                // Each step goes to another point: step 1 is 305 right and 205 down of the grip,
                // step 40 is 300 and 250. The same offset returns only after 120 steps.
                mouseMove(overlay, grip + QPoint(300 + step % 40 * 5, 200 + step % 30 * 5));
                settle();
            }
        },
        3);
    press(Qt::Key_Escape);
    mouseUp(overlay, grip);
    leave();
    bench::report("layout_drag_step_500_fields_vs_repaint", drag / repaint, 2);
}

// Selecting another field refills the property list with the sheet of its type, against filling a plain list of the
// same size with the same rows: the cost of the sheets' tables, the row tags and the list's own cells.
TEST_F(LayoutEditor, RefillingThePropertyListCostsLittleMoreThanAPlainList)
{
    makeScreenOfEveryType();
    buildMainScreens();
    imMenuToolbarActions::imModifyLayout();
    settleHistory();
    std::vector<Ref<FieldControl>> fields = Main::WindowMain->fields("address");
    ASSERT_EQ(fields.size(), 20U);
    imSettingsListbox& properties = *Main::WindowMain->imTreeViewBox2->imSettingsListbox1;

    struct Row {
        QStringList cells;
        bool checkBox;
    };
    // Each field's sheet is filled once and its rows are copied out before the timing. The plain
    // list then receives the same texts and check boxes without the cost of working them out.
    std::vector<std::vector<Row>> sheets;
    for (const auto& field : fields) {
        ASSERT_TRUE(imScreenEditor::imFillLayoutProperties(*field)) << field->imName.toStdString();
        auto& rows = sheets.emplace_back();
        for (int row = 0; row < properties.RowCount(); ++row)
            rows.push_back({{properties.CellTextAt(row, 0), properties.CellTextAt(row, 1)},
                            properties.CellTypeAt(row, 1) == DesktopListBox::CellTypes::CheckBox});
    }

    const auto window = makeRef<DesktopWindow>(DesktopWindow::Design{.size = {400, 900}});
    const auto plain = window->add<DesktopListBox>({"plain", {0, 0, properties.Width(), properties.Height()}});
    plain->SetColumnCount(3);
    plain->SetColumnWidths("40%,*,20");
    window->Show();
    settle();
    // The two take turns, so that a spell of load on the machine falls on both alike.
    const auto [refill, base] = bench::inTurns(
        [&] {
            // Five rounds over 20 fields make 100 fills in a turn, the same as on the plain list's
            // side, so that the two times can be divided directly.
            for (int round = 0; round < 5; ++round)
                for (const auto& field : fields) {
                    imScreenEditor::imFillLayoutProperties(*field);
                    settle();
                }
        },
        [&] {
            for (int round = 0; round < 5; ++round)
                for (const auto& rows : sheets) {
                    // Adding rows appends them, so without this the list would grow from sheet to
                    // sheet.
                    plain->RemoveAllRows();
                    for (const Row& row : rows) {
                        plain->AddRow(row.cells);
                        // The cell type belongs to the row just added, so it must be set before
                        // the next AddRow moves the index on.
                        if (row.checkBox)
                            plain->SetCellTypeAt(plain->LastAddedRowIndex(), 1, DesktopListBox::CellTypes::CheckBox);
                    }
                    settle();
                }
        },
        5);
    window->Close();
    leave();
    bench::report("layout_property_sheet_refill_vs_plain_list", refill / base, 2);
}

} // namespace
