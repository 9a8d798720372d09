// The date field of designed screens. Its value is DateValue(), which is invalid while the field is empty.
#pragma once

#include "controls/fields/field_control.h"
#include "platform/ui/controls/date_control.h"

class imDateControl : public Field<DesktopDateControl> {
public:
    // A stored date, with or without its time; invalid for the empty text. Throws UnsupportedFormatException.
    static QDateTime imLegacyDateFromSQL(const QString& text);

    QString controlType() const override { return "date"; }
    void applyLook(const imUI::imField& field) override;
    void applyInitialValue(const imUI::imField& field) override;
    QString invalidTextTooltip() const override;

protected:
    void buildMenu(FieldMenu& menu) override;
};
