// Linking dropped records, and putting records into folders and taking them out.
#include "controls/dialogs/choice_dialogs.h"
#include "controls/dialogs/job_in_parts.h"
#include "controls/dialogs/progress_windows.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "model/links/linked_data/linked_data_list.h"
#include "model/links/record_ids.h"
#include "platform/base/thread.h"
#include "platform/sql/transaction.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "platform/ui/input/keyboard.h"
#include "windows/folders/folder_refresh.h"
#include "windows/folders/folder_view.h"
#include "windows/folders/progress.h"
#include "windows/lists/list_selection.h"
#include "windows/records/module_controller.h"
#include "windows/records/module_sql.h"
#include "windows/records/record_links.h"
#include "windows/shell/active_records.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/link_window_face.h"
#include "windows/shell/linked_records.h"
#include "windows/shell/main_window_face.h"

#include <QElapsedTimer>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace {

using DroppedRecords = std::vector<imLinkDragItemProperties>;

struct LinkTargets {
    const ModuleInfo& module;
    QStringList ids;
};

// More pairs than this are linked a part at a time between the events of a progress window, whose button stops the
// run and keeps what it has linked: a pair takes about a millisecond, and a record dropped on twenty thousand held the
// window for twenty seconds, with no way to stop it.
constexpr qint64 kPairsLinkedAtOnce = 100;
constexpr qint64 kMostTargetsWithoutWindow = 5;

// Counts the pairs of a linking run, in a window if the run is long.
class LinkingProgress {
public:
    LinkingProgress(qint64 droppedCount, qint64 targetCount) : m_total(droppedCount * targetCount)
    {
        if (targetCount <= kMostTargetsWithoutWindow)
            return;
        m_window = makeWindow<WindowProgress>();
        m_window->ProgressBar1->SetMaximumValue(m_total);
        m_window->lblText->SetText(arbStrings::New_Registrations() + ":");
        m_window->showAtOnce();
        m_sincePainted.start();
    }

    qint64 linkedCount() const { return m_linked; }

    void advance(bool linked)
    {
        // Painting takes far longer than linking a pair.
        constexpr int kMillisecondsBetweenPaints = 50;
        ++m_position;
        m_linked += linked;
        if (!m_window || (m_position < m_total && !m_sincePainted.hasExpired(kMillisecondsBetweenPaints)))
            return;
        paint();
    }

    // Where a run whose pairs were linked behind a window of their own has ended.
    void showEnd(qint64 position, qint64 linked)
    {
        m_position = position;
        m_linked = linked;
        if (m_window)
            paint();
    }

    void finish(bool leaveOpen)
    {
        if (m_window && leaveOpen)
            m_window->PushButton1->SetCaption(arbStrings::Close());
        else if (m_window)
            m_window->Close();
    }

private:
    void paint()
    {
        m_window->ProgressBar1->SetValue(m_position);
        m_window->lblCounter->SetText(QString("%1 %2 %3").arg(m_linked).arg(arbStrings::of_()).arg(m_total));
        m_window->ProgressBar1->Refresh(true);
        m_window->lblCounter->Refresh(true);
        m_sincePainted.restart();
    }

    qint64 m_total;
    qint64 m_position = 0;
    qint64 m_linked = 0;
    Ref<WindowProgress> m_window;
    QElapsedTimer m_sincePainted;
};

// One of ChoiceWindow's answers.
QString askBeforeLinking(qint64 droppedCount, const LinkTargets& targets, const QString& detailsCaption)
{
    if (Keyboard::ControlKey() || Keyboard::AsyncControlKey() || !imDB::SUPRT->DoConfirmRecordLinking)
        return ChoiceWindow::kOK;
    const QString from = QString::number(droppedCount);
    const QString to = QString::number(targets.ids.size());
    const QString phrase =
        droppedCount == 1 ? arbStrings::data_record_will_be_link() : arbStrings::data_records_will_be_lin();
    const QString noun = targets.ids.size() == 1 ? targets.module.word : targets.module.table;
    const auto dialog = makeWindow<WindowDialog3ButtonsHideable>();
    dialog->Prompt(arbStrings::Do_you_want_to_create_re(), QStringList{from, phrase, to, noun}.join(u' '),
                   imStrings::imDialogHideableLinkingRecords() + ": " + from + " " +
                       imStrings::imDialogHideableLinkingTO() + " " + to,
                   arbStrings::Register(), detailsCaption, imStrings::imDialogButtonCancel(), "DoConfirmRecordLinking");
    dialog->ShowModal();
    return dialog->ButtonPushed;
}

