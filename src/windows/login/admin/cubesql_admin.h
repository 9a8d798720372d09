// Administers the databases on a CubeSQL server: lists them with what the login may do there, and creates, renames,
// deletes, encrypts, decrypts and uploads them. Each operation logs in with settings of its own, encrypted as a session
// is, and logs out at its end, so that a session that is still open is not disturbed. The list is filled again only
// from what the server reports after it has answered, so a refused command leaves no row that looks done.
#pragma once

#include "platform/base/ref.h"
#include "windows/login/admin/database_admin.h"

#include <QString>

class CubeSQLServer;
class FolderItem;
class imDBProperties;

class imDBA_CubeSQL : public IDBAdmin {
public:
    // The form's settings without a database name; nil when the form is incomplete.
    explicit imDBA_CubeSQL(Ref<imDBProperties> settings);
    ~imDBA_CubeSQL() override;

    void imListExistingDatabases(const QString& preselect, imListboxConnections& list) override;
    void imListChanged(WindowLoginClass& window, const DBA_RowTag& database) override;

    // Each asks what it needs, sends one command and reports the server's own message when it is refused.
    void imDatabaseNew(WindowLoginClass& window, bool interactive) override;
    void imDatabaseRename(WindowLoginClass& window) override;
    void imDatabaseDelete(WindowLoginClass& window) override;
    void imDatabaseEncrypt(WindowLoginClass& window) override;
    void imDatabaseDecrypt(WindowLoginClass& window) override;
    // Sends a local file in chunks as a new database. Only a file that SQLite opens and finds whole is sent; a transfer
    // that fails is given up with the abort chunk, so that the server keeps nothing of it.
    void imDatabaseImport(WindowLoginClass& window) override;

    // From the last listing: whether the login is in the server's group "admin".
    bool isServerAdministrator() const { return m_serverAdministrator; }
    // Whether the last listing reached the server.
    bool reachedServer() const { return m_reachedServer; }

    // Of the last operation that failed on the server: false, 0 and empty after one that succeeded.
    bool Error() const { return m_failed; }
    qint64 ErrorCode() const { return m_code; }
    QString ErrorMessage() const { return m_message; }

    // The size of one chunk of an upload.
    static constexpr int kChunkSize = 102'400;

private:
    // Logs in; false with the reason in the error state.
    bool Connect();
    void Close();
    void noteFailure(qint64 code, const QString& message);
    void noteSuccess();
    // Runs one administration command and commits it; false with the server's message shown and logged.
    bool administer(const QString& operation, const QString& sql, const QString& failureText,
                    const QString& loggedInstead = {});
    // Shows why the connection failed, followed by what could therefore not be done.
    void reportConnectionFailure(const QString& cannot, bool blankBeforeReason = false);
    // Says why `file` is not an SQLite database that may be sent; empty when it is one.
    static QString uploadProblem(const FolderItem& file);
    bool sendFile(WindowLoginClass& window, const FolderItem& file);

    Ref<imDBProperties> m_settings;
    Ref<CubeSQLServer> m_connection;
    bool m_serverAdministrator = false;
    bool m_databaseAdministrator = false;
    bool m_reachedServer = false;
    bool m_failed = false;
    qint64 m_code = 0;
    QString m_message;
};
