// What the login window's buttons do with the databases of one kind. Each operation asks and reports by itself, and
// refills the window's list where it has changed the set of databases.
#pragma once

#include <QString>

class WindowLoginClass;
class imListboxConnections;
struct DBA_RowTag;

class IDBAdmin {
public:
    virtual ~IDBAdmin() = default;

    virtual void imListExistingDatabases(const QString& preselect, imListboxConnections& list) = 0;
    // The user has selected one of the listed databases.
    virtual void imListChanged(WindowLoginClass& window, const DBA_RowTag& database) = 0;

    // Unless it is `interactive` nothing is asked, and the new database is not opened.
    virtual void imDatabaseNew(WindowLoginClass& window, bool interactive) = 0;
    virtual void imDatabaseRename(WindowLoginClass& window) = 0;
    virtual void imDatabaseDelete(WindowLoginClass& window) = 0;
    virtual void imDatabaseImport(WindowLoginClass& window) = 0;
    // The window offers these two only for the kinds that have them.
    virtual void imDatabaseEncrypt(WindowLoginClass&) {}
    virtual void imDatabaseDecrypt(WindowLoginClass&) {}
};
