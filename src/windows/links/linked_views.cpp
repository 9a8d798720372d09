// Keeping the linked-data box, the second folder tree, the toolbar and the record browser in step with the data box.
#include "controls/dialogs/progress_windows.h"
#include "controls/fields/lists/row_tag.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/db/session/session_helpers.h"
#include "core/settings/support.h"
#include "core/util/logging.h"
#include "model/folders/folder_tree.h"
#include "model/links/linked_data/linked_data_list.h"
#include "model/links/record_ids.h"
#include "model/lists/shown_lists.h"
#include "platform/base/number_bounds.h"
#include "platform/base/timer.h"
#include "platform/sql/database.h"
#include "platform/sql/row_pages.h"
#include "platform/ui/controls/canvas.h"
#include "windows/folders/folder_view.h"
#include "windows/links/link.h"
#include "windows/links/link_controller.h"
#include "windows/records/module_controller.h"
#include "windows/shell/active_records.h"
#include "windows/shell/boxes/tree_box.h"
#include "windows/shell/folder_panes.h"
#include "windows/shell/linked_records.h"
#include "windows/shell/toolbar/main_toolbar.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace imLink {
namespace {

ActiveRecords& activeRecords()
{
    return *ActiveRecords::current;
}

LinkedRecords& linkedRecords()
{
    return *LinkedRecords::current;
}

Ref<imListbox> activeList()
{
    return ShownLists::current->records(activeRecords().module());
}

bool linkedFoldersAreShown()
{
    return FolderPanes::current->isShown(FolderPane::linkedFolders);
}

bool linkedDataIsShown()
{
    return linkedRecords().isShown();
}

// Losing the server closes the main window, so after a false nothing of it may be touched.
bool checkConnection()
{
    if (im::CheckServerConnection() && imDB::imServerIsConnected)
        return true;
    imDB::imQuitIfNotConnected();
    return false;
}

// The ids of the selected rows as numbers, in the order of the rows, with their bounds.
struct SelectedNumbers {
    std::vector<qint64> ids;
    PositiveBounds bounds;
};

SelectedNumbers selectedNumbers()
{
    const auto list = activeList();
    // Those that have come: the list tells again once the last row of a Select All has come. They are read in one
    // pass, which reading each row by itself made a third of what a Select All of a million held the window for.
    SelectedNumbers selected;
    PositiveBounds& bounds = selected.bounds;
    std::vector<qint64>& ids = selected.ids;
    ids = list->arrivedSelectedRowTagNumbers(&bounds);
    // A row whose id is no number reads as 0. Only a row that a script added has such an id: with blanks or a sign it
    // names its record as the statement "... WHERE id = " followed by it would read it, and otherwise none, as a row
    // without an id, and is left out. The views show the records that the other rows name. Where every number is
    // positive, none is 0, and the million of a Select All are not passed over for it.
    if (bounds.positive < ids.size() && std::ranges::find(ids, 0) != ids.end()) {
        const std::vector<int> rows = list->arrivedSelectedRows();
        for (size_t index = 0; index < ids.size(); ++index) {
            if (ids[index] != 0)
                continue;
            bool whole = false;
            const qint64 number = list->rowTagID(rows[index]).trimmed().toLongLong(&whole);
            ids[index] = whole && number > 0 ? number : 0;
            bounds.add(ids[index]);
        }
    }
    return selected;
}

// Ascending and each once. The ids are read from the rows as numbers, and the statements of every linked view take
// them as they were read (recordIds::joined): making a text of each of a million ids, joining them and splitting and
// sorting the joined text again held the window for half a second.
QString joinedIds(SelectedNumbers selected)
{
    return recordIds::joined(std::move(selected.ids), &selected.bounds);
}

QString selectedIds()
{
    return joinedIds(selectedNumbers());
}

// Above this many records, whether each module has links to them is asked on readers of their own. The ids of a long
// selection spread over the table, as half of a list in name order is, go one by one into each module's statement,
// which the engine took 0.3 to 0.7 s to prepare: with one for each module a Shift+click held the window for seconds.
constexpr qsizetype kRecordsCheckedAwayFromTheWindow = 10'000;

// How often the window looks whether the answers have come.
constexpr int kLookEveryMs = 20;

// The checks of the latest long selection, until their answers are shown. They are held by the call that looks for
// the answers next, so that none outlives the program's events, and a newer selection change stops their readers, so
// that the answers of records no longer selected are never shown.
struct RegistrationChecks {
    imModul main = imModul::address;
    QString ids;
    bool maySwitch = false;
    Ref<imDBInterface> session;
    std::vector<std::pair<imModul, Ref<RowPages>>> readers;
    PerModule<bool> hasRecords{};
};

std::weak_ptr<RegistrationChecks>& latestChecks()
{
    static std::weak_ptr<RegistrationChecks> latest;
    return latest;
}

void dropChecks()
{
    if (const auto checks = latestChecks().lock())
        checks->readers.clear();
    latestChecks().reset();
}

// The modules whose records the linked-data box would ask about; those that this user may not see are among them.
std::vector<imModul> checkedModules()
{
    std::vector<imModul> checked;
    for (const ModuleInfo& info : modules())
        if (info.module == imModul::address || App().offersModule(info.module))
            checked.push_back(info.module);
    return checked;
}

// Marks the tabs, and goes to the first module with linked records if it may; whether it went. No switch passes over a
// module that the user may not see and that has records.
bool showRegistrations(const PerModule<bool>& hasRecords, bool maySwitch)
{
    LinkedRecords& box = linkedRecords();
    std::optional<imModul> firstWithRecords;
    for (const imModul module : checkedModules())
        if (hasRecords[module] && !firstWithRecords)
            firstWithRecords = module;
    // The tabs are marked anew at every change of the selection, mostly as they were marked.
    box.markModulesWithRecords(hasRecords);

    if (!maySwitch || !imDB::SUPRT->DoAutoSwitchToLinkedDataPanel || !firstWithRecords ||
        !imUI::isAvailable(*firstWithRecords) || *firstWithRecords == box.module())
        return false;
    box.showModule(*firstWithRecords);
    return true;
}

// Takes what has come, and looks again later until every reader is through; then shows the answers, and the list of
// the module it went to, unless a newer selection or another session has come meanwhile.
void lookAt(const std::shared_ptr<RegistrationChecks>& checks)
{
    if (latestChecks().lock() != checks)
        return;
    for (auto reader = checks->readers.begin(); reader != checks->readers.end();) {
        auto& [module, pages] = *reader;
        try {
            for (const Ref<RowSet>& page : pages->TakeArrived())
                checks->hasRecords[module] = checks->hasRecords[module] || page->RowCount() > 0;
            if (!pages->AtEnd()) {
                ++reader;
                continue;
            }
        } catch (const DatabaseException& error) {
            im::logError("[imUI_Link_ToSQL.HasRegistrations] " + error.Message);
        }
        reader = checks->readers.erase(reader);
    }
    if (!checks->readers.empty()) {
        callLater(kLookEveryMs, [checks] { lookAt(checks); });
        return;
    }
    latestChecks().reset();
    if (!activeRecords().isOpen() || imDB::imDatabase != checks->session)
        return;
    // A change of module that asked nothing anew, as one while the screens are laid out, leaves the tabs telling of
    // the records asked about, as answers that came at once would have; nothing is listed for them in another module.
    const bool sameModule = activeRecords().module() == checks->main;
    if (showRegistrations(checks->hasRecords, checks->maySwitch && sameModule))
        imLinkedDataboxFillList(checks->main, linkedRecords().module(), checks->ids);
}

void checkRegistrationsInBackground(imModul main, const QString& ids, bool maySwitch)
{
    auto checks = std::make_shared<RegistrationChecks>();
    checks->main = main;
    checks->ids = ids;
    checks->maySwitch = maySwitch;
    checks->session = imDB::imDatabase;
    for (const imModul module : checkedModules()) {
        try {
            const auto [statement, values] = imDB::linkController(main, module)->anyLinkStatement(ids, main, true);
            checks->readers.emplace_back(module, imDB::connection().SelectInBackground(statement, values));
        } catch (const DatabaseException& error) {
            im::logError("[imUI_Link_ToSQL.HasRegistrations] " + error.Message);
        }
    }
    latestChecks() = checks;
    callLater(kLookEveryMs, [checks] { lookAt(checks); });
    // Until the answers come the tabs tell nothing, rather than what the records selected before have.
    linkedRecords().unmarkTabs();
}

// Counts the loads of the linked views, so that a selection that they follow a step at a time learns of a newer one.
quint64& viewsLoaded()
{
    static quint64 loads = 0;
    return loads;
}

// The selection that the views follow a step at a time, until they have followed it or something else has loaded them.
struct FollowedSelection {
    imModul module = imModul::address;
    quint64 loads = 0;
    // Not held: the steps hold it while they go on.
    WeakRef<imDBInterface> session;
};

std::optional<FollowedSelection>& followed()
{
    static std::optional<FollowedSelection> selection;
    return selection;
}

bool linkedFoldersFollow()
{
    return linkedFoldersAreShown() && (imDB::SUPRT->DoAutoShowLinkedFolders || activeRecords().showsList());
}

void loadLinkedFolders(imModul module, const QString& ids, const QString& folderID)
{
    activeRecords().setFollowedIds(ids);
    if (const auto folders = imDB::folderViews[module])
        folders->Load_Tree_for_ID(ids, folderID);
}

// The ids followed alone do not tell: records of two modules can have the same id.
bool linkedFoldersAreThoseOf(imModul module, const QString& ids)
{
    const auto folders = imDB::folderViews[module];
    return activeRecords().followedIds() == ids && folders && folders->shownRecordIDs() == ids;
}

bool checkRegistrations(imModul main, const QString& ids, bool maySwitch, std::optional<PerModule<bool>>& looked);

void loadLinkedData(const QString& ids, bool maySwitch)
{
    const imModul main = activeRecords().module();
    if (ids.isEmpty()) {
        linkedRecords().clearLists();
        // Whoever wonders why the linked lists are empty reads it in the log.
        im::logEvent([&] {
            return "[imLink.imSyncLinkedData] " + moduleInfo(main).word +
                   ": the linked lists are empty, as no record with an id is selected; no statement was read";
        });
    }
    std::optional<PerModule<bool>> looked;
    checkRegistrations(main, ids, maySwitch, looked);
    linkedRecords().showModule(linkedRecords().module());
    // The look at the kinds of links, just asked, tells the shown list where the records have none of its kind.
    const imModul shown = linkedRecords().module();
    const std::vector<imModul> asked = checkedModules();
    const bool noneShown = looked && std::ranges::find(asked, shown) != asked.end() && !(*looked)[shown];
    imDB::linkController(main, shown)->FillListbox(ids, main, noneShown);
}

// False if the session has ended over it.
bool loadLinkedViews(imModul module, const QString& ids, bool maySwitch)
{
    ++viewsLoaded();
    followed().reset();
    dropChecks();
    recordIds::keepOnly(ids);
    if (linkedFoldersAreShown() || linkedDataIsShown()) {
        if (!checkConnection())
            return false;
        if (!linkedFoldersAreThoseOf(module, ids) && (linkedFoldersFollow() || ids.isEmpty()))
            loadLinkedFolders(module, ids, {});
        if (linkedDataIsShown())
            loadLinkedData(ids, maySwitch);
    }
    imUI::imSetOSXToolbar();
    return true;
}

// While a Select All takes the rows of the list as they come, the linked views wait for its last row, when they hear
// of the whole selection again. Following the rows that have come would show, for the seconds that the rest of a
// million takes to come, what a few hundred of the selected records are linked to and in which folders they are, as if
// that were the selection's, and a drop on the linked list would link to those records; and reading the ids of many
// rows that have come, which in the list's order are scattered over the table, into each view's statement holds the
// window: 4.3 s at 800,000 rows of a million, where the whole million, being one run of ids, takes a tenth of that
// once it is in.
bool viewsWaitForTheRestOfTheSelection()
{
    return activeList()->selectionTakesRowsToCome();
}

// Until then the linked lists and the folder tree show nothing, and the tabs tell nothing, rather than the rows of the
// records selected before or of the few that have come: a drop on them, a drag from them or a command would have acted
// on those rows. Nor do the statements of those rows pass for the selection's.
void showNoLinkedRowsUntilTheRestHasCome(imModul module)
{
    // The folders and linked records that the views asked for before are not shown over it.
    dropChecks();
    if (linkedFoldersAreShown() && !linkedFoldersAreThoseOf(module, {}))
        loadLinkedFolders(module, {}, {});
    if (!linkedDataIsShown())
        return;
    LinkedRecords& box = linkedRecords();
    box.clearLists();
    im::logEvent("[imLink.imSyncLinkedData] " + moduleInfo(module).word +
                 ": the linked lists are empty until the last selected rows have come; no statement was read yet");
    for (const ModuleInfo& info : modules()) {
        imListboxLinkData& list = *ShownLists::current->linked(info.module);
        if (!list.hasRows()) {
            list.imSQL.clear();
            list.imSQLWhenAsked = {};
        }
    }
    linkedRecords().unmarkTabs();
}

// The views wait so for the selection of the list of `module`, which a catch-up then follows at once, and which no
// step of a longer selection before it, still to come, is shown over.
void waitForTheRestOfTheSelection(imModul module)
{
    const quint64 loads = ++viewsLoaded();
    followed() = FollowedSelection{module, loads, imDB::imDatabase};
    showNoLinkedRowsUntilTheRestHasCome(module);
}

// The loads of the views when a catch-up took the rest of a Select All and the views followed all of it, until the list
// tells of its last rows.
std::optional<quint64>& caughtUpWithTheRest()
{
    static std::optional<quint64> loads;
    return loads;
}

// From this many selected rows on, the linked views follow the selection a step at a time, each in a turn of the
// window's events of its own: the ids of the rows are read, then put in order and written as text, then the views ask
// for what is linked to them. Done at once, a Select All of a million held the window for 20 to 35 ms, twice as long
// as one of a thousand; the list repaints and the keys are taken between the steps.
constexpr int kSelectionFollowedInSteps = 100'000;

// Whether a selection that the views follow a step at a time may take its next step: neither a newer selection nor
// anything else has loaded the views meanwhile, and the screens are not being laid out. An edit begun meanwhile lets
// it end as it would have ended at once, before the edit.
bool mayGoOn(quint64 loads, const Ref<imDBInterface>& session)
{
    if (viewsLoaded() == loads && activeRecords().isOpen() && imDB::imDatabase == session && !imUI::isLayouting())
        return true;
    // Nor does it hold the session it began in.
    if (followed() && followed()->loads == loads)
        followed().reset();
    return false;
}

// The selections whose steps are still to be taken, or dropped by a newer one.
int& stepsUnderway()
{
    static int selections = 0;
    return selections;
}

void followInSteps(imModul module, bool maySwitch)
{
    // The answers of the records selected before are no longer wanted.
    dropChecks();
    const quint64 loads = ++viewsLoaded();
    const Ref<imDBInterface> session = imDB::imDatabase;
    followed() = FollowedSelection{module, loads, session};
    ++stepsUnderway();
    // Held by the step still to come, and let go with the last.
    const std::shared_ptr<void> underway(nullptr, [](void*) { --stepsUnderway(); });
    callLater(1, [=, held = underway] {
        if (!mayGoOn(loads, session))
            return;
        // It is followed again once the last row has come, or by a catch-up before.
        if (viewsWaitForTheRestOfTheSelection())
            return showNoLinkedRowsUntilTheRestHasCome(module);
        auto selected = std::make_shared<SelectedNumbers>(selectedNumbers());
        callLater(1, [=] {
            if (!mayGoOn(loads, session))
                return;
            const QString ids = joinedIds(std::move(*selected));
            callLater(1, [=, last = held] {
                if (mayGoOn(loads, session))
                    loadLinkedViews(module, ids, maySwitch);
            });
        });
    });
}

// A Select All made before the first row of the list has come selects no row that its handlers could hear of until the
// first rows come, and the views follow no selection meanwhile: they wait for it all the same, as for a Select All of
// which a few rows have come, so that a drop on an empty linked list then is taken for the whole selection.
std::optional<FollowedSelection> selectionFollowed()
{
    if (!followed() && viewsWaitForTheRestOfTheSelection() && !activeList()->hasRows())
        return FollowedSelection{activeRecords().module(), viewsLoaded(), imDB::imDatabase};
    return followed();
}

} // namespace

