/*
 * Runs a SQLite-dialect session over a CubeSQL server and adds the server's own commands for
 * users, groups, passwords, backup and download. serverOfSettings builds a separate connection
 * from imDB::imDBProps for the session, for a batch and for a download, so none of them works on
 * another's connection. User commands go through command, which turns an exception or a failed
 * commit into a message and gives an empty string on success. A download runs in order: begin,
 * read chunks until finished is set, close.
 */
#include "core/db/cubesql/cubesql_backend.h"
#include "core/db/schema/schema.h"

#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/sql/cubesql/cubesql_server.h"
#include "platform/sql/quoting.h"

#include <QRegularExpression>

namespace {

using level = imPermissions::level;

const QString kClass = "imDB_CubeSQL";

// The result brings its own quotes, so a statement appends it bare. The commands that write the
// quotes themselves use SQLEscape instead.
QString literal(const QString& text)
{
    return sql::quote(text);
}

// Reads the settings at the moment of the call and leaves the server unconnected. The caller logs
// in when it suits, which lets a batch take its settings first and connect later.
Ref<CubeSQLServer> serverOfSettings()
{
    const imDBProperties& settings = *imDB::imDBProps;
    auto server = sql::makeCubeSQLServer();
    server->Host = settings.Host;
    server->Port = int(settings.Port);
    server->DatabaseName = settings.DatabaseName;
    server->UserName = settings.UserName;
    server->Password = settings.Password;
    server->Encryption = int(settings.Encryption);
    return server;
}

// The ten privileges on the current database that make up a database administrator, and ADMIN on everything.
struct Privileges {
    bool admin = false;
    QSet<QString> held;

    // True only when every listed name is held; one missing privilege makes the whole test fail.
    bool has(std::initializer_list<const char*> names) const
    {
        return std::all_of(names.begin(), names.end(), [&](const char* name) { return held.contains(name); });
    }
};

// Tests from the widest level down, since the sets are nested and the first match wins. All ten
// names give dbadmin; without BACKUP the same set falls to superuser, and without DOWNLOAD as well
// to user. SELECT alone matches nothing and ends as guest.
level levelOf(const Privileges& privileges)
{
    if (privileges.admin)
        return level::admin;
    if (privileges.has(
            {"SELECT", "INSERT", "UPDATE", "DELETE", "DOWNLOAD", "PRAGMA", "CREATE", "DROP", "BACKUP", "DATABASES"}))
        return level::dbadmin;
    if (privileges.has({"SELECT", "INSERT", "UPDATE", "DELETE", "DOWNLOAD"}))
        return level::superuser;
    if (privileges.has({"SELECT", "INSERT", "UPDATE", "DELETE"}))
        return level::user;
    return level::guest;
}

// The suffix is appended to the database's name, so for a database "sales" the first group is
// "sales_admin".
struct Group {
    const char* suffix;
    QStringList privileges;
};

// Each group must hold at least the names that levelOf asks for, or its members come out at a
// lower level than the group is meant for. The _admin set contains all ten names of dbadmin and
// adds PRIVILEGES and RESTORE; it does not give ADMIN, so its members reach dbadmin and not admin.
const Group kGroups[] = {
    {"_admin",
     {"PRIVILEGES", "DATABASES", "SELECT", "INSERT", "UPDATE", "DELETE", "PRAGMA", "CREATE", "DROP", "DOWNLOAD",
      "RESTORE", "BACKUP"}},
    {"_superuser", {"SELECT", "INSERT", "UPDATE", "DELETE", "DOWNLOAD"}},
    {"_user", {"SELECT", "INSERT", "UPDATE", "DELETE"}},
    {"_guest", {"SELECT"}},
};

} // namespace

// The properties are shared by the whole session, so making this object wipes whatever was filled
// in before. Fill them after construction and before Connect, which reads them.
imDB_CubeSQL::imDB_CubeSQL() : SQLiteDialectBackend(kClass)
{
    imDBProperties& properties = *imDB::imDBProps;
    properties.DataSource = properties.DatabaseName = properties.DBTypeName = {};
    properties.Host = properties.UserName = properties.Password = {};
    properties.Encryption = 0;
    properties.Port = -1;
}

imDB_CubeSQL::~imDB_CubeSQL()
{
    m_download = nullptr;
}

bool imDB_CubeSQL::Connect()
{
    clearError();
    try {
        auto server = serverOfSettings();
        imDB::imDBProps->myDB = server; // stays there, unconnected, when the login fails
        server->Connect();
        // Reached only after a successful login, so a failed Connect does not reopen batches that
        // Close has shut out.
        setBatchClosed(false);
        return true;
    } catch (const DatabaseException& error) {
        recordError(error);
        return false;
    }
}

