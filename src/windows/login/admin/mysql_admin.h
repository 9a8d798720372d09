// Administers the databases on a MySQL or MariaDB server: lists those that the login may use, and lets a server
// administrator make new ones. It works through a session of its own, opened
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
    // The window offers none of these for a server.
    void imDatabaseRename(WindowLoginClass&) override {}
    void imDatabaseDelete(WindowLoginClass&) override {}
    void imDatabaseImport(WindowLoginClass&) override {}

    // From the last listing.
    bool isServerAdministrator() const { return m_serverAdministrator; }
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