bool imLinkedViewsCatchUp(LinkedRowsRead read)
{
    const bool waits = viewsWaitForTheRestOfTheSelection();
    if (waits && read == LinkedRowsRead::picked)
        return false;
    const std::optional<FollowedSelection> selection = selectionFollowed();
    followed().reset();
    if (!selection || !mayGoOn(selection->loads, selection->session.lock()))
        return false;
    if (waits) {
        // What reads the linked lists for the selection reads them for all of it, as what acts on the selection itself
        // takes the rest of a Select All first.
        const WaitCursor waiting;
        activeList()->RowCount();
    }
    // The linked-data box stays on its tab: what catches up reads or acts on the list of that tab, which a switch to
    // the first tab with records would leave empty, as a drop there that linked nothing and a script that read no id.
    if (loadLinkedViews(selection->module, selectedIds(), false) && waits)
        caughtUpWithTheRest() = viewsLoaded();
    return true;
}

bool imLinkedViewsFollow()
{
    if (stepsUnderway() > 0 || !latestChecks().expired())
        return true;
    // A Select All whose last rows have come, which the views are told of in a turn of the events after.
    return followed() && activeRecords().isOpen() && !viewsWaitForTheRestOfTheSelection();
}

bool imLinkedViewsWaitForTheSelection()
{
    return activeRecords().isOpen() && viewsWaitForTheRestOfTheSelection() && selectionFollowed();
}

