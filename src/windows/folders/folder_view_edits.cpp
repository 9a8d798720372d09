// Changing a module's folder table. Each change is one transaction.
#include "core/db/backend.h"
#include "core/db/session/server_saves.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "model/folders/folder_table.h"
#include "platform/sql/transaction.h"
#include "windows/folders/folder_view.h"

#include <algorithm>

namespace {

using Folder = FolderTable::Folder;

// Names are stored with a language, of which only this one is used.
constexpr qint64 kLanguageID = 1;

// A session that the server dropped, as its restart does, is opened anew for the next change, and the user is told so,
// or that the server does not answer yet.
bool changeFolders(const QString& source, const std::function<void()>& change)
{
    // Asked before the transaction is made: while the server is away, the change ends here with
    // nothing begun and nothing to undo.
    if (const auto away = serverSaves::serverStillAway()) {
        im::imMessageBox(*away);
        return false;
    }
    try {
        // Made inside the try, so that a failure to begin is told like any other. commit() is
        // reached only when change() has returned: a DatabaseException from a check or a statement
        // in it skips the commit, and the caller gets false.
        Transaction transaction(imDB::connection());
        change();
        transaction.commit();
        return true;
    } catch (const DatabaseException& error) {
        im::logError("[imFolderView." + source + "] " + error.Message);
        im::imMessageBox(serverSaves::failureOnTheServer(error, error.Message));
        return false;
    }
}

// Another user may have deleted it since the tree was loaded.
const Folder& existing(const FolderTable& table, qint64 id)
{
    // The folder belongs to the table it was found in, so use the reference only while that table
    // lives. KeywordRename passes a temporary table, which is enough because it wants only the
    // check.
    const Folder* folder = table.find(id);
    if (!folder)
        throw DatabaseException("The tag no longer exists.");
    return *folder;
}

void setParent(imModul module, qint64 folderID, qint64 parentID)
{
    imDB::imDatabase->ExecuteChecked("UPDATE " + FolderTable::name(module) + " SET parent_id = ? WHERE id = ?",
                                     {parentID, folderID});
}

// Touches only the direct children; deeper folders follow, as they still name their own parents.
// With folder 5 under 2 and folders 8 and 9 under 5, both 8 and 9 get parent 2, while 5 itself
// stays as it is.
void handChildrenToParent(imModul module, const Folder& folder)
{
    imDB::imDatabase->ExecuteChecked("UPDATE " + FolderTable::name(module) + " SET parent_id = ? WHERE parent_id = ?",
                                     {folder.parentID, folder.id});
}

QString idsOf(const std::vector<const Folder*>& folders)
{
    QStringList ids;
    for (const Folder* folder : folders)
        ids << QString::number(folder->id);
    return ids.join(',');
}

// False if there is none.
bool breakOneCircle(imModul module)
{
    // Read anew on each call, because the repair before this one has changed a parent.
    const FolderTable table(module);
    // By parent, then by id, so that the same folder of a circle is always the one taken out.
    std::vector<const Folder*> folders;
    for (const Folder& folder : table.folders())
        folders.push_back(&folder);
    std::ranges::stable_sort(folders, {}, [](const Folder* folder) { return std::pair(folder->parentID, folder->id); });
    for (const Folder* folder : folders) {
        const auto chain = table.ancestry(folder->id);
        // The chain runs from the folder upwards. In a sound branch its last folder has a parent
        // that is not in the table, such as 0, so the branch is passed over. A last parent that
        // does exist means that the walk came round: if 7 has parent 4 and 4 has parent 7, the
        // chain from 7 ends at 4, whose parent 7 is found, and 4 goes to the top level.
        if (chain.empty() || !table.find(chain.back()->parentID))
            continue;
        // One transaction for each circle: repairs already committed stay when a later one fails.
        // The exception goes on to KeywordTableIntegrityCheck, which tells it.
        Transaction transaction(imDB::connection());
        setParent(module, chain.back()->id, imFolderView::kTopLevel);
        transaction.commit();
        imLog::SystemMessage(imLog::kNotice, QString("UPDATE %1 SET parent_id=0 WHERE id=%2")
                                                 .arg(FolderTable::name(module), QString::number(chain.back()->id)));
        imLog::SystemMessage(imLog::kNotice, "IDs: " + idsOf(chain));
        // Ends after one repair, as the table in memory no longer matches the stored one.
        return true;
    }
    return false;
}

} // namespace

