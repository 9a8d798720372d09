// The tables, triggers and indexes of one prefix in a database that speaks SQLite's dialect. The record tables follow
// the layout that is stored in the same database.
//
// Each create function adds only what is missing, all of it or nothing, and writes nothing to a complete database.
// Failures are thrown as DatabaseException, with a message that says what was being done.
#pragma once

#include "core/db/schema/definitions.h"
#include "core/db/schema/field_column.h"
#include "platform/base/text.h"
#include "platform/sql/database.h"

namespace imDB {

// The columns that the program adds to a record table for the orders that it keeps, as "order_LastName", share one
// prefix. A field of the layout that took such a name would have what it holds overwritten by sort keys.
bool isOrderKeyColumn(const QString& name);
// Why the field in `row` of screen_fields may not stand in a layout, since its column would take such a name, or
// empty when it may. Captions have no column.
QString orderKeyFieldProblem(const RowSet& row);
// The rows of a statement of the user's own, as a script's, with the user's columns only: a column that the program
// keeps in a record table of `prefix` for the orders of its lists is left out, unless the statement names it. Such a
// column is known by where the engine says it comes from (RowSet::ColumnSources), so that a column of any other table
// or an alias is the user's, whatever its name; rows read without their sources are given as they are.
Ref<RowSet> usersColumnsOf(const Ref<RowSet>& rows, const QString& statement, const QString& prefix);

// A column whose field left the layout is kept under a name of its own, never dropped: "kp_archive_", the field's id
// in db_fields, an underscore and the first 25 characters of the column's name, on a file as on a server.
QString archivedColumnName(const QString& fieldId, const QString& column);
bool isArchivedColumn(const QString& name);

// The layout could not be read: its fields of one table, or the tables behind its combo boxes. The message is that of
// every other failure of the schema; the parts tell a backend that words it otherwise what failed.
class LayoutReadError : public DatabaseException {
public:
    enum class Step { Fields, CodeTables };
    LayoutReadError(Step step, const DatabaseException& cause, QString query);

    Step step;
    QString reason; // the database's message
    QString query;
};

// A failure of a step that a backend logs under the step's own name ("DoCreateIndex"), not under the name of the
// operation that was called.
class StepFailure : public DatabaseException {
public:
    StepFailure(QString step, const QString& failure, const DatabaseException& cause, QString query);
    // A statement of the step that failed: its message is `failure` and the database's message, then the statement
    // on a line of its own.
    static StepFailure ofStatement(QString step, const QString& failure, const DatabaseException& cause,
                                   QString statement);

    QString step;
    QString reason; // the database's message
    QString query;

private:
    struct WholeMessage {};
    StepFailure(WholeMessage, QString step, QString message, const DatabaseException& cause, QString query);
};

class Schema {
public:
    Schema(Database& database, QString prefix) : m_database(database), m_prefix(std::move(prefix)) {}

    Database& database() const { return m_database; }
    // Table names are given without the prefix throughout.
    QString fullName(const QString& name) const { return m_prefix + name; }
    QString quotedName(const QString& name) const;
    bool hasTable(const QString& table) const;
    // Empty for a missing table.
    TextSet columnsOf(const QString& table) const;
    // Whether there is any table of records or folders.
    bool holdsRecordTables() const;

    // Each gives the statements of the tables that it made: the catalogue, and the tables of combo box codes.
    QStringList createFieldCatalogue();
    void createLayoutTable();
    QStringList createTables();

    // Each gives the statements of the triggers or indexes that it made.
    QStringList createTriggers();
    // The trigger that deletes a field's script with the field. Gives its statement, or nothing where a trigger of its
    // name is there already, which is then left as it is.
    QString createLayoutTrigger();
    void dropLayoutTrigger();

    // Also drops the indexes of fields that are no longer marked as indexed, or whose uniqueness has changed. A long
    // table's index in the order of the user's language is left to orderedIndexesToMake.
    QStringList createIndexes();
    // The statements that make the table's indexes in the order of the user's language that are missing, for a
    // connection of their own behind the window; nothing where they are in place.
    QStringList orderedIndexesToMake(const QString& table) const;
    // The ORDER BY terms by which the table's rows come in the order of the user's language, by `columns` (the
    // index's, or the first of them), from its index of that order, which holds the language's sort keys of its
    // columns, each in a plain column beside its own; empty where there is no such index yet, or where many rows that
    // another program wrote wait for their keys: the collation gives that order then. A few such rows get their keys
    // first. Only the program's connections have the function that makes a key, so its own writes key their rows as
    // they write them (keyOwnWrites), while the file's triggers mark each row that another program inserts, or whose
    // text it changes, as waiting.
    QStringList keyedOrder(const QString& table, const QStringList& columns) const;
    // An ORDER BY term of the keys of a column in the language's order as the collation's term of the column, and one
    // of a kept sort's keys (keyedKeptOrder) as those keys where a row has its key and the key of `keptTerm`, the term
    // that they stand for, where it waits: the same order where the keys are up to date and the right one where rows
    // wait for theirs; any other as it is.
    static QString collatedTerm(const QString& term, const Database& database, const QString& keptTerm = {});
    // The condition under which a row waits for a key that the ORDER BY term names, or empty where it names none.
    static QString waitingForKeyOf(const QString& term);
    // Has this connection key the rows that it writes in the language's order, for as long as it is open.
    void keyOwnWrites() const;
    // Whether the file holds an index in the language's order or of a kept sort of a former form, which names the
    // program's collations or functions: the login converts or drops those after a backup.
    bool holdsFormerOrderedIndexes() const;
    void createFieldIndexes(const RecordTable& table);
    // Each index that cannot be dropped stays, and its failure is given; the others are dropped.
    std::vector<StepFailure> dropModuleIndexes();

