#include "windows/records/module_sql.h"
#include "windows/records/record_links.h"

#include "controls/screens/field.h"
#include "core/db/backend.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/kept_layout_reads.h"
#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "core/util/logging.h"
#include "model/records/record_files.h"
#include "model/records/record_statements.h"
#include "platform/base/formats/numbers.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Keeps a statement well below what any engine takes.
constexpr qsizetype kIdsPerStatement = 5000;
// A part of a long deletion takes some 20 ms a thousand records on a plain file and 70 on an encrypted one, between
// which the window answers.
constexpr qsizetype kIdsDeletedPerPart = 1000;
// A record's links go in parts of so many where it has more, some 50 ms each on a plain file, where a million in one
// statement took the window's thread five seconds.
constexpr qint64 kLinksDeletedPerPart = 10000;

bool isListed(const RecordField& field)
{
    return !field.DBFieldName.isEmpty() && !field.isStandardColumn() && !text::same(field.DBFieldName, "Linkbox");
}

// A field whose column is left out (imSQL::leaveColumnsOut) reads as an empty value under its name.
QString captionedColumns(const std::vector<RecordField>& fields, const QStringList& leftOut)
{
    QString columns;
    for (const RecordField& field : fields) {
        if (!isListed(field))
            continue;
        const bool left = leftOut.contains(field.DBFieldName, Qt::CaseInsensitive);
        columns += left ? QString("NULL") : records::sqlName(field.DBFieldName);
        if (!field.Caption.isEmpty())
            columns += " As " + sql::quote(field.Caption);
        else if (left)
            columns += " As " + records::sqlName(field.DBFieldName);
        columns += u',';
    }
    return columns +
           "DateCreated As 'Created', DateUpdated As 'Updated', LastEditedBy As 'Editor', Linkbox As 'Linkbox' ";
}

QStringList onlyIds(QStringList ids)
{
    ids.removeIf([](const QString& id) { return !text::isDigits(id) || number::toInteger(id) < 1; });
    return ids;
}

// The ids of one statement, from `first` on.
QString idList(std::span<const qint64> ids, size_t first)
{
    QString list;
    for (const qint64 id : ids.subspan(first, std::min(ids.size() - first, size_t(kIdsPerStatement))))
        list += QString::number(id) + u',';
    list.chop(1);
    return list;
}

// The ids among these texts, as numbers.
std::vector<qint64> numbersOf(const QStringList& ids)
{
    std::vector<qint64> numbers;
    numbers.reserve(size_t(ids.size()));
    for (const QString& id : onlyIds(ids))
        numbers.push_back(number::toInteger(id));
    return numbers;
}

// Those of the ids from `first` on, at most `count`, as the statements take them.
QStringList textsOf(const std::vector<qint64>& ids, qsizetype first, qsizetype count)
{
    QStringList texts;
    const auto end = std::min(first + count, qsizetype(ids.size()));
    texts.reserve(std::max<qsizetype>(end - first, 0));
    for (auto index = first; index < end; ++index)
        texts << QString::number(ids[size_t(index)]);
    return texts;
}

// The columns that fields of the module's screen, made under the names `columns`, store now: a field keeps the screen
// name it was made with when its column is renamed. Each column itself while a field stores it, or when no field of
// that name is found. The screen's fields are read once for all of them.
QStringList readCurrentColumns(const ModuleInfo& info, const QStringList& columns)
{
    QStringList renamed(columns.size());
    imDB::imTempTables->ForEachRow(
        "SELECT ScreenFieldName, DBFieldName FROM screen_fields WHERE Modul = ? AND WindowName = ?",
        {info.word, kMainWindowName}, [&](const RowSet& row) {
            const QString stored = row.StringAt(1);
            const QString madeAs = row.StringAt(0).section(u'_', 2);
            for (qsizetype at = 0; at < columns.size(); ++at) {
                if (text::same(stored, columns[at]))
                    renamed[at] = columns[at];
                else if (renamed[at].isEmpty() && !stored.isEmpty() && text::same(madeAs, columns[at]))
                    renamed[at] = stored;
            }
        });
    for (qsizetype at = 0; at < columns.size(); ++at)
        renamed[at] = renamed[at].isEmpty() ? columns[at] : records::sqlName(renamed[at]);
    return renamed;
}

