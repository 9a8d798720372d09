// The import of a layout file on a server database: the migration of its tables as for the layout editor's save, but a
// change of a column's definition is checked against the values that the column holds instead of being refused, and
// the file's scripts, menus and list layouts come over in the migration's transaction.
#include "core/db/layout/layout_file.h"
#include "core/db/layout/layout_tables.h"
#include "core/db/mysql/mysql_backend.h"
#include "core/texts/texts.h"
#include "platform/sql/mysql_database.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_database.h"

namespace {

// Error number for problems that this code finds itself; a failure of a database statement keeps
// the number of its DatabaseException instead.
constexpr qint64 kFoundByBackend = -1;

// The text up to the first space, so `VARCHAR(50) NOT NULL DEFAULT ''` gives `VARCHAR(50)`. It
// relies on a type that is written without spaces.
QString typeWord(const QString& definition)
{
    return definition.section(u' ', 0, 0);
}

bool endsUnique(const QString& definition)
{
    return definition.endsWith(QStringLiteral(" UNIQUE"), Qt::CaseInsensitive);
}

// Cuts the 7 characters of " UNIQUE", the leading space included, so that the rest compares as
// plain type, NOT NULL and default.
QString withoutUnique(const QString& definition)
{
    return endsUnique(definition) ? definition.chopped(7) : definition;
}

// Holds only when NOT NULL stands directly behind the type.
bool startsNotNull(const QString& definition)
{
    return definition.startsWith(typeWord(definition) + " NOT NULL");
}

// The length in a VARCHAR type, or -1 for another type: `VARCHAR(120)` leaves `120)` after its
// first 8 characters, and the part before the bracket gives 120. Callers use >= 0 as the test for
// a VARCHAR.
qint64 varcharLength(const QString& type)
{
    if (!type.startsWith(QStringLiteral("VARCHAR("), Qt::CaseInsensitive))
        return -1;
    return type.mid(8).section(u')', 0, 0).toLongLong();
}

// The unique key by which a stored row takes the file's row of the same name; none for the tables that are replaced.
// A module's file may carry only rows that name the module: in `moduleEquals` as its table name (its singular name for
// `Modul`), or in any of the columns as its code or table name.
struct ResourceTable {
    const char* name;
    const char* mergeKey;
    // Left out when a single module is imported.
    bool wholeLayoutOnly;
    const char* moduleEquals = nullptr;
    std::initializer_list<const char*> moduleContains = {};
};
// A table without a merge key loses its stored rows before the file's rows go in. If a module's
// file may carry such a table, it needs its own condition in moduleRows too.
constexpr ResourceTable kResources[] = {
    {"scripts", "GUID", false, nullptr, {"ControlName"}},
    {"scriptmenu", nullptr, false, "TableName", {"TableName"}},
    {"listcolumns", nullptr, false, "Modul", {"Modul", "LinkTableName"}},
    {"list_columnwidths", nullptr, false, "LinkTable", {"LinkTable", "ModulLinkFrom", "ModulLinkTo"}},
    {"templates", "DotName", true},
    {"applescripts", "ScriptName", true},
    {"customproperties", nullptr, true},
};

// Whether a row of a module's file belongs to the module. Scripts are known by their control's name, which holds the
// module's code or table name; the other tables by the columns that name a module or link.
bool belongsToModule(const RowSet& row, const ResourceTable& resource, const QString& moduleName,
                     const QString& moduleCode)
{
    const QString target = imDB_MySQL::SchemaTarget(moduleName);
    const auto value = [&](const char* column) {
        // A column that the row lacks reads as empty text, so it cannot match a module by name.
        return row.HasColumn(column) ? row.Column(column).StringValue() : QString();
    };
    if (resource.moduleEquals) {
        // `Modul` holds the module's own name, while the other columns compared here hold the
        // table name that SchemaTarget makes of it.
        const QString own = QString(resource.moduleEquals) == u"Modul" ? moduleName : target;
        if (text::same(value(resource.moduleEquals), own))
            return true;
    }
    const bool isScript = QString(resource.name) == u"scripts";
    for (const char* column : resource.moduleContains) {
        const QString held = value(column);
        // The code may stand anywhere in the value: with the code `abc`, `link_abc_xyz` belongs to
        // the module. The table name counts as a part only for scripts.
        if (held.contains(moduleCode, Qt::CaseInsensitive) || (isScript && held.contains(target, Qt::CaseInsensitive)))
            return true;
    }
    return false;
}

// What a stored row's key must be: a script needs its GUID, a template or AppleScript the name of one file.
bool acceptableKey(const ResourceTable& resource, const QString& key)
{
    // Trimmed for this test only; the key is later looked up and stored as the file has it.
    if (QString(resource.name) == u"scripts")
        return !key.trimmed().isEmpty();
    return imDB::isPortableFileName(key);
}

// The rows of a table that belong to one module, as a condition on either database.
QString moduleRows(const QString& table, const QString& moduleName, const QString& moduleCode)
{
    // An empty condition means the whole table, which is what an import of the whole layout
    // replaces.
    if (moduleName.isEmpty() || table == u"scripts")
        return {};
    // Both sides are lowercased, so the match does not hang on the column's collation. The columns
    // tested below are those that belongsToModule accepts, so that the rows cleared are of the
    // same kind as the rows that may come in.
    const QString like = " LIKE " + imDB_MySQL::SchemaLiteral('%' + moduleCode.toLower() + '%');
    const QString target = imDB_MySQL::SchemaLiteral(imDB_MySQL::SchemaTarget(moduleName));
    if (table == u"scriptmenu")
        return " WHERE TableName=" + target + " OR LOWER(TableName)" + like;
    if (table == u"listcolumns")
        return " WHERE Modul=" + imDB_MySQL::SchemaLiteral(moduleName) + " OR LOWER(Modul)" + like +
               " OR LOWER(LinkTableName)" + like;
    if (table == u"list_columnwidths")
        return " WHERE LinkTable=" + target + " OR LOWER(LinkTable)" + like + " OR LOWER(ModulLinkFrom)" + like +
               " OR LOWER(ModulLinkTo)" + like;
    return {};
}

} // namespace

