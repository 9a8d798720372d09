// Saving and deleting records.
#include "controls/dialogs/choice_dialogs.h"
#include "controls/fields/lists/list_field.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "core/db/backend.h"
#include "core/db/session/server_saves.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "model/records/record_fields.h"
#include "model/records/record_statements.h"
#include "platform/base/guard.h"
#include "platform/sql/row_set.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "windows/folders/folder_refresh.h"
#include "windows/folders/folder_view.h"
#include "windows/folders/progress.h"
#include "windows/lists/list_selection.h"
#include "windows/records/deletion_progress.h"
#include "windows/records/module_controller.h"
#include "windows/records/module_sql.h"
#include "windows/records/save_vetoes.h"
#include "windows/shell/active_records.h"
#include "windows/shell/folder_panes.h"
#include "windows/shell/linked_records.h"
#include "windows/shell/toolbar/tool_states.h"
#include "windows/state/control_enabling.h"

#include <algorithm>

namespace {

constexpr auto kDataBox = imUI::imBox::dataBox;

ActiveRecords& activeRecords()
{
    return *ActiveRecords::current;
}

QString failureOfFormWrite(const QString& tag, const QString& word, const DatabaseException& error);

// Runs one of the data box's scripts. If it objects, gives what to tell the user, which may be nothing. A save whose
// script cannot be read has failed, as its write would have, and is told so.
std::optional<QString> vetoOf(const Ref<imScript>& script, bool& abortFlag, bool saves = true)
{
    if (!script)
        return std::nullopt;
    QString failure;
    try {
        failure = saveVetoes::runScript(*script, saves);
    } catch (const DatabaseException& error) {
        abortFlag = false;
        return failureOfFormWrite("[imScript.LoadSource]", {}, error);
    }
    const bool aborted = std::exchange(abortFlag, false);
    return aborted || !failure.isEmpty() ? std::optional(failure) : std::nullopt;
}

// The folders that hold the records, read before the records are deleted; nothing for a long list of them, or where
// they cannot be read, whose deletion counts the shown folders anew. A long deletion takes its time anyway, and its
// records' folders would be as long to read as counting them again.
std::optional<QHash<qint64, QSet<qint64>>> foldersHolding(const imSQL& records, const QStringList& ids)
{
    if (ids.size() > imSQL::Deleting::recordsPerPart())
        return std::nullopt;
    try {
        return records.FoldersOf(ids);
    } catch (const DatabaseException& error) {
        im::logError("[imLink.foldersHolding] " + error.Message);
        return std::nullopt;
    }
}

bool CancelDetailSave(bool insert, const QString& message)
{
    if (insert && !imUI::imState->IsInsertMode())
        imUI::imState->SetInsertMode(kDataBox, true);
    if (!insert && !imUI::imState->IsEditMode())
        imUI::imState->SetEditMode(kDataBox, true);
    ScreenWindow::main()->SetChanged(true);
    if (!message.isEmpty())
        MessageBox(message);
    return true;
}

// The field that the message names has the keys once it is closed, so that what it holds can be mended at once.
bool refuseField(bool insert, const DetailForm::FieldRefused& refused)
{
    CancelDetailSave(insert, refused.Message);
    records::focusField(*ScreenWindow::main(), refused.ScreenField);
    return true;
}

QString saveFailed(const QString& reason)
{
    return imStrings::imDetailSaveFailed().replace("{message}", reason);
}

// A filing of the program's own into a folder of this file holds its write lock until every record is filed, as may
// another program's write that began after the save looked, and the window waits for no more than a second of that:
// the user learns which it is, and that the edit can be saved once it has ended.
QString failureOfWrite(const DatabaseException& error, const QString& text)
{
    if (error.ErrorNumber != SQLiteDatabase::kBusy || !imDB::imDBProps)
        return text;
    if (imProgress::IsFilingUnderWayIn(*imDB::imDBProps))
        return text + im::nl2() + imStrings::imDetailSaveDuringFiling();
    if (const QString held = imProgress::WhyAnotherProgramKeepsTheSaveOut(); !held.isEmpty())
        return text + im::nl2() + held;
    return text;
}

// What the user is told of a failed insert or update of the detail form, which the log has under `tag`: a statement
// that failed with the statement, any other failure of the database with its message.
QString failureOfFormWrite(const QString& tag, const QString& word, const DatabaseException& error)
{
    if (const auto* failed = dynamic_cast<const DetailForm::StatementFailed*>(&error))
        records::logFailedStatement(tag, word, failed->Message, failed->Statement);
    else
        im::logError(tag + " " + error.Message);
    return serverSaves::failureOnTheServer(error, failureOfWrite(error, saveFailed(error.Message)));
}

// The selected rows whose record has an id below 1, as a script's own INSERT can give one: the deletion takes records
// by ids above 0 alone, and a row of such a record reads as 0 among the others.
qsizetype rowsOfRecordsBelowOne(const imListbox& list, const std::vector<qint64>& ids)
{
    if (std::ranges::find(ids, 0) == ids.end())
        return 0;
    const std::vector<int> rows = list.selectedRows();
    qsizetype count = 0;
    for (size_t place = 0; place < ids.size() && place < rows.size(); ++place) {
        if (ids[place] != 0)
            continue;
        bool whole = false;
        const qint64 id = list.rowTagID(rows[place]).trimmed().toLongLong(&whole);
        count += whole && id < 1;
    }
    return count;
}

} // namespace

