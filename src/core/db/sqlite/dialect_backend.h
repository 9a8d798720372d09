// What all backends that speak SQLite's dialect share, be the database a local file or on a server: the statements
// with their error state, the dialect and the schema. It runs on the connection in imDB::imDBProps->myDB.
#pragma once

#include "core/db/statement_backend.h"

namespace imDB {
class LayoutReadError;
class Schema;
} // namespace imDB

class SQLiteDialectBackend : public StatementBackend {
public:
    void Close() override;
    Database& connection() override;

    bool Error() const override { return m_errorCode != 0; }
    qint64 ErrorCode() const override { return m_errorCode; }
    QString ErrorMessage() const override { return m_errorMessage; }

    void Begin() override;
    void Commit() override;
    void Rollback() override;

    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;

    qint64 LastInsertID(const QString& table) override;
    // Without the tables that the program keeps for itself beside the records, as the search index's.
    Ref<RowSet> TablesChecked() override;

    QString SQLEscape(const QString& text) const override;
    // A bare literal must be a number, and empty text gives NULL; anything else throws DatabaseException.
    QString EditLiteral(const QString& value, const QString& columnType, bool bare) const override;
    QString PrepareSearch(const QString& text) const override;
    QString SearchPredicate(const QString& column, const QString& preparedPattern) const override;
    // One call of the connection's like_any for each row, where it has that function; the engine's steps for each
    // column's LIKE took more than half of a search's time. Where the file's search index can tell which records may
    // hold the pattern, only those are looked into.
    QString SearchPredicateOfColumns(const QString& table, const QStringList& columns,
                                     const QString& preparedPattern) const override;
    QString OrderedText(const QString& column) const override;
    QString OrderedTexts(const QString& table, const QStringList& columns) const override;
    bool LeavesLanguageOrderToTheCaller() const override;
    QString AddressOrder() const override;
    QString LinkOrder() const override;

    bool imCheckTableExisting() override;
    bool imCreateTableDbFields() override;
    qint64 imCreateScreenFieldsTable_AndGetNumRecs() override;
    bool imCreateTables() override;
    bool imCreateTriggers() override;
    bool imCreateIndexes(bool recreate) override;
    bool imAlterTables() override;
    QString imLastMessage() const override { return m_lastMessage; }

protected:
    // `className` names the backend in log entries.
    explicit SQLiteDialectBackend(QString className) : m_className(std::move(className)) {}

    void clearError() override;
    void recordError(const DatabaseException& error) override;
    // Logs why a schema operation failed, keeps it for imLastMessage, and is false.
    bool failSchemaOperation(const QString& operation, const QString& message);

    // Whether this user makes and alters the layout's table and its trigger; otherwise the table must be there.
    virtual bool mayChangeLayoutTable() { return true; }
    // The one module whose table a rebuild looks at, or empty for all.
    virtual QString rebuildOnlyModule() const;
    // What the user and the log are told when the layout's table cannot be made or lacks its trigger.
    struct LayoutTableTexts {
        QString failureLog;     // before the database's message
        QString failureMessage; // above it, in the message box
        QString triggerMissing; // the first line of the warning
    };
    virtual LayoutTableTexts layoutTableTexts() const;
    // What imLastMessage keeps and the log is told (nothing when empty) when the layout cannot be read during the
    // operation.
    struct SchemaFailure {
        QString message;
        QString logEntry;
    };
    virtual SchemaFailure layoutReadFailure(const QString& operation, const imDB::LayoutReadError& error) const;
    // Whether each table that the schema makes is logged with its statement.
    virtual bool logsCreatedTables() const { return false; }

private:
    bool changeSchema(const QString& operation, const std::function<void(imDB::Schema&)>& change);
    void noteCreatedTables(const QString& operation, const QStringList& statements) const;
    void noteStatements(const QStringList& statements) const;

    QString m_className;
    qint64 m_errorCode = 0;
    QString m_errorMessage;
    QString m_lastMessage;
};
