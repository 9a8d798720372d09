// The rows of one link table, with the files that they hold. The first id belongs to the kind's first module.
// Values come from the kind's screen in the link window.
#pragma once

#include "core/modules.h"
#include "model/records/detail_form.h"

class imLinkSQL {
public:
    explicit imLinkSQL(const LinkKind& kind);

    // Each is one transaction. They throw DatabaseException, and InvalidArgumentException for input that cannot be
    // stored, such as a second link for one pair; then nothing has changed. Insert gives the new row's id, or 0 without
    // touching the database if either id is not positive.
    qint64 Insert(qint64 idFrom, qint64 idTo);
    // Writes nothing, and gives the change, if someone else has stored the row since it was shown. beforeWriting runs
    // as DetailForm::update() says.
    std::optional<DetailForm::StoredChange> Update(qint64 linkID, const DetailForm::BeforeWriting& beforeWriting = {})
    {
        return m_form.update(linkID, beforeWriting);
    }
    void Delete(qint64 linkID) const;
    // Rows as Insert() writes them, for pairs that the caller knows are not linked yet: without the look for an earlier
    // link, and as DetailForm::insertsWith() says. Keys: the first id, the second.
    std::unique_ptr<DetailForm::Inserts> insertsForNewRecord()
    {
        m_form.forgetRow();
        return m_form.insertsWith({m_kind.firstColumn, m_kind.secondColumn});
    }

    // Removes the files that the screen's file boxes have stored during an edit that is now cancelled.
    void Delete_NewlyAddedFiles_WhenCanceling() const { m_form.discardNewFiles(); }

    // The id of the row that joins the records, or 0, also without a query for an id that is not positive. Within one
    // module either direction counts, and of several rows always the oldest. Its statements are logged unless they
    // are `untold`, as in a long run that logs its first. Throws DatabaseException.
    qint64 GetLinkID(qint64 idFrom, qint64 idTo, bool untold = false) const;
    // Shows that row on the screen, and gives its id or 0. Throws DatabaseException.
    qint64 load(qint64 idFrom, qint64 idTo);

private:
    // " WHERE " and the pair, in either order within one module.
    QString pairCondition(qint64 idFrom, qint64 idTo, bool untold) const;
    // Whether idFrom has no more links in this table than idTo has. Throws DatabaseException.
    bool walksFirstColumn(qint64 idFrom, qint64 idTo, bool untold) const;

    const LinkKind& m_kind;
    DetailForm m_form;
};
