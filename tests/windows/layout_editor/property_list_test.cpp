// The property list of layout mode, driven by mouse and keyboard through the main window: each kind of row, the name
// rules, the dialogs of its "…" buttons, and that a press is one step of the layout history. The rows are those a
// sheet would add for fields of the info screen; the layout memory tells what was stored.
#include "controls/containers/panel_box.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/field_control.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/state/edit_state.h"
#include "core/db/session/session.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text/text_controls.h"
#include "support/driver_lists.h"
#include "support/failing_statement.h"
#include "support/layout_editing.h"
#include "support/main_window_user.h"
#include "windows/layout_editor/inspector/list_field_dialogs.h"
#include "windows/layout_editor/inspector/name_rules.h"
#include "windows/layout_editor/inspector/settings_listbox.h"
#include "windows/layout_editor/inspector/value_dialogs.h"
#include "windows/shell/boxes/tree_box.h"

#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using Kind = imSettingsRowTag::ListBoxRowType;

namespace {

const QString kSubject = QStringLiteral("imTF_inf_Subject");
const QString kKind = QStringLiteral("imCO_inf_InfoKind");
const QString kFiles = QStringLiteral("imFB_inf_Attachments");

class PropertyList : public MainWindowUser {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        clickTab(dataBox(), imModul::info);
        support::enterLayoutMode();
        ASSERT_TRUE(properties().Visible());
        properties().RemoveAllRows();
    }

    void TearDown() override
    {
        support::leaveLayoutMode();
        MainWindowUser::TearDown();
    }

    static imSettingsListbox& properties() { return *window().imTreeViewBox2->imSettingsListbox1; }
    static Target list() { return Target(Ref<DesktopControl>(refTo(&properties()))); }
    static Ref<imUI::imField> field(const QString& name) { return window().find(name)->FldProperties; }
    static QString stored(const QString& name, const QString& column)
    {
        return imDB::imTempTables
            ->SelectValue("SELECT " + column + " FROM screen_fields WHERE ScreenFieldName = ?", {name})
            .StringValue();
    }
    static QString cell(int row) { return properties().CellTextAt(row, 1); }

    // A row as a sheet adds it, under a heading; answers its index.
    static int add(const QString& name, const QString& caption, Kind kind, const QString& column, const QString& value,
                   const QStringList& choices = {})
    {
        if (properties().RowCount() == 0)
            properties().addHeading("TextField");
        const auto tag = properties().addProperty(caption, value, kind, column, field(name));
        tag->rPopUp = choices;
        return properties().LastAddedRowIndex();
    }

    // Types into the value cell of a row as a user does: a click opens its editor.
    void typeInto(int row, const QString& text)
    {
        lists::clickCell(list(), row, 1);
        ASSERT_TRUE(properties().isEditing());
        press(Qt::Key_A, Qt::ControlModifier);
        type(text);
        support::settleLayoutEditor();
    }

    static void undo()
    {
        command(Qt::Key_Z);
        support::settleLayoutEditor();
    }
};

TEST_F(PropertyList, ATextRowStoresWhatIsTypedAsOneUndoStep)
{
    const int row = add(kSubject, "Caption", Kind::Text, "Caption", "Subject");
    typeInto(row, "Topic\n");
    EXPECT_EQ(stored(kSubject, "Caption"), "Topic");
    EXPECT_EQ(properties().tagAt(row)->rValue, "Topic");
    EXPECT_TRUE(properties().tagAt(row)->SettingsChanged);

    // Escape gives the cell back its text, and nothing is stored.
    typeInto(row, "Thema");
    press(Qt::Key_Escape);
    support::settleLayoutEditor();
    EXPECT_EQ(cell(row), "Topic");
    EXPECT_EQ(stored(kSubject, "Caption"), "Topic");

    // A change of letter case alone is a change.
    typeInto(row, "TOPIC\n");
    EXPECT_EQ(stored(kSubject, "Caption"), "TOPIC");

    undo();
    EXPECT_EQ(stored(kSubject, "Caption"), "Topic");
    undo();
    EXPECT_EQ(stored(kSubject, "Caption"), "Subject");
}

// At a scale that is not whole, as 1.5, every other line of the selected row's ground ends in the middle of a pixel:
// smoothed, the white behind showed through as pale stripes across the row.
TEST_F(PropertyList, TheSelectedRowShowsNoStripesAtAFractionalScale)
{
    const int row = add(kSubject, "Caption", Kind::Text, "Caption", "Subject");
    properties().SetSelectedRowIndex(row);
    const auto down = lists::paintedDown(list(), row, 0, 1.5);
    ASSERT_GT(down.size(), 20u);
    // The last line may be the grid's.
    for (size_t y = 0; y + 2 < down.size(); ++y)
        EXPECT_LE(down[y].red(), 80) << "at " << y;
}

