// Rebuilds the record tables whose fields have changed in the stored layout, without losing a row.
#pragma once

#include "core/db/schema/schema.h"

namespace imDB {

struct ColumnMapping;

// One run. Each table is rebuilt in a transaction of its own, so after a failure or a crash it is as it was or wholly
// new, and the next run takes up those that are left. The old tables are kept as backups until all have succeeded.
class TableRebuild {
public:
    // `logSource` is the "Class.operation" of the log entries.
    TableRebuild(Schema& schema, QString logSource);

    // All changed tables, or that of one module. Throws DatabaseException.
    void run(const QString& onlyModul = {});
    // The same, but the backups stay.
    void rebuildChangedTables(const QString& onlyModul = {});

private:
    struct Trigger {
        QString name;
        QString statement;
    };

    // A column that keeps the values of a field that left the layout: under the archive's name, without constraints,
    // as on a server, so that no value is lost by a field's removal.
    struct ArchivedColumn {
        QString source;
        QString target;
        QString type;
    };

    std::vector<RecordTable> tablesOfLayout() const;
    std::vector<ArchivedColumn> archivedColumns(const RecordTable& table, const ColumnMapping& mapping) const;
    void addArchivedColumns(const RecordTable& table, const std::vector<ArchivedColumn>& archived);
    void rebuild(const RecordTable& table);
    std::vector<Schema::Index> detachIndexes(const RecordTable& table);
    std::vector<Trigger> detachTriggers(const RecordTable& table);
    QString renameToBackup(const RecordTable& table);
    void copyRows(const QString& backup, const RecordTable& table, const ColumnMapping& mapping);
    void verifyCopy(const QString& backup, const RecordTable& table) const;
    void carryOverSequence(const QString& backup, const RecordTable& table);
    void refreshCatalogue(const RecordTable& table);
    void restoreIndexes(const std::vector<Schema::Index>& indexes, const RecordTable& table);
    void forgetModulesWithoutLayout();
    void dropBackups();

    void execute(const QString& step, const RecordTable& table, const QString& sql, const QVariantList& values = {});
    void log(const QString& message) const;
    void logError(const QString& message) const;

    Schema& m_schema;
    QString m_logSource;
    QString m_backupSuffix;
    QStringList m_backups;
};

// Does all that the next login will do for the stored layout, and undoes it again. Throws DatabaseException if that
// fails or the layout has names that are unfit for SQL. Called inside the transaction that stores a layout, it keeps a
// layout that would lock everybody out from being committed.
void rehearseStoredLayout(Schema& schema);

} // namespace imDB
