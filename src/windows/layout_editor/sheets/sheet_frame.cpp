// The frame that every property sheet shares: which list it fills, the identity, position and protection rows, and how
// a row of a sheet's table becomes a row of the list.
#include "controls/containers/panel_box.h"
#include "controls/fields/field_control.h"
#include "controls/screens/field.h"
#include "controls/screens/placement.h"
#include "controls/screens/screen_window.h"
#include "core/app/main_windows.h"
#include "core/texts/texts.h"
#include "core/util/text_helpers.h"
#include "platform/base/text.h"
#include "windows/layout_editor/container_edits.h"
#include "windows/layout_editor/inspector/settings_listbox.h"
#include "windows/layout_editor/layout_surface.h"
#include "windows/layout_editor/new_fields.h"
#include "windows/layout_editor/property_sheets.h"
#include "windows/layout_editor/sheets/field_sheets.h"
#include "windows/layout_editor/sheets/sheet_rows.h"
#include "windows/shell/folder_panes.h"
#include "windows/shell/link_window_face.h"

namespace imScreenEditor {
namespace {

using namespace sheets;

// The fields of these columns are the program's own: their names, formats and columns stay as they are.
const QStringList kSystemColumns = {"id", "DateUpdated", "DateCreated", "LastEditedBy", "Linkbox"};
// Type and module, such as "imTF_adr_".
constexpr int kNamePrefixLength = 9;

const QString kGroupBoxPrefix = QStringLiteral("imGB_");
// Ten characters with no underscore, unlike the nine of a field's type and module. It is matched
// against the start of a control's ParentName to tell whether the control lies in a panel box.
const QString kPanelBoxPrefix = QStringLiteral("imPanelBox");

// The link window has its own list, and null comes back while that window has no face; any other
// window name gets the list of the folder panes. The caller must test the result before it uses
// it.
Ref<imSettingsListbox> propertyListOf(const QString& windowName)
{
    if (text::same(windowName, kLinkWindowName))
        return Main::linkFace() ? Main::linkFace()->imSettingsListbox1 : nullptr;
    return FolderPanes::current->propertyList();
}

QString creationOrderTip()
{
    return "lower number: background" + im::nl1() + "higher number: foreground" + im::nl1() + "Requires restart.";
}

// The order within each list is part of its meaning: a row with Shows::choiceOfNumber uses the
// stored number as a position here, so moving or inserting an entry changes what stored numbers
// show. The catalogue texts are fetched at each call.
QStringList fixedChoices(Choices choices)
{
    switch (choices) {
    case Choices::numberTextDate: return {"number", "text", "date"};
    case Choices::textDate: return {"text", "date"};
    case Choices::text: return {"text"};
    case Choices::date: return {"date"};
    case Choices::blob: return {"blob"};
    case Choices::textInteger: return {"text", "integer"};
    case Choices::textBlob: return {"text", "blob"};
    case Choices::columnTypes: return {"text", "integer", "double", "date", "timestamp"};
    case Choices::zeroOne: return {"0", "1"};
    case Choices::alignments:
        return {imStrings::imLayoutTextFieldAlignLeft(), imStrings::imLayoutTextFieldAlignCenter(),
                imStrings::imLayoutTextFieldAlignRight()};
    case Choices::alignmentsOfTextAreas:
        return {imStrings::imLayoutTextFieldAlignLeft(), imStrings::imLayoutTextFieldAlignCenter(),
                imStrings::imLayoutTextFieldAlignRight(), imStrings::imLayoutTextFieldAlignJustified()};
    case Choices::gridLinesHorizontal:
        return {imStrings::imLayoutListboxGridHorizontalDefault(),
                imStrings::imLayoutListboxGridHorizontalNone(),
                imStrings::imLayoutListboxGridHorizontalThinDotted(),
                imStrings::imLayoutListboxGridHorizontalThinSolid(),
                imStrings::imLayoutListboxGridHorizontalThickSolid(),
                imStrings::imLayoutListboxGridHorizontalDoubleThinSolid()};
    case Choices::gridLinesVertical:
        return {imStrings::imLayoutListboxGridVerticalDefault(),
                imStrings::imLayoutListboxGridVerticalNone(),
                imStrings::imLayoutListboxGridVerticalThinDotted(),
                imStrings::imLayoutListboxGridVerticalThinSolid(),
                imStrings::imLayoutListboxGridVerticalThickSolid(),
                imStrings::imLayoutListboxGridVerticalDoubleThinSolid()};
    case Choices::selectionTypes:
        return {imStrings::imLayoutListboxSelectionTypeSingle(), imStrings::imLayoutListboxSelectionTypeMultiple()};
    // Each text begins with its own position, so a stored 2 picks "2 - dd.mm.yyyy".
    case Choices::dateFormats: return {"0 - Automatic", "1 - mm.dd.yyyy", "2 - dd.mm.yyyy", "3 - yyyy-mm-dd"};
    case Choices::none:
    // Page names belong to one particular panel box, so choicesOf reads them there and never asks
    // here.
    case Choices::pages: return {};
    }
    return {};
}

// The control's number among the controls of its window that share its set's name, from 1, as new fields are numbered.
int numberInSet(FieldControl& control)
{
    // A control without a window has nothing to be counted among and takes number 1.
    const auto window = control.screenWindow();
    if (!window)
        return 1;
    const QString& set = control.control().Name();
    int number = 0;
    // Counts in the order of the window's fields and stops at the control itself: the third
    // control of its set gets 3, whatever follows it. A control that is not in that list gets the
    // size of the whole set.
    for (const auto& field : window->fields())
        if (field->control().Name() == set) {
            ++number;
            if (field.get() == &control)
                break;
        }
    return number;
}

// The table and column that a text field gets when it has none, stored before the sheet shows them: the table of the
// screen it lies on, a column named after its control that no other field uses, and text.
void storeDatabaseDefaults(FieldControl& control, imUI::imField& field)
{
    // A field marked as having no database column keeps its empty values; the rows under
    // withDatabaseColumn are left out for it as well.
    if (field.Bool3)
        return;
    // Each of the three values is filled in only when empty, so a table, column or type chosen
    // earlier is never overwritten and showing the sheet again stores nothing new over it.
    if (field.DBTableName.isEmpty()) {
        const bool isLink = text::same(field.WindowName, kLinkWindowName);
        const QString table =
            isLink ? Main::linkFace()->imLinkGetActiveModulName() : LayoutSurface::current->shownTable();
        field.UpdateScreenFields("DBTableName", table, false);
    }
    // The number makes only the proposal, such as "DBField3" for the third control of its set;
    // GetUniqueDBFieldName has the last word on the name.
    if (field.DBFieldName.isEmpty())
        field.UpdateScreenFields("DBFieldName", GetUniqueDBFieldName("DBField" + QString::number(numberInSet(control))),
                                 false);
    if (field.DBFieldType.isEmpty())
        field.UpdateScreenFields("DBFieldType", "text", false);
}

// One sheet being filled into one list.
class SheetFill {
public:
    // The control, list and sheet are held by reference, so the object must not outlive the call
    // that fills the list. What the rules ask about (main window, system column, panel box) is
    // settled once here, so all rows of one sheet are judged by the same answers.
    SheetFill(FieldControl& control, const Ref<imUI::imField>& field, imSettingsListbox& list, const Sheet& sheet)
        : m_control(control), m_live(control.control()), m_field(field), m_list(list), m_sheet(sheet),
          m_isMain(text::same(control.WindowName, kMainWindowName)),
          m_isSystemColumn(text::isOneOf(field->DBFieldName, kSystemColumns)), m_panelBox(parentPanelBox())
    {}

