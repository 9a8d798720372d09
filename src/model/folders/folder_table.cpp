/*
 * Reads a module's folders with one query into a vector, with a hash from id to position beside
 * it. Lookups and walks use only this snapshot, so later changes in the database do not show.
 */
#include "model/folders/folder_table.h"

#include "core/db/backend.h"
#include "core/db/session/session.h"

QString FolderTable::name(imModul module)
{
    return imDB::prefix() + "keyword_" + moduleInfo(module).code;
}

QString FolderTable::assignmentsName(imModul module)
{
    return imDB::prefix() + "key_" + moduleInfo(module).code;
}

FolderTable::FolderTable(imModul module)
{
    const auto rows = imDB::imDatabase->SelectChecked("SELECT id, parent_id, keyword, depth FROM " + name(module) +
                                                      " ORDER BY parent_id, keyword, id");
    for (const RowSet& row : *rows) {
        const qint64 id = row.ColumnAt(0).IntegerValue();
        // Must come before the push: the size is then the position that the new folder gets.
        m_indexById.insert(id, m_folders.size());
        m_folders.push_back({id, row.ColumnAt(1).IntegerValue(), row.StringAt(2), row.ColumnAt(3).IntegerValue()});
    }
}

const FolderTable::Folder* FolderTable::find(qint64 id) const
{
    const auto found = m_indexById.find(id);
    // 0 stands for the top level and is never a folder. The pointer stays valid only as long as
    // this table.
    return id == 0 || found == m_indexById.end() ? nullptr : &m_folders[*found];
}

std::vector<const FolderTable::Folder*> FolderTable::ancestry(qint64 id) const
{
    std::vector<const Folder*> chain;
    QSet<qint64> met;
    for (const Folder* folder = find(id); folder && !met.contains(folder->id); folder = find(folder->parentID)) {
        met.insert(folder->id);
        chain.push_back(folder);
    }
    return chain;
}

// With 7 in 5, 5 in 2 and 2 at the top, moving 2 onto 7 gives 5.
qint64 FolderTable::GetChildID_IfDropOnNodeIsDescendantNode(qint64 moved, qint64 target) const
{
    if (target == 0)
        return 0;
    for (const Folder* folder : ancestry(target)) {
        if (folder->parentID == 0)
            return 0;
        if (folder->parentID == moved)
            return folder->id;
    }
    return -1;
}
