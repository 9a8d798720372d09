// A press on a cell of the property list, by kind of row: editing in place, the dialogs of the "…" button, the check
// boxes and the pop-up menus. Every press is one step of the layout history, however many dialogs it opens and values
// it stores. By the keyboard, Return presses the value cell of the selected row and Alt with Return or the down arrow
// its button.
#include "windows/layout_editor/inspector/settings_listbox.h"

#include "controls/containers/panel_box.h"
#include "controls/dialogs/regex_editor.h"
#include "controls/fields/choice_fields.h"
#include "controls/screens/field.h"
#include "controls/state/edit_state.h"
#include "core/texts/texts.h"
#include "platform/base/text.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/menus/menu_item.h"
#include "windows/layout_editor/inspector/list_field_dialogs.h"
#include "windows/layout_editor/inspector/name_rules.h"
#include "windows/layout_editor/inspector/value_dialogs.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/layout_mode.h"
#include "windows/layout_editor/toolbox.h"

namespace {

constexpr int kValueColumn = 1;
constexpr int kButtonColumn = 2;

// A character typed without a command key; the space presses the row, as Return does.
bool startsTyping(const QString& key)
{
    return key.size() == 1 && key.front().isPrint() && key != " " && !Keyboard::ControlKey() && !Keyboard::AltKey();
}

bool isRegexRow(const imSettingsRowTag& tag)
{
    return text::same(tag.rField, "Text1") && text::same(tag.rName, "RegEx Validation");
}

// The stored value of a choice whose menu texts are catalogue texts: its position in the table, 0 for none.
using Texts = std::initializer_list<QString (*)()>;
QString positionAmong(const QString& chosen, Texts texts)
{
    int position = 0;
    for (const auto text : texts) {
        if (text::same(chosen, text()))
            return QString::number(position);
        ++position;
    }
    return "0";
}

} // namespace

bool imSettingsListbox::onCellPressed(int row, int column, int x, int y)
{
    if (DesktopListBox::onCellPressed(row, column, x, y))
        return true;
    return press(row, column, System::mousePosition());
}

bool imSettingsListbox::press(int row, int column, QPoint screenPoint)
{
    // While a restore is queued or runs nothing may change, not even the look of a check box.
    if (imScreenEditor::imHistoryBusy())
        return true;
    m_pressPoint = screenPoint;
    const imScreenEditor::HistoryStep step;
    const auto tag = tagAt(row);
    if (!tag)
        return false;
    rememberCell(row, column);
    switch (tag->rType) {
    case Kind::Text: return pressText(row, column, tag);
    case Kind::LongText: return pressLongText(row, column, tag);
    case Kind::Number: return pressNumber(row, column, tag);
    case Kind::CheckBox: return pressCheckBox(row, column, tag);
    case Kind::PopUp: return pressPopUp(row, column, tag);
    case Kind::Heading: return true;
    default: return false;
    }
}

void imSettingsListbox::editInPlace(int row)
{
    SetCellTypeAt(row, kValueColumn, CellTypes::TextField);
    EditCellAt(row, kValueColumn);
}

void imSettingsListbox::showAtPointer(DesktopWindow& dialog, int offset) const
{
    QRect bounds = dialog.Bounds();
    bounds.moveTopLeft({m_pressPoint.x() - bounds.width() + offset, m_pressPoint.y()});
    // Beside the pointer, but whole on the screen, so that nothing of it is out of reach.
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    bounds.moveLeft(std::clamp(bounds.left(), screen.left(), std::max(screen.left(), screen.right() - bounds.width())));
    bounds.moveTop(std::clamp(bounds.top(), screen.top(), std::max(screen.top(), screen.bottom() - bounds.height())));
    dialog.SetBounds(bounds);
    dialog.ShowModal();
}

// The tag may no longer be the row's: a dialog's store can have refilled the list. A store that fails gives the row
// back the value that the field keeps.
bool imSettingsListbox::writeBack(int row, imSettingsRowTag& tag, bool accepted, const QString& before)
{
    const bool ownRow = tagAt(row).get() == &tag;
    if (ownRow)
        SetCellTextAt(row, kValueColumn, tag.rValue);
    if (!accepted)
        return false;
    if (store(tag, tag.rValue, true))
        return true;
    tag.rValue = before;
    if (ownRow)
        SetCellTextAt(row, kValueColumn, before);
    return false;
}

bool imSettingsListbox::pressText(int row, int column, const Ref<imSettingsRowTag>& tag)
{
    if (column == kValueColumn) {
        editInPlace(row);
    } else if (column == kButtonColumn && hasDialogButton(*tag)) {
        const QString before = tag->rValue;
        const auto dialog = makeWindow<WindowColorViewer>(tag);
        showAtPointer(*dialog, -20);
        writeBack(row, *tag, dialog->accepted, before);
    }
    return false;
}

