// The indexes in the order of the user's language: the columns of their keys and the triggers that mark a row as
// waiting for them, their making and dropping, and the terms by which a list reads in that order; and the columns of
// the program's keys kept out of the user's fields and the rows of the user's statements.
#include "core/db/schema/schema.h"
#include "core/db/schema/schema_index_parts.h"
#include "core/texts/texts.h"
#include "platform/base/language_order.h"
#include "platform/sql/quoting.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>

namespace imDB {
namespace {

// The lists of addresses and of events come in the order of the user's language, which an index in that order serves
// from its first rows. Its name ends in a mark of the order's locale and rules: an index that another locale or version
// built is in an order that this one does not know, and is made anew. Making one over a long table sorts every row (3
// s at a million addresses), which would hold the login: there it is made behind the window once the table's list has
// rested (Schema::orderedIndexesToMake), and the list reads in that order without it meanwhile. One of another order is
// dropped at the login all the same, since the engine would walk it as if it were in the order of now.
//
// The index names no collation or function of ours, so that every engine can check the file, write its rows and copy
// it: it holds plain columns beside the ordered ones, each with the language's sort key of its column's text
// (language_key, which only the program's connections have). The file's triggers mark a row whose text another program
// inserts or changes as waiting for its keys (the first key NULL), and the program's connection, whose own triggers
// key such a row at once, keys those that wait before it reads in that order. The index is made only once every row
// has its keys in its order, in the same transaction.
struct OrderedIndex {
    const char* modul;
    QString table;
    QStringList columns;
};

const OrderedIndex kOrderedIndexes[] = {
    {"address", "addresses", {"LastName", "FirstName"}},
    {"event", "events", {"Title"}},
};

QString orderedIndexStem(const OrderedIndex& index)
{
    return "idx_" + index.table + "_in_order_";
}

constexpr char kOrderKeyPrefix[] = "order_";

QString keyColumn(const QString& column)
{
    return kOrderKeyPrefix + column;
}

QStringList keyColumns(const OrderedIndex& index)
{
    QStringList columns;
    for (const QString& column : index.columns)
        columns << keyColumn(column);
    return columns;
}

// Whether the row waits for its keys.
QString waitsForKeys(const OrderedIndex& index)
{
    return sql::identifier(keyColumn(index.columns[0])) + " IS NULL";
}

// The SET terms that key a row from its columns with the connection's `function`, `row` naming it as in "new.".
QString keying(const OrderedIndex& index, const QString& function, const QString& row = {})
{
    QStringList terms;
    for (const QString& column : index.columns)
        terms << sql::identifier(keyColumn(column)) + " = " + function + "(" + row + sql::identifier(column) + ")";
    return terms.join(", ");
}

QString orderTrigger(const OrderedIndex& index, const QString& event)
{
    return "trg_" + index.table + "_order_" + event;
}

const OrderedIndex* orderedIndexOf(const QString& table)
{
    const auto found = std::ranges::find_if(kOrderedIndexes,
                                            [&](const OrderedIndex& index) { return text::same(index.table, table); });
    return found == std::end(kOrderedIndexes) ? nullptr : &*found;
}

// A table whose largest id is this large or larger is a long one, as a module list takes it.
constexpr qint64 kLongTableIds = 20'000;

// The form of the ordered indexes, in their mark beside the order's: those of the first form, which held every row
// without a condition, and those of the second, which held the columns under the program's collation, are made anew in
// this one, over the columns of their keys.
constexpr char kOrderedIndexForm[] = "3";

QString orderMark()
{
    const QByteArray identity = (text::LanguageOrder::user().identity() + u'\n' + kOrderedIndexForm).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex().left(kMarkLength));
}

} // namespace

bool isOrderKeyColumn(const QString& name)
{
    return name.startsWith(kOrderKeyPrefix, Qt::CaseInsensitive);
}

QString orderKeyFieldProblem(const RowSet& row)
{
    const QString column = row.Column("DBFieldName").StringValue().trimmed();
    if (text::same(row.Column("ControlType").StringValue().trimmed(), "caption") || !isOrderKeyColumn(column))
        return {};
    return imStrings::imDBUIOrderKeyColumn()
        .replace("{field}", row.Column("ScreenFieldName").StringValue())
        .replace("{column}", column)
        .replace("{reason}", imStrings::imDBUIOrderKeyNames());
}

