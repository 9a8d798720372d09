#include "core/db/schema/schema.h"
#include "core/modules.h"
#include "platform/base/language_order.h"
#include "platform/sql/quoting.h"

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

// A table whose largest id is this large or larger is a long one, as a module list takes it.
constexpr qint64 kLongTableIds = 20'000;

// The marks of the ordered and the kept indexes: so many hexadecimal digits of a hash.
constexpr int kMarkLength = 8;

// The form of the ordered indexes, in their mark beside the order's: those of the first form, which held every row
// without a condition, are made anew in this one.
constexpr char kOrderedIndexForm[] = "2";

QString orderMark()
{
    const QByteArray identity = (text::LanguageOrder::user().identity() + u'\n' + kOrderedIndexForm).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex().left(kMarkLength));
}

// What the indexes in the program's own orders take of the table: every row, under a condition that every row meets.
// A count of every row by another program's engine walks the smallest index that holds every row without a condition,
// and one of those needs the collation that only our connections have ("no such collation sequence"); older engines
// also walk such an index for a plain ORDER BY of the column. The engine walks an index under a condition only for a
// statement that carries the same condition (Schema::kInOrderCondition), as the lists' statements do.
QString inOrderIndexStatement(const QString& name, const QString& table, const QString& terms)
{
    return "CREATE INDEX IF NOT EXISTS " + name + " ON " + table + " (" + terms + ") WHERE " +
           Schema::kInOrderCondition;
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
// Rules 2: the index holds its rows under the condition of the ordered indexes.
constexpr char kKeptOrderRules[] = "2";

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

} // namespace

QString Schema::keptIndexName(const QString& table, const QString& term) const
{
    return fullName(keptIndexStem(table) + keptMark(term));
}

bool Schema::isKeptIndex(const Index& index, const QString& table) const
{
    return isStemAndMark(index.name, fullName(keptIndexStem(table))) && ordersAsTheProgram(index.statement, database());
}

QString Schema::keptIndexStatement(const QString& table, const QString& term) const
{
    return inOrderIndexStatement(sql::identifier(keptIndexName(table, term)), quotedName(table), term);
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
        statements << keptIndexStatement(table, term);
    return statements;
}

std::vector<Schema::ObjectStatement> Schema::staleKeptIndexes(const RecordTable& table, const TextSet& existing) const
{
    const QString stem = fullName(keptIndexStem(table.name));
    if (std::ranges::none_of(existing, [&](const QString& name) { return isStemAndMark(name, stem); }))
        return {};
    std::vector<ObjectStatement> statements;
    for (const Index& index : indexesOf(table.name, kIndexStep, QString(kIndexStep) + " : " + kListFailed)) {
        if (!isKeptIndex(index, table.name))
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
    const QString collation = database().LanguageCollation();
    if (collation.isEmpty())
        return {};
    std::vector<ObjectStatement> statements;
    const QString mark = orderMark();
    for (const OrderedIndex& index : kOrderedIndexes) {
        if (!text::same(index.modul, table.modul))
            continue;
        const QString stem = fullName(orderedIndexStem(index));
        const QString wanted = stem + mark;
        const auto isOther = [&](const QString& name) {
            return isStemAndMark(name, stem) && !text::same(name, wanted);
        };
        if (std::ranges::any_of(existing, isOther)) {
            for (const Index& other : indexesOf(index.table, kIndexStep, QString(kIndexStep) + " : " + kListFailed)) {
                if (isOther(other.name) && ordersAsTheProgram(other.statement, database()))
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
        const auto isLong = [&] {
            const auto largest = runStep(kIndexStep, QString(kIndexStep) + " : " + kListFailed,
                                         "SELECT max(id) FROM " + quotedName(index.table));
            return largest->ColumnAt(0).IntegerValue() >= kLongTableIds;
        };
        if (existing.contains(wanted) || !hasColumns || (!makesLong && isLong()))
            continue;
        QStringList terms;
        for (const QString& column : index.columns)
            terms << sql::identifier(column) + " COLLATE " + collation;
        statements.push_back(
            {kIndexStep, failed(kCreateFailed, orderedIndexStem(index) + mark),
             inOrderIndexStatement(sql::identifier(wanted), quotedName(index.table), terms.join(u','))});
    }
    return statements;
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
    return runAll(statements);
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