void imSyncLinkedData(imModul module, bool maySwitch)
{
    // Nor once the session has closed its database, as the end of a session whose server was lost does first.
    if (!activeRecords().isOpen() || imUI::isLayouting() || imUI::isEditingRecord() || imDB::connectionClosed())
        return;
    // The linked lists of a record are read at once, as after a switch of the module.
    if (!awaitOwnCommitBesideEvents())
        return;
    // The list tells of the last rows of a Select All, which a catch-up took and the views followed then: reading the
    // linked lists again would only show them again, and drop what was picked in them.
    if (const auto caughtUp = std::exchange(caughtUpWithTheRest(), std::nullopt);
        caughtUp == viewsLoaded() && activeList()->announcesRowsThatCame())
        return activeRecords().updateRecordBrowser();
    if (viewsWaitForTheRestOfTheSelection()) {
        waitForTheRestOfTheSelection(module);
        return activeRecords().updateRecordBrowser();
    }
    if (activeList()->arrivedSelectedRowCount() >= kSelectionFollowedInSteps) {
        // It tells of the selection, which is there already.
        activeRecords().updateRecordBrowser();
        return followInSteps(module, maySwitch);
    }
    // A message shown while the views load waits in an event loop, in which the session may end.
    if (loadLinkedViews(module, selectedIds(), maySwitch) && activeRecords().isOpen())
        activeRecords().updateRecordBrowser();
}