// Plans the change of one column from its old to its new definition, after queries that look for
// stored values the change would lose. Nothing is altered here: the statement and its reversal are
// appended for ApplyLayout to run later. The planner also calls it for a field that left the
// layout, with the bare type as new definition, to take NOT NULL, default and UNIQUE off before
// the column is archived.
bool imDB_MySQL::PlanImportColumn(const QString& table, const QString& column, const QString& oldDefinition,
                                  const QString& newDefinition, QStringList& forward, QStringList& undo)
{
    const QString quotedTable = SchemaName(SchemaPrefix() + table), quoted = SchemaName(column);
    const bool wasUnique = endsUnique(oldDefinition), becomesUnique = endsUnique(newDefinition);
    // UNIQUE is handled apart from the rest, because a MODIFY COLUMN that carries it would add a
    // further index each time.
    const QString from = withoutUnique(oldDefinition), to = withoutUnique(newDefinition);
    const QString oldType = typeWord(from), newType = typeWord(to);

    // Each entry is a condition that finds rows the new definition cannot hold; one such row is
    // enough to refuse the import.
    QStringList losses;
    if (startsNotNull(to) && !startsNotNull(from))
        losses << quoted + " IS NULL";
    if (!text::same(oldType, newType)) {
        // Text going into a VARCHAR is judged by its real lengths: from `VARCHAR(100)` to
        // `VARCHAR(50)` the condition is CHAR_LENGTH > 50, so the column may shrink if no value is
        // longer. VARCHAR to LONGTEXT and the changes that CanWidenColumn allows need no check.
        // The type words go in without their tails, so a changed default does not count against
        // widening.
        const bool fromText = text::same(oldType, QStringLiteral("LONGTEXT")) || varcharLength(oldType) >= 0;
        if (fromText && varcharLength(newType) >= 0)
            losses << "CHAR_LENGTH(" + quoted + ") > " + QString::number(varcharLength(newType));
        else if (!(varcharLength(oldType) >= 0 && text::same(newType, QStringLiteral("LONGTEXT"))) &&
                 !CanWidenColumn(oldType, newType))
            losses << quoted + " IS NOT NULL"; // only a column without any value changes its kind
    }
    MySQLDatabase& database = APIConnection();
    if (!losses.isEmpty() &&
        database.SelectSQL("SELECT 1 FROM " + quotedTable + " WHERE " + losses.join(" OR ") + " LIMIT 1")->RowCount() >
            0)
        return Fail(kFoundByBackend, table + u'.' + column + ": " +
                                         QString(imStrings::imDBUIUnsafeConversion()).replace("{definition}", to));

    QStringList changes, reversals;
    // The exact text counts, so a changed default alone also leads to a MODIFY COLUMN.
    if (from != to) {
        changes << "MODIFY COLUMN " + quoted + u' ' + to;
        reversals << "MODIFY COLUMN " + quoted + u' ' + from;
    }
    if (wasUnique && !becomesUnique) {
        // The index is looked up because its name can differ from the column's: the planner's
        // column rename leaves a unique index under its old name. Only a unique index over this
        // single column qualifies; one that spans several columns stays. If none is found, the
        // column's name is taken as the index name.
        const auto own = database.SelectSQL(
            "SELECT INDEX_NAME FROM information_schema.statistics WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME=" +
            SchemaLiteral(SchemaPrefix() + table) +
            " AND NON_UNIQUE=0 AND INDEX_NAME<>'PRIMARY' GROUP BY INDEX_NAME HAVING COUNT(*)=1 AND "
            "MAX(COLUMN_NAME)=" +
            SchemaLiteral(column));
        const QString index =
            own->RowCount() > 0 ? u'`' + QString(own->StringAt(0)).replace(u'`', QStringLiteral("``")) + u'`' : quoted;
        changes << "DROP INDEX " + index;
        reversals << "ADD UNIQUE INDEX " + index + " (" + quoted + u')';
    } else if (becomesUnique && !wasUnique) {
        // NULLs are left out, since a unique index admits any number of them. Grouping on the
        // server compares values by the column's own collation, as the index will.
        if (database
                .SelectSQL("SELECT 1 FROM " + quotedTable + " WHERE " + quoted + " IS NOT NULL GROUP BY " + quoted +
                           " HAVING COUNT(*)>1 LIMIT 1")
                ->RowCount() > 0)
            return Fail(kFoundByBackend, table + u'.' + column + imStrings::imDBUIDuplicateValuesPreventIndex());
        changes << "ADD UNIQUE INDEX " + quoted + " (" + quoted + u')';
        reversals << "DROP INDEX " + quoted;
    }
    if (changes.isEmpty())
        return true;
    // All changes of the column go into one statement, so that it is one step of the journal with
    // one reversal. Both lists must grow together: ApplyLayout and the journal reverse forward[k]
    // with undo[k].
    forward << "ALTER TABLE " + quotedTable + u' ' + changes.join(", ");
    undo << "ALTER TABLE " + quotedTable + u' ' + reversals.join(", ");
    return true;
}

