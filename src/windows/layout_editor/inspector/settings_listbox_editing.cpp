// Editing a value in its cell: the key filter of the name cells, the live check that colours a name that is taken,
// and the check and store when the cell loses the focus; then the actions of a finished edit or a clicked check box
// that do more than store one value.
#include "windows/layout_editor/inspector/settings_listbox.h"

#include "controls/containers/panel_box.h"
#include "controls/fields/choice_fields.h"
#include "controls/screens/field.h"
#include "controls/screens/screen_window.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/text.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"
#include "windows/layout_editor/inspector/name_rules.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/layout_surface.h"

using namespace inspector;

namespace {

bool isNameColumn(const QString& column)
{
    return text::isOneOf(column, {"ScreenFieldName", "DBFieldName", "DBTableName"});
}

// The whole numbers that a number row may hold, by its column; other number columns take 0 to kLargest.
struct NumberRange {
    const char* column;
    qint64 lowest;
};
constexpr qint64 kLargest = 32000;
constexpr NumberRange kSignedNumbers[] = {
    {"X", -kLargest}, {"Y", -kLargest}, {"Priority", -kLargest}, {"TabOrder", -1}};

QString numberProblem(const QString& column, const QString& typed)
{
    const auto range =
        std::ranges::find_if(kSignedNumbers, [&](const auto& each) { return text::same(each.column, column); });
    const qint64 lowest = range != std::end(kSignedNumbers) ? range->lowest : 0;
    bool read = false;
    const qint64 number = typed.trimmed().toLongLong(&read);
    if (read && number >= lowest && number <= kLargest)
        return {};
    return QStringLiteral("A whole number from %1 to %2 is needed.").arg(lowest).arg(kLargest);
}

} // namespace

// Those edited in the cell, not those of a dialog.
bool imSettingsListbox::editsInPlace(const imSettingsRowTag& tag)
{
    switch (tag.rType) {
    case imSettingsRowTag::Text: return true;
    case imSettingsRowTag::LongText: return !text::same(tag.rName, "RegEx Validation");
    case imSettingsRowTag::Number: return !text::same(tag.rField, "ListColumnIdx");
    default: return false;
    }
}

void imSettingsListbox::onCellFocusReceived(int row, int column)
{
    rememberCell(row, column);
    m_editedTag = tagAt(row);
    m_editing = true;
    DesktopListBox::onCellFocusReceived(row, column);
}

void imSettingsListbox::rememberCell(int row, int column)
{
    LastCellValue = {QString::number(row), QString::number(column), CellTextAt(row, 1)};
}

bool imSettingsListbox::onCellKeyDown(int row, int column, const QString& key)
{
    if (DesktopListBox::onCellKeyDown(row, column, key))
        return true;
    if (key == Keys::Tab) {
        editNextCell(row, Keyboard::ShiftKey());
        return true;
    }
    const auto tag = tagAt(row);
    if (!tag || tag->rType != Kind::Text || column != 1 || !isNameColumn(tag->rField))
        return false;
    // Return and Escape finish the edit, as in every other cell; Home and End move in the name as they do there.
    if (Keys::isReturnOrEnter(key) || key == Keys::Escape || key == Keys::Home || key == Keys::End)
        return false;
    return !isDigitOrLegalCharacter(key);
}

void imSettingsListbox::editNextCell(int row, bool backwards)
{
    endEditing();
    for (int next = row + (backwards ? -1 : 1); next >= 0 && next < RowCount(); next += backwards ? -1 : 1) {
        const auto tag = tagAt(next);
        if (!tag || !editsInPlace(*tag))
            continue;
        SetSelectedRowIndex(next);
        rememberCell(next, 1);
        editInPlace(next);
        return;
    }
}

void imSettingsListbox::onCellTextChanged(int row, int column)
{
    DesktopListBox::onCellTextChanged(row, column);
    const auto tag = tagAt(row);
    const auto field = tag ? tag->fld.lock() : nullptr;
    const QString typed = CellTextAt(row, 1);
    if (!field || tag->rType != Kind::Text || column != 1 || typed == LastCellValue[2])
        return;
    if (text::same(tag->rField, "ScreenFieldName")) {
        const QString name = tag->imNamePrefix + typed;
        IsUniqueScreenFieldName = IsUniqueFieldName(name, tag->GUID) && screenFieldNameProblem(name).isEmpty();
        editingColour(IsUniqueScreenFieldName);
    } else if (text::same(tag->rField, "Caption") && !field->DBTableName.isEmpty()) {
        IsUniqueCaptionName = IsUniqueCaption(typed, tag->GUID, field->DBTableName);
        editingColour(IsUniqueCaptionName);
    } else if (text::same(tag->rField, "DBFieldName")) {
        IsUniqueDatabaseFieldName =
            IsUniqueDBFieldName(typed, field->DBTableName, tag->GUID) && fieldColumnNameProblem(typed).isEmpty();
        editingColour(IsUniqueDatabaseFieldName);
    }
}