TEST_F(PropertyList, ByTheKeyboardReturnEditsTheSelectedRowAndTabTheNextOne)
{
    const int caption = add(kSubject, "Caption", Kind::Text, "Caption", "Subject");
    add(kSubject, "Visible", Kind::CheckBox, "Visible", "1");
    const int width = add(kSubject, "Width", Kind::Number, "Width", stored(kSubject, "Width"));
    const int help = add(kSubject, "Help Tag", Kind::LongText, "HelpTag", "");
    lists::clickCell(list(), caption, 0);
    press(Qt::Key_Return);
    ASSERT_TRUE(properties().isEditing());
    press(Qt::Key_A, Qt::ControlModifier);
    type("Topic\t");
    support::settleLayoutEditor();
    EXPECT_EQ(stored(kSubject, "Caption"), "Topic");
    ASSERT_TRUE(properties().isEditing());
    type("222\t");
    support::settleLayoutEditor();
    EXPECT_EQ(stored(kSubject, "Width"), "222");
    EXPECT_EQ(window().find(kSubject)->control().Width(), 222);
    EXPECT_EQ(cell(width), "222");
    ASSERT_TRUE(properties().isEditing());
    press(Qt::Key_Escape);

    // Alt and Return press the "…" button.
    properties().SetSelectedRowIndex(help);
    answerWindow([] {
        type("TextAreaValue", "A hint");
        click("OK");
    });
    press(Qt::Key_Return, Qt::AltModifier);
    support::settleLayoutEditor();
    EXPECT_EQ(stored(kSubject, "HelpTag"), "A hint");
}

// A click on a row's caption opens no editor; what is then typed is the row's new value, not a search for another row
// by its caption, which would give the next Return to that row.
TEST_F(PropertyList, TypingOnASelectedRowEditsItsValue)
{
    const int caption = add(kSubject, "Caption", Kind::Text, "Caption", "Subject");
    const int visible = add(kSubject, "Visible", Kind::CheckBox, "Visible", "1");
    const int left = add(kSubject, "Left", Kind::Number, "X", stored(kSubject, "X"));
    const QString x = stored(kSubject, "X");
    lists::clickCell(list(), caption, 0);
    ASSERT_FALSE(properties().isEditing());
    type("Lesson\n");
    support::settleLayoutEditor();
    EXPECT_EQ(stored(kSubject, "Caption"), "Lesson");
    EXPECT_EQ(cell(caption), "Lesson");
    EXPECT_EQ(stored(kSubject, "X"), x);
    EXPECT_FALSE(properties().isEditing());

    // A row with no value to type, such as a check box, still finds a row by what is typed.
    lists::clickCell(list(), visible, 0);
    type("L");
    EXPECT_EQ(properties().SelectedRowIndex(), left);
    EXPECT_FALSE(properties().isEditing());
    EXPECT_EQ(stored(kSubject, "X"), x);
}

// What a user types into the name cells, and what is stored.
TEST_F(PropertyList, NamesAreCleanedAndRefusedWithTheReason)
{
    const QString column = field(kSubject)->DBFieldName;
    const QString other = field(kKind)->DBFieldName;
    struct Case {
        QString typed;
        QString stored;  // empty: refused
        QString message; // a part of it
    };
    const Case cases[] = {
        {"Post Code!", "PostCode", ""},
        {"Street_2", "Street_2", ""},
        {"select", "", "reserved word"},
        {"1stName", "", "begin with a letter"},
        {"\b", "", "cannot be empty"},
        {QString(200, u'a'), "", "at most 64"},
        {other.toLower(), "", "already exists"},
        // The program keys the lists' orders in columns of this prefix, which would overwrite what the field holds.
        {"order_LastName", "", "begin with \"order_\""},
        {"ORDER_Kept", "", "begin with \"order_\""},
        {"orders", "orders", ""},
    };
    const int row = add(kSubject, "Fieldname", Kind::Text, "DBFieldName", column);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.typed.toStdString());
        const QString before = stored(kSubject, "DBFieldName");
        typeInto(row, each.typed + "\n");
        if (each.stored.isEmpty()) {
            EXPECT_THAT(messages(), ElementsAre(HasSubstr(each.message.toStdString())));
            EXPECT_EQ(stored(kSubject, "DBFieldName"), before);
            EXPECT_EQ(cell(row), before);
        } else {
            EXPECT_THAT(messages(), IsEmpty());
            EXPECT_EQ(stored(kSubject, "DBFieldName"), each.stored);
            EXPECT_EQ(cell(row), each.stored);
        }
    }
    // The key filter lets no character in that could not stand in a name.
    typeInto(row, "a:b;c-d e\n");
    EXPECT_EQ(stored(kSubject, "DBFieldName"), "abcde");
    // Nothing typed is not named before the reason, where the message began with a bare colon.
    typeInto(row, "\b\n");
    EXPECT_THAT(messages(), ElementsAre("A name cannot be empty."));
}