// Opens the file or the built-in defaults as an SQLite source and hands it to MigrateLayout. An
// empty module name means the whole layout. The result is false with the error set through Fail
// when the file is missing, unsuitable or unreadable.
bool imDB_MySQL::ImportLayout(const FolderItem& file, bool useDefaults, const QString& moduleName,
                              const QString& moduleCode)
{
    SQLiteDatabase source;
    bool imported = false;
    try {
        if (useDefaults) {
            imported = OpenDefaults(source);
        } else if (!file || !file.Exists() || file.IsFolder()) {
            Fail(kFoundByBackend, imStrings::imImportFileMissing());
        } else {
            source.DatabaseFile = file;
            source.Connect();
            // SQLite then refuses statements that would change the user's file.
            source.ExecuteSQL("PRAGMA query_only=ON");
            imported = true;
        }
        if (imported) {
            // Set before the layout is read, so that views or triggers in the file's schema cannot
            // call SQL functions that are not marked as harmless.
            source.ExecuteSQL("PRAGMA trusted_schema=OFF");
            QString problem;
            // Only a whole layout is validated here; a module's file is checked during the
            // migration, by StageOtherLayouts and by belongsToModule for each row.
            if (moduleName.isEmpty() && !imDB::imValidateLayoutImportSource(source, problem, false))
                imported = Fail(kFoundByBackend, problem);
            else
                imported = MigrateLayout(source, moduleName, moduleCode, true);
        }
    } catch (const DatabaseException& error) {
        imported = Fail(error.ErrorNumber, error.Message);
    }
    // Closed only now because ImportResources still reads from the source near the end of the
    // migration. Standing after the catch, it is reached on failure too.
    source.Close();
    return imported;
}