// The title's mark of a change goes with the edit, before any message about the save is shown over the window.
void imUI_ToSQL::endEditing()
{
    ScreenWindow::main()->SetChanged(false);
    imUI::imSetEditingColor(pMod, false);
    imUI::imDisableOtherBoxesWhileEditOrInsert(kDataBox, true);
    ToolStates::current->focusSearchField();
}

bool imUI_ToSQL::DoDetailInsert()
{
    if (const auto away = serverSaves::serverStillAway())
        return CancelDetailSave(true, *away);
    if (const auto veto = vetoOf(activeRecords().eventScript(RecordEvent::insert), imDB::DataboxAbortInsert))
        return CancelDetailSave(true, *veto);
    qint64 id = 0;
    try {
        id = msql->form().insert();
    } catch (const DatabaseException& error) {
        return CancelDetailSave(true, failureOfFormWrite("[imSQL.Insert]", info().word, error));
    } catch (const DetailForm::FieldRefused& refused) {
        return refuseField(true, refused);
    } catch (const RuntimeException& error) {
        return CancelDetailSave(true, error.Message);
    }
    imUI::imState->SetInsertMode(kDataBox, false);
    FillListboxForID(QString::number(id));
    FillDetail(QString::number(id));
    endEditing();
    return false;
}

void imUI_ToSQL::showSavedRecord(qint64 id)
{
    const QString idText = QString::number(id);
    // A list that still fills is not asked for its count, which would take every row still to come first.
    if (const auto list = pListBox(); !list->isFilling() && list->RowCount() == 1)
        FillListboxForID(idText);
    else
        refreshListRowOf(id);
    FillDetail(idText);
    if (FolderPanes::current->isShown(FolderPane::linkedFolders))
        imDB::folderViews[activeRecords().module()]->Load_Tree_for_ID(idText);
}

