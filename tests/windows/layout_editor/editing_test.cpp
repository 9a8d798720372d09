// Editing the main window's screens in layout mode through its overlays and its toolbox, as a user does: the arrow
// keys, dragging fields into other containers, the rubber band, Delete, and new fields dropped from the toolbox. The
// info screen holds its fields directly; the address screen nests them in a panel box and group boxes.
#include "controls/containers/panel_box.h"
#include "controls/containers/tab_bar.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/text_fields.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/screens/placement.h"
#include "controls/state/edit_state.h"
#include "core/db/session/session.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/drag/drag_item.h"
#include "support/failing_statement.h"
#include "support/layout_editing.h"
#include "support/main_window_user.h"
#include "windows/layout_editor/dragging.h"
#include "windows/layout_editor/drop_target.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/inspector/settings_listbox.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/layout_queries.h"
#include "windows/layout_editor/new_fields.h"
#include "windows/layout_editor/selection.h"
#include "windows/layout_editor/sheets/field_sheets.h"

using testing::AllOf;
using testing::Each;
using testing::ElementsAre;
using testing::Eq;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace {

const QString kSubject = QStringLiteral("imTF_inf_Subject");
const QString kDate = QStringLiteral("imDC_inf_InfoDate");
const QString kText = QStringLiteral("imTA_inf_InfoText");

class LayoutEditing : public MainWindowUser {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        clickTab(dataBox(), imModul::info);
        support::enterLayoutMode();
    }

    void TearDown() override
    {
        support::leaveLayoutMode();
        MainWindowUser::TearDown();
    }

    static void settleHistory() { support::settleLayoutEditor(); }

    static Ref<imUI::imField> field(const QString& name)
    {
        const auto control = window().find(name);
        return control ? control->FldProperties : nullptr;
    }
    static Ref<LayoutOverlay> overlay(const QString& name) { return field(name)->ov.lock(); }
    static DesktopControl& control(const QString& name) { return field(name)->obj->control(); }
    static QPoint inWindow(const QString& name) { return control(name).originInWindow(); }
    static QString column(const QString& name, const QString& column)
    {
        return imDB::imTempTables
            ->SelectValue("SELECT " + column + " FROM screen_fields WHERE ScreenFieldName = ?", {name})
            .StringValue();
    }
    static qint64 rowsNamed(const QString& name)
    {
        return imDB::imTempTables->SelectValue("SELECT COUNT(*) FROM screen_fields WHERE ScreenFieldName = ?", {name})
            .IntegerValue();
    }
    // Where the field's stored place puts it, in the window.
    static QPoint storedPlace(const QString& name)
    {
        const auto& record = *field(name);
        return imUI::storedOrigin(record, *control(name).Parent()) +
               QPoint(column(name, "X").toInt(), column(name, "Y").toInt());
    }

    // A click on the middle of its overlay; the release makes it draggable.
    static void clickField(const QString& name)
    {
        const auto cover = overlay(name);
        click(cover, {cover->Width() / 2, cover->Height() / 2});
    }
    static std::vector<QString> selected()
    {
        std::vector<QString> names;
        for (const auto& each : window().controlsOf<LayoutOverlay>())
            if (each->Selected() && each->Visible() && each->fld)
                names.push_back(each->fld->ScreenFieldName);
        return names;
    }

    static void undo()
    {
        command(Qt::Key_Z);
        settleHistory();
    }

    // Drops the toolbox row that makes that control type on a spot of the window.
    static Ref<imUI::imField> dropNew(const QString& type, const Spot& spot)
    {
        DesktopListBox& toolbox = *window().imTreeViewBox1->imListboxImControls;
        int row = 0;
        while (row < toolbox.RowCount() && toolbox.RowTagAt(row).toString() != type)
            ++row;
        const auto before = window().fields();
        drags::dragAndDrop(lists::cell(Target(Ref<DesktopControl>(refTo(&toolbox))), row, 1), spot);
        settleHistory();
        for (const auto& each : window().fields())
            if (std::ranges::find(before, each) == before.end())
                return each->FldProperties;
        return nullptr;
    }
    static Spot onScreen(QPoint inWindow)
    {
        const auto pages = dataBox().PagePanelTop;
        return {pages, inWindow - pages->originInWindow()};
    }
    // Tab into the toolbox, the arrows to the row that makes that control type, and Return, as a user of the keys.
    static void addByKeys(const QString& type)
    {
        const DesktopListBox& toolbox = *window().imTreeViewBox1->imListboxImControls;
        press(Qt::Key_Tab);
        ASSERT_TRUE(toolbox.HasFocus());
        int row = 0;
        while (row < toolbox.RowCount() && toolbox.RowTagAt(row).toString() != type)
            ++row;
        for (int step = 0; step < toolbox.RowCount() && toolbox.SelectedRowIndex() != row; ++step)
            press(toolbox.SelectedRowIndex() < row ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(toolbox.SelectedRowIndex(), row);
        press(Qt::Key_Return);
        settleHistory();
    }
};

TEST_F(LayoutEditing, ArrowKeysMoveTheSelectedFieldAndStoreItsPlace)
{
    clickField(kSubject);
    ASSERT_THAT(selected(), ElementsAre(kSubject));
    const QPoint start = inWindow(kSubject);
    const int x = column(kSubject, "X").toInt();

    press(Qt::Key_Right);
    press(Qt::Key_Down, Qt::ShiftModifier);
    settleHistory();
    EXPECT_EQ(inWindow(kSubject), start + QPoint(1, 10));
    EXPECT_EQ(column(kSubject, "X").toInt(), x + 1);
    EXPECT_EQ(storedPlace(kSubject), inWindow(kSubject));

    // Against the left edge of the screen it stops with the overlay's margin to spare.
    const int presses = x / 10 + 2;
    for (int i = 0; i < presses; ++i)
        press(Qt::Key_Left, Qt::ShiftModifier);
    settleHistory();
    EXPECT_EQ(inWindow(kSubject).x(), dataBox().PagePanelTop->originInWindow().x() + LayoutOverlay::kMargin);
    EXPECT_EQ(column(kSubject, "X").toInt(), LayoutOverlay::kMargin);

    // Each press is one step.
    for (int i = 0; i < presses + 2; ++i)
        undo();
    EXPECT_EQ(column(kSubject, "X").toInt(), x);
    EXPECT_EQ(inWindow(kSubject), start);
}

// The data box's scrolling is no part of a stored place.
TEST_F(LayoutEditing, AKeyWhileScrolledStoresThePlaceOnTheScreen)
{
    ASSERT_TRUE(field(kSubject)->UpdateScreenFields("Height", "2000", true));
    settleHistory();
    dataBox().imHandleScrollBars();
    const auto bar = find<DesktopScrollbar>("ScrollBarV");
    ASSERT_TRUE(bar->Visible());
    bar->SetValue(40);
    const int y = column(kText, "Y").toInt();
    clickField(kText);
    ASSERT_THAT(selected(), ElementsAre(kText));
    press(Qt::Key_Down);
    settleHistory();
    EXPECT_EQ(column(kText, "Y").toInt(), y + 1);
    EXPECT_EQ(storedPlace(kText), inWindow(kText));
}

TEST_F(LayoutEditing, ADraggedFieldMovesIntoTheGroupBoxItIsDroppedOn)
{
    const QPoint spot = support::bareLayoutSpot() - QPoint(300, 200);
    const auto box = dropNew("imGroupBox", onScreen(spot));
    ASSERT_TRUE(box);
    const QString boxName = box->ScreenFieldName;
    const QRect frame(inWindow(boxName), control(boxName).Bounds().size());

    clickField(kDate);
    const auto cover = overlay(kDate);
    const QPoint grip(cover->Width() / 2, cover->Height() / 2);
    // Onto the group box, the field's top left 20 points inside it.
    const QPoint target = frame.topLeft() + QPoint(20, 20) - inWindow(kDate);
    drag(cover, grip, grip + target);
    settleHistory();

    EXPECT_EQ(column(kDate, "ParentName"), boxName);
    EXPECT_EQ(column(kDate, "X").toInt(), 20);
    EXPECT_EQ(column(kDate, "Y").toInt(), 20);
    EXPECT_EQ(control(kDate).Parent(), box->obj->childHost());
    EXPECT_EQ(inWindow(kDate), frame.topLeft() + QPoint(20, 20));
    EXPECT_EQ(overlay(kDate)->Bounds().topLeft(), inWindow(kDate) - QPoint(7, 7));
    EXPECT_THAT(selected(), ElementsAre(kDate));
    EXPECT_TRUE(imScreenEditor::imHistoryLiveValid());

    undo();
    EXPECT_EQ(column(kDate, "ParentName"), "imDataBox1");
    EXPECT_EQ(control(kDate).Parent(), dataBox().PagePanelTop);
}

TEST_F(LayoutEditing, EscapeEndsADragWithoutAChange)
{
    clickField(kDate);
    const auto cover = overlay(kDate);
    const QPoint grip(cover->Width() / 2, cover->Height() / 2);
    const QByteArray before = imScreenEditor::imHistorySnapshot();
    mouseDown(cover, grip);
    mouseMove(cover, grip + QPoint(30, 40));
    ASSERT_TRUE(imScreenEditor::state().mLayoutDragSource);
    EXPECT_TRUE(imScreenEditor::state().mLayoutPreview->Visible());
    press(Qt::Key_Escape);
    mouseMove(cover, grip + QPoint(60, 60));
    mouseUp(cover, grip + QPoint(60, 60));
    settleHistory();
    EXPECT_FALSE(imScreenEditor::state().mLayoutDragSource);
    EXPECT_EQ(imScreenEditor::imHistorySnapshot(), before);
}

// A gesture that ends where it began in the layout, though the mouse moved, leaves it unmarked and unchanged.
TEST_F(LayoutEditing, AGestureThatMovesNothingLeavesTheLayoutUnchanged)
{
    const QByteArray before = imScreenEditor::imHistorySnapshot();
    ASSERT_FALSE(window().Changed());

    // The first press of a field only selects it: the drag that follows moves nothing.
    const auto cover = overlay(kDate);
    const QPoint grip(cover->Width() / 2, cover->Height() / 2);
    const QPoint start = inWindow(kDate);
    drag(cover, grip, grip + QPoint(40, 30));
    settleHistory();
    ASSERT_THAT(selected(), ElementsAre(kDate));
    EXPECT_EQ(inWindow(kDate), start);
    EXPECT_FALSE(window().Changed());
    EXPECT_EQ(imScreenEditor::imHistorySnapshot(), before);
}

// The hint follows the field's outline and leaves the title or tabs of the container aimed at, at the top left of the
// screen, to be seen.
TEST_F(LayoutEditing, TheDragHintStandsUnderTheOutlineAndLeavesTheTargetsTopFree)
{
    const QRect viewport = imScreenEditor::imLayoutViewport("WindowMain");
    const auto box = dropNew("imGroupBox", onScreen(viewport.topLeft() + QPoint(10, 10)));
    const auto moving = dropNew("imTextField", onScreen(support::bareLayoutSpot() - QPoint(250, 30)));
    ASSERT_TRUE(box && moving);
    const QRect frame(inWindow(box->ScreenFieldName), control(box->ScreenFieldName).Bounds().size());

    const QString name = moving->ScreenFieldName;
    clickField(name);
    const auto cover = overlay(name);
    const QPoint grip(cover->Width() / 2, cover->Height() / 2);
    mouseDown(cover, grip);
    mouseMove(cover, grip + frame.topLeft() + QPoint(20, 40) - inWindow(name));
    ASSERT_TRUE(imScreenEditor::state().mLayoutDragSource);
    const auto& editor = imScreenEditor::state();
    const QRect outline(QPoint(editor.mLayoutDragX, editor.mLayoutDragY), control(name).Bounds().size());
    ASSERT_TRUE(frame.contains(outline));
    const QRect hint = imScreenEditor::imLayoutDragHintRow();
    EXPECT_FALSE(hint.intersects(QRect(frame.topLeft(), QSize(frame.width(), 30))));
    EXPECT_FALSE(hint.intersects(outline));
    EXPECT_LT(hint.top() - (outline.top() + outline.height()), 10);
    press(Qt::Key_Escape);
    mouseUp(cover, grip);
    settleHistory();
    EXPECT_TRUE(imScreenEditor::imLayoutDragHintRow().isEmpty());
}

TEST_F(LayoutEditing, TheRubberBandSelectsWhatLiesWhollyInsideIt)
{
    const QPoint from = support::bareLayoutSpot();
    const QRect subject(inWindow(kSubject), control(kSubject).Bounds().size());
    const QPoint corner = subject.topLeft() - QPoint(1, 1);
    drag(window().imDataBox1, from - dataBox().originInWindow(), corner - dataBox().originInWindow());
    const auto chosen = selected();
    EXPECT_NE(std::ranges::find(chosen, kSubject), chosen.end());
    EXPECT_NE(std::ranges::find(chosen, kDate), chosen.end());
    EXPECT_FALSE(exists("Template_SelectionRect"));
    // The keys act on what the band took.
    const auto focused = window().Focus().as<LayoutOverlay>();
    ASSERT_TRUE(focused);
    EXPECT_TRUE(focused->Selected());

    // A band over nothing deselects, unless Shift keeps what there was.
    const QPoint bare = support::bareLayoutSpot();
    drag(window().imDataBox1, bare - dataBox().originInWindow(), bare - dataBox().originInWindow() - QPoint(5, 5),
         Qt::ShiftModifier);
    EXPECT_EQ(selected(), chosen);
    drag(window().imDataBox1, bare - dataBox().originInWindow(), bare - dataBox().originInWindow() - QPoint(5, 5));
    EXPECT_THAT(selected(), IsEmpty());
}

TEST_F(LayoutEditing, DeleteRemovesTheSelectedFieldsButNeverProtectedOnes)
{
    clickField(kDate);
    press(Qt::Key_Delete);
    settleHistory();
    EXPECT_FALSE(field(kDate));
    EXPECT_EQ(rowsNamed(kDate), 0);
    EXPECT_TRUE(imScreenEditor::imHistoryLiveValid());
    undo();
    ASSERT_TRUE(field(kDate));
    EXPECT_EQ(rowsNamed(kDate), 1);

    // The field says whether it is protected, also when that changed after its overlay was made.
    ASSERT_TRUE(field(kSubject)->UpdateScreenFields("SysRequired", "True", false));
    settleHistory();
    clickField(kSubject);
    press(Qt::Key_Backspace);
    settleHistory();
    EXPECT_TRUE(field(kSubject));
    // The test answers the message at once, so the key's release can reach the data box after that and ask a second
    // time; in the program the message is open then and takes the release.
    EXPECT_THAT(messages(), AllOf(Not(IsEmpty()), Each(Eq("Protected controls not deleted: 1"))));
}

// A toolbox entry dragged onto a field right after Delete: the delete runs first, and the new field lands where the
// deleted one lay, on the screen under the pointer. The drag aims at that point of the window, as the pointer does: the
// field's overlay may be closed before the drag begins.
TEST_F(LayoutEditing, AToolboxEntryDroppedWhereADeletedFieldLayBecomesANewField)
{
    clickField(kDate);
    const auto cover = overlay(kDate);
    const QPoint middle(cover->Width() / 2, cover->Height() / 2);
    const QPoint pointer = cover->originInWindow() + middle;
    press(Qt::Key_Delete);
    const auto made = dropNew("imTextField", onScreen(pointer));
    EXPECT_FALSE(field(kDate));
    EXPECT_EQ(rowsNamed(kDate), 0);
    ASSERT_TRUE(made);
    EXPECT_EQ(inWindow(made->ScreenFieldName), pointer);
    EXPECT_EQ(column(made->ScreenFieldName, "ParentName"), "imDataBox1");
    EXPECT_THAT(selected(), ElementsAre(made->ScreenFieldName));
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(LayoutEditing, ToolboxEntriesBecomeNewFieldsWithUniqueNamesAndColumns)
{
    const QPoint spot = support::bareLayoutSpot() - QPoint(250, 30);
    const auto made = dropNew("imTextField", onScreen(spot));
    ASSERT_TRUE(made);
    const QString name = made->ScreenFieldName;
    EXPECT_TRUE(name.startsWith("imTF_inf_Field"));
    EXPECT_EQ(column(name, "DBFieldName"), "DBField" + name.mid(QString("imTF_inf_Field").size()));
    EXPECT_EQ(column(name, "DBTableName"), "infos");
    EXPECT_EQ(column(name, "ParentName"), "imDataBox1");
    EXPECT_EQ(column(name, "Width"), "210");
    // It lands at the pointer: its Y counts from the top of the module tabs.
    EXPECT_EQ(inWindow(name), spot);
    EXPECT_EQ(storedPlace(name), inWindow(name));
    EXPECT_THAT(selected(), ElementsAre(name));
    // Names and columns are unique ignoring case.
    EXPECT_EQ(imDropLayoutObject::GetUniqueFieldName(name.toUpper()), name.toUpper() + "1");
    EXPECT_EQ(imDropLayoutObject::GetUniqueFieldName("imTF_inf_Nothing"), "imTF_inf_Nothing");

    undo();
    EXPECT_EQ(rowsNamed(name), 0);
    EXPECT_FALSE(field(name));
    imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET DBFieldName = 'dbfield77' WHERE ScreenFieldName = ?",
                                   {kSubject});
    EXPECT_EQ(imDropLayoutObject::GetUniqueDBFieldName("DBField77"), "DBField771");
}

// Each control type of the toolbox makes a field of its kind: its name, its column, its size and its place among the
// fields built before and after it. Another text makes nothing, and neither does a drop while the history is busy.
TEST_F(LayoutEditing, EachControlTypeBecomesAFieldOfItsKind)
{
    const auto drop = [](const QString& word) -> Ref<imUI::imField> {
        DragItem item;
        item.SetText(word);
        item.SetDropLeft(40);
        item.SetDropTop(30);
        imDropLayoutObject dropped(item, 0, dataBox().PagePanelTop->SelectedPanelIndex(), "WindowMain", {});
        dropped.imDropObject();
        if (!imScreenEditor::imHistoryBusy())
            settleHistory();
        return dropped.created;
    };
    struct Kind {
        const char* word;
        const char* name;
        const char* controlType;
        const char* columnType;
        QSize size;
        int priority;
    };
    const Kind kinds[] = {
        {"imLabel", "imST_inf_Field", "caption", "", {100, 20}, 2},
        {"imTextField", "imTF_inf_Field", "text", "text", {210, 22}, 2},
        {"imTextArea", "imTA_inf_Field", "textarea", "text", {100, 100}, 2},
        {"imComboBox", "imCO_inf_Field", "combobox", "text", {210, 20}, 2},
        {"imPopupMenu", "imPO_inf_Field", "popup", "text", {210, 22}, 2},
        {"imCheckBox", "imCB_inf_Field", "checkbox", "boolean", {210, 22}, 2},
        {"imRadioButton", "imRB_inf_Field", "radiobutton", "boolean", {210, 22}, 2},
        {"imDateControl", "imDC_inf_Field", "date", "date", {150, 23}, 2},
        {"imCanvas", "imCV_inf_Field", "picture", "blob", {135, 172}, 2},
        {"imListbox", "imLB_inf_List", "listbox", "text", {300, 100}, 2},
        {"imFilebox", "imFB_inf_List", "filebox", "text", {450, 150}, 2},
        {"imQuicklook", "imQL_inf_Field", "quicklook", "", {200, 200}, 0},
        {"imGroupBox", "imGB_inf_Field", "groupbox", "", {300, 200}, -90},
        {"imPanelBox", "imPanelBox", "panelbox", "", {300, 200}, -100},
        {"imSeparator", "imSE_inf_Field", "separator", "", {64, 4}, 0},
        {"imRoundRectangle", "imRR_inf_Field", "roundrectangle", "", {300, 200}, 0},
        {"imScriptButton", "imSB_inf_Field", "scriptbutton", "", {80, 20}, 2},
    };
    for (const Kind& kind : kinds) {
        const auto made = drop(kind.word);
        ASSERT_TRUE(made) << kind.word;
        const QString name = made->ScreenFieldName;
        EXPECT_TRUE(name.startsWith(kind.name)) << name.toStdString();
        EXPECT_EQ(column(name, "ControlType"), kind.controlType) << kind.word;
        EXPECT_EQ(column(name, "DBFieldType"), kind.columnType) << kind.word;
        EXPECT_EQ(column(name, "DBFieldName").isEmpty(), QString(kind.columnType).isEmpty()) << kind.word;
        EXPECT_EQ(QSize(column(name, "Width").toInt(), column(name, "Height").toInt()), kind.size) << kind.word;
        EXPECT_EQ(column(name, "Priority").toInt(), kind.priority) << kind.word;
        EXPECT_EQ(column(name, "ParentName"), "imDataBox1") << kind.word;
        EXPECT_THAT(selected(), ElementsAre(name)) << kind.word;
    }

    const qint64 rows = imDB::imTempTables->SelectValue("SELECT COUNT(*) FROM screen_fields").IntegerValue();
    EXPECT_FALSE(drop("imNothing"));
    imScreenEditor::state().mHistoryPending = true;
    EXPECT_FALSE(drop("imTextField"));
    imScreenEditor::state().mHistoryPending = false;
    EXPECT_EQ(imDB::imTempTables->SelectValue("SELECT COUNT(*) FROM screen_fields").IntegerValue(), rows);
}

TEST_F(LayoutEditing, ContainersNestOnlyAsTheyMay)
{
    const QPoint spot = support::bareLayoutSpot() - QPoint(350, 250);
    const auto box = dropNew("imGroupBox", onScreen(spot));
    ASSERT_TRUE(box);
    DesktopControl& group = box->obj->control();
    const QPoint inside(30, 40);

    const auto member = dropNew("imCheckBox", Spot(Ref<DesktopControl>(refTo(&group)), inside));
    ASSERT_TRUE(member);
    EXPECT_EQ(member->ParentName, box->ScreenFieldName);
    EXPECT_EQ(column(member->ScreenFieldName, "DBFieldType"), "boolean");
    EXPECT_EQ(inWindow(member->ScreenFieldName), group.originInWindow() + inside + QPoint(0, 20));

    // A combo box is as high as this system draws one.
    const auto combo = dropNew("imComboBox", Spot(Ref<DesktopControl>(refTo(&group)), inside + QPoint(0, 60)));
    ASSERT_TRUE(combo);
    EXPECT_EQ(column(combo->ScreenFieldName, "Height"), "20");
    EXPECT_EQ(column(combo->ScreenFieldName, "AutoComplete"), "1");

    EXPECT_FALSE(dropNew("imGroupBox", Spot(Ref<DesktopControl>(refTo(&group)), inside)));
    EXPECT_FALSE(dropNew("imPanelBox", Spot(Ref<DesktopControl>(refTo(&group)), inside)));
}

TEST_F(LayoutEditing, ANewPanelBoxHasThreePagesAndTakesFieldsOnThePageShown)
{
    const QPoint spot = support::bareLayoutSpot() - QPoint(350, 250);
    const auto made = dropNew("imPanelBox", onScreen(spot));
    ASSERT_TRUE(made);
    const QString name = made->ScreenFieldName;
    EXPECT_TRUE(name.startsWith("imPanelBox"));
    const auto box = made->obj.lock().as<imPanelBox>();
    EXPECT_EQ(box->TabNames(), "  PAGE 1  *PAGE 2*PAGE 3");
    // It stands at its stored place, its overlay exactly 7 around it.
    EXPECT_EQ(box->originInWindow(), storedPlace(name));
    const auto cover = made->ov.lock();
    EXPECT_EQ(QRect(cover->originInWindow(), cover->Bounds().size()),
              QRect(box->originInWindow(), box->Bounds().size()).adjusted(-7, -7, 7, 7));

    box->SetPanelTab(1);
    settle();
    const auto onPage = dropNew("imTextField", Spot(Ref<DesktopControl>(box->PagePanel1), {20, 30}));
    ASSERT_TRUE(onPage);
    EXPECT_EQ(onPage->ParentName, name);
    EXPECT_EQ(column(onPage->ScreenFieldName, "PagePanelIdx"), "1");
    EXPECT_EQ(storedPlace(onPage->ScreenFieldName), inWindow(onPage->ScreenFieldName));
    EXPECT_FALSE(dropNew("imPanelBox", Spot(Ref<DesktopControl>(box->PagePanel1), {20, 30})));

    // Dropped on the tabs, a field goes on the page shown, where it can be seen.
    const auto onTabs = dropNew("imCheckBox", Spot(Ref<DesktopControl>(box->imTabBar1), {150, 5}));
    ASSERT_TRUE(onTabs);
    EXPECT_EQ(column(onTabs->ScreenFieldName, "PagePanelIdx"), "1");
    EXPECT_GE(inWindow(onTabs->ScreenFieldName).y(), box->PagePanel1->originInWindow().y());
}

TEST_F(LayoutEditing, ArrowKeysMoveASelectedPanelBoxWithItsOverlay)
{
    const QPoint spot = support::bareLayoutSpot() - QPoint(350, 250);
    const auto made = dropNew("imPanelBox", onScreen(spot));
    ASSERT_TRUE(made);
    const QString name = made->ScreenFieldName;
    const auto box = made->obj.lock().as<imPanelBox>();
    const QPoint at = box->originInWindow();
    const int x = column(name, "X").toInt();
    press(Qt::Key_Right);
    press(Qt::Key_Down, Qt::ShiftModifier);
    settleHistory();
    EXPECT_EQ(box->originInWindow(), at + QPoint(1, 10));
    EXPECT_EQ(column(name, "X").toInt(), x + 1);
    EXPECT_EQ(storedPlace(name), box->originInWindow());
    const auto cover = made->ov.lock();
    EXPECT_EQ(cover->originInWindow(), box->originInWindow() - QPoint(7, 7));
}

// A deleted panel box leaves nothing of its name behind, so that a new one of that name takes fields.
TEST_F(LayoutEditing, ADeletedPanelBoxMakesWayForANewOne)
{
    const QPoint spot = support::bareLayoutSpot() - QPoint(350, 250);
    const auto first = dropNew("imPanelBox", onScreen(spot));
    ASSERT_TRUE(first);
    const QString name = first->ScreenFieldName;
    press(Qt::Key_Delete);
    settleHistory();
    EXPECT_EQ(rowsNamed(name), 0);
    EXPECT_FALSE(window().find(name));

    const auto second = dropNew("imPanelBox", onScreen(spot));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->ScreenFieldName, name);
    const auto box = second->obj.lock().as<imPanelBox>();
    EXPECT_TRUE(dropNew("imLabel", Spot(Ref<DesktopControl>(box->PagePanel1), {20, 30})));
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(LayoutEditing, AMoveThatFailsHalfWayLeavesTheLayoutAndTheScreenAsTheyWere)
{
    const QPoint spot = support::bareLayoutSpot() - QPoint(300, 200);
    const auto box = dropNew("imGroupBox", onScreen(spot));
    ASSERT_TRUE(box);
    const QRect frame(inWindow(box->ScreenFieldName), box->obj->control().Bounds().size());
    clickField(kDate);
    const QByteArray before = imScreenEditor::imHistorySnapshot();
    const QPoint at = inWindow(kDate);
    const auto cover = overlay(kDate);
    const QPoint grip(cover->Width() / 2, cover->Height() / 2);
    {
        FailingStatement failure(*imDB::imTempTables, 1, "RELEASE SAVEPOINT im_layout_drop");
        drag(cover, grip, grip + frame.topLeft() + QPoint(20, 20) - at);
        settleHistory();
        EXPECT_TRUE(failure.happened());
    }
    EXPECT_THAT(messages(), ElementsAre("The field could not be moved. Its placement is unchanged."));
    EXPECT_EQ(imScreenEditor::imHistorySnapshot(), before);
    EXPECT_EQ(inWindow(kDate), at);
    EXPECT_EQ(control(kDate).Parent(), dataBox().PagePanelTop);
    EXPECT_TRUE(imScreenEditor::imHistoryCanSave());
}

TEST_F(LayoutEditing, AHandleResizesAFieldWithinItsGroupBoxAndNeverBelowOnePoint)
{
    const QPoint spot = support::bareLayoutSpot() - QPoint(350, 250);
    const auto box = dropNew("imGroupBox", onScreen(spot));
    ASSERT_TRUE(box);
    DesktopControl& group = box->obj->control();
    const auto member = dropNew("imTextField", Spot(Ref<DesktopControl>(refTo(&group)), {20, 20}));
    ASSERT_TRUE(member);
    const QString name = member->ScreenFieldName;
    // The group box's overlay hands the click to the field inside, whose own release makes it draggable.
    clickField(name);
    clickField(name);
    const auto cover = overlay(name);
    // The bottom right handle, far beyond the group box.
    const QPoint handle(cover->Width() - 4, cover->Height() - 4);
    drag(cover, handle, handle + QPoint(600, 600));
    settleHistory();
    const QRect inner = QRect(group.originInWindow(), group.Bounds().size()).adjusted(3, 3, -3, -3);
    const QRect frame(inWindow(name), control(name).Bounds().size());
    EXPECT_EQ(frame.right(), inner.right());
    EXPECT_EQ(frame.bottom(), inner.bottom());
    EXPECT_EQ(column(name, "Width").toInt(), frame.width());
    EXPECT_EQ(column(name, "Height").toInt(), frame.height());

    // The left edge dragged past the right one leaves a field of one point.
    clickField(kDate);
    const auto date = overlay(kDate);
    const int right = inWindow(kDate).x() + control(kDate).Width();
    const QPoint left(3, date->Height() / 2);
    drag(date, left, left + QPoint(date->Width() + 50, 0));
    settleHistory();
    EXPECT_EQ(control(kDate).Width(), 1);
    EXPECT_EQ(column(kDate, "Width"), "1");
    EXPECT_EQ(inWindow(kDate).x() + 1, right);
}

TEST_F(LayoutEditing, AGroupBoxThatHoldsFieldsIsNotDeleted)
{
    const QPoint spot = support::bareLayoutSpot() - QPoint(350, 250);
    const auto box = dropNew("imGroupBox", onScreen(spot));
    ASSERT_TRUE(box);
    ASSERT_TRUE(dropNew("imLabel", Spot(Ref<DesktopControl>(refTo(&box->obj->control())), {20, 20})));
    const QString name = box->ScreenFieldName;
    // A plain rubber band deselects all and lets clicks select group boxes again.
    const QPoint bare = support::bareLayoutSpot() - dataBox().originInWindow();
    drag(window().imDataBox1, bare, bare - QPoint(5, 5));
    const auto cover = overlay(name);
    click(cover, {cover->Width() - 14, cover->Height() - 14});
    ASSERT_THAT(selected(), ElementsAre(name));
    press(Qt::Key_Delete);
    settleHistory();
    EXPECT_TRUE(field(name));
    EXPECT_THAT(messages(), ElementsAre(HasSubstr(name.toStdString() + " : GroupBox is not empty!")));
}

// A field whose row cannot be stored still appears, and the history, which no longer matches, refuses to save.
TEST_F(LayoutEditing, ANewFieldWhoseRowCannotBeStoredBreaksTheHistory)
{
    const QPoint spot = support::bareLayoutSpot() - QPoint(250, 30);
    Ref<imUI::imField> made;
    {
        FailingStatement failure(*imDB::imTempTables, 1, "INSERT");
        made = dropNew("imTextField", onScreen(spot));
        EXPECT_TRUE(failure.happened());
    }
    ASSERT_TRUE(made);
    EXPECT_EQ(rowsNamed(made->ScreenFieldName), 0);
    EXPECT_FALSE(imScreenEditor::imHistoryCanSave());
}

// Without a mouse: Tab goes from the screen to the toolbox, the arrows choose a control type, Return or Space adds its
// field where the keyboard works, and the new field has the keyboard for the arrows to place it.
TEST_F(LayoutEditing, TheKeyboardAddsFieldsFromTheToolbox)
{
    const DesktopListBox& toolbox = *window().imTreeViewBox1->imListboxImControls;
    const auto chosen = [&] { return toolbox.RowTagAt(toolbox.SelectedRowIndex()).toString(); };
    press(Qt::Key_Tab);
    ASSERT_TRUE(toolbox.HasFocus());
    EXPECT_EQ(chosen(), "imPanelBox");
    std::vector<QString> passed;
    for (int step = 0; step < 4; ++step) {
        press(Qt::Key_Down);
        passed.push_back(chosen());
    }
    // Headings and spacers are passed over.
    EXPECT_THAT(passed, ElementsAre("imGroupBox", "imRoundRectangle", "imLabel", "imTextField"));

    press(Qt::Key_Return);
    settleHistory();
    ASSERT_EQ(selected().size(), 1u);
    const QString first = selected().front();
    EXPECT_TRUE(first.startsWith("imTF_inf_Field"));
    EXPECT_EQ(rowsNamed(first), 1);
    EXPECT_EQ(column(first, "ParentName"), "imDataBox1");
    EXPECT_TRUE(overlay(first)->HasFocus());
    // With nothing selected it goes below the fields of the page, in view.
    for (const QString& other : {kSubject, kDate, kText})
        EXPECT_GT(inWindow(first).y(), inWindow(other).y() + control(other).Height()) << other.toStdString();
    EXPECT_TRUE(imScreenEditor::imLayoutViewport("WindowMain").contains(inWindow(first)));
    const QPoint placed = inWindow(first);
    press(Qt::Key_Right);
    EXPECT_EQ(inWindow(first), placed + QPoint(1, 0));
    EXPECT_EQ(storedPlace(first), inWindow(first));

    // The next one goes just below the selected field, in its container.
    press(Qt::Key_Tab);
    press(Qt::Key_Up);
    press(Qt::Key_Space);
    settleHistory();
    ASSERT_EQ(selected().size(), 1u);
    const QString label = selected().front();
    EXPECT_TRUE(label.startsWith("imST_inf_Field"));
    EXPECT_EQ(inWindow(label), inWindow(first) + QPoint(0, control(first).Height() + 8));
    EXPECT_EQ(storedPlace(label), inWindow(label));

    // Tab goes round the screen, the toolbox and the property list, Shift+Tab the other way, and Escape back to the
    // screen, to the field selected.
    const DesktopListBox& properties = *window().imTreeViewBox2->imSettingsListbox1;
    ASSERT_GT(properties.RowCount(), 0);
    const std::vector<std::pair<Qt::KeyboardModifiers, const DesktopControl*>> ring = {
        {Qt::NoModifier, &toolbox},       {Qt::NoModifier, &properties}, {Qt::NoModifier, overlay(label).get()},
        {Qt::ShiftModifier, &properties}, {Qt::ShiftModifier, &toolbox}, {Qt::ShiftModifier, overlay(label).get()}};
    for (const auto& [modifiers, next] : ring) {
        press(Qt::Key_Tab, modifiers);
        EXPECT_TRUE(next->HasFocus()) << next->Name().toStdString();
    }
    EXPECT_GE(properties.SelectedRowIndex(), 0);
    for (const DesktopControl* from : std::initializer_list<const DesktopControl*>{&toolbox, &properties}) {
        while (!from->HasFocus())
            press(Qt::Key_Tab);
        press(Qt::Key_Escape);
        EXPECT_TRUE(overlay(label)->HasFocus()) << from->Name().toStdString();
    }
    // Each new field is one step of the history. The keys that were on the field taken back go to the screen's first.
    undo();
    EXPECT_EQ(rowsNamed(label), 0);
    EXPECT_EQ(rowsNamed(first), 1);
    const auto focused = window().Focus().as<LayoutOverlay>();
    ASSERT_TRUE(focused) << (window().Focus() ? window().Focus()->Name().toStdString() : "nothing has the keys");
    EXPECT_TRUE(focused->fld && focused->Visible());
}

// A selected group box takes the new field, but a group box goes on the screen: containers nest only as they may.
TEST_F(LayoutEditing, TheKeyboardAddsIntoTheSelectedGroupBoxWhatItTakes)
{
    addByKeys("imGroupBox");
    ASSERT_EQ(selected().size(), 1u);
    const QString box = selected().front();
    EXPECT_TRUE(box.startsWith("imGB_inf_Field"));

    addByKeys("imTextField");
    ASSERT_EQ(selected().size(), 1u);
    const QString inside = selected().front();
    EXPECT_EQ(column(inside, "ParentName"), box);
    EXPECT_EQ(control(inside).Parent().get(), &control(box));
    EXPECT_EQ(storedPlace(inside), inWindow(inside));

    // The text field inside is selected now; a group box does not go into its group box.
    addByKeys("imGroupBox");
    ASSERT_EQ(selected().size(), 1u);
    EXPECT_EQ(column(selected().front(), "ParentName"), "imDataBox1");
}

// A page whose text reaches below what can be seen, so that no field fits below its fields.
class CrowdedPageEditing : public LayoutEditing {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        execute("UPDATE im_screen_fields SET Height = 3000 WHERE ScreenFieldName = ?", {kText});
        restart();
        clickTab(dataBox(), imModul::info);
        support::enterLayoutMode();
    }
};

