// Link rows by their two modules, in whichever order those come.
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "model/links/record_ids.h"
#include "windows/links/link.h"
#include "windows/links/link_controller.h"

#include <functional>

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
    const QString linkID = controller.kind.first == from ? std::invoke(operation, controller, fromID, toID)
                                                         : std::invoke(operation, controller, toID, fromID);
    im::logEvent([&] { return logText + linkID + describe(from, to) + ", FromID=" + fromID + ", ToID=" + toID; });
    return linkID;
}

const QString kInsertedLog = QStringLiteral("[imLink.imLinkRecordInsert] ID of Record INSERTED = ");

} // namespace

QString imLinkRecordInsert(imModul fromModul, imModul toModul, const QString& fromID, const QString& toID)
{
    return onPair<QString (imUI_Link_ToSQL::*)(const QString&, const QString&)>(
        &imUI_Link_ToSQL::DoLinkInsert, kInsertedLog, fromModul, toModul, fromID, toID);
}

NewLinks::NewLinks(Told told) : m_told(told) {}

NewLinks::~NewLinks()
{
    // A run that a failure ends has its links so far told, as each was before it.
    try {
        tellLine();
    } catch (...) {
    }
}

QString NewLinks::link(imModul fromModul, imModul toModul, const QString& fromID, const QString& toID)
{
    imUI_Link_ToSQL& controller = *imDB::linkController(fromModul, toModul);
    const bool inOrder = controller.kind.first == fromModul;
    const qint64 first = recordIds::parse(inOrder ? fromID : toID);
    const qint64 second = recordIds::parse(inOrder ? toID : fromID);
    // Within one module a pair is linked in either direction.
    const bool turned = controller.kind.isWithinOneModule() && first > second;
    const std::pair pair(turned ? second : first, turned ? first : second);
    // An id that is none, and a pair linked already, go the usual way, which tells what it finds.
    if (first < 1 || second < 1 || m_linked.contains(pair)) {
        tellLine();
        return imLinkRecordInsert(fromModul, toModul, fromID, toID);
    }
    auto& inserts = m_inserts[controller.kind.table];
    if (!inserts)
        inserts = controller.msql.insertsForNewRecord();
    const QString linkID = controller.DoLinkInsert(*inserts, first, second);
    if (!linkID.isEmpty())
        m_linked.insert(pair);
    tell(fromModul, toModul, fromID, toID, linkID);
    return linkID;
}

namespace {

// A line stays well below the length at which the log cuts a message off.
constexpr qsizetype kLinksToALine = 1000;
constexpr qsizetype kLongestLine = 12000;

// Ids in their order, each written whole, "3,9,12,13", so that a search of the log for one record's or one link's
// id finds its line.
QString idList(const std::vector<qint64>& ids)
{
    QString text;
    for (const qint64 id : ids) {
        if (!text.isEmpty())
            text += u',';
        text += QString::number(id);
    }
    return text;
}

} // namespace

void NewLinks::tell(imModul fromModul, imModul toModul, const QString& fromID, const QString& toID,
                    const QString& linkID)
{
    const bool inLine = m_told == Told::manyToALine && !linkID.isEmpty();
    if (m_line &&
        (!inLine || m_line->fromModul != fromModul || m_line->toModul != toModul || m_line->fromID != fromID ||
         std::ssize(m_line->linkIDs) >= kLinksToALine || m_line->length >= kLongestLine))
        tellLine();
    if (!inLine) {
        im::logEvent([&] {
            return kInsertedLog + linkID + describe(fromModul, toModul) + ", FromID=" + fromID + ", ToID=" + toID;
        });
        return;
    }
    if (!m_line)
        m_line = Line{fromModul, toModul, fromID, {}, {}, 0};
    m_line->linkIDs.push_back(linkID.toLongLong());
    m_line->toIDs.push_back(recordIds::parse(toID));
    m_line->length += linkID.size() + toID.size() + 2;
}

void NewLinks::tellLine()
{
    if (!m_line)
        return;
    const Line line = *std::exchange(m_line, std::nullopt);
    im::logEvent([&] {
        return "[imLink.imLinkRecordInsert] IDs of Records INSERTED = " + idList(line.linkIDs) +
               describe(line.fromModul, line.toModul) + ", FromID=" + line.fromID + ", ToIDs=" + idList(line.toIDs);
    });
}

QString NewLinks::linkedAlready(imModul fromModul, imModul toModul, const QString& fromID, const QString& toID)
{
    if (m_told == Told::eachLink || !m_lookedUp) {
        m_lookedUp = true;
        return imLinkTableGetID(fromModul, toModul, fromID, toID);
    }
    const imUI_Link_ToSQL& controller = *imDB::linkController(fromModul, toModul);
    const QString linkID = controller.kind.first == fromModul ? controller.GetLinkID(fromID, toID, true)
                                                              : controller.GetLinkID(toID, fromID, true);
    if (!linkID.isEmpty()) {
        tellLine();
        im::logEvent([&] {
            return "[imLink.imLinkTableGetID] Linktable ID = " + linkID + describe(fromModul, toModul) +
                   ", FromID=" + fromID + ", ToID=" + toID;
        });
    }
    return linkID;
}

void NewLinks::finish()
{
    tellLine();
    for (const auto& [table, inserts] : m_inserts)
        inserts->finish();
}

QString imLinkTableGetID(imModul fromModul, imModul toModul, const QString& fromID, const QString& toID,
                         const QString& logOwner)
{
    const auto lookUp = [](const imUI_Link_ToSQL& controller, const QString& first, const QString& second) {
        return controller.GetLinkID(first, second);
    };
    return onPair(lookUp, "[" + logOwner + ".imLinkTableGetID] Linktable ID = ", fromModul, toModul, fromID, toID);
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

} // namespace imLink