// False if no new link came of it. `source` names the drop in the log.
bool linkPair(imLink::LinkRun& links, const imLinkDragItemProperties& item, imModul module, const QString& id,
              const QString& source)
{
    const bool isItself = item.modulFrom == module && item.vID == id;
    if (isItself || !links.linkedAlready(item.modulFrom, module, item.vID, id).isEmpty())
        return false;
    if (!links.link(item.modulFrom, module, item.vID, id).isEmpty())
        return true;
    im::logEvent(source + " Insert failed. Could not link records with IDs: " + item.vID + "," + id);
    return false;
}

qint64 linkAll(const DroppedRecords& items, const LinkTargets& targets, const QString& detailsCaption,
               const QString& source)
{
    if (targets.ids.isEmpty())
        return 0;
    if (imProgress::TellsThatTheDatabaseIsHeld())
        return -1;
    const QString answer = askBeforeLinking(std::ssize(items), targets, detailsCaption);
    const bool showsDetails = answer == ChoiceWindow::kAlternative;
    if (answer != ChoiceWindow::kOK && !showsDetails)
        return -1;

    // A new link takes the values of its screen, which may still show another link.
    if (const auto link = Main::linkFace())
        link->imLinkClearFields();
    const qint64 pairs = std::ssize(items) * targets.ids.size();
    std::optional<LinkingProgress> progress;
    try {
        Transaction transaction(imDB::connection());
        const bool inParts = targets.ids.size() > kMostTargetsWithoutWindow && pairs > kPairsLinkedAtOnce;
        bool stored = false;
        const auto links =
            imLink::LinkRun::make(inParts ? imLink::LinkRun::Told::manyToALine : imLink::LinkRun::Told::eachLink);
        if (inParts) {
            qint64 linked = 0;
            const auto link = [&](qint64 pair) {
                const imLinkDragItemProperties& item = items[size_t(pair / targets.ids.size())];
                linked += linkPair(*links, item, targets.module.module, targets.ids[pair % targets.ids.size()], source);
            };
            const auto counter = [&](qint64, qint64 total) {
                return QString("%1 %2 %3").arg(linked).arg(arbStrings::of_()).arg(total);
            };
            const auto job = makeRef<StepsInParts>(pairs, link, counter, imStrings::imLinkPairsCancelPending());
            // Storing a million links waits for the disk for a second: on a connection that may be lent, it does so
            // on a thread of its own while the window paints. A stopped run stores what it made below.
            job->setLastStep([&] {
                links->finish();
                if (imDB::connection().UsableFromAnyThread())
                    runBesideEvents([&] { transaction.commit(); });
                else
                    transaction.commit();
                stored = true;
            });
            job->run(Main::face(), arbStrings::New_Registrations() + ":");
            progress.emplace(std::ssize(items), targets.ids.size());
            progress->showEnd(job->done(), linked);
        } else {
            progress.emplace(std::ssize(items), targets.ids.size());
            for (const imLinkDragItemProperties& item : items) {
                for (const QString& id : targets.ids)
                    progress->advance(linkPair(*links, item, targets.module.module, id, source));
            }
        }
        if (!stored) {
            links->finish();
            transaction.commit();
        }
    } catch (const DatabaseException& error) {
        if (progress)
            progress->finish(false);
        im::logError(source + " " + error.Message);
        im::msgMain(imStrings::imDetailSaveFailed().replace("{message}", error.Message));
        return -1;
    }
    progress->finish(!showsDetails);
    if (showsDetails)
        imMenuToolbarActions::imEditRegister();
    return progress->linkedCount();
}

QString folderHeader(const QString& folderName)
{
    return "[" + folderName + "] ";
}

QString withCount(const QString& text, qint64 count)
{
    return text + ": " + QString::number(count);
}

bool confirmsTagging(const imSQL& records, const QString& title, const QString& folderID, const QString& folderName,
                     std::vector<qint64> ids);

std::vector<qint64> numbersOf(const QStringList& ids)
{
    std::vector<qint64> numbers;
    numbers.reserve(size_t(ids.size()));
    for (const QString& id : ids)
        numbers.push_back(recordIds::parse(id));
    return numbers;
}

bool confirmsUntagging(const QString& folderName, qint64 count)
{
    MessageDialog question;
    question.Title = withCount(imStrings::imDialogDoFolderRemoveTitle(), count);
    question.Message = folderHeader(folderName);
    question.Explanation = count == 1 ? imStrings::imDialogDoFolderRemoveExplanation1()
                                      : withCount(imStrings::imDialogDoFolderRemoveExplanation2(), count);
    question.IconType = MessageDialog::IconTypes::Question;
    question.ActionButton.Caption = imStrings::imDialogButtonContinue();
    question.CancelButton.Caption = imStrings::imDialogButtonCancel();
    question.CancelButton.Visible = true;
    return question.ShowModal() == MessageDialog::Result::Action;
}

