// Layout changes on a server database. The server commits every ALTER TABLE by itself, so nothing of a table change
// can be rolled back: each change is planned with the statement that reverses it, all of them before the first runs,
// and what ran is reversed in the opposite order when a later step fails. The layout's own rows change in one
// transaction after the tables. A named lock keeps a second change of the same database and prefix out, from any
// session; a backup is written before the first table changes.
#include "core/db/mysql/mysql_layout_journal.h"

#include "core/db/schema/schema.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "core/util/logging.h"
#include "platform/sql/mysql_database.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_database.h"

namespace {

constexpr qint64 kFoundByBackend = -1;
const QString kStage = "im_layout_stage";
// The longest name that the schema gives a table or trigger after its prefix.
const QString kLongestFixedName = "trg_customproperties_insert";
// Rows of the layout go to the stage in batches, each one statement.
constexpr qsizetype kStagedRowsPerStatement = 100;

QString typeWord(const QString& definition)
{
    return definition.section(u' ', 0, 0);
}

QString afterTypeWord(const QString& definition)
{
    const qsizetype space = definition.indexOf(u' ');
    return space < 0 ? QString() : definition.mid(space);
}

bool isUnique(const QString& definition)
{
    return definition.endsWith(QStringLiteral(" UNIQUE"), Qt::CaseInsensitive);
}

qint64 varcharLength(const QString& type)
{
    if (!type.startsWith(QStringLiteral("VARCHAR("), Qt::CaseInsensitive) || !type.endsWith(u')'))
        return -1;
    bool ok = false;
    const qint64 length = type.mid(8, type.size() - 9).toLongLong(&ok);
    return ok ? length : -1;
}

bool isProtected(const RowSet& field)
{
    return field.Column("SysRequired").BooleanValue() ||
           field.Column("DBFieldName").StringValue().startsWith(QStringLiteral("id_"), Qt::CaseInsensitive);
}

bool wantsPlainIndex(const RowSet& field)
{
    return field.Column("IsIndexed").BooleanValue() && !field.Column("IsUnique").BooleanValue();
}

QString indexName(const QString& column)
{
    return imDB_MySQL::SchemaName("idx_" + column);
}

} // namespace

bool imDB_MySQL::SchemaPrefixFits(const QString& prefix)
{
    return !prefix.isEmpty() && !SchemaName(prefix + kLongestFixedName).isEmpty();
}

bool imDB_MySQL::CanWidenColumn(const QString& oldDefinition, const QString& newDefinition)
{
    if (isUnique(oldDefinition) || isUnique(newDefinition))
        return false;
    // NOT NULL and the default stay exactly as they are.
    if (afterTypeWord(oldDefinition) != afterTypeWord(newDefinition))
        return false;
    const QString from = typeWord(oldDefinition).toUpper(), to = typeWord(newDefinition).toUpper();
    if (from == u"BOOLEAN" && to == u"BIGINT")
        return true;
    if (from == u"DATE" && to == u"DATETIME")
        return true;
    const qint64 oldLength = varcharLength(from), newLength = varcharLength(to);
    return oldLength > 0 && newLength > oldLength;
}

// Plans the ALTER TABLE statements of one module's table, each with the one that reverses it, in three steps: the
// columns of the current layout, the staged fields (new, changed, renamed), and the fields that left the layout.
class imDB_MySQL::LayoutPlanner {
public:
    LayoutPlanner(imDB_MySQL& backend, const QString& module, QStringList& forward, QStringList& undo, bool isImport)
        : m_backend(backend), m_module(module), m_forward(forward), m_undo(undo), m_isImport(isImport),
          m_table(imDB_MySQL::SchemaName(backend.SchemaPrefix() + backend.SchemaTarget(module))),
          m_head("ALTER TABLE " + m_table + u' ')
    {}

    bool readCurrentLayout();
    bool planStagedFields();
    bool archiveRemovedFields();

private:
    struct OldField {
        QString guid;
        QString column;
        bool isProtected = false;
        QString archive;
        QString definition;
        bool hasPlainIndex = false;
        bool staged = false;
    };

