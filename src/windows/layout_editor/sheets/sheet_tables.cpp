// One table of rows for each control class. The captions are the sheets' own, the same in every language; a few keep
// the spelling that users know from earlier versions ("Colum Count", "Behaviour").
#include "platform/base/text.h"
#include "windows/layout_editor/sheets/sheet_rows.h"

#include <QHash>

#include <array>

namespace imScreenEditor::sheets {
namespace {

// The row is taken by value, so the shared constant keeps its own rules while the copy gains more.
// Rules are bits that add up: the text field's kFieldname passes withDatabaseColumn |
// lockedForSystemColumn and carries both, and rules already in the row survive.
constexpr Row with(Row row, std::uint16_t rules)
{
    row.rules |= rules;
    return row;
}

// A heading has no column and shows no value. It can still carry rules, so that it appears under
// the same condition as its group: kLists is mainWindowOnly just as the rows below it are. A rule
// on the rows alone would leave a heading over nothing.
constexpr Row heading(QStringView caption, std::uint16_t rules = 0)
{
    return {caption, {}, Kind::Heading, Shows::nothing, Choices::none, rules};
}

// The members after the kind keep the defaults of Row. A check box that needs a rule is wrapped in
// with(), as kShowInList is.
constexpr Row checkBox(QStringView caption, QStringView column)
{
    return {caption, column, Kind::CheckBox};
}

// The empty braces skip the place of the fixed text, which kBooleanType fills, to reach the
// fallback behind it. Date Format passes 3 as its fallback; the other callers leave it at 0.
constexpr Row choiceOfNumber(QStringView caption, QStringView column, Choices choices, int fallback = 0)
{
    return {caption, column, Kind::PopUp, Shows::choiceOfNumber, choices, 0, {}, fallback};
}

// Display.
constexpr Row kDisplay = heading(u"Display");
// This row serves twice: under Display for controls that show a caption, and through kListCaption
// in the Lists group of those that don't. Both edit the column Caption, so a sheet needs just one
// of the two.
constexpr Row kCaption{u"Caption", u"Caption", Kind::Text};
constexpr Row kVisible = checkBox(u"Visible", u"Visible");
constexpr Row kEnabled = checkBox(u"Enabled", u"Editable");
constexpr Row kReadOnly = checkBox(u"Read only", u"ReadOnly");
constexpr Row kHelpTag{u"Help Tag", u"HelpTag", Kind::LongText};
constexpr Row kLength{u"Length", u"Length", Kind::Number};
// The kind is Locked, but the rule popUpInPanelBox and the choices of pages belong together: the
// rule is what brings the choices into play. kPanelIndexLocked leaves out both.
constexpr Row kPanelIndex{u"Panel Index",        u"PagePanelIdx", Kind::Locked,
                          Shows::livePanelIndex, Choices::pages,  popUpInPanelBox};
// For the sheet of the panel box itself, which reads the same live index but offers no page to
// choose.
constexpr Row kPanelIndexLocked{u"Panel Index", u"PagePanelIdx", Kind::Locked, Shows::livePanelIndex};

// Behaviour.
constexpr Row kBehavior = heading(u"Behavior");
// The sheets of Quicklook, RoundRectangle and Separator use this spelling, the others kBehavior.
// Merging the two constants would change captions that users see.
constexpr Row kBehaviour = heading(u"Behaviour");
constexpr Row kTabIndex{u"TabIndex", u"TabOrder", Kind::Number};
constexpr Row kSearchable = checkBox(u"Is searchable", u"IsSearchField");
// The column NumberField has a second use: in list boxes and file boxes it stores kDragReorder.
// The two rows must not meet in one sheet, or they would edit the same value.
constexpr Row kNumbersOnly = checkBox(u"Numbers only", u"NumberField");
// Names its own way of showing the value, liveFocusRing, where the rows made by checkBox() keep
// the default.
constexpr Row kFocusRing{u"Use Focusring", u"UseFocusRing", Kind::CheckBox, Shows::liveFocusRing};
constexpr Row kScriptable = checkBox(u"RB Scriptable", u"HasScript");
constexpr Row kFormat{u"Format", u"Format", Kind::LongText};
constexpr Row kMask{u"Mask", u"Mask", Kind::LongText};

// Lists, on the main window only.
constexpr Row kLists = heading(u"Lists", mainWindowOnly);
constexpr Row kShowInList = with(checkBox(u"Show in listbox", u"IsListField"), mainWindowOnly);
constexpr Row kListCaption = with(kCaption, mainWindowOnly);
constexpr Row kListColumn{u"List column index", u"ListColumnIdx", Kind::Number,
                          Shows::column,        Choices::none,    mainWindowOnly};
// A function and not a constant because the choices differ: dates take textDate, file boxes text,
// the other callers numberTextDate. The rule mainWindowOnly is built in, so callers need no
// with().
constexpr Row sortType(Choices choices)
{
    return {u"SortType", u"SortType", Kind::PopUp, Shows::column, choices, mainWindowOnly};
}
constexpr Row kShowInLinkbox = with(checkBox(u"Show in Linkbox", u"IsShortListText"), mainWindowOnly);

// Database.
constexpr Row kDatabase = heading(u"Database");
constexpr Row kTablename{u"Tablename", u"DBTableName", Kind::Locked};
// Same caption and column as kTablename, with one more rule. List boxes and file boxes use it; the
// other sheets with a Database group use the plain row or, for text fields, add
// withDatabaseColumn.
constexpr Row kTablenameWhileNone = with(kTablename, textWhileNoTable);
constexpr Row kFieldname{u"Fieldname", u"DBFieldName", Kind::Text};
// The choices limit what a control may store: blob for a picture, date for a date control,
// columnTypes for a text field. The column is DBFieldType each time.
constexpr Row type(Choices choices)
{
    return {u"Type", u"DBFieldType", Kind::PopUp, Shows::column, choices};
}
// The text comes from the row itself, through Shows::fixed, and not from the stored column. Check
// boxes and radio buttons therefore offer no choice of type.
constexpr Row kBooleanType{u"Type", u"DBFieldType", Kind::Locked, Shows::fixed, Choices::none, 0, u"boolean"};
constexpr Row kNotNull = checkBox(u"Not Null", u"IsNotNull");
constexpr Row kDefault{u"Default", u"DefaultValue", Kind::LongText};
// Replaces the free text of kDefault where the type is fixed to boolean, so that the default is
// picked from the zeroOne choices.
constexpr Row kDefaultZeroOne{u"Default", u"DefaultValue", Kind::PopUp, Shows::column, Choices::zeroOne};
constexpr Row kCreateIndex = checkBox(u"Create Index", u"IsIndexed");
constexpr Row kUnique = checkBox(u"Unique", u"IsUnique");

// The list settings of list boxes and file boxes.
constexpr Row kColumnCount{u"Colum Count", u"Value1", Kind::Number};
// Columns such as Text1, Value1 and Bool3 have no meaning of their own; the control type decides.
// Text1 holds column widths here, the fill colour of a shape, the initial value of a pop-up and
// the validation of a text field. Before giving a sheet a new row, check that no other row of that
// sheet uses the column.
constexpr Row kColumnWidths{u"Column Widths", u"Text1", Kind::LongText};
// List boxes and file boxes keep their initial value in DefaultValue, the column of kDefault, so
// their Database groups have no default row. The pop-up differs: its initial value is in Text1 and
// its default in DefaultValue.
constexpr Row kInitialValue{u"Initial Value", u"DefaultValue", Kind::LongText};
constexpr Row kHasHeading = checkBox(u"Has Heading", u"Bool2");
constexpr Row kBorder = checkBox(u"Border", u"Bool3");
// Stored in Length, which is the text length in kLength. That works because the sheets with grid
// lines have no length row.
constexpr Row kGridLinesHorizontal = choiceOfNumber(u"Gridlines Horizontal", u"Length", Choices::gridLinesHorizontal);
constexpr Row kGridLinesVertical = choiceOfNumber(u"Gridlines Vertical", u"Value3", Choices::gridLinesVertical);
constexpr Row kColumnsResizable = checkBox(u"Columns Resizable", u"Bool1");
constexpr Row kAutoHideScrollbars = checkBox(u"Auto Hide Scrollbars", u"AutoComplete");
constexpr Row kDragReorder = checkBox(u"Enable Drag Reorder", u"NumberField");
constexpr Row kSelectionType = choiceOfNumber(u"Selection Type", u"Value2", Choices::selectionTypes);

// The shapes.
constexpr Row kAppearance = heading(u"Appearance");
constexpr Row kFillColor{u"FillColor", u"Text1", Kind::Text};
constexpr Row kBorderColor{u"BorderColor", u"Text2", Kind::Text};
// Value1 is a width here, the number of columns in kColumnCount and the date format in a date
// control.
constexpr Row kBorderWidth{u"BorderWidth", u"Value1", Kind::Number};

// clang-format off
// One line for each group of rows, in the order of the sheet.
constexpr std::array kPicture{
    kDisplay, kVisible, kEnabled, kHelpTag, kPanelIndex,
    kBehavior, kTabIndex, kFocusRing, kScriptable,
    kDatabase, kTablename, kFieldname, type(Choices::blob), kNotNull,
};

// Also the sheet of the radio button, so a change here reaches both. The Lists group has no
// caption row because Caption already stands under Display. The array takes its length from the
// rows listed, so adding one needs no count.
constexpr std::array kCheckBox{
    kDisplay, kCaption, kVisible, kEnabled, kHelpTag, kPanelIndex,
    kBehavior, kTabIndex, kSearchable, kScriptable,
    kLists, kShowInList, kListColumn, sortType(Choices::numberTextDate), kShowInLinkbox,
    kDatabase, kTablename, kFieldname, kBooleanType, kDefaultZeroOne, kCreateIndex,
};

constexpr std::array kComboBox{
    kDisplay, kVisible, kEnabled, kHelpTag, kPanelIndex,
    kBehavior, kTabIndex, kSearchable, kNumbersOnly, kFocusRing, kScriptable, checkBox(u"Fill by script", u"Bool1"),
    kLists, kShowInList, kListCaption, kListColumn, sortType(Choices::numberTextDate), kShowInLinkbox,
    kDatabase, kTablename, kFieldname, type(Choices::textInteger), kNotNull, kDefault, kCreateIndex, kUnique,
};

// The date format falls back to choice 3. Bool2, which means Has Heading in lists, stores here
// whether a date may stay empty.
constexpr std::array kDateControl{
    kDisplay, kVisible, kEnabled, kHelpTag, kPanelIndex,
    kBehavior, kTabIndex, choiceOfNumber(u"Date Format", u"Value1", Choices::dateFormats, 3),
        checkBox(u"Allow Empty Dates", u"Bool2"), kSearchable, kScriptable,
    kLists, kShowInList, kListCaption, kListColumn, sortType(Choices::textDate), kShowInLinkbox,
    kDatabase, kTablename, kFieldname, type(Choices::date), kNotNull, kDefault, kCreateIndex, kUnique,
};

// Shares most of its list settings with kListBox but adds the column names, kept in FieldNames,
// and has neither Sortable nor Read Only. A setting meant for both has to be added to both tables.
constexpr std::array kFileBox{
    kDisplay, kVisible, kEnabled, kHelpTag, kPanelIndex,
    kBehavior, kTabIndex, kSearchable, kFocusRing, kScriptable,
    kLists, kShowInList, kListCaption, kListColumn, sortType(Choices::text),
    heading(u"Filebox"), kColumnCount, Row{u"Colum Names", u"FieldNames", Kind::LongText}, kColumnWidths,
        kInitialValue, kHasHeading, kBorder, kGridLinesHorizontal, kGridLinesVertical, kColumnsResizable,
        kAutoHideScrollbars, kDragReorder, kSelectionType,
    kDatabase, kTablenameWhileNone, kFieldname, type(Choices::text), kNotNull,
};

// A group box has no Lists or Database group, as it offers no column settings.
constexpr std::array kGroupBox{
    kDisplay, kCaption, kVisible, kEnabled, kHelpTag, kPanelIndex,
    kBehavior, kTabIndex, kScriptable,
};

constexpr std::array kLabel{
    kDisplay, kCaption, kVisible, kEnabled, kHelpTag, kPanelIndex,
    kBehavior, kTabIndex, choiceOfNumber(u"Alignment", u"LeftAlign", Choices::alignments), kScriptable,
};

// Read Only stands among the list settings with a spelling of its own, not as kReadOnly under
// Display, though both edit ReadOnly. Sortable is kept in Text3.
constexpr std::array kListBox{
    kDisplay, kVisible, kEnabled, kHelpTag, kPanelIndex,
    kBehavior, kTabIndex, kFocusRing, kScriptable,
    heading(u"Listbox"), kColumnCount, kColumnWidths, kInitialValue, checkBox(u"Read Only", u"ReadOnly"), kHasHeading,
        kBorder, kGridLinesHorizontal, kGridLinesVertical, checkBox(u"Sortable", u"Text3"), kColumnsResizable,
        kAutoHideScrollbars, kDragReorder, kSelectionType,
    kDatabase, kTablenameWhileNone, kFieldname, type(Choices::text), kNotNull,
};

// The page names share the column FieldNames with the column names of a file box.
constexpr std::array kPanelBox{
    kDisplay, kVisible, kEnabled, kHelpTag, kPanelIndexLocked,
    kBehavior, kTabIndex, kScriptable,
    heading(u"PanelBox"), Row{u"Page names", u"FieldNames", Kind::LongText},
};

constexpr std::array kPopUp{
    kDisplay, kVisible, kEnabled, Row{u"Initial Value", u"Text1", Kind::LongText}, kHelpTag, kPanelIndex,
    kBehavior, kTabIndex, kSearchable, kScriptable,
    kLists, kShowInList, kListCaption, kListColumn, sortType(Choices::numberTextDate), kShowInLinkbox,
    kDatabase, kTablename, kFieldname, type(Choices::text), kNotNull, kDefault, kCreateIndex, kUnique,
};

constexpr std::array kQuicklook{
    kDisplay, kVisible, kEnabled, kHelpTag, kPanelIndex,
    kAppearance, kFillColor, kBorderColor, kBorderWidth, Row{u"Transparency", u"Value2", Kind::Number},
    kBehaviour, kTabIndex, kScriptable,
};

// Value2 is the width of the oval here but the transparency in kQuicklook, so the two tables can't
// share that row. There is no tab index either.
constexpr std::array kRoundRectangle{
    kDisplay, kVisible, kEnabled, kHelpTag, kPanelIndex,
    kAppearance, kFillColor, kBorderColor, kBorderWidth, Row{u"OvalWidth", u"Value2", Kind::Number},
        Row{u"OvalHeight", u"Value3", Kind::Number},
    kBehaviour, kScriptable,
};

constexpr std::array kScriptButton{
    kDisplay, kCaption, kVisible, kEnabled, kHelpTag, kPanelIndex,
    kBehavior, kTabIndex, kScriptable, checkBox(u"Switch to Editmode", u"Bool3"),
};

constexpr std::array kSeparator{
    kDisplay, kVisible, kEnabled, kHelpTag,
    kBehaviour, kScriptable,
};

// The alignment uses a list of choices of its own, while the column LeftAlign is the one that
// labels and text fields use.
constexpr std::array kTextArea{
    kDisplay, kVisible, kEnabled, kReadOnly, kHelpTag, kLength, kPanelIndex,
    kBehavior, kTabIndex, choiceOfNumber(u"Alignment", u"LeftAlign", Choices::alignmentsOfTextAreas), kFormat, kMask,
        kSearchable, kFocusRing, kScriptable,
    kLists, kShowInList, kListCaption, kListColumn, sortType(Choices::numberTextDate), kShowInLinkbox,
    kDatabase, kTablename, kFieldname, type(Choices::textBlob), kNotNull, kDefault, kCreateIndex, kUnique,
};

// A field of a system column keeps its name, formats, caption and column. What it lacks of a column is stored before
// these rows are shown, unless it has none ("No Database Field"), and then the rows of the column are left out.
constexpr std::array kTextField{
    kDisplay, kVisible, kEnabled, kReadOnly, kHelpTag, Row{u"Cue Text", u"CueText", Kind::LongText}, kLength,
        kPanelIndex,
    kBehavior, kTabIndex, choiceOfNumber(u"Alignment", u"LeftAlign", Choices::alignments),
        with(kFormat, lockedForSystemColumn), with(kMask, lockedForSystemColumn),
        with(Row{u"RegEx Validation", u"Text1", Kind::LongText}, lockedForSystemColumn), kSearchable, kNumbersOnly,
        kFocusRing, with(kScriptable, notSystemColumn),
    kLists, kShowInList, with(kListCaption, lockedForSystemColumn), kListColumn, sortType(Choices::numberTextDate),
        kShowInLinkbox,
    kDatabase, with(checkBox(u"No Database Field", u"Bool3"), lockedForSystemColumn),
        with(kTablename, withDatabaseColumn),
        with(kFieldname, withDatabaseColumn | lockedForSystemColumn),
        with(type(Choices::columnTypes), withDatabaseColumn | lockedForSystemColumn),
        with(kNotNull, withDatabaseColumn), with(kDefault, withDatabaseColumn),
        with(kCreateIndex, withDatabaseColumn), with(kUnique, withDatabaseColumn),
};
// clang-format on

struct SheetOfType {
    // The key under which sheetOf finds the sheet. It must be unique after text::key, since a
    // later entry with an equal key would replace the earlier one in the hash.
    QStringView controlType;
    Sheet sheet;
};

// By the words that the controls give as their ControlType.
const SheetOfType kSheets[] = {
    {u"text", {u"TextField", kTextField, {}, NameRow::lockedForSystemColumn, false, true, true}},
    {u"textarea", {u"TextArea", kTextArea}},
    {u"picture", {u"Picture", kPicture}},
    {u"quicklook", {u"Quicklook", kQuicklook}},
    {u"groupbox", {u"GroupBox", kGroupBox, {}, NameRow::lockedWhileHoldingFields, true}},
    {u"tabpanel", {u"TabPanel", {}, {}, NameRow::editable, true, false}},
    {u"separator", {u"Separator", kSeparator}},
    {u"caption", {u"Label", kLabel}},
    {u"checkbox", {u"CheckBox", kCheckBox}},
    {u"date", {u"DateControl", kDateControl}},
    {u"combobox", {u"ComboBox", kComboBox}},
    {u"popup", {u"PopUp", kPopUp}},
    {u"listbox", {u"ListBox", kListBox}},
    {u"filebox", {u"FileBox", kFileBox}},
    {u"scriptbutton", {u"ScriptButton", kScriptButton}},
    // A radio button stores what a check box stores.
    {u"radiobutton", {u"RadioButton", kCheckBox}},
    {u"roundrectangle", {u"RoundRectangle", kRoundRectangle}},
    {u"panelbox", {u"PanelBox", kPanelBox, u"imPanelBox", NameRow::lockedWhileHoldingFields, true}},
    // Its field carries SysRequired as every field does, so its sheet ends with the protection rows too.
    {u"resubmit", {u"Resubmit", {}, u"imResubmit"}},
};

} // namespace

// Returns null for a control type without an entry, so callers must test the result. The sheet
// belongs to the static table and stays valid while the program runs; callers don't own it.
const Sheet* sheetOf(const QString& controlType)
{
    // Built once, at the first call, and then only read.
    static const auto byType = [] {
        QHash<QString, const Sheet*> sheets;
        // The entry must be taken by reference: the hash keeps the address of its sheet, and a
        // copy would be gone after each turn of the loop.
        for (const SheetOfType& entry : kSheets)
            sheets.insert(text::key(entry.controlType.toString()), &entry.sheet);
        return sheets;
    }();
    // The lookup has to go through the same text::key as the insertion, or equal words could miss
    // each other.
    return byType.value(text::key(controlType));
}

} // namespace imScreenEditor::sheets
