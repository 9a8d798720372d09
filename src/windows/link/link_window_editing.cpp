// The link of the selected pair: showing, editing, saving, discarding and deleting it.
#include "controls/containers/tab_bar.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/lists/list_field.h"
#include "controls/screens/field.h"
#include "controls/screens/screen_clearing.h"
#include "core/db/session/server_saves.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/desktop_helpers.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "model/links/record_ids.h"
#include "platform/base/exception.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "windows/folders/progress.h"
#include "windows/link/link_backdrop.h"
#include "windows/link/link_list.h"
#include "windows/link/link_viewport.h"
#include "windows/link/link_window.h"
#include "windows/links/link.h"
#include "windows/links/link_controller.h"
#include "windows/links/next_focus.h"
#include "windows/script/script.h"
#include "windows/shell/active_records.h"
#include "windows/state/control_enabling.h"

namespace {

// False if the event script fails, which is shown.
// A save's script that the database fails to give is thrown on as that failure, for the save to tell as it tells those
// of its own statements, so that a session that the server dropped is opened again for the next save.
bool runEventScript(const QString& name, bool save = false)
{
    imScript script(name, kLinkWindowName);
    const QString failure = save ? script.RunStoredScript(std::nullopt) : script.RunStoredScript();
    if (!failure.isEmpty())
        im::imMessageBox(failure);
    return failure.isEmpty();
}

bool scriptAllows(const QString& name, bool& abortFlag, bool save = false)
{
    const bool succeeded = runEventScript(name, save);
    const bool aborted = std::exchange(abortFlag, false);
    return succeeded && !aborted;
}

bool userDiscardsEdit()
{
    MessageDialog dialog;
    dialog.IconType = MessageDialog::IconTypes::Caution;
    dialog.Message = imStrings::imLinkDiscardPrompt();
    dialog.Explanation = imStrings::imLinkDiscardExplanation();
    dialog.ActionButton = {.Caption = arbStrings::Discard(), .Visible = true};
    dialog.CancelButton = {
        .Caption = imStrings::imLinkContinueEditing(), .Visible = true, .Default = true, .Cancel = true};
    return dialog.ShowModal() == MessageDialog::Result::Action;
}

// Else tells the user what is missing.
bool checkComplete(const RecordPair& pair, const QString& headline)
{
    if (!pair.isComplete())
        im::imMessageBox(headline + im::nl2() + pair.describeWhatIsMissing());
    return pair.isComplete();
}

imUI_Link_ToSQL& controllerOf(const RecordPair& pair)
{
    return *imDB::linkController(pair.from.info->module, pair.to.info->module);
}

qint64 loadLink(const RecordPair& pair)
{
    imUI_Link_ToSQL& controller = controllerOf(pair);
    const bool isReversed = pair.from.info->module != controller.kind.first;
    return isReversed ? controller.FillDetail(pair.to.id, pair.from.id)
                      : controller.FillDetail(pair.from.id, pair.to.id);
}

// A pair without its two records is logged too, with no link and, unless both modules are known, no kind.
void logFilledLink(const RecordPair& pair, qint64 id)
{
    im::logEvent([&] {
        const auto word = [](const ListedRecord& record) { return record.info ? record.info->word : QString(); };
        const int kind = pair.from.info && pair.to.info ? controllerOf(pair).kind.index : -1;
        return QString("[WindowLinkClass.imLinkFillDetail] imLinkCurrentRecordID=%1, FromModul=%2, ToModul=%3, "
                       "FromID=%4, ToID=%5, Panel=%6")
            .arg(QString::number(id), word(pair.from), word(pair.to), pair.from.id, pair.to.id, QString::number(kind));
    });
}

// The id of the pair's registration, or nothing where it has none. A look-up that fails is thrown on, so that a
// registration whose id could not be read is never taken for a new one.
QString storedLinkId(const RecordPair& pair)
{
    const imUI_Link_ToSQL& controller = controllerOf(pair);
    const bool isReversed = pair.from.info->module != controller.kind.first;
    const qint64 from = recordIds::parse(isReversed ? pair.to.id : pair.from.id);
    const qint64 to = recordIds::parse(isReversed ? pair.from.id : pair.to.id);
    const qint64 found = controller.msql.GetLinkID(from, to);
    const QString id = found > 0 ? QString::number(found) : QString();
    im::logEvent([&] {
        return "[WindowLinkClass.imLinkTableGetID] Linktable ID = " + id + ", FromModul=" + pair.from.info->word +
               ", ToModul=" + pair.to.info->word + ", FromID=" + pair.from.id + ", ToID=" + pair.to.id;
    });
    return id;
}

// A session that the server dropped, as its restart does, is opened anew for the next save, which then stores what is
// still on screen; where the server does not answer yet, the user is told so and the edit goes on.
std::optional<QString> whyTheServerKeepsTheSaveOut(const RecordPair& pair, QString& id)
{
    if (auto away = serverSaves::serverStillAway())
        return away;
    try {
        id = pair.isComplete() ? storedLinkId(pair) : QString();
        return std::nullopt;
    } catch (const DatabaseException& error) {
        im::logError("[WindowLinkClass.storedLinkId] " + error.Message);
        return serverSaves::failureOnTheServer(error, serverSaves::saveFailed(error.Message));
    }
}

bool insertLink(const RecordPair& pair)
{
    return !imLink::imLinkRecordInsert(pair.from.info->module, pair.to.info->module, pair.from.id, pair.to.id)
                .isEmpty();
}

bool imLinkRecordUpdate(const RecordPair& pair, const QString& linkId, const DetailForm::BeforeWriting& beforeWriting)
{
    const bool updated = controllerOf(pair).DoLinkUpdate(linkId, beforeWriting);
    im::logEvent(QString("[WindowLinkClass.imLinkRecordUpdate] Record was UPDATED = %1, FromModul=%2, ToModul=%3, "
                         "Record ID : %4")
                     .arg(updated ? "TRUE" : "FALSE", pair.from.info->word, pair.to.info->word, linkId));
    return updated;
}

// The script comes first: afterwards there would be nothing left for it to refuse.
bool deleteLink(const RecordPair& pair)
{
    if (!checkComplete(pair, arbStrings::ERROR_record_cannot_be()))
        return false;
    const QString id = pair.linkId();
    if (id.isEmpty()) {
        im::imMessageBox(arbStrings::Could_not_delete_current() + im::nl2() + arbStrings::Record_ID_of_registratio());
        return false;
    }
    // Before the question and the script: the deletion would wait a second for a filing or another program's write,
    // and fail.
    if (imProgress::TellsThatTheDatabaseIsHeld() || !scriptAllows("RegistrationDelete", imDB::RegistrationAbortDelete))
        return false;
    const int deleted = imLink::imLinkRecordDelete(pair.from.info->module, pair.to.info->module, id, true);
    if (deleted == 0)
        im::imMessageBox(arbStrings::Could_not_delete_current());
    return deleted > 0;
}

void refreshLinkedDataBox()
{
    imLink::imSyncLinkedData(ActiveRecords::current->module(), false);
}

} // namespace

