/*
 * Recounts the folder numbers that the trees show and writes them to the nodes. A FolderCounts
 * ties each counting statement to its list of folders. begin() stamps the lists, the statements
 * run elsewhere, and show() writes the numbers whose stamps are still the latest, then hands the
 * lists without a result to countInBackground(). That starts one reader per statement, and
 * lookAt() polls them by timer until all are through, then calls show() again. The stamps are
 * shared by all counts behind a mutex, while the trees are read and written outside it.
 */
#include "windows/folders/folder_counts.h"

#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "model/folders/folder_tree.h"
#include "platform/base/exception.h"
#include "platform/base/hook.h"
#include "platform/base/timer.h"
#include "platform/sql/database.h"
#include "platform/sql/row_pages.h"
#include "windows/shell/folder_panes.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace imLink {
namespace {

// How often the window looks whether the numbers have come: seldom beside a count, often beside the eye.
constexpr int kLookEveryMs = 20;

// The latest stamp of each list, and those of them whose number is still to come. Stamps are taken on any thread.
struct Stamps {
    std::mutex mutex;
    // Raised before it is given out, so the first stamp is 1 and 0 stands for a list that was
    // never stamped.
    quint64 last = 0;
    QHash<QString, quint64> latest;
    QSet<QString> pending;
};

Stamps& stamps()
{
    static Stamps all;
    return all;
}

using Counter = Hook<"imLink::countStatement", QString(imModul module, const QString& folderIds)>;

Counter& countStatement()
{
    return hooks::stored<Counter>();
}

QString keyOf(imModul module, const QString& list)
{
    // The module is part of the key because stamps of all modules share one table: list "3,5" of
    // module 2 becomes "2:3,5".
    return QString::number(int(module)) + u':' + list;
}

std::vector<imTreeView*> trees(imModul module)
{
    std::vector<imTreeView*> shown;
    for (const auto& tree : FolderPanes::current->trees(module))
        shown.push_back(&*tree);
    return shown;
}

// The numbers of one begun FolderCounts, as their readers hand them on.
struct Reading {
    FolderCounts counts;
    // Held to be compared when the numbers are in; a login meanwhile puts another object in
    // imDB::imDatabase.
    Ref<imDBInterface> session;
    std::map<QString, Ref<RowPages>> readers;
    QHash<QString, qint64> numbers;
    QSet<QString> failed;
};

void fail(Reading& reading, const QString& statement, const QString& message)
{
    im::logError("[imLink.imRefreshKeywordNode] " + message);
    reading.failed.insert(statement);
}

// Takes what has come, and looks again later until every reader is through.
void lookAt(const std::shared_ptr<Reading>& reading)
{
    // A reader that is through is erased within the loop, so the iterator moves on either by hand
    // or by what erase() returns.
    for (auto reader = reading->readers.begin(); reader != reading->readers.end();) {
        const auto& [statement, pages] = *reader;
        try {
            for (const Ref<RowSet>& page : pages->TakeArrived()) {
                if (page->RowCount() > 0) {
                    page->MoveToFirstRow();
                    reading->numbers.insert(statement, page->ColumnAt(0).IntegerValue());
                }
            }
            if (!pages->AtEnd()) {
                ++reader;
                continue;
            }
        } catch (const DatabaseException& error) {
            // Falls through to the erase below, so a failed reader is not polled again and does
            // not hold up the others.
            fail(*reading, statement, error.Message);
        }
        // A count without a row says nothing, as the builder's own count does.
        if (!reading->numbers.contains(statement))
            reading->numbers.insert(statement, -1);
        reader = reading->readers.erase(reader);
    }
    if (!reading->readers.empty()) {
        // The captured pointer keeps the readers and numbers alive between two looks.
        callLater(kLookEveryMs, [reading] { lookAt(reading); });
        return;
    }
    // The ids mean nothing in another session's database.
    if (imDB::imDatabase == reading->session)
        reading->counts.show(reading->numbers, reading->failed);
}

} // namespace

void setCountStatement(CountStatement statement)
{
    countStatement() = std::move(statement);
}

std::vector<imTreeViewNode*> nodesCountedWith(const imTreeView& tree, const QString& folderID)
{
    std::vector<imTreeViewNode*> nodes;
    for (auto node = tree.findFolder(folderID.toLongLong()); node; node = node->ParentNode().as<imTreeViewNode>()) {
        // Compares whole ids, so folder 12 is not found in "112,7". The climb ends at the first
        // node whose list lacks the folder, without asking those above it.
        if (!node->GetChildrenIDs().split(u',').contains(folderID))
            break;
        nodes.push_back(&*node);
    }
    return nodes;
}

