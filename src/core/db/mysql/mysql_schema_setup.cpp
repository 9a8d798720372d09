// Turning an empty server database into one the program can use, making a new database on the server, and checking at
// each login that a database is complete.
#include "core/db/mysql/mysql_backend.h"

#include "core/db/mysql/mysql_grants.h"
#include "core/texts/texts.h"
#include "core/util/text_helpers.h"
#include "platform/base/files/folder_item.h"
#include "platform/sql/mysql_database.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"

namespace {

// Builds the schema in an empty database, fills it with default rows from a SQLite file, and
// checks at login that everything is there. PrepareLogin leads: when asked to create, it runs
// CreateInitialSchema and then SeedDefaults(false), and after that makes the same checks as for an
// existing database. The layout in screen_fields has to be filled first, since the record tables
// and their indexes are derived from it. Creating tables cannot be rolled back in MySQL, so only
// the copying of rows runs in transactions. The settings written with the last of these show that
// the setup was finished.
constexpr qint64 kFoundByBackend = -1;
// The longest name the schema makes from the prefix; its update twin is as long.
const QString kLongestFixedName = "trg_customproperties_insert";
// The files for tables and indexes hold the same codes. A code added only here would make each
// login ask for keyword_ and key_ tables that nobody created.
const QStringList kModuleCodes = {"adr", "evt", "inf", "itm", "fin", "loc"};
// Tables whose absence stops a login. PrepareLogin adds the record, keyword_ and key_ tables to
// them.
const QStringList kSystemTables = {
    "screen_fields",     "db_fields",    "globalsettings", "scripts",          "scriptmenu", "listcolumns",
    "list_columnwidths", "templates",    "applescripts",   "customproperties", "files",      "modul_info",
    "invoicecounter",    "ordercounter", "isrpayment",     "internetorders"};
// screen_fields is not listed because SeedDefaults(true) copies it earlier, before the other
// tables exist.
const QStringList kSeededTables = {"scripts",   "scriptmenu",   "listcolumns",     "list_columnwidths",
                                   "templates", "applescripts", "customproperties"};

} // namespace

// Errors thrown while connecting are left to SeedDefaults, which catches them.
bool imDB_MySQL::OpenDefaults(SQLiteDatabase& source)
{
    source.DatabaseFile = SpecialFolder::Resources().Child("screenfields.rsd");
    // Checked before connecting, since SQLite can create a missing file on opening and would then
    // show an empty database.
    if (!source.DatabaseFile.Exists())
        return Fail(kFoundByBackend, imStrings::imDBUILayoutTemplateMissing());
    source.Connect();
    // From here on SQLite refuses every write through this connection, so the shipped file stays
    // as it is.
    source.ExecuteSQL("PRAGMA query_only=ON");
    return true;
}

// The rows keep their ids; every DB_GUID becomes this database's identifier. Values are bound as the file holds them.
bool imDB_MySQL::CopyDefaults(SQLiteDatabase& source, const QString& table, const QString& databaseGuid)
{
    // The table has its plain name in the file and the prefixed one on the server.
    const QString sourceName = SchemaName(table), target = SchemaName(SchemaPrefix() + table);
    if (sourceName.isEmpty() || target.isEmpty())
        return Fail(kFoundByBackend, imStrings::imDBUITemplateTableInvalid());
    const auto rows = source.SelectSQL("SELECT * FROM " + sourceName + " ORDER BY id");
    // An empty table is fine except for the layout: "templates" without rows returns true, while
    // "screen_fields" goes on to Fail and returns false.
    if (rows->RowCount() == 0)
        return table != u"screen_fields" || Fail(kFoundByBackend, imStrings::imDBUILayoutTemplateEmpty());
    QStringList columns;
    // Stays -1 when the table has no DB_GUID column; no position matches it then, and all values
    // are copied as they are.
    int guidColumn = -1;
    for (const QString& name : rows->ColumnNames()) {
        columns << SchemaName(name);
        if (columns.last().isEmpty())
            return Fail(kFoundByBackend, imStrings::imDBUIColumnNameInvalid() + table);
        if (text::same(name, QStringLiteral("DB_GUID")))
            guidColumn = int(columns.size() - 1);
    }
    // One statement serves all rows; three columns give VALUES (?,?,?). The columns are named as
    // in the file, so each of them must exist in the server's table.
    const auto insert = APIConnection().Prepare("INSERT INTO " + target + " (" + columns.join(u',') + ") VALUES (" +
                                                QStringList(columns.size(), "?").join(u',') + u')');
    for (const RowSet& row : *rows) {
        QVariantList values;
        for (int i = 0; i < row.ColumnCount(); ++i)
            values << (i == guidColumn ? QVariant(databaseGuid) : row.ColumnAt(i).Value());
        insert->ExecuteSQL(values);
    }
    return true;
}