void imDB_CubeSQL::Close()
{
    // Comes before the connection is closed: it waits for a batch that is just reading the
    // settings and turns later ones away. A batch that already has its settings goes on with its
    // own connection.
    setBatchClosed(true);
    SQLiteDialectBackend::Close();
}

SQLiteDialectBackend::LayoutTableTexts imDB_CubeSQL::layoutTableTexts() const
{
    return {"ERROR in imCreateScreenFieldsTable_AndGetNumRecs : ", arbStrings::ERROR_in_imCreateScreenF(),
            arbStrings::Delete_Trigger_on_table()};
}

SQLiteDialectBackend::SchemaFailure imDB_CubeSQL::layoutReadFailure(const QString& operation,
                                                                    const imDB::LayoutReadError& error) const
{
    // Only the step that reads the fields gets this text, with the reason and the query; the
    // second member stays empty. Other steps take the base class's answer.
    if (error.step == imDB::LayoutReadError::Step::Fields)
        return {"ERROR in imDatabase" + im::nl2() + error.reason + im::nl2() + error.query, {}};
    return SQLiteDialectBackend::layoutReadFailure(operation, error);
}

Ref<Database> imDB_CubeSQL::openBatchConnection()
{
    // Gets the opener and runs it at once. The base version of batchConnectionOpener calls this
    // method in turn, so the override below must stay, or the two would call each other without
    // end.
    return batchConnectionOpener()();
}

// The login's settings are taken now; the login itself, which a slow server may hold up to its time-out, runs after.
std::function<Ref<Database>()> imDB_CubeSQL::batchConnectionOpener()
{
    // The server object is made while the lambda is created, and the lambda keeps it alive.
    // Nothing in the body touches imDBProps, so it may run after the session has begun to end.
    return [server = serverOfSettings()]() -> Ref<Database> {
        server->Connect();
        try {
            // Autocommit is switched off only when the server reports 1, which saves a command
            // otherwise. It has to be off before the transaction begins, so that the batch's
            // statements wait for its own commit.
            if (server->SelectSQL("SHOW AUTOCOMMIT")->Column("autocommit").IntegerValue() == 1)
                server->ExecuteSQL("SET AUTOCOMMIT TO OFF");
            server->ExecuteSQL("BEGIN TRANSACTION");
        } catch (const DatabaseException&) {
            // The login has succeeded by now, so the connection is closed here before the error
            // goes on; the caller gets no reference with which to close it.
            server->Close();
            throw;
        }
        return server;
    };
}

// A refused statement is logged and ends the method before the commit; the caller gets no result
// either way.
void imDB_CubeSQL::SetAutoCommit(bool on)
{
    const QString statement = QString("SET AUTOCOMMIT TO ") + (on ? "ON" : "OFF") + ';';
    try {
        ExecuteChecked(statement);
    } catch (const DatabaseException& error) {
        im::logError("[" + kClass + ".SetAutoCommit] " + error.Message);
        return;
    }
    im::logEvent("[" + kClass + ".SetAutoCommit] SQL : " + statement);
    Commit();
}

// The name is the session's own, written as a word when it is one and as a literal otherwise.
bool imDB_CubeSQL::imBackup()
{
    static const QRegularExpression word("^[A-Za-z0-9_]+$");
    const QString name = imDB::imDBProps->DatabaseName;
    // A name such as sales_2 is sent as it is, while "my sales" or an empty name does not match
    // the pattern and goes through literal.
    const QString statement = "BACKUP NOW " + (word.match(name).hasMatch() ? name : literal(name));
    try {
        ExecuteChecked(statement);
    } catch (const DatabaseException& error) {
        im::imMessageBox("Backup failed: " + im::nl2() + statement + im::nl2() + error.Message);
        im::logError("[" + kClass + ".imBackup] Backup failed: " + statement + ", " + error.Message);
        return false;
    }
    im::logEvent("[" + kClass + ".imBackup] SQL : " + statement);
    return true;
}

imPermissions::level imDB_CubeSQL::imPermissionLevel()
{
    // The value none stands for "not computed yet". levelOf never returns it, so the server is
    // asked and a message box can appear only on the first call.
    if (m_level != level::none)
        return m_level;
    const QString database = imDB::imDBProps->DatabaseName;
    const QString statement = "SHOW MY PRIVILEGES";
    Privileges privileges;
    Ref<RowSet> rows;
    try {
        rows = SelectChecked(statement);
    } catch (const DatabaseException& error) {
        im::logError("[" + kClass + ".imPermissionLevel] ERROR : " + error.Message + ", SQL : " + statement);
        im::imMessageBox("ERROR Cannot list user privileges" + im::nl2() + error.Message);
    }
    // After a failed query rows is still null, the set stays empty and the level comes out as
    // guest.
    if (rows) {
        for (const RowSet& row : *rows) {
            const QString privilege = row.Column("privilege").StringValue().toUpper();
            const QString on = row.Column("databasename").StringValue();
            const QString table = row.Column("tablename").StringValue();
            // Only privileges on all tables count. A SELECT limited to one table must not raise
            // the level for the whole database.
            if (table != u"*")
                continue;
            // ADMIN on every database outranks whatever else is listed, so the remaining rows need
            // not be read.
            if (privilege == u"ADMIN" && on == u"*") {
                privileges.admin = true;
                break;
            }
            // Keeps the rows of the session's database, compared without regard to case. The set
            // absorbs a privilege listed twice, and the upper-case form is what levelOf looks for.
            if (on.compare(database, Qt::CaseInsensitive) == 0)
                privileges.held.insert(privilege);
        }
    }
    m_level = levelOf(privileges);
    return m_level;
}

