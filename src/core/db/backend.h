// The one contract through which the program reaches the connected database, and the capabilities that only some
// backends have. Test for one with `imDB::imDatabase.as<IDBKeywordBatch>()`.
#pragma once

#include "core/db/session/permissions.h"
#include "platform/sql/database.h"

#include <QHash>

#include <functional>

class FolderItem;
class imDBProperties;

// Statements come in two forms over one error state, which each of them clears first. A plain one never throws: it
// records a failure and returns nil. A checked one records it and throws the DatabaseException.
class imDBInterface {
public:
    virtual ~imDBInterface() = default;

    // Opens the connection that imDB::imDBProps describes.
    virtual bool Connect() = 0;
    virtual void Close() = 0;
    // For `Transaction` guards, inside which Begin and Commit do nothing. Throws DatabaseException if there is none.
    virtual Database& connection() = 0;

    virtual bool Error() const = 0;
    // -1 for a failure without a code and for a missing connection.
    virtual qint64 ErrorCode() const = 0;
    virtual QString ErrorMessage() const = 0;

    // Plain. Commit without an open transaction records an error whose text contains "no transaction is active".
    virtual void ExecuteSQL(const QString& sql, const QVariantList& values = {}) = 0;
    virtual Ref<RowSet> SelectSQL(const QString& sql, const QVariantList& values = {}) = 0;
    virtual Ref<PreparedSQLStatement> Prepare(const QString& sql) = 0;
    virtual void AddRow(const QString& table, const DatabaseRow& row) = 0;
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual Ref<RowSet> Tables() = 0;
    virtual Ref<RowSet> TableColumns(const QString& table) = 0;
    virtual Ref<RowSet> TableIndexes(const QString& table) = 0;

    // Checked. Row sets are never nil.
    virtual void ExecuteChecked(const QString& sql, const QVariantList& values = {}) = 0;
    virtual Ref<RowSet> SelectChecked(const QString& sql, const QVariantList& values = {}) = 0;
    virtual void AddRowChecked(const QString& table, const DatabaseRow& row) = 0;
    virtual void BeginTransaction() = 0;
    virtual void CommitTransaction() = 0;
    virtual void RollbackTransaction() = 0;
    virtual Ref<RowSet> TablesChecked() = 0;
    virtual Ref<RowSet> TableColumnsChecked(const QString& table) = 0;
    virtual Ref<RowSet> TableIndexesChecked(const QString& table) = 0;
    // Database::SelectDistinctValues.
    virtual Ref<RowSet> SelectDistinctValuesChecked(const QString& table, const QString& column) = 0;

    virtual void SetAutoCommit(bool on) = 0;
    // 0 if there is none. Leaves the error state alone.
    virtual qint64 LastInsertID(const QString& table) = 0;

    // The dialect. These only compose text.
    virtual QString SQLEscape(const QString& text) const = 0;
    // A complete literal. `bare` leaves out the quotes, and is only for text that the caller knows to be a number.
    virtual QString EditLiteral(const QString& value, const QString& columnType, bool bare) const = 0;
    // A user's search text, made ready for SearchPredicate and for nothing else.
    virtual QString PrepareSearch(const QString& text) const = 0;
    virtual QString SearchPredicate(const QString& column, const QString& preparedPattern) const = 0;
    // The search of several columns of a record table (without the prefix) for one pattern, which finds a row where
    // any of them holds it: their SearchPredicates joined by OR, or what gives the same in fewer steps of the engine.
    // Without a table, only the record's own columns are asked, as for a few records named by their ids.
    virtual QString SearchPredicateOfColumns(const QString& /*table*/, const QStringList& columns,
                                             const QString& preparedPattern) const
    {
        QStringList terms;
        for (const QString& column : columns)
            terms << SearchPredicate(column, preparedPattern);
        return terms.join(" OR ");
    }
    // A text column as an ORDER BY term: in the order of the user's language where the backend has it, unless the
    // preferences keep the plain order, which puts letters with accents after Z.
    virtual QString OrderedText(const QString& column) const = 0;
    // The terms, without ORDER BY, of a table's columns in that order: those of the keys of an index that gives it,
    // where the file has one that is up to date (Schema::keyedOrder), else each column's OrderedText.
    virtual QString OrderedTexts(const QString& /*table*/, const QStringList& columns) const
    {
        QStringList terms;
        for (const QString& column : columns)
            terms << OrderedText(column);
        return terms.join(", ");
    }
    // Whether OrderedText falls short of the order of the user's language that the preferences ask for, so that whoever
    // shows the rows puts them in that order itself.
    virtual bool LeavesLanguageOrderToTheCaller() const { return false; }
    // Whole ORDER BY clauses, with a leading blank.
    virtual QString AddressOrder() const = 0;
    virtual QString LinkOrder() const = 0;
    // Ends a SELECT inside a transaction so that its rows stay locked for writing until the transaction ends: a check
    // before an UPDATE then sees what the UPDATE will change. Empty where a writing transaction locks by itself.
    virtual QString LockForUpdate() const { return {}; }
    // The statement that makes an index of the column alone in the table (named without the prefix), by which a long
    // list kept sorted by that column finds its first rows at once, on a database that the backend shares with other
    // clients, where the column's values lie whole in an index, none of the table's indexes leads with the column and
    // the login may make one; empty elsewhere. Throws DatabaseException.
    virtual QString KeptSortIndex(const QString& /*table*/, const QString& /*column*/) { return {}; }

