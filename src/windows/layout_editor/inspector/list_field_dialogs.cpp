/*
 * Two modal dialogs for list fields, both opened for one row of a property sheet. The first shows
 * a screen's list fields in column order, lets the user rearrange them and on OK numbers them by
 * their place in the list. The second edits the type, alignment and offset of each column of one
 * list, working on copies in m_columns until OK turns them into JSON for the field's Text2. Both
 * hold the field weakly and cope with its absence, and both write within a HistoryStep and refuse
 * to write while the history is busy.
 */
#include "windows/layout_editor/inspector/list_field_dialogs.h"

#include "controls/fields/field_control.h"
#include "controls/helpers/field_labels.h"
#include "controls/screens/field.h"
#include "controls/screens/screen_window.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "platform/base/formats/json.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/lists/list_box.h"
#include "windows/layout_editor/inspector/row_tag.h"
#include "windows/layout_editor/layout_history.h"

namespace {

// The fields of the open windows keep their own copy of ListColumnIdx, which the sheets show.
void followNewIndex(const QString& guid, int index)
{
    // The changed field may be on either window, so both are searched; a window that does not
    // exist is passed over.
    for (const auto& window : {ScreenWindow::main(), ScreenWindow::link()}) {
        if (!window)
            continue;
        for (const auto& control : window->fields())
            if (const auto& field = control->FldProperties; field && text::same(field->GUID, guid))
                field->ListColumnIdx = index;
    }
}

} // namespace

// The list field order dialog.

WindowListFields::WindowListFields(const Ref<imSettingsRowTag>& tag)
    : DesktopWindow({.title = arbStrings::Arrange_List_Columns(),
                     .size = {296, 346},
                     .type = Types::MovableModal,
                     .hasCloseButton = false}),
      rTag(tag)
{
    imListbox1 = add<DesktopListBox>({"imListbox1", {0, 0, 296, 294}, Lock::All});
    PushButtonCancel = add<DesktopButton>({"PushButtonCancel", {20, 306, 120, 20}, Lock::LB, arbStrings::Cancel()});
    PushButtonOK = add<DesktopButton>({"PushButtonOK", {156, 306, 120, 20}, Lock::RB, arbStrings::OK()});
    imListbox1->SetAccessibleName(arbStrings::Arrange_List_Columns());
    imListbox1->SetHasBorder(false);
    imListbox1->AllowRowReordering = true;
    imListbox1->SetTooltip(arbStrings::Drag_with_mouse_to_rearr());
    // The handler's result tells whether the key was used up: true after a move, false for keys
    // left to the list itself.
    imListbox1->KeyDown.connect([this](const QString& key) { return moveSelectedRow(key); });
    PushButtonCancel->SetCancel(true);
    PushButtonCancel->Pressed.connect([this] { Close(); });
    PushButtonOK->Pressed.connect([this] {
        UpdateColumnIndexes();
        Close();
    });
    FillColumnsList();
    // Opened from the IsListField row, the dialog offers OK alone: Cancel is hidden and also loses
    // its role as the cancel button, and the window has no close button.
    if (rTag && text::same(rTag->rField, "IsListField")) {
        PushButtonCancel->SetVisible(false);
        PushButtonCancel->SetCancel(false);
    }
}

// Reads the list fields of the same Modul in their present order. Each row carries its field's
// GUID as its tag, by which UpdateColumnIndexes later finds the record, since captions need not be
// unique. Without a field or a Modul the list stays empty.
void WindowListFields::FillColumnsList()
{
    const auto field = rTag ? rTag->fld.lock() : nullptr;
    if (!field || field->imModul.isEmpty())
        return;
    const QString query = "SELECT Caption, ListColumnIdx, GUID FROM screen_fields WHERE IsListField = 1 AND Modul = ? "
                          "ORDER BY ListColumnIdx";
    try {
        const auto rows = imDB::imTempTables->SelectSQL(query, {field->imModul});
        for (; !rows->AfterLastRow(); rows->MoveToNextRow()) {
            const QString caption = rows->Column("Caption").StringValue();
            imListbox1->AddRow(caption);
            imListbox1->SetRowTagAt(imListbox1->LastAddedRowIndex(), rows->Column("GUID").StringValue());
            if (text::same(caption, field->Caption))
                imListbox1->SetSelectedRowIndex(imListbox1->LastAddedRowIndex());
        }
    } catch (const DatabaseException& error) {
        im::logError("[WindowListFields.FillColumnsList] imDatabase.ErrorMessage: " + error.Message);
        im::logError("[WindowListFields.FillColumnsList] SQL : " + query);
    }
}

