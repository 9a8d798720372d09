// Showing a module's folders in the two trees.
#include "windows/folders/folder_view.h"

#include "core/app/ui_constants.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "model/folders/folder_table.h"
#include "model/folders/folder_tree.h"
#include "model/links/record_ids.h"
#include "model/records/record_statements.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/timer.h"
#include "platform/sql/database.h"
#include "platform/sql/row_pages.h"
#include "platform/sql/transaction.h"
#include "windows/shell/folder_panes.h"

#include <algorithm>
#include <optional>
#include <ranges>

namespace {

using Folder = FolderTable::Folder;

Ref<imTreeViewNode> makeNode(const Folder& folder)
{
    const auto node = makeRef<imTreeViewNode>(folder.id, folder.parentID, folder.name);
    if (folder.parentID == imFolderView::kTopLevel)
        node->styleAsTopLevel();
    return node;
}

// The order in which a load meets the folders: by depth, a folder without one first, then by parent, then by name,
// so that a parent normally comes before its folders.
std::vector<const Folder*> byDepth(const FolderTable& table)
{
    std::vector<const Folder*> folders;
    for (const Folder& folder : table.folders())
        folders.push_back(&folder);
    // The table comes by parent and name already.
    std::ranges::stable_sort(folders, {},
                             [](const Folder* folder) { return std::pair(folder->depth, folder->parentID); });
    return folders;
}

// The folders, met in the order given, whose parent has not been met before them, as is the case for a folder that
// another user has just added below another. Those that get their parent only later, and those that never do, are
// logged.
QSet<qint64> heldBack(const std::vector<Ref<imTreeViewNode>>& met, const QString& treeName)
{
    QSet<qint64> placed;
    QSet<qint64> waiting;
    for (const auto& node : met) {
        if (node->parent_id == imFolderView::kTopLevel || placed.contains(node->parent_id)) {
            placed.insert(node->id);
            continue;
        }
        waiting.insert(node->id);
        im::logError(QString("Keyword not added to %1 : %2, ID: %3, child.itemdata: %3")
                         .arg(treeName, node->Text(), QString::number(node->id)));
    }
    return waiting;
}

// The tree grows from the top, each folder among its siblings in the order given, so a folder whose parents never get
// there is left out. The nodes that were placed, each before those below it.
std::vector<Ref<imTreeViewNode>> fillTree(imTreeView& tree, const std::vector<Ref<imTreeViewNode>>& nodes)
{
    QHash<qint64, std::vector<Ref<imTreeViewNode>>> waitingFor;
    for (const auto& node : nodes)
        waitingFor[node->parent_id].push_back(node);

    std::vector<Ref<imTreeViewNode>> placed = waitingFor.take(imFolderView::kTopLevel);
    for (const auto& node : placed)
        tree.AppendNode(node);
    for (size_t next = 0; next < placed.size(); ++next) {
        const auto parent = placed[next];
        for (const auto& child : waitingFor.take(parent->id)) {
            parent->AppendNode(child);
            placed.push_back(child);
        }
    }
    return placed;
}

// Whoever reads the table in the order of depth relies on finding each folder after its parent. A folder that had
// to wait for its parent gets its depth written whatever is stored.
void storeDepths(imModul module, const FolderTable& table, const std::vector<Ref<imTreeViewNode>>& placed,
                 const QSet<qint64>& heldBack)
{
    std::vector<Ref<imTreeViewNode>> outdated;
    std::ranges::copy_if(placed, std::back_inserter(outdated), [&](const auto& node) {
        return heldBack.contains(node->id) || table.find(node->id)->depth != node->Depth();
    });
    if (outdated.empty())
        return;
    try {
        Transaction transaction(imDB::connection());
        for (const auto& node : outdated)
            imDB::imDatabase->ExecuteChecked("UPDATE " + FolderTable::name(module) + " SET depth = ? WHERE id = ?",
                                             {node->Depth(), node->id});
        transaction.commit();
    } catch (const DatabaseException& error) {
        im::logError("[imFolderView.KeywordTableUpdateDepthRows] " + error.Message);
        im::imMessageBox(error.Message);
        return;
    }
    for (const auto& node : outdated) {
        const QString entry = "keword depth : " + node->Text() + ", depth: " + QString::number(node->Depth());
        // Storing a depth anew is an event, for a top folder too: it is no error of plain use.
        im::logEvent(entry);
    }
}

// Above this many records the folders are asked whether they hold one, rather than the records which folders hold
// them: a folder stops at its first such record, where a million records would each be looked up.
constexpr qsizetype kRecordsLookedUpOneByOne = 10'000;

// Above this many records their folders are read on a reader of their own: the statement names each of them, and the
// engine took some hundreds of milliseconds to prepare it for half a million records spread over the table, which held
// the window at each change of such a selection.
constexpr qsizetype kRecordsReadAwayFromTheWindow = 10'000;

// How often the window looks whether the folders of a long selection have come.
constexpr int kLookEveryMs = 20;

// The folders that hold any of the records, by depth, each once; with `idsValue`, the ids of sql::inIdList. Throws
// DatabaseException for ids that it refuses.
QString foldersHoldingStatement(imModul module, const QString& recordIDs, bool idsValue = false)
{
    const bool many = recordIds::distinctCount(recordIDs) > kRecordsLookedUpOneByOne;
    QString statement =
        QString(many ? "select k.id As key_id, k.depth As depth FROM %2 k where EXISTS (select 1 FROM %1 o where "
                       "o.key_id=k.id AND "
                     : "select distinct o.key_id As key_id, k.depth As depth FROM %1 o, %2 k where o.key_id=k.id AND ")
            .arg(FolderTable::assignmentsName(module), FolderTable::name(module));
    const QString column = "o." + moduleInfo(module).code + "_id";
    if (idsValue)
        statement += sql::inIdList(column);
    else
        recordIds::appendSqlCondition(statement, column, recordIDs);
    statement += many ? ") ORDER BY k.depth" : "  ORDER BY k.depth";
    return statement;
}

void collect(RowSet& rows, QStringList& ids, QSet<qint64>& assigned)
{
    for (const RowSet& row : rows) {
        assigned.insert(row.ColumnAt(0).IntegerValue());
        ids << row.StringAt(0);
    }
}

// The folders that hold the records, then those above them; each once.
QStringList withAncestors(const FolderTable& table, QStringList ids)
{
    for (const QString& id : QStringList(ids))
        for (const Folder* folder : table.ancestry(id.toLongLong()))
            if (const QString parent = QString::number(folder->parentID);
                folder->parentID != imFolderView::kTopLevel && !ids.contains(parent))
                ids << parent;
    return ids;
}

// A long selection names its first records and how many there are: its whole list would fill the entry up to its
// limit and cut off the statement after it.
QString recordIDsForLog(const QString& recordIDs)
{
    constexpr int kNamedRecords = 20;
    qsizetype end = -1;
    for (int named = 0; named < kNamedRecords; ++named) {
        end = recordIDs.indexOf(u',', end + 1);
        if (end < 0)
            return recordIDs;
    }
    // The count of the ids read for the statement: counting the commas of half a million ids held the window too.
    return recordIDs.first(end) + ",... (" + QString::number(recordIds::distinctCount(recordIDs)) + " records)";
}

std::vector<Ref<imTreeViewNode>> linkedNodes(imModul module, const QStringList& ids, const QSet<qint64>& assigned,
                                             const QString& recordIDs)
{
    const QString query = "select id, parent_id, keyword from " + FolderTable::name(module) + " WHERE id IN (" +
                          ids.join(',') + ") ORDER BY depth, parent_id, keyword";
    const auto rows = imDB::imDatabase->SelectChecked(query);
    im::logEvent([&] {
        return "[imFolderView.Load_Tree_for_IDRows] .Load_Tree_for_ID : " + recordIDsForLog(recordIDs) +
               " SQL : " + query;
    });

    std::vector<Ref<imTreeViewNode>> nodes;
    for (const RowSet& row : *rows) {
        const auto& node = nodes.emplace_back(
            makeNode({row.ColumnAt(0).IntegerValue(), row.ColumnAt(1).IntegerValue(), row.StringAt(2), 0}));
        if (!assigned.contains(node->id)) {
            node->imIsAttributedKey = false;
            node->SetTextColor(imUI::imTreeViewNotAttributedKeyColor);
            node->SetFontBold(false);
        }
    }
    return nodes;
}

// The ids of the records that can be in a folder, without those below 1, as a script's own INSERT can make: filing
// takes ids above 0 alone, so such a record is in none. Nothing if one of them is no whole number at all.
std::optional<QString> idsThatCanBeFiled(const QString& recordIDs)
{
    QStringList filed;
    for (const QString& id : recordIDs.split(',', Qt::SkipEmptyParts)) {
        bool whole = false;
        const qint64 number = id.toLongLong(&whole);
        if (!whole || id != QString::number(number))
            return std::nullopt;
        if (number > 0)
            filed << id;
    }
    return filed.join(',');
}

// Whoever wonders why the tree of the records' folders is empty reads it in the log.
void logEmptyTree(imModul module, const QString& why)
{
    im::logEvent([&] {
        return "[imFolderView.Load_Tree_for_IDRows] " + moduleInfo(module).word + ": the tree is empty, as " + why;
    });
}

// Records in no folder leave the tree empty after the statement that found none.
void logInNoFolder(imModul module, const QString& recordIDs, const QString& logged)
{
    // Nothing of the line is made for a log that takes no events.
    if (!im::logsEvents())
        return;
    const bool one = !recordIDs.contains(u',');
    logEmptyTree(module, (one ? "the record " : "the records ") + recordIDsForLog(recordIDs) + (one ? " is" : " are") +
                             " in no folder; no other statement was read, SQL : " + logged);
}

void showFolderViewError(const QString& source, const DatabaseException& error)
{
    im::logError("[imFolderView." + source + "] " + error.Message);
    if (imDB::lostTheServer(error))
        return;
    im::imMessageBox(imStrings::imKeywordErrorCreatingFolderView() + " " + error.Message);
}

} // namespace