bool imUI_ToSQL::DoDetailUpdate()
{
    const qint64 id = m_shownID;
    if (m_showsRecordBelowOne)
        return CancelDetailSave(false, imStrings::imDBUIRecordBelowOne());
    if (id < 1)
        return CancelDetailSave(false, saveFailed(imStrings::imDBUIRecordMissing()));
    if (const auto away = serverSaves::serverStillAway())
        return CancelDetailSave(false, *away);
    // The script runs inside the save, after the check for someone else's change: what it writes to this record is
    // part of the save.
    std::optional<QString> veto;
    const auto scriptAllows = [&veto] {
        veto = vetoOf(activeRecords().eventScript(RecordEvent::update), imDB::DataboxAbortUpdate);
        return !veto;
    };
    std::optional<DetailForm::StoredChange> change;
    try {
        change = msql->form().update(id, scriptAllows);
    } catch (const DetailForm::ComparisonFailed& error) {
        im::logError("[imUI_ToSQL.SelectLastUpdateRows] ERROR : " + error.Message + ", SQL : " + error.Statement);
        return CancelDetailSave(false, serverSaves::failureOnTheServer(error, error.Message));
    } catch (const DatabaseException& error) {
        return CancelDetailSave(false, failureOfFormWrite("[imSQL.Update]", info().word, error));
    } catch (const DetailForm::FieldRefused& refused) {
        return refuseField(false, refused);
    } catch (const RuntimeException& error) {
        return CancelDetailSave(false, error.Message);
    }
    if (veto)
        return CancelDetailSave(false, *veto);
    // After a change by someone else the screen shows that version, which the user may then edit in turn; what was
    // typed or attached here is not stored.
    if (change)
        msql->form().discardNewFiles();
    imUI::imState->SetEditMode(kDataBox, false);
    showSavedRecord(id);
    endEditing();
    if (change)
        im::msgMain(change->warning());
    return false;
}

qint64 imUI_ToSQL::DoInsertBlankRecord()
{
    const QString statement = msql->blankStatement();
    try {
        SetcurID(msql->InsertBlank(statement));
        return curID();
    } catch (const DatabaseException& error) {
        im::logError("[imUI_ToSQL.DoInsertBlankRecordRows] imDatabase.ErrorMessage: " + error.Message);
        im::logError("[imUI_ToSQL.DoInsertBlankRecordRows] " + info().word + ", SQL : " + statement);
        im::msgMain("ERROR in : " + info().word + im::nl2() + error.Message + im::nl2() + statement);
        return 0;
    }
}

qint64 imUI_ToSQL::deleteRecords(std::vector<qint64> ids)
{
    // The folders of a long deletion's records are not read: the folders shown are counted again after it.
    std::optional<QHash<qint64, QSet<qint64>>> held;
    if (qsizetype(ids.size()) <= imSQL::Deleting::recordsPerPart()) {
        QStringList texts;
        for (const qint64 id : ids)
            texts << QString::number(id);
        held = foldersHolding(*msql, texts);
    }
    const imSQL::Deletion result = [&] {
        imSQL::Deleting deleting(*msql, std::move(ids));
        if (deleting.total() > imSQL::Deleting::recordsDeletedAtOnce() || deleting.deletesLinksInParts())
            return deleteWithProgress(deleting);
        const WaitCursor waiting;
        while (deleting.next()) {
        }
        return deleting.finish(true);
    }();
    if (result.deleted > 0) {
        forgetInLinkBox(pMod, result.deletedIds);
        imLink::leaveShownFolders(pMod, result.deletedIds, held);
    }
    if (result.refused > 0)
        im::msgMain(arbStrings::Records_with_linked_regi());
    if (!result.error.isEmpty())
        im::msgMain(arbStrings::ERROR_in_imUI_ToSQL_Do() + im::nl2() + result.error);
    return result.deleted;
}

qint64 imUI_ToSQL::DoDetailDelete()
{
    if (const auto veto = vetoOf(activeRecords().eventScript(RecordEvent::deletion), imDB::DataboxAbortDelete, false)) {
        if (!veto->isEmpty())
            MessageBox(*veto);
        return 0;
    }
    const qint64 id = m_shownID;
    // Such a record is shown, and the user is told why it stays rather than asked about it and then left with it.
    if (m_showsRecordBelowOne)
        im::msgMain(imStrings::imDB_DeleteNothingDeleted() + " " + imStrings::imDBUIRecordBelowOne());
    if (id < 1 || !confirmsDeleting(imStrings::imDB_DeleteDialogDetailMessage()))
        return 0;
    const auto list = pListBox();
    int row = list->SelectedRowIndex();
    // A record shown before its row has come stands at that row, as if it were selected.
    if (row < 0 && showsRecordAheadOfItsRow())
        row = m_shownAhead.row;
    // The record that takes the neighbour's row in the list as it is read again, unless other records have come or
    // gone there meanwhile: the one above, or the one below the first.
    const int besideRow = row > 0 ? row - 1 : row + 1;
    const QString beside = row >= 0 && besideRow < list->arrivedRowCount() ? list->rowTagID(besideRow) : QString();
    if (deleteRecords({id}) == 0)
        return 0;

    // Until the neighbour is shown the screen shows no record, as for an empty list: its fields are empty and closed
    // and no record is the current one, so that nothing dropped on it or run meanwhile, such as a script, takes the
    // deleted record for the current one.
    activeRecords().clearFields(pMod);
    FillListboxRefresh();
    if (row < 0)
        return 1;
    // The neighbour's row comes some time after the deletion in a long list, among the first rows or later: a
    // search's and a folder's only once their reader has sorted them all. Its record is shown at once, and its row
    // selected once it has come; none is meanwhile, not even the first once the first rows come, so that the steps to
    // the next and previous record wait for it. Should that row hold another record after all, that one is shown then.
    const int neighbour = std::max(row - 1, 0);
    if (!beside.isEmpty() && list->isFilling() && neighbour >= list->arrivedRowCount() && imUI::isBrowsing()) {
        list->SetSelectedRowIndex(DesktopListBox::NoSelection);
        showAheadOfItsRow(beside, neighbour);
    }
    selectNeighbourWhenItHasCome(row, neighbour);
    return 1;
}