// Moves the selected row one place with Alt and an arrow key, the keyboard's counterpart to
// dragging. At either end of the list nothing moves and the key is not used up.
bool WindowListFields::moveSelectedRow(const QString& key)
{
    const int row = imListbox1->SelectedRowIndex();
    const int step = key == Keys::Up ? -1 : key == Keys::Down ? 1 : 0;
    if (!Keyboard::AltKey() || step == 0 || row < 0 || row + step < 0 || row + step >= imListbox1->RowCount())
        return false;
    const QString caption = imListbox1->CellTextAt(row, 0);
    const QVariant guid = imListbox1->RowTagAt(row);
    // Removing first makes row + step the right target in both directions: in A B C, moving B (row
    // 1) down leaves A C, and inserting at 2 gives A C B. The tag does not come along with the
    // caption and is set again, or the row would lose its field.
    imListbox1->RemoveRowAt(row);
    imListbox1->AddRowAt(row + step, caption);
    imListbox1->SetRowTagAt(row + step, guid);
    imListbox1->SetSelectedRowIndex(row + step);
    return true;
}

// Every row gets its position, so that the list fields carry 0, 1, 2 ... without gaps, in the order shown.
void WindowListFields::UpdateColumnIndexes()
{
    if (imScreenEditor::imHistoryBusy())
        return;
    // Lives until the method returns, so it spans the updates of all rows and the imHistoryChanged
    // call after them.
    const imScreenEditor::HistoryStep step;
    const QString statement = QStringLiteral("UPDATE screen_fields SET ListColumnIdx = ? WHERE GUID = ?");
    for (int row = 0; row < imListbox1->RowCount(); ++row) {
        const QString guid = imListbox1->RowTagAt(row).toString();
        try {
            imDB::imTempTables->ExecuteSQL(statement, {row, guid});
            imScreenEditor::imCommitLayoutMemory();
            im::logEvent([&] {
                return QStringLiteral("[WindowListFields.UpdateColumnIndexes] SQL : UPDATE screen_fields SET "
                                      "ListColumnIdx = %1 WHERE GUID = '%2'")
                    .arg(row)
                    .arg(guid);
            });
            // Reached only once the row is written and committed, so the open fields do not take
            // an index that the database refused.
            followNewIndex(guid, row);
            if (rTag && text::same(guid, rTag->GUID))
                newIndex = row;
        } catch (const DatabaseException& error) {
            // A failed row marks the history as failed, but the loop goes on with the rows after
            // it.
            imScreenEditor::imHistoryFailed();
            im::logError("[WindowListFields.UpdateColumnIndexes] imTempTables.ErrorMessage: " + error.Message);
            im::logError("[WindowListFields.UpdateColumnIndexes] SQL : " + statement);
        }
    }
    imScreenEditor::imHistoryChanged();
    accepted = true;
    // The sheet's own value is replaced only if the dialog was opened from the ListColumnIdx row
    // and this field's row was written; newIndex is empty otherwise.
    if (rTag && newIndex && text::same(rTag->rField, "ListColumnIdx")) {
        rTag->rValue = QString::number(*newIndex);
        rTag->SettingsChanged = true;
    }
}

// The list column configuration dialog.

namespace {

// The position in these two lists is cast straight to ListCellType and ListAlignment and back, so
// their order must match the enumerations.
const QStringList kColumnTypes = {"Default", "Normal", "Checkbox", "Editable Textfield", "Editable TextArea"};
const QStringList kAlignments = {"Default", "Left", "Center", "Right", "Decimal"};

// The whole number at the start of the text, 0 without one.
int leadingNumber(const QString& text)
{
    // Text after the number is ignored: "12px" gives 12, while "-" alone or an empty text gives 0.
    // A number beyond the range of int is held at its limit, so 3000000000 becomes 2147483647.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?\\d+"));
    const auto match = number.match(text);
    return match.hasMatch() ? int(std::clamp(match.captured().trimmed().toLongLong(), qint64(INT_MIN), qint64(INT_MAX)))
                            : 0;
}

// Lets through digits, signs and the keys for editing and leaving the field. It judges single
// keys, not the whole text, so "1-2" can still be typed; leadingNumber then reads 1.
bool isOffsetKey(const QString& key)
{
    const int code = Keys::code(key);
    return (code >= '0' && code <= '9') || code == '+' || code == '-' || code == Keys::Backspace.unicode() ||
           code == Keys::Tab.unicode() || code == Keys::Delete.unicode() || code == Keys::Left.unicode() ||
           code == Keys::Right.unicode() || Keys::isReturnOrEnter(key) || code == Keys::Escape.unicode();
}

} // namespace

