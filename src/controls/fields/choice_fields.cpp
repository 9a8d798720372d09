#include "controls/fields/choice_fields.h"

#include "controls/fields/field_menu.h"
#include "controls/fields/field_scripts.h"
#include "controls/fields/input_rules.h"
#include "controls/fields/link_drop_field.h"
#include "controls/screens/field.h"
#include "controls/state/edit_state.h"
#include "controls/state/field_look.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "platform/base/text.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/input/keyboard.h"

template <class Control>
int ChoiceField<Control>::FindListItem(const QString& sought) const
{
    int row = this->RowCount() - 1;
    while (row >= 0 && !text::same(this->RowTextAt(row), sought))
        --row;
    return row;
}

template <class Control>
void ChoiceField<Control>::applyLook(const imUI::imField&)
{
    this->SetFontSize(imUI::imFontSizeMacFields);
    this->SetFontName(imUI::imFontFieldsMac);
}

template <class Control>
void ChoiceField<Control>::runSelectionScript()
{
    if (this->SelectedRowIndex() >= 0 && this->isOnOfferedScreen())
        this->runScript({.trigger = ScriptTrigger::keyUpOrSelection, .startsEditing = true, .isAutomatic = true});
}

template class ChoiceField<DesktopPopupMenu>;
template class ChoiceField<DesktopComboBox>;

void imPopupMenu::SetList(const QString& lines)
{
    if (lines.isEmpty())
        return;
    const LoadingFields loading;
    RemoveAllRows();
    AddAllRows(text::lines(lines));
    SetSelectedRowIndex(0);
}

int imPopupMenu::FindListIndex(const QString& sought)
{
    int row = 0;
    while (row < RowCount() && !text::same(RowTextAt(row).trimmed(), sought))
        ++row;
    const int found = row < RowCount() ? row : -1;
    const LoadingFields loading;
    SetSelectedRowIndex(found);
    return found;
}

void imPopupMenu::applyInitialValue(const imUI::imField& field)
{
    SetList(field.Text1);
}

bool imPopupMenu::onKeyDown(const QString& key)
{
    if (ChoiceField::onKeyDown(key))
        return true;
    // A list of entries begins with a blank row to choose nothing, and nothing chosen looks the same: the first Down
    // goes on to the first entry, where choosing the blank row would seem to do nothing. Alt+Down opens the list.
    const bool showsBlankRow = SelectedRowIndex() < 0 && RowCount() > 1 && RowTextAt(0).trimmed().isEmpty();
    if (key != Keys::Down || Keyboard::AltKey() || !showsBlankRow)
        return false;
    SetSelectedRowIndex(1);
    return true;
}

void imPopupMenu::onSelectionChanged()
{
    ChoiceField::onSelectionChanged();
    runSelectionScript();
}

void imPopupMenu::buildMenu(FieldMenu& menu)
{
    if (!HasScript || !imUI::isEditingRecordOrLink())
        return;
    menu.addInformation(FieldMenu::conditionFor(SelectedRowText(), imNumbersOnly), FieldMenu::kPopUpInformation);
    menu.addScriptItems(FieldMenu::EditItem::setApart, FieldMenu::kPopUpScripts);
}

imComboBox::imComboBox()
{
    imDBFieldType = "text";
    SetBackgroundColor(imUI::imTextFieldEnabledColor);
    ListTimer.Action.connect([this] { ListTimerAction(); });
}

void imComboBox::ListTimerAction()
{
    // A list closed before its turn came, as by a row chosen at once, is left as it is: selecting the row then would
    // choose it again over what was typed into the box since.
    if (!isListOpen())
        return;
    const int row = ListTurnRow ? ListTurnRow() : indexOfRow(Text());
    if (row < 0)
        return;
    SetSelectedRowIndex(row);
    scrollRowToTop(row);
}

QString imComboBox::listedColumn() const
{
    if (imDBTableName.isEmpty() || imDBFieldName.isEmpty())
        return {};
    if (text::same(imDBFieldType, "text"))
        return imDBFieldName;
    if (!text::same(imDBFieldType, "integer") || imModul.isEmpty())
        return {};
    // Any table but the module's own is a code table; on the link window that one is too.
    const ModuleInfo* module = moduleByWord(imModul);
    const bool ownTable = module && text::same(module->table, imDBTableName);
    return ownTable && !text::same(WindowName, "WindowLink") ? QString() : QString("Code");
}

void imComboBox::FillComboList()
{
    const QString column = listedColumn();
    if (IsFillComboListByScript || column.isEmpty() || !imUI::isEditingRecordOrLink())
        return;
    const QString table = imDB::prefix() + imDBTableName;
    QStringList values;
    try {
        const auto rows = imDB::imDBProps->SelectDistinctValues(table, column);
        for (const RowSet& row : *rows)
            if (const QString value = row.StringAt(0).trimmed(); !value.isEmpty())
                values << value;
    } catch (const DatabaseException& error) {
        im::logError("[imComboBox.FillComboList] " + imName + " : Error Filling ComboBox : " + error.Message + " : " +
                     column + " of " + table);
        return;
    }
    RemoveAllRows();
    AddAllRows(values);
}

void imComboBox::applyLook(const imUI::imField& field)
{
    ChoiceField::applyLook(field);
    SetAllowAutoComplete(field.AutoComplete);
    SetAllowFocusRing(field.UseFocusRing);
    imNumbersOnly = field.IsNumberField;
    IsFillComboListByScript = field.Bool1;
}

bool imComboBox::onMouseDown(int x, int y)
{
    FillComboList();
    return ChoiceField::onMouseDown(x, y);
}

bool imComboBox::onKeyDown(const QString& key)
{
    // As in a text field, the window hears of no key of a numbers-only field.
    if (imNumbersOnly)
        return !inputRules::isUnsignedNumber(key);
    return ChoiceField::onKeyDown(key);
}

void imComboBox::onFocusLost()
{
    // Typing leaves a long text scrolled to its end; a box without the keys shows its beginning, as it does when its
    // record is opened.
    SetSelectionStart(0);
    ChoiceField::onFocusLost();
}

void imComboBox::onSelectionChanged()
{
    if (!isOnOfferedScreen())
        return;
    runSelectionScript();
    ChoiceField::onSelectionChanged();
}

void imComboBox::onDropObject(DragItem& item, int action)
{
    if (!imUI::imIsDragFromBox(item.Text()))
        ChoiceField::onDropObject(item, action);
}

void imComboBox::buildMenu(FieldMenu& menu)
{
    menu.addDataFieldItems(FieldMenu::conditionFor(Text(), imNumbersOnly));
}
