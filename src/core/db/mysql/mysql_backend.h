// The backend for a database on a MySQL 8 or MariaDB server. One object is one session on one connection, which is
// always encrypted. Every name it puts into SQL passes SchemaName and every text value SchemaLiteral (hexadecimal), so
// that nothing from a layout, a user or a file can change the shape of a statement; where the two servers differ it
// asks the connection's MySQLDialect.
#pragma once

#include "core/db/keyword_batch.h"
#include "core/db/statement_backend.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/text.h"
#include "platform/sql/mysql_dialect.h"

#include <functional>
#include <optional>

class MySQLDatabase;
class QFile;
class SQLiteDatabase;

class imDB_MySQL : public StatementBackend,
                   public IDBManagedSession,
                   public IDBRecordWriter,
                   public IDBKeywordWriter,
                   public KeywordBatch,
                   public IDBDatabaseDownload,
                   public IDBLayoutMigration,
                   public IDBGroupAccounts,
                   public IDBOwnTriggers {
public:
    imDB_MySQL();
    ~imDB_MySQL() override;

    // Makes the connections of every session; a test may put another maker in place. Gives the one it replaces.
    using ConnectionMaker = std::function<Ref<MySQLDatabase>()>;
    static ConnectionMaker setConnectionMaker(ConnectionMaker maker);

    // The table prefix of this database; when empty, the session's.
    QString TablePrefix;

    // The session. OpenSession refuses a connection that the server does not report as encrypted, and sets up the
    // session's character set and NO_BACKSLASH_ESCAPES; on success the settings' myDB is the connection.
    bool OpenSession(const Ref<imDBProperties>& settings) override;
    bool PrepareLogin(bool createSchema) override;
    bool Connect() override;
    void Close() override;
    Database& connection() override;
    // Nil when closed.
    const Ref<imDBProperties>& settings() const { return m_settings; }
    bool inTransaction() const { return m_inTransaction; }
    const MySQLDialect& dialect() const { return *m_dialect; }

    bool Error() const override { return m_code != 0; }
    qint64 ErrorCode() const override { return m_code; }
    QString ErrorMessage() const override { return imLastErrorMessage; }
    QString imLastMessage() const override { return imLastErrorMessage; }
    QString imLastErrorMessage;

    void Begin() override;
    void Commit() override;
    // Also sets the session's last generated identifier to 0.
    void Rollback() override;

    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;

    void SetAutoCommit(bool on) override;
    // The server keeps one last identifier for the whole session, so the table does not matter.
    qint64 LastInsertID(const QString& table) override;

    QString SQLEscape(const QString& text) const override;
    // Numbers go as hexadecimal text too, which the server converts; an empty date or number is NULL.
    QString EditLiteral(const QString& value, const QString& columnType, bool bare) const override;
    QString PrepareSearch(const QString& text) const override { return text; }
    QString SearchPredicate(const QString& column, const QString& preparedPattern) const override;
    // In the server's collation for the user's language, where it has one that orders as the program does.
    QString OrderedText(const QString& column) const override;
    bool LeavesLanguageOrderToTheCaller() const override;
    QString AddressOrder() const override;
    QString LinkOrder() const override;
    // InnoDB's plain reads take no lock, so another session could store the record between a check and the UPDATE.
    QString LockForUpdate() const override { return " FOR UPDATE"; }

    // Names and literals.
    // The name in backquotes, or empty when it is not 1 to 64 ASCII letters, digits and underscores.
    static QString SchemaName(const QString& name);
    // Lower-cased when the server stores table names so.
    QString SchemaPrefix() const;
    // A text literal that holds none of the text's characters, and so needs no escaping.
    static QString SchemaLiteral(const QString& text);
    // "address" gives "addresses", "event" "events"; a link table's name stays as it is.
    static QString SchemaTarget(const QString& moduleOrLink);
    // The six module names, then the 21 link tables.
    static const QStringList& SchemaModules();

    bool ValidRecordID(const QString& id) const override;
    qint64 InsertChecked(const QString& sql, const QString& table) override;
    bool UpdateRecord(const QString& sql, const QString& table, const QString& id) override;
    // Throws DatabaseException; leaves the error state alone.
    qint64 AddKeyword(const QString& moduleCode, const QString& folderId, const QStringList& recordIds) override;

    // The databases of the server that this login may use, without the server's own; nil on failure. The flags say
    // whether the login administers the server, and which of the databases.
    Ref<RowSet> AccessibleLoginDatabases(bool& serverAdministrator, TextSet& administeredDatabases);

    // Accounts and the four groups of the database, each a role on the server.
    imPermissions::level imPermissionLevel() override;
    // Where the login holds the right to make indexes on the database, by its own grants or its group's, and the
    // column is no text or blob, of whose values an index holds a prefix, which gives no order; made online, so that
    // other clients write on while it is built.
    QString KeptSortIndex(const QString& table, const QString& column) override;
    bool CreateUserGroupRights() override;
    bool imSetPassword(const QString& password) override;
    Ref<RowSet> ShowGroups() override;
    Ref<RowSet> ShowUsersInGroup(const QString& group) override;
    QString UserCreate(const QString& user) override;
    QString UserCreateWithPassword(const QString& user, const QString& password) override;
    QString UserRename(const QString& oldName, const QString& newName) override;
    bool UserAddToGroup(const QString& user, const QString& group) override;
    bool UserSetPassword(const QString& password, const QString& user) override;
    bool UserDrop(const QString& user) override;
    // The groups' derived table (groupname, sortorder, rolename) of the database that `database` names in SQL.
    static QString AccountRoleCatalog(const QString& database = "DATABASE()");
    // A text as a string literal, under NO_BACKSLASH_ESCAPES.
    static QString AccountLiteral(const QString& text);
    // How a role is named in statements.
    QString roleIdentity(const QString& roleName) const;

    // The tables. Each is made only where it is missing; the record tables follow the stored layout.
    bool imCheckTableExisting() override;
    bool imCreateTableDbFields() override;
    qint64 imCreateScreenFieldsTable_AndGetNumRecs() override;
    bool imCreateTables() override;
    bool imCreateTriggers() override;
    // Only adds: `remove` is refused.
    bool imCreateIndexes(bool remove) override;
    // The names of the records that other clients insert or rename, as the program's scripts make them: triggers on
    // a MariaDB server, made by an account that may make triggers, after the login's own steps and after each change
    // of the layout or of those scripts (mysql_record_texts.cpp).
    QStringList KeepOwnTriggers() override;
    // Makes the whole schema in an empty database, for an account that may, with the default layout.
    bool CreateInitialSchema();
    // Copies the default rows from the layout template in one transaction: the screen fields alone, or all else with
    // the first settings.
    bool SeedDefaults(bool screenFieldsOnly);
    bool CreateEmptyDatabase(const QString& name);

    // A copy of the whole database as a local database file, read from one snapshot on a second session; for a worker.
    qint64 BeginDatabaseDownload() override;
    QByteArray ReadDatabaseDownloadChunk(bool& finished) override;
    void CloseDatabaseDownload() override;

    // Writes every table of the prefix with its rows and triggers, from one snapshot on a second session, as an SQL
    // script into the backup folder; the file has its name only once it is complete.
    bool imBackup() override;
    // Nil unless the last backup succeeded.
    const FolderItem& LastBackupFile() const { return m_backupFile; }

    // Layout changes. The new layout is staged in a temporary table and checked, every module's table change is
    // planned before any is made, a backup is written, the table changes run beside the statements that reverse them,
    // and the layout's rows are replaced in one transaction; a failure reverses what was done. Only one change runs at
    // a time on a database and prefix, whichever session asks. `moduleName` empty for the whole layout; `isImport` for
    // a layout file, whose changes of a column's definition are checked against the stored values.
    bool MigrateLayout(SQLiteDatabase& source, const QString& moduleName, const QString& moduleCode, bool isImport);
    // The session's working layout in imDB::imTempTables, as the layout editor saves it.
    bool imAlterTables() override;
    // A layout file, or with `useDefaults` the program's own, with its scripts, menus and list layouts.
    bool ImportLayout(const FolderItem& file, bool useDefaults, const QString& moduleName,
                      const QString& moduleCode) override;
    // A layout change that a killed program left half done, found at a login: taken back when this login may change
    // the layout and no other program is changing it now. What the user is to be told; empty when there was nothing.
    QString FinishCutOffLayoutChange();
    // Whether a column may go from one definition to the other keeping every stored value as it is.
    static bool CanWidenColumn(const QString& oldDefinition, const QString& newDefinition);
    // Whether every table and trigger name of the schema stays within the server's 64 characters under this prefix,
    // which therefore has at most 37.
    static bool SchemaPrefixFits(const QString& prefix);

    // The admin group's account commands as procedures of the database (see mysql_account_procedures.cpp). The server
    // refuses a command on an account that is not this database's alone with this error, and a command whose
    // procedures' maker is gone with the other.
    static constexpr qint64 kAccountCommandRefused = 1227;
    static constexpr qint64 kAccountProcedureOwnerMissing = 1449;
    // The server's error for a refused write to a table, which a guard of the stored scripts gives too.
    static constexpr qint64 kScriptWriteRefused = 1142;
    enum AccountProcedure { kCreateAccount, kSetPassword, kAssignGroup, kRenameAccount, kDropAccount };
    // What a server administrator runs to make them.
    QStringList AccountProcedureStatements() const;
    // The stored scripts and the programs that scripts start run on every member's computer, so only the admin and
    // superuser groups and server administrators may change them; and the layout decides which column each field of
    // every member writes, so only the admin group and server administrators, who change it in the program, may
    // write it; though the user group writes every other table. Triggers on those tables call a procedure for each,
    // made like the account procedures, that refuses any other writer. The statements that make them again, on those
    // of the tables that exist. Throws DatabaseException.
    QStringList ScriptGuardStatements();
    // The statements that make the guards' procedures alone, as ScriptGuardStatements begins.
    QStringList GuardProcedureStatements() const;
    // Whether the procedures and each of the triggers are there, as this version makes them. Throws
    // DatabaseException.
    bool ScriptGuardsCurrent();
    // Whether a trigger with this body is one of those guards, which the schema's own triggers do not count.
    static bool IsScriptGuard(const QString& triggerBody);
    // Whether a server administrator's login should offer the switch: the procedures are missing, their maker is
    // gone, or they were made by another version of the program; or the admin group still holds CREATE USER on the
    // whole server, or may store routines in the database or pass rights on.
    bool AccountProceduresOutdated() override;
    // Whether the procedures are all there and run with a server administrator's rights, but were made by another
    // version of the program, so that only making them again is needed.
    bool AccountProceduresOfAnotherVersion();
    // Whether the procedures are all there, run with a server administrator's rights and are this version's.
    bool AccountProceduresRun();
    // Whether the admin group's role may store routines in the database or pass rights on, as earlier versions let it.
    bool AdminGroupHoldsForgoneRights();
    // Makes the procedures under the logged-in server administrator and takes from the admin group's role what let it
    // change accounts of the whole server. Members keep their groups.
    bool SwitchAccountProcedures() override;
    bool AdminGroupServerWide() override;
    QString UserCreateInGroup(const QString& user, const QString& password, const QString& group) override;

    // Moves an account ("name@host" or a name) into one group of this database and out of every other way to it,
    // leaving what it holds elsewhere alone. Refused, with nothing changed, where that cannot be told apart; checked
    // again afterwards.
    bool UserMoveToGroup(const QString& user, const QString& group) override;

private:
    // Filing many records into a folder, or taking them out, for a worker (KeywordBatch): in one transaction on a
    // second session of the same login, which holds what it files until its end, while this session goes on.
    Ref<Database> openBatchConnection() override;
    std::function<Ref<Database>()> batchConnectionOpener() override;
    QString batchPrefix() const override { return SchemaPrefix(); }
    qint64 fileBatchPart(Database& batch, const ModuleInfo& module, const QString& prefix, const QString& folderId,
                         const QStringList& recordIds) override;
    qint64 removeBatchPart(Database& batch, const ModuleInfo& module, const QString& prefix, const QString& folderId,
                           const QStringList& recordIds) override;

    // Records a failure, logs its code (never its text) and is false.
    bool Fail(qint64 code, const QString& message);
    // Takes over the failure of a session beside this one, which has logged it already, and is false.
    bool TakeFailure(const imDB_MySQL& other);
    // The same, with this object's own report of it in place of the other session's message.
    bool TakeFailure(const imDB_MySQL& other, const QString& report);
    // Whether a connection is open; clears the error state if so, else records the failure.
    bool Ready();
    void ResetAPIError();
    void SaveAPIError(const DatabaseException& error);
    void clearError() override { ResetAPIError(); }
    void recordError(const DatabaseException& error) override { SaveAPIError(error); }
    MySQLDatabase& APIConnection() const;
    template <class Transition>
    void plainTransaction(Transition transition, std::optional<bool> inTransactionAfter);
    void openConnection(const imDBProperties& settings);
    // The same login and database, for a session beside this one.
    Ref<imDBProperties> secondSessionSettings() const;
    // On MariaDB one role is active at a time, and a database is reachable only with it: the database's highest group
    // role held by the login becomes the active one.
    void activateGroupRole(MySQLDatabase& connection, const QString& database);

    QString AccountDatabase();
    QString AccountRoleName(const QString& group);
    bool AssignAccountGroup(const QString& user, const QString& group);
    bool NewAccountParts(const QString& account, const QString& defaultHost, QString& name, QString& host);
    // The parts of a new account's name (host "%" unless it names one), where the session is ready and the server can
    // take the password; else the failure is recorded.
    bool NewAccountWithPassword(const QString& user, const QString& password, QString& name, QString& host);
    bool FindAccount(const QString& account, QString& name, QString& host);
    // Runs the statements on a second session of the same login, up to the first that fails, and reports which step
    // that was and how many took effect. `conceal` keeps the server's message out of the report.
    // `values` holds those of each statement's placeholders, where it has any.
    bool ExecuteAccountCommands(const QStringList& statements, bool conceal, const QList<QVariantList>& values = {});
    struct AccountProcedureState {
        bool installed = false;       // each of them, run with the rights of one account
        bool makerExists = false;     // and that account is there, a server administrator
        bool current = false;         // each as this version of the program makes it
        bool incomplete = false;      // some of them only, or run with the rights of more than one account
        bool adminServerWide = false; // the admin group's role holds CREATE USER on the whole server
        QStringList forgone;          // the statements that take from the admin group's role what it does without
        bool scriptsGuarded = false;  // the guards of the scripts and the layout are there, as this version makes them
    };
    std::optional<AccountProcedureState> ReadAccountProcedures();
    // Whether the account commands of the logged-in account go through the procedures: not for a server
    // administrator, nor in an older database, which has none of them and whose admin group holds CREATE USER on the
    // whole server; nothing after a failure, which is recorded, and a failure where only some of them are there.
    std::optional<bool> CallsAccountProcedures();
    // On MariaDB granting a role takes its admin option, even for an account with every privilege, and no GRANT can
    // give it without: the statements that write it into the server's table of role grants for the logged-in server
    // administrator, for each of the roles that exists and that it lacks it for. Throws DatabaseException.
    void RoleAdminOptionStatements(const QStringList& roles, QStringList& statements, QList<QVariantList>& values);
    bool CallAccountProcedure(AccountProcedure procedure, const QVariantList& values, bool conceal);
    // The name of a group of the current database by its place (0 admin to 3 guest), and the place of a group's name.
    QString groupName(int order);
    std::optional<int> AccountGroupOrder(const QString& group);
    // The report of a CREATE USER that failed, naming an account that is there already.
    QString CreateFailure(const QString& name, const QString& host);
    bool ChangeAccountPassword(const QString& account, const QString& password, const QString& ownAccount);
    // Triggers stop working when the account that made them is renamed or removed.
    bool refuseTriggerDefiner(const QString& name, const QString& host);
    // The privileges of the login on `database` (the current one when empty), in upper case, "@GRANT" for a global
    // grant option; those granted on *.* also in `global`; without `withRoles` only those granted to the account
    // itself. Nothing on failure.
    std::optional<TextSet> EffectiveAccountPrivileges(TextSet& global, const QString& database, bool withRoles = true);
    bool GrantMatchesDatabase(const QString& scope, const QString& database, bool literal);

    // Layout migration. GUIDs of imported fields by those of the stored fields whose place they take.
    using GuidMap = TextMap<QString>;
    bool StageLayout(SQLiteDatabase& source, const QString& moduleName, const QString& moduleCode, bool isImport,
                     GuidMap& guidMap);
    // A module's layout file replaces that module's layout and its own link kinds: the stored layout of every other
    // module joins the stage.
    bool StageOtherLayouts(SQLiteDatabase& source, const QString& fields, const QStringList& columns,
                           const QString& moduleName, const QString& moduleCode);
    // An imported field of a stored field's identity takes over its GUID, so that its column, script and list columns
    // stay with it; `guidMap` gets the imported GUID's stored one.
    bool PairImportedFields(const QString& fields, GuidMap& guidMap);
    bool ApplyLayout(SQLiteDatabase& source, const QString& moduleName, const QString& moduleCode, bool isImport,
                     const GuidMap& guidMap);
    // Appends one module's table changes to `forward`, and at the same index to `undo` what reverses each.
    bool PlanLayout(const QString& module, QStringList& forward, QStringList& undo, bool isImport);
    class LayoutPlanner;
    // A changed definition of an imported column, checked against its values: one statement or none.
    bool PlanImportColumn(const QString& table, const QString& column, const QString& oldDefinition,
                          const QString& newDefinition, QStringList& forward, QStringList& undo);
    bool ImportResources(SQLiteDatabase& source, const QString& moduleName, const QString& moduleCode,
                         const GuidMap& guidMap);
    // The server commits each table change by itself, so a change keeps a journal in the database: its steps with what
    // reverses each, the shape of each step's table just before it ran, and which ended. Throw DatabaseException.
    class LayoutJournal;
    QString LayoutLockName() const;
    // With the layout lock held: reverses, last first, the steps of an unfinished journal that the tables show in
    // effect, and closes it. The reversed steps; nothing when there was no journal.
    QStringList TakeBackLayoutJournal();
    // Copies a resource table of a layout file: merged by its unique key, or added; GUIDs of fields translated. With a
    // module, every row must belong to it, and a script menu's ids move above the stored ones.
    bool CopyResources(SQLiteDatabase& source, const QString& table, const QString& databaseGuid,
                       const QString& moduleName, const QString& moduleCode, const GuidMap& guidMap);

    // Group moves.
    bool MoveAccountGroupStrict(const QString& account, const QString& group);
    // The statements of a move, read from the server; false with the reason when no selective move is certain.
    bool BuildStrictGroupPlan(const QString& name, const QString& host, const QString& role, QStringList& plan);
    class GroupMovePlanner;
    struct RoleTree {
        bool touchesDatabase = false;
        bool touchesOtherDatabases = false;
        bool grantsGlobal = false;
    };
    // Walks a role and every role granted to it. With `expected`, a privilege on the database outside it refuses, and
    // those held on the whole database are collected in `found`.
    bool InspectRoleTree(const QString& name, const QString& host, const QString& adminRole, const QString& database,
                         bool literalNames, const TextSet* expectedPrivileges, TextSet* foundPrivileges,
                         RoleTree& tree);
    // The grant lines of an account without role grants: privileges " ON " scope.
    QStringList ReadAccountScopeGrants(const QString& name, const QString& host);
    bool SchemaTable(const QString& baseName, const QString& columns);
    // Whether the current database holds the table; nothing after a failure, which is recorded.
    std::optional<bool> TableExists(const QString& name);
    bool LayoutTable(const QString& moduleValue);
    // The fields of a module or link kind that have a column, in tab order; from the staged layout if `staged`.
    // Throws DatabaseException.
    Ref<RowSet> LayoutFields(const QString& moduleValue, bool staged);
    // A field's column definition; empty, with the failure recorded, for a field that cannot have one.
    QString ColumnSpec(const RowSet& field, const QString& columnName);
    bool SchemaIndex(const QString& table, const QString& index, const QString& columns, bool unique);
    bool SchemaTrigger(const QString& table, const QString& event, const QString& body);
    // Whether the login may make triggers on this server that run for every writer.
    bool MayMakeTriggers();
    // The statements that drop the record texts' triggers that name a column of the changes, each table's (without
    // the prefix) statements, before a layout change runs them: it may take the column away. Throws
    // DatabaseException.
    QStringList RecordTextTriggersOn(const TextMap<QStringList>& changes);
    bool OpenDefaults(SQLiteDatabase& source);
    bool CopyDefaults(SQLiteDatabase& source, const QString& table, const QString& databaseGuid);
    // Whether the other connection reaches this server and this database.
    bool SameServer(MySQLDatabase& other);
    bool WriteSnapshot(MySQLDatabase& connection, QFile& file);
    bool WriteBackupProcedures(MySQLDatabase& connection, QFile& file, bool guarded);
    bool WriteBackupTable(MySQLDatabase& connection, QFile& file, const QString& table);

    FolderItem m_backupFile;
    struct Download;
    std::shared_ptr<Download> m_download;
    Ref<MySQLDatabase> m_connection;
    Ref<imDBProperties> m_settings;
    qint64 m_code = 0;
    bool m_inTransaction = false;
    bool m_lowercaseNames = false;
    const MySQLDialect* m_dialect;
    // Empty where the server has no collation for the user's language.
    QString m_languageCollation;
    // The names of the text columns of the database that are not utf8mb4, in any of its tables.
    const TextSet& OfAnotherCharacterSet() const;
    struct OtherCharacterSets {
        const MySQLDatabase* of = nullptr;
        qint64 at = -1;
        TextSet columns;
    };
    mutable OtherCharacterSets m_otherCharacterSets;
};
