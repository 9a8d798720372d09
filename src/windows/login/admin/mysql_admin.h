// Administers the databases on a MySQL or MariaDB server: lists those that the login may use, tells which of them it
// administers, and lets a server administrator make and remove them. It works through a session of its own, opened
// with the form's settings for each operation, and leaves the program's session alone.
#pragma once

#include "core/db/mysql/mysql_backend.h"
#include "platform/base/text.h"
#include "windows/login/admin/database_admin.h"

class imDBA_MySQL : public IDBAdmin {
public:
    // The settings without a database name; nil when the form is incomplete.
    explicit imDBA_MySQL(Ref<imDBProperties> settings);

    void imListExistingDatabases(const QString& preselect, imListboxConnections& list) override;
    void imListChanged(WindowLoginClass& window, const DBA_RowTag& database) override;
    void imDatabaseNew(WindowLoginClass& window, bool interactive) override;
    // A database on a server keeps its name: its triggers and its groups' roles are bound to it.
    void imDatabaseRename(WindowLoginClass& window) override;
    // Also removes the roles of its groups, which would otherwise hand its members a new database of that name.
    void imDatabaseDelete(WindowLoginClass& window) override;
    void imDatabaseImport(WindowLoginClass&) override {}

    // From the last listing.
    bool isServerAdministrator() const { return m_serverAdministrator; }
    bool administers(const QString& database) const { return m_administered.contains(database); }
    // Why the last listing found nothing; empty if it could be read.
    const QString& problem() const { return m_problem; }

private:
    bool connect();

    Ref<imDBProperties> m_settings;
    imDB_MySQL m_driver;
    bool m_serverAdministrator = false;
    TextSet m_administered;
    QString m_problem;
};
