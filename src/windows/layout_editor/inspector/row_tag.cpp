/*
 * Turns a field's property into a row of the list: the constructor copies the field's identity
 * into the tag and writes the cells that suit the row's kind. It writes to the row added last, so
 * the row must be added before the tag is made.
 */
#include "windows/layout_editor/inspector/row_tag.h"

#include "controls/screens/field.h"
#include "platform/base/text.h"
#include "windows/layout_editor/inspector/settings_listbox.h"

namespace {

// Containers whose names have no module part: their whole class name is the prefix.
struct ContainerPrefix {
    const char* controlType;
    const char* prefix;
};
constexpr ContainerPrefix kContainerPrefixes[] = {{"panelbox", "imPanelBox"}, {"resubmit", "imResubmit"}};
constexpr int kNamePrefixLength = 9; // "imTF_adr_"

// Any other text, the empty one included, leaves the box unchecked.
bool checksTheBox(const QString& value)
{
    return text::same(value, "true") || value == "1";
}

} // namespace

QString imSettingsRowTag::namePrefixOf(const imUI::imField& field)
{
    for (const auto& each : kContainerPrefixes)
        if (text::same(field.ControlType, each.controlType))
            return each.prefix;
    // "imTF_adr_Name" gives "imTF_adr_"; a name shorter than nine characters is returned whole.
    return field.ScreenFieldName.left(kNamePrefixLength);
}

// `field` must not be nil, as its GUID and names are read at once.
imSettingsRowTag::imSettingsRowTag(const QString& caption, const QString& value, ListBoxRowType kind,
                                   imSettingsListbox& list, const QString& column, const Ref<imUI::imField>& field,
                                   const QString& tooltip)
    : fld(field), GUID(field->GUID), imName(field->ScreenFieldName), imNamePrefix(namePrefixOf(*field)),
      lb(weakRefTo(&list)), rField(column), rName(caption), rType(kind), rValue(value)
{
    const int row = list.LastAddedRowIndex();
    list.SetCellTextAt(row, 0, caption);
    if (!tooltip.isEmpty())
        list.SetCellTooltipAt(row, 0, tooltip);
    switch (kind) {
    // Overrides the right alignment that imSettingsListbox::onOpening() gives column 0, which sets
    // titles apart from captions.
    case Heading: list.SetCellAlignmentAt(row, 0, DesktopListBox::Alignments::Left); break;
    case Text:
    case LongText:
    case Number:
    case PopUp:
    case Locked: list.SetCellTextAt(row, 1, value); break;
    case CheckBox:
    case SystemField:
        list.SetCellTypeAt(row, 1, DesktopListBox::CellTypes::CheckBox);
        list.SetCellCheckBoxValueAt(row, 1, checksTheBox(value));
        break;
    }
}