void imReadLinkedListAgain(imModul module)
{
    if (!activeRecords().isOpen() || imUI::isLayouting() || imUI::isEditingRecord() || imDB::connectionClosed() ||
        !linkedDataIsShown())
        return;
    if (imLinkedViewsFollow() || viewsWaitForTheRestOfTheSelection())
        return imSyncLinkedData(module, false);
    if (checkConnection())
        imLinkedDataboxFillList(module, linkedRecords().module(), selectedIds());
}

void imSyncLinkedDataAfterSwitchingView(imModul module, const QString& ids)
{
    if (!activeRecords().isOpen())
        return;
    if (ids.isEmpty() && viewsWaitForTheRestOfTheSelection())
        return waitForTheRestOfTheSelection(module);
    loadLinkedViews(module, ids.isEmpty() ? selectedIds() : ids, true);
}

void imSyncLinkedFolders(imModul module, const QString& folderID)
{
    if (!activeRecords().isOpen() || !linkedFoldersFollow())
        return;
    // The whole selection's folders are shown once its last row has come.
    if (viewsWaitForTheRestOfTheSelection()) {
        if (!linkedFoldersAreThoseOf(module, {}))
            loadLinkedFolders(module, {}, {});
        return;
    }
    if (checkConnection())
        loadLinkedFolders(module, selectedIds(), folderID);
}

