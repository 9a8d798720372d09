// The commands that add an invoice or an info to the records chosen in the data box.
#include "controls/dialogs/job_in_parts.h"
#include "controls/fields/lists/list_field.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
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

#include <chrono>

namespace imLink {
namespace {

void showInDataBox(imModul module, bool asList)
{
    imDataBox& box = *Main::WindowMain->imDataBox1;
    box.imSetActiveModul(module);
    if (box.imIsListView() != asList)
        imMenuToolbarActions::imSwitchDetailAndListView();
}

// A link takes about half a millisecond, and the window was held for seventeen seconds at twenty thousand records:
// more records than this are linked a part at a time behind a progress window, whose button stops it.
constexpr qsizetype kLinkedAtOnce = 100;

// Links the new record to each record, in parts of about as long as one paint of the window, between the events of
// its progress window. Tells whether every part was done; throws what a link throws.
class LinkingInParts : public JobInParts {
public:
    LinkingInParts(const QStringList& ids, std::function<void(const QString&)> link)
        : m_ids(ids), m_link(std::move(link))
    {}

    bool run()
    {
        runInWindow(Main::WindowMain, imStrings::imLinkNewRecordStatus().replace("{total}", total()));
        if (m_failure)
            std::rethrow_exception(m_failure);
        return m_next == m_ids.size();
    }

private:
    static constexpr auto kPartLength = std::chrono::milliseconds(10);

    QString total() const { return QString::number(m_ids.size()); }

    bool nextPart() override
    {
        const auto end = std::chrono::steady_clock::now() + kPartLength;
        try {
            do {
                m_link(m_ids[m_next++]);
            } while (m_next < m_ids.size() && std::chrono::steady_clock::now() < end);
        } catch (...) {
            m_failure = std::current_exception();
            return false;
        }
        return m_next < m_ids.size() && !isCancelled();
    }

    QString cancelPendingText() const override { return imStrings::imLinkNewRecordCancelPending(); }

    void showStateIn(WindowProgress& window) const override
    {
        window.lblCounter->SetText(
            imStrings::imLinkNewRecordCounter().replace("{done}", QString::number(m_next)).replace("{total}", total()));
        window.ProgressBar1->SetValue(int(m_next * kBarMaximum / std::max<qsizetype>(m_ids.size(), 1)));
    }

    const QStringList& m_ids;
    const std::function<void(const QString&)> m_link;
    qsizetype m_next = 0;
    std::exception_ptr m_failure;
};

// False when the user stopped it: then no link is kept.
bool linkToAll(imModul module, const QString& id, const RecordInfo& records, const QString& source)
{
    // A new link takes its values from the link window, which may still show another's.
    Main::WindowLink->imLinkClearFields();
    const QString failure = "[imLink." + source + "] Insert failed. Could not link records with IDs: " + id + ",";
    const auto link = [&](const QString& other) {
        if (imLinkRecordInsert(module, records.modul, id, other).isEmpty())
            im::logEvent(failure + other);
    };
    try {
        Transaction transaction(imDB::connection());
        if (records.arrRecIDs.size() > kLinkedAtOnce) {
            if (!makeRef<LinkingInParts>(records.arrRecIDs, link)->run())
                return false;
        } else {
            for (const QString& other : records.arrRecIDs)
                link(other);
        }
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
    // A linking in parts that is stopped keeps neither its links nor the new record.
    std::optional<Transaction> whole;
    if (records.arrRecIDs.size() > kLinkedAtOnce)
        whole.emplace(imDB::connection());
    const qint64 shownBefore = controller->curID();
    const qint64 id = controller->DoInsertBlankRecord();
    if (id == 0) {
        imMenuToolbarActions::imEditCancel();
        return showInDataBox(records.modul, wasListView);
    }
    if (!linkToAll(module, QString::number(id), records, source) || (whole && !committed(*whole, source))) {
        whole.reset();
        controller->SetcurID(shownBefore);
        return showInDataBox(records.modul, wasListView);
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
