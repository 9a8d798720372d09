// The numbers of the folder trees, counted again on a connection other than the window's once records have come into a
// folder, left one or been deleted: a folder of hundreds of thousands of records takes a few hundred milliseconds to
// count, which the window would be held for. The window shows the numbers it had until the new ones have come.
//
// Each list of folders that a node's number covers is counted once for both trees, by the statement of the module's
// SQL builder. Every count of a list begins after the change it counts has been committed, and takes a stamp then; a
// number that comes is shown only while no later count of the same list has begun since, so that a count that a newer
// change of the folder has overtaken never replaces the newer number, in whichever order the two come.
#pragma once

#include "core/modules.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>
#include <vector>

class imTreeView;
class imTreeViewNode;

namespace imLink {

// How a list of folders is counted: the statement of the module's SQL builder (imSQL::CountKeywordRecordsStatement),
// empty where there is none, as for a module without a controller. The builders stand above this room:
// installProgramWindows() says it at start-up, and until then a count throws NilObjectException.
using CountStatement = std::function<QString(imModul module, const QString& folderIds)>;
void setCountStatement(CountStatement statement);

// The node of the folder in the tree, and those above it whose numbers include it.
std::vector<imTreeViewNode*> nodesCountedWith(const imTreeView& tree, const QString& folderID);

class FolderCounts {
public:
    FolderCounts() = default;
    // The lists, each once; with `shownOnly` a number goes only to the nodes that show one.
    FolderCounts(imModul module, const QStringList& lists, bool shownOnly);

    // The lists that the trees count for the folder and for those above it whose numbers include it.
    static FolderCounts ofFolder(imModul module, const QString& folderID);
    // The lists of the module's nodes that show a number.
    static FolderCounts ofShown(imModul module);
    // Whether a count of the list has begun whose number has not been shown yet.
    static bool isPending(imModul module, const QString& list);

    bool isEmpty() const { return m_listOf.isEmpty(); }
    // Those of these lists that `other` does not count.
    FolderCounts besides(const FolderCounts& other) const;
    // The statements that count the lists.
    QStringList statements() const { return m_listOf.keys(); }

    // Takes the stamps, on any thread, once the change is committed and before the statements run.
    void begin();
    // On the window's thread: each number read, by its statement, on the nodes of its list unless a later count of the
    // list has begun; a statement that failed leaves the nodes without a number. The lists that got neither are
    // counted in the background. Both trees are redrawn.
    void show(const QHash<QString, qint64>& numbers, const QSet<QString>& failed = {}) const;

private:
    imModul m_module = imModul::address;
    bool m_shownOnly = false;
    // The list of folders that each statement counts.
    QHash<QString, QString> m_listOf;
    // Taken by begin(), by list.
    QHash<QString, quint64> m_stamps;
};

// On the window's thread, once the change is committed: begins the counts, reads them on readers of their own, and
// shows them once every one has come, unless the session has changed meanwhile.
void countInBackground(FolderCounts counts);

} // namespace imLink