FolderCounts::FolderCounts(imModul module, const QStringList& lists, bool shownOnly)
    : m_module(module), m_shownOnly(shownOnly)
{
    countStatement().require();
    // Keyed by statement, so a list that both trees show is counted once.
    for (const QString& list : lists)
        if (const QString statement = countStatement()(module, list); !statement.isEmpty())
            m_listOf.insert(statement, list);
}

FolderCounts FolderCounts::ofFolder(imModul module, const QString& folderID)
{
    QStringList lists;
    for (const imTreeView* tree : trees(module))
        for (const imTreeViewNode* node : nodesCountedWith(*tree, folderID))
            lists << node->GetChildrenIDs();
    return {module, lists, false};
}

FolderCounts FolderCounts::ofShown(imModul module)
{
    QStringList lists;
    for (const imTreeView* tree : trees(module))
        for (const auto& folder : tree->allFolders())
            if (folder->imKeywordsCount >= 0)
                lists << folder->GetChildrenIDs();
    return {module, lists, true};
}

bool FolderCounts::isPending(imModul module, const QString& list)
{
    Stamps& all = stamps();
    const std::lock_guard lock(all.mutex);
    return all.pending.contains(keyOf(module, list));
}

FolderCounts FolderCounts::besides(const FolderCounts& other) const
{
    FolderCounts rest = *this;
    // The copied stamps belong to the other count; the rest takes its own when it begins.
    rest.m_stamps.clear();
    for (const QString& statement : other.m_listOf.keys())
        rest.m_listOf.remove(statement);
    return rest;
}

void FolderCounts::begin()
{
    Stamps& all = stamps();
    const std::lock_guard lock(all.mutex);
    for (const QString& list : m_listOf) {
        const QString key = keyOf(m_module, list);
        // If one count of a list takes stamp 7 and a second takes 8, the first finds 8 as the
        // latest in show() and drops its number.
        m_stamps.insert(list, all.latest[key] = ++all.last);
        all.pending.insert(key);
    }
}

void FolderCounts::show(const QHash<QString, qint64>& numbers, const QSet<QString>& failed) const
{
    QHash<QString, qint64> shown;
    QStringList uncounted;
    {
        // Held for this block only: countInBackground() below calls begin(), which locks the same
        // mutex and would otherwise deadlock.
        Stamps& all = stamps();
        const std::lock_guard lock(all.mutex);
        for (const auto& [statement, list] : m_listOf.asKeyValueRange()) {
            const bool read = numbers.contains(statement) || failed.contains(statement);
            if (!read) {
                // After a filing that failed there are no numbers at all, so every list comes here
                // and is counted afresh.
                uncounted << list;
                continue;
            }
            const QString key = keyOf(m_module, list);
            if (all.latest.value(key) != m_stamps.value(list))
                continue;
            // Reached only by the latest count; an overtaken one leaves the list pending for its
            // successor.
            all.pending.remove(key);
            shown.insert(list, failed.contains(statement) ? -1 : numbers.value(statement));
        }
    }
    for (imTreeView* tree : trees(m_module)) {
        for (const auto& folder : tree->allFolders()) {
            const auto number = shown.constFind(folder->GetChildrenIDs());
            if (number != shown.cend() && (!m_shownOnly || folder->imKeywordsCount >= 0))
                folder->imKeywordsCount = *number;
        }
        tree->Refresh();
    }
    // This does not go round forever: lookAt() enters each statement as read or failed, so the
    // show() that follows passes an empty set of lists, which returns at once.
    countInBackground({m_module, uncounted, m_shownOnly});
}

void countInBackground(FolderCounts counts)
{
    if (counts.isEmpty())
        return;
    // Stamped before any reader starts, so that a count begun later has the higher stamp.
    counts.begin();
    const auto reading = std::make_shared<Reading>();
    reading->session = imDB::imDatabase;
    for (const QString& statement : counts.statements()) {
        try {
            reading->readers.emplace(statement, imDB::connection().SelectInBackground(statement));
        } catch (const DatabaseException& error) {
            fail(*reading, statement, error.Message);
        }
    }
    // Moved only now, since the loop above still asks it for the statements; the stamps go along.
    reading->counts = std::move(counts);
    // Even a count that is read at once comes with the window's next events, after what the caller does next.
    callLater(0, [reading] { lookAt(reading); });
}

} // namespace imLink