    bool planStagedField(const RowSet& row);
    bool fail(const QString& message) { return m_backend.Fail(kFoundByBackend, message); }
    void add(const QString& change, const QString& reversal)
    {
        m_forward << m_head + change;
        m_undo << m_head + reversal;
    }
    static QString addIndex(const QString& column)
    {
        return "ADD INDEX " + indexName(column) + " (" + imDB_MySQL::SchemaName(column) + u')';
    }
    static QString dropIndex(const QString& column) { return "DROP INDEX " + indexName(column); }
    static QString renameIndex(const QString& from, const QString& to)
    {
        return "RENAME INDEX " + indexName(from) + " TO " + indexName(to);
    }
    static QString renameColumn(const QString& from, const QString& to)
    {
        return "RENAME COLUMN " + imDB_MySQL::SchemaName(from) + " TO " + imDB_MySQL::SchemaName(to);
    }

    imDB_MySQL& m_backend;
    const QString m_module;
    QStringList& m_forward;
    QStringList& m_undo;
    const bool m_isImport;
    const QString m_table, m_head;
    // In the order of the current layout; GUIDs compare without regard to case.
    std::vector<OldField> m_oldFields;
    TextMap<size_t> m_byGuid;
    // Names of one table are one name whatever their case.
    TextSet m_used;
};

bool imDB_MySQL::LayoutPlanner::readCurrentLayout()
{
    const auto current = m_backend.LayoutFields(m_module, false);
    for (const RowSet& row : *current) {
        OldField field;
        field.guid = row.Column("GUID").StringValue();
        field.column = row.Column("DBFieldName").StringValue();
        field.isProtected = isProtected(row);
        field.archive = imDB::archivedColumnName(row.Column("id").StringValue(), field.column);
        field.definition = m_backend.ColumnSpec(row, field.column);
        if (field.definition.isEmpty())
            return false;
        field.hasPlainIndex = wantsPlainIndex(row);
        m_byGuid.emplace(field.guid, m_oldFields.size());
        m_oldFields.push_back(field);
    }
    return true;
}

bool imDB_MySQL::LayoutPlanner::planStagedFields()
{
    const auto staged = m_backend.LayoutFields(m_module, true);
    for (const RowSet& row : *staged)
        if (!planStagedField(row))
            return false;
    return true;
}

bool imDB_MySQL::LayoutPlanner::planStagedField(const RowSet& row)
{
    const QString guid = row.Column("GUID").StringValue();
    const QString name = row.Column("DBFieldName").StringValue();
    if (imDB::isArchivedColumn(name) || imDB_MySQL::SchemaName(name).isEmpty() || guid.trimmed().isEmpty() ||
        m_used.contains(name))
        return fail(imStrings::imDBUIFieldInvalidOrDuplicate() + m_module);
    m_used.insert(name);
    const QString definition = m_backend.ColumnSpec(row, name);
    if (definition.isEmpty())
        return false;
    const bool wantsIndex = wantsPlainIndex(row);
    if (wantsIndex && indexName(name).isEmpty())
        return fail(imStrings::imDBUIIndexNameTooLong());

    const auto found = m_byGuid.find(guid);
    if (found == m_byGuid.end()) {
        if (definition.contains(QStringLiteral(" NOT NULL")) && !definition.contains(QStringLiteral(" DEFAULT "))) {
            if (!m_isImport)
                return fail(imStrings::imDBUIRequiredFieldNoDefault() + name);
            if (m_backend.APIConnection().SelectSQL("SELECT 1 FROM " + m_table + " LIMIT 1")->RowCount() > 0)
                return fail(imStrings::imDBUIExistingRecordsNoDefault() + name);
        }
        add("ADD COLUMN " + imDB_MySQL::SchemaName(name) + u' ' + definition,
            "DROP COLUMN " + imDB_MySQL::SchemaName(name));
        if (wantsIndex)
            add(addIndex(name), dropIndex(name));
        return true;
    }

    OldField& old = m_oldFields[found->second];
    old.staged = true;
    // The definition changes under the old name, before any rename; the exact text counts.
    if (old.definition != definition) {
        if (m_isImport) {
            if (!m_backend.PlanImportColumn(m_backend.SchemaTarget(m_module), old.column, old.definition, definition,
                                            m_forward, m_undo))
                return false;
        } else if (old.isProtected || !imDB_MySQL::CanWidenColumn(old.definition, definition)) {
            return fail(imStrings::imDBUIConversionCheckRequired() + name);
        } else {
            add("MODIFY COLUMN " + imDB_MySQL::SchemaName(old.column) + u' ' + definition,
                "MODIFY COLUMN " + imDB_MySQL::SchemaName(old.column) + u' ' + old.definition);
        }
    }
    bool hasIndex = old.hasPlainIndex;
    // A change of case alone renames the column too.
    if (old.column != name) {
        if (old.isProtected || (!m_isImport && isUnique(definition)))
            return fail(imStrings::imDBUIFieldProtected() + old.column);
        // An index whose name would be too long under the new name is dropped under the old one first.
        if (hasIndex && indexName(name).isEmpty()) {
            add(dropIndex(old.column), addIndex(old.column));
            hasIndex = false;
        }
        add(renameColumn(old.column, name), renameColumn(name, old.column));
        if (hasIndex)
            add(renameIndex(old.column, name), renameIndex(name, old.column));
    }
    if (wantsIndex && !hasIndex)
        add(addIndex(name), dropIndex(name));
    else if (!wantsIndex && hasIndex)
        add(dropIndex(name), addIndex(name));
    return true;
}