int imLinkedDataboxFillList(imModul main, imModul linked, const QString& ids)
{
    return imDB::linkController(main, linked)->FillListbox(ids, main);
}

namespace {

// Whether the records have links of each kind, asked in one statement, where a statement of each kind took a round
// trip to a server of its own at every change of the selection. False where it fails: each kind is then asked by
// itself, and the log tells of each that fails.
bool linksAskedAtOnce(imModul main, const QString& ids, PerModule<bool>& hasRecords)
{
    if (ids.isEmpty())
        return false;
    const std::vector<imModul> modules = checkedModules();
    try {
        QStringList looks;
        for (const imModul module : modules)
            looks << "(" + imDB::linkController(main, module)->anyLinkStatement(ids, main).first + ")";
        const auto answers = imDB::imDatabase->SelectChecked("SELECT " + looks.join(", "));
        if (answers->AfterLastRow())
            return false;
        for (size_t at = 0; at < modules.size(); ++at)
            hasRecords[modules[at]] = !answers->IsNullAt(int(at));
        return true;
    } catch (const DatabaseException&) {
        return false;
    }
}

// True if it switched to another tab. `looked` gets the answers of the one statement that asked for every kind where
// it did.
bool checkRegistrations(imModul main, const QString& ids, bool maySwitch, std::optional<PerModule<bool>>& looked)
{
    dropChecks();
    // Without a selected record, as while a list fills again, there are no ids to count.
    if (!ids.isEmpty() && recordIds::distinctCount(ids) > kRecordsCheckedAwayFromTheWindow) {
        checkRegistrationsInBackground(main, ids, maySwitch);
        return false;
    }
    PerModule<bool> hasRecords{};
    if (linksAskedAtOnce(main, ids, hasRecords))
        looked = hasRecords;
    else
        for (const imModul module : checkedModules())
            hasRecords[module] = imDB::linkController(main, module)->HasRegistrations(ids, main) == 1;
    return showRegistrations(hasRecords, maySwitch);
}

} // namespace