void imUI_ToSQL::showAheadOfItsRow(const QString& id, int row)
{
    FillDetail(id);
    m_shownAhead = {*m_fill, m_shownID, row};
    // Gone meanwhile, as another user may delete it: it is no current record either.
    if (m_shownID == 0)
        activeRecords().clearFields(pMod);
    else
        LinkedRecords::current->followRecords(pMod, QString::number(m_shownID));
    activeRecords().updateRecordBrowser();
}

void imUI_ToSQL::selectNeighbourWhenItHasCome(int deleted, int neighbour)
{
    whenRowHasCome(neighbour, [this, deleted, neighbour, shown = m_shownID] {
        // Unless the user has opened a record, or begun one, meanwhile.
        const auto list = pListBox();
        if (m_shownID != shown || !imUI::isBrowsing())
            return;
        // No row is left to show: nor is the record shown ahead of it, which the list no longer holds there.
        if (neighbour >= list->arrivedRowCount() && (deleted > list->RowCount() || list->RowCount() == 0)) {
            if (shown != 0) {
                activeRecords().clearFields(pMod);
                LinkedRecords::current->followSelection(pMod, false);
            }
            return;
        }
        // A step that the user took from the record meanwhile goes on from its row, where the list reaches.
        const int target = neighbour + (m_shownAhead.fill == *m_fill ? m_shownAhead.stepped : 0);
        const int chosen = target < list->arrivedRowCount() || target < list->RowCount() ? target : neighbour;
        m_shownAhead = {};
        list->SetSelectedRowIndex(chosen);
        if (const QString id = list->rowTag<imRowTag>(chosen)->ID; id != QString::number(shown))
            FillDetail(id);
    });
}

bool imUI_ToSQL::showRecordAheadAgain()
{
    if (!std::exchange(m_shownAhead.duplicated, false) || m_shownAhead.fill != *m_fill || m_shownID != 0)
        return false;
    const int row = m_shownAhead.row;
    showAheadOfItsRow(QString::number(m_shownAhead.id), row);
    // The row may have come while the duplicate was inserted; the record above the deleted one takes it.
    selectNeighbourWhenItHasCome(row + 1, row);
    return true;
}