imFolderView::imFolderView(imModul module)
    : m_module(module), pTreeView1(FolderPanes::current->tree(module, FolderPane::folders)),
      pTreeView2(FolderPanes::current->tree(module, FolderPane::linkedFolders))
{}

void imFolderView::Load_Tree(qint64 folderID)
{
    const auto tree = pTreeView1.lock();
    try {
        const FolderTable table(m_module);
        QHash<qint64, Ref<imTreeViewNode>> nodeOf;
        std::vector<Ref<imTreeViewNode>> nodes;
        for (const Folder& folder : table.folders())
            nodeOf.insert(folder.id, nodes.emplace_back(makeNode(folder)));
        std::vector<Ref<imTreeViewNode>> met;
        for (const Folder* folder : byDepth(table))
            met.push_back(nodeOf.value(folder->id));

        // The folders that the user has opened stay open when the tree is read again.
        const auto open = tree->openFolderIds();
        tree->RemoveAllNodes();
        const QSet<qint64> late = heldBack(met, "TreeView1");
        const auto placed = fillTree(*tree, nodes);
        if (imDB::SUPRT->DoExpandTreeOnLoad)
            tree->ExpandAll(true);
        tree->reopen(open);
        tree->openWayTo(tree->findFolder(folderID));
        storeDepths(m_module, table, placed, late);
    } catch (const DatabaseException& error) {
        showFolderViewError("Load_TreeRows", error);
    }
}

