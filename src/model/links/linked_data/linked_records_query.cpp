#include "model/links/linked_data/linked_records_query.h"

#include "core/db/backend.h"
#include "core/db/session/field_translations.h"
#include "core/db/session/kept_layout_reads.h"
#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "model/links/record_ids.h"
#include "model/records/record_fields.h"
#include "platform/base/text.h"
#include "platform/sql/database.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_database.h"

namespace {

const QString kChosenColumns =
    QStringLiteral("SELECT * FROM listcolumns WHERE LinkTableName = ? AND ListBoxName = ? AND DB_GUID = ? "
                   "ORDER BY ColIndex");

// The linked lists read their chosen columns at every change of the selection; the fields' texts and names in the
// session's copy of the layout are kept while it stays as it was read (imDB::KeptLayoutReads).
QString textsOfField(const QString& guid)
{
    static imDB::KeptLayoutReads<QString, QString> kept;
    return kept.get(guid, [&] { return imDB::imJSONRetrieve(guid); });
}

// As the row stores it, with the caption stored in it.
LinkedListColumn storedColumn(const RowSet& row)
{
    const auto text = [&](const char* name) { return row.Column(name).StringValue(); };
    return {text("GUID"),        text("DBTableName"), text("TableAlias"), text("IsLink"),
            text("DBFieldName"), text("DBFieldType"), text("Caption")};
}

// The field's caption in the layout, or the stored one where the layout has none.
QString captionOf(const LinkedListColumn& stored)
{
    const QString caption = imDB::imJSONValue(textsOfField(stored.GUID), "Caption", stored.Caption);
    return caption.isEmpty() ? " " : caption;
}

// A layout save drops the column of a deleted field and renames that of a renamed one, but leaves the personal settings
// as they are, here and on every other computer. A column without a GUID, as older settings may hold, stays as stored.
bool followsItsField(LinkedListColumn& column)
{
    if (column.GUID.isEmpty() || !imDB::imTempTables)
        return true;
    // Its name and type, where a field of a name has the GUID.
    using NameAndType = std::optional<std::pair<QString, QString>>;
    static imDB::KeptLayoutReads<QString, NameAndType> kept;
    const NameAndType field = kept.get(column.GUID, [&]() -> NameAndType {
        const auto found = imDB::imTempTables->SelectSQL(
            "SELECT DBFieldName, DBFieldType FROM screen_fields WHERE GUID = ? AND TRIM(DBFieldName) <> ''",
            {column.GUID});
        if (found->AfterLastRow())
            return std::nullopt;
        return std::pair{found->StringAt(0), found->StringAt(1)};
    });
    if (!field)
        return false;
    column.DBFieldName = field->first;
    column.DBFieldType = field->second;
    return true;
}

} // namespace

std::vector<LinkedListColumn> linkedListColumns(const LinkKind& kind, const QString& listName)
{
    // As the personal settings store them, read again once they have been written: each change of the selection reads
    // them. Their captions and fields follow the layout, as it stands at each asking.
    using StoredColumns = std::vector<LinkedListColumn>;
    static imDB::KeptUntilWritten<QVariantList, StoredColumns> kept;
    const QVariantList key{kind.table, listName, imDB::imGlobalPrefs->DB_GUID};
    const StoredColumns stored = kept.get(*imDB::SUPRT->SupportDB, key, [&] {
        StoredColumns read;
        const auto rows = imDB::SUPRT->SupportDB->SelectSQL(kChosenColumns, key);
        for (const RowSet& row : *rows)
            read.push_back(storedColumn(row));
        return read;
    });
    std::vector<LinkedListColumn> columns;
    for (LinkedListColumn column : stored) {
        column.Caption = captionOf(column);
        if (followsItsField(column))
            columns.push_back(std::move(column));
    }
    return columns;
}

