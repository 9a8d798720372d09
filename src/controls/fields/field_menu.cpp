#include "controls/fields/field_menu.h"

#include "controls/fields/field_control.h"
#include "controls/fields/field_scripts.h"
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "platform/ui/graphics/clipboard.h"
#include "platform/ui/input/edit_gate.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/menus/menu_item.h"

namespace {

constexpr const char* kNames[] = {
#define MENU_ITEM(name) #name,
#include "controls/fields/field_menu_items.def"
#undef MENU_ITEM
};

} // namespace

QString nameOf(FieldMenuItem item)
{
    return kNames[int(item)];
}

void FieldMenu::add(FieldMenuItem name, const QString& text, std::function<void()> action)
{
    m_base.addItem(text, name)->MenuItemSelected.connect([action = std::move(action)] {
        action();
        return true;
    });
}

void FieldMenu::addSeparator()
{
    if (m_base.Count() > 0 && !m_base.items().back()->isSeparator())
        m_base.addSeparator();
}

void FieldMenu::addEditCommands(bool hasText)
{
    DesktopControl& control = m_field.control();
    const auto addCommand = [&](FieldMenuItem name, const QString& text, EditCommand command) {
        add(name, text, [&control, command] { editGate::perform(control, command); });
        m_base.items().back()->SetEnabled(command == EditCommand::SelectAll ? hasText : control.canEdit(command));
    };
    addCommand(FieldMenuItem::EditCut, imStrings::imScriptMenuCut(), EditCommand::Cut);
    addCommand(FieldMenuItem::EditCopy, arbStrings::Copy_2(), EditCommand::Copy);
    addCommand(FieldMenuItem::EditPaste, arbStrings::Paste_2(), EditCommand::Paste);
    addCommand(FieldMenuItem::EditClear, arbStrings::Clear(), EditCommand::Clear);
    addSeparator();
    addCommand(FieldMenuItem::EditSelectAll, imStrings::imScriptMenuSelectAll(), EditCommand::SelectAll);
}

bool FieldMenu::wantsInformation()
{
    return Keyboard::ControlKey();
}

void FieldMenu::addCopyItem(FieldMenuItem name, const QString& caption, const QString& shown, const QString& copied)
{
    add(name, caption + " : " + shown, [copied] { Clipboard().SetText(copied); });
}

void FieldMenu::addInformation(const QString& condition, const InformationItems& items)
{
    // The statement is only ever copied, for the user to work on.
    const QString& column = m_field.imDBFieldName;
    const QString select = "SELECT " + column + " FROM " + imDB::prefix() + m_field.imDBTableName;
    addSeparator();
    addCopyItem(items.column, arbStrings::Copy_Database_Fieldname(), column, column);
    addScreenName(items.screenName);
    addCopyItem(items.select, arbStrings::Copy_SQL(), select,
                condition.isEmpty() ? select : QString(select + " WHERE " + column + condition));
}

void FieldMenu::addScreenName(FieldMenuItem name)
{
    addCopyItem(name, arbStrings::Copy_Screen_Fieldname(), m_field.imName, m_field.imName);
}

void FieldMenu::addScriptItems(EditItem editItem, const ScriptItems& items)
{
    if (!m_field.HasScript)
        return;
    addSeparator();
    add(items.run, arbStrings::Run_Script(), [&field = m_field] { field.runScript({.startsEditing = true}); });
    if (!imDB::imUserMeetsMinimumPermission(imPermissions::level::superuser))
        return;
    if (editItem == EditItem::setApart)
        addSeparator();
    add(items.edit, arbStrings::Edit_Script(), [&field = m_field] { field.editScript(); });
}

void FieldMenu::addDataFieldItems(const QString& condition, EditItem editItem)
{
    if (wantsInformation())
        addInformation(condition);
    addScriptItems(editItem);
}

QString FieldMenu::conditionFor(const QString& text, bool isNumber)
{
    const QString value = text.trimmed().isEmpty() ? QString("0") : text;
    return isNumber ? QString(" = " + value) : QString(" LIKE '" + value + "%'");
}