// A field that left the layout keeps its data in an archive column; no column is ever dropped.
bool imDB_MySQL::LayoutPlanner::archiveRemovedFields()
{
    for (const OldField& old : m_oldFields) {
        if (old.staged)
            continue;
        const bool constrained = old.definition.contains(QStringLiteral(" NOT NULL")) || isUnique(old.definition);
        if (old.isProtected || (!m_isImport && constrained))
            return fail(imStrings::imDBUIProtectedFieldRemoval() + old.column);
        const bool stillStaged = m_backend.APIConnection()
                                     .SelectSQL("SELECT 1 FROM " + kStage +
                                                " WHERE GUID=" + imDB_MySQL::SchemaLiteral(old.guid) + " LIMIT 1")
                                     ->RowCount() > 0;
        if (stillStaged || m_used.contains(old.column))
            return fail(imStrings::imDBUIFieldMappingChanged() + old.column);
        if (m_isImport && constrained &&
            !m_backend.PlanImportColumn(m_backend.SchemaTarget(m_module), old.column, old.definition,
                                        typeWord(old.definition), m_forward, m_undo))
            return false;
        add(renameColumn(old.column, old.archive), renameColumn(old.archive, old.column));
        if (old.hasPlainIndex)
            add(renameIndex(old.column, old.archive), renameIndex(old.archive, old.column));
    }
    return true;
}

bool imDB_MySQL::PlanLayout(const QString& module, QStringList& forward, QStringList& undo, bool isImport)
{
    LayoutPlanner planner(*this, module, forward, undo, isImport);
    return planner.readCurrentLayout() && planner.planStagedFields() && planner.archiveRemovedFields();
}