// Home and End move in a name as in any text: what is typed then goes to its start or its end, where the keys were
// swallowed and the next letter replaced the whole name that the editor opens selected.
TEST_F(PropertyList, HomeAndEndMoveInANameCell)
{
    const QString column = field(kSubject)->DBFieldName;
    const int row = add(kSubject, "Fieldname", Kind::Text, "DBFieldName", column);
    lists::clickCell(list(), row, 1);
    ASSERT_TRUE(properties().isEditing());
    press(Qt::Key_End);
    type("2");
    press(Qt::Key_Home);
    type("My\n");
    support::settleLayoutEditor();
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(stored(kSubject, "DBFieldName"), "My" + column + "2");
    EXPECT_EQ(cell(row), "My" + column + "2");
}

// While a field's column name is typed it is drawn red as soon as it would be refused, by the same rules as on leaving.
TEST_F(PropertyList, AFieldColumnNameIsMarkedWhileTypedByTheRulesThatRefuseIt)
{
    const int row = add(kSubject, "Fieldname", Kind::Text, "DBFieldName", field(kSubject)->DBFieldName);
    for (const auto& [typed, accepted] : {std::pair{"order_LastName", false}, {"select", false}, {"orders", true}}) {
        SCOPED_TRACE(typed);
        lists::clickCell(list(), row, 1);
        ASSERT_TRUE(properties().isEditing());
        press(Qt::Key_A, Qt::ControlModifier);
        type(typed);
        EXPECT_EQ(properties().IsUniqueDatabaseFieldName, accepted);
        press(Qt::Key_Escape);
        support::settleLayoutEditor();
    }
}

TEST_F(PropertyList, AScreenFieldNameKeepsItsPrefixAndMustBeFreeIgnoringCase)
{
    const int row = add(kSubject, "Name", Kind::Text, "ScreenFieldName", "Subject");
    // imTF_inf_LastEditedBy is taken.
    typeInto(row, "lasteditedby\n");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("lasteditedby : fieldname already exists")));
    EXPECT_EQ(cell(row), "Subject");
    EXPECT_EQ(stored(kSubject, "Caption"), "Subject");

    // Under the prefix of a text field the combo box's name is free.
    typeInto(row, "InfoKind\n");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(stored("imTF_inf_InfoKind", "Caption"), "Subject");
    EXPECT_EQ(properties().CurrentImName, "imTF_inf_InfoKind");
    // The field has the new name; its control, which holds no fields, keeps the one it was made with.
    const auto control = window().find(kSubject);
    ASSERT_TRUE(control && control->FldProperties);
    EXPECT_EQ(control->FldProperties->ScreenFieldName, "imTF_inf_InfoKind");
}

// Each name that another field has is refused in the words of its kind, and the dialogs say their own texts.
TEST_F(PropertyList, TheRefusalsAndTheDialogsSayTheirOwnTexts)
{
    const auto kind = field(kKind);
    struct Refusal {
        QString caption, column, value, typed;
        std::string message;
    };
    const Refusal refusals[] = {
        {"Name", "ScreenFieldName", "Subject", "lasteditedby",
         "lasteditedby : fieldname already exists\n\nPlease change to a unique name"},
        {"Fieldname", "DBFieldName", field(kSubject)->DBFieldName, kind->DBFieldName,
         kind->DBFieldName.toStdString() +
             " : Database fieldname already exists in table\n\nPlease change to a unique name"},
        {"Caption", "Caption", "Subject", kind->Caption,
         kind->Caption.toStdString() + " : caption already exists in modul info\n\nPlease change to a unique name"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.column.toStdString());
        properties().RemoveAllRows();
        const int row = add(kSubject, refusal.caption, Kind::Text, refusal.column, refusal.value);
        typeInto(row, refusal.typed + "\n");
        EXPECT_THAT(messages(), ElementsAre(refusal.message));
    }

    properties().RemoveAllRows();
    const int row = add(kSubject, "Protected System Field", Kind::SystemField, "SysRequired", "0");
    answer("Cancel");
    lists::clickCheckBox(list(), row, 1);
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("CAUTION: You can't go back to unprotected state!"),
                                              HasSubstr("If you save, this field can no longer be deleted,\nand you "
                                                        "will not be able to set it back to unprotected state."))));

    const auto tag = properties().tagAt(row);
    const auto edit = makeWindow<WindowEdit>(tag);
    const auto viewer = makeWindow<WindowColorViewer>(tag);
    const auto fields = makeWindow<WindowListFields>(tag);
    const auto columns = makeWindow<WindowListColumns>(tag);
    const std::pair<QString, QString> texts[] = {
        {edit->Title(), "Edit Value"},
        {viewer->Title(), "Color Viewer"},
        {viewer->PushButtonSelect->Caption(), "Select Color"},
        {viewer->Slider1->Tooltip(), "Set Transparency"},
        {viewer->Label1->Text(), "With transparency"},
        {fields->Title(), "Arrange List Columns"},
        {fields->imListbox1->Tooltip(), "Drag with mouse to rearrange the list. First column on top."},
        {columns->Title(), "Define Column Types"},
        {columns->imLB_ColumnTypes->Tooltip(), "Select a column and define settings."},
        {columns->LabelType->Text(), "Type"},
    };
    for (const auto& [shown, expected] : texts)
        EXPECT_EQ(shown, expected);
    // The assistive tools read the column's settings by the labels beside them, and the arrows by what they do.
    const std::pair<QString, QString> names[] = {
        {columns->pop_Type->accessibleName(), "Type"},
        {columns->pop_Alignment->accessibleName(), "Alignment"},
        {columns->tf_Offset->accessibleName(), "Alignment Offset"},
    };
    for (const auto& [name, expected] : names)
        EXPECT_EQ(name, expected);
    QStringList arrows;
    for (const auto* arrow : columns->UpDownArrowsOffset->widget()->findChildren<QToolButton*>())
        arrows << arrow->accessibleName();
    EXPECT_THAT(arrows, UnorderedElementsAre("Increase", "Decrease"));
    for (const auto& window : {Ref<DesktopWindow>(edit), Ref<DesktopWindow>(viewer), Ref<DesktopWindow>(fields),
                               Ref<DesktopWindow>(columns)})
        window->Close();
}

