// The commands that add an invoice or an info to the records chosen in the data box.
#include "controls/fields/lists/list_field.h"
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/sql/transaction.h"
#include "windows/link/link_window.h"
#include "windows/links/link.h"
#include "windows/main/boxes/data/data_box.h"
#include "windows/main/boxes/linked_data_box.h"
#include "windows/main/commands/actions.h"
#include "windows/main/main_window.h"
#include "windows/records/module_controller.h"
#include "windows/state/control_enabling.h"

namespace imLink {
namespace {

void showInDataBox(imModul module, bool asList)
{
    imDataBox& box = *Main::WindowMain->imDataBox1;
    box.imSetActiveModul(module);
    if (box.imIsListView() != asList)
        imMenuToolbarActions::imSwitchDetailAndListView();
}

void linkToAll(imModul module, const QString& id, const RecordInfo& records, const QString& source)
{
    // A new link takes its values from the link window, which may still show another's.
    Main::WindowLink->imLinkClearFields();
    const QString failure = "[imLink." + source + "] Insert failed. Could not link records with IDs: " + id + ",";
    try {
        Transaction transaction(imDB::connection());
        for (const QString& other : records.arrRecIDs)
            if (imLinkRecordInsert(module, records.modul, id, other).isEmpty())
                im::logEvent(failure + other);
        transaction.commit();
    } catch (const DatabaseException& error) {
        im::logError(failure + records.arrRecIDs.join(',') + " : " + error.Message);
        im::imMessageBox("ERROR in : " + linkKind(module, records.modul).table + im::nl2() + error.Message);
    }
}

void openForEditing(imUI_ToSQL& controller, const QString& id, imModul linkedModule)
{
    const imModul module = controller.pMod;
    controller.FillListboxForID(id);
    if (controller.pListBox()->RowCount() > 0)
        controller.pListBox()->SetSelectedRowIndex(0);
    controller.SetcurID(id.toLongLong());
    controller.FillDetail(id);

    Main::WindowMain->imLinkedDataBox1->imSetActiveModul(linkedModule);
    imSyncLinkedData(module, false);
    if (!Main::WindowMain)
        return;
    imUI::imSwitchDataBoxToEditmode(module);
    controller.SetFirstFocus();
}

void addLinkedRecord(imModul module, const QString& source)
{
    const imDataBox& box = *Main::WindowMain->imDataBox1;
    const bool wasListView = box.imIsListView();
    const RecordInfo records = imDB::moduleControllers[box.imGetActiveModul()]->DoAddNewInfoToRecords();
    const auto controller = imDB::moduleControllers[module];
    if (records.arrRecIDs.isEmpty() || !controller)
        return;

    showInDataBox(module, false);
    const qint64 id = controller->DoInsertBlankRecord();
    if (id == 0) {
        imMenuToolbarActions::imEditCancel();
        return showInDataBox(records.modul, wasListView);
    }
    linkToAll(module, QString::number(id), records, source);
    openForEditing(*controller, QString::number(id), records.modul);
}

} // namespace

void imDataboxAddNewFinanceToRecords()
{
    addLinkedRecord(imModul::finance, "imDataboxAddNewFinanceToRecords");
}

void imDataboxAddNewInfoToRecords()
{
    addLinkedRecord(imModul::info, "imDataboxAddNewInfoToRecords");
}

} // namespace imLink