// Read where the session's copy of the layout changed since; the columns as they are where it cannot be read.
QStringList currentColumns(const ModuleInfo& info, const QStringList& columns)
{
    static imDB::KeptLayoutReads<std::pair<QString, QStringList>, QStringList> kept;
    try {
        return kept.get({info.word, columns}, [&] { return readCurrentColumns(info, columns); });
    } catch (const DatabaseException&) {
        return columns;
    }
}

} // namespace

imSQL::imSQL(imModul module) : m_info(moduleInfo(module)), m_form(kMainWindowName, m_info.word, m_info.table) {}

QString imSQL::table() const
{
    return imDB::prefix() + m_info.table;
}

QString imSQL::folderTable() const
{
    return imDB::prefix() + "key_" + m_info.code;
}

imSQL::ListOrder imSQL::listOrder() const
{
    switch (m_info.module) {
    case imModul::address: {
        const QStringList stored = {"LastName", "FirstName"};
        const QStringList current = currentColumns(m_info, stored);
        QString clause = imDB::imDatabase->AddressOrder();
        for (qsizetype at = 0; at < stored.size(); ++at)
            if (current[at] != stored[at])
                clause.replace(QRegularExpression("\\b" + stored[at] + "\\b"), current[at]);
        return {clause, current};
    }
    case imModul::event: {
        const QStringList current = currentColumns(m_info, {"Title"});
        return {" ORDER BY " + imDB::imDatabase->OrderedTexts("events", current), current};
    }
    case imModul::info: return {" ORDER BY DateUpdated DESC, LastEditedBy", {}};
    default: return {};
    }
}

// In ORDER BY a caption wins over a column of the same name, unless that is qualified.
QString imSQL::sortClauseBesideCaptions(QString clause, const std::vector<RecordField>& fields,
                                        const QString& tableName)
{
    static const QStringList sortColumns{"LastName", "FirstName", "Title", "DateUpdated", "LastEditedBy", "id"};
    for (const QString& column : sortColumns) {
        const auto takesItsName = [&](const RecordField& field) {
            return isListed(field) && text::same(field.Caption, column) && !text::same(field.DBFieldName, column);
        };
        if (std::ranges::any_of(fields, takesItsName))
            clause.replace(" " + column, " " + tableName + "." + column);
    }
    return clause;
}

ListQuery imSQL::listWhere(const std::vector<RecordField>& fields, const QString& condition,
                           const std::optional<QString>& namedCondition) const
{
    const QString from = "FROM " + table() + (condition.isEmpty() ? QString() : " WHERE " + condition) + " ";
    // Asked once: it reads the layout and the file's indexes.
    const auto [order, textOrder] = listOrder();
    ListQuery query{"SELECT id," + captionedColumns(fields, m_columnsLeftOut) + from +
                        sortClauseBesideCaptions(order, fields, table()),
                    from + order, order, textOrder};
    const QString named = namedCondition.value_or(condition);
    if (!condition.contains(u'?') && !named.contains(u'?'))
        query.namedRowsSource = "FROM " + table() + " WHERE " + sql::inIdList("id") +
                                (named.isEmpty() ? QString() : " AND (" + named + ")") + " " + order;
    return query;
}

QString imSQL::withColumnsLeftOut(const QString& statement, const QStringList& before) const
{
    const auto fields = records::retrieveFields(records::FieldList::statement, m_info.word);
    if (!fields)
        return statement;
    const QString built = captionedColumns(*fields, before);
    const qsizetype at = statement.indexOf(built);
    if (at < 0)
        return statement;
    return QString(statement).replace(at, built.size(), captionedColumns(*fields, m_columnsLeftOut));
}

std::optional<ListQuery> imSQL::DoSQL_SelectList_ID(const QString& ids) const
{
    if (!records::isIdList(ids))
        return std::nullopt;
    const auto fields = records::retrieveFields(records::FieldList::statement, m_info.word);
    if (!fields)
        return std::nullopt;
    return listWhere(*fields, "id IN (" + ids + ")");
}