std::vector<LinkedListColumn> chosenLinkedListColumns(const LinkKind& kind, const QString& listName)
{
    try {
        return linkedListColumns(kind, listName);
    } catch (const DatabaseException& error) {
        im::imMessageBox(arbStrings::Couldnt_retrieve_listco() + im::nl2() + error.Message + im::nl1() +
                         "SQL: " + kChosenColumns);
    }
    return {};
}

LinkedRecordsQuery::LinkedRecordsQuery(const LinkKind& kind, imModul given, const QString& ids, bool idsAsValue)
    : m_kind(kind), m_given(moduleInfo(given)), m_listed(moduleInfo(given == kind.first ? kind.second : kind.first)),
      m_givenAlias(aliasOf(m_given, "1")), m_listedAlias(aliasOf(m_listed, "2")), m_ids(ids),
      m_idsValue(idsAsValue && imDB::connection().TakesIdLists() ? recordIds::listValue(ids) : QByteArray())
{
    if (given == kind.first)
        m_directions.push_back({kind.firstColumn, kind.secondColumn});
    if (given == kind.second)
        m_directions.push_back({kind.secondColumn, kind.firstColumn});
}

QVariantList LinkedRecordsQuery::values() const
{
    return m_idsValue.isEmpty() ? QVariantList() : QVariantList{m_idsValue};
}

void LinkedRecordsQuery::appendHoldsOneOf(QString& statement, const QString& column) const
{
    if (m_idsValue.isEmpty())
        recordIds::appendSqlCondition(statement, column, m_ids);
    else
        statement += sql::inIdList(column);
}

QString LinkedRecordsQuery::aliasOf(const ModuleInfo& module, const QString& suffix) const
{
    return m_kind.isWithinOneModule() ? module.code + suffix : module.code;
}

QString LinkedRecordsQuery::expressionOf(const LinkedListColumn& column) const
{
    QString alias = column.TableAlias;
    if (m_kind.isWithinOneModule() && text::isOneOf(column.IsLink, {"From", "To"}))
        alias = text::same(column.IsLink, "From") ? m_givenAlias : m_listedAlias;
    return records::sqlName(alias) + "." + records::sqlName(column.DBFieldName);
}

QString LinkedRecordsQuery::tables(const Direction& direction) const
{
    const QString prefix = imDB::prefix();
    const auto join = [&](const ModuleInfo& module, const QString& alias, const QString& column) {
        return QString(" JOIN %1 %2 ON %2.id = lnk.%3").arg(prefix + module.table, alias, column);
    };
    return prefix + m_kind.table + " lnk" + join(m_given, m_givenAlias, direction.givenColumn) +
           join(m_listed, m_listedAlias, direction.listedColumn);
}

// Each statement is written into one text, which holds the list of a long selection's ids once for each direction.
QString LinkedRecordsQuery::select(const QString& items, const QString& filter, const QString& combiner) const
{
    QString statement;
    for (const Direction& direction : m_directions) {
        if (!statement.isEmpty())
            statement += combiner;
        statement += "SELECT " + items + " FROM " + tables(direction) + " WHERE ";
        appendHoldsOneOf(statement, "lnk." + direction.givenColumn);
        statement += filter;
    }
    return statement;
}

void LinkedRecordsQuery::appendGivesOneOf(QString& statement, const QString& table) const
{
    for (const Direction& direction : m_directions) {
        if (&direction != &m_directions.front())
            statement += u" OR ";
        appendHoldsOneOf(statement, table.isEmpty() ? direction.givenColumn : table + "." + direction.givenColumn);
    }
}

QString LinkedRecordsQuery::anyLink() const
{
    QString statement = "SELECT 1 FROM " + imDB::prefix() + m_kind.table + " WHERE ";
    appendGivesOneOf(statement, {});
    statement += u" LIMIT 1";
    return statement;
}

