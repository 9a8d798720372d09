// The folders of one module (imDB::folderViews): changing them, and showing them in the main window's two trees.
// Every operation shows its own failure. A change reloads no tree.
#pragma once

#include "core/modules.h"
#include "platform/base/ref.h"

#include <QSet>
#include <QStringList>

#include <memory>

class DatabaseException;
class FolderTable;
class imTreeView;

class imFolderView {
public:
    static constexpr qint64 kTopLevel = 0;
    static constexpr qint64 kNoFolder = -1;

    // Needs the main window.
    explicit imFolderView(imModul module);

    // Shows all folders in the first tree, and selects one.
    void Load_Tree(qint64 folderID = kNoFolder);
    // Shows the folders of the records (ids joined by ","), with those above them, in the second tree. Without
    // `folderID`, the one that is selected in the first tree is selected there too. The folders of many records are
    // read on a reader of their own, and the tree stays empty until they have come; a later load drops them.
    void Load_Tree_for_ID(const QString& recordIDs, const QString& folderID = {});
    // The records whose folders the second tree shows have all left the folder: it stays there, as none of theirs,
    // only where folders below it hold some of them. Reads nothing.
    void Show_Folder_Left(qint64 folderID);
    // The records that the second tree was last loaded for, also while their folders are still to come.
    const QString& shownRecordIDs() const { return m_shownRecordIDs; }
    // Whether the folders of a long selection are still being read away from the window: the second tree shows them,
    // or the failure is told, once they have all come.
    bool isLoading() const { return bool(m_pending); }

    // The new id, or kNoFolder.
    qint64 KeywordInsertNew(qint64 parentID, const QString& name);
    bool KeywordRename(qint64 folderID, const QString& name);
    // Moved `alone`, it leaves its sub-folders in its old place. Moved into its own branch, it leaves that part there.
    bool KeywordMove(qint64 folderID, qint64 newParentID, bool alone);
    // Its sub-folders take its place; its records stay.
    bool KeywordDelete(qint64 folderID);
    // Breaks every circle of parents by putting one of its folders at the top level. The number of circles.
    qint64 KeywordTableIntegrityCheck();

    // The records in exactly that folder. A failure is only logged.
    QStringList imGetAssignedRecordsIDArray(const QString& folderID) const;

private:
    struct PendingLoad;

    void lookAt(const std::shared_ptr<PendingLoad>& pending);
    // The second tree with these folders, of which those in `assigned` hold some of the records.
    void showFolders(const FolderTable& table, const QStringList& ids, const QSet<qint64>& assigned,
                     const QString& recordIDs, const QString& folderID);
    void failToCollect(const DatabaseException& error);

    const imModul m_module;
    WeakRef<imTreeView> pTreeView1;
    WeakRef<imTreeView> pTreeView2;
    QString m_shownRecordIDs;
    // The load of the second tree whose folders are still being read.
    std::shared_ptr<PendingLoad> m_pending;
};