namespace {

bool isOrderKeyOf(const ColumnSource& source, const QString& prefix)
{
    return isOrderKeyColumn(source.column) && std::ranges::any_of(recordTables(), [&](const RecordTable& table) {
               return text::same(source.table, prefix + table.name);
           });
}

// Whether the statement names the column, as a word of its own, quoted or not.
bool namesColumn(const QString& statement, const QString& column)
{
    const QRegularExpression word(R"((?<![\w$]))" + QRegularExpression::escape(column) + R"((?![\w$]))",
                                  QRegularExpression::CaseInsensitiveOption);
    return statement.contains(word);
}

} // namespace

Ref<RowSet> usersColumnsOf(const Ref<RowSet>& rows, const QString& statement, const QString& prefix)
{
    const std::vector<ColumnSource>& sources = rows->ColumnSources();
    if (qsizetype(sources.size()) != rows->ColumnCount())
        return rows;
    std::vector<int> kept;
    QStringList names;
    std::vector<ColumnSource> keptSources;
    for (int column = 0; column < rows->ColumnCount(); ++column) {
        const ColumnSource& source = sources[size_t(column)];
        if (isOrderKeyOf(source, prefix) && !namesColumn(statement, source.column))
            continue;
        kept.push_back(column);
        names << rows->ColumnNames()[column];
        keptSources.push_back(source);
    }
    if (qsizetype(kept.size()) == rows->ColumnCount())
        return rows;
    auto users = makeRef<RowSet>(names);
    users->setColumnSources(std::move(keptSources));
    for (const RowSet& row : *rows)
        users->appendRowOf(row, kept);
    users->MoveToFirstRow();
    return users;
}

std::vector<Schema::ObjectStatement> Schema::orderedIndexChanges(const RecordTable& table,
                                                                 const std::vector<FieldColumn>& fields,
                                                                 const TextSet& existing, bool makesLong) const
{
    const QString function = database().LanguageKeyFunction();
    if (function.isEmpty())
        return {};
    std::vector<ObjectStatement> statements;
    const QString mark = orderMark();
    const QString listFailed = QString(kIndexStep) + " : " + kListFailed;
    for (const OrderedIndex& index : kOrderedIndexes) {
        if (!text::same(index.modul, table.modul))
            continue;
        const QString stem = fullName(orderedIndexStem(index));
        const QString wanted = stem + mark;
        const auto isOther = [&](const QString& name) {
            return isStemAndMark(name, stem) && !text::same(name, wanted);
        };
        if (std::ranges::any_of(existing, isOther)) {
            for (const Index& other : indexesOf(index.table, kIndexStep, listFailed)) {
                if (isOther(other.name) && isOrderedIndex(other, index.table))
                    statements.push_back({kIndexStep, failed(kDropFailed, other.name), dropStatement(other)});
            }
        }
        // The layout names the table's columns; a column that it renamed or left out gets no index.
        TextSet columns;
        for (const FieldColumn& field : fields) {
            if (field.isOwnColumn())
                columns.insert(field.name);
        }
        const bool hasColumns =
            std::ranges::all_of(index.columns, [&](const QString& column) { return columns.contains(column); });
        if (!hasColumns)
            continue;
        const QString quotedTable = quotedName(index.table);
        const TextSet stored = columnsOf(index.table);
        for (const QString& key : keyColumns(index)) {
            if (!stored.contains(key))
                statements.push_back({kIndexStep, failed(kCreateFailed, orderedIndexStem(index) + mark),
                                      "ALTER TABLE " + quotedTable + " ADD COLUMN " + sql::identifier(key) + " BLOB"});
        }
        const TextSet triggers = catalogueNames("trigger", kIndexStep, listFailed);
        QStringList waiting;
        for (const QString& key : keyColumns(index))
            waiting << sql::identifier(key) + " = NULL";
        const QString markWaiting = " FOR EACH ROW BEGIN UPDATE " + quotedTable + " SET " + waiting.join(", ") +
                                    " WHERE rowid = new.rowid; END";
        QStringList changed;
        for (const QString& column : index.columns)
            changed << "old." + sql::identifier(column) + " IS NOT new." + sql::identifier(column);
        const std::pair<QString, QString> markers[] = {
            {fullName(orderTrigger(index, "insert")), "INSERT ON " + quotedTable + markWaiting},
            {fullName(orderTrigger(index, "update")), "UPDATE OF " + quotedList(index.columns) + " ON " + quotedTable +
                                                          " FOR EACH ROW WHEN " + changed.join(" OR ") +
                                                          markWaiting.sliced(QString(" FOR EACH ROW").size())},
        };
        for (const auto& [name, event] : markers) {
            if (!triggers.contains(name))
                statements.push_back({kIndexStep, failed(kCreateFailed, name),
                                      "CREATE TRIGGER IF NOT EXISTS " + sql::identifier(name) + " AFTER " + event});
        }
        const auto isLong = [&] {
            const auto largest = runStep(kIndexStep, listFailed, "SELECT max(id) FROM " + quotedTable);
            return largest->ColumnAt(0).IntegerValue() >= kLongTableIds;
        };
        if (existing.contains(wanted)) {
            // The rows that another program wrote since get their keys, where they are few or behind the window.
            const auto waitingRows =
                runStep(kIndexStep, listFailed,
                        QString("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE %2 LIMIT %3)")
                            .arg(quotedTable, waitsForKeys(index), QString::number(kLongTableIds)));
            const qint64 count = waitingRows->ColumnAt(0).IntegerValue();
            if (count > 0 && (makesLong || count < kLongTableIds))
                statements.push_back(
                    {kIndexStep, failed(kCreateFailed, orderedIndexStem(index) + mark),
                     "UPDATE " + quotedTable + " SET " + keying(index, function) + " WHERE " + waitsForKeys(index),
                     true});
            continue;
        }
        if (!makesLong && isLong())
            continue;
        // Every row is keyed anew, as the keys of another order are of no use in this one.
        statements.push_back({kIndexStep, failed(kCreateFailed, orderedIndexStem(index) + mark),
                              "UPDATE " + quotedTable + " SET " + keying(index, function), true});
        statements.push_back({kIndexStep, failed(kCreateFailed, orderedIndexStem(index) + mark),
                              "CREATE INDEX IF NOT EXISTS " + sql::identifier(wanted) + " ON " + quotedTable + " (" +
                                  quotedList(keyColumns(index)) + ")"});
    }
    return statements;
}