// Where the page has no room below its fields, a field added by the keyboard goes where it is seen and covers no other
// field, where it went to the top left of the view, over the fields there.
TEST_F(CrowdedPageEditing, TheKeyboardPutsANewFieldWhereItIsSeenAndFree)
{
    const QRect seen = imScreenEditor::imLayoutViewport("WindowMain");
    ASSERT_GT(inWindow(kText).y() + control(kText).Height(), seen.bottom());
    std::vector<QString> fields = {kSubject, kDate, kText};
    for (const QString type : {"imTextField", "imListbox", "imTextField"}) {
        SCOPED_TRACE(type.toStdString());
        ASSERT_NO_FATAL_FAILURE(addByKeys(type));
        ASSERT_EQ(selected().size(), 1u);
        const QString made = selected().front();
        const QRect stands(inWindow(made), QSize(control(made).Width(), control(made).Height()));
        EXPECT_TRUE(seen.contains(stands)) << made.toStdString();
        for (const QString& other : fields) {
            const QRect covered(inWindow(other), QSize(control(other).Width(), control(other).Height()));
            EXPECT_FALSE(stands.intersects(covered)) << made.toStdString() << " over " << other.toStdString();
        }
        EXPECT_EQ(storedPlace(made), stands.topLeft());
        fields.push_back(made);
        // The next has nothing selected to stand below.
        imScreenEditor::DoClearOtherSelectedOverlays({});
    }
}