void imSettingsListbox::editingColour(bool unique)
{
    SetEditorTextColor(unique ? SystemColors::TextColor() : QColor(Qt::red));
}

void imSettingsListbox::onCellFocusLost(int row, int column)
{
    DesktopListBox::onCellFocusLost(row, column);
    if (imScreenEditor::imHistoryBusy())
        return;
    const imScreenEditor::HistoryStep step;
    const auto tag = tagAt(row);
    // Exactly: a change of letter case alone is a change that is stored.
    if (QString::number(row) != LastCellValue[0] || CellTextAt(row, 1) == LastCellValue[2] || !tag)
        return;
    const auto value = checkedEdit(row, *tag);
    if (!value)
        return;
    const bool isName = text::same(tag->rField, "ScreenFieldName");
    if (store(*tag, *value, true)) {
        // The row shows, and keeps as its value, the name without its prefix.
        if (isName)
            tag->rValue = CellTextAt(row, 1);
        // A number shows as the field keeps it: typed as +050, it is 50.
        if (const auto field = tag->fld.lock(); field && tag->rType == Kind::Number) {
            tag->rValue = field->columnText(tag->rField);
            SetCellTextAt(row, 1, tag->rValue);
        }
        // In the same step of the history, so that one undo takes back both.
        if (text::same(tag->rField, "DBFieldName"))
            renameComboTable(*tag, *value);
    } else {
        // Refused or not stored: the row shows what the field keeps.
        SetCellTextAt(row, 1, LastCellValue[2]);
    }
}

// Names are cleaned and must be free; a refused value goes back to the value at the start of the edit, and the field
// keeps what it stored.
std::optional<QString> imSettingsListbox::checkedEdit(int row, imSettingsRowTag& tag)
{
    const auto field = tag.fld.lock();
    QString typed = CellTextAt(row, 1);
    if (!field)
        return std::nullopt;
    if (tag.rType == Kind::Number) {
        // The field checks a place in a group box against the box, whole number first.
        if (text::isOneOf(tag.rField, {"X", "Y"}) && text::startsWith(field->ParentName, "imGB_"))
            return typed;
        if (const QString problem = numberProblem(tag.rField, typed); !problem.isEmpty())
            return refuse(row, typed, problem), std::nullopt;
        return typed.trimmed();
    }
    if (tag.rType != Kind::Text)
        return typed;

    // A name of which nothing legal is left is refused, and the cell shows the name of the start again.
    if (text::isOneOf(tag.rField, {"ScreenFieldName", "DBFieldName", "DBTableName"}) &&
        ReplaceInvalidCharacters(typed, {}).isEmpty())
        return refuse(row, typed, columnNameProblem({})), std::nullopt;

    if (text::same(tag.rField, "ScreenFieldName")) {
        typed = ReplaceInvalidCharacters(typed, LastCellValue[2]);
        SetCellTextAt(row, 1, typed);
        if (typed == LastCellValue[2])
            return std::nullopt;
        const QString name = tag.imNamePrefix + typed;
        if (const QString problem = screenFieldNameProblem(name); !problem.isEmpty())
            return refuse(row, typed, problem), std::nullopt;
        IsUniqueScreenFieldName = IsUniqueFieldName(name, tag.GUID);
        if (!IsUniqueScreenFieldName)
            return refuse(row, typed, arbStrings::fieldname_already_exists(), true), std::nullopt;
        return name;
    }
    if (text::isOneOf(tag.rField, {"DBFieldName", "DBTableName"})) {
        typed = ReplaceInvalidCharacters(typed, LastCellValue[2]);
        SetCellTextAt(row, 1, typed);
        if (typed == LastCellValue[2])
            return std::nullopt;
        const bool isField = text::same(tag.rField, "DBFieldName");
        if (const QString problem = isField ? fieldColumnNameProblem(typed) : columnNameProblem(typed);
            !problem.isEmpty())
            return refuse(row, typed, problem), std::nullopt;
        if (isField) {
            IsUniqueDatabaseFieldName = IsUniqueDBFieldName(typed, field->DBTableName, tag.GUID);
            if (!IsUniqueDatabaseFieldName)
                return refuse(row, typed, arbStrings::Database_fieldname_alrea(), true), std::nullopt;
        }
        return typed;
    }
    if (text::same(tag.rField, "Caption")) {
        if (typed.isEmpty()) {
            SetCellTextAt(row, 1, LastCellValue[2]);
            return std::nullopt;
        }
        if (!field->DBTableName.isEmpty()) {
            IsUniqueCaptionName = IsUniqueCaption(typed, tag.GUID, field->DBTableName);
            if (!IsUniqueCaptionName)
                return refuse(row, typed, arbStrings::caption_already_exists_i() + " " + field->imModul, true),
                       std::nullopt;
        }
        return typed;
    }
    if (const QString problem = colorTextProblem(typed);
        text::isOneOf(tag.rField, {"Text1", "Text2"}) && !problem.isEmpty())
        return refuse(row, typed, problem), std::nullopt;
    return typed;
}