// Each given record is asked whether it has a link, which one look into the link table's index answers: an event with
// half a million registrations is one row, where reading its links would read them all.
QString LinkedRecordsQuery::linkedGiven() const
{
    const QString& given = m_givenAlias;
    QString statement = givenInTable(given + ".id") + " AND (";
    for (const Direction& direction : m_directions) {
        if (&direction != &m_directions.front())
            statement += u" OR ";
        statement += "EXISTS (SELECT 1 FROM " + imDB::prefix() + m_kind.table + " lnk WHERE lnk." +
                     direction.givenColumn + " = " + given + ".id)";
    }
    statement += u')';
    return statement;
}

QString LinkedRecordsQuery::givenInTable(const QString& items) const
{
    const QString& given = m_givenAlias;
    QString statement = "SELECT " + items + " FROM " + imDB::prefix() + m_given.table + " " + given + " WHERE ";
    appendHoldsOneOf(statement, given + ".id");
    return statement;
}

QString LinkedRecordsQuery::linkingGiven() const
{
    QString statement;
    for (const Direction& direction : m_directions) {
        if (!statement.isEmpty())
            statement += u" UNION ";
        statement += "SELECT " + direction.givenColumn + " FROM " + imDB::prefix() + m_kind.table + " WHERE ";
        appendHoldsOneOf(statement, direction.givenColumn);
    }
    return statement;
}

QString LinkedRecordsQuery::linksUpTo(int limit) const
{
    QString statement = "SELECT count(1) FROM (SELECT 1 FROM " + imDB::prefix() + m_kind.table + " WHERE ";
    appendGivesOneOf(statement, {});
    statement += QString(" LIMIT %1) n").arg(limit);
    return statement;
}

QString LinkedRecordsQuery::linkCount() const
{
    QString statement = "SELECT count(1) numrec FROM " + tables(m_directions.front()) + " WHERE (";
    appendGivesOneOf(statement, "lnk");
    statement += u')';
    return statement;
}

QString LinkedRecordsQuery::listRows(const std::vector<LinkedListColumn>& columns, const QString& search) const
{
    return rows(columns, search, nullptr);
}

QString LinkedRecordsQuery::listRows(const std::vector<LinkedListColumn>& columns, const QString& search,
                                     const FirstOrder& first) const
{
    return rows(columns, search, &first);
}

QString LinkedRecordsQuery::rows(const std::vector<LinkedListColumn>& columns, const QString& search,
                                 const FirstOrder* first) const
{
    QStringList items{m_listedAlias + ".id ID_TO$", m_listedAlias + ".Linkbox LINKBOX$", "lnk.id ID_LINK$",
                      m_givenAlias + ".id ID_FROM$"};
    QStringList matches;
    for (const LinkedListColumn& column : columns) {
        items << expressionOf(column) + " " + sql::quote(column.Caption);
        matches << expressionOf(column) + " LIKE " + sql::quote("%" + search + "%");
    }
    // Within one module the statement is a compound one, whose order can only name the columns of its rows.
    QString order;
    if (first) {
        items << first->value + " FIRST$";
        order = "FIRST$" + (first->collation.isEmpty() ? QString() : " COLLATE " + first->collation) +
                (first->descending ? " DESC, " : ", ");
    }
    const QString filter = search.trimmed().isEmpty() ? QString() : " AND (" + matches.join(" OR ") + ")";
    QString statement = select(items.join(", "), filter, " UNION ALL ");
    // Rows of equal texts come in the order of their links and given records, so that every read of the statement
    // gives one order: a long list's first page read apart and the read of every row, or a read again after a write,
    // then agree in the places of the rows that they share.
    statement += " ORDER BY " + order + imDB::imDatabase->OrderedText("LINKBOX$") + ", ID_LINK$, ID_FROM$";
    return statement;
}

QString LinkedRecordsQuery::distinctRecords() const
{
    QString statement = select(QString("DISTINCT %1.id id, %1.Linkbox Linkbox").arg(m_listedAlias), {}, " UNION ");
    statement += u" ORDER BY 2";
    return statement;
}
