// Builds the contextual menu of a field control from the groups of items that the classes share.
#pragma once

#include <QString>

#include <functional>

class DesktopMenuItem;
class FieldControl;

class FieldMenu {
public:
    enum class EditItem { setApart, directlyBelow };

    FieldMenu(FieldControl& field, DesktopMenuItem& base) : m_field(field), m_base(base) {}

    void add(const QString& name, const QString& text, std::function<void()> action);
    // Does nothing at the top of the menu.
    void addSeparator();

    // Cut, Copy, Paste, Clear and Select All, for a control that takes text.
    void addEditCommands(bool hasText);
    // Whether the user holds the key that asks for the names which writers of scripts and SQL need.
    static bool wantsInformation();
    // Items that copy the column's name, the screen name and a SELECT; `condition`, such as " = 3", gives it a WHERE.
    void addInformation(const QString& condition = {}, const QString& namePrefix = {});
    void addScreenName(const QString& namePrefix = {});
    // Nothing for a field without a script. Editing is offered from superuser upwards.
    void addScriptItems(EditItem editItem, const QString& namePrefix = "Menu");

    // The information, if it is wanted, and the script items: the whole menu of most data fields.
    void addDataFieldItems(const QString& condition, EditItem editItem = EditItem::setApart);
    // The condition that finds a shown text.
    static QString conditionFor(const QString& text, bool isNumber);

private:
    void addCopyItem(const QString& name, const QString& caption, const QString& shown, const QString& copied);

    FieldControl& m_field;
    DesktopMenuItem& m_base;
};
