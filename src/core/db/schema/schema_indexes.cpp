#include "core/db/schema/schema.h"
#include "core/modules.h"
#include "core/texts/texts.h"
#include "platform/base/language_order.h"
#include "platform/sql/quoting.h"
#include "platform/sql/transaction.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace imDB {
namespace {

constexpr char kCreateFailed[] = "Create Index failed: ";
constexpr char kDropFailed[] = "Drop Index failed: ";
constexpr char kListFailed[] = "Error retrieving list of indexes : ";
constexpr char kIndexStep[] = "DoCreateIndex";
constexpr char kFieldIndexStep[] = "DoCreateIndexOnMainTables";

struct StandardIndex {
    QString name;
    QString table;
    QStringList columns;
    bool isUnique = false;
};

std::vector<StandardIndex> standardIndexes()
{
    std::vector<StandardIndex> indexes = {
        {"idx_SCRIPTGUID", "scripts", {"GUID"}, true},
        {"idx_PROPERTYNAME", "customproperties", {"PropertyName"}, true},
        {"idx_FILESGUID", "files", {"GUID"}, true},
        {"idx_FILESNAME", "files", {"FileName"}},
    };
    for (const ModuleInfo& module : modules()) {
        const QString filed = "key_" + module.code;
        const QString record = module.code + "_id";
        const QString folders = "keyword_" + module.code;
        const QString code = module.code.toUpper();
        indexes.insert(indexes.end(), {
                                          {"idx_" + filed + "_" + record, filed, {record}},
                                          {"idx_" + filed + "_key_id", filed, {"key_id"}},
                                          // A folder's number reads its records' ids from this one, in their order.
                                          {"idx_" + filed + "_key_id_" + record, filed, {"key_id", record}},
                                          {"idx_" + filed + "_" + record + "_unique", filed, {record, "key_id"}, true},
                                          {"idx_KEYWORD" + code + "_id", folders, {"id"}},
                                          {"idx_KEYWORD" + code + "_parentid", folders, {"parent_id"}},
                                          {"idx_KEY" + code + "LANG", folders, {"lang_id", "id"}, true},
                                      });
    }
    return indexes;
}

QString fieldIndexName(const RecordTable& table, const QString& column)
{
    return "idx_" + table.name + "_" + column;
}

// What a failure begins with: the index's name (without the prefix, but as the catalogue gives it for a drop) and a
// line break.
QString failed(const char* what, const QString& name)
{
    return what + name + u'\n';
}

QString dropStatement(const Schema::Index& index)
{
    return "DROP INDEX " + sql::identifier(index.name);
}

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

QString quotedList(const QStringList& names, const QString& before = {}, const QString& after = {})
{
    QStringList quoted;
    for (const QString& name : names)
        quoted << before + sql::identifier(name) + after;
    return quoted.join(", ");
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
// So many rows that another program wrote are keyed before a read in the language's order, in tens of milliseconds;
// more wait for the upkeep behind the window, and the collation gives the order meanwhile.
constexpr qint64 kFewWaitingRows = 5'000;

// The marks of the ordered and the kept indexes: so many hexadecimal digits of a hash.
constexpr int kMarkLength = 8;

// The form of the ordered indexes, in their mark beside the order's: those of the first form, which held every row
// without a condition, and those of the second, which held the columns under the program's collation, are made anew in
// this one, over the columns of their keys.
constexpr char kOrderedIndexForm[] = "3";

QString orderMark()
{
    const QByteArray identity = (text::LanguageOrder::user().identity() + u'\n' + kOrderedIndexForm).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex().left(kMarkLength));
}

// Whether `name` is `stem` and then nothing but a mark, as the names of the ordered and the kept indexes are.
bool isStemAndMark(const QString& name, const QString& stem)
{
    if (!name.startsWith(stem, Qt::CaseInsensitive))
        return false;
    const QStringView mark = QStringView(name).sliced(stem.size());
    return mark.size() == kMarkLength && std::ranges::all_of(mark, [](QChar digit) {
               return digit.isDigit() || (digit.toLower() >= u'a' && digit.toLower() <= u'f');
           });
}

// The terms of an index's statement as the catalogue keeps it: what lies between the parenthesis after the table's
// name, which holds none, and the one that closes it, before a condition, where the index has one.
QString termsOf(const QString& statement)
{
    const qsizetype start = statement.indexOf(u'(', statement.indexOf(" ON ", 0, Qt::CaseInsensitive));
    if (start < 0)
        return {};
    int depth = 0;
    QChar quote;
    for (qsizetype at = start; at < statement.size(); ++at) {
        const QChar character = statement[at];
        if (!quote.isNull())
            quote = character == quote ? QChar() : quote;
        else if (character == u'"' || character == u'\'' || character == u'`' || character == u'[')
            quote = character == u'[' ? QChar(u']') : character;
        else if (character == u'(')
            ++depth;
        else if (character == u')' && --depth == 0)
            return statement.sliced(start + 1, at - start - 1).trimmed();
    }
    return {};
}

// The statement's text without its quoted names and texts.
QString withoutQuoted(const QString& text)
{
    QString rest;
    QChar quote;
    for (const QChar character : text) {
        if (!quote.isNull())
            quote = character == quote ? QChar() : quote;
        else if (character == u'"' || character == u'\'' || character == u'`' || character == u'[')
            quote = character == u'[' ? QChar(u']') : character;
        else
            rest += character;
    }
    return rest;
}

// Whether an index's terms order by the collations or functions that only the program's connections have
// (platform/sql/sqlite_functions.h), as those of the ordered and the kept indexes always do. Another program's engine
// cannot make such an index, so one that has such a name but none of them is somebody else's (a field's own index on
// a column called "kept_0badcafe", say, or one added by hand), and is left alone.
bool ordersAsTheProgram(const QString& statement, const Database& database)
{
    QStringList collations;
    for (const QString& collation : {database.LanguageCollation(), database.ListCollation()}) {
        if (!collation.isEmpty())
            collations << QRegularExpression::escape(collation);
    }
    if (collations.isEmpty())
        return false;
    static const QString functions = R"(\blist_(?:text|number|format|truth)\s*\()";
    const QRegularExpression own(R"(\bCOLLATE\s+(?:)" + collations.join(u'|') + R"()\b|)" + functions,
                                 QRegularExpression::CaseInsensitiveOption);
    return withoutQuoted(termsOf(statement)).contains(own);
}

// A long list whose kept sort no other index gives has one index in that order, made when the list needs it: its one
// term is the engine's order of the sorted column as the list sorts it (its functions and collation). Its name ends in
// a mark of that term and of what they depend on, the user's language and numbers and the rules' version, so that an
// index that other rules built is never walked as if it were in this order.
// Rules 2: the index holds its rows under the condition of the ordered indexes. Rules 3: it holds a plain column of the
// term's keys (keptKeyOf), which every engine can index, as the ordered indexes do; the file's triggers mark a row that
// another program writes as waiting for its key (NULL), and the program's connection keys it before it reads in that
// order, and its own writes as it writes them, while the index is of the list's kept sort.
constexpr char kKeptOrderRules[] = "3";
constexpr char kKeptKeyColumn[] = "order_kept";

QString keptIndexStem(const QString& table)
{
    return "idx_" + table + "_kept_";
}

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

// The expression of a kept sort's key, whose plain order is that of `term`: a text in one of the program's collations
// as the bytes of that collation's key function, a number as it is (list_number gives a number, or a blob of a text,
// which comes after every number).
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

// Whether the index holds the keys of a kept sort rather than its term.
bool holdsKeptKeys(const Schema::Index& index)
{
    return index.columns.size() == 1 && text::same(index.columns[0], kKeptKeyColumn);
}

QString keptTrigger(const QString& table, const QString& event)
{
    return "trg_" + table + "_kept_" + event;
}

// The connection's own trigger that keys the rows it writes in a kept sort: its name marks the term.
QString keptKeysTrigger(const QString& table)
{
    return table + "_kept_keys_";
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
    const bool made =
        runStep(kIndexStep, listFailed,
                "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE", {name})
            ->ColumnAt(0)
            .IntegerValue() > 0;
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

QString Schema::indexStatement(const QString& name, const QString& table, const QStringList& columns, bool unique) const
{
    QStringList quotedColumns;
    for (const QString& column : columns)
        quotedColumns << sql::identifier(column);
    return (unique ? "CREATE UNIQUE INDEX IF NOT EXISTS " : "CREATE INDEX IF NOT EXISTS ") + quotedName(name) + " ON " +
           quotedName(table) + " (" + quotedColumns.join(u',') + ")";
}

const QString& Schema::indexListQuery()
{
    static const QString query =
        "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL";
    return query;
}

std::vector<Schema::Index> Schema::indexesOf(const QString& table, const QString& step, const QString& failure) const
{
    const auto rows = runStep(step, failure, indexListQuery(), {fullName(table)});
    std::vector<Index> indexes;
    for (const RowSet& row : *rows) {
        Index index{.name = row.StringAt(0), .columns = {}, .statement = row.StringAt(1)};
        // The catalogue stores the first words of a statement in this one spelling.
        index.isUnique = index.statement.startsWith("CREATE UNIQUE");
        const auto columns = runStep(step, failure, "PRAGMA index_info(" + sql::identifier(index.name) + ")");
        for (const RowSet& column : *columns)
            index.columns << column.Column("name").StringValue();
        indexes.push_back(index);
    }
    return indexes;
}

bool Schema::isFieldIndex(const Index& index, const RecordTable& table) const
{
    return index.columns.size() == 1 && text::same(index.name, fullName(fieldIndexName(table, index.columns[0])));
}

std::vector<Schema::ObjectStatement> Schema::fieldIndexChanges(const RecordTable& table,
                                                               const std::vector<FieldColumn>& fields) const
{
    TextMap<bool> missing; // column to uniqueness
    for (const FieldColumn& field : fields) {
        if (field.isIndexed && (field.isOwnColumn() || field.isStandard()))
            missing[field.name] = field.isUnique;
    }

    std::vector<ObjectStatement> statements;
    for (const Index& index : indexesOf(table.name, kFieldIndexStep, QString(kFieldIndexStep) + " : " + kListFailed)) {
        if (!isFieldIndex(index, table))
            continue;
        const auto wanted = missing.find(index.columns[0]);
        if (wanted != missing.end() && wanted->second == index.isUnique)
            missing.erase(wanted);
        else
            statements.push_back({kFieldIndexStep, failed(kDropFailed, index.name), dropStatement(index)});
    }
    for (const auto& [column, unique] : missing) {
        const QString name = fieldIndexName(table, column);
        statements.push_back(
            {kFieldIndexStep, failed(kCreateFailed, name), indexStatement(name, table.name, {column}, unique)});
    }
    return statements;
}

void Schema::createFieldIndexes(const RecordTable& table)
{
    runAll(fieldIndexChanges(table, fieldsOf(table)));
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
    const auto made =
        runStep(kIndexStep, listFailed,
                "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE", {wanted});
    if (made->ColumnAt(0).IntegerValue() == 0)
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

QStringList Schema::createIndexes()
{
    const TextSet existing = catalogueNames("index", kIndexStep, QString(kIndexStep) + " : " + kListFailed);
    std::vector<ObjectStatement> statements;
    for (const StandardIndex& index : standardIndexes()) {
        if (!existing.contains(fullName(index.name)))
            statements.push_back({kIndexStep, failed(kCreateFailed, index.name),
                                  indexStatement(index.name, index.table, index.columns, index.isUnique)});
    }
    for (const RecordTable& table : recordTables()) {
        const std::vector<FieldColumn> fields = fieldsOf(table);
        std::ranges::move(fieldIndexChanges(table, fields), std::back_inserter(statements));
        std::ranges::move(orderedIndexChanges(table, fields, existing, false), std::back_inserter(statements));
        std::ranges::move(staleKeptIndexes(table, existing), std::back_inserter(statements));
    }
    // The connection's own triggers come in the same transaction, so that a file whose indexes are made is never left
    // without them.
    if (statements.empty()) {
        keyOwnWrites();
        return {};
    }
    Transaction transaction(database());
    QStringList made;
    for (const ObjectStatement& statement : statements) {
        runObject(statement);
        made << statement.sql;
    }
    keyOwnWrites();
    transaction.commit();
    return made;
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

void Schema::dropModuleIndexes()
{
    std::vector<ObjectStatement> statements;
    for (const ModuleInfo& module : modules()) {
        for (const Index& index : indexesOf(module.table, "imCreateIndexes", QString("CREATE INDEX : ") + kListFailed))
            statements.push_back({"imCreateIndexes", failed(kDropFailed, index.name), dropStatement(index)});
    }
    runAll(statements);
}

} // namespace imDB
