// One module's folders as they are stored at this moment, for building trees and walking along chains of parents.
// The table may be damaged: a parent may be missing, and parents may form a circle. No walk here is caught by that.
#pragma once

#include "core/modules.h"

#include <QHash>
#include <QSet>

#include <vector>

class FolderTable {
public:
    struct Folder {
        qint64 id;
        qint64 parentID;
        QString name;
        // 1 at the top level, 0 if none is stored.
        qint64 depth;
    };

    // With the connection's prefix: the table of the folders, and that of the records in them.
    static QString name(imModul module);
    static QString assignmentsName(imModul module);

    // Throws DatabaseException.
    explicit FolderTable(imModul module);

    // By parent, then by name.
    const std::vector<Folder>& folders() const { return m_folders; }
    // Null if there is none.
    const Folder* find(qint64 id) const;

    // The folder and those above it, upwards. It ends at the top level, before a missing folder, or before the first
    // folder would come again.
    std::vector<const Folder*> ancestry(qint64 id) const;
    // The child of `moved` whose branch holds `target`; 0 if `target` is not below `moved`; -1 if that cannot be told.
    qint64 GetChildID_IfDropOnNodeIsDescendantNode(qint64 moved, qint64 target) const;

private:
    std::vector<Folder> m_folders;
    QHash<qint64, size_t> m_indexById;
};