// The records listed in the linked list of `module`, each once and in the list's order: a record has a row there for
// each of its links to the records selected in the data box. That list, not the active one: the ids of another
// module's records would have been linked as this module's.
QStringList linkedRecords(imModul module)
{
    QStringList ids = LinkedRecords::current->selectedOrAllRecordIds(module);
    ids.removeDuplicates();
    return ids;
}

} // namespace

QStringList imUI_ToSQL::targetRecords() const
{
    if (ActiveRecords::current->showsList())
        return lists::selectedOrAllIds(*pListBox());
    return curID() > 0 ? QStringList{QString::number(curID())} : QStringList();
}

qint64 imUI_ToSQL::DoDragDropLinking(const DroppedRecords& items)
{
    const QStringList ids = targetRecords();
    if (ids.isEmpty() && !ActiveRecords::current->showsList())
        return -1;
    return linkAll(items, {info(), ids}, arbStrings::Show_Details(), "[imUI_ToSQL.DoDragDropLinking]");
}

qint64 imUI_ToSQL::DoDragDropLinkingToLinkedDatabox(const DroppedRecords& items)
{
    return linkAll(items, {info(), linkedRecords(pMod)}, arbStrings::Register_Details(),
                   "[imUI_ToSQL.DoDragDropLinkingToLinkedDatabox]");
}

imLink::RecordInfo imUI_ToSQL::DoAddNewInfoToRecords() const
{
    return {pMod, targetRecords()};
}

void imUI_ToSQL::DoFolderAddTo(const QString& folderID, const QString& folderName)
{
    const QStringList ids = targetRecords();
    if (!ids.isEmpty() &&
        confirmsTagging(*msql, imStrings::imDialogDoFolderAddToTitle(), folderID, folderName, numbersOf(ids)))
        imProgress::RunTagging(pMod, ids, folderID, folderName);
}

void imUI_ToSQL::DoAddRecordsToFolder(const QString& folderID, const QString& folderName, std::vector<qint64> ids)
{
    if (!ids.empty() && confirmsTagging(*msql, imStrings::imDialogDoFolderAddToTitle(), folderID, folderName, ids))
        imProgress::RunTagging(pMod, std::move(ids), folderID, folderName);
}

void imUI_ToSQL::DoLinkedDatabox_FolderAddTo(const QString& folderID, const QString& folderName)
{
    const QStringList ids = linkedRecords(pMod);
    const QString title = arbStrings::Add() + " " + info().table + " " + arbStrings::to_folder();
    if (!ids.isEmpty() && confirmsTagging(*msql, title, folderID, folderName, numbersOf(ids)))
        imProgress::RunTagging(pMod, ids, folderID, folderName);
}

namespace {

// A removal of more records than this takes them out on a worker with a progress window, as a filing does: at a
// hundred thousand of a folder of seven hundred thousand the window was held for seconds.
constexpr qsizetype kRecordsUntaggedAtOnce = 500;

// The record ids of the rows, read without making their texts: at a million the texts alone held the window a tenth of
// a second. A row without a record's id is left out.
void addRecordIds(const imListbox& list, std::span<const int> rows, std::vector<qint64>& ids)
{
    for (const int row : rows) {
        if (const quint64 id = list.rowTagNumber(row); id > 0 && id <= quint64(std::numeric_limits<qint64>::max()))
            ids.push_back(qint64(id));
    }
}

// The selected records, ascending and each once, and those of them that the folder holds.
struct FiledRecords {
    std::vector<qint64> selected;
    std::vector<qint64> filed;
};

// Reads the selected records' ids and looks them up in the folder, a part at a time behind a window that counts them
// and whose button stops the removal or the filing before its question: at a million records the ids alone held the
// window 90 ms, and the look-up of a hundred thousand a quarter of a second.
class FolderLookup : public JobInParts {
public:
    static constexpr qsizetype kRowsReadPerPart = 100'000;

    // Of the records selected in the list's `rows`, before a removal.
    FolderLookup(const imSQL& records, const QString& folderID, imListbox& list, std::vector<int> rows)
        : m_records(records), m_folderID(folderID), m_list(weakRefTo(&list)), m_rows(std::move(rows))
    {}
    // Of records whose ids are read already, ascending and each once, before a filing.
    FolderLookup(const imSQL& records, const QString& folderID, std::vector<qint64> ascendingIds)
        : m_records(records), m_folderID(folderID), m_filing(true), m_read(true)
    {
        m_found.selected = std::move(ascendingIds);
    }