WindowListColumns::WindowListColumns(const Ref<imSettingsRowTag>& tag)
    : DesktopWindow({.title = arbStrings::Define_Column_Types(),
                     .size = {296, 322},
                     .type = Types::MovableModal,
                     .hasCloseButton = false}),
      rTag(tag)
{
    imLB_ColumnTypes = add<DesktopListBox>({"imLB_ColumnTypes", {0, 0, 296, 156}, Lock::LTR});
    LabelType = add<DesktopLabel>({"LabelType", {6, 168, 125, 20}, Lock::LT, arbStrings::Type()});
    pop_Type = add<DesktopPopupMenu>({"pop_Type", {143, 167, 133, 20}, Lock::LT, kColumnTypes.join('\n')});
    LabelAlign = add<DesktopLabel>({"LabelAlign", {6, 200, 125, 20}, Lock::LT, "Alignment"});
    pop_Alignment = add<DesktopPopupMenu>({"pop_Alignment", {143, 200, 133, 20}, Lock::LT, kAlignments.join('\n')});
    LabelOffset = add<DesktopLabel>({"LabelOffset", {6, 232, 125, 20}, Lock::LT, "Alignment Offset"});
    tf_Offset = add<DesktopTextField>({"tf_Offset", {143, 231, 41, 22}, Lock::LT, "0"});
    UpDownArrowsOffset = add<DesktopUpDownArrows>({"UpDownArrowsOffset", {196, 232, 13, 23}});
    UpDownArrowsOffset->SetArrowNames(imStrings::imArrowsIncrease(), imStrings::imArrowsDecrease());
    // The offset is typed into its field; Tab passes the arrows by.
    UpDownArrowsOffset->AllowTabStop = false;
    PushButtonCancel = add<DesktopButton>({"PushButtonCancel", {20, 282, 120, 20}, Lock::LB, arbStrings::Cancel()});
    PushButtonOK = add<DesktopButton>({"PushButtonOK", {156, 282, 120, 20}, Lock::RB, arbStrings::OK()});

    imLB_ColumnTypes->SetAccessibleName(arbStrings::Define_Column_Types());
    imLB_ColumnTypes->SetHasBorder(false);
    imLB_ColumnTypes->SetTooltip(arbStrings::Select_a_column_and_defi());
    for (const auto& label : {LabelType, LabelAlign, LabelOffset})
        label->SetTextAlignment(TextAlignments::Right);
    tf_Offset->SetTextAlignment(TextAlignments::Right);
    pop_Type->SetSelectedRowIndex(0);
    pop_Alignment->SetSelectedRowIndex(0);
    PushButtonCancel->SetCancel(true);

    // The editors got their first values before these connections, and FillColumnsList runs after
    // them, so that selecting its first row can bring that column into the editors.
    imLB_ColumnTypes->SelectionChanged.connect([this] { imLB_ColumnTypes_Change(); });
    pop_Type->SelectionChanged.connect([this] { pop_Type_Change(); });
    pop_Alignment->SelectionChanged.connect([this] { pop_Alignment_Change(); });
    tf_Offset->TextChanged.connect([this] { tf_Offset_TextChanged(); });
    tf_Offset->KeyDown.connect([](const QString& key) { return !isOffsetKey(key); });
    UpDownArrowsOffset->UpPressed.connect([this] { changeOffset(1); });
    UpDownArrowsOffset->DownPressed.connect([this] { changeOffset(-1); });
    PushButtonCancel->Pressed.connect([this] { Close(); });
    PushButtonOK->Pressed.connect([this] { PushButtonOK_Pressed(); });

    // Must come before FillColumnsList, which reads each column's settings out of this text.
    if (const auto field = rTag ? rTag->fld.lock() : nullptr)
        ColumnConfig = field->Text2;
    FillColumnsList();
    imUI::tieLabelsToFields(*this);
}

// Adds a row and an entry of m_columns for each of the field's Value1 columns, so that a row's
// index is also its column's index. With the names "Name" and "Age" and a Value1 of 3, the rows
// read Name, Age, Column 3; names beyond Value1 are left out.
void WindowListColumns::FillColumnsList()
{
    const auto field = rTag ? rTag->fld.lock() : nullptr;
    if (!field)
        return;
    // Splitting an empty text would yield one empty name, and the first row would be blank instead
    // of "Column 1".
    const QStringList names = field->DefaultValue.isEmpty() ? QStringList() : field->DefaultValue.split('\t');
    for (int column = 0; column < field->Value1; ++column) {
        imLB_ColumnTypes->AddRow(column < names.size() ? names[column] : "Column " + QString::number(column + 1));
        m_columns.push_back(imListColumnProperties::ReadColumn(ColumnConfig, column));
    }
    if (!m_columns.empty())
        imLB_ColumnTypes->SetSelectedRowIndex(0);
}

