// The two dialogs of the property list that work on list columns. The list field order dialog puts all list fields
// of a module into order by dragging them, the first column on top, and writes their ListColumnIdx into the layout
// memory on OK. The list column configuration dialog sets, for each column of a list box or file box, its cell type,
// alignment and offset, and stores them as the JSON of the field's Text2 on OK. Both write inside one step of the
// layout history, and nothing before OK.
#pragma once

#include "controls/fields/lists/list_column_properties.h"
#include "platform/ui/window/window.h"

#include <optional>

class DesktopButton;
class DesktopLabel;
class DesktopListBox;
class DesktopPopupMenu;
class DesktopTextField;
class DesktopUpDownArrows;
class imSettingsRowTag;

class WindowListFields : public DesktopWindow {
public:
    // Lists the list fields of the tag's module. Opened from the "Show in listbox" row it has no Cancel: the set of
    // list fields has just changed, and the order is to be confirmed.
    explicit WindowListFields(const Ref<imSettingsRowTag>& tag = {});

    Ref<imSettingsRowTag> rTag;
    // OK closed the window.
    bool accepted = false;
    // After OK, the new position of the tag's field among the list columns, if it is one of them.
    std::optional<int> newIndex;

    Ref<DesktopListBox> imListbox1;
    Ref<DesktopButton> PushButtonCancel;
    Ref<DesktopButton> PushButtonOK;

private:
    void FillColumnsList();
    void UpdateColumnIndexes();
    // Alt with the up or down arrow moves the selected row, for those who do not drag.
    bool moveSelectedRow(const QString& key);
};

class WindowListColumns : public DesktopWindow {
public:
    explicit WindowListColumns(const Ref<imSettingsRowTag>& tag = {});

    Ref<imSettingsRowTag> rTag;
    // The configuration text: the field's Text2 at opening, the text built by OK afterwards.
    QString ColumnConfig;
    bool accepted = false;

    Ref<DesktopListBox> imLB_ColumnTypes;
    Ref<DesktopLabel> LabelType;
    Ref<DesktopPopupMenu> pop_Type;
    Ref<DesktopLabel> LabelAlign;
    Ref<DesktopPopupMenu> pop_Alignment;
    Ref<DesktopLabel> LabelOffset;
    Ref<DesktopTextField> tf_Offset;
    Ref<DesktopUpDownArrows> UpDownArrowsOffset;
    Ref<DesktopButton> PushButtonCancel;
    Ref<DesktopButton> PushButtonOK;

    // The configuration text of the rows' settings.
    QString SetColumnConfig() const;

private:
    void FillColumnsList();
    // Nil while no row is selected.
    imListColumnProperties* selectedColumn();
    // The editors show the settings of the selected row.
    void imLB_ColumnTypes_Change();
    void pop_Type_Change();
    void pop_Alignment_Change();
    void tf_Offset_TextChanged();
    void changeOffset(int step);
    void PushButtonOK_Pressed();

    // The settings of each row of imLB_ColumnTypes, in its order.
    std::vector<imListColumnProperties> m_columns;
    bool m_showing = false;
};