TEST_F(PropertyList, ANumberRowRefusesWhatIsNoNumberInRange)
{
    const QString width = stored(kSubject, "Width");
    const int row = add(kSubject, "Width", Kind::Number, "Width", width);
    for (const QString typed : {"abc", "-5", "99999"}) {
        typeInto(row, typed + "\n");
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("A whole number from 0 to 32000")));
        EXPECT_EQ(stored(kSubject, "Width"), width);
        EXPECT_EQ(cell(row), width);
    }
    // A number written with a sign or leading zeros shows, and is kept, as the field stores it.
    typeInto(row, "+050\n");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(stored(kSubject, "Width"), "50");
    EXPECT_EQ(cell(row), "50");
    EXPECT_EQ(properties().tagAt(row)->rValue, "50");
}

// A field placed past the view from here gets the data box's scroll bars at once, and they reach it; placed back, the
// bars go again.
TEST_F(PropertyList, AFieldPlacedPastTheViewIsReachedByTheScrollBars)
{
    const struct {
        const char* column;
        Qt::Orientation bar;
    } cases[] = {{"X", Qt::Horizontal}, {"Y", Qt::Vertical}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.column);
        const QString before = stored(kSubject, each.column);
        const int row = add(kSubject, each.column, Kind::Number, each.column, before);
        ASSERT_FALSE(dataBox().visibleScrollBars() & each.bar);
        typeInto(row, "1300\n");
        ASSERT_EQ(stored(kSubject, each.column), "1300");
        EXPECT_TRUE(dataBox().visibleScrollBars() & each.bar);
        dataBox().imMouseWheel(each.bar == Qt::Horizontal ? 5000 : 0, each.bar == Qt::Vertical ? 5000 : 0);
        const QRect placed = window().find(kSubject)->control().Bounds();
        const QRect seen(dataBox().detailScrollOffset(), dataBox().detailViewport().size());
        EXPECT_GE(seen.right(), each.bar == Qt::Horizontal ? placed.right() : seen.right());
        EXPECT_GE(seen.bottom(), each.bar == Qt::Vertical ? placed.bottom() : seen.bottom());

        typeInto(row, before + "\n");
        EXPECT_FALSE(dataBox().visibleScrollBars() & each.bar);
        properties().RemoveAllRows();
    }
    EXPECT_THAT(messages(), IsEmpty());
}

// A place in a group box is checked against the box; a refused one leaves the row showing the place that is stored.
TEST_F(PropertyList, APlaceInAGroupBoxThatIsRefusedShowsTheStoredPlaceAgain)
{
    const QString name = QStringLiteral("imTF_adr_AcademicTitle");
    const auto record = field(name);
    const auto group = record->imLayoutParentGroupBox();
    ASSERT_TRUE(group);
    const int largest = group->Width() - record->obj->control().Width() - 7;
    ASSERT_GT(largest, 8);
    const QString x = stored(name, "X");
    const int row = add(name, "Left in GroupBox", Kind::Number, "X", x);
    const std::string range = "Position unchanged. Allowed distance from the GroupBox origin: 7 to " +
                              std::to_string(largest) + " logical units.";
    const std::pair<QString, std::string> refusals[] = {
        {QString::number(largest + 1), range},
        {"6", range},
        {"-10", range},
        {"5.5", "Position unchanged. Enter a whole number."},
        {"12a", "Position unchanged. Enter a whole number."},
    };
    for (const auto& [typed, message] : refusals) {
        SCOPED_TRACE(typed.toStdString());
        typeInto(row, typed + "\n");
        EXPECT_THAT(messages(), ElementsAre(message));
        EXPECT_EQ(stored(name, "X"), x);
        EXPECT_EQ(cell(row), x);
    }
    typeInto(row, "+0" + QString::number(largest) + "\n");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(stored(name, "X"), QString::number(largest));
    EXPECT_EQ(cell(row), QString::number(largest));
}

