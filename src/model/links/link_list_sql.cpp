#include "model/links/link_list_sql.h"

#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "model/records/record_fields.h"
#include "model/records/record_statements.h"

Ref<RowSet> imLinkListSQL::SelectListRows_Searchbox(const QString& pattern) const
{
    if (pattern.isEmpty())
        return {};
    const auto fields = records::retrieveFields(records::FieldList::linkSearch, m_module.word);
    if (!fields)
        return {};
    imDBInterface& database = *imDB::imDatabase;
    const QString condition = records::searchCondition(*fields, database.PrepareSearch(pattern));
    const QString statement = "SELECT id,Linkbox FROM " + imDB::prefix() + m_module.table +
                              (condition.isEmpty() ? QString() : " WHERE " + condition) + database.LinkOrder();
    records::logStatement("[imLinkListSQL.SelectListRows_Searchbox] Modul: " + m_module.word, statement);
    return database.SelectChecked(statement);
}
