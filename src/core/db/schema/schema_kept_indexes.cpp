// The index of a long list's kept sort that no other index gives: its column of keys and the triggers that mark a row
// as waiting for its key, its name and mark, its making and dropping, and the term by which the list walks it.
#include "core/db/schema/schema.h"
#include "core/db/schema/schema_index_parts.h"
#include "platform/base/language_order.h"
#include "platform/sql/quoting.h"

#include <QCryptographicHash>
#include <QLocale>

#include <algorithm>

namespace imDB {

// A long list whose kept sort no other index gives has one index in that order, made when the list needs it: its one
// term is the engine's order of the sorted column as the list sorts it (its functions and collation). Its name ends in
// a mark of that term and of what they depend on, the user's language and numbers and the rules' version, so that an
// index that other rules built is never walked as if it were in this order.
// Rules 2: the index holds its rows under the condition of the ordered indexes. Rules 3: it holds a plain column of the
// term's keys (keptKeyOf), which every engine can index, as the ordered indexes do; the file's triggers mark a row that
// another program writes as waiting for its key (NULL), and the program's connection keys it before it reads in that
// order, and its own writes as it writes them, while the index is of the list's kept sort.
constexpr char kKeptOrderRules[] = "3";

QString keptIndexStem(const QString& table)
{
    return "idx_" + table + "_kept_";
}

namespace {

QString keptMark(const QString& term)
{
    const QLocale numbers;
    const QString rules = QStringList{term,
                                      text::LanguageOrder::user().identity(),
                                      numbers.name(),
                                      numbers.decimalPoint(),
                                      numbers.groupSeparator(),
                                      numbers.negativeSign(),
                                      kKeptOrderRules}
                              .join(u'\n');
    return QString::fromLatin1(
        QCryptographicHash::hash(rules.toUtf8(), QCryptographicHash::Sha1).toHex().left(kMarkLength));
}

} // namespace

QString keptKeyOf(const QString& term, const Database& database)
{
    const std::pair<QString, QString> collations[] = {
        {database.LanguageCollation(), database.LanguageKeyFunction()},
        {database.ListCollation(), database.ListKeyFunction()},
    };
    for (const auto& [collation, function] : collations) {
        const QString ending = " COLLATE " + collation;
        if (!collation.isEmpty() && !function.isEmpty() && term.endsWith(ending, Qt::CaseInsensitive))
            return function + "(" + term.chopped(ending.size()).trimmed() + ")";
    }
    return term;
}

QString keptKeyWaits()
{
    return sql::identifier(kKeptKeyColumn) + " IS NULL";
}

namespace {

// Whether the index holds the keys of a kept sort rather than its term.
bool holdsKeptKeys(const Schema::Index& index)
{
    return index.columns.size() == 1 && text::same(index.columns[0], kKeptKeyColumn);
}

} // namespace

QString keptTrigger(const QString& table, const QString& event)
{
    return "trg_" + table + "_kept_" + event;
}

namespace {

// The connection's own trigger that keys the rows it writes in a kept sort: its name marks the term.
QString keptKeysTrigger(const QString& table)
{
    return table + "_kept_keys_";
}

} // namespace

QString Schema::keptIndexName(const QString& table, const QString& term) const
{
    return fullName(keptIndexStem(table) + keptMark(term));
}

bool Schema::isKeptIndex(const Index& index, const QString& table) const
{
    return isStemAndMark(index.name, fullName(keptIndexStem(table))) &&
           (holdsKeptKeys(index) || ordersAsTheProgram(index.statement, database()));
}

QStringList Schema::keptIndexStatements(const QString& table, const QString& term) const
{
    const QString quotedTable = quotedName(table);
    const QString key = sql::identifier(kKeptKeyColumn);
    QStringList statements;
    const TextSet columns = columnsOf(table);
    if (!columns.contains(kKeptKeyColumn))
        statements << "ALTER TABLE " + quotedTable + " ADD COLUMN " + key;
    // The columns that the table's own triggers write, the stamps and the keys, change no row's place.
    QStringList data;
    for (const QString& column : columns) {
        if (!text::same(column, "id") && !text::same(column, "DateUpdated") && !text::same(column, "DateCreated") &&
            !isOrderKeyColumn(column))
            data << column;
    }
    std::ranges::sort(data);
    const QString markWaiting = " BEGIN UPDATE " + quotedTable + " SET " + key + " = NULL WHERE rowid = new.rowid; END";
    // A change of any column of a record may change the column of the sort, which may be any of them. A new row is
    // marked even without a key, so that the program's connection, whose trigger keys a row that is so marked, keys
    // its own.
    statements << "CREATE TRIGGER IF NOT EXISTS " + sql::identifier(fullName(keptTrigger(table, "insert"))) +
                      " AFTER INSERT ON " + quotedTable + " FOR EACH ROW" + markWaiting;
    statements << "CREATE TRIGGER IF NOT EXISTS " + sql::identifier(fullName(keptTrigger(table, "update"))) +
                      " AFTER UPDATE OF " + quotedList(data) + " ON " + quotedTable + " FOR EACH ROW WHEN new." + key +
                      " IS NOT NULL" + markWaiting;
    statements << "UPDATE " + quotedTable + " SET " + key + " = " + keptKeyOf(term, database());
    statements << "CREATE INDEX IF NOT EXISTS " + sql::identifier(keptIndexName(table, term)) + " ON " + quotedTable +
                      " (" + key + ")";
    return statements;
}

QString Schema::keyedKeptOrder(const QString& table, const QString& term) const
{
    if (term.isEmpty() || database().LanguageKeyFunction().isEmpty())
        return {};
    const QString listFailed = QString(kIndexStep) + " : " + kListFailed;
    const QString name = keptIndexName(table, term);
    const QString own = fullName(keptKeysTrigger(table));
    const QString ownTrigger = own + keptMark(term);
    const QString madeQuery = "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE";
    const bool made = fromCatalogue(madeQuery, {name}, [&] {
                          return runStep(kIndexStep, listFailed, madeQuery, {name})->ColumnAt(0).IntegerValue();
                      }).toLongLong() > 0;
    // The connection's trigger of another term would key the rows that it writes in an order that is not the list's.
    QStringList owned;
    const auto triggers = runStep(kIndexStep, listFailed,
                                  "SELECT name FROM sqlite_temp_master WHERE type = 'trigger' AND name LIKE ? "
                                  "ESCAPE '\\'",
                                  {QString(own).replace(u'_', "\\_") + "%"});
    for (const RowSet& row : *triggers)
        owned << row.StringAt(0);
    for (const QString& trigger : owned) {
        if (!made || !text::same(trigger, ownTrigger))
            runObject(
                {kIndexStep, failed(kDropFailed, trigger), "DROP TRIGGER IF EXISTS temp." + sql::identifier(trigger)});
    }
    if (!made)
        return {};
    const QString quotedTable = quotedName(table);
    const QString key = sql::identifier(kKeptKeyColumn);
    const QString keying = "UPDATE " + quotedTable + " SET " + key + " = " + keptKeyOf(term, database());
    runObject({kIndexStep, failed(kCreateFailed, ownTrigger),
               "CREATE TEMP TRIGGER IF NOT EXISTS " + sql::identifier(ownTrigger) + " AFTER UPDATE OF " + key +
                   " ON main." + quotedTable + " FOR EACH ROW WHEN new." + key + " IS NULL BEGIN " + keying +
                   " WHERE rowid = new.rowid; END"});
    const qint64 waiting = runStep(kIndexStep, listFailed,
                                   QString("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE %2 LIMIT %3)")
                                       .arg(quotedTable, keptKeyWaits(), QString::number(kFewWaitingRows + 1)))
                               ->ColumnAt(0)
                               .IntegerValue();
    if (waiting > kFewWaitingRows)
        return {};
    if (waiting > 0)
        runObject({kIndexStep, failed(kCreateFailed, name), keying + " WHERE " + keptKeyWaits(), true});
    return key;
}

QStringList Schema::keptIndexChanges(const QString& table, const QString& term, bool needed) const
{
    const QString wanted = term.isEmpty() ? QString() : keptIndexName(table, term);
    bool taken = false;
    QStringList statements;
    for (const Index& index : indexesOf(table, kIndexStep, QString(kIndexStep) + " : " + kListFailed)) {
        // Another index that has the name already, which is not the program's, leaves the list without one.
        if (text::same(index.name, wanted))
            taken = true;
        else if (isKeptIndex(index, table))
            statements << dropStatement(index);
    }
    if (needed && !taken && !wanted.isEmpty())
        statements << keptIndexStatements(table, term);
    else if (needed && taken && !wanted.isEmpty()) {
        // The rows that another program wrote since, too many to be keyed before a read.
        statements << "UPDATE " + quotedName(table) + " SET " + sql::identifier(kKeptKeyColumn) + " = " +
                          keptKeyOf(term, database()) + " WHERE " + keptKeyWaits();
    }
    return statements;
}

std::vector<Schema::ObjectStatement> Schema::staleKeptIndexes(const RecordTable& table, const TextSet& existing) const
{
    const QString stem = fullName(keptIndexStem(table.name));
    if (std::ranges::none_of(existing, [&](const QString& name) { return isStemAndMark(name, stem); }))
        return {};
    std::vector<ObjectStatement> statements;
    for (const Index& index : indexesOf(table.name, kIndexStep, QString(kIndexStep) + " : " + kListFailed)) {
        // One of keys leaves no term to check its name by: the list walks it only where its name is that of the
        // list's term under the rules of now, and replaces it when it needs another.
        if (!isKeptIndex(index, table.name) || holdsKeptKeys(index))
            continue;
        const QString term = termsOf(index.statement);
        if (term.isEmpty() || !text::same(index.name, keptIndexName(table.name, term)))
            statements.push_back({kIndexStep, failed(kDropFailed, index.name), dropStatement(index)});
    }
    return statements;
}

} // namespace imDB