// A tab panel offers no place to drop into, yet a field on one of its tabs moves within it.
class TabPanelEditing : public LayoutEditing {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        const QString insert = "INSERT INTO im_screen_fields (GUID, WindowName, Modul, ScreenFieldName, ControlType, "
                               "ParentName, PagePanelIdx, X, Y, Width, Height, Visible, Priority, FieldNames) VALUES "
                               "(?, 'WindowMain', 'info', ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, 'One*Two')";
        execute(insert, {"tabs-1", "imTP_inf_Tabs", "tabpanel", "imDataBox1", 5, 700, 60, 300, 200, 1});
        execute(insert, {"tabs-2", kOnTab, "text", "imTP_inf_Tabs", 0, 900, 150, 120, 22, 2});
        restart();
        clickTab(dataBox(), imModul::info);
        support::enterLayoutMode();
    }

    static constexpr char kOnTab[] = "imTF_inf_OnTab";
};

// A tab panel's sheet names it and places it, and ends after its size: no display, behaviour or protection rows.
TEST_F(TabPanelEditing, ItsSheetHoldsOnlyItsNameAndPlace)
{
    const auto tabs = window().find("imTP_inf_Tabs");
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(imScreenEditor::imFillLayoutProperties(*tabs));
    const imSettingsListbox& list = *window().imTreeViewBox2->imSettingsListbox1;
    std::vector<std::pair<std::string, imSettingsRowTag::ListBoxRowType>> rows;
    for (int index = 0; index < list.RowCount(); ++index)
        if (const auto tag = list.tagAt(index))
            rows.emplace_back(tag->rName.toStdString(), tag->rType);
    using enum imSettingsRowTag::ListBoxRowType;
    EXPECT_THAT(rows, ElementsAre(std::pair("TabPanel", Heading), std::pair("Name", Text), std::pair("Prefix", Locked),
                                  std::pair("Creation order", Locked), std::pair("Control type", Locked),
                                  std::pair("Parent", Locked), std::pair("GUID", Locked),
                                  std::pair("Position", Heading), std::pair("Left", Number), std::pair("Top", Number),
                                  std::pair("Height", Number), std::pair("Width", Number)));
    EXPECT_EQ(list.CurrentImName, "imTP_inf_Tabs");
}