TEST_F(PropertyList, AColourRowRefusesATextThatIsNoColour)
{
    const int row = add(kSubject, "FillColor", Kind::Text, "Text1", "&cE6E6E600");
    typeInto(row, "&cXYZ\n");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("&cXYZ : A colour is written")));
    EXPECT_EQ(cell(row), "&cE6E6E600");
    typeInto(row, "&h0A112233\n");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(stored(kSubject, "Text1"), "&h0A112233");
}

TEST_F(PropertyList, ACheckBoxRowStoresItsNewStateByMouseAndKeyboard)
{
    const int row = add(kSubject, "Unique", Kind::CheckBox, "IsUnique", "0");
    lists::clickCheckBox(list(), row, 1);
    support::settleLayoutEditor();
    EXPECT_TRUE(properties().CellCheckBoxValueAt(row, 1));
    EXPECT_EQ(stored(kSubject, "IsUnique"), "1");

    properties().SetSelectedRowIndex(row);
    press(Qt::Key_Return);
    support::settleLayoutEditor();
    EXPECT_FALSE(properties().CellCheckBoxValueAt(row, 1));
    EXPECT_EQ(stored(kSubject, "IsUnique"), "0");

    // A click on the caption changes nothing.
    lists::clickCell(list(), row, 0);
    EXPECT_EQ(stored(kSubject, "IsUnique"), "0");

    undo();
    EXPECT_EQ(stored(kSubject, "IsUnique"), "1");
}

TEST_F(PropertyList, ACheckBoxWhoseStoreFailedShowsWhatTheFieldKeeps)
{
    const int row = add(kSubject, "Unique", Kind::CheckBox, "IsUnique", "0");
    {
        FailingStatement failure(*imDB::imTempTables, 1, "UPDATE screen_fields");
        lists::clickCheckBox(list(), row, 1);
        EXPECT_TRUE(failure.happened());
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Cannot save")));
    EXPECT_FALSE(properties().CellCheckBoxValueAt(row, 1));
    EXPECT_EQ(stored(kSubject, "IsUnique"), "0");
    EXPECT_FALSE(properties().tagAt(row)->SettingsChanged);
}

TEST_F(PropertyList, APopUpRowStoresTheChoiceOfItsMenu)
{
    const int row = add(kSubject, "Alignment", Kind::PopUp, "LeftAlign", "Left", {"Left", "Center", "Right"});
    answerMenu("Center");
    lists::clickCell(list(), row, 2);
    support::settleLayoutEditor();
    EXPECT_THAT(lastMenu(), ElementsAre("Left", "Center", "Right"));
    EXPECT_EQ(cell(row), "Center");
    EXPECT_EQ(stored(kSubject, "LeftAlign"), "1");

    // By the keyboard, and dismissed.
    properties().SetSelectedRowIndex(row);
    answerMenu("");
    press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(cell(row), "Center");
    answerMenu("Right");
    press(Qt::Key_Return);
    support::settleLayoutEditor();
    EXPECT_EQ(stored(kSubject, "LeftAlign"), "2");
    // A click on the caption shows no menu.
    lists::clickCell(list(), row, 0);
}

TEST_F(PropertyList, AComboBoxOfIntegersGetsItsCodeTableWithItsType)
{
    const int row = add(kKind, "Type", Kind::PopUp, "DBFieldType", stored(kKind, "DBFieldType"), {"text", "integer"});
    answerMenu("integer");
    lists::clickCell(list(), row, 1);
    support::settleLayoutEditor();
    EXPECT_EQ(stored(kKind, "DBFieldType"), "integer");
    EXPECT_EQ(stored(kKind, "DBTableName"), "code_inf_" + field(kKind)->DBFieldName.toLower());
    // The sheet was filled anew inside the press, and shows the new table.
    const int table = properties().rowOfColumn("DBTableName");
    ASSERT_GE(table, 0);
    EXPECT_EQ(cell(table), "code_inf_infokind");

    // A new column name renames the code table with it.
    typeInto(properties().rowOfColumn("DBFieldName"), "Category\n");
    EXPECT_EQ(stored(kKind, "DBFieldName"), "Category");
    EXPECT_EQ(stored(kKind, "DBTableName"), "code_inf_category");
    EXPECT_EQ(cell(properties().rowOfColumn("DBTableName")), "code_inf_category");
    undo();
    EXPECT_EQ(stored(kKind, "DBTableName"), "code_inf_infokind");
    undo();
    EXPECT_EQ(stored(kKind, "DBTableName"), "infos");
}

TEST_F(PropertyList, NoDatabaseFieldOfATextFieldFillsTheSheetAnew)
{
    const auto cover = field(kSubject)->ov.lock();
    click(cover, {cover->Width() / 2, cover->Height() / 2});
    support::settleLayoutEditor();
    ASSERT_EQ(properties().CurrentImName, kSubject);
    const int row = properties().rowOfColumn("Bool3");
    ASSERT_GE(row, 0);
    const auto before = properties().tagAt(row);
    lists::clickCheckBox(list(), row, 1);
    support::settleLayoutEditor();
    EXPECT_EQ(stored(kSubject, "Bool3"), "1");
    EXPECT_NE(properties().tagAt(properties().rowOfColumn("Bool3")), before);
}

TEST_F(PropertyList, LockedRowsAndHeadingsAreNotEdited)
{
    const int locked = add(kSubject, "Control type", Kind::Locked, "ControlType", "text");
    lists::clickCell(list(), locked, 1);
    EXPECT_FALSE(properties().isEditing());
    lists::clickCell(list(), 0, 0);
    Driver::screenshot(list());
    EXPECT_FALSE(properties().RowSelectedAt(0));
    // The rows keep the order of the sheet.
    lists::clickHeader(list(), 0);
    EXPECT_THAT(lists::column(list()), ElementsAre("TextField", "Control type"));

    // The arrow keys pass over a heading.
    properties().addHeading("Position");
    const int width = add(kSubject, "Width", Kind::Number, "Width", "100");
    lists::clickCell(list(), locked, 0);
    press(Qt::Key_Down);
    EXPECT_EQ(properties().SelectedRowIndex(), width);
    press(Qt::Key_Up);
    EXPECT_EQ(properties().SelectedRowIndex(), locked);
    press(Qt::Key_Up);
    EXPECT_EQ(properties().SelectedRowIndex(), -1);
}

TEST_F(PropertyList, TheProtectedSystemFieldFlagIsSetOnlyAfterTheWarningAndNeverCleared)
{
    const int row = add(kSubject, "Protected System Field", Kind::SystemField, "SysRequired", "0");
    answer("Cancel");
    lists::clickCheckBox(list(), row, 1);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("CAUTION")));
    EXPECT_FALSE(properties().CellCheckBoxValueAt(row, 1));
    // By the keyboard alike.
    properties().SetSelectedRowIndex(row);
    answer("Cancel");
    press(Qt::Key_Return);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("CAUTION")));
    EXPECT_FALSE(properties().CellCheckBoxValueAt(row, 1));
    EXPECT_EQ(stored(kSubject, "SysRequired"), "0");

    answer("Save");
    lists::clickCheckBox(list(), row, 1);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("CAUTION")));
    EXPECT_EQ(stored(kSubject, "SysRequired"), "1");

    lists::clickCheckBox(list(), row, 1);
    EXPECT_TRUE(properties().CellCheckBoxValueAt(row, 1));
    EXPECT_EQ(stored(kSubject, "SysRequired"), "1");
}

