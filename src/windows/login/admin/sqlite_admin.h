// Administers the database files in the program's data folder.
#pragma once

#include "windows/login/admin/database_admin.h"

class imDBA_SQLITE : public IDBAdmin {
public:
    // `preselect` is a file's name, with or without its extension.
    void imListExistingDatabases(const QString& preselect, imListboxConnections& list) override;
    void imListChanged(WindowLoginClass& window, const DBA_RowTag& database) override;

    void imDatabaseNew(WindowLoginClass& window, bool interactive) override;
    void imDatabaseRename(WindowLoginClass& window) override;
    void imDatabaseDelete(WindowLoginClass& window) override;
    void imDatabaseImport(WindowLoginClass& window) override;
};