struct imFolderView::PendingLoad {
    QString recordIDs;
    QString folderID;
    FolderTable table;
    Ref<RowPages> reader;
    // The reader's statement as the log tells it.
    QString logged;
    QStringList ids;
    QSet<qint64> assigned;
    // Those that the records have left meanwhile: the reader may have read them before the change was stored.
    std::vector<qint64> left;
};

void imFolderView::Load_Tree_for_ID(const QString& recordIDs, const QString& folderID)
{
    m_pending.reset();
    const auto tree = pTreeView2.lock();
    if (recordIDs.isEmpty()) {
        tree->RemoveAllNodes();
        m_shownRecordIDs.clear();
        return logEmptyTree(m_module, "no record is selected; no statement was read");
    }
    // The whole folder table, which places the records' folders in the tree, is read only where the records are in
    // any: most records selected are in none, and on a server each statement is a round trip at every selection.
    // Where it cannot be read the tree keeps what it showed.
    const auto folderTable = [&]() -> std::optional<FolderTable> {
        try {
            return FolderTable(m_module);
        } catch (const DatabaseException& error) {
            showFolderViewError("RefreshTempKeywordTablesRows", error);
            return std::nullopt;
        }
    };
    const auto emptyTree = [&] {
        tree->RemoveAllNodes();
        m_shownRecordIDs = recordIDs;
    };

    QString filed = recordIDs;
    try {
        recordIds::check(recordIDs);
    } catch (const DatabaseException& error) {
        // An id that names no record, as a script may give its rows, reaches no statement: one message says so.
        const std::optional<QString> filedOnly = idsThatCanBeFiled(recordIDs);
        emptyTree();
        if (!filedOnly) {
            m_shownRecordIDs.clear();
            return showFolderViewError("Load_Tree_for_IDRows", error);
        }
        if (filedOnly->isEmpty())
            return logEmptyTree(m_module, "the records " + recordIDsForLog(recordIDs) +
                                              " have no ids that a folder can hold; no statement was read");
        filed = *filedOnly;
    }
    QSet<qint64> assigned;
    QStringList ids;
    try {
        Database& connection = imDB::connection();
        if (recordIds::distinctCount(filed) > kRecordsReadAwayFromTheWindow && connection.ReadsInBackground()) {
            std::optional<FolderTable> table = folderTable();
            if (!table)
                return;
            emptyTree();
            // The reader takes the ids as a value where it can.
            const QByteArray value = connection.TakesIdLists() ? recordIds::listValue(filed) : QByteArray();
            const QString statement = foldersHoldingStatement(m_module, filed, !value.isEmpty());
            const QVariantList values = value.isEmpty() ? QVariantList() : QVariantList{value};
            // A statement that names its ids as a value is logged with the number of them.
            const QString logged = value.isEmpty()
                                       ? records::shortenedStatement(statement)
                                       : statement + QString(" [?1: %1 ids]").arg(recordIds::distinctCount(filed));
            m_pending = std::make_shared<PendingLoad>(PendingLoad{filed,
                                                                  folderID,
                                                                  std::move(*table),
                                                                  connection.SelectInBackground(statement, values),
                                                                  logged,
                                                                  {},
                                                                  {},
                                                                  {}});
            callLater(kLookEveryMs, [this, pending = std::weak_ptr(m_pending)] {
                if (const auto load = pending.lock())
                    lookAt(load);
            });
            return;
        }
        const QString statement = foldersHoldingStatement(m_module, filed);
        collect(*imDB::imDatabase->SelectChecked(statement), ids, assigned);
        if (ids.isEmpty()) {
            emptyTree();
            return logInNoFolder(m_module, filed, records::shortenedStatement(statement));
        }
    } catch (const DatabaseException& error) {
        emptyTree();
        return failToCollect(error);
    }
    const std::optional<FolderTable> table = folderTable();
    if (!table)
        return;
    emptyTree();
    showFolders(*table, withAncestors(*table, ids), assigned, filed, folderID);
}