TEST_F(PropertyList, TheLongValueDialogStoresOnlyWhatOkHandsBack)
{
    const int row = add(kSubject, "Help Tag", Kind::LongText, "HelpTag", stored(kSubject, "HelpTag"));
    const auto edit = [&](const QString& text, const QString& button) {
        answerWindow([&] {
            type("TextAreaValue", text);
            click(button);
        });
        lists::clickCell(list(), row, 2);
        support::settleLayoutEditor();
    };
    edit("One\nTwo", "OK");
    EXPECT_EQ(stored(kSubject, "HelpTag"), "One\nTwo");
    EXPECT_EQ(cell(row), "One\nTwo");
    // Once a value was stored, Cancel still stores nothing.
    edit("Three", "Cancel");
    EXPECT_EQ(stored(kSubject, "HelpTag"), "One\nTwo");
    EXPECT_EQ(cell(row), "One\nTwo");
    edit("ONE\nTWO", "OK");
    EXPECT_EQ(stored(kSubject, "HelpTag"), "ONE\nTWO");
    {
        // A store that fails leaves the row with what the field keeps.
        FailingStatement failure(*imDB::imTempTables, 1, "UPDATE screen_fields");
        edit("Lost", "OK");
        EXPECT_TRUE(failure.happened());
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Cannot save")));
    EXPECT_EQ(cell(row), "ONE\nTWO");
    EXPECT_EQ(properties().tagAt(row)->rValue, "ONE\nTWO");

    // The value cell is edited in place, and the dialog then shows what was typed.
    typeInto(row, "Four\n");
    EXPECT_EQ(stored(kSubject, "HelpTag"), "Four");
    answerWindow([] {
        EXPECT_EQ(find<DesktopTextArea>("TextAreaValue")->Text(), "Four");
        click("Cancel");
    });
    lists::clickCell(list(), row, 2);

    // The text wraps: there is nothing to scroll sideways, also once it is long enough to scroll down.
    answerWindow([] {
        type("TextAreaValue",
             "A long word: " + QString(80, u'x') + " and words\n" + QString("A line with a few words\n").repeated(40));
        const auto view = qobject_cast<QAbstractScrollArea*>(find<DesktopTextArea>("TextAreaValue")->widget());
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->verticalScrollBar()->isVisible());
        EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
        click("Cancel");
    });
    lists::clickCell(list(), row, 2);
}

