// Bringing the folder trees, the list and the linked views up to date once records have been put into a folder, taken
// out of one or deleted. The numbers are counted by folder_counts.h.
#pragma once

#include "core/modules.h"
#include "windows/folders/folder_counts.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <optional>

namespace imLink {

// Reloads the first tree and the list of records, if the folder is the selected one.
void imTreeViewBox_FolderRefresh(imModul module, const QString& folderID);
// The counters and the second tree, once a filing has committed, with the numbers, by statement, that the filing has
// read of `counts` (folder_counts.h); the rest is counted in the background.
void refreshAfterFiling(imModul module, const QString& folderID, const FolderCounts& counts = {},
                        const QHash<QString, qint64>& numbers = {});
// How many of the records that a removal from a folder was to take out it took out, and committed.
enum class TakenOut { none, some, all };
// The trees, the linked views and the counters once records have been taken out of the folder, with the numbers, by
// statement, that the removal has read of `counts`; the rest is counted in the background. `shownRecordIDs`, if they
// are still those whose folders the second tree shows, are those that the removal was to take out of the folder: the
// folder leaves that tree once all have gone, and stays while some are left, without the tree being read again. Only
// what the removal changed is shown again: where it took out none, the numbers read, and nothing else.
void refreshAfterUnfiling(imModul module, const QString& folderID, TakenOut taken, const QString& shownRecordIDs,
                          const FolderCounts& counts = {}, const QHash<QString, qint64>& numbers = {});
// Counts anew in the background each folder of the module that shows a number, once records of it are deleted.
void recountShownFolders(imModul module);
// Takes the deleted records out of the numbers that the trees show, by the folders that held them.
void leaveShownFolders(imModul module, const QStringList& deletedIds,
                       const std::optional<QHash<qint64, QSet<qint64>>>& held);

} // namespace imLink