// Runs inside the transaction that ApplyLayout has opened. A false result makes ApplyLayout throw,
// which rolls back the rows deleted and copied so far and reverses the table changes, so returning
// halfway leaves nothing behind.
bool imDB_MySQL::ImportResources(SQLiteDatabase& source, const QString& moduleName, const QString& moduleCode,
                                 const GuidMap& guidMap)
{
    MySQLDatabase& database = APIConnection();
    const auto identifier = database.SelectSQL("SELECT setting FROM " + SchemaName(SchemaPrefix() + "globalsettings") +
                                               " WHERE keyname='DB_GUID'");
    if (identifier->RowCount() == 0)
        return Fail(kFoundByBackend, imStrings::imDBUIDatabaseIDMissing());
    // Copied rows take this database's id in their `DB_GUID` column in place of the file's, so the
    // import stops if there is none.
    const QString databaseGuid = identifier->StringAt(0);
    if (databaseGuid.isEmpty())
        return Fail(kFoundByBackend, imStrings::imDBUIDatabaseIDEmpty());
    for (const ResourceTable& resource : kResources) {
        if (resource.wholeLayoutOnly && !moduleName.isEmpty())
            continue;
        const QString table = resource.name;
        // Must come before the copy, which only inserts into these tables. Tables with a merge key
        // are not cleared: stored rows that the file does not have stay.
        if (!resource.mergeKey)
            database.ExecuteSQL("DELETE FROM " + SchemaName(SchemaPrefix() + table) +
                                moduleRows(table, moduleName, moduleCode));
        if (!CopyResources(source, table, databaseGuid, moduleName, moduleCode, guidMap))
            return false;
    }
    return true;
}