    // Nothing when the user stopped the look-up, its window closed before it ended, or the list was emptied or
    // closed meanwhile, as it is when a job that has ended lists a folder's records anew: its rows are no longer those
    // selected. Throws DatabaseException.
    std::optional<FiledRecords> run()
    {
        const auto list = m_list.lock();
        const auto emptied = list ? list->imRowsCleared.connect(this, [this] { m_listChanged = true; }) : 0;
        runInWindow(Main::face(), statusOf(m_filing ? std::ssize(m_found.selected) : std::ssize(m_rows)));
        if (const auto stillThere = m_list.lock(); stillThere && emptied)
            stillThere->imRowsCleared.disconnect(emptied);
        if (m_failure)
            std::rethrow_exception(m_failure);
        if (isCancelled() || m_listChanged || !m_read || m_next < std::ssize(m_found.selected))
            return std::nullopt;
        return std::move(m_found);
    }

private:
    bool nextPart() override
    {
        if (m_listChanged)
            return false;
        try {
            if (!m_read)
                readIds();
            else
                lookUp();
            return !(m_read && m_next == std::ssize(m_found.selected)) && !isCancelled() && !m_listChanged;
        } catch (...) {
            m_failure = std::current_exception();
            return false;
        }
    }

    void readIds()
    {
        const auto list = m_list.lock();
        if (!list || m_listChanged) {
            m_listChanged = true;
            return;
        }
        const qsizetype count = std::min(kRowsReadPerPart, std::ssize(m_rows) - m_rowsRead);
        addRecordIds(*list, std::span(m_rows).subspan(size_t(m_rowsRead), size_t(count)), m_found.selected);
        m_rowsRead += count;
        if (m_rowsRead < std::ssize(m_rows))
            return;
        recordIds::ascendingOnce(m_found.selected);
        m_read = true;
        // Rows that name a record twice, as rows added by a script may, are counted once from here on.
        if (const auto window = this->window(); window && std::ssize(m_found.selected) != std::ssize(m_rows))
            window->lblText->SetText(statusOf(std::ssize(m_found.selected)));
    }

    static QString statusOf(qsizetype records)
    {
        return imStrings::imUntagLookupStatus().replace("{total}", QString::number(records));
    }

    void lookUp()
    {
        const qsizetype count =
            std::min(imUI_ToSQL::recordsSoughtInFolderPerPart, std::ssize(m_found.selected) - m_next);
        std::ranges::copy(
            m_records.FiledIn(m_folderID, std::span(m_found.selected).subspan(size_t(m_next), size_t(count))),
            std::back_inserter(m_found.filed));
        m_next += count;
    }

    QString cancelPendingText() const override
    {
        return m_filing ? imStrings::imTagLookupCancelPending() : imStrings::imUntagLookupCancelPending();
    }

    void showStateIn(WindowProgress& window) const override
    {
        const qsizetype total = m_read ? std::ssize(m_found.selected) : std::ssize(m_rows);
        window.lblCounter->SetText(imStrings::imUntagLookupCounter()
                                       .replace("{done}", QString::number(m_next))
                                       .replace("{total}", QString::number(total)));
        window.ProgressBar1->SetValue(int(m_next * kBarMaximum / std::max<qsizetype>(total, 1)));
    }