bool imDB_MySQL::StageLayout(SQLiteDatabase& source, const QString& moduleName, const QString& moduleCode,
                             bool isImport, GuidMap& guidMap)
{
    MySQLDatabase& database = APIConnection();
    const QString fields = SchemaName(SchemaPrefix() + "screen_fields");
    const QStringList stored = database.SelectSQL("SELECT * FROM " + fields + " LIMIT 1")->ColumnNames();
    const auto sample = source.SelectSQL("SELECT * FROM screen_fields LIMIT 1");
    const QStringList offered = sample->ColumnNames();
    if (sample->RowCount() == 0 || (!isImport && stored.size() != offered.size()))
        return Fail(kFoundByBackend, imStrings::imDBUILayoutFileIncompatible());
    // The stored table's columns; a layout file may have more, which are left behind.
    QStringList columns, sourceColumns;
    for (const QString& column : stored) {
        const auto match =
            std::find_if(offered.begin(), offered.end(), [&](const QString& name) { return text::same(name, column); });
        if (match == offered.end())
            return Fail(kFoundByBackend, imStrings::imDBUILayoutColumnMissing() + column);
        if (!text::same(column, QStringLiteral("id")))
            columns << SchemaName(column);
        sourceColumns << sql::identifier(*match);
    }

    // The rows keep their ids in the stage, and their values as the source holds them.
    const auto rows = source.SelectSQL("SELECT " + sourceColumns.join(u',') + " FROM screen_fields ORDER BY id");
    const QString insert = "INSERT INTO " + kStage + " (" + [&] {
        QStringList all;
        for (const QString& column : stored)
            all << SchemaName(column);
        return all.join(u',');
    }() + ") VALUES ";
    const QString placeholders = u'(' + QStringList(stored.size(), "?").join(u',') + u')';
    QStringList tuples;
    QVariantList values;
    const auto flush = [&] {
        if (tuples.isEmpty())
            return;
        database.ExecuteSQL(insert + tuples.join(u','), values);
        tuples.clear();
        values.clear();
    };
    for (const RowSet& row : *rows) {
        // The field's column would take the place of the list's sort keys, which then overwrite what it holds.
        if (const QString problem = imDB::orderKeyFieldProblem(row); !problem.isEmpty())
            return Fail(kFoundByBackend, problem);
        for (int c = 0; c < row.ColumnCount(); ++c)
            values << row.ColumnAt(c).Value();
        tuples << placeholders;
        if (tuples.size() == kStagedRowsPerStatement)
            flush();
    }
    flush();

    if (!moduleName.isEmpty() && !StageOtherLayouts(source, fields, columns, moduleName, moduleCode))
        return false;
    if (isImport && !PairImportedFields(fields, guidMap))
        return false;

    if (database
            .SelectSQL("SELECT 1 FROM " + fields + " o LEFT JOIN " + kStage +
                       " n ON n.GUID=o.GUID WHERE o.SysRequired=1 AND (n.id IS NULL OR COALESCE(n.SysRequired,0)<>1) "
                       "LIMIT 1")
            ->RowCount() > 0)
        return Fail(kFoundByBackend, imStrings::imDBUISystemFieldsUnprotected());

    // A lookup table that the layout names must be there already: a change of the layout makes none.
    const auto lookups =
        database.SelectSQL("SELECT DISTINCT DBTableName FROM " + kStage +
                           " WHERE DBFieldType='integer' AND ControlType='combobox' AND DBTableName<>''");
    for (const RowSet& row : *lookups) {
        const QString table = SchemaName(SchemaPrefix() + row.StringAt(0));
        if (table.isEmpty())
            return Fail(kFoundByBackend, imStrings::imDBUILookupTableInvalid());
        database.SelectSQL("SELECT id FROM " + table + " LIMIT 0");
    }
    return true;
}

bool imDB_MySQL::StageOtherLayouts(SQLiteDatabase& source, const QString& fields, const QStringList& columns,
                                   const QString& moduleName, const QString& moduleCode)
{
    MySQLDatabase& database = APIConnection();
    const auto named = source.SelectSQL("SELECT Modul FROM modul_info");
    if (named->RowCount() == 0 || !text::same(named->StringAt(0), moduleName))
        return Fail(kFoundByBackend, imStrings::imDBUIModuleIncorrect());
    if (named->RowCount() > 1)
        return Fail(kFoundByBackend, imStrings::imDBUIModuleFileAmbiguous());
    bool hasOwnLayout = false;
    QStringList replaced;
    const auto modules = database.SelectSQL("SELECT DISTINCT Modul FROM " + kStage);
    for (const RowSet& row : *modules) {
        const QString modul = row.StringAt(0);
        const QStringList parts = modul.split(u'_');
        const bool ownLink = text::same(parts.value(0), QStringLiteral("link")) &&
                             (text::same(parts.value(1), moduleCode) || text::same(parts.value(2), moduleCode));
        if (text::same(modul, moduleName))
            hasOwnLayout = true;
        else if (!ownLink)
            return Fail(kFoundByBackend, imStrings::imDBUIModuleFileOtherLayouts() + modul);
        replaced << SchemaLiteral(modul);
    }
    if (!hasOwnLayout)
        return Fail(kFoundByBackend, imStrings::imDBUIModuleLayoutMissing());
    database.ExecuteSQL("INSERT INTO " + kStage + " (" + columns.join(u',') + ") SELECT " + columns.join(u',') +
                        " FROM " + fields + " WHERE Modul NOT IN (" + replaced.join(u',') + u')');
    return true;
}