// Each call is one transaction. Every return before the commit leaves it uncommitted, so a failed
// copy does not count as finished setup.
bool imDB_MySQL::SeedDefaults(bool screenFieldsOnly)
{
    SQLiteDatabase source;
    try {
        if (!OpenDefaults(source))
            return false;
        Transaction transaction(APIConnection());
        if (screenFieldsOnly) {
            if (!CopyDefaults(source, "screen_fields", {}))
                return false;
        } else {
            // One identifier is made for the whole run, so that the DB_GUID in the copied rows
            // equals the one stored in globalsettings.
            const QString identifier = SchemaPrefix() + im::GetGUID();
            for (const QString& table : kSeededTables)
                if (!CopyDefaults(source, table, identifier))
                    return false;
            // PrepareLogin looks for MySQLSchemaVersion and DB_GUID, so both are written in the
            // same transaction as the rows. keyname is unique: seeding the same database again
            // fails here.
            APIConnection().ExecuteSQL(
                "INSERT INTO " + SchemaName(SchemaPrefix() + "globalsettings") +
                " (keyname, setting) VALUES ('DB_GUID'," + SchemaLiteral(identifier) +
                "),('MySQLSchemaVersion','1'),('HasMODUL_EVENT','TRUE'),('HasMODUL_INFO','TRUE'),"
                "('HasMODUL_FINANCE','TRUE'),('HasMODUL_ITEM','FALSE'),('HasMODUL_LOCATION','FALSE')");
        }
        transaction.commit();
        return true;
    } catch (const DatabaseException& error) {
        return Fail(error.ErrorNumber, error.Message);
    }
}

// All checks come before the first table is created, because tables made before a failure would
// remain and the database would no longer count as empty.
bool imDB_MySQL::CreateInitialSchema()
{
    if (!Ready())
        return false;
    // This name has 27 characters and MySQL allows 64, which leaves at most 37 for the prefix.
    if (SchemaName(SchemaPrefix() + kLongestFixedName).isEmpty())
        return Fail(kFoundByBackend, imStrings::imDBUITablePrefixInvalid());
    try {
        MySQLDatabase& database = APIConnection();
        // The list includes views, so a database holding a single view is refused too.
        if (database.SelectSQL("SHOW FULL TABLES")->RowCount() > 0)
            return Fail(kFoundByBackend, imStrings::imDBUIDatabaseNotEmpty());
        const auto level = imPermissionLevel();
        if (level != imPermissions::level::dbadmin && level != imPermissions::level::admin)
            return Fail(kFoundByBackend, imStrings::imDBUISetupPrivilegesMissing());
        // The server runs a trigger with its maker's own rights, without the maker's roles: the schema's triggers, made
        // by one whose rights come from a role (a member of the admin group), would fail every write, for everyone.
        {
            TextSet global;
            const auto own = EffectiveAccountPrivileges(global, {}, false);
            if (!own)
                return false;
            // The trigger bodies set NEW columns and delete rows by a condition, which takes
            // UPDATE, SELECT and DELETE. A trigger that inserts into another table would need
            // INSERT in this list.
            for (const char* needed : {"TRIGGER", "SELECT", "UPDATE", "DELETE"})
                if (!own->contains(needed))
                    return Fail(kFoundByBackend, imStrings::imDBUISetupPrivilegesMissing());
        }
        // With the binary log on and creators not trusted, MySQL lets only accounts with SUPER
        // create triggers. For log_bin 1 and trust 0 the expression is 1 and the right is checked;
        // for trust 1 it is 0 and the check is left out.
        if (database.SelectValue("SELECT @@log_bin AND NOT @@log_bin_trust_function_creators").BooleanValue()) {
            TextSet global;
            const auto privileges = EffectiveAccountPrivileges(global, {});
            if (!privileges)
                return false;
            if (!privileges->contains("SUPER"))
                return Fail(kFoundByBackend, imStrings::imDBUITriggerPrivilegesMissing());
        }
        // The order matters: create the layout table, fill it, then create the register that is
        // filled from it. The count must be exactly 0, as -1 reports a failure and a higher number
        // means rows are already there.
        if (imCreateScreenFieldsTable_AndGetNumRecs() != 0 || !SeedDefaults(true) || !imCreateTableDbFields())
            return false;
        // The register takes every named field, and also text controls with Bool3 set even if they
        // have no field name.
        database.ExecuteSQL(
            "INSERT INTO " + SchemaName(SchemaPrefix() + "db_fields") +
            " (GUID, LastUpdated, Modul, DBFieldName) SELECT GUID, LastUpdated, Modul, DBFieldName FROM " +
            SchemaName(SchemaPrefix() + "screen_fields") +
            " WHERE TRIM(DBFieldName) <> '' OR (ControlType='text' AND Bool3=1)");
    } catch (const DatabaseException& error) {
        return Fail(error.ErrorNumber, error.Message);
    }
    // Indexes and triggers need their tables, so this order is fixed. It stands outside the try
    // because these steps turn database errors into false themselves.
    return imCreateTables() && imCreateIndexes(false) && imCreateTriggers();
}