bool imDB_CubeSQL::mayChangeLayoutTable()
{
    const level user = imPermissionLevel();
    return user == level::admin || user == level::dbadmin;
}

bool imDB_CubeSQL::CreateUserGroupRights()
{
    const QString database = imDB::imDBProps->DatabaseName;
    // Without a name the groups would be called just "_admin" and so on, and belong to no
    // database.
    if (database.isEmpty())
        return false;
    bool failed = false;
    // A new group is committed by the session's backend, which is this one when the session asks; a grant by this one.
    const auto run = [&](const QString& statement, imDBInterface& committer) {
        try {
            ExecuteChecked(statement);
        } catch (const DatabaseException& error) {
            im::logError("[" + kClass + ".CreateUserGroupRights] ERROR : " + error.Message + ", SQL : " + statement);
            // The failure is remembered and the loops go on, so one refused statement does not
            // keep the others from running; the result is false at the end.
            failed = true;
            return;
        }
        committer.Commit();
    };
    // All groups are made before the first grant, since a grant names a group that must exist by
    // then.
    for (const Group& group : kGroups) {
        const QString name = database + group.suffix;
        bool exists = false;
        try {
            const auto groups = SelectChecked("SHOW GROUPS");
            for (const RowSet& row : *groups) {
                // The assignment inside the condition is intended: exists keeps the last
                // comparison, which is true exactly when the loop breaks. Case is ignored, so
                // "Sales_Admin" counts as "sales_admin".
                if ((exists = row.Column("groupname").StringValue().toLower() == name.toLower()))
                    break;
            }
        } catch (const DatabaseException&) {
            // The group counts as missing; the error state keeps the failure.
        }
        if (!exists)
            run("CREATE GROUP '" + SQLEscape(name) + "'", imDB::imDatabase ? *imDB::imDatabase : *this);
    }
    // Grants are sent for groups that existed before as well, so a repeated call also restores
    // privileges that were taken away. One run sends 12 + 5 + 4 + 1 = 22 grants.
    for (const Group& group : kGroups) {
        for (const QString& privilege : group.privileges)
            run("GRANT '" + privilege + "' TO GROUP '" + SQLEscape(database + group.suffix) + "' FOR DATABASE '" +
                    SQLEscape(database) + "'",
                *this);
    }
    return !failed;
}

QString imDB_CubeSQL::command(const QString& operation, const QString& sql, const QString& logged)
{
    const QString prefix = "[" + kClass + "." + operation + "] ";
    try {
        ExecuteChecked(sql);
    } catch (const DatabaseException& error) {
        // With a text in logged, neither the statement nor the server's message is written to the
        // log, as either could show the password. The message still goes back to the caller.
        im::logError(logged.isEmpty() ? prefix + "SQL failed : " + error.Message + ", " + sql : prefix + logged);
        return error.Message;
    }
    // A command whose commit fails has not been done.
    Commit();
    if (Error()) {
        im::logError(prefix + "Commit failed : " + ErrorMessage());
        return ErrorMessage();
    }
    return {};
}

Ref<RowSet> imDB_CubeSQL::listing(const QString& operation, const QString& sql)
{
    // SelectSQL reports through the error state, so that is checked instead of catching an
    // exception. Callers get null on failure, which differs from a listing without rows.
    auto rows = SelectSQL(sql);
    if (Error()) {
        im::logError("[" + kClass + "." + operation + "] SQL failed : " + ErrorMessage() + ", " + sql);
        return {};
    }
    return rows;
}

Ref<RowSet> imDB_CubeSQL::ShowGroups()
{
    return listing("ShowGroups", "SHOW GROUPS");
}

Ref<RowSet> imDB_CubeSQL::ShowUsersInGroup(const QString& group)
{
    return listing("ShowUsersInGroup", "SHOW USERS IN GROUP '" + SQLEscape(group) + "'");
}

QString imDB_CubeSQL::UserCreate(const QString& user)
{
    return command("UserCreate", "CREATE USER '" + SQLEscape(user) + "'");
}