TEST_F(TabPanelEditing, AFieldOnATabMovesWithinTheTabPanel)
{
    const DesktopControl& tabs = control("imTP_inf_Tabs");
    const QRect frame(tabs.originInWindow(), tabs.Bounds().size());
    ASSERT_TRUE(frame.contains(QRect(inWindow(kOnTab), control(kOnTab).Bounds().size())));
    // Option lets the band reach the fields inside containers.
    const QPoint from = frame.bottomRight() + QPoint(20, 20) - dataBox().originInWindow();
    const QPoint to = frame.topLeft() - QPoint(2, 2) - dataBox().originInWindow();
    mouseDown(window().imDataBox1, from);
    keyDown(Qt::Key_Alt);
    mouseMove(window().imDataBox1, to, Qt::AltModifier);
    mouseUp(window().imDataBox1, to, Qt::LeftButton, Qt::AltModifier);
    keyUp(Qt::Key_Alt);
    ASSERT_THAT(selected(), ElementsAre(kOnTab));
    overlay(kOnTab)->SetFocus();

    for (int i = 0; i < 30; ++i)
        press(Qt::Key_Up, Qt::ShiftModifier);
    settleHistory();
    EXPECT_EQ(overlay(kOnTab)->originInWindow().y(), frame.top());
    EXPECT_EQ(storedPlace(kOnTab), inWindow(kOnTab));
}