    // Rows are appended in the order of these calls, which is therefore the order the user sees.
    // The rows of the table that do not stand are skipped without leaving a gap.
    void run()
    {
        m_list.addHeading(m_sheet.typeWord.toString());
        addIdentityRows();
        imAddLayoutPositionRows();
        for (const Row& row : m_sheet.rows)
            if (stands(row))
                add(row);
        if (m_sheet.protection) {
            m_list.addHeading("Protection");
            add("Protected System Field", m_field->columnText("SysRequired"), Kind::SystemField, "SysRequired");
        }
    }

private:
    // The panel box on one of whose pages the control lies, found by the name the control has of it.
    Ref<imPanelBox> parentPanelBox() const
    {
        // Controls directly on the screen or in a group box end here with null, which makes their
        // page row read-only and its choices empty.
        if (!text::startsWith(m_control.ParentName, kPanelBoxPrefix))
            return nullptr;
        const auto window = ScreenWindow::named(m_control.WindowName);
        return window ? window->find<imPanelBox>(m_control.ParentName) : nullptr;
    }

    void addIdentityRows()
    {
        const imUI::imField& field = *m_field;
        const QString& name = field.ScreenFieldName;
        const bool fixedPrefix = !m_sheet.fixedPrefix.isEmpty();
        const qint64 prefixLength = fixedPrefix ? m_sheet.fixedPrefix.size() : kNamePrefixLength;
        // The row shows the name without its prefix: "imTF_adr_City" is split after nine
        // characters into "City" here and "imTF_adr_" in the Prefix row. Both rows must use the
        // same length, or characters would be lost or shown twice.
        add("Name", text::middle(name, prefixLength), nameKind(), "ScreenFieldName");
        // The list is given the full name, prefix included, not the shortened one that the row
        // shows.
        m_list.CurrentImName = name;
        add("Prefix", fixedPrefix ? m_sheet.fixedPrefix.toString() : text::left(name, kNamePrefixLength), Kind::Locked,
            {});
        add("Creation order", QString::number(field.Priority),
            m_sheet.creationOrderLocked ? Kind::Locked : Kind::Number, "Priority", creationOrderTip());
        add("Control type", field.ControlType, Kind::Locked, "ControlType");
        add("Parent", field.ParentName, Kind::Locked, "ParentName");
        // Without a column the row edits nothing, as with the Prefix row.
        add("GUID", field.GUID, Kind::Locked, {});
    }