QString imDB_CubeSQL::UserCreateWithPassword(const QString& user, const QString& password)
{
    // The statement contains the password, so the fixed third argument is what the log gets if it
    // fails.
    return command("UserCreateWithPassword",
                   "CREATE USER '" + SQLEscape(user) + "' WITH PASSWORD '" + SQLEscape(password) + "'",
                   "Password command failed.");
}

QString imDB_CubeSQL::UserRename(const QString& oldName, const QString& newName)
{
    return command("UserRename", "RENAME USER '" + SQLEscape(oldName) + "' TO '" + SQLEscape(newName) + "'");
}

bool imDB_CubeSQL::UserAddToGroup(const QString& user, const QString& group)
{
    // command answers with an empty string on success, so isEmpty turns the message into true for
    // done and false for failed.
    return command("UserAddToGroup", "ADD USER '" + SQLEscape(user) + "' TO GROUP '" + SQLEscape(group) + "'")
        .isEmpty();
}

bool imDB_CubeSQL::UserMoveToGroup(const QString& user, const QString& group)
{
    return command("UserMoveToGroup", "MOVE USER '" + SQLEscape(user) + "' TO GROUP '" + SQLEscape(group) + "'")
        .isEmpty();
}

bool imDB_CubeSQL::UserSetPassword(const QString& password, const QString& user)
{
    return command("UserSetPassword", "SET PASSWORD '" + SQLEscape(password) + "' FOR USER '" + SQLEscape(user) + "'",
                   "Password command failed.")
        .isEmpty();
}

bool imDB_CubeSQL::UserDrop(const QString& user)
{
    return command("UserDrop", "DROP USER '" + SQLEscape(user) + "'").isEmpty();
}

bool imDB_CubeSQL::imSetPassword(const QString& password)
{
    return command("imSetPassword", "SET MY PASSWORD TO '" + SQLEscape(password) + "'", "Password command failed.")
        .isEmpty();
}

qint64 imDB_CubeSQL::BeginDatabaseDownload()
{
    // One download at a time: m_download is both the connection and the sign that a download is
    // running.
    if (m_download)
        throw DatabaseException(imStrings::imDBUIDownloadAlreadyRunning());
    auto server = serverOfSettings();
    server->Timeout = 15;
    try {
        server->Connect();
    } catch (const DatabaseException& error) {
        server->Close();
        throw DatabaseException(
            QString(imStrings::imDBUICubeConnectionUnavailable()).replace("{message}", error.Message),
            error.ErrorNumber);
    }
    // Stored only after the login, so a failed login leaves no download active. From here on a
    // failure must go through CloseDatabaseDownload, or the next call would be refused as already
    // running.
    m_download = server;
    m_downloadEnded = false;
    const QString name = literal(imDB::imDBProps->DatabaseName);
    try {
        // Stays 0 when the server lists no dbsize row, so a caller must not take 0 for an empty
        // database.
        qint64 size = 0;
        const auto info = server->SelectSQL("SHOW DATABASE INFO " + name);
        for (const RowSet& row : *info) {
            if (row.Column("key").StringValue().compare("dbsize", Qt::CaseInsensitive) == 0) {
                size = row.Column("value").IntegerValue();
                break;
            }
        }
        // The size is asked for first, because after this command the connection delivers the
        // chunks of the download.
        server->ExecuteSQL("DOWNLOAD DATABASE " + name);
        return size;
    } catch (const DatabaseException&) {
        CloseDatabaseDownload();
        throw;
    }
}

QByteArray imDB_CubeSQL::ReadDatabaseDownloadChunk(bool& finished)
{
    if (!m_download)
        throw DatabaseException(imStrings::imDBUIDownloadNotActive());
    // The error code is checked before the block is used. On an error finished is not set and
    // m_downloadEnded stays false, so closing afterwards still sends the abort chunk if the
    // connection is up.
    QByteArray block = m_download->ReceiveChunk();
    // The code alone does not tell the user what went wrong; the connection's message does.
    if (m_download->ErrorCode != 0)
        throw DatabaseException(imStrings::imDBUIChunkReceiveFailed() + QString::number(m_download->ErrorCode) + ")." +
                                    im::nl2() + m_download->ErrorMessage,
                                m_download->ErrorCode);
    finished = m_downloadEnded = m_download->IsEndChunk();
    return block;
}

void imDB_CubeSQL::CloseDatabaseDownload()
{
    if (!m_download)
        return;
    // The member is emptied before anything is sent, so a new download can begin even if the steps
    // below fail, and a second call returns at once.
    const auto server = std::exchange(m_download, Ref<CubeSQLServer>());
    // After the end chunk there is nothing left to abort, and on a lost connection nothing could
    // be sent.
    if (!m_downloadEnded && server->IsConnected())
        server->SendAbortChunk();
    server->Close();
}
