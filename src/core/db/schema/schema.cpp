/*
 * Builds the tables of one prefix from fixed definitions and from the layout stored in
 * screen_fields, and tells whether that layout still agrees with db_fields, the record of what the
 * tables were last built from. Missing tables are first found by their full names and turned into
 * statements, which then run in one transaction. createTables reads the layout for the code tables
 * and for each missing record table, so screen_fields has to exist before it is called. run,
 * runStep and runObject throw database errors again with the statement added, while
 * layoutHasChanged logs its own and answers -1.
 */
#include "core/db/schema/schema.h"

#include "core/db/layout/layout_store.h"
#include "core/db/session/session.h"
#include "core/modules.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/text_helpers.h"
#include "platform/base/guard.h"
#include "platform/base/thread.h"
#include "platform/sql/quoting.h"
#include "platform/sql/transaction.h"

namespace imDB {
namespace {

constexpr char kCreateFailed[] = "Create table failed : ";
constexpr char kLayoutUnreadable[] = "Reading the layout failed : ";
constexpr char kTableListFailed[] = "Error retrieving list of table names : ";

} // namespace

// The base class is initialised before the members, so the message copies the query before the
// last initialiser moves it away.
LayoutReadError::LayoutReadError(Step step, const DatabaseException& cause, QString query)
    : DatabaseException(kLayoutUnreadable + cause.Message + ", " + query, cause.ErrorNumber), step(step),
      reason(cause.Message), query(std::move(query))
{}

// The query is copied here and not moved: the message beside it reads the same string, and the
// order in which the arguments of a call are evaluated is not fixed.
StepFailure::StepFailure(QString step, const QString& failure, const DatabaseException& cause, QString query)
    : StepFailure(WholeMessage{}, std::move(step), failure + cause.Message + ", " + query, cause, query)
{}

StepFailure::StepFailure(WholeMessage, QString step, QString message, const DatabaseException& cause, QString query)
    : DatabaseException(std::move(message), cause.ErrorNumber), step(std::move(step)), reason(cause.Message),
      query(std::move(query))
{}

StepFailure StepFailure::ofStatement(QString step, const QString& failure, const DatabaseException& cause,
                                     QString statement)
{
    // Built on a line of its own because the statement is moved from in the next one.
    QString message = failure + cause.Message + u'\n' + statement;
    return {WholeMessage{}, std::move(step), std::move(message), cause, std::move(statement)};
}

Ref<RowSet> Schema::runStep(const QString& step, const QString& failure, const QString& sql,
                            const QVariantList& values) const
{
    try {
        return m_database.SelectSQL(sql, values);
    } catch (const DatabaseException& error) {
        throw StepFailure(step, failure, error, sql);
    }
}

Ref<RowSet> Schema::run(const QString& failure, const QString& sql, const QVariantList& values) const
{
    try {
        return m_database.SelectSQL(sql, values);
    } catch (const DatabaseException& error) {
        throw DatabaseException(failure + error.Message + ", " + sql, error.ErrorNumber);
    }
}

// An answer is found again by connection, schema version, statement and values together. Without a
// mark, or off the main thread, nothing is looked up or kept and the read simply runs.
QVariant Schema::fromCatalogue(const QString& sql, const QVariantList& values,
                               const std::function<QVariant()>& read) const
{
    struct Kept {
        Database::SchemaMark mark;
        QString sql;
        QVariantList values;
        QVariant answer;
    };
    // One list for all Schema objects and their connections. It has no lock, which holds only
    // because a mark is taken on the main thread alone, and without a mark the list is not
    // touched.
    static std::vector<Kept> kept;
    constexpr size_t kMostKept = 64;
    std::optional<Database::SchemaMark> mark;
    try {
        if (isMainThread())
            mark = m_database.CatalogueMark();
    } catch (const DatabaseException&) {
        // The read tells what failed.
    }
    if (!mark)
        return read();
    // Entries of this connection under another schema version can no longer match and go at once;
    // those of other connections stay.
    std::erase_if(kept, [&](const Kept& each) {
        return each.mark.connection == mark->connection && each.mark.version != mark->version;
    });
    const auto found = std::ranges::find_if(
        kept, [&](const Kept& each) { return each.mark == *mark && each.sql == sql && each.values == values; });
    if (found != kept.end())
        return found->answer;
    // The mark was taken before this read, so an answer read while the schema changes is filed
    // under the old version and dropped at the next call. If the read throws, nothing is kept.
    QVariant answer = read();
    // The entry added first makes room, however often it was used: with 64 kept, the 65th pushes
    // out the first.
    if (kept.size() >= kMostKept)
        kept.erase(kept.begin());
    kept.push_back({*mark, sql, values, answer});
    return answer;
}

void Schema::runObject(const ObjectStatement& statement) const
{
    try {
        if (statement.withoutTriggers) {
            m_database.FireTriggers(false);
            // Runs on leaving the block, also when the statement throws, so that a failure does
            // not leave the connection with its triggers off.
            const ScopeExit fire([this] { m_database.FireTriggers(true); });
            m_database.SelectSQL(statement.sql);
            return;
        }
        m_database.SelectSQL(statement.sql);
    } catch (const DatabaseException& error) {
        throw StepFailure::ofStatement(statement.step, statement.failure, error, statement.sql);
    }
}

// An empty list returns before a transaction is opened, so a complete database is not written.
// When a statement fails, the exception leaves before the commit and none of the list takes
// effect.
QStringList Schema::runAll(const std::vector<ObjectStatement>& statements)
{
    QStringList made;
    if (statements.empty())
        return made;
    Transaction transaction(m_database);
    for (const ObjectStatement& statement : statements) {
        runObject(statement);
        made << statement.sql;
    }
    transaction.commit();
    return made;
}

QString Schema::quotedName(const QString& name) const
{
    // The prefix is joined on before quoting, so that both form one identifier.
    return sql::identifier(fullName(name));
}

TextSet Schema::catalogueNames(const QString& type, const QString& step, const QString& failure) const
{
    const auto rows = runStep(step, failure, "SELECT name FROM sqlite_master WHERE type = ?", {type});
    TextSet names;
    for (const RowSet& row : *rows)
        names.insert(row.StringAt(0));
    return names;
}

bool Schema::hasTable(const QString& table) const
{
    return !columnsOf(table).empty();
}

TextSet Schema::columnsOf(const QString& table) const
{
    const auto rows = m_database.TableColumns(fullName(table));
    TextSet columns;
    for (const RowSet& row : *rows)
        columns.insert(row.Column("ColumnName").StringValue());
    return columns;
}

// Tables of the system and of combo box codes do not count: a database that has only those is
// still taken for new by the check at login.
bool Schema::holdsRecordTables() const
{
    const TextSet existing = catalogueNames("table", "imCreateTables", kTableListFailed);
    const auto exists = [&](const auto& table) { return existing.contains(fullName(table.name)); };
    return std::ranges::any_of(recordTables(), exists) || std::ranges::any_of(folderTables(), exists);
}

QStringList Schema::createFieldCatalogue()
{
    if (hasTable(fieldCatalogue().name))
        return {};
    const QString statement = createStatement(fieldCatalogue());
    run(kCreateFailed, statement);
    return {statement};
}

void Schema::createLayoutTable()
{
    // The prefix is put directly before the definition, which therefore has to begin with the
    // table's name.
    run(kCreateFailed, "CREATE TABLE IF NOT EXISTS " + m_prefix + GetScreenFieldsDefinition());
}

QStringList Schema::createTables()
{
    TextSet known = catalogueNames("table", "imCreateTables", kTableListFailed);
    QStringList failures; // what the failure of the statement beside it begins with
    QStringList statements;
    // The insert both tests the name and claims it, so a code table named like one already listed
    // is not made twice. The statement is composed only for a missing table, which spares reading
    // the fields of those that exist.
    const auto add = [&](const auto& table, const QString& failure) {
        if (known.insert(fullName(table.name)).second) {
            failures << failure;
            statements << createStatement(table);
        }
    };
    for (const RecordTable& table : recordTables())
        add(table, linkKindByTable(table.name) ? "Create link table failed : " : kCreateFailed);
    for (const TableDefinition& table : folderTables())
        add(table, table.name.startsWith("keyword_") ? "Create table " + table.name + " failed : " : kCreateFailed);
    for (const TableDefinition& table : systemTables())
        add(table, kCreateFailed);
    // Marks where the code tables begin in the list. With three other tables missing and two code
    // tables, this is 3, and mid(3) gives just the last two statements.
    const qsizetype beforeCodeTables = statements.size();
    for (const QString& name : codeTableNames())
        add(codeTable(name), kCreateFailed);
    if (statements.isEmpty())
        return {};
    Transaction transaction(m_database);
    for (qsizetype i = 0; i < statements.size(); ++i)
        run(failures[i], statements[i]);
    transaction.commit();
    return statements.mid(beforeCodeTables);
}

QStringList Schema::codeTableNames() const
{
    // A DBTableName of NULL is left out as well, since comparing it with '' gives NULL and not
    // true.
    const QString query = "SELECT DISTINCT DBTableName FROM " + quotedName("screen_fields") +
                          " WHERE DBTableName <> '' AND DBFieldType = 'integer' AND ControlType = 'combobox'";
    Ref<RowSet> rows;
    try {
        rows = m_database.SelectSQL(query);
    } catch (const DatabaseException& error) {
        throw LayoutReadError(LayoutReadError::Step::CodeTables, error, query);
    }
    QStringList names;
    for (const RowSet& row : *rows)
        names << row.StringAt(0);
    return names;
}

std::vector<FieldColumn> Schema::fieldsOf(const RecordTable& table) const
{
    // Fields whose ControlType or DBFieldName is NULL drop out too, as their conditions give NULL.
    // The id settles the order of fields with the same TabOrder, so the columns come in the same
    // order each time.
    const QString query = "SELECT GUID, DBFieldName, DBFieldType, DefaultValue, IsNotNull, IsUnique, IsIndexed, "
                          "ControlType FROM " +
                          quotedName("screen_fields") +
                          " WHERE Modul = ? COLLATE NOCASE AND ControlType NOT LIKE 'caption'"
                          " AND TRIM(DBFieldName) <> '' ORDER BY TabOrder, id";
    Ref<RowSet> rows;
    try {
        rows = m_database.SelectSQL(query, {table.modul});
    } catch (const DatabaseException& error) {
        throw LayoutReadError(LayoutReadError::Step::Fields, error, query);
    }
    std::vector<FieldColumn> fields;
    for (const RowSet& row : *rows)
        fields.emplace_back(row);
    return fields;
}

QString Schema::createStatement(const TableDefinition& table) const
{
    return "CREATE TABLE " + quotedName(table.name) + " (" + table.columns + ")";
}

QString Schema::createStatement(const RecordTable& table) const
{
    // The id comes first and the change columns last, around the fields in tab order; a field
    // without a column of its own adds nothing.
    QStringList columns{kIdColumn};
    for (const FieldColumn& field : fieldsOf(table)) {
        if (field.isOwnColumn())
            columns << field.definition();
    }
    columns << kChangeColumns;
    return createStatement(TableDefinition{table.name, columns.join(", ")});
}

// Each field is compared with its own entry of the catalogue. Comparing only the latest changes of both would overlook
// the modules that an interrupted rebuild did not reach. A layout without fields that have columns, and a catalogue
// without entries, agree: such a database is not backed up and rebuilt at every login.
int Schema::layoutHasChanged(const std::optional<QString>& modul) const
{
    const QString source = "[imDB.DBSchemaHasChangedRows] ";
    // Cleared first, so that a message left by an earlier failure is not taken for one of this
    // call.
    imLastErrorMessage.clear();
    // The module is quoted into the text because the condition is repeated in several subqueries;
    // without a module, the condition 1 is true for every row.
    const QString ofModul = modul ? "Modul = " + sql::quote(*modul) + " COLLATE NOCASE" : QString("1");
    const QString catalogue = "(SELECT * FROM " + quotedName("db_fields") + " WHERE " + ofModul + ")";
    const QString fields = "(SELECT GUID, Modul, DBFieldName, LastUpdated FROM " + quotedName("screen_fields") +
                           " WHERE " + ofModul + " AND " + kIsCatalogued + ")";

    // NOT IN is never true against a list that holds a NULL, so a single field without a GUID
    // would hide every removed field if NULLs were not left out.
    const QString fieldIsGone = "EXISTS (SELECT 1 FROM " + catalogue + " WHERE GUID NOT IN (SELECT GUID FROM " +
                                fields + " WHERE GUID IS NOT NULL))";
    // The LEFT JOIN keeps fields that have no entry, which show as a NULL db.GUID. Names are
    // compared in lower case, so "LastName" against "lastname" is no move, and NULL counts as
    // empty on both sides.
    const QString fieldIsNewOrMoved =
        "EXISTS (SELECT 1 FROM " + fields + " sf LEFT JOIN " + quotedName("db_fields") +
        " db ON db.GUID = sf.GUID WHERE db.GUID IS NULL OR COALESCE(db.Modul,'') <> COALESCE(sf.Modul,'')"
        " OR LOWER(COALESCE(db.DBFieldName,'')) <> LOWER(COALESCE(sf.DBFieldName,'')))";
    // A field without a stamp counts as empty, which is never greater, so its edits cannot be seen
    // here.
    const QString fieldIsEdited = "EXISTS (SELECT 1 FROM " + fields + " sf JOIN " + quotedName("db_fields") +
                                  " db ON db.GUID = sf.GUID WHERE COALESCE(sf.LastUpdated,'') > "
                                  "COALESCE(db.LastUpdated,''))";
    // One row of five answers, read by position below: 0 a field is gone, new or moved, 1 one is
    // edited, 2 and 3 the latest stamps of layout and catalogue, 4 the layout has fields at all.
    const QString query = "SELECT " + fieldIsGone + " OR " + fieldIsNewOrMoved + ", " + fieldIsEdited +
                          ", (SELECT MAX(LastUpdated) FROM " + fields + "), (SELECT MAX(LastUpdated) FROM " +
                          catalogue + "), EXISTS " + fields;
    Ref<RowSet> answer;
    try {
        answer = m_database.SelectSQL(query);
    } catch (const DatabaseException& error) {
        imLastErrorMessage = arbStrings::ERROR_occured_during_sta() + im::nl2() + error.Message + "\n" + query;
        im::logError(source + imLastErrorMessage);
        return -1;
    }
    if (answer->ColumnAt(0).BooleanValue())
        return 1;

    const QString layoutChange = answer->ColumnAt(2).StringValue();
    // MAX skips NULL, so a NULL here means that no field has a stamp. Without any fields the
    // catalogue is empty too, or the first answer would have returned already, and both agree.
    // With fields, edits cannot be ruled out, so the layout counts as changed.
    if (layoutChange.isEmpty()) {
        if (!answer->ColumnAt(4).BooleanValue())
            return 0;
        im::logError(source + "Missing screen_fields.LastUpdated");
        return 1;
    }
    // What was compared is kept in every log, a layout changed since the tables were built as well: neither is a fault.
    im::logFinding(source + "Modul=" + modul.value_or("None") + ", ScreenFields latest update=" + layoutChange +
                   ", db_fields latest update=" + answer->ColumnAt(3).StringValue());
    return answer->ColumnAt(1).BooleanValue() ? 1 : 0;
}

} // namespace imDB
