// The indexes of a prefix: the standard ones, those of the fields that the layout marks as indexed, the catalogue's
// list of a table's indexes and the reading of their statements, and the making of them all at a login.
#include "core/db/schema/schema.h"
#include "core/db/schema/schema_index_parts.h"
#include "core/modules.h"
#include "platform/sql/quoting.h"
#include "platform/sql/transaction.h"

#include <QRegularExpression>

#include <algorithm>

namespace imDB {
namespace {

// Makes the indexes in the database match the ones the program wants: createIndexes compares the
// catalogue with the fixed list and with each record table's fields, collects the statements that
// differ and then runs them in one transaction. Ownership is told by name, because a field's
// index, an ordered index and a kept index each have their own pattern of name, and an index that
// fits none of them is not dropped at a login. The text helpers read terms back from a stored
// statement, so that a name alone does not condemn an index of somebody else's. dropModuleIndexes
// goes the other way and spares no index that the catalogue lists for a module's table.
constexpr char kFieldIndexStep[] = "DoCreateIndexOnMainTables";

// The names are held without the prefix; createIndexes adds it when it looks them up in the
// catalogue.
struct StandardIndex {
    QString name;
    QString table;
    QStringList columns;
    bool isUnique = false;
};

// An index in this list is found again by its name alone. New columns or another uniqueness under
// an old name would therefore never reach a database that already has that name; such a change
// needs a new name.
std::vector<StandardIndex> standardIndexes()
{
    std::vector<StandardIndex> indexes = {
        {"idx_SCRIPTGUID", "scripts", {"GUID"}, true},
        {"idx_PROPERTYNAME", "customproperties", {"PropertyName"}, true},
        {"idx_FILESGUID", "files", {"GUID"}, true},
        {"idx_FILESNAME", "files", {"FileName"}},
    };
    // For a module code "ab" this gives the tables key_ab and keyword_ab, the column ab_id and
    // names such as idx_key_ab_key_id and idx_KEYWORDAB_id. The unique pair of record and key_id
    // lets a record stand in a folder only once.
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

// isFieldIndex rebuilds this name to recognise a field's index, so with another pattern the
// existing ones would no longer be found, replaced or dropped.
QString fieldIndexName(const RecordTable& table, const QString& column)
{
    return "idx_" + table.name + "_" + column;
}

} // namespace

QString failed(const char* what, const QString& name)
{
    return what + name + u'\n';
}

QString dropStatement(const Schema::Index& index)
{
    // The name comes from the catalogue with its prefix already on it, so it is only quoted here.
    return "DROP INDEX " + sql::identifier(index.name);
}

QString quotedList(const QStringList& names, const QString& before, const QString& after)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted << before + sql::identifier(name) + after;
    return quoted.join(", ");
}

bool isStemAndMark(const QString& name, const QString& stem)
{
    if (!name.startsWith(stem, Qt::CaseInsensitive))
        return false;
    // The stem has matched by now, so the slice stays within the name. With the stem
    // "idx_t_kept_", "idx_t_kept_0badcafe" passes, while a ninth digit or a letter such as "g"
    // fails.
    const QStringView mark = QStringView(name).sliced(stem.size());
    return mark.size() == kMarkLength && std::ranges::all_of(mark, [](QChar digit) {
               return digit.isDigit() || (digit.toLower() >= u'a' && digit.toLower() <= u'f');
           });
}

QString termsOf(const QString& statement)
{
    // The search starts after " ON " so that a parenthesis in the index's own name is not taken
    // for the start of the terms.
    const qsizetype start = statement.indexOf(u'(', statement.indexOf(" ON ", 0, Qt::CaseInsensitive));
    if (start < 0)
        return {};
    int depth = 0;
    QChar quote;
    // Parentheses count only outside quotes. From ON "t" (lower("x)"), id) WHERE (y > 0) the depth
    // goes 1, 2, 1, 0 and the result is lower("x)"), id. A doubled quote closes and reopens at
    // once, so it needs no case of its own.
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

namespace {

// The statement's text without its quoted names and texts.
QString withoutQuoted(const QString& text)
{
    QString rest;
    QChar quote;
    // The quotes go along with what they hold, so a column called "list_text(" cannot pass for a
    // call of that function.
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

} // namespace

bool ordersAsTheProgram(const QString& statement, const Database& database)
{
    QStringList collations;
    for (const QString& collation : {database.LanguageCollation(), database.ListCollation()}) {
        // An empty name would become an empty alternative in the pattern, which would accept
        // COLLATE before any other collation, NOCASE included.
        if (!collation.isEmpty())
            collations << QRegularExpression::escape(collation);
    }
    if (collations.isEmpty())
        return false;
    // The opening parenthesis is part of the pattern, so a plain column called list_text does not
    // match.
    static const QString functions = R"(\blist_(?:text|number|format|truth)\s*\()";
    const QRegularExpression own(R"(\bCOLLATE\s+(?:)" + collations.join(u'|') + R"()\b|)" + functions,
                                 QRegularExpression::CaseInsensitiveOption);
    // termsOf cuts off the condition, so a collation used only in the WHERE part does not count as
    // an order.
    return withoutQuoted(termsOf(statement)).contains(own);
}

// Each column is quoted as a name, so an expression cannot be passed here. IF NOT EXISTS goes by
// the name only: while an index of that name stands, the statement changes nothing, even if the
// columns or the uniqueness differ.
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
    // SQLite keeps no statement for the indexes it makes itself for UNIQUE and PRIMARY KEY
    // constraints, and refuses to drop them; the last condition leaves them out.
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
    // The count is checked first because the name is built from the first column, which an empty
    // list does not have.
    return index.columns.size() == 1 && text::same(index.name, fullName(fieldIndexName(table, index.columns[0])));
}

std::vector<Schema::ObjectStatement> Schema::fieldIndexChanges(const RecordTable& table,
                                                               const std::vector<FieldColumn>& fields) const
{
    // Starts as all that the layout wants and loses each entry that the database already has as
    // wanted; what is left must be created.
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
        // An index of the right name but the wrong uniqueness is dropped and its entry stays in
        // the map, so it is created anew. The drops come before the creations in the list, since
        // both use the same name and IF NOT EXISTS would otherwise skip the new one.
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
    // createIndexes collects these same changes instead of calling this, so that they share its
    // transaction.
    runAll(fieldIndexChanges(table, fieldsOf(table)));
}

QStringList Schema::createIndexes()
{
    // Read once, before anything runs: the whole plan is made against this one state of the
    // catalogue.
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
    // The order of the list matters, as a field's drop must precede its creation. A StepFailure
    // thrown here leaves before the commit.
    for (const ObjectStatement& statement : statements) {
        runObject(statement);
        made << statement.sql;
    }
    keyOwnWrites();
    transaction.commit();
    return made;
}

// Each drop has its own try, so one failure is noted and the rest still go ahead. The list of
// indexes is read outside it, so a failure there is not among those returned.
std::vector<StepFailure> Schema::dropModuleIndexes()
{
    std::vector<StepFailure> failures;
    for (const ModuleInfo& module : modules()) {
        for (const Index& index :
             indexesOf(module.table, "imCreateIndexes", QString("CREATE INDEX : ") + kListFailed)) {
            try {
                runObject({"imCreateIndexes", failed(kDropFailed, index.name), dropStatement(index)});
            } catch (const StepFailure& failure) {
                failures.push_back(failure);
            }
        }
    }
    return failures;
}

} // namespace imDB
