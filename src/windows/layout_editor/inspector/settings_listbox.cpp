#include "windows/layout_editor/inspector/settings_listbox.h"

#include "controls/fields/field_control.h"
#include "controls/screens/field.h"
#include "platform/base/text.h"
#include "windows/layout_editor/property_sheets.h"

imSettingsListbox::imSettingsListbox() = default;

Ref<imSettingsRowTag> imSettingsListbox::addHeading(const QString& caption)
{
    AddRow(QStringList{});
    auto tag = makeRef<imSettingsRowTag>();
    tag->rName = caption;
    tag->lb = weakRefTo(this);
    SetCellTextAt(LastAddedRowIndex(), 0, caption);
    SetCellAlignmentAt(LastAddedRowIndex(), 0, Alignments::Left);
    SetRowTagAt(LastAddedRowIndex(), tag);
    return tag;
}

Ref<imSettingsRowTag> imSettingsListbox::addProperty(const QString& caption, const QString& value, Kind kind,
                                                     const QString& column, const Ref<imUI::imField>& field,
                                                     const QString& tooltip)
{
    AddRow(QStringList{});
    const auto tag = makeRef<imSettingsRowTag>(caption, value, kind, *this, column, field, tooltip);
    SetRowTagAt(LastAddedRowIndex(), tag);
    return tag;
}

Ref<imSettingsRowTag> imSettingsListbox::addChoice(const QString& caption, const QString& value,
                                                   const QStringList& choices, const QString& column,
                                                   const Ref<imUI::imField>& field, const QString& tooltip)
{
    const auto tag = addProperty(caption, value, Kind::PopUp, column, field, tooltip);
    tag->rPopUp = choices;
    return tag;
}

Ref<imSettingsRowTag> imSettingsListbox::tagAt(int row) const
{
    if (row < 0 || row > LastAddedRowIndex() || row >= RowCount())
        return nullptr;
    return rowTag<imSettingsRowTag>(row);
}

int imSettingsListbox::rowOfColumn(const QString& column) const
{
    for (int row = 0; row < RowCount(); ++row)
        if (const auto tag = tagAt(row); tag && text::same(tag->rField, column))
            return row;
    return -1;
}

bool imSettingsListbox::refillSheet(FieldControl& control)
{
    if (!imScreenEditor::PropertySheetHost::current)
        return false;
    imScreenEditor::PropertySheetHost::current->showSheetOf(control);
    return true;
}

void imSettingsListbox::onOpening()
{
    SetColumnCount(3);
    SetColumnAlignmentAt(0, Alignments::Right);
    SetColumnAlignmentAt(1, Alignments::Left);
    SetColumnAlignmentAt(2, Alignments::Center);
    SetColumnWidths("40%,*,20");
    if (!ListFont.isEmpty())
        SetFontName(ListFont);
    if (ListFontSize > 0)
        SetFontSize(ListFontSize);
    DesktopListBox::onOpening();
    Open();
}

// The rows keep the order of their sheet.
bool imSettingsListbox::onColumnSorted(int)
{
    return true;
}
