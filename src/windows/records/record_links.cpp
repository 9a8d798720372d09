#include "windows/records/record_links.h"

#include "core/app/app.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "model/links/linked_data/linked_records_query.h"
#include "platform/base/hook.h"
#include "platform/sql/row_set.h"

namespace imLink {
namespace {

using RunMaker = Hook<"LinkRun::make", std::unique_ptr<LinkRun>(LinkRun::Told)>;

RunMaker& runMaker()
{
    return hooks::stored<RunMaker>();
}

// The given records that are not in their table, as one that another user deleted while a list still shows it. They
// are rare: the records counted in their table, one number, mostly tell that there are none.
QStringList goneFromTable(imModul module, const QStringList& ids, const QString& joined)
{
    QSet<qint64> gone;
    for (const QString& id : ids)
        gone.insert(id.toLongLong());
    const LinkedRecordsQuery query(linkKind(module, module), module, joined);
    const auto counted = imDB::imDatabase->SelectChecked(query.givenInTable("COUNT(*)"));
    for (const RowSet& row : *counted)
        if (row.ColumnAt(0).IntegerValue() == gone.size())
            return {};
    const auto present = imDB::imDatabase->SelectChecked(query.givenInTable("id"));
    for (const RowSet& row : *present)
        gone.remove(row.ColumnAt(0).IntegerValue());
    QStringList texts;
    for (const qint64 id : gone)
        texts << QString::number(id);
    return texts;
}

} // namespace

std::unique_ptr<LinkRun> LinkRun::make(Told told)
{
    return runMaker()(told);
}

void LinkRun::setMaker(std::function<std::unique_ptr<LinkRun>(Told told)> maker)
{
    runMaker() = std::move(maker);
}

bool countsLinksTo(const ModuleInfo& other)
{
    return other.module == imModul::address || App().offersModule(other.module);
}

QSet<qint64> imRecordsWithLinks(imModul module, const QStringList& ids)
{
    QSet<qint64> linked;
    if (ids.isEmpty())
        return linked;
    try {
        const auto insertRows = [&](const QString& statement) {
            const auto rows = imDB::imDatabase->SelectChecked(statement);
            for (const RowSet& row : *rows)
                linked.insert(row.ColumnAt(0).IntegerValue());
        };
        const QString joined = ids.join(u',');
        // A record gone from its table counts as linked while link rows still name it, so that deleting it does not
        // take them. It has no row to ask by: its links are read as they stand.
        const QStringList gone = goneFromTable(module, ids, joined);
        for (const ModuleInfo& other : modules()) {
            if (!countsLinksTo(other))
                continue;
            const LinkKind& kind = linkKind(module, other.module);
            insertRows(LinkedRecordsQuery(kind, module, joined).linkedGiven());
            if (!gone.isEmpty())
                insertRows(LinkedRecordsQuery(kind, module, gone.join(u',')).linkingGiven());
        }
    } catch (const DatabaseException& error) {
        im::logError("[imLink.imRecordsWithLinks] " + error.Message);
        for (const QString& id : ids)
            linked.insert(id.toLongLong());
    }
    return linked;
}

} // namespace imLink