    // The condition under which the indexes in the program's own orders, the language's and the kept sorts', hold
    // every row of their table: a statement walks one of them only where it carries this condition. Another program
    // then counts the table without them, and without our collations.
    static constexpr char kInOrderCondition[] = "id IS NOT NULL";

    // The index of a long list's kept sort that no other index gives (one a record table at most), whose one term is
    // the engine's order of the sorted column. Its name marks the term and the rules that its functions follow.
    QString keptIndexName(const QString& table, const QString& term) const;
    // The statements that drop the table's other kept indexes, and make that of `term` when `needed` and missing; an
    // empty term drops them all. Nothing when the table is as asked.
    QStringList keptIndexChanges(const QString& table, const QString& term, bool needed) const;
    // The ORDER BY term, in place of `term`, that walks the kept sort's index of keys, where the table has that of
    // `term` and its keys are all up to date: the few rows that another program wrote are keyed first, and the rows
    // that this connection writes are keyed as it writes them. Empty where the term itself must order.
    QString keyedKeptOrder(const QString& table, const QString& term) const;

    struct Index {
        QString name; // with the prefix
        QStringList columns;
        bool isUnique = false;
        QString statement;
    };
    // Without those that SQLite makes for UNIQUE columns. A list that cannot be read is a StepFailure of `step`, whose
    // message begins with `failure`.
    std::vector<Index> indexesOf(const QString& table, const QString& step, const QString& failure) const;
    // The catalogue query by which indexesOf finds a table's indexes, bound to the table's full name.
    static const QString& indexListQuery();
    // Whether the index is one that the layout governs, not one that somebody added by hand.
    bool isFieldIndex(const Index& index, const RecordTable& table) const;
    // Whether the index is a kept sort's that the program made: its name and its term's functions or collation say so.
    bool isKeptIndex(const Index& index, const QString& table) const;
    // Whether the index is one in the order of the user's language that the program made, of this form or a former.
    bool isOrderedIndex(const Index& index, const QString& table) const;
    // Whether the trigger is one that marks the table's rows as waiting for their keys in that order, or in a kept
    // sort's.
    bool isOrderTrigger(const QString& name, const QString& table) const;

    // In tab order.
    std::vector<FieldColumn> fieldsOf(const RecordTable& table) const;
    QString createStatement(const RecordTable& table) const;
    // Whether the layout differs from what the tables were last built from: that of one module or link kind, or all.
    // 1 when it does, 0 when it does not, -1 when the query failed; the failure is logged and its message, with the
    // query, left in imLastErrorMessage.
    int layoutHasChanged(const std::optional<QString>& modul = std::nullopt) const;

    // Runs a statement. The message of a failure begins with `failure` and ends with the statement.
    Ref<RowSet> run(const QString& failure, const QString& sql, const QVariantList& values = {}) const;
    // What `read` gives of the statement with its values, a statement that reads the catalogue alone, as the names
    // or the columns of tables: kept while the database's schema stays as it was (Database::CatalogueMark), read
    // anew where it changed or the engine cannot tell. A list's statement asks the same few at each fill.
    QVariant fromCatalogue(const QString& sql, const QVariantList& values, const std::function<QVariant()>& read) const;

private:
    // A statement that makes or drops one trigger or index, and how its failure is told.
    struct ObjectStatement {
        QString step;    // what the failure is logged under, such as "DoCreateIndex"
        QString failure; // what the failure begins with, such as "Create Index failed: idx_FILESNAME" and a line break
        QString sql;
        // For upkeep that changes no record, which the file's triggers would stamp as changed.
        bool withoutTriggers = false;
    };
    // A failure is a StepFailure of the statement's step.
    void runObject(const ObjectStatement& statement) const;
    // All in one transaction. Gives their statements.
    QStringList runAll(const std::vector<ObjectStatement>& statements);
    // Makes the indexes in the order of the user's language, where the connection has it, and drops those of another.
    // Those of a long table are made only when `makesLong`.
    std::vector<ObjectStatement> orderedIndexChanges(const RecordTable& table, const std::vector<FieldColumn>& fields,
                                                     const TextSet& existing, bool makesLong) const;
    // Drops the kept indexes whose mark is not that of their term under the rules of now.
    std::vector<ObjectStatement> staleKeptIndexes(const RecordTable& table, const TextSet& existing) const;
    // The column of its keys and its triggers where they are missing, the keys of every row and the index.
    QStringList keptIndexStatements(const QString& table, const QString& term) const;
    // The names of the catalogue's objects of one type; a list that cannot be read is a StepFailure of `step`.
    TextSet catalogueNames(const QString& type, const QString& step, const QString& failure) const;
    // The same as run, but its failure is a StepFailure of `step`.
    Ref<RowSet> runStep(const QString& step, const QString& failure, const QString& sql,
                        const QVariantList& values = {}) const;
    QString createStatement(const TableDefinition& table) const;
    QStringList codeTableNames() const;
    QString indexStatement(const QString& name, const QString& table, const QStringList& columns, bool unique) const;
    std::vector<ObjectStatement> fieldIndexChanges(const RecordTable& table,
                                                   const std::vector<FieldColumn>& fields) const;

    Database& m_database;
    QString m_prefix;
};

} // namespace imDB
