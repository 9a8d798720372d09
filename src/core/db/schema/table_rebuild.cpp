/*
 * Brings the SQLite tables of records and links in line with the layout held in screen_fields. A
 * changed table is renamed to a backup, created anew from the layout, filled from that backup,
 * checked, and given back its indexes and triggers. Each table goes through this in a Transaction
 * of its own, and its backup joins m_backups once that is committed. run() drops the backups only
 * after every table has gone through, while rehearseStoredLayout() takes the same path within a
 * transaction that it never commits. Failures travel as DatabaseException, so the first one ends
 * the work, apart from a few that are only logged.
 */
#include "core/db/schema/table_rebuild.h"

#include "core/db/schema/column_mapping.h"
#include "core/db/schema/file_triggers.h"
#include "core/db/session/session.h"
#include "core/db/session/sql_text.h"
#include "core/modules.h"
#include "core/texts/texts.h"
#include "core/util/date_helpers.h"
#include "core/util/logging.h"
#include "platform/sql/quoting.h"
#include "platform/sql/transaction.h"

#include <QRegularExpression>

#include <map>

namespace imDB {

// The id of the catalogue row keeps two names apart when their columns agree in the first 25
// characters. For id 12 and column "Remarks" the result is "kp_archive_12_Remarks".
QString archivedColumnName(const QString& fieldId, const QString& column)
{
    return "kp_archive_" + fieldId + u'_' + column.left(25);
}

// The prefix is the only mark of an archive, so it must stay the same here and in
// archivedColumnName(). With another one, the next rebuild would no longer recognise the archives
// it finds and would leave them out of the new table.
bool isArchivedColumn(const QString& name)
{
    return name.startsWith("kp_archive_", Qt::CaseInsensitive);
}

namespace {

// Puts the failure text before the message of a DatabaseException and keeps its number; other
// exceptions pass unchanged. The result of the step is returned directly, so this also works for a
// Transaction and for a step that returns nothing.
template <class Step>
auto explained(const QString& failure, Step step)
{
    try {
        return step();
    } catch (const DatabaseException& error) {
        throw DatabaseException(failure + error.Message, error.ErrorNumber);
    }
}

// Throws at the first field whose column or table name is not plain, naming the field as the user
// sees it. Empty names pass, and captions are not looked at.
void requirePlainNames(const Schema& schema)
{
    const auto fields =
        schema.run({}, "SELECT ScreenFieldName, DBFieldName, DBTableName FROM " + schema.quotedName("screen_fields") +
                           " WHERE ControlType NOT LIKE 'caption'");
    for (const RowSet& field : *fields) {
        for (const QString& name : {field.StringAt(1).trimmed(), field.StringAt(2).trimmed()}) {
            if (!name.isEmpty() && !isPlainName(name)) {
                throw DatabaseException(QString("The field %1 names the column or table \"%2\". Use only letters, "
                                                "digits and \"_\", and no digit first.")
                                            .arg(field.StringAt(0), name));
            }
        }
    }
}

// The rebuild would give the field's column the place of the list's sort keys, which then overwrite what it holds.
void requireFreeColumnNames(const Schema& schema)
{
    const auto fields = schema.run({}, "SELECT * FROM " + schema.quotedName("screen_fields"));
    for (const RowSet& field : *fields) {
        // An empty text means that the field is in order. The first problem found ends the whole
        // run, before any table has been touched.
        if (const QString problem = orderKeyFieldProblem(field); !problem.isEmpty())
            throw DatabaseException(problem);
    }
}

// Without the two ids, every link of the table would be left pointing nowhere.
void requireLinkEnds(const Schema& schema, const RecordTable& table, const ColumnMapping& mapping)
{
    const LinkKind* kind = linkKindByTable(table.name);
    // A table that is no link table has no ends to keep.
    if (!kind)
        return;
    const TextSet existing = schema.columnsOf(table.name);
    for (const QString& column : {kind->firstColumn, kind->secondColumn}) {
        // Only an end that the present table really has can be lost, so one missing there is no
        // reason to refuse. The targets are already quoted for SQL, hence the quoting of the name
        // before the comparison.
        if (existing.contains(column) && !mapping.targets.contains(sql::identifier(column), Qt::CaseInsensitive)) {
            throw DatabaseException(
                QString("The layout of %1 lacks the column %2, which holds its links.").arg(table.modul, column));
        }
    }
}

} // namespace

// The suffix is made once, so all backups of one run carry the same time in their names.
TableRebuild::TableRebuild(Schema& schema, QString logSource)
    : m_schema(schema), m_logSource(std::move(logSource)), m_backupSuffix("_bak_" + im::DateTimeString())
{}

// An empty onlyModul stands for all modules. When a table fails, those committed before it stay
// rebuilt and their backups stay in the database, because dropBackups() is not reached. The
// exception goes on to the caller after it has been logged.
void TableRebuild::run(const QString& onlyModul)
{
    log("****** ALTER TABLE START **********************************");
    try {
        rebuildChangedTables(onlyModul);
    } catch (const DatabaseException&) {
        logError("****** ALTER TABLE ABORTED **********************************");
        throw;
    }
    dropBackups();
    log("****** ALTER TABLE ENDED WITH SUCCESS *********************");
}

void TableRebuild::rebuildChangedTables(const QString& onlyModul)
{
    requireFreeColumnNames(m_schema);
    // The list is complete before the first rebuild, so an unknown module stops the run while all
    // tables are still as they were.
    for (const RecordTable& table : tablesOfLayout()) {
        if (!onlyModul.isEmpty() && !text::same(onlyModul, table.modul))
            continue;
        log("ALTER TABLE : Modul : " + table.modul + " =================");
        // Below zero the comparison itself failed and its text is in imLastErrorMessage; zero
        // means no change; above zero the table is rebuilt.
        const int changed = m_schema.layoutHasChanged(table.modul);
        if (changed < 0)
            throw DatabaseException(imLastErrorMessage);
        if (changed > 0)
            rebuild(table);
        else
            log("Modul has no changes : " + table.modul);
    }
    // Runs even when onlyModul has limited the rebuild to one module.
    forgetModulesWithoutLayout();
}

// Only the known modules and links have tables to rebuild: a layout with the Modul "file" must not reach "files".
std::vector<RecordTable> TableRebuild::tablesOfLayout() const
{
    const QString listing = "SELECT DISTINCT LOWER(Modul) FROM " + m_schema.quotedName("screen_fields");
    const auto moduls = m_schema.run("Error in imAlterTables : ", listing);
    log("ALTER TABLE : successful : " + listing);
    std::vector<RecordTable> tables;
    for (const RowSet& modul : *moduls) {
        const RecordTable* table = recordTableOf(modul.StringAt(0));
        if (!table)
            throw DatabaseException(
                QString("The layout has fields of the unknown module \"%1\".").arg(modul.StringAt(0)));
        tables.push_back(*table);
    }
    return tables;
}

// The order matters throughout. Whatever is read from the old table or the old catalogue has to be
// read before the rename and before refreshCatalogue(). Any exception leaves before the commit,
// and the table's backup is then not listed for dropping.
void TableRebuild::rebuild(const RecordTable& table)
{
    log("ALTER TABLE: " + table.name + ", modul: " + table.modul);
    Transaction transaction =
        explained(imStrings::imDBUISchemaBeginFailed(), [this] { return Transaction(m_schema.database()); });

    ColumnMapping mapping = mapColumns(m_schema, table);
    requireLinkEnds(m_schema, table, mapping);
    // Needs the table under its own name and db_fields as the last rebuild left it. After
    // refreshCatalogue() the fields that left the layout could no longer be found there.
    const auto archived = archivedColumns(table, mapping);
    // Joining the mapping makes copyRows() carry the archives along with the fields. Each source
    // must be added together with its target, as the two lists are paired by position.
    for (const ArchivedColumn& column : archived) {
        mapping.sources << sql::identifier(column.source);
        mapping.targets << sql::identifier(column.target);
    }
    // SQLite keeps index and trigger names unique in the database, and a renamed table takes its
    // own along. They must be gone from the old table before the same names can be used on the new
    // one. Their statements are also read before the rename, which would rewrite them for the
    // backup.
    const auto indexes = detachIndexes(table);
    const auto triggers = detachTriggers(table);
    const QString backup = renameToBackup(table);
    // The old name is free again only after the rename.
    execute("Create table", table, m_schema.createStatement(table));
    addArchivedColumns(table, archived);
    // Before the triggers are back, which would stamp every row as new.
    copyRows(backup, table, mapping);
    verifyCopy(backup, table);
    carryOverSequence(backup, table);
    refreshCatalogue(table);
    restoreIndexes(indexes, table);
    for (const Trigger& trigger : triggers) {
        // Those that mark rows as waiting for their keys in the language's order come back with the keys' columns,
        // which the copy leaves behind, as the indexes are checked.
        if (m_schema.isOrderTrigger(trigger.name, table.name))
            continue;
        // The program's triggers for other programs' writes are made again after the login's check, for the new
        // columns, which may lack what they read.
        if (FileTriggers::isOwn(m_schema, trigger.name, table.name))
            continue;
        m_schema.run("ERROR: ALTER TABLE : Recreation of Trigger failed : " + m_schema.fullName(table.name) + ", ",
                     trigger.statement);
        log("ALTER TABLE : SQLEXecute  : " + trigger.statement);
    }

    explained(imStrings::imDBUISchemaCommitFailed(), [&] { transaction.commit(); });
    // Only a committed rebuild has a backup to drop.
    m_backups << backup;
    log("ALTER TABLE : Commit all changes on : " + m_schema.fullName(table.name));
}

// The archived columns stay as they are; a catalogued field that is gone from the layout leaves its column to a new
// archive, unless a field of the layout takes the column over by its name.
std::vector<TableRebuild::ArchivedColumn> TableRebuild::archivedColumns(const RecordTable& table,
                                                                        const ColumnMapping& mapping) const
{
    // The columns the table has now, each with its declared type, which the archive takes over.
    std::map<QString, QString, text::Less> types;
    const auto columns = m_schema.database().TableColumns(m_schema.fullName(table.name));
    for (const RowSet& column : *columns)
        types.emplace(column.Column("ColumnName").StringValue(), column.Column("FieldType").StringValue());
    std::vector<ArchivedColumn> archived;
    TextSet names;
    for (const auto& [name, type] : types) {
        // An archive from an earlier rebuild keeps its name, so source and target are the same.
        // One that the mapping already carries is left out, as it would otherwise appear twice in
        // the copy.
        if (isArchivedColumn(name) && !mapping.carried.contains(name, Qt::CaseInsensitive)) {
            archived.push_back({name, name, type});
            names.insert(name);
        }
    }
    // A field is known by its GUID, so one that was merely given another column still counts as
    // part of the layout.
    TextSet inLayout;
    for (const FieldColumn& field : m_schema.fieldsOf(table))
        inLayout.insert(field.GUID);
    const auto catalogued = m_schema.run(imStrings::imDBUISchemaMappingFailed(),
                                         "SELECT id, GUID, DBFieldName FROM " + m_schema.quotedName("db_fields") +
                                             " WHERE Modul = ? COLLATE NOCASE ORDER BY id",
                                         {table.modul});
    for (const RowSet& field : *catalogued) {
        const QString column = field.StringAt(2).trimmed();
        const auto type = types.find(column);
        // Nothing is archived when the field names no column, is still in the layout, or its
        // column is not in the table. The same holds when the mapping carries the column or an
        // earlier row of the catalogue has already archived it; of two rows with the same column,
        // the one with the lower id names the archive.
        if (column.isEmpty() || inLayout.contains(field.StringAt(1)) || type == types.end() ||
            mapping.carried.contains(column, Qt::CaseInsensitive) ||
            std::ranges::any_of(archived, [&](const auto& each) { return text::same(each.source, column); }))
            continue;
        const QString name = archivedColumnName(field.StringAt(0), column);
        QString target = name;
        // A name taken by a column of the old table or by another archive gets a number:
        // "kp_archive_12_Remarks" becomes "kp_archive_12_Remarks_2", then "_3".
        for (int attempt = 2; names.contains(target) || types.contains(target); ++attempt)
            target = name + u'_' + QString::number(attempt);
        names.insert(target);
        archived.push_back({column, target, type->second});
        log("ALTER TABLE : The column " + column + " of a field that left the layout is kept as " + target);
    }
    return archived;
}

void TableRebuild::addArchivedColumns(const RecordTable& table, const std::vector<ArchivedColumn>& archived)
{
    // The type as the file declares it, where it is a plain type name: what else the file's schema says is no part of
    // a statement of ours.
    static const QRegularExpression plainType(R"(^[A-Za-z_][A-Za-z0-9_ ]*(\([0-9 ,+-]*\))?$)");
    for (const ArchivedColumn& column : archived) {
        const QString type = plainType.match(column.type).hasMatch() ? u' ' + column.type : QString();
        execute("Keeping an archived column", table,
                "ALTER TABLE " + m_schema.quotedName(table.name) + " ADD COLUMN " + sql::identifier(column.target) +
                    type);
    }
}

std::vector<Schema::Index> TableRebuild::detachIndexes(const RecordTable& table)
{
    const auto indexes =
        m_schema.indexesOf(table.name, "imAlterTables", "ALTER TABLE : Error retrieving list of indexes : ");
    log("ALTER TABLE : successful : " + Schema::indexListQuery());
    log("ALTER TABLE : Dropping Indexes");
    for (const Schema::Index& index : indexes)
        execute("Dropping Indexes", table, "DROP INDEX " + sql::identifier(index.name));
    return indexes;
}

// Returns name and statement of each trigger, so that rebuild() can choose which to run again. The
// table name is bound as a value here, so it is the full name without quotes.
std::vector<TableRebuild::Trigger> TableRebuild::detachTriggers(const RecordTable& table)
{
    const QString listing =
        "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE";
    const auto rows =
        m_schema.run("ALTER TABLE : Error retrieving list of triggers : ", listing, {m_schema.fullName(table.name)});
    log("ALTER TABLE : successful : " + listing);
    log("ALTER TABLE : Dropping Triggers");
    std::vector<Trigger> triggers;
    for (const RowSet& row : *rows) {
        triggers.push_back({row.StringAt(0), row.StringAt(1)});
        execute("Dropping Triggers", table, "DROP TRIGGER " + sql::identifier(triggers.back().name));
    }
    return triggers;
}

// Returns the name in the short form that quotedName() and fullName() expect. If "files" with the
// suffix is already there, the next names tried end in "_2", "_3" and so on.
QString TableRebuild::renameToBackup(const RecordTable& table)
{
    QString backup = table.name + m_backupSuffix;
    for (int attempt = 2; m_schema.hasTable(backup); ++attempt)
        backup = table.name + m_backupSuffix + "_" + QString::number(attempt);
    execute("Rename table", table,
            "ALTER TABLE " + m_schema.quotedName(table.name) + " RENAME TO " + m_schema.quotedName(backup));
    return backup;
}

// The first target receives the first source, and so on: targets x,y with sources a,b give "(x,y)
// SELECT a,b". Both lists must have the same length, or SQLite refuses the statement.
void TableRebuild::copyRows(const QString& backup, const RecordTable& table, const ColumnMapping& mapping)
{
    const QString copy = "INSERT INTO " + m_schema.quotedName(table.name) + " (" + mapping.targets.join(u',') +
                         ") SELECT " + mapping.sources.join(u',') + " FROM " + m_schema.quotedName(backup);
    log("ALTER TABLE : successful sqlSTR creation : " + copy);
    execute("Insert into table", table, copy);
}

// Equal counts alone are not enough: ids 1,2,3 copied as 1,2,4 give three rows each, but id 3 is
// not found. Two empty tables pass. Only the ids are compared, not the other columns.
void TableRebuild::verifyCopy(const QString& backup, const RecordTable& table) const
{
    const QString isComplete =
        QString("SELECT (SELECT COUNT(*) FROM %1) = (SELECT COUNT(*) FROM %2) "
                "AND NOT EXISTS (SELECT 1 FROM %1 s LEFT JOIN %2 t ON t.id=s.id WHERE t.id IS NULL)")
            .arg(m_schema.quotedName(backup), m_schema.quotedName(table.name));
    if (!m_schema.run(imStrings::imDBUISchemaVerifyFailed(), isComplete)->ColumnAt(0).BooleanValue())
        throw DatabaseException(imStrings::imDBUISchemaRowsNotPreserved() + m_schema.fullName(table.name));
}

// The counter went with the renamed table. Without it, the ids of deleted records would be given out again.
void TableRebuild::carryOverSequence(const QString& backup, const RecordTable& table)
{
    const QString name = m_schema.fullName(table.name);
    // The rename moves the old counter to the backup's name, and the copy may have started a new
    // one. If the old stands at 57 and the highest id copied is 40, 57 is kept and the next record
    // gets 58.
    const qint64 highest = m_schema
                               .run("ALTER TABLE : ", "SELECT MAX(seq) FROM sqlite_sequence WHERE name IN (?, ?)",
                                    {m_schema.fullName(backup), name})
                               ->ColumnAt(0)
                               .IntegerValue();
    // sqlite_sequence has no unique key on the name, so the row is removed first; an insert alone
    // could leave two for one table.
    execute("Keeping the sequence", table, "DELETE FROM sqlite_sequence WHERE name = ?", {name});
    execute("Keeping the sequence", table, "INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)", {name, highest});
}

// Replaces the module's rows in db_fields with its present fields from screen_fields. It shares
// the table's transaction, so that catalogue and table change together, and the next rebuild finds
// here which fields have left the layout.
void TableRebuild::refreshCatalogue(const RecordTable& table)
{
    const QString catalogue = m_schema.quotedName("db_fields");
    const QString clear = "DELETE FROM " + catalogue + " WHERE Modul = ? COLLATE NOCASE";
    execute("Delete from table db_fields", table, clear, {table.modul});
    log("ALTER TABLE : Clearing table dbFields successful : " + clear);
    log("ALTER TABLE : Attempting to fill table  : " + m_schema.fullName("db_fields"));
    const QString fill = "INSERT INTO " + catalogue +
                         " (GUID, LastUpdated, Modul, DBFieldName) SELECT GUID, LastUpdated, Modul, DBFieldName FROM " +
                         m_schema.quotedName("screen_fields") + " WHERE Modul = ? COLLATE NOCASE AND " + kIsCatalogued;
    execute("INSERT into db_fields", table, fill, {table.modul});
    log("ALTER TABLE : Inserting to dbFields successful : " + fill);
}

// The indexes of fields come from the layout. One that was added by hand returns unless it has lost a column. When
// another cannot be made again, it is logged, those after it are left out, and the table gets the layout's indexes
// all the same.
void TableRebuild::restoreIndexes(const std::vector<Schema::Index>& indexes, const RecordTable& table)
{
    // Read from the new table, which already has its archived columns.
    const TextSet columns = m_schema.columnsOf(table.name);
    const auto isGone = [&](const QString& column) { return !column.isEmpty() && !columns.contains(column); };
    bool replayFailed = false;
    for (const Schema::Index& index : indexes) {
        // A kept sort's index is made again when the list needs it, on a connection of its own, after the change; one
        // in the language's order with its keys, which the copy leaves behind, as the indexes are checked.
        if (m_schema.isFieldIndex(index, table) || m_schema.isKeptIndex(index, table.name) ||
            m_schema.isOrderedIndex(index, table.name))
            continue;
        try {
            // Checked before the statement runs, because SQLite may take a double-quoted name
            // without a column for a text and build the index on that. The message has the words
            // of SQLite's own error, so the handler below treats both alike.
            if (const auto gone = std::ranges::find_if(index.columns, isGone); gone != index.columns.end())
                throw DatabaseException("no such column: " + *gone + ", " + index.statement);
            m_schema.run("ALTER TABLE : Recreation of Index failed : " + m_schema.fullName(table.name) + ", ",
                         index.statement);
            log("ALTER TABLE : SQLExecute : " + index.statement);
        } catch (const DatabaseException& error) {
            if (error.Message.contains("no such column")) {
                logError("ALTER TABLE : The index " + index.name + " is dropped with its column : " + error.Message);
                continue;
            }
            logError(error.Message);
            replayFailed = true;
            break;
        }
    }
    // In both cases a failure of the layout's indexes leaves the function and ends the rebuild
    // before its commit.
    if (!replayFailed)
        return m_schema.createFieldIndexes(table);
    explained("ALTER DATABASE: Index creation failed. Alteration of database annulated. ",
              [&] { m_schema.createFieldIndexes(table); });
    logError("ALTER TABLE : default indexes created");
}

// Such a table keeps its columns, but must not look changed at every login.
void TableRebuild::forgetModulesWithoutLayout()
{
    // COALESCE turns a missing Modul into an empty text. Compared as NULL, such a row would never
    // meet the condition and would stay.
    m_schema.run("ALTER TABLE : Delete from table db_fields failed : ",
                 "DELETE FROM " + m_schema.quotedName("db_fields") +
                     " WHERE LOWER(COALESCE(Modul,'')) NOT IN (SELECT LOWER(Modul) FROM " +
                     m_schema.quotedName("screen_fields") + ")");
}

// A backup that can't be dropped is logged and left behind, since its table is already rebuilt and
// committed. The list is emptied before the first drop, so a later call does not try the same
// tables again.
void TableRebuild::dropBackups()
{
    for (const QString& backup : std::exchange(m_backups, {})) {
        const QString statement = "DROP TABLE " + m_schema.quotedName(backup);
        try {
            m_schema.run("ALTER TABLE : Drop of backup table failed : ", statement);
            log("DROPPING BACKUP TABLE : " + statement);
        } catch (const DatabaseException& error) {
            logError(error.Message);
        }
    }
}

// The step and the table go into the message of a failure. The statement is logged as successful
// only after it has run, so a failed one appears in the exception instead.
void TableRebuild::execute(const QString& step, const RecordTable& table, const QString& sql,
                           const QVariantList& values)
{
    m_schema.run("ALTER TABLE : " + step + " failed : " + m_schema.fullName(table.name) + ", ", sql, values);
    log("ALTER TABLE : successful : " + sql);
}

void TableRebuild::log(const QString& message) const
{
    // The source in brackets tells a rehearsal from a real run, as both write the same messages.
    im::logEvent("[" + m_logSource + "] " + message);
}

void TableRebuild::logError(const QString& message) const
{
    im::logError("[" + m_logSource + "] " + message);
}

// Tries the stored layout on the real tables; an exception tells the caller that it can't be
// applied. The names are checked before anything is created from them.
void rehearseStoredLayout(Schema& schema)
{
    requirePlainNames(schema);
    const Transaction neverCommitted(schema.database());
    schema.createTables();
    // Calls rebuildChangedTables() and not run(), so the backups are not dropped one by one; the
    // list of them goes away with this object.
    TableRebuild(schema, "imDB.rehearseStoredLayout").rebuildChangedTables();
    schema.createIndexes();
}

} // namespace imDB
