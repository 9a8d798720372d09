#include "model/links/link_list_sql.h"

#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "model/records/record_fields.h"
#include "model/records/record_statements.h"
#include "platform/base/language_order.h"
#include "platform/sql/database.h"
#include "platform/sql/row_pages.h"

namespace {

// The rows by their texts as the user's language sorts them, for a backend that gives them in its plain order, with
// a letter with an accent after Z.
class ByLinkboxText : public RowArrangement {
public:
    void add(const RowSet& row) override { m_keys.push_back(text::LanguageOrder::user().key(row.StringAt(1))); }
    int compare(qsizetype first, qsizetype second) const override
    {
        const QByteArray& a = m_keys[size_t(first)];
        const QByteArray& b = m_keys[size_t(second)];
        return a < b ? -1 : int(b < a);
    }

private:
    std::vector<QByteArray> m_keys;
};

} // namespace

QString imLinkListSQL::searchboxStatement(const QString& pattern, bool logged) const
{
    if (pattern.isEmpty())
        return {};
    auto fields = records::retrieveFields(records::FieldList::linkSearch, m_module.word);
    if (!fields)
        return {};
    // A search field whose column the table lacks is not looked into: the others find what they hold.
    if (!m_columnsLeftOut.isEmpty()) {
        if (const auto lacking = records::columnsLacking(m_module.table, m_columnsLeftOut))
            m_columnsLeftOut = *lacking;
        records::leaveOutSearchFields(*fields, m_columnsLeftOut, "[imLinkListSQL.SelectListRows_Searchbox]", logged);
    }
    imDBInterface& database = *imDB::imDatabase;
    const QString condition = records::searchCondition(m_module.table, *fields, database.PrepareSearch(pattern));
    const QString statement = "SELECT id,Linkbox FROM " + imDB::prefix() + m_module.table +
                              (condition.isEmpty() ? QString() : " WHERE " + condition) + database.LinkOrder();
    if (logged)
        records::logStatement("[imLinkListSQL.SelectListRows_Searchbox] Modul: " + m_module.word, statement);
    return statement;
}

Ref<RowSet> imLinkListSQL::SelectListRows_Searchbox(const QString& pattern) const
{
    const QString statement = searchboxStatement(pattern);
    return statement.isEmpty() ? Ref<RowSet>() : imDB::imDatabase->SelectChecked(statement);
}

bool imLinkListSQL::leftSearchIndexAside(const QString& pattern, const DatabaseException& error) const
{
    // The statement as it was built, since the index is still there to be asked.
    return records::searchIndexLeftAside(m_module.table, searchboxStatement(pattern, false), error,
                                         "[imLinkListSQL.SelectListRows_Searchbox]");
}

bool imLinkListSQL::leftMissingColumnsOut() const
{
    const auto fields = records::retrieveFields(records::FieldList::linkSearch, m_module.word);
    return fields && records::leaveOutColumnsLacking(m_module.table, *fields, m_columnsLeftOut);
}

bool imLinkListSQL::isLong() const
{
    // The largest id comes from the end of the table's key, without a count of its rows.
    constexpr qint64 kLongTable = 20'000;
    const auto largest = imDB::imDatabase->SelectChecked("SELECT max(id) FROM " + imDB::prefix() + m_module.table);
    return largest->ColumnAt(0).IntegerValue() >= kLongTable;
}

Ref<RowPages> imLinkListSQL::SelectListRows_SearchboxInBackground(const QString& pattern) const
{
    const QString statement = searchboxStatement(pattern);
    if (statement.isEmpty())
        return {};
    // A short table is read here, at once, so that the keys typed after the search find its hits in the list.
    const bool inBackground = isLong();
    Database& connection = imDB::connection();
    if (imDB::imDatabase->LeavesLanguageOrderToTheCaller()) {
        const auto byText = std::make_shared<ByLinkboxText>();
        return inBackground ? connection.SelectArrangedInBackground(statement, byText)
                            : connection.Database::SelectArrangedInBackground(statement, byText);
    }
    return inBackground ? connection.SelectInBackground(statement)
                        : RowPages::ofRows(imDB::imDatabase->SelectChecked(statement));
}
