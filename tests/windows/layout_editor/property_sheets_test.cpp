// The property sheets of the main window's screens in layout mode: a click on a field's overlay fills the property list
// beside the screen with the rows of that field's control class, and the rows show what the layout stores. The address
// screen nests its fields in a panel box and group boxes; the info screen holds its fields directly.
#include "controls/containers/panel_box.h"
#include "controls/fields/container_fields.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "core/db/session/session.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"
#include "support/layout_editing.h"
#include "support/main_window_user.h"
#include "windows/layout_editor/drop_target.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/inspector/settings_listbox.h"
#include "windows/layout_editor/selection.h"
#include "windows/layout_editor/sheets/field_sheets.h"

#include <map>

using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Not;

namespace {

using Kind = imSettingsRowTag::ListBoxRowType;

// The helpers keep no state of their own. They fetch the property list, the fields and the stored
// values at the moment of the call, so a test may switch screens or fill the sheet again between
// two of them. A tag from row() is a snapshot by comparison: it describes the rows as they were
// when it was read, which is why the tests ask for it again after a refill.
class PropertySheets : public MainWindowUser {
protected:
    // The call names ProgramTest directly, so an override of SetUp in MainWindowUser would be
    // bypassed here. Layout mode is entered once that set-up is done.
    void SetUp() override
    {
        ProgramTest::SetUp();
        support::enterLayoutMode();
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse order: layout mode is left while the program is still set up,
        // and the base class clears up after that.
        support::leaveLayoutMode();
        MainWindowUser::TearDown();
    }

    static void settleHistory() { support::settleLayoutEditor(); }
    // Brings a field's page to the front, because select() requires a visible overlay. Just the
    // direct parent is looked at: for a field in a group box the lookup for a panel box finds
    // nothing, and the page that is already in front stays. The name must be that of an existing
    // field, since field() is dereferenced unchecked.
    static void showPageOf(const QString& name)
    {
        if (const auto box = window().find<imPanelBox>(field(name)->ParentName)) {
            box->SetPanelTab(control(name).PanelIndex());
            box->MarkTopPanelOverlays();
        }
        settle();
    }
    static imSettingsListbox& properties() { return *window().imTreeViewBox2->imSettingsListbox1; }

    // Gives the layout properties behind a control, or null when the window has no control of that
    // name. The other helpers dereference the result without a check, so a misspelt name crashes
    // there instead of failing an expectation.
    static Ref<imUI::imField> field(const QString& name)
    {
        const auto control = window().find(name);
        return control ? control->FldProperties : nullptr;
    }
    static DesktopControl& control(const QString& name) { return field(name)->obj->control(); }
    // Reads the layout's table and not the control or its properties, so a test can tell what was
    // stored from what is merely shown. The column name is joined into the statement because SQL
    // cannot bind an identifier; it has to be a plain column name. The field name is bound.
    static QString stored(const QString& name, const QString& column)
    {
        return imDB::imTempTables
            ->SelectValue("SELECT " + column + " FROM screen_fields WHERE ScreenFieldName = ?", {name})
            .StringValue();
    }

    // A click on the middle of the field's overlay, as the user selects it: with the clicks inside containers reaching
    // their fields, unless it is such a container.
    static void select(const QString& name)
    {
        const QString type = field(name)->ControlType;
        // These two flags are opposites of what the field is: for a text field both are true, so a
        // click goes to the field inside its containers; for a group box the first is false, so
        // the box itself takes the click.
        const bool withinGroupBoxes = !text::same(type, "groupbox");
        const bool withinPanelBoxes = !text::same(type, "panelbox");
        // Switched anew, so that the overlays of the containers are shown or hidden whatever happened since.
        imScreenEditor::storeSelectionModes(!withinGroupBoxes, !withinPanelBoxes);
        // The modes were just stored with the opposite values, so both of these calls bring a
        // change even if the wanted mode was already set.
        imScreenEditor::SetSelectOverlaysWithinGroupBox(withinGroupBoxes);
        imScreenEditor::SetSelectOverlaysWithinPanelBox(withinPanelBoxes);
        settle();
        const auto cover = field(name)->ov.lock();
        // A fatal assertion leaves just this function, not the test that called it. The test then
        // goes on with the rows that were shown before, so the first failure in the log is the one
        // to read.
        ASSERT_TRUE(cover && cover->Visible()) << name.toStdString();
        // A container's middle is covered by its fields; its top edge is its own.
        const bool container = text::isOneOf(type, {"groupbox", "panelbox"});
        // The spot is relative to the overlay. For an overlay 200 wide and 100 high a text field
        // is clicked at (100, 50), a group box or panel box at (100, 3).
        click(cover, {cover->Width() / 2, container ? 3 : cover->Height() / 2});
        settleHistory();
        // Confirms that the click reached this field and no neighbour or container; without it the
        // expectations that follow could be judging another field's sheet.
        ASSERT_EQ(properties().CurrentImName, name);
    }

    // Column 0 holds the captions. Headings are rows like the others here, so they count in the
    // indexes and in the row totals that the tests compare.
    static std::vector<std::string> captions()
    {
        std::vector<std::string> shown;
        for (int row = 0; row < properties().RowCount(); ++row)
            shown.push_back(properties().CellTextAt(row, 0).toStdString());
        return shown;
    }
    // The tag of the row with this caption; the first, or the `nth` of several.
    static Ref<imSettingsRowTag> row(const QString& caption, int nth = 0)
    {
        // The decrement comes last in the condition, so it runs just for rows whose caption
        // matches. With nth = 1 and two rows of that caption, the first compares 1 with 0 and
        // leaves nth at 0, and the second compares 0 with 0 and is returned. Rows without a tag
        // are passed over.
        for (int index = 0; index < properties().RowCount(); ++index)
            if (const auto tag = properties().tagAt(index); tag && tag->rName == caption && nth-- == 0)
                return tag;
        // No such row gives null, which tests use to show that a row is absent. value() and kind()
        // do not check for it, so they need a caption that the sheet has.
        return nullptr;
    }
    static std::string value(const QString& caption) { return row(caption)->rValue.toStdString(); }
    static Kind kind(const QString& caption) { return row(caption)->rType; }