std::optional<ListQuery> imSQL::DoSQL_SelectList_IDs(const QByteArray& ids) const
{
    const auto fields = records::retrieveFields(records::FieldList::statement, m_info.word);
    if (!fields)
        return std::nullopt;
    // The engine gathers the ids into a set of its own before it gives the first row, whatever the order; its reader
    // puts them in ascending order first, in which that is many times sooner. The rows and their order are the
    // statement's either way.
    const QString named = sql::inIdListInAnyOrder("id");
    ListQuery query = listWhere(*fields, named);
    query.values = {ids};
    // Even in ascending order, a set of a million ids takes the engine 0.45 s, where a walk of an index in the list's
    // order that asks each record whether its id is among them gives a first page in a millisecond, and a scan and a
    // sort for a LIMIT no later than the set. Where the ids are few, or a small part of the table, the set is made
    // sooner than such a walk may reach the first of their records: for 22,000 of a million whose records come last in
    // the order, 0.12 s against 0.37.
    const qsizetype count = ids.size() / qsizetype(sizeof(qint64));
    constexpr qsizetype kIdsWalkedFrom = 20'000;
    constexpr qsizetype kTablePartWalked = 8;
    if (count >= kIdsWalkedFrom &&
        count * kTablePartWalked >= imDB::connection().SelectValue("SELECT max(id) FROM " + table()).IntegerValue())
        query.firstRowsSource = listWhere(*fields, sql::rowInIdList("id")).source;
    // Their first rows in order may lie anywhere in the table.
    query.searches = true;
    query.forScripts = [statement = query.statement, named, ids] {
        QString list;
        list.reserve(ids.size());
        for (qsizetype place = 0; place + qsizetype(sizeof(qint64)) <= ids.size(); place += sizeof(qint64)) {
            qint64 id = 0;
            std::memcpy(&id, ids.constData() + place, sizeof id);
            // 0 names no record; one below zero, as a script's own INSERT may give, does.
            if (id != 0)
                list += QString::number(id) + u',';
        }
        list.chop(1);
        return QString(statement).replace(named, "id IN (" + (list.isEmpty() ? QString("0") : list) + ")");
    };
    return query;
}

std::optional<ListQuery> imSQL::DoSQL_SelectList_Keyword(const QString& folderIds) const
{
    if (!records::isIdList(folderIds))
        return std::nullopt;
    const auto fields = records::retrieveFields(records::FieldList::statement, m_info.word);
    if (!fields)
        return std::nullopt;
    const QString record = m_info.code + "_id";
    const QString inFolders = "key_id IN (" + folderIds + ")";
    const auto [order, textOrder] = listOrder();
    return ListQuery{
        "SELECT DISTINCT t.id AS id, " + captionedColumns(*fields, m_columnsLeftOut) + "FROM " + table() + " AS t ," +
            folderTable() + " AS k WHERE k." + record + "=t.id AND k." + inFolders +
            sortClauseBesideCaptions(order, *fields, "t"),
        "FROM " + table() + " WHERE id IN (SELECT " + record + " FROM " + folderTable() + " WHERE " + inFolders + ")" +
            order,
        order,
        textOrder,
    };
}

std::optional<ListQuery> imSQL::DoSQL_SelectList_Searchbox(const QString& preparedSearch) const
{
    if (preparedSearch.isEmpty())
        return std::nullopt;
    const auto fields = records::retrieveFields(records::FieldList::statement, m_info.word);
    if (!fields)
        return std::nullopt;
    auto searched = records::retrieveFields(records::FieldList::search, m_info.word);
    if (!searched)
        return std::nullopt;
    // A search field whose column the table lacks is not looked into: the others find what they hold.
    records::leaveOutSearchFields(*searched, m_columnsLeftOut, "[imSQL.SelectListRows_Searchbox]");
    // The records of a first page named by their ids are each asked whether they hold the text, without the search
    // index: the engine would match the index's every record first, as long as the search itself takes.
    ListQuery query = listWhere(*fields, records::searchCondition(m_info.table, *searched, preparedSearch),
                                records::searchCondition(QString(), *searched, preparedSearch));
    // Every record's first rows the index gives at once.
    query.searches = !records::takesEveryRecord(preparedSearch);
    return query;
}

