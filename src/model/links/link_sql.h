// The rows of one link table, with the files that they hold. The first id belongs to the kind's first module.
// Values come from the kind's screen in the link window.
#pragma once

#include "core/modules.h"
#include "platform/base/ref.h"

class RowSet;

class imLinkSQL {
public:
    explicit imLinkSQL(const LinkKind& kind) : m_kind(kind) {}

    // Each is one transaction, and throws a RuntimeException with a message for the user if nothing was changed.
    qint64 Insert(qint64 idFrom, qint64 idTo) const;
    void Update(qint64 linkID) const;
    void Delete(qint64 linkID) const;

    // Removes the files that the screen's file boxes have stored during an edit that is now cancelled.
    void Delete_NewlyAddedFiles_WhenCanceling() const;

    // Shows a failure, and is then empty.
    QString GetLinkID(const QString& idFrom, const QString& idTo) const;
    // At most one row, the one that GetLinkID names. Throws DatabaseException.
    Ref<RowSet> SelectDetailRows(qint64 idFrom, qint64 idTo) const;

private:
    const LinkKind& m_kind;
};
