/*
 * Reads the selected rows of list boxes as records, pairs them for a link, and saves, restores or
 * removes selections. A pair should be checked with isComplete first: linkId needs a complete one,
 * and describeWhatIsMissing explains the other kind. Saved selections and removals work with row
 * indexes, not record ids, so they depend on how rows shift.
 */
#include "windows/link/link_selection.h"

#include "controls/fields/lists/list_field.h"
#include "core/texts/texts.h"
#include "core/util/text_helpers.h"
#include "windows/link/link_list.h"
#include "windows/links/link.h"

ListedRecord ListedRecord::selectedIn(const imListbox& list)
{
    const int row = list.SelectedRowIndex();
    return {moduleByWord(list.RowTagAt(row).toString().trimmed()),
            list.CellTextAt(row, imLinkList::kIdColumn).trimmed()};
}

QString RecordPair::describeWhatIsMissing() const
{
    // Every line ends with a line break but the last one's, even when that one is not needed.
    QString text = arbStrings::Some_required_informatio() + im::nl1();
    if (!from.info)
        text += arbStrings::Modul_to_link_from_is_no() + im::nl1();
    if (!to.info)
        text += arbStrings::Modul_to_link_to_is_not() + im::nl1();
    if (from.id.isEmpty())
        text += arbStrings::Record_ID_to_link_from_i() + im::nl1();
    if (to.id.isEmpty())
        text += arbStrings::Record_ID_to_link_to_is();
    return text;
}

QString RecordPair::linkId() const
{
    // Both info pointers are dereferenced unchecked, hence the need for a complete pair.
    return imLink::imLinkTableGetID(from.info->module, to.info->module, from.id, to.id, "WindowLinkClass");
}

SavedSelection::SavedSelection(const Ref<imListbox>& list)
    : m_list(list), m_rows(list->selectedRows()), m_scrollPosition(list->ScrollPosition())
{}

void SavedSelection::restore() const
{
    const auto list = m_list.lock();
    if (!list)
        return;
    auto rows = m_rows;
    // With rows 2, 5 and 9 saved and 6 rows left, 2 and 5 are selected again.
    std::erase_if(rows, [&](int row) { return row >= list->RowCount(); });
    list->selectRows(rows);
    list->SetScrollPosition(m_scrollPosition);
}

void removeSelectedRows(imListbox& list)
{
    const auto rows = list.selectedRows();
    if (rows.empty())
        return;
    const int scrollPosition = list.ScrollPosition();
    // Otherwise each row would in turn become the only selected one, and be shown.
    list.selectRows({});
    // From the last row to the first, because each removal moves the rows below it up: taking 5
    // before 2 leaves index 2 valid.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        list.RemoveRowAt(*row);
    if (list.RowCount() == 0)
        return;
    // If the first removed row was 4, row 3 is selected; if it was 0, the new row 0 is. The scroll
    // position is then capped at that row, so that it does not lie above the visible part.
    const int above = std::max(rows.front() - 1, 0);
    list.SetSelectedRowIndex(above);
    list.SetScrollPosition(std::min(scrollPosition, above));
}