// A new group box is taller than the page of a new panel box, and here stands beyond its right and bottom edges: a
// small drag or a press moves it by what it says, toward the page, and never throws it into the page's corner.
TEST_F(LayoutEditing, AGroupBoxLargerThanItsPageMovesOnlyByTheKeyPressed)
{
    const auto panel = dropNew("imPanelBox", onScreen(support::bareLayoutSpot() - QPoint(350, 250)));
    ASSERT_TRUE(panel);
    const auto pages = panel->obj.lock().as<imPanelBox>();
    pages->SetPanelTab(1);
    settle();
    const auto made = dropNew("imGroupBox", Spot(Ref<DesktopControl>(pages->PagePanel1), {20, 30}));
    ASSERT_TRUE(made);
    const QString box = made->ScreenFieldName;
    ASSERT_EQ(made->PanelIndex, 1);
    ASSERT_TRUE(made->UpdateScreenFields("X", "40", true));
    ASSERT_TRUE(made->UpdateScreenFields("Y", "60", true));
    settleHistory();
    ASSERT_GT(control(box).Height(), pages->PagePanel1->Height());
    const QPoint placed = inWindow(box);
    const auto where = [&] { return QPoint(column(box, "X").toInt(), column(box, "Y").toInt()); };

    // The press that selects it does not move it, and neither does the drag that follows.
    clickField(box);
    const auto cover = overlay(box);
    const QPoint grip(cover->Width() / 2, cover->Height() / 2);
    drag(cover, grip, grip - QPoint(4, 3));
    settleHistory();
    EXPECT_EQ(where(), QPoint(40, 60));
    EXPECT_EQ(inWindow(box), placed);

    clickField(box);
    ASSERT_THAT(selected(), ElementsAre(box));
    const std::tuple<Qt::Key, QPoint, QPoint> presses[] = {
        {Qt::Key_Left, {39, 60}, {-1, 0}},
        {Qt::Key_Up, {39, 59}, {-1, -1}},
        // Beyond the right and bottom edges already: these keys leave it where it is.
        {Qt::Key_Right, {39, 59}, {-1, -1}},
        {Qt::Key_Down, {39, 59}, {-1, -1}},
    };
    for (const auto& [key, stored, moved] : presses) {
        SCOPED_TRACE(key);
        press(key);
        settleHistory();
        EXPECT_EQ(where(), stored);
        EXPECT_EQ(inWindow(box), placed + moved);
        EXPECT_EQ(storedPlace(box), inWindow(box));
    }
    EXPECT_EQ(column(box, "PagePanelIdx"), "1");
}