    // The answer holds for the moment of filling. A container that holds fields is locked because
    // they refer to it by name in ParentName, as parentPanelBox shows; a new name would leave them
    // pointing at the old one.
    Kind nameKind() const
    {
        switch (m_sheet.name) {
        case NameRow::editable: return Kind::Text;
        case NameRow::lockedForSystemColumn: return m_isSystemColumn ? Kind::Locked : Kind::Text;
        case NameRow::lockedWhileHoldingFields: return PanelBoxIsEmpty(m_control.imName) ? Kind::Text : Kind::Locked;
        }
        return Kind::Locked;
    }

    // X and Y as the layout stores them, measured from where it places the field: the group box that holds it, the
    // panel box page, or the screen. A field of a group box that is gone shows its stored place and cannot be moved.
    void imAddLayoutPositionRows()
    {
        m_list.addHeading("Position");
        const imUI::imField& field = *m_field;
        QString captions[2] = {"Left", "Top"};
        QString tooltip;
        Kind kind = Kind::Number;
        QPoint shown;
        if (text::startsWith(field.ParentName, kGroupBoxPrefix)) {
            captions[0] = "Left in GroupBox";
            captions[1] = "Top in GroupBox";
            // The box must be found, not just named: the distance is taken between two live
            // origins. A control at 140, 90 in a box at 100, 60 shows 40 and 30.
            if (const auto box = field.imLayoutParentGroupBox()) {
                shown = m_live.originInWindow() - box->originInWindow();
                tooltip = "Distance from the GroupBox origin in logical units. The control and its selection handles "
                          "must fit inside the GroupBox.";
            } else {
                // With no box to measure from, the stored numbers are shown untouched, and the
                // lock covers X and Y only; height and width below stay editable.
                shown = QPoint(field.x, field.y);
                kind = Kind::Locked;
                tooltip = "Parent GroupBox not found; position cannot be edited.";
            }
        } else {
            const auto host = m_live.Parent();
            // A control without a parent is measured from the window's own origin, since the empty
            // point is 0, 0.
            shown = m_live.originInWindow() - (host ? imUI::storedOrigin(field, *host) : QPoint());
        }
        add(captions[0], QString::number(shown.x()), kind, "X", tooltip);
        add(captions[1], QString::number(shown.y()), kind, "Y", tooltip);
        add("Height", QString::number(m_live.Height()), Kind::Number, "Height");
        add("Width", QString::number(m_live.Width()), Kind::Number, "Width");
    }

    // The rules are bits and can be combined: a row stands only if none of its conditions rules it
    // out, and a row without rules always stands.
    bool stands(const Row& row) const
    {
        if ((row.rules & mainWindowOnly) && !m_isMain)
            return false;
        if ((row.rules & withDatabaseColumn) && m_field->Bool3)
            return false;
        return !((row.rules & notSystemColumn) && m_isSystemColumn);
    }

