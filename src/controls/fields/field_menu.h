// Builds the contextual menu of a field control from the groups of items that the classes share.
#pragma once

#include <QString>

#include <functional>

class DesktopMenuItem;
class FieldControl;

// The items, declared in field_menu_items.def.
enum class FieldMenuItem {
#define MENU_ITEM(name) name,
#include "controls/fields/field_menu_items.def"
#undef MENU_ITEM
};

// The item's name, as "MenuScriptEdit".
QString nameOf(FieldMenuItem item);

class FieldMenu {
public:
    enum class EditItem { setApart, directlyBelow };
    // The items that tell the field, and those of its script: a pop-up menu field's have names of their own.
    struct InformationItems {
        FieldMenuItem column, screenName, select;
    };
    struct ScriptItems {
        FieldMenuItem run, edit;
    };
    static constexpr InformationItems kInformation = {FieldMenuItem::imDBFieldName, FieldMenuItem::imName,
                                                      FieldMenuItem::imDBTableName};
    static constexpr InformationItems kPopUpInformation = {FieldMenuItem::pop_imDBFieldName, FieldMenuItem::pop_imName,
                                                           FieldMenuItem::pop_imDBTableName};
    static constexpr ScriptItems kScripts = {FieldMenuItem::MenuScriptRun, FieldMenuItem::MenuScriptEdit};
    static constexpr ScriptItems kPopUpScripts = {FieldMenuItem::PopScriptRun, FieldMenuItem::PopScriptEdit};

    FieldMenu(FieldControl& field, DesktopMenuItem& base) : m_field(field), m_base(base) {}

    void add(FieldMenuItem name, const QString& text, std::function<void()> action);
    // Does nothing at the top of the menu.
    void addSeparator();

    // Cut, Copy, Paste, Clear and Select All, for a control that takes text.
    void addEditCommands(bool hasText);
    // Whether the user holds the key that asks for the names which writers of scripts and SQL need.
    static bool wantsInformation();
    // Items that copy the column's name, the screen name and a SELECT; `condition`, such as " = 3", gives it a WHERE.
    void addInformation(const QString& condition = {}, const InformationItems& items = kInformation);
    void addScreenName(FieldMenuItem name = FieldMenuItem::imName);
    // Nothing for a field without a script. Editing is offered from superuser upwards.
    void addScriptItems(EditItem editItem, const ScriptItems& items = kScripts);

    // The information, if it is wanted, and the script items: the whole menu of most data fields.
    void addDataFieldItems(const QString& condition, EditItem editItem = EditItem::setApart);
    // The condition that finds a shown text.
    static QString conditionFor(const QString& text, bool isNumber);

private:
    void addCopyItem(FieldMenuItem name, const QString& caption, const QString& shown, const QString& copied);

    FieldControl& m_field;
    DesktopMenuItem& m_base;
};