TEST_F(PropertyList, NewPageNamesRebuildThePagesOfThePanelBox)
{
    const QString pages = QStringLiteral("imPanelBox_adr_Pages");
    const auto box = window().find<imPanelBox>(pages);
    ASSERT_TRUE(box);
    const QString names = box->TabNames();
    const int row = add(pages, "Page names", Kind::LongText, "FieldNames", stored(pages, "FieldNames"));
    answerWindow([&] {
        type("TextAreaValue", names + "*Extra");
        click("OK");
    });
    lists::clickCell(list(), row, 2);
    support::settleLayoutEditor();
    EXPECT_EQ(stored(pages, "FieldNames"), names + "*Extra");
    EXPECT_EQ(box->TabNames(), names + "*Extra");
}

TEST_F(PropertyList, ARegularExpressionThatDoesNotCompileIsRefused)
{
    const int row = add(kSubject, "RegEx Validation", Kind::LongText, "Text1", "");
    answerWindow([this] {
        type("TextAreaValue", "[a-z");
        click("OK");
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("[a-z")));
        type("TextAreaValue", "[a-z]+");
        click("OK");
    });
    lists::clickCell(list(), row, 1);
    support::settleLayoutEditor();
    EXPECT_THAT(stored(kSubject, "Text1").toStdString(), HasSubstr("[a-z]+"));
}

// The names take 40 % of the list; where that is too little for them (a narrow window at a large display scale), they
// keep what they need, and the values get the rest. A list narrowed further by its splitter keeps the values and their
// buttons as wide as in a list of 260, and the names give way.
TEST_F(PropertyList, KeepsTheNamesReadableInANarrowList)
{
    add(kSubject, "Protected System Field", Kind::CheckBox, "SysRequired", "0");
    properties().SetWidth(350);
    settle();
    const int wide = properties().ColumnWidthActual(0);
    EXPECT_GE(wide, imSettingsListbox::kLeastNameWidth);
    properties().SetWidth(260);
    settle();
    EXPECT_EQ(properties().ColumnWidthActual(0), imSettingsListbox::kLeastNameWidth);
    const int values = properties().ColumnWidthActual(1);
    const int buttons = properties().ColumnWidthActual(2);
    EXPECT_GT(values, 0);
    for (const int width : {200, 140}) {
        properties().SetWidth(width);
        settle();
        EXPECT_EQ(properties().ColumnWidthActual(1), values) << "in a list " << width << " wide";
        EXPECT_EQ(properties().ColumnWidthActual(2), buttons) << "in a list " << width << " wide";
        EXPECT_EQ(properties().ColumnWidthActual(0), imSettingsListbox::kLeastNameWidth - (260 - width));
    }
    properties().SetWidth(350);
    settle();
    EXPECT_EQ(properties().ColumnWidthActual(0), wide);
}

TEST_F(PropertyList, TheListFieldOrderDialogWritesEveryPositionOnOk)
{
    const auto listFields = [] {
        std::vector<std::string> names;
        const auto rows = imDB::imTempTables->SelectSQL(
            "SELECT ScreenFieldName, ListColumnIdx FROM screen_fields WHERE IsListField = 1 AND Modul = 'info' "
            "ORDER BY ListColumnIdx");
        for (; !rows->AfterLastRow(); rows->MoveToNextRow())
            names.push_back((rows->ColumnAt(0).StringValue() + "=" + rows->ColumnAt(1).StringValue()).toStdString());
        return names;
    };
    const auto before = listFields();
    ASSERT_GE(before.size(), 3u);
    const int row = add(kSubject, "List column index", Kind::Number, "ListColumnIdx",
                        QString::number(field(kSubject)->ListColumnIdx));

    answerWindow([] { click("Cancel"); });
    lists::clickCell(list(), row, 0);
    EXPECT_EQ(listFields(), before);

    answerWindow([] {
        const Target order("imListbox1");
        const int subject = lists::rowWith(order, field(kSubject)->Caption);
        lists::reorderRow(order, subject, 0);
        // Alt with an arrow moves the selected row too.
        lists::clickCell(order, 1, 0);
        const QString second = find<DesktopListBox>(order)->CellTextAt(1, 0);
        press(Qt::Key_Down, Qt::AltModifier);
        EXPECT_EQ(lists::rowWith(order, second), 2);
        press(Qt::Key_Up, Qt::AltModifier);
        EXPECT_EQ(lists::rowWith(order, second), 1);
        EXPECT_EQ(lists::rowWith(order, field(kSubject)->Caption), 0);
        click("OK");
    });
    lists::clickCell(list(), row, 1);
    support::settleLayoutEditor();
    const auto after = listFields();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.front(), (kSubject + "=0").toStdString());
    EXPECT_EQ(after.back(), QString(QString::fromStdString(before.back()).section('=', 0, 0) + "=" +
                                    QString::number(before.size() - 1))
                                .toStdString());
    EXPECT_EQ(cell(row), "0");
    EXPECT_EQ(field(kSubject)->ListColumnIdx, 0);
    undo();
    EXPECT_EQ(listFields(), before);
}