Ref<RowSet> imSQL::SelectDetailRows(const QString& id) const
{
    // A file's record may have an id below 1, as a script's own INSERT can give it; a server's records have none.
    const bool belowOne = id.startsWith('-') && !imDB::imDatabase.as<IDBRecordWriter>();
    if (!text::isDigits(belowOne ? id.mid(1) : id))
        return {};
    const auto statement = m_form.detailStatement(number::toInteger(id));
    if (!statement)
        return {};
    records::logStatement("[imSQL.SelectDetailRows]" + m_info.word, *statement);
    return imDB::imDatabase->SelectChecked(*statement);
}

QString imSQL::blankStatement() const
{
    return "INSERT INTO " + table() + " (LastEditedBy) VALUES (" +
           imDB::imDatabase->EditLiteral(imDB::imDBProps->UserName, "text", false) + ")";
}

qint64 imSQL::InsertBlank(const QString& statement) const
{
    records::logStatement("[imUI_ToSQL.DoInsertBlankRecordRows]" + m_info.word, statement);
    Transaction transaction(imDB::connection());
    imDB::imDatabase->ExecuteChecked(statement);
    const qint64 id = imDB::imDatabase->LastInsertID(table());
    transaction.commit();
    return id;
}

// The folder assignments go by the table's trigger.
void imSQL::deleteRows(const QString& ids, QString& statement, bool withLinks) const
{
    const QString among = " IN (" + ids + ")";
    const auto deleteWhere = [&](const QString& table, const QString& column) {
        statement = "DELETE FROM " + imDB::prefix() + table + " WHERE " + column + among;
        records::logStatement("[imSQL.DeleteRows] " + m_info.word, statement);
        imDB::imDatabase->ExecuteChecked(statement);
    };
    records::deleteAttachments(m_info.table, "id" + among, "[imSQL.Delete_FilesRows]");
    deleteWhere(m_info.table, "id");
    if (withLinks)
        for (const LinkSide& side : linkSides())
            deleteWhere(side.table, side.column);
}

std::vector<imSQL::LinkSide> imSQL::linkSides() const
{
    std::vector<LinkSide> sides;
    for (const LinkKind& kind : linkKinds()) {
        if (kind.first == m_info.module)
            sides.push_back({kind.table, kind.firstColumn});
        if (kind.second == m_info.module)
            sides.push_back({kind.table, kind.secondColumn});
    }
    return sides;
}

qint64 imSQL::countLinks(const QString& ids, const LinkSide& side, qint64 atMost) const
{
    const QString limit = atMost < 0 ? QString() : " LIMIT " + QString::number(atMost);
    const auto rows =
        imDB::imDatabase->SelectChecked("SELECT COUNT(*) FROM (SELECT 1 FROM " + imDB::prefix() + side.table +
                                        " WHERE " + side.column + " IN (" + ids + ")" + limit + ") AS found");
    return rows->ColumnAt(0).IntegerValue();
}

// The ids of the links are taken from a table of their own, which a server wants before it deletes from the table
// that it reads.
qint64 imSQL::deleteLinks(const QString& ids, const LinkSide& side, qint64 count) const
{
    const QString table = imDB::prefix() + side.table;
    const QString statement = "DELETE FROM " + table + " WHERE id IN (SELECT id FROM (SELECT id FROM " + table +
                              " WHERE " + side.column + " IN (" + ids + ") LIMIT " + QString::number(count) +
                              ") AS part)";
    records::logStatement("[imSQL.DeleteRows] " + m_info.word, statement);
    try {
        imDB::imDatabase->ExecuteChecked(statement);
    } catch (const DatabaseException& error) {
        im::logError("[imSQL.DeleteRows] ERROR: " + error.Message + ", " + m_info.word +
                     ", SQL: " + records::shortenedStatement(statement));
        throw;
    }
    return imDB::connection().ChangedRowCount();
}

