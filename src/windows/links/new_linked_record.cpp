// The commands that add an invoice or an info to the records chosen in the data box.
#include "controls/dialogs/job_in_parts.h"
#include "controls/fields/lists/list_field.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/thread.h"
#include "platform/sql/transaction.h"
#include "windows/links/link.h"
#include "windows/records/edit_mode.h"
#include "windows/records/module_controller.h"
#include "windows/shell/active_records.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/link_window_face.h"
#include "windows/shell/linked_records.h"
#include "windows/shell/main_window_face.h"
#include "windows/shell/toolbar/main_toolbar.h"

namespace imLink {
namespace {

void showInDataBox(imModul module, bool asList)
{
    ActiveRecords& box = *ActiveRecords::current;
    box.showModule(module);
    if (box.showsList() != asList)
        imMenuToolbarActions::imSwitchDetailAndListView();
}

// Back to the module and view shown before the command. The toolbar is set for them again: the window's events while
// the links were made may have set it for the new record's module, whose list may have no rows.
void showAgain(imModul module, bool asList)
{
    showInDataBox(module, asList);
    imUI::imSetOSXToolbar();
}

// A link takes about half a millisecond, and the window was held for seventeen seconds at twenty thousand records:
// more records than this are linked a part at a time behind a progress window, whose button stops it.
constexpr qsizetype kLinkedAtOnce = 100;

// False when the user stopped it, or when storing a linking in parts, in `whole`, failed: then no link is kept. A
// linking in parts stores `whole` while its window still shows, and resets it.
bool linkToAll(imModul module, const QString& id, const RecordInfo& records, const QString& source,
               std::optional<Transaction>& whole)
{
    // A new link takes its values from the link window, which may still show another's.
    Main::linkFace()->imLinkClearFields();
    const QString failure = "[imLink." + source + "] Insert failed. Could not link records with IDs: " + id + ",";
    try {
        Transaction transaction(imDB::connection());
        const bool inParts = records.arrRecIDs.size() > kLinkedAtOnce;
        NewLinks links(inParts ? NewLinks::Told::manyToALine : NewLinks::Told::eachLink);
        const auto link = [&](const QString& other) {
            if (links.link(module, records.modul, id, other).isEmpty())
                im::logEvent(failure + other);
        };
        bool storing = false;
        if (inParts) {
            const auto counter = [](qint64 done, qint64 total) {
                return imStrings::imLinkNewRecordCounter()
                    .replace("{done}", QString::number(done))
                    .replace("{total}", QString::number(total));
            };
            const auto job = makeRef<StepsInParts>(
                records.arrRecIDs.size(), [&](qint64 step) { link(records.arrRecIDs[step]); }, counter,
                imStrings::imLinkNewRecordCancelPending());
            // Storing a million links waits for the disk for a second: on a connection that may be lent, it does so
            // on a thread of its own while the window paints.
            job->setLastStep([&] {
                links.finish();
                storing = true;
                const auto store = [&] {
                    transaction.commit();
                    whole->commit();
                };
                if (imDB::connection().UsableFromAnyThread())
                    runBesideEvents(store);
                else
                    store();
                whole.reset();
            });
            const QString total = QString::number(records.arrRecIDs.size());
            try {
                if (!job->run(Main::face(), imStrings::imLinkNewRecordStatus().replace("{total}", total)))
                    return false;
            } catch (const DatabaseException& error) {
                if (!storing)
                    throw;
                im::logError("[imLink." + source + "] " + error.Message);
                im::imMessageBox(arbStrings::ERROR() + " : " + error.Message);
                return false;
            }
            return true;
        } else {
            for (const QString& other : records.arrRecIDs)
                link(other);
        }
        links.finish();
        transaction.commit();
    } catch (const DatabaseException& error) {
        im::logError(failure + records.arrRecIDs.join(',') + " : " + error.Message);
        im::imMessageBox("ERROR in : " + linkKind(module, records.modul).table + im::nl2() + error.Message);
    }
    return true;
}

// False when it failed, which is told; then nothing of it is kept.
bool committed(Transaction& transaction, const QString& source)
{
    try {
        transaction.commit();
        return true;
    } catch (const DatabaseException& error) {
        im::logError("[imLink." + source + "] " + error.Message);
        im::imMessageBox(arbStrings::ERROR() + " : " + error.Message);
        return false;
    }
}

// A quit that came while the links were stored has closed the main window: what was stored stays, unopened.
void openForEditing(imUI_ToSQL& controller, const QString& id, imModul linkedModule)
{
    if (!Main::face())
        return;
    const imModul module = controller.pMod;
    controller.FillListboxForID(id);
    if (ActiveRecords& records = *ActiveRecords::current; records.rowCount(module) > 0)
        records.selectRow(module, 0);
    controller.SetcurID(id.toLongLong());
    controller.FillDetail(id);

    LinkedRecords::current->showModule(linkedModule);
    imSyncLinkedData(module, false);
    if (!Main::face())
        return;
    imUI::imSwitchDataBoxToEditmode(module);
    controller.FocusWhereTypingBegins();
}

void addLinkedRecord(imModul module, const QString& source)
{
    const ActiveRecords& box = *ActiveRecords::current;
    const bool wasListView = box.showsList();
    const RecordInfo records = imDB::moduleControllers[box.module()]->DoAddNewInfoToRecords();
    const auto controller = imDB::moduleControllers[module];
    if (records.arrRecIDs.isEmpty() || !controller)
        return;

    showInDataBox(module, false);
    // A linking in parts that is stopped keeps neither its links nor the new record.
    std::optional<Transaction> whole;
    if (records.arrRecIDs.size() > kLinkedAtOnce)
        whole.emplace(imDB::connection());
    const qint64 shownBefore = controller->curID();
    const qint64 id = controller->DoInsertBlankRecord();
    if (id == 0) {
        imMenuToolbarActions::imEditCancel();
        return showAgain(records.modul, wasListView);
    }
    if (!linkToAll(module, QString::number(id), records, source, whole) || (whole && !committed(*whole, source))) {
        whole.reset();
        controller->SetcurID(shownBefore);
        return showAgain(records.modul, wasListView);
    }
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