    const imSQL& m_records;
    const QString m_folderID;
    const WeakRef<imListbox> m_list;
    const std::vector<int> m_rows;
    const bool m_filing = false;
    qsizetype m_rowsRead = 0;
    bool m_read = false;
    bool m_listChanged = false;
    qsizetype m_next = 0;
    FiledRecords m_found;
    std::exception_ptr m_failure;
};

// Nothing when the user stopped the look-up or it failed, which is told.
std::optional<FiledRecords> filedIn(const imSQL& records, const QString& folderID, imListbox& list)
{
    try {
        std::vector<int> rows = list.selectedRows();
        if (std::ssize(rows) > imUI_ToSQL::recordsSoughtInFolderPerPart)
            return makeRef<FolderLookup>(records, folderID, list, std::move(rows))->run();
        FiledRecords found;
        addRecordIds(list, rows, found.selected);
        recordIds::ascendingOnce(found.selected);
        found.filed = records.FiledIn(folderID, found.selected);
        return found;
    } catch (const DatabaseException& error) {
        im::logError("[imUI_ToSQL.DoFolderDeleteFrom] " + error.Message);
        // Nothing was taken out, and the user would otherwise not know why nothing was asked.
        im::msgMain(imStrings::imUntagFailed().replace("{message}", error.Message));
        return std::nullopt;
    }
}

// The question before a filing counts only the records that the folder does not hold yet: it counted every one, and
// said a million with ten thousand of them filed. Where all are filed it says so and asks nothing.
bool confirmsTagging(const imSQL& records, const QString& title, const QString& folderID, const QString& folderName,
                     std::vector<qint64> ids)
{
    if (!imDB::SUPRT->DoConfirmKeywordLinking)
        return true;
    const bool oneSelected = ids.size() == 1;
    recordIds::ascendingOnce(ids);
    qint64 filed = 0;
    QString name;
    try {
        if (std::ssize(ids) > imUI_ToSQL::recordsSoughtInFolderPerPart) {
            const auto found = makeRef<FolderLookup>(records, folderID, std::move(ids))->run();
            if (!found)
                return false;
            ids = std::move(found->selected);
            filed = std::ssize(found->filed);
        } else {
            filed = std::ssize(records.FiledIn(folderID, ids));
        }
        // The one record is named, which "the currently selected record" leaves the user to guess.
        if (oneSelected && filed == 0)
            name = records.LinkTextOf(ids.front());
    } catch (const DatabaseException& error) {
        // Nothing is asked nor filed, as before a removal: a question that counted every record would come also after
        // the failure had ended the session, and file into a database that is no longer open.
        im::logError("[imUI_ToSQL.DoFolderAddTo] " + error.Message);
        im::msgMain(imStrings::imTagFailed().replace("{message}", error.Message));
        return false;
    }
    const qint64 toAdd = std::ssize(ids) - filed;
    if (toAdd <= 0 && filed > 0) {
        im::msgMain(oneSelected ? imStrings::imTagOneAlreadyFiled()
                                : imStrings::imTagAllAlreadyFiled().replace("{total}", QString::number(filed)));
        return false;
    }
    QString explanation = oneSelected ? imStrings::imDialogDoFolderAddToExplanation1()
                                      : withCount(imStrings::imDialogDoFolderAddToExplanation2(), toAdd);
    if (!name.isEmpty())
        explanation += "\n" + name;
    if (filed == 1)
        explanation += "\n" + imStrings::imTagOneAlreadyFiledOfMany();
    else if (filed > 1)
        explanation += "\n" + imStrings::imTagAlreadyFiled().replace("{filed}", QString::number(filed));
    const auto dialog = makeWindow<WindowDialog3ButtonsHideable>();
    dialog->Prompt(folderHeader(folderName), explanation, withCount(title, toAdd), imStrings::imDialogButtonContinue(),
                   {}, imStrings::imDialogButtonCancel(), "DoConfirmKeywordLinking");
    dialog->ShowModal();
    return dialog->ButtonPushed == ChoiceWindow::kOK;
}

} // namespace

void imUI_ToSQL::DoFolderDeleteFrom(const QString& folderID, const QString& folderName)
{
    if (folderID.isEmpty())
        return;
    const auto found = filedIn(*msql, folderID, *pListBox());
    if (!found || found->filed.empty() || !confirmsUntagging(folderName, std::ssize(found->filed)))
        return;
    const std::vector<qint64>& filed = found->filed;
    const auto folders = imDB::folderViews[pMod];
    // The records whose folders the second tree shows, if they are those selected: the folder leaves them all, and
    // the tree need not be read again.
    const QString shown =
        recordIds::joined(found->selected) == folders->shownRecordIDs() ? folders->shownRecordIDs() : QString();
    // A few records too take their turn behind a job that may hold the database's writes, which the window would wait
    // for, and give up on after some seconds.
    if ((std::ssize(filed) > kRecordsUntaggedAtOnce || imProgress::IsFilingUnderWay()) &&
        imProgress::RunUntagging(pMod, filed, folderID, folderName, shown))
        return;
    try {
        const WaitCursor waiting;
        msql->FolderDeleteFrom(folderID, filed);
    } catch (const DatabaseException&) {
        // All or none: what is shown is still so.
        im::msgMain(filed.size() == 1 ? arbStrings::ERROR_One_folder_could()
                                      : arbStrings::ERROR_Number_of_folders() + " " + QString::number(filed.size()));
        return;
    }
    imLink::refreshAfterUnfiling(pMod, folderID, imLink::TakenOut::all, shown);
}