// Takes what has come, and looks again later until the reader is through. The load is dropped with the folder view,
// and by the next load.
void imFolderView::lookAt(const std::shared_ptr<PendingLoad>& pending)
{
    // The session's connection has been closed, with the main window or for another database: there is nothing to
    // show the folders in, and nothing to read their names with.
    if (!imDB::imServerIsConnected) {
        m_pending.reset();
        return;
    }
    try {
        for (const Ref<RowSet>& page : pending->reader->TakeArrived())
            collect(*page, pending->ids, pending->assigned);
    } catch (const DatabaseException& error) {
        m_pending.reset();
        return failToCollect(error);
    }
    if (!pending->reader->AtEnd()) {
        callLater(kLookEveryMs, [this, weak = std::weak_ptr(pending)] {
            if (const auto load = weak.lock())
                lookAt(load);
        });
        return;
    }
    m_pending.reset();
    if (!pTreeView2.lock())
        return;
    const FolderTable& table = pending->table;
    if (pending->ids.isEmpty())
        logInNoFolder(m_module, pending->recordIDs, pending->logged);
    showFolders(table, withAncestors(table, pending->ids), pending->assigned, pending->recordIDs, pending->folderID);
    for (const qint64 folderID : pending->left)
        Show_Folder_Left(folderID);
}