bool Schema::isOrderedIndex(const Index& index, const QString& table) const
{
    const OrderedIndex* ordered = orderedIndexOf(table);
    if (!ordered || !isStemAndMark(index.name, fullName(orderedIndexStem(*ordered))))
        return false;
    const QStringList keys = keyColumns(*ordered);
    const bool overKeys =
        index.columns.size() == keys.size() &&
        std::ranges::equal(index.columns, keys, [](const QString& a, const QString& b) { return text::same(a, b); });
    return overKeys || ordersAsTheProgram(index.statement, database());
}

bool Schema::isOrderTrigger(const QString& name, const QString& table) const
{
    for (const QString event : {"insert", "update"}) {
        if (text::same(name, fullName(keptTrigger(table, event))))
            return true;
    }
    const OrderedIndex* ordered = orderedIndexOf(table);
    return ordered && (text::same(name, fullName(orderTrigger(*ordered, "insert"))) ||
                       text::same(name, fullName(orderTrigger(*ordered, "update"))));
}

bool Schema::holdsFormerOrderedIndexes() const
{
    if (database().LanguageKeyFunction().isEmpty())
        return false;
    const QString listFailed = QString(kIndexStep) + " : " + kListFailed;
    const TextSet existing = catalogueNames("index", kIndexStep, listFailed);
    for (const RecordTable& table : recordTables()) {
        const OrderedIndex* ordered = orderedIndexOf(table.name);
        const auto isOwn = [&](const QString& name) {
            return isStemAndMark(name, fullName(keptIndexStem(table.name))) ||
                   (ordered && isStemAndMark(name, fullName(orderedIndexStem(*ordered))));
        };
        if (std::ranges::none_of(existing, isOwn))
            continue;
        for (const Index& index : indexesOf(table.name, kIndexStep, listFailed)) {
            if (isOwn(index.name) && ordersAsTheProgram(index.statement, database()))
                return true;
        }
    }
    return false;
}

QStringList Schema::keyedOrder(const QString& table, const QStringList& columns) const
{
    const OrderedIndex* index = orderedIndexOf(table);
    const QString function = database().LanguageKeyFunction();
    if (!index || function.isEmpty() || columns.isEmpty() || columns.size() > index->columns.size() ||
        !std::ranges::equal(columns, index->columns.first(columns.size()),
                            [](const QString& a, const QString& b) { return text::same(a, b); }))
        return {};
    const QString listFailed = QString(kIndexStep) + " : " + kListFailed;
    const QString wanted = fullName(orderedIndexStem(*index)) + orderMark();
    const QString madeQuery = "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE";
    const qint64 made = fromCatalogue(madeQuery, {wanted}, [&] {
                            return runStep(kIndexStep, listFailed, madeQuery, {wanted})->ColumnAt(0).IntegerValue();
                        }).toLongLong();
    if (made == 0)
        return {};
    const QString quotedTable = quotedName(index->table);
    const auto waiting = runStep(kIndexStep, listFailed,
                                 QString("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE %2 LIMIT %3)")
                                     .arg(quotedTable, waitsForKeys(*index), QString::number(kFewWaitingRows + 1)));
    const qint64 count = waiting->ColumnAt(0).IntegerValue();
    if (count > kFewWaitingRows)
        return {};
    if (count > 0)
        runObject({kIndexStep, failed(kCreateFailed, orderedIndexStem(*index)),
                   "UPDATE " + quotedTable + " SET " + keying(*index, function) + " WHERE " + waitsForKeys(*index),
                   true});
    QStringList terms;
    for (const QString& key : keyColumns(*index).first(columns.size()))
        terms << sql::identifier(key);
    return terms;
}