void imSettingsListbox::refuse(int row, const QString& text, const QString& reason, bool taken)
{
    // A name of which nothing was typed is not shown before the reason.
    const QString named = text.trimmed().isEmpty() ? reason : text + " : " + reason;
    im::imMessageBox(named + (taken ? im::nl2() + arbStrings::Please_change_to_a_uniqu() : QString()));
    SetCellTextAt(row, 1, LastCellValue[2]);
}

bool imSettingsListbox::store(imSettingsRowTag& tag, const QString& value, bool applyLayout)
{
    const auto field = tag.fld.lock();
    if (!field || !field->UpdateScreenFields(tag.rField, value, applyLayout))
        return false;
    imScreenEditor::imHistoryChanged();
    // A field placed past the view from here is reached by the data box's scroll bars, as one dropped there is.
    if (text::isOneOf(tag.rField, {"X", "Y", "Width", "Height"}) && !text::same(field->WindowName, kLinkWindowName) &&
        ScreenWindow::main())
        LayoutSurface::current->fitScrollBars();
    tag.rValue = value;
    tag.SettingsChanged = true;
    if (text::same(tag.rField, "ScreenFieldName"))
        CurrentImName = value;
    return true;
}

// The committed edit, or the click on a check box.

void imSettingsListbox::onCellAction(int row, int column)
{
    DesktopListBox::onCellAction(row, column);
    if (imScreenEditor::imHistoryBusy())
        return;
    const imScreenEditor::HistoryStep step;
    const auto tag = tagAt(row);
    const auto field = tag ? tag->fld.lock() : nullptr;
    // After an edit whose store filled the list anew, the row is another property's.
    const bool edited = std::exchange(m_editing, false);
    const bool sameRow = !edited || (tag && m_editedTag.lock() == tag);
    m_editedTag.reset();
    if (!field || !sameRow || (edited && tag->rType != Kind::LongText))
        return;
    const QString typed = CellTextAt(row, 1);
    switch (tag->rType) {
    case Kind::LongText:
        // The pages follow the names once they are stored.
        if (text::same(tag->rField, "FieldNames") && text::same(field->ControlType, "panelbox") && column == 1 &&
            typed != LastCellValue[2] && field->FieldNames == typed)
            if (const auto pages = field->obj.lock().as<imPanelBox>()) {
                pages->UpdatePages(typed);
                pages->control().Refresh();
            }
        break;
    case Kind::CheckBox:
        if (text::same(tag->rField, "Bool3") && tag->imNamePrefix.startsWith("imTF", Qt::CaseInsensitive))
            if (const auto control = field->obj.lock())
                refillSheet(*control);
        break;
    case Kind::SystemField: protectSystemField(row, *tag); break;
    default: break;
    }
}

// A combo box of integers has a code table named after its column, which follows a new name.
void imSettingsListbox::renameComboTable(imSettingsRowTag& tag, const QString& newName)
{
    const auto field = tag.fld.lock();
    if (!field || !text::same(field->ControlType, "combobox"))
        return;
    const QString table = getNewTableName(field->DBFieldType, field->imModul, newName);
    if (table.isEmpty() || table == field->DBTableName || !field->UpdateScreenFields("DBTableName", table, false))
        return;
    imScreenEditor::imHistoryChanged();
    tag.SettingsChanged = true;
    if (const auto combo = field->obj.lock().as<imComboBox>()) {
        combo->imDBFieldName = newName;
        refillSheet(*combo);
    }
}

void imSettingsListbox::protectSystemField(int row, imSettingsRowTag& tag)
{
    if (!CellCheckBoxValueAt(row, 1)) {
        // There is no way back to an unprotected field.
        SetCellCheckBoxValueAt(row, 1, true);
        return;
    }
    MessageDialog dialog;
    dialog.IconType = MessageDialog::IconTypes::Caution;
    dialog.Message = arbStrings::CAUTION_You_cant_go_ba();
    dialog.Explanation = "\n" + arbStrings::If_you_save_this_field() + "\n" + arbStrings::and_you_will_not_be_able();
    dialog.ActionButton.Caption = arbStrings::Save();
    dialog.CancelButton.Visible = true;
    const auto field = tag.fld.lock();
    if (dialog.ShowModal() != MessageDialog::Result::Action || !store(tag, "1", false)) {
        SetCellCheckBoxValueAt(row, 1, false);
        return;
    }
    Refresh();
}