void imFolderView::failToCollect(const DatabaseException& error)
{
    m_shownRecordIDs.clear();
    showFolderViewError("imMakeObjectsKeywordListRows", error);
    // The end of a session whose server is lost tells the user why, once.
    if (!imDB::lostTheServer(error))
        im::imMessageBox(arbStrings::Error_while_retrieving_f());
}

void imFolderView::showFolders(const FolderTable& table, const QStringList& ids, const QSet<qint64>& assigned,
                               const QString& recordIDs, const QString& folderID)
{
    if (ids.isEmpty())
        return;
    const auto tree = pTreeView2.lock();
    try {
        auto nodes = linkedNodes(m_module, ids, assigned, recordIDs);
        heldBack(nodes, "TreeView2");
        // Siblings stand in the order of the first tree.
        std::ranges::stable_sort(nodes, {}, [&](const auto& node) { return table.find(node->id); });
        fillTree(*tree, nodes);
    } catch (const DatabaseException& error) {
        m_shownRecordIDs.clear();
        return showFolderViewError("Load_Tree_for_IDRows", error);
    }

    // Every branch here ends in a folder of the records, so folding one would hide what the tree is for.
    tree->ExpandAll(true);
    if (!folderID.isEmpty())
        tree->selectShown(tree->findFolder(number::toInteger(folderID)));
    else if (const auto selected = pTreeView1->selectedFolder())
        tree->selectShown(tree->findFolder(selected->id));
}

void imFolderView::Show_Folder_Left(qint64 folderID)
{
    if (m_pending) {
        m_pending->left.push_back(folderID);
        return;
    }
    const auto tree = pTreeView2.lock();
    const auto left = tree->findFolder(folderID);
    if (!left)
        return;
    left->imIsAttributedKey = false;
    left->SetTextColor(imUI::imTreeViewNotAttributedKeyColor);
    left->SetFontBold(false);

    const auto nodes = tree->allFolders();
    // From the bottom: a folder stays if it holds some of the records, or if one below it stays.
    QSet<qint64> kept;
    QSet<qint64> aboveKept;
    for (const auto& node : std::ranges::reverse_view(nodes)) {
        if (node->imIsAttributedKey || aboveKept.contains(node->id)) {
            kept.insert(node->id);
            aboveKept.insert(node->parent_id);
        }
    }
    if (kept.size() == qsizetype(nodes.size()))
        return tree->Refresh();
    const auto selected = tree->selectedFolder();
    std::vector<Ref<imTreeViewNode>> staying;
    std::ranges::copy_if(nodes, std::back_inserter(staying), [&](const auto& node) { return kept.contains(node->id); });
    tree->RemoveAllNodes();
    fillTree(*tree, staying);
    tree->ExpandAll(true);
    if (selected && kept.contains(selected->id))
        tree->selectShown(selected);
    else if (const auto shown = pTreeView1->selectedFolder())
        tree->selectShown(tree->findFolder(shown->id));
}

QStringList imFolderView::imGetAssignedRecordsIDArray(const QString& folderID) const
{
    QStringList ids;
    if (folderID.isEmpty())
        return ids;
    try {
        const auto rows =
            imDB::imDatabase->SelectChecked(QString("SELECT DISTINCT %1_id FROM %2 WHERE key_id = ?")
                                                .arg(moduleInfo(m_module).code, FolderTable::assignmentsName(m_module)),
                                            {number::toInteger(folderID)});
        for (const RowSet& row : *rows)
            ids << row.StringAt(0);
    } catch (const DatabaseException& error) {
        im::logError("[imFolderView.imGetAssignedRecordsIDArrayRows] " + error.Message);
    }
    return ids;
}
