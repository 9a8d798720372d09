// Link rows by their two modules, in whichever order those come.
#include "core/app/app.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "model/links/linked_data/linked_records_query.h"
#include "platform/sql/row_set.h"
#include "windows/links/link.h"
#include "windows/links/link_controller.h"

namespace imLink {
namespace {

QString describe(imModul from, imModul to)
{
    return ", FromModul=" + moduleInfo(from).word + ", ToModul=" + moduleInfo(to).word;
}

// Runs an operation of the pair's controller with the ids in the order of its table, and logs the id that it gives.
template <class Operation>
QString onPair(Operation operation, const QString& logText, imModul from, imModul to, const QString& fromID,
               const QString& toID)
{
    if (fromID.isEmpty() || toID.isEmpty())
        return {};
    imUI_Link_ToSQL& controller = *imDB::linkController(from, to);
    const QString linkID =
        controller.kind.first == from ? (controller.*operation)(fromID, toID) : (controller.*operation)(toID, fromID);
    im::logEvent([&] { return logText + linkID + describe(from, to) + ", FromID=" + fromID + ", ToID=" + toID; });
    return linkID;
}

} // namespace

QString imLinkRecordInsert(imModul fromModul, imModul toModul, const QString& fromID, const QString& toID)
{
    return onPair(&imUI_Link_ToSQL::DoLinkInsert, "[imLink.imLinkRecordInsert] ID of Record INSERTED = ", fromModul,
                  toModul, fromID, toID);
}

QString imLinkTableGetID(imModul fromModul, imModul toModul, const QString& fromID, const QString& toID,
                         const QString& logOwner)
{
    return onPair(&imUI_Link_ToSQL::GetLinkID, "[" + logOwner + ".imLinkTableGetID] Linktable ID = ", fromModul,
                  toModul, fromID, toID);
}

int imLinkRecordDelete(imModul fromModul, imModul toModul, const QString& linkID, bool ask)
{
    if (linkID.isEmpty())
        return -1;
    const int result = imDB::linkController(fromModul, toModul)->DoLinkDelete(linkID, ask);
    im::logEvent("[imLink.imLinkRecordDelete] Record was DELETED = " + QString(result == 1 ? "TRUE" : "FALSE") +
                 describe(fromModul, toModul) + ", Record ID : " + linkID);
    return result;
}

namespace {

// The address tables always count.
bool countsLinksTo(const ModuleInfo& other)
{
    return other.module == imModul::address || App().offersModule(other.module);
}

} // namespace

bool imHasLinkedRecords(imModul module, const QString& id)
{
    // Every table is asked before the answer is formed.
    const auto counts = [&](const ModuleInfo& other) {
        return countsLinksTo(other) && imDB::linkController(module, other.module)->HasRegistrations(id, module) != 0;
    };
    bool linked = false;
    for (const ModuleInfo& other : modules())
        linked = counts(other) || linked;
    return linked;
}

QSet<qint64> imRecordsWithLinks(imModul module, const QStringList& ids)
{
    QSet<qint64> linked;
    if (ids.isEmpty())
        return linked;
    try {
        for (const ModuleInfo& other : modules()) {
            if (!countsLinksTo(other))
                continue;
            const LinkedRecordsQuery query(linkKind(module, other.module), module, ids.join(u','));
            const auto rows = imDB::imDatabase->SelectChecked(query.linkedGiven());
            for (const RowSet& row : *rows)
                linked.insert(row.ColumnAt(0).IntegerValue());
        }
    } catch (const DatabaseException& error) {
        im::logError("[imLink.imRecordsWithLinks] " + error.Message);
        for (const QString& id : ids)
            linked.insert(id.toLongLong());
    }
    return linked;
}

} // namespace imLink