bool imSQL::tryDeleting(const QStringList& ids, Deletion& result, bool withLinks) const
{
    // The one that failed, if a statement of the rows did; the files' own statements log themselves.
    QString statement;
    try {
        Transaction step(imDB::connection());
        deleteRows(ids.join(u','), statement, withLinks);
        statement.clear();
        step.commit();
        result.deleted += ids.size();
        result.deletedIds << ids;
        return true;
    } catch (const DatabaseException& error) {
        im::logError("[imSQL.DeleteRows] ERROR: " + error.Message + ", " + m_info.word +
                     (statement.isEmpty() ? QString() : ", SQL: " + records::shortenedStatement(statement)));
        // Some failures end the whole transaction, and then nothing may go on outside it.
        if (!imDB::connection().InTransaction())
            throw;
        if (ids.size() == 1 && result.error.isEmpty())
            result.error = error.Message;
        return false;
    }
}

imSQL::Deleting::Deleting(const imSQL& sql, std::vector<qint64> ids)
    : m_sql(sql), m_ids(std::move(ids)), m_asksForLinks(!imDB::imGlobalPrefs->AllowDeleteRecord)
{
    std::erase_if(m_ids, [](qint64 id) { return id < 1; });
    m_total = idCount();
    // A few records may have a million links between them, as a new info added to a million addresses has: they are
    // deleted in parts too. Records that keep their links delete none.
    if (m_asksForLinks || m_total == 0 || m_total > kIdsPerStatement)
        return;
    try {
        const QString ids = idList(m_ids, 0);
        qint64 found = 0;
        for (const LinkSide& side : sql.linkSides()) {
            found += sql.countLinks(ids, side, kLinksDeletedPerPart + 1 - found);
            if (found > kLinksDeletedPerPart) {
                m_linksInParts = true;
                return;
            }
        }
    } catch (const DatabaseException&) {
        // The deletion itself meets it and reports it.
    }
}

qsizetype imSQL::Deleting::recordsPerPart()
{
    return kIdsPerStatement;
}

qsizetype imSQL::Deleting::recordsDeletedAtOnce()
{
    return kIdsDeletedPerPart;
}

int imSQL::Deleting::partCount() const
{
    const auto parts = [](qsizetype ids, qsizetype perPart) { return int((ids + perPart - 1) / perPart); };
    return (m_asksForLinks ? parts(m_total, kIdsPerStatement) : 0) +
           parts(m_total - m_result.refused, kIdsDeletedPerPart) + parts(m_links, kLinksDeletedPerPart);
}

bool imSQL::Deleting::deletedLinksOf(const QString& ids)
{
    const auto sides = m_sql.linkSides();
    if (!m_linksOfPart)
        m_linksOfPart.emplace(imDB::connection());
    qint64 left = kLinksDeletedPerPart;
    for (; m_side < sides.size(); ++m_side) {
        left -= m_sql.deleteLinks(ids, sides[m_side], left);
        if (left > 0)
            continue;
        // The batch has more links than a part deletes: the window's bar counts their parts, where they were not
        // counted before the first.
        if (!m_linksInParts && !std::exchange(m_batchLinksCounted, true)) {
            m_links += kLinksDeletedPerPart;
            for (size_t side = m_side; side < sides.size(); ++side)
                m_links += m_sql.countLinks(ids, sides[side], -1);
        }
        return true;
    }
    m_side = 0;
    m_batchLinksCounted = false;
    return false;
}

void imSQL::Deleting::fail(const DatabaseException& error)
{
    im::logError("imSQL.Delete " + error.Message);
    m_failure = error.Message;
}