// A new field for the addresses: from the toolbox onto the second page of their panel box, saved, and from then on
// part of the screen and of the table.
class NewFieldJourney : public LayoutEditing {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        clickTab(dataBox(), imModul::address);
    }

    static Ref<imPanelBox> pages() { return window().find<imPanelBox>("imPanelBox_adr_Pages"); }
    static void showSecondPage()
    {
        const auto& tabs = pages()->imTabBar1;
        tabs->imSetPage(1);
        settle();
    }
};

TEST_F(NewFieldJourney, ADietFieldOnTheSecondPageKeepsItsValueAcrossRestarts)
{
    choose("AdminModifyScreenLayoutEdit");
    settleHistory();
    showSecondPage();
    const auto& page = pages()->PagePanel1;
    const auto made = dropNew("imTextField", Spot(Ref<DesktopControl>(page), {30, page->Height() / 2}));
    ASSERT_TRUE(made);
    const QString name = made->ScreenFieldName;
    // On that page, directly or in one of its group boxes.
    EXPECT_TRUE(imScreenEditor::imLayoutDescendant(made, "imPanelBox_adr_Pages"));
    EXPECT_EQ(made->PanelIndex, 1);
    // What the property list will write when the user names the column.
    ASSERT_TRUE(made->UpdateScreenFields("DBFieldName", "Diet", true));
    settleHistory();
    choose("AdminModifyScreenLayoutSave");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("will restart")));
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
    restart();
    EXPECT_EQ(value("SELECT PagePanelIdx FROM im_screen_fields WHERE ScreenFieldName = ?", {name}).IntegerValue(), 1);

    clickTab(dataBox(), imModul::address);
    command(Qt::Key_I);
    type("imTF_adr_LastName", "Zaugg");
    showSecondPage();
    type(name, "vegetarian");
    command(Qt::Key_S);
    EXPECT_EQ(value("SELECT Diet FROM im_addresses WHERE LastName = 'Zaugg'").StringValue(), "vegetarian");

    restart();
    search("Zaugg");
    open("Zaugg");
    showSecondPage();
    EXPECT_EQ(find<imTextField>(name)->Text(), "vegetarian");
}

} // namespace