bool imDB_MySQL::PairImportedFields(const QString& fields, GuidMap& guidMap)
{
    MySQLDatabase& database = APIConnection();
    const auto pairs = database.SelectSQL(
        "SELECT o.id,n.id,o.GUID=n.GUID,ownerField.id,n.GUID,o.GUID FROM " + fields + " o JOIN " + kStage +
        " n ON n.Modul=o.Modul AND n.WindowName=o.WindowName AND n.DBTableName=o.DBTableName "
        "AND n.DBFieldName=o.DBFieldName AND n.ScreenFieldName=o.ScreenFieldName AND n.ControlType=o.ControlType "
        "AND n.DBFieldType=o.DBFieldType LEFT JOIN " +
        fields +
        " ownerField ON ownerField.GUID=n.GUID WHERE TRIM(o.DBFieldName)<>'' AND TRIM(o.ScreenFieldName)<>'' "
        "AND TRIM(n.GUID)<>'' AND TRIM(o.GUID)<>''");
    QSet<qint64> storedPaired, stagedPaired;
    QStringList pending;
    for (const RowSet& row : *pairs) {
        const qint64 storedId = row.ColumnAt(0).IntegerValue(), stagedId = row.ColumnAt(1).IntegerValue();
        if (storedPaired.contains(storedId) || stagedPaired.contains(stagedId))
            return Fail(kFoundByBackend, imStrings::imDBUILayoutMappingAmbiguous());
        storedPaired.insert(storedId);
        stagedPaired.insert(stagedId);
        if (row.ColumnAt(2).BooleanValue())
            continue;
        if (!row.ColumnAt(3).IsNull())
            return Fail(kFoundByBackend, imStrings::imDBUIImportedFieldIDConflict());
        guidMap[row.StringAt(4)] = row.StringAt(5);
        pending << "UPDATE " + kStage + " n JOIN " + fields + " o ON o.id=" + QString::number(storedId) +
                       " SET n.GUID=o.GUID WHERE n.id=" + QString::number(stagedId);
    }
    for (const QString& statement : pending)
        database.ExecuteSQL(statement);
    database.ExecuteSQL("UPDATE " + kStage + " n JOIN " + fields +
                        " o ON o.GUID=n.GUID SET n.SysRequired=1 WHERE o.SysRequired=1");
    return true;
}

