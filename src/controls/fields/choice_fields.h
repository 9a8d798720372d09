// The pop-up menu, whose rows are part of the layout, and the combo box, whose rows come from the database.
// Selecting a row runs the field's script, except through FindListIndex and SetList or under LoadingFields.
#pragma once

#include "controls/fields/field_control.h"
#include "platform/base/timer.h"
#include "platform/ui/controls/popup_menu.h"

#include <functional>

template <class Control>
class ChoiceField : public Field<Control> {
public:
    bool imNumbersOnly = false;

    // The last row with that text, ignoring case, or -1. The selection stays.
    int FindListItem(const QString& text) const;

    void applyLook(const imUI::imField& field) override;

protected:
    void runSelectionScript();
};

extern template class ChoiceField<DesktopPopupMenu>;
extern template class ChoiceField<DesktopComboBox>;

class imPopupMenu : public ChoiceField<DesktopPopupMenu> {
public:
    // One row for each line, and selects the first. An empty text changes nothing.
    void SetList(const QString& lines);
    // Selects the first row that, trimmed, is that text, or else none, and gives its index.
    int FindListIndex(const QString& text);

    QString controlType() const override { return "popup"; }
    void applyInitialValue(const imUI::imField& field) override;
    bool onKeyDown(const QString& key) override;
    void onSelectionChanged() override;

protected:
    void buildMenu(FieldMenu& menu) override;
};

class imComboBox : public ChoiceField<DesktopComboBox> {
public:
    imComboBox();

    bool IsFillComboListByScript = false;
    // Runs ListTimerAction. The box never starts it: its owner does, shortly after the list opens.
    Timer ListTimer;

    // Selects the first row with the box's text, ignoring case, and shows it at the top of the open list. Without
    // such a row, or once the list has closed, nothing changes.
    void ListTimerAction();
    // Where the box stands for a record that its text alone does not name, the row of that record, -1 for none; it
    // then takes the place of the search by text.
    std::function<int()> ListTurnRow;

    // While a record or link is edited: offers the column's distinct values, or the codes of its code table. The text
    // stays. A failed query is logged and leaves the rows.
    void FillComboList();
    void Clear() { SetText({}); }

    QString controlType() const override { return "combobox"; }
    void applyLook(const imUI::imField& field) override;
    bool onMouseDown(int x, int y) override;
    bool onKeyDown(const QString& key) override;
    void onFocusLost() override;
    void onSelectionChanged() override;
    void onDropObject(DragItem& item, int action) override;

protected:
    void buildMenu(FieldMenu& menu) override;

private:
    // Empty if the field has no list.
    QString listedColumn() const;
};