bool imSQL::Deleting::next()
{
    if (!m_failure.isEmpty() || m_finished)
        return false;
    try {
        // The transaction begins with the first part: it waits for every reader of the file to read to its end, such as
        // that of a long list still filling, and a part may run beside the window's events.
        if (!m_transaction)
            m_transaction.emplace(imDB::connection());
        // Ascending and each once. A statement then changes rows that lie together in the table, where the ids of a
        // long selection in the order of its rows would have each statement change pages all over it, each page many
        // times.
        if (!std::exchange(m_inOrder, true)) {
            std::ranges::sort(m_ids);
            m_ids.erase(std::ranges::unique(m_ids).begin(), m_ids.end());
            m_total = idCount();
            if (m_linksInParts) {
                const QString ids = idList(m_ids, 0);
                for (const LinkSide& side : m_sql.linkSides())
                    m_links += m_sql.countLinks(ids, side, -1);
                ++m_partsDone;
                return true;
            }
        }
        // Every record is asked before any is deleted, so that a link between two of them keeps both.
        if (m_asksForLinks && m_asked < idCount()) {
            m_linked.unite(imLink::imRecordsWithLinks(m_sql.m_info.module, textsOf(m_ids, m_asked, kIdsPerStatement)));
            m_asked += kIdsPerStatement;
            if (m_asked >= idCount())
                m_result.refused = qint64(std::erase_if(m_ids, [&](qint64 id) { return m_linked.contains(id); }));
            ++m_partsDone;
            return true;
        }
        if (m_next >= idCount())
            return false;
        const QStringList batch = textsOf(m_ids, m_next, kIdsDeletedPerPart);
        ++m_partsDone;
        // The links go before their records, as many as a part deletes at a time, so that a Cancel waits for no more
        // than those, whatever the number of links of the batch's records.
        const bool linksFirst = !m_asksForLinks;
        if (linksFirst && deletedLinksOf(batch.join(u',')))
            return true;
        m_next += batch.size();
        const bool whole = m_sql.tryDeleting(batch, m_result, !linksFirst);
        // The records whose links went before them are deleted, or have them back to be deleted one by one.
        if (m_linksOfPart) {
            if (whole)
                m_linksOfPart->commit();
            m_linksOfPart.reset();
        }
        if (!whole && batch.size() > 1) {
            for (const QString& id : batch)
                m_sql.tryDeleting({id}, m_result);
        }
        return m_next < idCount();
    } catch (const DatabaseException& error) {
        m_linksOfPart.reset();
        fail(error);
        return false;
    }
}

imSQL::Deletion imSQL::Deleting::finish(bool keep)
{
    try {
        if (m_failure.isEmpty() && m_transaction && keep)
            m_transaction->commit();
    } catch (const DatabaseException& error) {
        fail(error);
    }
    m_linksOfPart.reset();
    m_transaction.reset();
    m_finished = true;
    if (!m_failure.isEmpty() || !keep) {
        m_result.deleted = 0;
        m_result.deletedIds.clear();
    }
    // After a cancel or a failure every record stays, and none was kept back for its links: the failure alone is told.
    if (!keep || !m_failure.isEmpty())
        m_result.refused = 0;
    if (!m_failure.isEmpty())
        m_result.error = m_failure;
    return m_result;
}

imSQL::Deletion imSQL::Delete(const QStringList& ids) const
{
    Deleting deleting(*this, numbersOf(ids));
    while (deleting.next()) {
    }
    return deleting.finish(true);
}

bool imSQL::FolderAddTo(const QString& folderId, const QString& recordId) const
{
    if (onlyIds({folderId, recordId}).size() != 2)
        return false;
    const QString statement =
        "INSERT INTO " + folderTable() + " (" + m_info.code + "_id, key_id) VALUES (" + recordId + "," + folderId + ")";
    try {
        Transaction transaction(imDB::connection());
        imDB::imDatabase->ExecuteChecked(statement);
        transaction.commit();
        return true;
    } catch (const DatabaseException& error) {
        records::logFailedStatement("[imSQL.FolderAddTo]", m_info.word, error.Message, statement);
        return false;
    }
}

