// The fields that hold no value: labels, separators and rounded rectangles.
#pragma once

#include "controls/fields/field_control.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/shapes.h"

// With a script it acts as a link.
class imLabel : public Field<DesktopLabel> {
public:
    QString controlType() const override { return "caption"; }
    void applyLook(const imUI::imField& field) override;
    bool onMouseDown(int x, int y) override;
    void onMouseEnter() override;

    // With a script the tools read it as a button, and press it as a click does; without, as a label.
    AccessibleRole accessibleRole() const override
    {
        return HasScript ? AccessibleRole::PushButton : AccessibleRole::Default;
    }
    void pressAccessiblePart(int) override;
};

class imSeparator : public Field<DesktopSeparator> {
public:
    QString controlType() const override { return "separator"; }
    void applyLook(const imUI::imField&) override { HasScript = false; }
};

class imRoundRectangle : public Field<DesktopRectangle> {
public:
    QString controlType() const override { return "roundrectangle"; }
    void applyLook(const imUI::imField& field) override;
};
