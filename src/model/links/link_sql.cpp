#include "model/links/link_sql.h"

#include "controls/screens/field.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "model/records/record_files.h"
#include "model/records/record_statements.h"
#include "platform/sql/transaction.h"

imLinkSQL::imLinkSQL(const LinkKind& kind) : m_kind(kind), m_form(kLinkWindowName, kind.table, kind.table) {}

qint64 imLinkSQL::Insert(qint64 idFrom, qint64 idTo)
{
    if (idFrom < 1 || idTo < 1)
        return 0;
    // To the caller, a lookup that has failed looks like a pair without a link.
    if (GetLinkID(idFrom, idTo) > 0)
        throw InvalidArgumentException("These records are already linked.");
    m_form.forgetRow();
    return m_form.insert({{m_kind.firstColumn, idFrom}, {m_kind.secondColumn, idTo}});
}

void imLinkSQL::Delete(qint64 linkID) const
{
    const QString condition = "ID = " + QString::number(linkID);
    const QString statement = "DELETE FROM " + imDB::prefix() + m_kind.table + " WHERE " + condition;
    bool rowRefused = false;
    try {
        Transaction transaction(imDB::connection());
        // The files are found through the row, so they go first.
        records::deleteAttachments(m_kind.table, condition, "[imLinkSQL.Delete_FilesRows]");
        records::logStatement("[imLinkSQL.DeleteRows] Modul : " + m_kind.table, statement);
        try {
            imDB::imDatabase->ExecuteChecked(statement);
        } catch (const DatabaseException& error) {
            rowRefused = true;
            im::logError("[imLinkSQL.DeleteRows] ERROR in Modul : " + m_kind.table + ", SQL : " + statement);
            im::logError("[imLinkSQL.DeleteRows] ERROR : " + error.Message);
            throw;
        }
        transaction.commit();
    } catch (const DatabaseException& error) {
        if (!rowRefused)
            im::logError("imLinkSQL.Delete " + error.Message);
        throw;
    }
}

QString imLinkSQL::pairCondition(qint64 idFrom, qint64 idTo, bool untold) const
{
    const auto pair = [&](qint64 from, qint64 to) {
        const QString first = m_kind.firstColumn + "=" + QString::number(from);
        const QString second = m_kind.secondColumn + "=" + QString::number(to);
        // A record can hold a great many links, and without statistics an engine may walk the index of either column.
        // The one of the record with fewer links is walked; the unary plus keeps the other column's index out of it
        // and changes nothing else, since both columns hold integers.
        if (walksFirstColumn(from, to, untold))
            return first + " AND +" + second;
        return "+" + first + " AND " + second;
    };
    if (!m_kind.isWithinOneModule())
        return " WHERE " + pair(idFrom, idTo);
    return " WHERE (" + pair(idFrom, idTo) + ") OR (" + pair(idTo, idFrom) + ")";
}

bool imLinkSQL::walksFirstColumn(qint64 idFrom, qint64 idTo, bool untold) const
{
    const QString table = imDB::prefix() + m_kind.table;
    const auto linksUpTo = [&](const QString& column, qint64 id, qint64 limit) {
        return "(SELECT count(1) FROM (SELECT 1 FROM " + table + " WHERE " + column + "=" + QString::number(id) +
               " LIMIT " + QString::number(limit) + ") n)";
    };
    // Each count reads its index alone and stops at the limit, so this costs about as much as the side with fewer
    // links, whichever that is.
    for (qint64 limit = 1000;; limit *= 16) {
        const QString query = "SELECT " + linksUpTo(m_kind.firstColumn, idFrom, limit) + ", " +
                              linksUpTo(m_kind.secondColumn, idTo, limit);
        if (!untold)
            im::logEvent([&] { return "[imLinkSQL.GetLinkID]  SQL : " + query; });
        const auto rows = imDB::imDatabase->SelectChecked(query);
        const qint64 first = rows->ColumnAt(0).IntegerValue();
        const qint64 second = rows->ColumnAt(1).IntegerValue();
        if (first < limit || second < limit)
            return first <= second;
    }
}

qint64 imLinkSQL::GetLinkID(qint64 idFrom, qint64 idTo, bool untold) const
{
    if (idFrom < 1 || idTo < 1)
        return 0;
    const QString query =
        "SELECT id FROM " + imDB::prefix() + m_kind.table + pairCondition(idFrom, idTo, untold) + " ORDER BY id";
    if (!untold)
        im::logEvent([&] { return "[imLinkSQL.GetLinkID]  SQL : " + query; });
    const auto rows = imDB::imDatabase->SelectChecked(query);
    return rows->AfterLastRow() ? 0 : rows->ColumnAt(0).IntegerValue();
}

qint64 imLinkSQL::load(qint64 idFrom, qint64 idTo)
{
    m_form.forgetRow();
    const qint64 id = GetLinkID(idFrom, idTo);
    if (id == 0)
        return 0;
    const QString statement = m_form.selectStatement(id);
    im::logEvent([&] { return "[imLinkSQL.SelectDetailRows]  SQL : " + statement; });
    const auto row = imDB::imDatabase->SelectChecked(statement);
    if (row->AfterLastRow())
        return 0;
    // A screen whose fields cannot be read shows no link.
    return m_form.load(*row) ? id : 0;
}