bool imDB_MySQL::CreateEmptyDatabase(const QString& name)
{
    if (!Ready())
        return false;
    const QString quoted = SchemaName(name);
    if (quoted.isEmpty())
        return Fail(kFoundByBackend, imStrings::imDBUIDatabaseNameRules());
    // CREATE DATABASE commits implicitly in MySQL and would end the caller's open transaction
    // halfway.
    if (m_inTransaction)
        return Fail(kFoundByBackend, imStrings::imDBUITransactionOpen());
    ExecuteSQL("CREATE DATABASE " + quoted + " CHARACTER SET utf8mb4 COLLATE " + dialect().collation());
    return !Error();
}

// Returns true only if the database is complete. For an admin it may also set up the user groups
// again.
bool imDB_MySQL::PrepareLogin(bool createSchema)
{
    if (!Ready())
        return false;
    const QString prefix = SchemaPrefix();
    if (SchemaName(prefix + kLongestFixedName).isEmpty())
        return Fail(kFoundByBackend, imStrings::imDBUITablePrefixInvalid());
    try {
        // The triggers already exist when the defaults are copied, so scripts and templates get
        // the time of setup as their dates.
        if (createSchema && (!CreateInitialSchema() || !SeedDefaults(false)))
            return false;
        MySQLDatabase& database = APIConnection();

        QStringList required = kSystemTables;
        for (const QString& module : SchemaModules())
            required << SchemaTarget(module);
        for (const QString& code : kModuleCodes)
            required << "keyword_" + code << "key_" + code;
        TextSet existing;
        // Views are left out: a view bearing the name of a required table does not replace it.
        const auto tables = database.SelectSQL("SELECT table_name FROM information_schema.tables "
                                               "WHERE table_schema=DATABASE() AND table_type='BASE TABLE'");
        for (const RowSet& row : *tables)
            existing.insert(row.StringAt(0));
        for (const QString& table : required)
            if (!existing.contains(prefix + table))
                return Fail(kFoundByBackend, imStrings::imDBUIMySQLTableMissing() + prefix + table);

        const QString layout = SchemaName(prefix + "screen_fields");
        // Integer comboboxes take their entries from the table named in the layout, so such a
        // table is required although no fixed list names it.
        const auto lookups = database.SelectSQL("SELECT DISTINCT DBTableName FROM " + layout +
                                                " WHERE DBFieldType='integer' AND ControlType='combobox' AND "
                                                "DBTableName<>''");
        for (const RowSet& row : *lookups)
            if (!existing.contains(prefix + row.StringAt(0)))
                return Fail(kFoundByBackend, imStrings::imDBUILookupTableMissing());
        // Both rows must be there with valid content. A version other than '1' beside a good
        // DB_GUID counts 1 and is refused, as is a setup that stopped before its last commit, with
        // 0.
        if (database
                .SelectValue("SELECT COUNT(*) FROM " + SchemaName(prefix + "globalsettings") +
                             " WHERE (keyname='MySQLSchemaVersion' AND setting='1') OR (keyname='DB_GUID' AND "
                             "setting<>'')")
                .IntegerValue() != 2)
            return Fail(kFoundByBackend, imStrings::imDBUIInitializationIncomplete());
        if (database.SelectSQL("SELECT id FROM " + layout + " LIMIT 1")->RowCount() == 0)
            return Fail(kFoundByBackend, imStrings::imDBUILayoutDefinitionMissing());

        if (createSchema)
            return CreateUserGroupRights();
        // Only an admin goes on to check the groups; for everyone else the login is decided here.
        if (imPermissionLevel() != imPermissions::level::admin)
            return !Error();
        const auto groups = ShowGroups();
        if (!groups)
            return false;
        // A role's grants are listed under 'role'@'%' on MySQL and under 'role'@'' on MariaDB.
        const qint64 readsGrants =
            database
                .SelectValue("SELECT COUNT(*) FROM information_schema.table_privileges AS p JOIN " +
                             AccountRoleCatalog() +
                             " AS g ON g.sortorder=0 AND p.GRANTEE=CONCAT(QUOTE(g.rolename),'@',"
                             "QUOTE(" +
                             AccountLiteral(dialect().isMariaDB() ? "" : "%") +
                             ")) WHERE p.TABLE_SCHEMA='mysql' AND p.TABLE_NAME='db' AND p.PRIVILEGE_TYPE='SELECT'")
                .IntegerValue();
        // Nothing is done if there are exactly four groups and the one with sortorder 0 may read
        // mysql.db. Otherwise, for example with three groups, the rights are set up again.
        if (groups->RowCount() == 4 && readsGrants != 0)
            return true;
        return CreateUserGroupRights();
    } catch (const DatabaseException& error) {
        return Fail(error.ErrorNumber, error.Message);
    }
}