bool imDB_MySQL::ApplyLayout(SQLiteDatabase& source, const QString& moduleName, const QString& moduleCode,
                             bool isImport, const GuidMap& guidMap)
{
    MySQLDatabase& database = APIConnection();
    QStringList forward, undo, modules;
    TextMap<QStringList> changes;
    for (const QString& module : SchemaModules()) {
        modules << SchemaLiteral(module);
        const qsizetype planned = forward.size();
        if (!PlanLayout(module, forward, undo, isImport))
            return false;
        if (forward.size() > planned)
            changes[SchemaTarget(module)] = forward.mid(planned);
    }
    if (database
            .SelectSQL("SELECT 1 FROM " + kStage +
                       " WHERE GUID IS NULL OR TRIM(GUID)='' OR (DBFieldName<>'' AND DBFieldType<>'' AND "
                       "COALESCE(Modul,'') NOT IN (" +
                       modules.join(u',') + ")) LIMIT 1")
            ->RowCount() > 0)
        return Fail(kFoundByBackend, imStrings::imDBUIGUIDOrModuleInvalid());

    QStringList insertList, selectList, setList;
    const QStringList stagedColumns = database.SelectSQL("SELECT * FROM " + kStage + " LIMIT 1")->ColumnNames();
    for (const QString& column : stagedColumns) {
        if (text::same(column, QStringLiteral("id")))
            continue;
        const QString name = SchemaName(column);
        insertList << name;
        selectList << "n." + name;
        setList << "o." + name + "=n." + name;
    }
    if (!imBackup())
        return false;

    const QString fields = SchemaName(SchemaPrefix() + "screen_fields");
    const QString catalogue = SchemaName(SchemaPrefix() + "db_fields");
    const QString catalogued = "(TRIM(f.DBFieldName)<>'' OR (f.ControlType='text' AND f.Bool3=1))";
    LayoutJournal journal(*this);
    qsizetype executed = 0;
    bool journaled = false, begun = false, committing = false;
    try {
        // A trigger of the names that reads a column that changes goes first, as the change may take the column away;
        // it is made anew after the change, from the layout that is then in place.
        for (const QString& drop : RecordTextTriggersOn(changes))
            database.ExecuteSQL(drop);
        journal.open(forward, undo);
        journaled = true;
        while (executed < forward.size()) {
            journal.beforeStep(executed, forward[executed]);
            database.ExecuteSQL(forward[executed]);
            journal.mark(executed++, true);
        }
        database.BeginTransaction();
        begun = true;
        database.ExecuteSQL("UPDATE " + fields + " o JOIN " + kStage + " n ON n.GUID=o.GUID SET " + setList.join(u','));
        database.ExecuteSQL("INSERT INTO " + fields + " (" + insertList.join(u',') + ") SELECT " +
                            selectList.join(u',') + " FROM " + kStage + " n LEFT JOIN " + fields +
                            " o ON n.GUID=o.GUID WHERE o.id IS NULL");
        // The delete trigger takes the scripts of the removed fields along, in this transaction.
        database.ExecuteSQL("DELETE o FROM " + fields + " o LEFT JOIN " + kStage +
                            " n ON n.GUID=o.GUID WHERE n.id IS NULL");
        database.ExecuteSQL("DELETE c FROM " + catalogue + " c LEFT JOIN " + fields + " f ON f.GUID=c.GUID AND " +
                            catalogued + " WHERE f.id IS NULL");
        database.ExecuteSQL("UPDATE " + catalogue + " c JOIN " + fields +
                            " f ON f.GUID=c.GUID SET c.LastUpdated=f.LastUpdated,c.Modul=f.Modul,"
                            "c.DBFieldName=f.DBFieldName");
        database.ExecuteSQL("INSERT INTO " + catalogue +
                            " (GUID, LastUpdated, Modul, DBFieldName) SELECT f.GUID,f.LastUpdated,f.Modul,"
                            "f.DBFieldName FROM " +
                            fields + " f LEFT JOIN " + catalogue + " c ON c.GUID=f.GUID WHERE c.id IS NULL AND " +
                            catalogued);
        if (isImport) {
            const QString moduleInfo = SchemaName(SchemaPrefix() + "modul_info");
            database.ExecuteSQL("DELETE FROM " + moduleInfo);
            if (!moduleName.isEmpty())
                database.ExecuteSQL("INSERT INTO " + moduleInfo + " (Modul) VALUES (" + SchemaLiteral(moduleName) +
                                    u')');
            if (!ImportResources(source, moduleName, moduleCode, guidMap))
                throw RuntimeException(imLastErrorMessage);
        }
        // The rows and the end of the journal are one commit: a change cut off before it leaves its journal open.
        journal.close();
        committing = true;
        database.CommitTransaction();
        return true;
    } catch (const RuntimeException& failure) {
        if (committing) {
            // Nothing is reversed, since the change may be in place. The session must not go on inside a
            // transaction that is perhaps still open, where its next statements would wait for a commit too.
            try {
                database.RollbackTransaction();
            } catch (const DatabaseException&) {
            }
            return Fail(failure.ErrorNumber, imStrings::imDBUICommitUncertain() + failure.Message);
        }
        try {
            if (begun)
                database.RollbackTransaction();
            // The statement that failed did nothing; those before it are reversed, the last first.
            for (qsizetype k = executed - 1; k >= 0; --k) {
                database.ExecuteSQL(undo[k]);
                journal.mark(k, false);
            }
            if (journaled)
                journal.close();
        } catch (const DatabaseException& recovery) {
            return Fail(recovery.ErrorNumber, imStrings::imDBUIRecoveryFailed() + recovery.Message);
        }
        return Fail(failure.ErrorNumber, failure.Message);
    }
}