TEST_F(PropertyList, ShowingAFieldInTheListAsksToConfirmTheOrderOfTheColumns)
{
    const QString text = QStringLiteral("imTA_inf_InfoText");
    const int shown = add(text, "Show in listbox", Kind::CheckBox, "IsListField", "0");
    const int position = add(text, "List column index", Kind::Number, "ListColumnIdx", "-1");
    answerWindow([] {
        EXPECT_EQ(DesktopWindow::front()->Title(), "Confirm List Columns");
        EXPECT_FALSE(find("PushButtonCancel")->Visible());
        click("OK");
    });
    lists::clickCheckBox(list(), shown, 1);
    support::settleLayoutEditor();
    EXPECT_EQ(stored(text, "IsListField"), "1");
    // The new list field came first, with the lowest index.
    EXPECT_EQ(stored(text, "ListColumnIdx"), "0");
    EXPECT_EQ(cell(position), "0");
}

TEST_F(PropertyList, TheColumnConfigurationDialogStoresTheColumnsOnOk)
{
    const int row = add(kFiles, "Colum Count", Kind::Number, "Value1", stored(kFiles, "Value1"));
    answerWindow([] {
        pick("pop_Type", "Checkbox");
        type("tf_Offset", "-12");
        click(find("UpDownArrowsOffset"), {6, 4});
        click("OK");
    });
    lists::clickCell(list(), row, 2);
    support::settleLayoutEditor();
    const QString config = stored(kFiles, "Text2");
    EXPECT_EQ(imListColumnProperties::ReadColumn(config, 0).ColumnType, ListCellType::CheckBox);
    EXPECT_EQ(imListColumnProperties::ReadColumn(config, 0).ColumnAlignmentOffset, -11);
    EXPECT_THAT(config.toStdString(), HasSubstr("\"ColumnCount\":" + stored(kFiles, "Value1").toStdString()));
}

} // namespace

// The colour viewer, on its own: what it opens with and hands back.
class ColorViewer : public WindowTest {};

TEST_F(ColorViewer, HandsBackTheColourWithItsTransparency)
{
    struct Case {
        QString stored;
        int slider;
        QString saved;
    };
    const Case cases[] = {
        {"&caabbcc0A", 1000, "&cAABBCC0A"},
        {"&cAABBCC", 0, "&cAABBCC00"},
        {"&h0A112233", 1000, "&c1122330A"},
        {"", 0, "&c00000000"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.stored.toStdString());
        const auto tag = makeRef<imSettingsRowTag>();
        tag->rValue = each.stored;
        const auto viewer = makeWindow<WindowColorViewer>(tag);
        EXPECT_EQ(viewer->Slider1->Value(), each.slider);
        answerWindow([] { click("Save"); });
        viewer->ShowModal();
        EXPECT_TRUE(viewer->accepted);
        EXPECT_EQ(tag->rValue, each.saved);
    }
    EXPECT_EQ(WindowColorViewer::withTransparency("&c112233", 25500), "&c112233FF");
}

TEST_F(ColorViewer, RefusesATextThatIsNoColourAndCancelKeepsTheValue)
{
    const auto tag = makeRef<imSettingsRowTag>();
    tag->rValue = "&c11223300";
    const auto viewer = makeWindow<WindowColorViewer>(tag);
    answerWindow([&] {
        type("tfColorStringTransparency", "&cXYZ");
        click("Save");
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("&cXYZ")));
        click("Cancel");
    });
    viewer->ShowModal();
    EXPECT_FALSE(viewer->accepted);
    EXPECT_EQ(tag->rValue, "&c11223300");
    EXPECT_FALSE(tag->SettingsChanged);
}

TEST(NameRules, LegalCharactersAndComboTables)
{
    using namespace inspector;
    for (const char* legal : {"0", "9", "A", "z", "_"})
        EXPECT_TRUE(isLegalCHR(legal)) << legal;
    for (const char* illegal : {"/", ":", ";", "@", "[", "`", "{", "-", " ", "é", ""})
        EXPECT_FALSE(isLegalCHR(illegal)) << illegal;
    EXPECT_TRUE(isDigitOrLegalCharacter(QString(QChar(8))));
    EXPECT_FALSE(isDigitOrLegalCharacter(QString(QChar(30))));
    EXPECT_EQ(ReplaceInvalidCharacters("  Post-Code 2 ", "old"), "PostCode2");
    EXPECT_EQ(ReplaceInvalidCharacters("äöü--", "old"), "old");
    EXPECT_EQ(getNewTableName("Integer", "Event", "Status"), "code_evt_status");
    EXPECT_EQ(getNewTableName("text", "event", "Status"), "events");
    EXPECT_EQ(getNewTableName("integer", "course", "Status"), "");
}
