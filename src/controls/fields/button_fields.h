// The check box, the radio button and the two kinds of button that run scripts.
#pragma once

#include "controls/fields/field_control.h"
#include "platform/ui/controls/buttons.h"

// While a record is edited, every change runs its script, whatever trigger that has.
class imCheckBox : public Field<DesktopCheckBox> {
public:
    QString controlType() const override { return "checkbox"; }
    void applyLook(const imUI::imField& field) override;
    void onValueChanged() override;

protected:
    void buildMenu(FieldMenu& menu) override;
};

// The user's click turns off the other buttons of the same parent on the same screen. SetValue leaves them alone.
class imRadioButton : public Field<DesktopRadioButton> {
public:
    QString controlType() const override { return "radiobutton"; }
    void applyLook(const imUI::imField& field) override;
    void applyInitialValue(const imUI::imField& field) override;
    void onValueChanged() override;

protected:
    void buildMenu(FieldMenu& menu) override;
};

// A button of the program's own windows. Given a GUID and HasScript, it runs that script after its Pressed handlers.
class imPushButton : public Field<DesktopButton> {
public:
    QString controlType() const override { return "pushbutton"; }
    void onPressed() override;
};

class imScriptButton : public Field<DesktopButton> {
public:
    QString controlType() const override { return "scriptbutton"; }
    void applyLook(const imUI::imField& field) override;
    void onPressed() override;

protected:
    void buildMenu(FieldMenu& menu) override;
    bool hasMenuInLayoutMode() const override { return true; }
};