bool imLinkedDataboxCheckRegistrations(imModul main, const QString& ids, bool maySwitch)
{
    std::optional<PerModule<bool>> looked;
    return checkRegistrations(main, ids, maySwitch, looked);
}

void imLoadLinkedRecordsToDataBox(imModul module, const imListboxLinkData& list)
{
    // A record is listed once for each selected record that it is linked to.
    QStringList ids = list.imGetSelectedRecordIDs().split(',', Qt::SkipEmptyParts);
    ids.removeDuplicates();
    if (!ids.isEmpty())
        openInDataBox(module, ids.join(','), ids.size() > 1);
}

void openInDataBox(imModul module, const QString& ids, bool asList)
{
    const WaitCursor wait;
    const auto controller = imDB::moduleControllers[module];
    ActiveRecords& records = activeRecords();
    records.setShowsList(asList);
    imUI::imSetDetailAndListButton();
    records.showModule(module);
    controller->FillListboxForID(ids);
    // Whatever reads the database may find the server gone, which closes the window, also as the first row is
    // selected.
    if (records.isOpen() && records.rowCount(module) > 0)
        records.selectRow(module, 0);
    if (!records.isOpen())
        return;

    ScreenWindow::main()->restFocus();
    // They have been deleted; the record shown before must not pass for one of them.
    if (records.rowCount(module) == 0)
        return activeRecords().clearFields(module);
    const QString first = records.recordId(module, 0);
    activeRecords().setCurrentId(module, recordIds::parse(first));
    controller->FillDetail(first);
    if (activeRecords().isOpen() && linkedFoldersAreShown() && !linkedFoldersAreThoseOf(module, first))
        loadLinkedFolders(module, first, {});
}

} // namespace imLink
