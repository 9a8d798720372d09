// The controller of one kind of link: its rows, their screen in the link window, and the lists of linked records.
// Reach it by imDB::linkController(a, b). Where two ids are given, the first belongs to the kind's first module.
#pragma once

#include "model/links/link_sql.h"

#include <QSet>
#include <QVariantList>

#include <functional>

#include <utility>

class imUI_Link_ToSQL {
public:
    explicit imUI_Link_ToSQL(const LinkKind& kind) : kind(kind), msql(kind) {}

    // These three show their failures. The new row's id, or the empty text.
    QString DoLinkInsert(const QString& idFrom, const QString& idTo);
    // The same through the inserts of a new record's links (imLinkSQL::insertsForNewRecord()).
    QString DoLinkInsert(DetailForm::Inserts& inserts, qint64 idFrom, qint64 idTo);
    // True when the edit is over: the row is stored, or someone else has changed it meanwhile, which the user is told
    // and which the screen is to show, as after a record's save. beforeWriting runs inside the save, as
    // DetailForm::update() says; if it stops the save, false, and nothing is shown.
    bool DoLinkUpdate(const QString& linkID, const DetailForm::BeforeWriting& beforeWriting = {});
    // 1 if the row was deleted, 0 if not, -1 if the user cancelled.
    int DoLinkDelete(const QString& linkID, bool ask);

    // Empty if the records are not linked. Within one module, either direction counts. Its statements are logged
    // unless they are `untold`.
    QString GetLinkID(const QString& idFrom, const QString& idTo, bool untold = false) const;
    // 1 if any of the records of `side` has a link of this kind, else 0; negative if that cannot be told.
    int HasRegistrations(const QString& ids, imModul side) const;
    // The statement that HasRegistrations() runs: a row if any of the records has a link of this kind, none if not,
    // and the values that it takes. Throws DatabaseException for ids that it refuses. With `idsAsValue`, the ids may go
    // as a value (LinkedRecordsQuery), for a reader.
    std::pair<QString, QVariantList> anyLinkStatement(const QString& ids, imModul side, bool idsAsValue = false) const;
    // The records that are linked to them. None after a failure.
    QSet<QString> linkedIDs(const QString& ids, imModul side) const;

    // Shows the link on the link window's screen, which the caller has cleared. Its id; -1 if there is no such link,
    // 0 after a failure.
    qint64 FillDetail(const QString& idFrom, const QString& idTo);
    // What is linked to the records of `side`, in the linked-data box or in the link window's list B. The row count.
    // `foundWithoutLinks`: the caller has just asked (anyLinkStatement) and found that they have no link of this kind.
    int FillListbox(const QString& ids, imModul side, bool foundWithoutLinks = false) const;
    int FillListB(const QString& ids, imModul side) const;

    void SetFirstFocus() const;
    // To the first later field that can take it; the order does not wrap around.
    void SetNextFocus(qint64 tabOrder) const;

    const LinkKind& kind;
    imLinkSQL msql;

private:
    void reportFailedSave(const QString& source, const DatabaseException& error) const;
    QString inserted(const std::function<qint64()>& insert);
};