    // The first matching rule wins, so the order counts: a row that carries both
    // lockedForSystemColumn and textWhileNoTable is read-only for the column "id" even while the
    // table name is empty.
    Kind kindOf(const Row& row) const
    {
        if ((row.rules & lockedForSystemColumn) && m_isSystemColumn)
            return Kind::Locked;
        if (row.rules & textWhileNoTable)
            return m_field->DBTableName.isEmpty() ? Kind::Text : Kind::Locked;
        if (row.rules & popUpInPanelBox)
            return m_panelBox ? Kind::PopUp : Kind::Locked;
        return row.kind;
    }

    QStringList choicesOf(const Row& row) const
    {
        if (row.choices != Choices::pages)
            return fixedChoices(row.choices);
        if (!m_panelBox)
            return {};
        const QString pages = m_panelBox->TabNames();
        // The names come as one text joined by asterisks, "A*B" for two pages. The empty text is
        // caught first because splitting it would give one nameless page instead of none.
        return pages.isEmpty() ? QStringList() : pages.split(u'*');
    }

    QString valueOf(const Row& row, const QStringList& choices) const
    {
        switch (row.shows) {
        case Shows::column: return m_field->columnText(row.column.toString());
        case Shows::nothing: return {};
        case Shows::livePanelIndex: return QString::number(m_live.PanelIndex());
        case Shows::liveFocusRing: return m_live.AllowFocusRing() ? "True" : "False";
        case Shows::fixed: return row.fixed.toString();
        case Shows::choiceOfNumber: {
            // Text that is not a number, the empty one included, reads as 0 and so shows the first
            // choice, not the fallback. The fallback serves negative numbers and those past the
            // end: with four choices, 3 is the last that fits and 4 falls back.
            const qint64 number = m_field->columnText(row.column.toString()).toLongLong();
            return choices.value(number >= 0 && number < choices.size() ? number : row.fallback);
        }
        }
        return {};
    }

    void add(const Row& row)
    {
        // A heading uses nothing of its row but the caption, so it leaves before kind, choices and
        // value are worked out.
        if (row.kind == Kind::Heading) {
            m_list.addHeading(row.caption.toString());
            return;
        }
        const Kind kind = kindOf(row);
        // The choices name the value of a row that shows a number as one of them, even where it is read-only.
        const QStringList choices = row.choices == Choices::none ? QStringList() : choicesOf(row);
        const QString value = valueOf(row, choices);
        // Tests the kind after the rules, not the row's own: a pop-up locked by a rule becomes a
        // plain read-only row that still shows its value.
        if (kind == Kind::PopUp)
            m_list.addChoice(row.caption.toString(), value, choices, row.column.toString(), m_field);
        else
            add(row.caption.toString(), value, kind, row.column.toString());
    }

    void add(const QString& caption, const QString& value, Kind kind, const QString& column,
             const QString& tooltip = {})
    {
        m_list.addProperty(caption, value, kind, column, m_field, tooltip);
    }

    // Members are initialised in this order, whatever the constructor's list says. parentPanelBox
    // runs for the last of them and reads m_control, so m_control must stay above m_panelBox.
    FieldControl& m_control;
    const DesktopControl& m_live;
    Ref<imUI::imField> m_field;
    imSettingsListbox& m_list;
    const Sheet& m_sheet;
    bool m_isMain;
    bool m_isSystemColumn;
    Ref<imPanelBox> m_panelBox;
};

class Sheets : public PropertySheetHost {
public:
    // The result is dropped: selecting a control that has no sheet leaves the rows already in the
    // list.
    void showSheetOf(FieldControl& control) override { imFillLayoutProperties(control); }
    void clear(const QString&) override {}
};

} // namespace

bool imFillLayoutProperties(FieldControl& control)
{
    const Sheet* sheet = sheetOf(control.controlType());
    const auto list = propertyListOf(control.WindowName);
    // Tested before anything is removed, so that a control without a sheet does not empty the
    // list.
    if (!sheet || !list)
        return false;
    // The rows of the field shown before would edit that field, which is no longer the selected one.
    list->RemoveAllRows();
    const auto field = control.FldProperties;
    if (!field)
        return false;
    // Must come before SheetFill is built: its constructor reads DBFieldName to recognise system
    // columns, and its rows read the table, column and type.
    if (sheet->storesDatabaseDefaults)
        storeDatabaseDefaults(control, *field);
    SheetFill(control, field, *list, *sheet).run();
    return true;
}

void installPropertySheets()
{
    // Static because the host is handed over as a pointer that is used long after this function
    // returns. A second call sets the same object again.
    static Sheets sheets;
    PropertySheetHost::current.set(&sheets);
}

} // namespace imScreenEditor
