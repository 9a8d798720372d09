// The controller's way to the main window, and showing records on the detail screen.
#include "windows/records/module_controller.h"

#include "controls/dialogs/progress_windows.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/lists/list_field.h"
#include "controls/fields/lists/row_tag.h"
#include "controls/state/edit_state.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "model/lists/shown_lists.h"
#include "model/records/record_statements.h"
#include "platform/base/formats/numbers.h"
#include "platform/sql/row_set.h"
#include "windows/records/edit_mode.h"
#include "windows/records/module_sql.h"
#include "windows/shell/active_records.h"
#include "windows/shell/linked_records.h"
#include "windows/shell/main_window_face.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/state/control_enabling.h"

#include <utility>

imUI_ToSQL::imUI_ToSQL(imModul module) : pMod(module), msql(makeRef<imSQL>(module)) {}

qint64 imUI_ToSQL::curID() const
{
    return ActiveRecords::current->currentId(pMod);
}

void imUI_ToSQL::SetcurID(qint64 id)
{
    ActiveRecords::current->setCurrentId(pMod, id);
}

Ref<imListbox> imUI_ToSQL::pListBox() const
{
    return ShownLists::current->records(pMod);
}

Ref<imListboxLinkData> imUI_ToSQL::pLinkedListBox() const
{
    return ShownLists::current->linked(LinkedRecords::current->module());
}

// Nil after a failure, which is shown.
Ref<RowSet> imUI_ToSQL::readRecord(const QString& id)
{
    try {
        return msql->SelectDetailRows(id);
    } catch (const DatabaseException& error) {
        records::reportSearchError(error);
        return {};
    }
}

void imUI_ToSQL::FillDetail(const QString& id)
{
    if (id.isEmpty())
        return;
    // A lost connection ends the session, and with it the controller, while the failure is reported.
    const auto sql = msql;
    const auto window = Main::face();
    SetcurID(number::toInteger(id));
    m_shownID = 0;
    // On a server such a record is not read, and its screen stays empty; it stands for it all the same.
    m_showsRecordBelowOne = number::toInteger(id) < 1;
    m_toldWhyRecordBelowOneStays = false;
    if (!awaitOwnCommitBesideEvents())
        return;
    const auto record = readRecord(id);
    if (Main::face() != window)
        return;
    if (!record || record->RowCount() == 0)
        return sql->form().loadNothing();
    m_shownID = number::toInteger(id);
    if (sql->form().load(*record).value_or(0) > 0)
        imUI::imSetControlsEnabled(pMod);
}

void imUI_ToSQL::forgetShownRecord()
{
    m_shownID = 0;
    m_showsRecordBelowOne = false;
    msql->form().forgetRow();
}

void imUI_ToSQL::showDetailPage()
{
    ActiveRecords& box = *ActiveRecords::current;
    box.showPage(info().detailPage);
    box.setShowsList(false);
    imUI::imSetDetailAndListButton();
}

void imUI_ToSQL::DoListEdit()
{
    if (!imUI::imState->EditingOK(imUI::imBox::dataBox))
        return;
    if (!pListBox()->hasSelection() && !selectKeptRecordsNow())
        return;
    const QString id = pListBox()->rowTag<imRowTag>(pListBox()->SelectedRowIndex())->ID;
    // Such a record is shown, but nothing typed into it could be stored.
    const bool belowOne = number::toInteger(id) < 1;
    if (!belowOne)
        imUI::imSwitchDataBoxToEditmode(pMod);
    FillDetail(id);
    showDetailPage();
    if (belowOne)
        refusesEditOfRecordBelowOne(true);
}

bool imUI_ToSQL::refusesEditOfRecordBelowOne(bool always)
{
    if (!m_showsRecordBelowOne)
        return false;
    if (!std::exchange(m_toldWhyRecordBelowOneStays, true) || always)
        im::msgMain(imStrings::imDBUIRecordBelowOne());
    return true;
}

void imUI_ToSQL::DoPrepareInsert()
{
    m_shownAhead.duplicated = false;
    if (!imUI::imState->InsertingOK(imUI::imBox::dataBox))
        return;
    ActiveRecords::current->clearFields(pMod);
    imUI::imSwitchDataBoxToInsertMode(pMod);
    showDetailPage();
}

void imUI_ToSQL::DuplicateRecord(const QString& id)
{
    const auto record = readRecord(id);
    if (!record)
        return;
    // A cancel shows the original again, as it shows a selected one.
    const bool ahead = showsRecordAheadOfItsRow() && QString::number(m_shownID) == id;
    LinkedRecords::current->clearLists();
    DoPrepareInsert();
    m_shownAhead.duplicated = ahead && imUI::imState->IsInsertMode();
    // Outside insert mode nobody would ever save or discard the copied files.
    if (!imUI::imState->IsInsertMode() || record->RowCount() == 0 || msql->form().loadCopy(*record).value_or(0) == 0)
        return;
    imUI::imSetControlsEnabled(pMod);
    im::msgMain(arbStrings::This_is_a_duplicated_rec());
}

void imUI_ToSQL::SetFirstFocus()
{
    focusFirstField(records::HiddenPage::left);
}

void imUI_ToSQL::FocusWhereTypingBegins()
{
    focusFirstField(records::HiddenPage::turnedTo);
}

void imUI_ToSQL::focusFirstField(records::HiddenPage hidden)
{
    records::focusField(*Main::face(),
                        FirstFocusField.isEmpty() ? records::firstFocusField(info().table) : FirstFocusField, hidden);
}

void imUI_ToSQL::SetNextFocus(qint64 tabPosition)
{
    records::focusField(*Main::face(), records::nextFocusField(info().table, tabPosition));
}
