// Counting the records of folders here and now, and taking a folder off records.
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "model/folders/folder_tree.h"
#include "windows/links/link.h"
#include "windows/records/module_controller.h"
#include "windows/records/module_sql.h"
#include "windows/shell/folder_panes.h"

#include <algorithm>
#include <vector>

namespace imLink {
namespace {

// A folder that stands in both trees covers the same folders in each, and a large one takes a while to count, so
// each list of folders is counted once.
void count(imTreeViewNode& node, const imSQL& records, QHash<QString, qint64>& counted)
{
    const QString covered = node.GetChildrenIDs();
    if (const auto known = counted.constFind(covered); known != counted.cend()) {
        node.imKeywordsCount = *known;
        return;
    }
    try {
        node.imKeywordsCount = counted[covered] = records.CountKeywordRecords(covered);
    } catch (const DatabaseException& error) {
        node.imKeywordsCount = -1;
        im::logError("[imLink.imRefreshKeywordNode] " + error.Message);
    }
}

void countAgain(imTreeView& tree, const QString& folderID, const imSQL& records, QHash<QString, qint64>& counted)
{
    for (imTreeViewNode* node : nodesCountedWith(tree, folderID))
        count(*node, records, counted);
    tree.Refresh();
}

} // namespace

void imRefreshKeywordCounters(imModul module, const QString& folderID)
{
    QHash<QString, qint64> counted;
    for (const auto& tree : FolderPanes::current->trees(module))
        countAgain(*tree, folderID, *imDB::moduleControllers[module]->msql, counted);
}

void imTreeViewBox2_UnlinkFolder(const imTreeView& tree, imModul module)
{
    const auto folder = tree.selectedFolder();
    if (!folder)
        return;
    // The removal brings the trees up to date where it has taken records out; a long one once it has committed.
    imDB::moduleControllers[module]->DoFolderDeleteFrom(QString::number(folder->id), folder->Text());
}

} // namespace imLink