namespace {

// Whether the ORDER BY term is that of the key column, in either direction.
bool namesKey(const QString& term, const QString& keyColumn)
{
    const QString key = sql::identifier(keyColumn);
    return term == key || term.startsWith(key + u' ');
}

} // namespace

QString Schema::collatedTerm(const QString& term, const Database& database, const QString& keptTerm)
{
    const QString collation = database.LanguageCollation();
    if (collation.isEmpty())
        return term;
    const QString kept = sql::identifier(kKeptKeyColumn);
    if (!keptTerm.isEmpty() && namesKey(term, kKeptKeyColumn))
        return "coalesce(" + kept + ", " + keptKeyOf(keptTerm, database) + ")" + term.sliced(kept.size());
    for (const OrderedIndex& index : kOrderedIndexes) {
        for (const QString& column : index.columns) {
            const QString key = sql::identifier(keyColumn(column));
            if (term == key || term.startsWith(key + u' '))
                // The ordered columns' names are plain words, written as the collation's terms always were.
                return column + " COLLATE " + collation + term.sliced(key.size());
        }
    }
    return term;
}

QString Schema::waitingForKeyOf(const QString& term)
{
    if (namesKey(term, kKeptKeyColumn))
        return keptKeyWaits();
    for (const OrderedIndex& index : kOrderedIndexes)
        for (const QString& column : index.columns)
            if (namesKey(term, keyColumn(column)))
                return waitsForKeys(index);
    return {};
}

void Schema::keyOwnWrites() const
{
    const QString function = database().LanguageKeyFunction();
    if (function.isEmpty())
        return;
    // The file's triggers that mark rows as waiting come with the columns of the keys, and go with them in a rebuild.
    const TextSet triggers = catalogueNames("trigger", kIndexStep, QString(kIndexStep) + " : " + kListFailed);
    for (const OrderedIndex& index : kOrderedIndexes) {
        const QStringList keys = keyColumns(index);
        if (!triggers.contains(fullName(orderTrigger(index, "update"))))
            continue;
        // The file's triggers mark the row as waiting, after the connection's own have run: this one keys it once it
        // is so marked.
        // One made before a rebuild went with the table to its backup.
        const QString name = sql::identifier(fullName(index.table + "_order_keys"));
        const QString first = sql::identifier(keys[0]);
        const auto made = runStep(kIndexStep, failed(kCreateFailed, name),
                                  "SELECT count(*) FROM sqlite_temp_master WHERE type = 'trigger' AND name = ? AND "
                                  "tbl_name = ? COLLATE NOCASE",
                                  {fullName(index.table + "_order_keys"), fullName(index.table)});
        if (made->ColumnAt(0).IntegerValue() > 0)
            continue;
        runObject({kIndexStep, failed(kCreateFailed, name), "DROP TRIGGER IF EXISTS temp." + name});
        runObject({kIndexStep, failed(kCreateFailed, name),
                   "CREATE TEMP TRIGGER " + name + " AFTER UPDATE OF " + first + " ON main." + quotedName(index.table) +
                       " FOR EACH ROW WHEN new." + first + " IS NULL BEGIN UPDATE " + quotedName(index.table) +
                       " SET " + keying(index, function, "new.") + " WHERE rowid = new.rowid; END"});
    }
}

QStringList Schema::orderedIndexesToMake(const QString& table) const
{
    const auto recordTable =
        std::ranges::find_if(recordTables(), [&](const RecordTable& each) { return text::same(each.name, table); });
    const auto ordersTable = [&](const OrderedIndex& index) { return text::same(index.table, table); };
    if (recordTable == recordTables().end() || std::ranges::none_of(kOrderedIndexes, ordersTable))
        return {};
    const TextSet existing = catalogueNames("index", kIndexStep, QString(kIndexStep) + " : " + kListFailed);
    QStringList statements;
    for (const ObjectStatement& statement : orderedIndexChanges(*recordTable, fieldsOf(*recordTable), existing, true))
        statements << statement.sql;
    return statements;
}

} // namespace imDB
