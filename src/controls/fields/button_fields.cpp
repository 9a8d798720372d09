/*
 * Connects boxes and buttons to their field definitions and scripts. The definition supplies
 * captions and the radio button's first value; later changes and presses are passed on to the
 * Field base class, before or after the control's own work depending on its type.
 */
#include "controls/fields/button_fields.h"

#include "controls/fields/field_menu.h"
#include "controls/fields/field_scripts.h"
#include "controls/screens/field.h"
#include "controls/state/edit_state.h"
#include "platform/base/text.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/window/control_host.h"

void imCheckBox::applyLook(const imUI::imField& field)
{
    SetCaption(field.translatedCaption());
}

void imCheckBox::onValueChanged()
{
    // A change outside record editing, or one that comes with a contextual click, runs no script
    // here but still reaches the base class.
    if (imUI::isEditingRecord() && !IsContextualClick())
        runScript({.isAutomatic = true});
    Field::onValueChanged();
}

void imCheckBox::buildMenu(FieldMenu& menu)
{
    menu.addDataFieldItems(" = " + text::fromBool(Value()));
}

void imRadioButton::applyLook(const imUI::imField& field)
{
    SetCaption(field.translatedCaption());
}

void imRadioButton::applyInitialValue(const imUI::imField& field)
{
    SetValue(field.DefaultValue == "1");
}

void imRadioButton::onValueChanged()
{
    // All screens of a window have the same root, so the parent's name alone does not tell the group.
    for (const auto& other : Owner()->controlsOf<imRadioButton>())
        if (other.get() != this && text::same(other->ParentName, ParentName) && text::same(other->imModul, imModul))
            other->SetValue(false);
    Field::onValueChanged();
}

void imRadioButton::buildMenu(FieldMenu& menu)
{
    menu.addDataFieldItems(" = " + text::fromBool(Value()));
}

void imPushButton::onPressed()
{
    Field::onPressed();
    if (!GUID.isEmpty())
        runScript({.startsEditing = true});
}

void imScriptButton::applyLook(const imUI::imField& field)
{
    SetCaption(field.translatedCaption());
}

void imScriptButton::onPressed()
{
    // Without field properties the script is run without the request to start editing.
    runScript({.startsEditing = FldProperties && FldProperties->Bool3});
    Field::onPressed();
}

void imScriptButton::buildMenu(FieldMenu& menu)
{
    // In layout mode the base class's items are left out, but the screen name is still offered.
    if (!imUI::isLayouting())
        Field::buildMenu(menu);
    menu.addSeparator();
    menu.addScreenName();
}
