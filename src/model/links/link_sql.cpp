#include "model/links/link_sql.h"

#include "controls/screens/field.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "model/records/record_files.h"
#include "model/records/record_statements.h"
#include "platform/sql/transaction.h"

imLinkSQL::imLinkSQL(const LinkKind& kind) : m_kind(kind), m_form(kLinkWindowName, kind.table, kind.table) {}

qint64 imLinkSQL::Insert(qint64 idFrom, qint64 idTo)
{
    if (idFrom < 1 || idTo < 1)
        throw DatabaseException("Invalid record identifier.");
    // To the caller, a lookup that has failed looks like a pair without a link.
    if (GetLinkID(idFrom, idTo) > 0)
        throw InvalidArgumentException("These records are already linked.");
    m_form.forgetRow();
    return m_form.insert({{m_kind.firstColumn, idFrom}, {m_kind.secondColumn, idTo}});
}

void imLinkSQL::Delete(qint64 linkID) const
{
    const QString condition = "id = " + QString::number(linkID);
    const QString statement = "DELETE FROM " + imDB::prefix() + m_kind.table + " WHERE " + condition;
    records::logStatement("[imLinkSQL.DeleteRows] Modul : " + m_kind.table, statement);

    Transaction transaction(imDB::connection());
    records::deleteAttachments(m_kind.table, condition, "[imLinkSQL.Delete_FilesRows]");
    imDB::imDatabase->ExecuteChecked(statement);
    transaction.commit();
}

qint64 imLinkSQL::GetLinkID(qint64 idFrom, qint64 idTo) const
{
    const QString pair = QString("(%1 = ? AND %2 = ?)").arg(m_kind.firstColumn, m_kind.secondColumn);
    QString query = "SELECT min(id) FROM " + imDB::prefix() + m_kind.table + " WHERE " + pair;
    QVariantList values{idFrom, idTo};
    if (m_kind.isWithinOneModule()) {
        query += " OR " + pair;
        values << idTo << idFrom;
    }
    return imDB::imDatabase->SelectChecked(query, values)->ColumnAt(0).IntegerValue();
}

qint64 imLinkSQL::load(qint64 idFrom, qint64 idTo)
{
    m_form.forgetRow();
    const qint64 id = GetLinkID(idFrom, idTo);
    if (id == 0)
        return 0;
    const auto row = imDB::imDatabase->SelectChecked(m_form.selectStatement(id));
    if (row->AfterLastRow())
        return 0;
    m_form.load(*row);
    return id;
}
