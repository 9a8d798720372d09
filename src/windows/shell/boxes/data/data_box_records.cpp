// The data box's current record: choosing it, stepping to the next and dragging it.
#include "controls/screens/screen_window.h"
#include "windows/shell/boxes/data/data_box.h"

#include "controls/fields/lists/list_field.h"
#include "controls/fields/lists/row_tag.h"
#include "controls/fields/text_fields.h"
#include "controls/helpers/record_scroller.h"
#include "controls/state/edit_state.h"
#include "core/db/session/session.h"
#include "model/links/drag_payload.h"
#include "platform/base/formats/numbers.h"
#include "platform/ui/app/application.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/input/keyboard.h"
#include "windows/shell/commands/actions.h"

namespace {

// Nil without a selection.
Ref<imRowTag> firstSelectedRecord(const imListbox& list)
{
    const int row = list.SelectedRowIndex();
    return row < 0 ? nullptr : list.rowTag<imRowTag>(row);
}

// A neighbour is only that of a single selected row, and there is none beyond the ends.
std::optional<int> rowAfter(imDataBox::Step step, const imListbox& list)
{
    using enum imDataBox::Step;
    const bool isRelative = step == previous || step == next;
    if (isRelative && list.selectedRowCountUpTo(2) != 1)
        return std::nullopt;
    const int row = isRelative      ? list.SelectedRowIndex() + (step == next ? 1 : -1)
                    : step == first ? 0
                                    : list.LastRowIndex();
    // The next row of a long list that still fills has mostly come: the rest is waited for only where it has not.
    return row >= 0 && (row < list.arrivedRowCount() || row < list.RowCount()) ? std::optional(row) : std::nullopt;
}

} // namespace

bool imDataBox::imHasRecords() const
{
    return imGetActiveListbox()->hasRows();
}

bool imDataBox::imSelectedRecordAvailable() const
{
    return imGetActiveListbox()->hasSelection();
}

std::optional<int> imDataBox::rowShownAhead() const
{
    return m_isListView ? std::nullopt : hooks().rowShownAhead(imGetActiveModul());
}

QString imDataBox::imGetCurrentLinkText() const
{
    const auto window = ScreenWindow::main();
    const auto field = window ? window->imTF("imTF_" + imGetActiveModulAlias() + "_Linkbox") : nullptr;
    return field ? field->Text() : QString();
}

void imDataBox::announceRecordShown() const
{
    QString name = imGetCurrentLinkText().trimmed();
    // A screen designed without the field still names its record in the list.
    if (const auto record = name.isEmpty() ? firstSelectedRecord(*imGetActiveListbox()) : nullptr)
        name = record->LinkText.trimmed();
    if (!name.isEmpty())
        Window()->Announce(name);
}

bool imDataBox::rememberSelectedRecord(imModul module)
{
    const auto record = firstSelectedRecord(*lists[module]);
    if (record)
        currentIds[module] = number::toInteger(record->ID);
    return bool(record);
}

bool imDataBox::canStep() const
{
    return !m_isListView && !imUI::isLayouting() && !imUI::isEditingRecord();
}

void imDataBox::updateRecordBrowser()
{
    const auto list = imGetActiveListbox();
    // The rows that have come: a long list that still fills would otherwise hold the window until the last came.
    // A record shown ahead of its row counts as that row, which is at least the last to have come, as does a row
    // held selected ahead of the rows before it (DesktopListBox::holdsRowAhead).
    const auto ahead = rowShownAhead();
    if (canStep() && ahead && !list->hasSelection())
        imRecordBrowser->Set(*ahead + 1, std::max(*ahead + 1, list->arrivedRowCount()), list->holdsOnlyAPart);
    else if (canStep())
        imRecordBrowser->Set(list->SelectedRowIndex() + 1,
                             std::max(list->SelectedRowIndex() + 1, list->arrivedRowCount()), list->holdsOnlyAPart);
    else
        hideRecordBrowser();
    fitRecordBrowser();
}

void imDataBox::hideRecordBrowser()
{
    ++m_steppingStopped;
    imRecordBrowser->Set(0, 0);
    reserveBesideTabs(0);
}

void imDataBox::imRecordScrollerClicked(Step step)
{
    const imModul module = imGetActiveModul();
    const auto list = lists[module];
    const auto showSelected = [this, module] {
        if (const auto record = firstSelectedRecord(*lists[module]); record && !record->ID.isEmpty()) {
            currentIds[module] = number::toInteger(record->ID);
            hooks().fillDetail(module, record->ID);
            announceRecordShown();
        }
        updateRecordBrowser();
        ScreenWindow::main()->restFocus();
    };
    // Taking the rest of a million rows first held the window for seconds.
    if (step == Step::last && canStep() && list->isFilling()) {
        // Nor while the user is asked something, such as whether to delete the record shown.
        const auto stillWanted = [this, module, stopped = m_steppingStopped] {
            return canStep() && imGetActiveModul() == module && m_steppingStopped == stopped &&
                   !DesktopApplication::ModalWindowIsShown();
        };
        list->selectLastRow(stillWanted, showSelected);
        ScreenWindow::main()->restFocus();
        return;
    }
    // From a record shown ahead of its row, as from that row selected, without waiting for the row.
    if (const bool isRelative = step == Step::previous || step == Step::next;
        isRelative && canStep() && !list->hasSelection() && rowShownAhead()) {
        hooks().stepFromRowShownAhead(module, step == Step::next ? 1 : -1);
        announceRecordShown();
        ScreenWindow::main()->restFocus();
        return;
    }
    const auto row = canStep() ? rowAfter(step, *list) : std::nullopt;
    if (!row)
        return;
    list->SetSelectedRowIndex(*row);
    showSelected();
}

void imDataBox::imKeyPressed(const QString& key)
{
    if (imUI::isLayouting() || imUI::isEditingRecord())
        return;
    if (key == Keys::Tab)
        hooks().setFirstFocus(imGetActiveModul());
    else if (key == Keys::Escape && !m_isListView)
        imMenuToolbarActions::imSwitchDetailAndListView();
    else if (key == Keys::Up || key == Keys::Left)
        imRecordScrollerClicked(Step::previous);
    else if (key == Keys::Down || key == Keys::Right)
        imRecordScrollerClicked(Step::next);
}

void imDataBox::dragCurrentRecord(int x, int y)
{
    const imModul module = imGetActiveModul();
    const auto record = firstSelectedRecord(*lists[module]);
    if (!record)
        return;
    DragItem drag(x, y);
    dragPayload::write(drag, {{dragPayload::Kind::listRecord, module, record->ID, record->LinkText}});
    drag.Drag();
}