qint64 imFolderView::KeywordInsertNew(qint64 parentID, const QString& name)
{
    if (name.isEmpty()) {
        im::imMessageBox(arbStrings::ERROR_Method_KeywordIns());
        return kNoFolder;
    }
    qint64 id = kNoFolder;
    const bool stored = changeFolders("KeywordInsertNewRows", [&] {
        // The folder is stored at its level in the tree, one below its parent, so that the next load, which reads
        // the folders by depth, meets it after its parent.
        qint64 depth = 1;
        // The chain counts the parent itself: below a parent on level 2 it holds two folders, and
        // the new one gets depth 3. At the top level the depth stays 1.
        if (parentID != kTopLevel) {
            const FolderTable folders(m_module);
            existing(folders, parentID);
            depth += qint64(folders.ancestry(parentID).size());
        }
        const QString table = FolderTable::name(m_module);
        imDB::imDatabase->ExecuteChecked("INSERT INTO " + table +
                                             " (parent_id, keyword, lang_id, depth) VALUES (?, ?, ?, ?)",
                                         {parentID, name, kLanguageID, depth});
        // Asked right after the INSERT, on the same connection and before the commit, so that no
        // other insert comes between.
        id = imDB::imDatabase->LastInsertID(table);
    });
    // The id may be set although the commit then failed, so only `stored` decides whether it is
    // handed out.
    return stored ? id : kNoFolder;
}

bool imFolderView::KeywordRename(qint64 folderID, const QString& name)
{
    // Ids start at 1, which refuses both kTopLevel and kNoFolder.
    if (folderID < 1 || name.isEmpty()) {
        im::imMessageBox(arbStrings::ERROR_Method_KeywordRen());
        return false;
    }
    return changeFolders("KeywordRenameRows", [&] {
        // An UPDATE that matches no row is no error in SQL; this check is what tells the user that
        // the folder has gone.
        existing(FolderTable(m_module), folderID);
        imDB::imDatabase->ExecuteChecked("UPDATE " + FolderTable::name(m_module) + " SET keyword = ? WHERE id = ?",
                                         {name, folderID});
    });
}

bool imFolderView::KeywordMove(qint64 folderID, qint64 newParentID, bool alone)
{
    if (folderID < 1 || folderID == newParentID) {
        im::imMessageBox(arbStrings::ERROR_Method_KeywordMov());
        return false;
    }
    return changeFolders("KeywordMoveRows", [&] {
        const FolderTable table(m_module);
        const Folder& folder = existing(table, folderID);
        if (newParentID != kTopLevel)
            existing(table, newParentID);
        // Below 0, the chain above the target is broken; 0, the target is not below the folder;
        // above 0, it is the child of the folder whose branch holds the target. Take 5 under 2,
        // with 8 under 5 and 9 under 8: moving 5 to 9 gives 8. So 8 first goes to 2, then 5 to 9.
        // Without the first step 5, 8 and 9 would form a circle. Moved alone, 5 hands all its
        // children to 2, and 8 is among them.
        const qint64 childAboveTarget = table.GetChildID_IfDropOnNodeIsDescendantNode(folderID, newParentID);
        if (childAboveTarget < 0)
            throw DatabaseException("The tag cannot be moved there: the tags above that place are damaged.");

        if (alone)
            handChildrenToParent(m_module, folder);
        else if (childAboveTarget > 0)
            setParent(m_module, childAboveTarget, folder.parentID);
        setParent(m_module, folderID, newParentID);
    });
}

bool imFolderView::KeywordDelete(qint64 folderID)
{
    if (folderID < 1) {
        im::imMessageBox(arbStrings::ERROR_Method_KeywordDel());
        return false;
    }
    // A folder that has already gone is no failure here, unlike in a rename or a move: there are
    // no children to hand on, the DELETE matches nothing, and the answer is true.
    return changeFolders("KeywordDeleteRows", [&] {
        const FolderTable table(m_module);
        if (const Folder* folder = table.find(folderID))
            handChildrenToParent(m_module, *folder);
        // A trigger takes the records out of it.
        imDB::imDatabase->ExecuteChecked("DELETE FROM " + FolderTable::name(m_module) + " WHERE id = ?", {folderID});
    });
}

qint64 imFolderView::KeywordTableIntegrityCheck()
{
    qint64 repairs = 0;
    try {
        // Each round puts one folder of a circle at the top level, so the loop ends once no circle
        // is left.
        while (breakOneCircle(m_module))
            ++repairs;
    } catch (const DatabaseException& error) {
        imLog::SystemMessage(imLog::kError, error.Message);
        imLog::SystemMessage(imLog::kNotice, arbStrings::ERROR_occured_Check_abo());
        im::imMessageBox(arbStrings::INTEGRITY_CHECK_Could() + "\n" + error.Message);
        // Counts the circles broken before the failure; those are committed.
        return repairs;
    }
    const QString table = "keyword_" + moduleInfo(m_module).code;
    imLog::SystemMessage(imLog::kNotice, repairs == 0 ? "No circular references found in table " + table + ". OK!"
                                                      : "Circular references fixed in table " + table + ": " +
                                                            QString::number(repairs));
    return repairs;
}