void imSQL::FolderDeleteFrom(const QString& folderId, std::span<const qint64> recordIds) const
{
    QString statement;
    try {
        Transaction transaction(imDB::connection());
        for (size_t first = 0; first < recordIds.size(); first += size_t(kIdsPerStatement)) {
            statement = "DELETE FROM " + folderTable() + " WHERE " + m_info.code + "_id IN (" +
                        idList(recordIds, first) + ") AND key_id = ?";
            imDB::imDatabase->ExecuteChecked(statement, {number::toInteger(folderId)});
        }
        transaction.commit();
    } catch (const DatabaseException& error) {
        records::logFailedStatement("[imSQL.FolderDeleteFrom]", m_info.word, error.Message,
                                    QString(statement).replace("?", QString::number(number::toInteger(folderId))));
        throw;
    }
}

QHash<qint64, QSet<qint64>> imSQL::FoldersOf(const QStringList& recordIds) const
{
    const QStringList ids = onlyIds(recordIds);
    QHash<qint64, QSet<qint64>> held;
    for (qsizetype first = 0; first < ids.size(); first += kIdsPerStatement) {
        const auto rows = imDB::imDatabase->SelectChecked("SELECT " + m_info.code + "_id, key_id FROM " +
                                                          folderTable() + " WHERE " + m_info.code + "_id IN (" +
                                                          ids.mid(first, kIdsPerStatement).join(u',') + ")");
        for (const RowSet& row : *rows)
            held[row.ColumnAt(0).IntegerValue()].insert(row.ColumnAt(1).IntegerValue());
    }
    return held;
}

// Through the index of folder and record: the folder's other records, which may be many more, are not read. In the
// order of the ids, each statement looks them up in pages that lie together: in the order of a list they lie all over
// the index, and take twice as long.
std::vector<qint64> imSQL::FiledIn(const QString& folderId, std::span<const qint64> recordIds) const
{
    std::vector<qint64> filed;
    for (size_t first = 0; first < recordIds.size(); first += size_t(kIdsPerStatement)) {
        const auto rows = imDB::imDatabase->SelectChecked("SELECT " + m_info.code + "_id FROM " + folderTable() +
                                                              " WHERE key_id = ? AND " + m_info.code + "_id IN (" +
                                                              idList(recordIds, first) + ")",
                                                          {number::toInteger(folderId)});
        for (const RowSet& row : *rows)
            filed.push_back(row.ColumnAt(0).IntegerValue());
    }
    // A record that the folder holds twice, as a table without the unique index of record and folder can, counts once:
    // counted twice, it made the filing's question leave out a record that the folder did not hold.
    std::ranges::sort(filed);
    filed.erase(std::ranges::unique(filed).begin(), filed.end());
    return filed;
}

QString imSQL::LinkTextOf(qint64 recordId) const
{
    const auto rows = imDB::imDatabase->SelectChecked("SELECT Linkbox FROM " + table() + " WHERE id = ?", {recordId});
    return rows->RowCount() > 0 ? rows->StringAt(0).trimmed() : QString();
}

// The folders' assignments are read through the index of folder and record, so that the count takes as many steps as
// the folders hold records, not as the table has rows, and the records are looked up in the order of their ids, page
// after page, whatever the order in which they were filed. A record counts once, whatever folders of the list hold it,
// and only if it exists: one folder's records come in order, which DISTINCT follows without sorting them, and those of
// several are taken once each by IN, which sorts them.
qint64 imSQL::CountKeywordRecords(const QString& folderIds) const
{
    const QString query = CountKeywordRecordsStatement(folderIds);
    if (query.isEmpty())
        return -1;
    return imDB::imDatabase->SelectChecked(query)->ColumnAt(0).IntegerValue();
}

QString imSQL::CountKeywordRecordsStatement(const QString& folderIds) const
{
    if (!records::isIdList(folderIds))
        return {};
    const QString record = "k." + m_info.code + "_id";
    return folderIds.contains(u',') ? "SELECT COUNT(*) FROM " + table() + " AS t WHERE t.id IN (SELECT " + record +
                                          " FROM " + folderTable() + " AS k WHERE k.key_id IN (" + folderIds + "))"
                                    : "SELECT COUNT(DISTINCT " + record + ") FROM " + folderTable() + " AS k, " +
                                          table() + " AS t WHERE k.key_id = " + folderIds + " AND t.id = " + record;
}