    // Drops a toolbox entry on the bare screen of the active module, or on that spot, which selects the new field and
    // shows its sheet.
    static Ref<imUI::imField> dropNew(const QString& type, std::optional<Spot> spot = {})
    {
        DesktopListBox& toolbox = *window().imTreeViewBox1->imListboxImControls;
        int entry = 0;
        // The entry is found by its row tag, not by its visible text. If no row carries the type,
        // entry ends at RowCount(), one past the last row.
        while (entry < toolbox.RowCount() && toolbox.RowTagAt(entry).toString() != type)
            ++entry;
        // The editor chooses the name of the new field, so it cannot be looked up. The controls
        // are listed before the drop, and the one that was not in that list afterwards is the new
        // one.
        const auto before = window().fields();
        const auto pages = dataBox().PagePanelTop;
        // The bare spot is given in window coordinates while a Spot is relative to its control,
        // hence the subtraction: a bare spot at (500, 400) with the page panel at (200, 100)
        // becomes (300, 300). A spot passed by the caller is used as it is.
        drags::dragAndDrop(lists::cell(Target(Ref<DesktopControl>(refTo(&toolbox))), entry, 1),
                           spot.value_or(Spot{pages, support::bareLayoutSpot() - pages->originInWindow()}));
        // The drop has to be settled before the controls are compared and before the caller reads
        // the sheet.
        settleHistory();
        for (const auto& each : window().fields())
            if (std::ranges::find(before, each) == before.end())
                return each->FldProperties;
        // This failure does not stop the test; the null that follows does so in callers that
        // assert on the result. Callers that skip that assertion dereference null.
        ADD_FAILURE() << type.toStdString() << " was not made";
        return nullptr;
    }
};

TEST_F(PropertySheets, AClickShowsTheRowsOfTheTextFieldSheet)
{
    select("imTF_adr_LastName");
    // ElementsAreArray compares order and number as well as text, so an added, dropped or moved
    // row fails here. These are 47 rows, the figure that the next test expects for the same field.
    EXPECT_THAT(captions(), ElementsAreArray({"TextField",
                                              "Name",
                                              "Prefix",
                                              "Creation order",
                                              "Control type",
                                              "Parent",
                                              "GUID",
                                              "Position",
                                              "Left in GroupBox",
                                              "Top in GroupBox",
                                              "Height",
                                              "Width",
                                              "Display",
                                              "Visible",
                                              "Enabled",
                                              "Read only",
                                              "Help Tag",
                                              "Cue Text",
                                              "Length",
                                              "Panel Index",
                                              "Behavior",
                                              "TabIndex",
                                              "Alignment",
                                              "Format",
                                              "Mask",
                                              "RegEx Validation",
                                              "Is searchable",
                                              "Numbers only",
                                              "Use Focusring",
                                              "RB Scriptable",
                                              "Lists",
                                              "Show in listbox",
                                              "Caption",
                                              "List column index",
                                              "SortType",
                                              "Show in Linkbox",
                                              "Database",
                                              "No Database Field",
                                              "Tablename",
                                              "Fieldname",
                                              "Type",
                                              "Not Null",
                                              "Default",
                                              "Create Index",
                                              "Unique",
                                              "Protection",
                                              "Protected System Field"}));
    EXPECT_EQ(properties().CurrentImName, "imTF_adr_LastName");
    // The full name is shown in two parts: "imTF_adr_LastName" is the prefix "imTF_adr_" followed
    // by "LastName".
    EXPECT_EQ(value("Name"), "LastName");
    EXPECT_EQ(value("Prefix"), "imTF_adr_");
    EXPECT_EQ(value("Control type"), "text");
    EXPECT_EQ(value("Tablename"), "addresses");
    EXPECT_EQ(value("Fieldname"), "LastName");
    EXPECT_THAT(row("Type")->rPopUp, ElementsAre("text", "integer", "double", "date", "timestamp"));
    EXPECT_EQ(row("Creation order")->rType, Kind::Number);
    // Row 3 is "Creation order", counting from the heading at row 0. The \r in the tooltip are
    // part of the compared text.
    EXPECT_EQ(properties().CellTooltipAt(3, 0),
              "lower number: background\rhigher number: foreground\rRequires restart.");
    // Required by the program, so it is shown as protected.
    EXPECT_EQ(value("Protected System Field"), "True");
    // The protected field is the last row of the sheet, and its state is a check box in column 1,
    // next to the value "True" in the tag.
    EXPECT_TRUE(properties().CellCheckBoxValueAt(properties().RowCount() - 1, 1));
    EXPECT_EQ(row("Protected System Field")->rType, Kind::SystemField);
    // An empty rField means that the row edits no column, as for the heading "Position" and for
    // the GUID.
    EXPECT_TRUE(row("Position")->rField.isEmpty());
    EXPECT_TRUE(row("GUID")->rField.isEmpty());
}

// The figures of rows in each sheet on the main window, headings and both position rows counted.
TEST_F(PropertySheets, EachControlClassHasTheRowsOfItsSheet)
{
    // Control classes of which the address screen already has a field. The figure is the number of
    // rows, so a row added to a sheet needs its number raised here as well as its entry in the
    // row-by-row test at the end.
    const std::vector<std::pair<QString, int>> onAddressScreen = {
        {"imTF_adr_LastName", 47},     {"imCO_adr_Salutation", 40},  {"imCB_adr_WantsNewsletter", 35},
        {"imRB_adr_PrefersEmail", 35}, {"imDC_adr_Birthday", 39},    {"imCV_adr_Photo", 28},
        {"imGB_adr_Name", 23},         {"imFB_adr_Attachments", 47},
    };
    for (const auto& [name, rows] : onAddressScreen) {
        // The page comes first: a field on a page that is not in front has no visible overlay, and
        // select() would stop at its assertion.
        showPageOf(name);
        select(name);
        EXPECT_EQ(properties().RowCount(), rows) << name.toStdString();
        EXPECT_EQ(properties().CurrentImName, name);
    }
    // Classes that are dropped from the toolbox instead. The figures add up from the groups of a
    // sheet: a separator has 7 rows from the heading to the GUID, 5 for the position, 6 of its own
    // (Display, Visible, Enabled, Help Tag, Behaviour, RB Scriptable) and 2 for the protection,
    // which makes 20.
    const std::vector<std::tuple<QString, std::string, int>> made = {
        {"imListbox", "ListBox", 42},
        {"imPopupMenu", "PopUp", 38},
        {"imQuicklook", "Quicklook", 27},
        {"imRoundRectangle", "RoundRectangle", 27},
        {"imScriptButton", "ScriptButton", 24},
        {"imSeparator", "Separator", 20},
        {"imLabel", "Label", 24},
        {"imTextArea", "TextArea", 43},
        {"imGroupBox", "GroupBox", 23},
        {"imPanelBox", "PanelBox", 24},
    };
    clickTab(dataBox(), imModul::info);
    for (const auto& [type, heading, rows] : made) {
        // No click is needed, since the drop selects the new field and fills the list with its
        // sheet.
        const auto created = dropNew(type);
        ASSERT_TRUE(created);
        EXPECT_EQ(captions().front(), heading);
        EXPECT_EQ(properties().RowCount(), rows) << heading;
        EXPECT_EQ(properties().CurrentImName, created->ScreenFieldName);
    }
}

TEST_F(PropertySheets, ChoiceRowsShowTheTextOfTheStoredNumber)
{
    select("imTF_adr_LastName");
    EXPECT_EQ(value("Alignment"), "Left");
    EXPECT_THAT(row("Alignment")->rPopUp, ElementsAre("Left", "Center", "Right"));

    clickTab(dataBox(), imModul::info);
    const auto list = dropNew("imListbox");
    // Each case: the column, the stored number, the row and what it shows.
    const std::vector<std::tuple<QString, QString, QString, std::string>> cases = {
        {"Length", "3", "Gridlines Horizontal", "Thin Solid"},
        {"Length", "7", "Gridlines Horizontal", "Default"},
        {"Value3", "-1", "Gridlines Vertical", "Default"},
        {"Value3", "5", "Gridlines Vertical", "Double Thin Solid"},
        {"Value2", "1", "Selection Type", "Multiple"},
        {"Value2", "2", "Selection Type", "Single"},
        {"Text3", "true", "Sortable", "true"},
    };
    // The list box keeps these settings in general columns such as Length and Value3. Numbers
    // outside the choices are part of the cases: 7 and -1 both show "Default" for the gridlines,
    // where a plain index into the choices would run out of bounds.
    for (const auto& [column, number, caption, shown] : cases) {
        ASSERT_TRUE(list->UpdateScreenFields(column, number, false));
        // Storing the number and filling the sheet are separate steps here; the rows are read
        // after the explicit fill, so they reflect the value just stored.
        imScreenEditor::imFillLayoutProperties(*list->obj.lock());
        EXPECT_EQ(value(caption), shown) << caption.toStdString() << " " << number.toStdString();
    }
    EXPECT_EQ(row("Gridlines Vertical")->rPopUp.size(), 6);
    // Relies on the last case above, which left "true" in Text3. The row is found through its
    // column, and the check box must agree with the text.
    EXPECT_TRUE(properties().CellCheckBoxValueAt(properties().rowOfColumn("Text3"), 1));

    // This field is not clicked. Filling the sheet for its control is enough to replace the list
    // box's rows, which is why row("SortType") below is that of the date field.
    const auto date = field("imDC_inf_InfoDate");
    // The choices run from 0 to 3. Both 9 and -4 show the last one, unlike the gridlines of a list
    // box, where a number out of range shows "Default".
    for (const auto& [number, shown] : std::vector<std::pair<QString, std::string>>{{"0", "0 - Automatic"},
                                                                                    {"2", "2 - dd.mm.yyyy"},
                                                                                    {"3", "3 - yyyy-mm-dd"},
                                                                                    {"9", "3 - yyyy-mm-dd"},
                                                                                    {"-4", "3 - yyyy-mm-dd"}}) {
        ASSERT_TRUE(date->UpdateScreenFields("Value1", number, false));
        imScreenEditor::imFillLayoutProperties(*date->obj.lock());
        EXPECT_EQ(value("Date Format"), shown) << number.toStdString();
    }
    // Dates offer no "number" here, which the text field's sheet does.
    EXPECT_THAT(row("SortType")->rPopUp, ElementsAre("text", "date"));
}

// What the position rows show is what the layout stores, so that a typed value puts the field where the row says.
TEST_F(PropertySheets, PositionsRoundTripInEveryKindOfContainer)
{
    // In a group box inside a panel box, in a panel box page, and directly on the info screen.
    const std::vector<std::pair<QString, imModul>> fields = {
        {"imTF_adr_LastName", imModul::address},
        {"imFB_adr_Attachments", imModul::address},
        {"imTF_inf_Subject", imModul::info},
    };
    for (const auto& [name, module] : fields) {
        clickTab(dataBox(), module);
        showPageOf(name);
        select(name);
        // The rows are found by column, as their captions depend on the place of the field: "Left
        // in GroupBox" inside a group box, "Left" elsewhere.
        const int xRow = properties().rowOfColumn("X");
        const int yRow = properties().rowOfColumn("Y");
        EXPECT_EQ(properties().CellTextAt(xRow, 1), stored(name, "X")) << name.toStdString();
        EXPECT_EQ(properties().CellTextAt(yRow, 1), stored(name, "Y")) << name.toStdString();

        // The origin is taken in window coordinates, so the comparison holds whatever container
        // the field is in. A row showing 20 becomes 24, and the control must then lie exactly 4
        // lower and no further left or right. A position counted from the wrong container would
        // shift it by the container's offset too.
        const QPoint before = control(name).originInWindow();
        const int typedY = properties().CellTextAt(yRow, 1).toInt() + 4;
        ASSERT_TRUE(field(name)->UpdateScreenFields("Y", QString::number(typedY), true));
        settleHistory();
        EXPECT_EQ(control(name).originInWindow(), before + QPoint(0, 4)) << name.toStdString();
        // Selecting the field again fills the sheet afresh, so the last expectation tests what is
        // shown for the new position and not a leftover row.
        select(name);
        EXPECT_EQ(properties().CellTextAt(properties().rowOfColumn("Y"), 1), QString::number(typedY));
    }
}

// While a gesture runs, the control's size and its focus ring may differ from what is stored; the rows show the
// control.
TEST_F(PropertySheets, SizeAndFocusRingAreThoseOfTheControlOnScreen)
{
    clickTab(dataBox(), imModul::info);
    const auto subject = field("imTF_inf_Subject");
    DesktopControl& shown = subject->obj->control();
    // The control is changed directly, without UpdateScreenFields, so screen and layout now
    // disagree on purpose. With a stored width of 200 the row must show 217 while the table keeps
    // 200, as the last expectation checks.
    shown.SetWidth(subject->Width + 17);
    shown.SetAllowFocusRing(!subject->UseFocusRing);
    imScreenEditor::imFillLayoutProperties(*subject->obj.lock());
    EXPECT_EQ(value("Width"), std::to_string(subject->Width + 17));
    EXPECT_EQ(value("Height"), std::to_string(shown.Height()));
    // The ring was set to the opposite of the field's property, so the row has to show that
    // opposite too.
    EXPECT_EQ(value("Use Focusring"), subject->UseFocusRing ? "False" : "True");
    EXPECT_EQ(stored("imTF_inf_Subject", "Width"), QString::number(subject->Width));
}

TEST_F(PropertySheets, AFieldWhoseGroupBoxIsGoneShowsItsStoredPlaceReadOnly)
{
    // A field that names a group box but lies on the screen itself.
    clickTab(dataBox(), imModul::info);
    const auto street = field("imTF_inf_Subject");
    // Just the properties in memory are changed. The name matches no control, so there is no group
    // box from which the position could be worked out.
    street->ParentName = "imGB_inf_Gone";
    imScreenEditor::imFillLayoutProperties(*street->obj.lock());
    // The row is locked because a typed position could not be placed relative to a box that is not
    // there. The values are the field's own x and y.
    EXPECT_EQ(row("Left in GroupBox")->rType, Kind::Locked);
    EXPECT_EQ(value("Left in GroupBox"), std::to_string(street->x));
    EXPECT_EQ(value("Top in GroupBox"), std::to_string(street->y));
    EXPECT_EQ(properties().CellTooltipAt(properties().rowOfColumn("Y"), 0),
              "Parent GroupBox not found; position cannot be edited.");
}

TEST_F(PropertySheets, PanelIndexOffersThePagesOfThePanelBoxThatHoldsTheField)
{
    select("imGB_adr_Name");
    const auto pages = row("Panel Index");
    // This group box lies directly in the panel box, so the page can be chosen. The choices are
    // the page names, but the value remains the page number: "0" stands for "Contact".
    EXPECT_EQ(pages->rType, Kind::PopUp);
    EXPECT_THAT(pages->rPopUp, ElementsAre("Contact", "Notes and label", "Files"));
    EXPECT_EQ(pages->rValue, "0");

    clickTab(dataBox(), imModul::info);
    select("imTF_inf_Subject");
    // The info screen holds this field directly. The row is kept, but it is locked and has no
    // choices.
    EXPECT_EQ(kind("Panel Index"), Kind::Locked);
    EXPECT_TRUE(row("Panel Index")->rPopUp.isEmpty());

    // A panel box that is gone offers no pages, and the rest of the sheet is there.
    const auto subject = window().find("imTF_inf_Subject");
    // The parent is set on the control itself here, while the test of the missing group box sets
    // it on FldProperties. The sheet must still be filled to its last row, with the plain caption
    // "Top" and the stored y.
    subject->ParentName = "imPanelBoxGone";
    imScreenEditor::imFillLayoutProperties(*subject);
    EXPECT_EQ(kind("Panel Index"), Kind::Locked);
    EXPECT_EQ(value("Top"), std::to_string(subject->FldProperties->y));
    EXPECT_EQ(captions().back(), "Protected System Field");
}

TEST_F(PropertySheets, TheSystemColumnsKeepTheirNamesAndColumns)
{
    select("imTF_adr_Linkbox");
    // These rows stay in the sheet but are locked, so the name and the column of this field cannot
    // be changed from the property list.
    for (const char* caption :
         {"Name", "Format", "Mask", "RegEx Validation", "Caption", "No Database Field", "Fieldname", "Type"})
        EXPECT_EQ(kind(caption), Kind::Locked) << caption;
    EXPECT_TRUE(row("Type")->rPopUp.isEmpty());
    // The row is absent altogether, not locked: row() finds no tag and gives null.
    EXPECT_FALSE(row("RB Scriptable"));
    // In a full text field sheet "RB Scriptable" is row 29 and "Lists" row 30. With the former
    // left out, "Lists" moves up to 29.
    EXPECT_EQ(captions()[29], "Lists");

    // A layout saved with the field marked so would drop the column, and with it every record's link text.
    lists::clickCell(Target(Ref<DesktopControl>(refTo(&properties()))), properties().rowOfColumn("Bool3"), 1);
    settleHistory();
    // The click went to the check box of "No Database Field". Its row is locked, so neither the
    // mark nor the name of the column may have changed.
    EXPECT_EQ(stored("imTF_adr_Linkbox", "Bool3"), "0");
    EXPECT_EQ(stored("imTF_adr_Linkbox", "DBFieldName"), "Linkbox");
}

TEST_F(PropertySheets, TheTextFieldSheetStoresTheColumnItsFieldLacks)
{
    clickTab(dataBox(), imModul::event);
    const auto made = dropNew("imTextField");
    ASSERT_TRUE(made);
    const QString name = made->ScreenFieldName;
    // A new text field comes with its table, column and type, so they are emptied first to reach
    // the state in which the sheet has to supply them.
    for (const char* column : {"DBTableName", "DBFieldName", "DBFieldType"})
        ASSERT_TRUE(made->UpdateScreenFields(column, "", false));
    settleHistory();
    // Taken after settling, so that emptying the three columns is already part of the history and
    // the count below covers just what the sheet does.
    const auto steps = imScreenEditor::state().mHistoryIndex;

    // As the property list fills it again after a change.
    imScreenEditor::imFillLayoutProperties(*made->obj.lock());
    // Filling this sheet has a side effect: it writes the missing table, column and type into the
    // layout. They have to be settled into the history before the steps are compared.
    settleHistory();
    EXPECT_EQ(value("Tablename"), "events");
    EXPECT_EQ(stored(name, "DBTableName"), "events");
    // The exact column name is generated, so just its beginning is fixed; the next line checks
    // that the row shows the name that was stored.
    EXPECT_THAT(stored(name, "DBFieldName").toStdString(), testing::StartsWith("DBField"));
    EXPECT_EQ(value("Fieldname"), stored(name, "DBFieldName").toStdString());
    EXPECT_EQ(stored(name, "DBFieldType"), "text");
    // The three are one step, which an undo takes back.
    EXPECT_EQ(imScreenEditor::state().mHistoryIndex, steps + 1);
    // One undo must empty all three columns again. Were they recorded as separate steps, two of
    // them would still be filled.
    command(Qt::Key_Z);
    settleHistory();
    EXPECT_EQ(stored(name, "DBTableName"), "");
    EXPECT_EQ(stored(name, "DBFieldName"), "");
    EXPECT_EQ(stored(name, "DBFieldType"), "");

    // Without a column: neither the rows nor the defaults.
    EXPECT_EQ(imScreenEditor::state().mHistoryIndex, steps);
    // The field is looked up by name again after the undo instead of going on with the earlier
    // reference.
    const auto undone = field(name);
    ASSERT_TRUE(undone);
    // Bool3 is the column behind "No Database Field". With it set, the sheet must neither write
    // the defaults again nor show the rows from "Tablename" to "Unique".
    ASSERT_TRUE(undone->UpdateScreenFields("Bool3", "1", false));
    imScreenEditor::imFillLayoutProperties(*undone->obj.lock());
    const auto shown = captions();
    // The last four rows show the gap: "No Database Field" is followed directly by the protection
    // group.
    EXPECT_THAT(std::vector(shown.end() - 4, shown.end()),
                ElementsAre("Database", "No Database Field", "Protection", "Protected System Field"));
    EXPECT_TRUE(undone->DBFieldName.isEmpty());
    EXPECT_EQ(stored(name, "DBFieldName"), "");
}

TEST_F(PropertySheets, AContainerCanBeRenamedOnlyWhileItIsEmpty)
{
    select("imGB_adr_Name");
    // This group box holds fields, and they refer to it by name through ParentName, so the name is
    // locked.
    EXPECT_EQ(kind("Name"), Kind::Locked);
    EXPECT_EQ(kind("Creation order"), Kind::Locked);

    clickTab(dataBox(), imModul::info);
    const auto box = dropNew("imGroupBox");
    ASSERT_TRUE(box);
    // Freshly dropped, the box has no fields yet and its name can be typed. Its creation order
    // stays read-only even then, as the row-by-row test expects with "R".
    EXPECT_EQ(kind("Name"), Kind::Text);
    const auto panel = dropNew("imPanelBox");
    ASSERT_TRUE(panel);
    EXPECT_EQ(kind("Name"), Kind::Text);
    EXPECT_EQ(value("Prefix"), "imPanelBox");
    // "imPanelBox" has ten characters, so mid(10) leaves what follows the prefix: "imPanelBox7"
    // would show "7".
    EXPECT_EQ(value("Name"), panel->ScreenFieldName.mid(10).toStdString());
    EXPECT_EQ(row("Name")->imNamePrefix, "imPanelBox");
}

// A click on a group box reaches the field under the pointer inside it, a round rectangle too.
TEST_F(PropertySheets, AClickThroughAGroupBoxShowsTheSheetOfTheFieldInside)
{
    clickTab(dataBox(), imModul::info);
    const auto pages = dataBox().PagePanelTop;
    // The group box is dropped 350 to the left of the bare spot and 250 above it.
    const auto box =
        dropNew("imGroupBox", Spot{pages, support::bareLayoutSpot() - QPoint(350, 250) - pages->originInWindow()});
    ASSERT_TRUE(box);
    DesktopControl& group = box->obj->control();
    // The spot is relative to the group box, and the last expectation finds its 30 again as "Left
    // in GroupBox".
    const auto shape = dropNew("imRoundRectangle", Spot(Ref<DesktopControl>(refTo(&group)), {30, 40}));
    ASSERT_TRUE(shape);
    // Without this parent the click below would not be testing a field inside the group box.
    ASSERT_EQ(shape->ParentName, box->ScreenFieldName);

    // With this mode off, the click is given to the overlay of the group box and has to be passed
    // on to the field under the pointer.
    imScreenEditor::SetSelectOverlaysWithinGroupBox(false);
    settle();
    const auto cover = box->ov.lock();
    const DesktopControl& drawn = shape->obj->control();
    // Finds the middle of the shape in the coordinates of the group box's overlay. If the shape
    // starts at (30, 40) in it and measures 100 by 60, the click lands at (80, 70). Just the size
    // is halved, not the offset.
    click(cover, drawn.originInWindow() - cover->originInWindow() + QPoint(drawn.Width(), drawn.Height()) / 2);
    settleHistory();
    EXPECT_EQ(properties().CurrentImName, shape->ScreenFieldName);
    EXPECT_EQ(captions().front(), "RoundRectangle");
    EXPECT_EQ(value("Left in GroupBox"), "30");
}

TEST_F(PropertySheets, AResubmissionContainerShowsItsPrefixOfTenCharacters)
{
    clickTab(dataBox(), imModul::info);
    const auto made = dropNew("imLabel");
    ASSERT_TRUE(made);
    // The container is assembled by hand instead of being dropped. The label supplies a complete
    // set of properties to start from.
    const auto container = window().createField("resubmit");
    // A copy, so that changing type and name below does not alter the label that is still on the
    // screen.
    auto definition = makeRef<imUI::imField>(*made);
    definition->ControlType = "resubmit";
    definition->ScreenFieldName = "imResubmitFollowUp";
    container->WindowName = "WindowMain";
    // The properties must be attached before the fill, which takes type, name and the remaining
    // values of the sheet from them.
    container->FldProperties = definition;
    ASSERT_TRUE(imScreenEditor::imFillLayoutProperties(*container));
    EXPECT_EQ(captions().front(), "Resubmit");
    // "imResubmitFollowUp" is cut after the ten characters of "imResubmit", which leaves
    // "FollowUp".
    EXPECT_EQ(value("Name"), "FollowUp");
    EXPECT_EQ(value("Prefix"), "imResubmit");
    EXPECT_EQ(row("Name")->imNamePrefix, "imResubmit");
    EXPECT_EQ(captions().back(), "Protected System Field");
}

TEST_F(PropertySheets, SelectingAnotherFieldReplacesTheRows)
{
    select("imCB_adr_WantsNewsletter");
    const auto first = captions();
    // Selecting the same field twice must give the same rows, not a second set added to the first.
    select("imCB_adr_WantsNewsletter");
    EXPECT_EQ(captions(), first);
    EXPECT_EQ(value("Type"), "boolean");
    EXPECT_THAT(row("Default")->rPopUp, ElementsAre("0", "1"));
    select("imCV_adr_Photo");
    EXPECT_EQ(captions().front(), "Picture");
    // The check box sheet has a "Lists" group and the picture sheet has none, so a caption left
    // over from the earlier sheet would show up here.
    EXPECT_THAT(captions(), Not(Contains("Lists")));
    EXPECT_THAT(row("Type")->rPopUp, ElementsAre("blob"));
}

} // namespace