bool imSettingsListbox::pressLongText(int row, int column, const Ref<imSettingsRowTag>& tag)
{
    if (column != kValueColumn && column != kButtonColumn)
        return false;
    const QString before = tag->rValue;
    if (isRegexRow(*tag)) {
        const auto dialog = makeWindow<WindowEditRegex>(tag->rValue);
        showAtPointer(*dialog, 0);
        const bool changed = dialog->SettingsChanged && dialog->rValue != before;
        if (changed)
            tag->rValue = dialog->rValue;
        writeBack(row, *tag, changed, before);
        return false;
    }
    if (column == kValueColumn) {
        editInPlace(row);
        return false;
    }
    const auto dialog = makeWindow<WindowEdit>(tag);
    showAtPointer(*dialog, 0);
    const auto field = tag->fld.lock();
    if (!writeBack(row, *tag, dialog->accepted && tag->rValue != before, before) || !field)
        return false;
    // The live control follows what was stored.
    if (text::same(tag->rField, "FieldNames") && text::same(field->ControlType, "panelbox")) {
        if (const auto pages = field->obj.lock().as<imPanelBox>()) {
            pages->UpdatePages(tag->rValue);
            pages->control().Refresh();
        }
    } else if (text::same(tag->rField, "Text1") && text::same(field->ControlType, "popup")) {
        if (const auto popup = field->obj.lock().as<imPopupMenu>()) {
            popup->SetList(tag->rValue);
            popup->control().Refresh();
        }
    }
    return false;
}

bool imSettingsListbox::pressNumber(int row, int column, const Ref<imSettingsRowTag>& tag)
{
    if (text::same(tag->rField, "ListColumnIdx")) {
        const QString before = tag->rValue;
        const auto dialog = makeWindow<WindowListFields>(tag);
        dialog->SetTitle(imStrings::imWindowListFieldsTitleRearrange());
        showAtPointer(*dialog, 20);
        writeBack(row, *tag, dialog->accepted && dialog->newIndex, before);
    } else if (column == kButtonColumn && hasDialogButton(*tag)) {
        const auto dialog = makeWindow<WindowListColumns>(tag);
        showAtPointer(*dialog, -20);
    } else if (column == kValueColumn) {
        editInPlace(row);
    }
    return false;
}

bool imSettingsListbox::pressCheckBox(int row, int column, const Ref<imSettingsRowTag>& tag)
{
    if (column != kValueColumn)
        return false;
    // A failed store keeps the box as the field has it.
    if (!store(*tag, CellCheckBoxValueAt(row, kValueColumn) ? "0" : "1", false))
        return true;
    Refresh();
    if (!text::same(tag->rField, "IsListField"))
        return false;
    const auto dialog = makeWindow<WindowListFields>(tag);
    dialog->SetTitle(imStrings::imWindowListFieldsTitleConfirm());
    showAtPointer(*dialog, 20);
    const int positionRow = rowOfColumn("ListColumnIdx");
    if (const auto position = tagAt(positionRow); position && dialog->newIndex) {
        position->rValue = QString::number(*dialog->newIndex);
        SetCellTextAt(positionRow, kValueColumn, position->rValue);
    }
    return false;
}

bool imSettingsListbox::pressPopUp(int row, int column, const Ref<imSettingsRowTag>& tag)
{
    if (column != kValueColumn && column != kButtonColumn)
        return false;
    const auto menu = makeRef<DesktopMenuItem>();
    for (const QString& choice : tag->rPopUp)
        menu->AddMenu(makeRef<DesktopMenuItem>(choice));
    const auto chosen = menu->Count() ? menu->PopUp(m_pressPoint.x(), m_pressPoint.y()) : nullptr;
    if (chosen)
        storeChoice(row, *tag, chosen->Text());
    return true;
}