bool imDB_MySQL::MigrateLayout(SQLiteDatabase& source, const QString& moduleName, const QString& moduleCode,
                               bool isImport)
{
    if (!Ready())
        return false;
    if (m_inTransaction || !source.IsConnected())
        return Fail(kFoundByBackend, imStrings::imDBUISessionOrLayoutMissing());
    const QString prefix = SchemaPrefix();
    if (!SchemaPrefixFits(prefix))
        return Fail(kFoundByBackend, imStrings::imDBUIPrefixInvalid());
    const auto level = imPermissionLevel();
    if (level != imPermissions::level::dbadmin && level != imPermissions::level::admin)
        return Fail(kFoundByBackend, imStrings::imDBUISchemaChangeNotAllowed());

    MySQLDatabase& database = APIConnection();
    const QString lock = LayoutLockName();
    bool locked = false, staged = false, succeeded = false;
    try {
        const auto granted = database.SelectSQL("SELECT GET_LOCK(" + lock + ",0)");
        if (granted->RowCount() == 0 || granted->ColumnAt(0).IsNull() || granted->ColumnAt(0).IntegerValue() != 1)
            return Fail(kFoundByBackend, imStrings::imDBUILayoutChangeActive());
        locked = true;
        // A change that was cut off is taken back before this one is planned on the tables as they were.
        try {
            TakeBackLayoutJournal();
        } catch (const DatabaseException& error) {
            throw DatabaseException(imStrings::imDBUIRecoveryFailed() + error.Message, error.ErrorNumber);
        }
        database.ExecuteSQL("CREATE TEMPORARY TABLE " + kStage + " LIKE " + SchemaName(prefix + "screen_fields"));
        staged = true;
        GuidMap guidMap;
        succeeded = StageLayout(source, moduleName, moduleCode, isImport, guidMap) &&
                    ApplyLayout(source, moduleName, moduleCode, isImport, guidMap);
    } catch (const RuntimeException& failure) {
        Fail(failure.ErrorNumber, failure.Message);
    }
    // Once the new layout is committed it is in place: a failure to tidy up after it is only logged, and so is one
    // after a failed run, whose own reason is what the user must see. The server drops the stage and releases the
    // lock with the session anyway.
    const auto tidy = [&](bool needed, const QString& statement) {
        if (!needed)
            return;
        try {
            database.ExecuteSQL(statement);
        } catch (const DatabaseException& error) {
            im::logError("[imDB_MySQL.MigrateLayout] Clean-up failed (" + QString::number(error.ErrorNumber) +
                         "): " + error.Message + ", SQL : " + statement);
        }
    };
    tidy(staged, "DROP TEMPORARY TABLE " + kStage);
    // Under the lock, so that no other change of the layout comes between; also after a failure, which may have
    // dropped them.
    KeepOwnTriggers();
    tidy(locked, "DO RELEASE_LOCK(" + lock + u')');
    if (succeeded)
        ResetAPIError();
    return succeeded;
}

bool imDB_MySQL::imAlterTables()
{
    if (!imDB::imTempTables) {
        if (!Ready())
            return false;
        return Fail(kFoundByBackend, imStrings::imDBUISessionOrLayoutMissing());
    }
    return MigrateLayout(*imDB::imTempTables, {}, {}, false);
}