qint64 imUI_ToSQL::DoListDelete()
{
    const auto list = pListBox();
    if (waitsForKeptRecords() && !selectKeptRecordsNow())
        return 0;
    std::vector<qint64> ids = lists::selectedNumbers(*list);
    const int firstRow = list->SelectedRowIndex();
    const int scrollPosition = list->ScrollPosition();
    // Those are not deleted, and the user is told so rather than asked about them and then left with them unsaid.
    const qsizetype belowOne = rowsOfRecordsBelowOne(*list, ids);
    const QString leftOut = imStrings::imDB_DeleteLeavesRecordsBelowOne().replace("{count}", QString::number(belowOne));
    if (belowOne > 0 && belowOne == std::ssize(ids)) {
        im::msgMain(imStrings::imDB_DeleteNothingDeleted() + " " + leftOut);
        return 0;
    }
    QString explanation = imStrings::imDB_DeleteDialogExplanation() + " " + QString::number(std::ssize(ids) - belowOne);
    if (belowOne > 0)
        explanation += im::nl2() + leftOut;
    if (ids.empty() || !confirmsDeleting(imStrings::imDB_DeleteDialogMessage(), explanation))
        return 0;
    const qint64 deleted = deleteRecords(std::move(ids));

    FillListboxRefresh();
    // As for the record shown: the row above the first deleted one is selected as soon as it has come.
    const int above = std::max(firstRow - 1, 0);
    whenRowHasCome(above, [this, above, scrollPosition, shown = m_shownID] {
        // Unless the user has opened a record, or begun one, meanwhile.
        if (m_shownID != shown || !imUI::isBrowsing())
            return;
        const auto list = pListBox();
        const int neighbour = above < list->arrivedRowCount() ? above : std::min(above, list->LastRowIndex());
        if (neighbour >= 0) {
            list->SetSelectedRowIndex(neighbour);
            list->SetScrollPosition(std::min(scrollPosition, neighbour));
        }
    });
    return deleted;
}

void imUI_ToSQL::stepFromRowShownAhead(int by)
{
    if (rowShownAhead())
        m_shownAhead.stepped = std::max(m_shownAhead.stepped + by, -m_shownAhead.row);
}

void imUI_ToSQL::whenRowHasCome(int row, std::function<void()> choose)
{
    const auto list = pListBox();
    if (!list->isFilling() || row < list->arrivedRowCount()) {
        choose();
        return;
    }
    // A row beyond the last, of a list that has become shorter meanwhile, once every row has come.
    followRows([choose = std::move(choose), row, shown = list.get()](bool whole) {
        if (!whole && row >= shown->arrivedRowCount())
            return true;
        choose();
        return false;
    });
}

void imUI_ToSQL::followRows(std::function<bool(bool whole)> take, std::function<void()> ended,
                            std::function<bool()> selectsAsTheFill)
{
    const auto list = pListBox();
    struct Waiting {
        std::function<bool(bool whole)> take;
        // While `take` runs: the rows that it may take or a fill that it may start call it no further.
        bool taking = false;
        EventBase::Connection first = 0;
        EventBase::Connection arrived = 0;
        EventBase::Connection whole = 0;
    };
    const auto waiting = std::make_shared<Waiting>(Waiting{.take = std::move(take)});
    // The handlers are the list's own: they hold no reference to it, and the list is there whenever they run.
    const auto stop = [waiting, ended = std::move(ended), shown = list.get()] {
        shown->imRowsAdded.disconnect(waiting->first);
        shown->RowsArrived.disconnect(waiting->arrived);
        shown->AllRowsAdded.disconnect(waiting->whole);
        if (ended)
            ended();
    };
    const auto isCurrent = [fill = std::weak_ptr(m_fill), was = *m_fill] {
        const auto now = fill.lock();
        return now && *now == was;
    };
    // Whether the selection is still the one that the fill makes, none or the first row alone, rather than the user's,
    // such as a Select All or a click. A Select All whose rows still come is one of several, and takes none of them.
    // The caller may give a selection of its own that it still makes.
    if (!selectsAsTheFill)
        selectsAsTheFill = [this, shown = list.get()] {
            return shown->SelectedRowIndex() < 0 || selectsFirstRowAsTheFill(*shown);
        };
    const auto follow = [waiting, stop, isCurrent, selectsAsTheFill](bool whole) {
        if (waiting->taking)
            return;
        bool more = isCurrent() && selectsAsTheFill();
        if (more) {
            const ScopedValue taking(waiting->taking, true);
            more = waiting->take(whole) && !whole;
        }
        if (!more)
            stop();
    };
    waiting->first = list->imRowsAdded.connect([follow] { follow(false); });
    waiting->arrived = list->RowsArrived.connect([follow] { follow(false); });
    waiting->whole = list->AllRowsAdded.connect([follow] { follow(true); });
}