    // The schema. After a failure imLastMessage() says why.
    virtual bool imCheckTableExisting() = 0;
    virtual bool imCreateTableDbFields() = 0;
    // Makes the layout table where it is missing and counts its rows; -1 on failure.
    virtual qint64 imCreateScreenFieldsTable_AndGetNumRecs() = 0;
    virtual bool imCreateTables() = 0;
    virtual bool imCreateTriggers() = 0;
    // `recreate` drops the indexes of the module tables first.
    virtual bool imCreateIndexes(bool recreate) = 0;
    virtual bool imBackup() = 0;
    // Brings the record tables in line with the stored layout.
    virtual bool imAlterTables() = 0;
    virtual QString imLastMessage() const = 0;

    // Accounts. The operations that return text return the error, or nothing on success.
    virtual imPermissions::level imPermissionLevel() = 0;
    virtual bool CreateUserGroupRights() = 0;
    virtual bool imSetPassword(const QString& password) = 0;
    virtual Ref<RowSet> ShowGroups() = 0;
    virtual Ref<RowSet> ShowUsersInGroup(const QString& group) = 0;
    virtual QString UserCreate(const QString& user) = 0;
    virtual QString UserCreateWithPassword(const QString& user, const QString& password) = 0;
    virtual QString UserRename(const QString& oldName, const QString& newName) = 0;
    virtual bool UserAddToGroup(const QString& user, const QString& group) = 0;
    virtual bool UserMoveToGroup(const QString& user, const QString& group) = 0;
    // The password comes first.
    virtual bool UserSetPassword(const QString& password, const QString& user) = 0;
    virtual bool UserDrop(const QString& user) = 0;
};

// A backend whose accounts belong to the groups of one database, which its admin group manages.
class IDBGroupAccounts {
public:
    virtual ~IDBGroupAccounts() = default;
    // Makes the account with the group's role as one step: the error, or nothing on success, when no account is left
    // behind.
    virtual QString UserCreateInGroup(const QString& user, const QString& password, const QString& group) = 0;
    // Whether the admin group holds a right on the whole server, by which its members can change any account there.
    virtual bool AdminGroupServerWide() = 0;
    // For a server administrator: whether the database's account commands should be switched to those that need no
    // right on the whole server, and the switch.
    virtual bool AccountProceduresOutdated() = 0;
    virtual bool SwitchAccountProcedures() = 0;
};

// A backend that keeps triggers of the program's own for what other clients write there, as the names of the records
// that they insert or rename: made anew where the layout or the scripts that they follow have changed, and left as they
// are where the login may not make triggers. Failures are logged, and leave the error state as it was.
class IDBOwnTriggers {
public:
    virtual ~IDBOwnTriggers() = default;
    // The statements that it ran.
    virtual QStringList KeepOwnTriggers() = 0;
};

// A backend that opens and prepares its session by itself, in place of the schema check at login.
class IDBManagedSession {
public:
    virtual ~IDBManagedSession() = default;
    virtual bool OpenSession(const Ref<imDBProperties>& properties) = 0;
    // `create` makes the initial schema first. True if the database can be used.
    virtual bool PrepareLogin(bool create) = 0;
};

// A backend that checks and commits single records. Failures are in the error state.
class IDBRecordWriter {
public:
    virtual ~IDBRecordWriter() = default;
    virtual bool ValidRecordID(const QString& id) const = 0;
    // The new id, or 0.
    virtual qint64 InsertChecked(const QString& sql, const QString& table) = 0;
    virtual bool UpdateRecord(const QString& sql, const QString& table, const QString& id) = 0;
};

// A backend that imports a layout file and migrates its tables by itself.
class IDBLayoutMigration {
public:
    virtual ~IDBLayoutMigration() = default;
    // With `module` and `moduleCode` empty, the whole layout.
    virtual bool ImportLayout(const FolderItem& file, bool afterReset, const QString& module,
                              const QString& moduleCode) = 0;
};

// Files many records into a folder with one statement.
class IDBKeywordWriter {
public:
    virtual ~IDBKeywordWriter() = default;
    // The number of new assignments.
    virtual qint64 AddKeyword(const QString& moduleCode, const QString& folderId, const QStringList& recordIds) = 0;
};

// Files many records into a folder, or takes them out of it, in one transaction on a second connection, for a worker
// thread. Failures are thrown as DatabaseException and leave the error state alone.
class IDBKeywordBatch {
public:
    virtual ~IDBKeywordBatch() = default;
    virtual void BeginKeywordBatch() = 0;
    // False if the record is in the folder already.
    virtual bool AddKeywordBatch(const QString& moduleCode, const QString& folderId, const QString& recordId) = 0;
    // Files many records at once and returns how many of them were new; a record named twice is filed once. With an
    // invalid id among them, none is filed.
    virtual qint64 AddKeywordBatchRecords(const QString& moduleCode, const QString& folderId,
                                          const QStringList& recordIds) = 0;
    // Takes many records out of the folder at once and returns how many of them were in it. With an invalid id among
    // them, none is taken out.
    virtual qint64 RemoveKeywordBatchRecords(const QString& moduleCode, const QString& folderId,
                                             const QStringList& recordIds) = 0;
    virtual void FinishKeywordBatch(bool commit) = 0;
    // Commits like FinishKeywordBatch(true), calls `committed` once the commit is done, then runs each statement, one
    // number each, on the same connection before it closes, so that counting what was filed holds no other thread. A
    // statement that fails gives no number: the list keeps only those that were read, by their statement.
    virtual QHash<QString, qint64> FinishKeywordBatchCounting(const QStringList& countStatements,
                                                              const std::function<void()>& committed = {}) = 0;
};

// Fetches a whole server database on a second connection, for a worker thread.
class IDBDatabaseDownload {
public:
    virtual ~IDBDatabaseDownload() = default;
    // The size in bytes.
    virtual qint64 BeginDatabaseDownload() = 0;
    virtual QByteArray ReadDatabaseDownloadChunk(bool& finished) = 0;
    virtual void CloseDatabaseDownload() = 0;
};