void imSettingsListbox::storeChoice(int row, imSettingsRowTag& tag, const QString& chosen)
{
    const auto field = tag.fld.lock();
    if (!field)
        return;
    const QString prefix = tag.imNamePrefix.left(4);
    const bool isList = text::isOneOf(prefix, {"imLB", "imFB"});
    QString shown = chosen;
    QString stored = chosen;
    bool applyLayout = false;
    if (text::same(tag.rField, "LeftAlign")) {
        stored =
            positionAmong(chosen, {imStrings::imLayoutTextFieldAlignLeft, imStrings::imLayoutTextFieldAlignCenter,
                                   imStrings::imLayoutTextFieldAlignRight, imStrings::imLayoutTextFieldAlignJustified});
    } else if (text::same(tag.rField, "Length") && isList) {
        stored = positionAmong(chosen, {imStrings::imLayoutListboxGridHorizontalDefault,
                                        imStrings::imLayoutListboxGridHorizontalNone,
                                        imStrings::imLayoutListboxGridHorizontalThinDotted,
                                        imStrings::imLayoutListboxGridHorizontalThinSolid,
                                        imStrings::imLayoutListboxGridHorizontalThickSolid,
                                        imStrings::imLayoutListboxGridHorizontalDoubleThinSolid});
    } else if (text::same(tag.rField, "Value3") && isList) {
        stored = positionAmong(
            chosen,
            {imStrings::imLayoutListboxGridVerticalDefault, imStrings::imLayoutListboxGridVerticalNone,
             imStrings::imLayoutListboxGridVerticalThinDotted, imStrings::imLayoutListboxGridVerticalThinSolid,
             imStrings::imLayoutListboxGridVerticalThickSolid, imStrings::imLayoutListboxGridVerticalDoubleThinSolid});
    } else if (text::same(tag.rField, "Value2") && isList) {
        stored = positionAmong(
            chosen, {imStrings::imLayoutListboxSelectionTypeSingle, imStrings::imLayoutListboxSelectionTypeMultiple});
    } else if (text::same(tag.rField, "Value1") && text::same(prefix, "imDC")) {
        stored = text::isOneOf(chosen.left(1), {"0", "1", "2", "3"}) ? chosen.left(1) : "0";
    } else if (text::same(tag.rField, "PagePanelIdx")) {
        const auto page =
            std::ranges::find_if(tag.rPopUp, [&](const QString& each) { return text::same(each, chosen); });
        if (page == tag.rPopUp.end())
            return;
        shown = stored = QString::number(page - tag.rPopUp.begin());
        applyLayout = true;
    }

    const QString before = CellTextAt(row, kValueColumn);
    if (before == shown)
        return;
    const QString typeBefore = field->DBFieldType;
    SetCellTextAt(row, kValueColumn, shown);
    // After a failed store the cell shows again what the field keeps.
    if (!store(tag, stored, applyLayout)) {
        SetCellTextAt(row, kValueColumn, before);
        return;
    }
    if (!text::same(tag.rField, "DBFieldType") || !text::same(field->ControlType, "combobox"))
        return;
    // A combo box of integers keeps its codes in a table of its own, any other in its module's table.
    const QString table = inspector::getNewTableName(stored, field->imModul, field->DBFieldName);
    if (table.isEmpty() || table == field->DBTableName)
        return;
    if (!field->UpdateScreenFields("DBTableName", table, false)) {
        // Type and table go together: without the table the type goes back too.
        if (store(tag, typeBefore, false))
            SetCellTextAt(row, kValueColumn, before);
        return;
    }
    imScreenEditor::imHistoryChanged();
    if (const auto combo = field->obj.lock().as<imComboBox>())
        refillSheet(*combo);
}

// The keyboard's press: Return on the value cell of the selected row, Alt with Return or the down arrow on its button.
bool imSettingsListbox::onKeyDown(const QString& key)
{
    if (DesktopListBox::onKeyDown(key))
        return true;
    if (isEditing())
        return false;
    // The columns of layout mode take turns: Tab goes on to the designed screen, Shift+Tab back to the toolbox.
    if ((key == Keys::Tab || key == Keys::Escape) && imUI::isLayouting()) {
        if (key == Keys::Tab && Keyboard::ShiftKey())
            imScreenEditor::focusToolbox();
        else
            imScreenEditor::focusDesignedScreen();
        return true;
    }
    const int row = SelectedRowIndex();
    // What is typed on a row whose value is edited in its cell begins that edit, as in a table of values, instead of
    // looking for another row by its caption: the next Return would store it there.
    if (row >= 0 && startsTyping(key)) {
        const auto tag = tagAt(row);
        if (tag && editsInPlace(*tag)) {
            scrollToRow(row);
            press(row, kValueColumn, originOnScreen() + cellBounds(row, kValueColumn).bottomRight());
            // The key goes on to the cell's editor, which has taken the keyboard.
            return !isEditing();
        }
    }
    const bool button = Keyboard::AltKey() && (Keys::isReturnOrEnter(key) || key == Keys::Down);
    if (row < 0 || !(button || Keys::isReturnOrEnter(key) || key == " "))
        return false;
    const int column = button ? kButtonColumn : kValueColumn;
    scrollToRow(row);
    const auto tag = tagAt(row);
    // The dialogs and menus open at the cell.
    const bool handled = press(row, column, originOnScreen() + cellBounds(row, column).bottomRight());
    if (!handled && !isClosed() && tagAt(row) == tag && effectiveCellType(row, column) == CellTypes::CheckBox) {
        SetCellCheckBoxValueAt(row, column, !CellCheckBoxValueAt(row, column));
        onCellAction(row, column);
    }
    return true;
}