// Gives the column that the editors may write to, or null when no valid row is selected or while
// m_showing is set. The pointer leads into m_columns and holds only as long as that vector does
// not grow.
imListColumnProperties* WindowListColumns::selectedColumn()
{
    const int row = imLB_ColumnTypes->SelectedRowIndex();
    return !m_showing && row >= 0 && row < int(m_columns.size()) ? &m_columns[row] : nullptr;
}

void WindowListColumns::pop_Type_Change()
{
    // An empty selection is -1, which must not be cast to a type.
    if (auto* column = selectedColumn(); column && pop_Type->SelectedRowIndex() >= 0)
        column->ColumnType = ListCellType(pop_Type->SelectedRowIndex());
}

void WindowListColumns::pop_Alignment_Change()
{
    if (auto* column = selectedColumn(); column && pop_Alignment->SelectedRowIndex() >= 0)
        column->ColumnAlignment = ListAlignment(pop_Alignment->SelectedRowIndex());
}

void WindowListColumns::tf_Offset_TextChanged()
{
    // Runs at every change of the text, so a half-typed "-" stores 0 until a digit follows.
    if (auto* column = selectedColumn())
        column->ColumnAlignmentOffset = leadingNumber(tf_Offset->Text());
}

void WindowListColumns::imLB_ColumnTypes_Change()
{
    const int row = imLB_ColumnTypes->SelectedRowIndex();
    if (row < 0 || row >= int(m_columns.size()))
        return;
    const imListColumnProperties& column = m_columns[row];
    // Showing a column changes the editors, which must not write into it while they follow it.
    m_showing = true;
    pop_Type->SetSelectedRowIndex(int(column.ColumnType));
    pop_Alignment->SetSelectedRowIndex(int(column.ColumnAlignment));
    tf_Offset->SetText(QString::number(column.ColumnAlignmentOffset));
    m_showing = false;
}

void WindowListColumns::changeOffset(int step)
{
    // The sum is made in 64 bits, because one more than 2147483647 would overflow an int. The
    // column gets its value through the field's TextChanged, where leadingNumber brings such a
    // number back into range.
    tf_Offset->SetText(QString::number(qint64(leadingNumber(tf_Offset->Text())) + step));
}

// Writes m_columns as JSON: a ColumnCount and, under Columns, one object per column. The keys
// count from 0, so the row labelled "Column 1" is stored as Column0.
QString WindowListColumns::SetColumnConfig() const
{
    JSONItem columns;
    for (std::size_t index = 0; index < m_columns.size(); ++index) {
        const imListColumnProperties& each = m_columns[index];
        JSONItem column;
        column.SetValue("Caption", each.Caption);
        column.SetValue("ColumnType", qint64(each.ColumnType));
        column.SetValue("ColumnAlignment", qint64(each.ColumnAlignment));
        column.SetValue("ColumnAlignmentOffset", qint64(each.ColumnAlignmentOffset));
        // The dialog has no editor for the behavior; the value that was read goes back, with 0 in
        // place of anything outside 0 to 3.
        const int behavior = int(each.ColumnBehavior);
        column.SetValue("ColumnBehavior", qint64(behavior >= 0 && behavior <= 3 ? behavior : 0));
        columns.SetValue("Column" + QString::number(index), column);
    }
    JSONItem config;
    config.SetValue("ColumnCount", qint64(m_columns.size()));
    config.SetValue("Columns", columns);
    return config.ToString();
}

void WindowListColumns::PushButtonOK_Pressed()
{
    // While the history is busy the dialog stays open and keeps its edits, so OK can be pressed
    // again.
    if (imScreenEditor::imHistoryBusy())
        return;
    const imScreenEditor::HistoryStep step;
    ColumnConfig = SetColumnConfig();
    // The history is told of a change only if the field still exists and its update returns true.
    if (const auto field = rTag ? rTag->fld.lock() : nullptr;
        field && field->UpdateScreenFields("Text2", ColumnConfig, true))
        imScreenEditor::imHistoryChanged();
    accepted = true;
    Close();
}