// Copies one table's rows, limited to the columns that both databases have. The table must be one
// of kResources, as the entry found is dereferenced at once.
bool imDB_MySQL::CopyResources(SQLiteDatabase& source, const QString& table, const QString& databaseGuid,
                               const QString& moduleName, const QString& moduleCode, const GuidMap& guidMap)
{
    const ResourceTable& resource = *std::find_if(std::begin(kResources), std::end(kResources),
                                                  [&](const ResourceTable& r) { return table == r.name; });
    MySQLDatabase& database = APIConnection();
    const QString target = SchemaName(SchemaPrefix() + table);
    if (target.isEmpty())
        return Fail(kFoundByBackend, imStrings::imDBUITemplateTableInvalid());
    // LIMIT 0 fetches the column names without any row.
    const QStringList stored = database.SelectSQL("SELECT * FROM " + target + " LIMIT 0")->ColumnNames();
    // A file without the table has nothing of it to give.
    if (source.TableColumns(table)->RowCount() == 0)
        return true;
    const QStringList offered = source.SelectSQL("SELECT * FROM " + sql::identifier(table) + " LIMIT 0")->ColumnNames();

    const bool merged = resource.mergeKey != nullptr;
    // Replaced rows keep the file's ids, on which the menus' parent links rest; a module's menus move above the
    // stored ones, since the other modules' entries stay.
    const bool forModule = !moduleName.isEmpty();
    const bool shiftsIds = forModule && table == u"scriptmenu";
    // Read after the module's old menus were deleted, so only the remaining rows count. With a
    // highest stored id of 40, the file's entry 3 under parent 1 becomes 43 under 41; an empty
    // table gives 0.
    const qint64 idOffset =
        shiftsIds ? database.SelectValue("SELECT COALESCE(MAX(id),0) FROM " + target).IntegerValue() : 0;
    QStringList columns;
    for (const QString& column : stored) {
        const bool offeredToo =
            std::any_of(offered.begin(), offered.end(), [&](const QString& name) { return text::same(name, column); });
        // The id is left to the server where the file's id could collide with a stored row: in
        // merged tables and in a module's import, except for the shifted menus.
        const bool ownId = text::same(column, QStringLiteral("id")) && (merged || (forModule && !shiftsIds));
        if (offeredToo && !ownId)
            columns << column;
    }
    if (columns.isEmpty())
        return true;
    QStringList quoted, sourceQuoted, assignments;
    for (const QString& column : columns) {
        quoted << SchemaName(column);
        sourceQuoted << sql::identifier(column);
        // An update keeps the stored row's id and creation date. The list of changed values below
        // skips the same two columns, so that each placeholder meets its own value.
        if (!text::same(column, QStringLiteral("id")) && !text::same(column, QStringLiteral("DateCreated")))
            assignments << SchemaName(column) + "=?";
    }
    // The columns by which a row is known to belong to the module come along too, copied or not.
    QStringList read = sourceQuoted;
    // Appended behind the copied columns, so that the position in `columns` stays the position in
    // the row. Reading moduleContains is enough, as each moduleEquals column in kResources is
    // listed there as well.
    if (forModule)
        for (const char* column : resource.moduleContains)
            if (std::any_of(offered.begin(), offered.end(),
                            [&](const QString& name) { return text::same(name, column); }))
                read << sql::identifier(column);
    const auto rows =
        source.SelectSQL("SELECT " + read.join(u',') + " FROM " + sql::identifier(table) + " ORDER BY id");
    const auto insert = database.Prepare("INSERT INTO " + target + " (" + quoted.join(u',') + ") VALUES (" +
                                         QStringList(columns.size(), "?").join(u',') + u')');
    // At -1 there is no lookup and each row is simply inserted.
    const int key = merged ? int(columns.indexOf(QString(resource.mergeKey))) : -1;
    for (const RowSet& row : *rows) {
        if (key >= 0 && !acceptableKey(resource, row.ColumnAt(key).StringValue()))
            return Fail(kFoundByBackend,
                        table == u"scripts" ? imStrings::imImportScriptNoGUID() : imStrings::imImportInvalidFilename());
        // A module's file that carries another module's row is not that module's file.
        if (forModule && !belongsToModule(row, resource, moduleName, moduleCode))
            return Fail(kFoundByBackend, imStrings::imDBUIEntryOtherModule() + table);
        QVariantList values, changed;
        for (int c = 0; c < columns.size(); ++c) {
            QVariant value = row.ColumnAt(c).Value();
            const QString& column = columns[c];
            // The file's GUID gives way to that of the stored field with which PairImportedFields
            // matched it, so that a script stays tied to its field. This has to precede the lookup
            // by key, which uses the translated value. A parent id of 0 or less is not shifted.
            if (text::same(column, QStringLiteral("DB_GUID")))
                value = databaseGuid;
            else if (text::same(column, QStringLiteral("GUID")) && guidMap.contains(value.toString()))
                value = guidMap.at(value.toString());
            else if (shiftsIds && (text::same(column, QStringLiteral("id")) ||
                                   (text::same(column, QStringLiteral("parentId")) && value.toLongLong() > 0)))
                value = value.toLongLong() + idOffset;
            values << value;
            if (!text::same(column, QStringLiteral("id")) && !text::same(column, QStringLiteral("DateCreated")))
                changed << value;
        }
        if (key >= 0) {
            // Rows written earlier in this loop are found as well, so if two rows of the file
            // share a key, the one with the higher id in the file wins.
            const auto existing = database.SelectSQL(
                "SELECT id FROM " + target + " WHERE " + SchemaName(resource.mergeKey) + "=? LIMIT 1", {values[key]});
            if (existing->RowCount() > 0) {
                database.ExecuteSQL("UPDATE " + target + " SET " + assignments.join(u',') +
                                        " WHERE id=" + QString::number(existing->ColumnAt(0).IntegerValue()),
                                    changed);
                continue;
            }
        }
        insert->ExecuteSQL(values);
    }
    return true;
}