void WindowLinkClass::imLinkClearFields()
{
    CurrentRegistrationID = 0;
    m_shownPair.reset();
    clearScreen(*this);
    for (const auto& list : fieldsOf<ListField>())
        list->SetEnabled(false);
}

void WindowLinkClass::imLinkFillDetail(const RecordPair& pair)
{
    imLinkClearFields();
    const qint64 id = pair.isComplete() ? loadLink(pair) : -1;
    logFilledLink(pair, id);
    CurrentRegistrationID = std::max<qint64>(id, 0);
    // 0 is a failure, where -1 says that there is no link.
    if (id != 0 && pair.isComplete())
        m_shownPair = pair;
}

void WindowLinkClass::focusNextField(int tabPosition) const
{
    imUI::imSetNextFocus(tabPosition, *this);
}

void WindowLinkClass::startEditing()
{
    if (CurrentRegistrationID > 0)
        beginEdit();
}

void WindowLinkClass::startEditingForImport()
{
    beginEdit();
}

void WindowLinkClass::imLinkDoEdit()
{
    if (imUI::isEditingLink())
        saveEdit();
    else
        beginEdit();
}

void WindowLinkClass::beginEdit()
{
    const auto pair = selectedPair();
    if (!pair || !imUI::imState->LinkingOK() || !checkComplete(*pair, arbStrings::ERROR()))
        return;
    // Saving fields that do not show the pair's link would overwrite it with nothing.
    if (m_shownPair != pair)
        imLinkFillDetail(*pair);
    if (m_shownPair != pair || !runEventScript("RegistrationEdit"))
        return;

    imLinkSearchCancel();
    m_selectionA = SavedSelection(imLinkListA->imGetVisibleListbox());
    m_selectionB = SavedSelection(imLinkListB->imGetVisibleListbox());
    imUI::imState->SetLinkMode(true);
    showMode();
    controllerOf(*pair).SetFirstFocus();
}