// Every sheet, row by row: caption and kind of each row, in order, for a new field of each control class dropped
// directly on the info screen of the main window (so "Left" and "Top", a read-only "Panel Index" and the Lists group).
// Kinds: H heading, T text, L long text, N number, C check box, P pop-up, R read-only, S protected system field. Each
// row also edits the column that its caption names.
TEST_F(PropertySheets, EverySheetHasTheCaptionsKindsAndColumnsOfItsRowsInOrder)
{
    // Rows are written as caption, colon and letter, and parted by "|". A piece that is followed
    // by more rows ends in "|". The protection piece starts with one instead, so what comes before
    // it must end without. A doubled "|" would split into an empty row and fail the comparison.
    const QString position = "Position:H|Left:N|Top:N|Height:N|Width:N|";
    const QString protection = "|Protection:H|Protected System Field:S";
    // The defaults fit most classes: a name that can be typed and a creation order that is a
    // number. Group box and panel box pass "R" for the order.
    const auto identity = [&](const QString& heading, const QString& name = "T", const QString& order = "N") {
        return heading + ":H|Name:" + name + "|Prefix:R|Creation order:" + order + "|Control type:R|Parent:R|GUID:R|" +
               position;
    };
    const QString lists = "Lists:H|Show in listbox:C|Caption:T|List column index:N|SortType:P|Show in Linkbox:C|";
    // For check boxes and radio buttons, whose caption is already a row of their "Display" group.
    const QString listsWithoutCaption = "Lists:H|Show in listbox:C|List column index:N|SortType:P|Show in Linkbox:C|";
    const QString fullDatabase =
        "Database:H|Tablename:R|Fieldname:T|Type:P|Not Null:C|Default:L|Create Index:C|Unique:C";
    // A yes-or-no column has a fixed type, so "Type" is read-only and "Default" is a pop-up
    // instead of long text.
    const QString booleanDatabase = "Database:H|Tablename:R|Fieldname:T|Type:R|Default:P|Create Index:C";
    // Shared by file box and list box. The placeholders stand for rows that one of them has and
    // the other lacks; the argument brings its own "|", so an empty one leaves no trace. The file
    // box fills in "Colum Names:L|" alone, the list box "Read Only:C|" and "Sortable:C|". Captions
    // are compared letter by letter, so they are written here exactly as the sheets show them.
    const QString listSettings = "Colum Count:N|%1Column Widths:L|Initial Value:L|%2Has Heading:C|Border:C|"
                                 "Gridlines Horizontal:P|Gridlines Vertical:P|%3Columns Resizable:C|"
                                 "Auto Hide Scrollbars:C|Enable Drag Reorder:C|Selection Type:P|";
    const QString listDatabase = "Database:H|Tablename:R|Fieldname:T|Type:P|Not Null:C";

    const std::vector<std::pair<QString, QString>> sheets = {
        {"imCanvas", identity("Picture") +
                         "Display:H|Visible:C|Enabled:C|Help Tag:L|Panel Index:R|"
                         "Behavior:H|TabIndex:N|Use Focusring:C|RB Scriptable:C|"
                         "Database:H|Tablename:R|Fieldname:T|Type:P|Not Null:C" +
                         protection},
        {"imCheckBox", identity("CheckBox") +
                           "Display:H|Caption:T|Visible:C|Enabled:C|Help Tag:L|Panel Index:R|"
                           "Behavior:H|TabIndex:N|Is searchable:C|RB Scriptable:C|" +
                           listsWithoutCaption + booleanDatabase + protection},
        {"imComboBox", identity("ComboBox") +
                           "Display:H|Visible:C|Enabled:C|Help Tag:L|Panel Index:R|"
                           "Behavior:H|TabIndex:N|Is searchable:C|Numbers only:C|Use Focusring:C|RB Scriptable:C|"
                           "Fill by script:C|" +
                           lists + fullDatabase + protection},
        {"imDateControl", identity("DateControl") +
                              "Display:H|Visible:C|Enabled:C|Help Tag:L|Panel Index:R|"
                              "Behavior:H|TabIndex:N|Date Format:P|Allow Empty Dates:C|Is searchable:C|"
                              "RB Scriptable:C|" +
                              lists + fullDatabase + protection},
        {"imFilebox", identity("FileBox") +
                          "Display:H|Visible:C|Enabled:C|Help Tag:L|Panel Index:R|"
                          "Behavior:H|TabIndex:N|Is searchable:C|Use Focusring:C|RB Scriptable:C|"
                          "Lists:H|Show in listbox:C|Caption:T|List column index:N|SortType:P|Filebox:H|" +
                          listSettings.arg("Colum Names:L|", "", "") + listDatabase + protection},
        {"imGroupBox", identity("GroupBox", "T", "R") +
                           "Display:H|Caption:T|Visible:C|Enabled:C|Help Tag:L|Panel Index:R|"
                           "Behavior:H|TabIndex:N|RB Scriptable:C" +
                           protection},
        {"imLabel", identity("Label") +
                        "Display:H|Caption:T|Visible:C|Enabled:C|Help Tag:L|Panel Index:R|"
                        "Behavior:H|TabIndex:N|Alignment:P|RB Scriptable:C" +
                        protection},
        {"imListbox", identity("ListBox") +
                          "Display:H|Visible:C|Enabled:C|Help Tag:L|Panel Index:R|"
                          "Behavior:H|TabIndex:N|Use Focusring:C|RB Scriptable:C|Listbox:H|" +
                          listSettings.arg("", "Read Only:C|", "Sortable:C|") + listDatabase + protection},
        {"imPanelBox", identity("PanelBox", "T", "R") +
                           "Display:H|Visible:C|Enabled:C|Help Tag:L|Panel Index:R|"
                           "Behavior:H|TabIndex:N|RB Scriptable:C|PanelBox:H|Page names:L" +
                           protection},
        {"imPopupMenu", identity("PopUp") +
                            "Display:H|Visible:C|Enabled:C|Initial Value:L|Help Tag:L|Panel Index:R|"
                            "Behavior:H|TabIndex:N|Is searchable:C|RB Scriptable:C|" +
                            lists +
                            "Database:H|Tablename:R|Fieldname:T|Type:P|Not Null:C|Default:L|Create Index:C|"
                            "Unique:C" +
                            protection},
        {"imQuicklook", identity("Quicklook") +
                            "Display:H|Visible:C|Enabled:C|Help Tag:L|Panel Index:R|"
                            "Appearance:H|FillColor:T|BorderColor:T|BorderWidth:N|Transparency:N|"
                            "Behaviour:H|TabIndex:N|RB Scriptable:C" +
                            protection},
        {"imRadioButton", identity("RadioButton") +
                              "Display:H|Caption:T|Visible:C|Enabled:C|Help Tag:L|Panel Index:R|"
                              "Behavior:H|TabIndex:N|Is searchable:C|RB Scriptable:C|" +
                              listsWithoutCaption + booleanDatabase + protection},
        {"imRoundRectangle", identity("RoundRectangle") +
                                 "Display:H|Visible:C|Enabled:C|Help Tag:L|Panel Index:R|"
                                 "Appearance:H|FillColor:T|BorderColor:T|BorderWidth:N|OvalWidth:N|OvalHeight:N|"
                                 "Behaviour:H|RB Scriptable:C" +
                                 protection},
        {"imScriptButton", identity("ScriptButton") +
                               "Display:H|Caption:T|Visible:C|Enabled:C|Help Tag:L|Panel Index:R|"
                               "Behavior:H|TabIndex:N|RB Scriptable:C|Switch to Editmode:C" +
                               protection},
        {"imSeparator",
         identity("Separator") + "Display:H|Visible:C|Enabled:C|Help Tag:L|Behaviour:H|RB Scriptable:C" + protection},
        {"imTextArea", identity("TextArea") +
                           "Display:H|Visible:C|Enabled:C|Read only:C|Help Tag:L|Length:N|Panel Index:R|"
                           "Behavior:H|TabIndex:N|Alignment:P|Format:L|Mask:L|Is searchable:C|Use Focusring:C|"
                           "RB Scriptable:C|" +
                           lists + fullDatabase + protection},
        {"imTextField", identity("TextField") +
                            "Display:H|Visible:C|Enabled:C|Read only:C|Help Tag:L|Cue Text:L|Length:N|Panel Index:R|"
                            "Behavior:H|TabIndex:N|Alignment:P|Format:L|Mask:L|RegEx Validation:L|Is searchable:C|"
                            "Numbers only:C|Use Focusring:C|RB Scriptable:C|" +
                            lists +
                            "Database:H|No Database Field:C|Tablename:R|Fieldname:T|Type:P|Not Null:C|"
                            "Default:L|Create Index:C|Unique:C" +
                            protection},
    };
    // A kind missing from this table makes at() throw, so a new kind of row needs a letter here
    // before its sheet can be compared.
    const std::map<Kind, QChar> letters = {
        {Kind::Heading, 'H'},  {Kind::Text, 'T'},  {Kind::LongText, 'L'}, {Kind::Number, 'N'},
        {Kind::CheckBox, 'C'}, {Kind::PopUp, 'P'}, {Kind::Locked, 'R'},   {Kind::SystemField, 'S'},
    };
    // Reads the filled list back in the same notation as the expected sheets, for example
    // "Name:T".
    const auto shown = [&] {
        QStringList rows;
        for (int index = 0; index < properties().RowCount(); ++index)
            if (const auto tag = properties().tagAt(index))
                rows << tag->rName + ':' + letters.at(tag->rType);
        return rows;
    };
    // The column of screen_fields that each caption edits; headings, "Prefix" and "GUID" edit none.
    const std::map<QString, QString> columns = {
        {"Name", "ScreenFieldName"},
        {"Creation order", "Priority"},
        {"Control type", "ControlType"},
        {"Parent", "ParentName"},
        {"Left", "X"},
        {"Top", "Y"},
        {"Height", "Height"},
        {"Width", "Width"},
        {"Caption", "Caption"},
        {"Visible", "Visible"},
        {"Enabled", "Editable"},
        {"Read only", "ReadOnly"},
        {"Help Tag", "HelpTag"},
        {"Cue Text", "CueText"},
        {"Length", "Length"},
        {"Panel Index", "PagePanelIdx"},
        {"TabIndex", "TabOrder"},
        {"Alignment", "LeftAlign"},
        {"Format", "Format"},
        {"Mask", "Mask"},
        {"RegEx Validation", "Text1"},
        {"Is searchable", "IsSearchField"},
        {"Numbers only", "NumberField"},
        {"Use Focusring", "UseFocusRing"},
        {"RB Scriptable", "HasScript"},
        {"Fill by script", "Bool1"},
        {"Date Format", "Value1"},
        {"Allow Empty Dates", "Bool2"},
        {"Switch to Editmode", "Bool3"},
        {"Show in listbox", "IsListField"},
        {"List column index", "ListColumnIdx"},
        {"SortType", "SortType"},
        {"Show in Linkbox", "IsShortListText"},
        {"No Database Field", "Bool3"},
        {"Tablename", "DBTableName"},
        {"Fieldname", "DBFieldName"},
        {"Type", "DBFieldType"},
        {"Not Null", "IsNotNull"},
        {"Default", "DefaultValue"},
        {"Create Index", "IsIndexed"},
        {"Unique", "IsUnique"},
        {"Colum Count", "Value1"},
        {"Colum Names", "FieldNames"},
        {"Column Widths", "Text1"},
        {"Initial Value", "DefaultValue"},
        {"Read Only", "ReadOnly"},
        {"Has Heading", "Bool2"},
        {"Border", "Bool3"},
        {"Gridlines Horizontal", "Length"},
        {"Gridlines Vertical", "Value3"},
        {"Sortable", "Text3"},
        {"Columns Resizable", "Bool1"},
        {"Auto Hide Scrollbars", "AutoComplete"},
        {"Enable Drag Reorder", "NumberField"},
        {"Selection Type", "Value2"},
        {"Page names", "FieldNames"},
        {"FillColor", "Text1"},
        {"BorderColor", "Text2"},
        {"BorderWidth", "Value1"},
        {"Transparency", "Value2"},
        {"OvalWidth", "Value2"},
        {"OvalHeight", "Value3"},
        {"Protected System Field", "SysRequired"},
    };
    const auto columnOf = [&](const QString& type, const QString& caption) {
        // The pop-up menu keeps its items in Text1.
        if (type == "imPopupMenu" && caption == "Initial Value")
            return QString("Text1");
        // The table goes from caption to column because one column serves several rows: Bool3 is
        // "Switch to Editmode", "Border" or "No Database Field", depending on the class. A caption
        // without an entry gives an empty string, which is what rField holds for headings,
        // "Prefix" and "GUID".
        const auto found = columns.find(caption);
        return found == columns.end() ? QString() : found->second;
    };
    // The choices of the pop-up rows whose choices differ from sheet to sheet, by row caption.
    const QString sorts = "SortType=number,text,date";
    // Entries are parted by ";", a caption from its choices by "=", and the choices by ",", so
    // none of these characters may occur inside a choice. Order matters, since whole lists are
    // compared. Classes without an entry here are skipped by the check.
    const std::map<QString, QString> choices = {
        {"imCanvas", "Type=blob"},
        {"imCheckBox", sorts + ";Default=0,1"},
        {"imComboBox", sorts + ";Type=text,integer"},
        {"imDateControl", "Date Format=0 - Automatic,1 - mm.dd.yyyy,2 - dd.mm.yyyy,3 - yyyy-mm-dd;"
                          "SortType=text,date;Type=date"},
        {"imFilebox", "SortType=text;Type=text"},
        {"imLabel", "Alignment=Left,Center,Right"},
        {"imListbox", "Type=text"},
        {"imPopupMenu", sorts + ";Type=text"},
        {"imRadioButton", sorts + ";Default=0,1"},
        {"imTextArea", "Alignment=Left,Center,Right,Justified;" + sorts + ";Type=text,blob"},
        {"imTextField", "Alignment=Left,Center,Right;" + sorts + ";Type=text,integer,double,date,timestamp"},
    };
    clickTab(dataBox(), imModul::info);
    for (const auto& [type, expected] : sheets) {
        const auto created = dropNew(type);
        ASSERT_TRUE(created);
        // An expectation and not an assertion, so one differing sheet does not keep the remaining
        // ones from being checked.
        EXPECT_THAT(shown(), ElementsAreArray(expected.split('|'))) << type.toStdString();
        for (int index = 0; index < properties().RowCount(); ++index)
            if (const auto tag = properties().tagAt(index)) {
                EXPECT_EQ(tag->rField, columnOf(type, tag->rName))
                    << type.toStdString() << " " << tag->rName.toStdString();
            }
        if (const auto rows = choices.find(type); rows != choices.end())
            for (const QString& each : rows->second.split(';')) {
                // "SortType=text,date" gives the caption "SortType" and then the list "text",
                // "date".
                const QString caption = each.section('=', 0, 0);
                ASSERT_TRUE(row(caption)) << type.toStdString() << " " << caption.toStdString();
                EXPECT_EQ(row(caption)->rPopUp, each.section('=', 1).split(','))
                    << type.toStdString() << " " << caption.toStdString();
            }
        // A list box or file box whose table name is still empty lets it be typed.
        if (type == "imListbox" || type == "imFilebox") {
            // With a table name the row is read-only, as in the sheets above. Once the name is
            // emptied and the sheet filled again, the same row must be a text row.
            ASSERT_TRUE(created->UpdateScreenFields("DBTableName", "", false));
            imScreenEditor::imFillLayoutProperties(*created->obj.lock());
            EXPECT_THAT(shown(), Contains("Tablename:T")) << type.toStdString();
        }
    }
}