void WindowLinkClass::saveEdit()
{
    // The edit stays as it is, to be saved once a filing or another program's write has ended.
    if (imProgress::TellsThatTheDatabaseIsHeld())
        return;
    const RecordPair pair = selectedPair().value_or(RecordPair());
    if (!imLinkSaveNewOrExistingRegistration(pair))
        return;
    tickSelectedRow(true);
    endEdit();
    refreshLinkedDataBox();
    Announce(imStrings::imAnnounceRegistrationSaved());
}

// The save script runs before a new link is written. For an existing one it runs inside the save, once that has found
// no change by someone else, so that what the script writes to the link is part of the save.
bool WindowLinkClass::imLinkSaveNewOrExistingRegistration(const RecordPair& pair)
{
    bool vetoed = false;
    const auto scriptAllowsSaving = [&vetoed](bool insideTheSave) {
        vetoed = !scriptAllows("RegistrationSave", imDB::RegistrationAbortSave, insideTheSave);
        return !vetoed;
    };
    QString id;
    if (const auto away = whyTheServerKeepsTheSaveOut(pair, id)) {
        im::imMessageBox(*away);
        return false;
    }
    if (id.isEmpty() && !scriptAllowsSaving(false))
        return false;
    imLinkSearchCancel();
    if (!checkComplete(pair, arbStrings::ERROR_record_was_not_s()))
        return false;
    const bool saved =
        id.isEmpty() ? insertLink(pair) : imLinkRecordUpdate(pair, id, [&] { return scriptAllowsSaving(true); });
    if (!saved && !vetoed)
        im::imMessageBox(id.isEmpty() ? arbStrings::Insert_failed_Could_not() : arbStrings::Update_failed_Could_not());
    return saved;
}

// Leaves the fields showing what is stored.
void WindowLinkClass::endEdit()
{
    imUI::imState->SetLinkMode(false);
    imLinkFillDetail(selectedPair().value_or(RecordPair()));
    SetChanged(false);
    showMode();
    imLinkListB->imGetVisibleListbox()->SetFocus();
}

void WindowLinkClass::showMode()
{
    const bool editing = imUI::isEditingLink();
    im::logEvent(QString("[WindowLinkClass.imLinkDoEdit] imState.IsLinkMode=") + (editing ? "TRUE" : "FALSE"));
    imUI::imSetEditingLinkColor(imLinkGetActiveModul(), editing);
    imLinkSetButtons();
    CanvasBorder->Refresh();
}

void WindowLinkClass::tickSelectedRow(bool linked)
{
    const auto list = imLinkListB->imGetVisibleListbox();
    if (list->SelectedRowCount() > 0)
        list->SetCellCheckBoxValueAt(list->SelectedRowIndex(), imLinkList::kTickColumn, linked);
}

bool WindowLinkClass::imLinkRequestDiscard()
{
    if (isBusy())
        return false;
    if (!imUI::isEditingLink())
        return true;
    const ScopedValue asking(mLinkDiscardBusy, true);
    const bool discards = userDiscardsEdit();
    imLinkRestoreSelection();
    if (discards)
        imLinkDiscardRegistration();
    return discards;
}

void WindowLinkClass::imLinkRestoreSelection()
{
    const ScopedValue restoring(mLinkRestoringSelection, true);
    m_selectionA.restore();
    m_selectionB.restore();
    imLinkTabBar->imSetTab(int(m_tabModules.indexOf(imLinkTo)));
}

void WindowLinkClass::imLinkDiscardRegistration()
{
    imDB::linkControllers[imLinkGetActiveModul().index]->msql.Delete_NewlyAddedFiles_WhenCanceling();
    imLinkSearchCancel();
    endEdit();
    Announce(imStrings::imAnnounceEditCancelled());
}

bool WindowLinkClass::imLinkBeforeSelectionChange(imListbox& listbox)
{
    if (!imUI::isEditingLink())
        return !isBusy();
    const SavedSelection wanted(refTo(&listbox));
    if (!imLinkRequestDiscard())
        return false;
    const ScopedValue restoring(mLinkRestoringSelection, true);
    wanted.restore();
    return true;
}

void WindowLinkClass::deletePressed()
{
    imLinkSearchCancel();
    const auto pair = selectedPair();
    if (!pair || !imUI::imState->LinkingOK() || !deleteLink(*pair))
        return;
    imLinkFillDetail(*pair);
    const LinkViewport& view = *imLinkViewport;
    const QPoint centre = view.originOnScreen() + view.visibleArea().center() - view.originInWindow();
    im::poff(centre.x(), centre.y());
    tickSelectedRow(false);
    imLinkSetButtons();
    refreshLinkedDataBox();
}
