// Server accounts: their names as typed, the statements that make, rename and remove them or set their passwords, and
// the second session that runs those statements and reports the step that failed. A statement that carries a password
// never reaches a report or the log.
#include "core/db/mysql/mysql_backend.h"

#include "core/db/session/connection_properties.h"
#include "core/texts/texts.h"
#include "platform/sql/mysql_database.h"

namespace {

// Turns an account as typed into a name and a host, and creates, drops or renames it or sets its
// password. Lookups run on m_connection, while the changing statements go through
// ExecuteAccountCommands, which opens a session of its own for each batch and copies a failure
// back into this object. Where CallsAccountProcedures says so, a procedure of the database does
// the work instead of a statement built here. Failure is a recorded error with false, or the error
// text from the methods that return a QString, where an empty string means success.
constexpr qint64 kFoundByBackend = -1;
constexpr qsizetype kLongestAccountName = 32;
constexpr qsizetype kLongestHost = 255;
constexpr qint64 kAccountExists = 1396;
constexpr qint64 kPasswordPolicy = 1819;
// Searched as a set: whichever of these codes comes back, the user reads the same text about
// missing privileges.
const qint64 kMissingPrivileges[] = {1044, 1142, 1143, 1227};

// Name and host are quoted apart, so an @ within the name stays part of it: a@b at host % becomes
// 'a@b'@'%'.
QString accountIn(const QString& name, const QString& host)
{
    return imDB_MySQL::AccountLiteral(name) + u'@' + imDB_MySQL::AccountLiteral(host);
}

// Statements that ran before the failed one are not undone, so the report counts them. A failure
// at index 0 adds nothing; one at index 2 says that 2 remain in effect.
QString completedSentence(qsizetype completed)
{
    if (completed < 1)
        return {};
    return imStrings::imMySQLUICommandsCompleted() + QString::number(completed) +
           imStrings::imMySQLUICommandsRemainEffective();
}

} // namespace

QString imDB_MySQL::AccountLiteral(const QString& text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

bool imDB_MySQL::NewAccountParts(const QString& account, const QString& defaultHost, QString& name, QString& host)
{
    // The last @ divides, so a@b@localhost gives the name a@b and the host localhost. Without any
    // @ the whole text is the name and defaultHost is used.
    const qsizetype at = account.lastIndexOf(u'@');
    name = at < 0 ? account : account.left(at);
    host = at < 0 ? defaultHost : account.mid(at + 1);
    // A trailing @, as in kim@, leaves the host empty and is refused rather than given the
    // default. Name and host are already written at this point, so callers may use them only after
    // true.
    if (name.isEmpty() || name.size() > kLongestAccountName || host.isEmpty() || host.size() > kLongestHost ||
        account.contains(QChar(0)))
        return Fail(kFoundByBackend, imStrings::imMySQLUIAccountInputFormat());
    return true;
}

// Tries the full User@Host first and the bare name second, so a name that itself holds an @ can
// still be found without its host. A bare name that exists at several hosts is an error, since
// choosing one would change an account that the user did not mean.
bool imDB_MySQL::FindAccount(const QString& account, QString& name, QString& host)
{
    try {
        auto rows =
            m_connection->SelectSQL("SELECT User,Host FROM mysql.user WHERE BINARY CONCAT(User,'@',Host)=?", {account});
        if (rows->RowCount() == 0)
            rows = m_connection->SelectSQL("SELECT User,Host FROM mysql.user WHERE BINARY User=?", {account});
        if (rows->RowCount() == 0)
            return Fail(kFoundByBackend, imStrings::imMySQLUIAccountMissing());
        name = rows->Column("User").StringValue();
        host = rows->Column("Host").StringValue();
        if (rows->RowCount() > 1)
            return Fail(kFoundByBackend, imStrings::imMySQLUIMultipleHosts());
        return true;
    } catch (const DatabaseException& error) {
        return Fail(error.ErrorNumber, error.Message);
    }
}

// Runs the statements in order and stops at the first failure. The lists are paired by index; a
// values list shorter than statements leaves the rest without parameters. Pass conceal whenever a
// statement holds a password.
bool imDB_MySQL::ExecuteAccountCommands(const QStringList& statements, bool conceal, const QList<QVariantList>& values)
{
    if (!m_settings)
        return Fail(kFoundByBackend, imStrings::imMySQLUISessionSettingsMissing());
    imDB_MySQL admin;
    admin.TablePrefix = TablePrefix;
    if (!admin.OpenSession(secondSessionSettings()))
        return TakeFailure(admin, imStrings::imMySQLUIAdminSessionUnavailable());

    for (qsizetype step = 0; step < statements.size(); ++step) {
        admin.ExecuteSQL(statements[step], step < values.size() ? values[step] : QVariantList());
        if (!admin.Error())
            continue;
        const qint64 code = admin.ErrorCode();
        // The server's own message may quote the statement, so a concealed failure shows just the
        // error code. The codes checked below replace either text with one that says what is
        // missing.
        QString reason =
            conceal ? imStrings::imMySQLUIAccountCommandFailed() + QString::number(code) + ")." : admin.ErrorMessage();
        if (code == kPasswordPolicy)
            reason = imStrings::imMySQLUIPasswordPolicy();
        else if (code == kAccountProcedureOwnerMissing)
            reason = imStrings::imMySQLUIAccountProcedureOwnerMissing();
        else if (std::find(std::begin(kMissingPrivileges), std::end(kMissingPrivileges), code) !=
                 std::end(kMissingPrivileges))
            reason = imStrings::imMySQLUIAccountPrivilegesMissing();
        // The index counts from 0 and the report from 1: a failure at index 2 of 5 statements is
        // step 3 of 5, with 2 completed.
        const QString prefix = QString(imStrings::imMySQLUIStep())
                                   .replace("{step}", QString::number(step + 1))
                                   .replace("{total}", QString::number(statements.size()));
        return TakeFailure(admin, prefix + reason + completedSentence(step));
    }
    // Success clears an error left from before, so a caller that needs an earlier error must save
    // it first.
    ResetAPIError();
    return true;
}

// The logged-in account is compared exactly: another account whose name differs only in case is another account.
bool imDB_MySQL::ChangeAccountPassword(const QString& account, const QString& password, const QString& ownAccount)
{
    // Checked before any query. The account parameter goes into the statement as it stands, so it
    // must be SQL already: the result of accountIn or CURRENT_USER().
    if (password.contains(QChar(0)))
        return Fail(kFoundByBackend, imStrings::imMySQLUIPasswordNull());
    QString current;
    try {
        current = m_connection->SelectValue("SELECT CURRENT_USER()").StringValue();
    } catch (const DatabaseException& error) {
        return Fail(error.ErrorNumber, imStrings::imMySQLUIPasswordPreparationFailed());
    }
    // An empty ownAccount means that the caller addressed the logged-in account outright, as
    // imSetPassword does.
    const bool own = ownAccount.isEmpty() || ownAccount == current;
    // MariaDB lets an account without CREATE USER change its own password only so.
    const QString statement = own && dialect().isMariaDB()
                                  ? "SET PASSWORD=PASSWORD(" + AccountLiteral(password) + u')'
                                  : "ALTER USER " + account + " IDENTIFIED BY " + AccountLiteral(password);
    if (!ExecuteAccountCommands({statement}, true))
        return false;
    // Only after the server has taken the new password do the stored copies change.
    // ExecuteAccountCommands logs in from the settings each time, so an old password there would
    // make the next batch fail.
    if (own) {
        if (m_settings)
            m_settings->Password = password;
        // For the sessions that the connection opens beside its own.
        m_connection->Password = password;
    }
    return true;
}

bool imDB_MySQL::imSetPassword(const QString& password)
{
    return Ready() && ChangeAccountPassword("CURRENT_USER()", password, {});
}

bool imDB_MySQL::UserSetPassword(const QString& password, const QString& user)
{
    QString name, host;
    if (!Ready() || !FindAccount(user, name, host))
        return false;
    // A password with a null character also goes this way, because ChangeAccountPassword refuses
    // it before it reaches the server.
    try {
        // One's own password needs no right, and changing it keeps the session's settings in step.
        if (password.contains(QChar(0)) ||
            m_connection->SelectValue("SELECT CURRENT_USER()").StringValue() == name + u'@' + host)
            return ChangeAccountPassword(accountIn(name, host), password, name + u'@' + host);
    } catch (const DatabaseException& error) {
        return Fail(error.ErrorNumber, imStrings::imMySQLUIPasswordPreparationFailed());
    }
    // Three outcomes: no value ends the call, true hands the work to the procedure, and false
    // falls through to the statement built here.
    const auto procedures = CallsAccountProcedures();
    if (!procedures)
        return false;
    if (*procedures)
        return CallAccountProcedure(kSetPassword, {name, host, password}, true);
    return ChangeAccountPassword(accountIn(name, host), password, name + u'@' + host);
}

// The checks shared by both ways of creating an account. Without a host the account gets %, so kim
// becomes kim@%.
bool imDB_MySQL::NewAccountWithPassword(const QString& user, const QString& password, QString& name, QString& host)
{
    if (!Ready() || !NewAccountParts(user, "%", name, host))
        return false;
    if (password.contains(QChar(0)))
        return Fail(kFoundByBackend, imStrings::imMySQLUIPasswordUnsupportedNull());
    return true;
}

QString imDB_MySQL::UserCreateWithPassword(const QString& user, const QString& password)
{
    QString name, host;
    if (!NewAccountWithPassword(user, password, name, host))
        return ErrorMessage();
    // REQUIRE SSL makes the server refuse this account's logins over an unencrypted connection.
    const QString statement =
        "CREATE USER " + accountIn(name, host) + " IDENTIFIED BY " + AccountLiteral(password) + " REQUIRE SSL";
    if (ExecuteAccountCommands({statement}, true))
        return {};
    return CreateFailure(name, host);
}

QString imDB_MySQL::CreateFailure(const QString& name, const QString& host)
{
    // Must follow the failed creation directly, since it reads the recorded error. Only a row
    // really found for this name and host changes the text to "user exists"; if the lookup finds
    // nothing or throws, the first failure is reported unchanged.
    if (ErrorCode() == kAccountExists) {
        try {
            if (m_connection->SelectSQL("SELECT User FROM mysql.user WHERE BINARY User=? AND Host=?", {name, host})
                    ->RowCount() > 0)
                Fail(kAccountExists,
                     QString(imStrings::imMySQLUIUserExists()).replace("{user}", name).replace("{host}", host));
        } catch (const DatabaseException&) {
        }
    }
    return ErrorMessage();
}

QString imDB_MySQL::UserCreate(const QString& user)
{
    return UserCreateWithPassword(user, {});
}

QString imDB_MySQL::UserCreateInGroup(const QString& user, const QString& password, const QString& group)
{
    QString name, host;
    if (!NewAccountWithPassword(user, password, name, host))
        return ErrorMessage();
    // Resolved before anything is created, so an unknown group name leaves no account behind.
    const auto order = AccountGroupOrder(group);
    if (!order)
        return ErrorMessage();
    const auto procedures = CallsAccountProcedures();
    if (!procedures)
        return ErrorMessage();
    if (*procedures) {
        if (CallAccountProcedure(kCreateAccount, {name, host, password, *order}, true))
            return {};
        return CreateFailure(name, host);
    }
    // The joined text is split again at its last @. The host never holds one, so the same two
    // parts come back even for a name such as a@b.
    if (const QString reason = UserCreateWithPassword(name + u'@' + host, password); !reason.isEmpty())
        return reason;
    if (AssignAccountGroup(name + u'@' + host, group))
        return {};
    // An account outside every group would have no rights here: it goes again, and the reason stays.
    const qint64 code = ErrorCode();
    // Saved before DROP USER, whose run resets the error or records its own; Fail then puts the
    // first reason back. The result of the drop itself is not reported.
    const QString reason = ErrorMessage();
    ExecuteAccountCommands({"DROP USER " + accountIn(name, host)}, false);
    Fail(code, reason);
    return reason;
}

// True means refuse. Fail gives false, so !Fail gives true both for an account that triggers name
// as definer and for a query that failed: when in doubt the account is left alone.
bool imDB_MySQL::refuseTriggerDefiner(const QString& name, const QString& host)
{
    try {
        const qint64 triggers =
            m_connection
                ->SelectValue("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE BINARY DEFINER=?",
                              {name + u'@' + host})
                .IntegerValue();
        if (triggers == 0)
            return false;
    } catch (const DatabaseException& error) {
        return !Fail(error.ErrorNumber, error.Message);
    }
    return !Fail(kFoundByBackend, imStrings::imMySQLUITriggerDefiner());
}

bool imDB_MySQL::UserDrop(const QString& user)
{
    QString name, host;
    if (!Ready() || !FindAccount(user, name, host) || refuseTriggerDefiner(name, host))
        return false;
    const auto procedures = CallsAccountProcedures();
    if (!procedures)
        return false;
    if (*procedures)
        return CallAccountProcedure(kDropAccount, {name, host}, false);
    return ExecuteAccountCommands({"DROP USER " + accountIn(name, host)}, false);
}

QString imDB_MySQL::UserRename(const QString& oldName, const QString& newName)
{
    QString name, host, newUser, newHost;
    // The found host serves as the default, so renaming kim@localhost to lee gives lee@localhost.
    // FindAccount must come first to supply it.
    if (!Ready() || !FindAccount(oldName, name, host) || !NewAccountParts(newName, host, newUser, newHost) ||
        refuseTriggerDefiner(name, host))
        return ErrorMessage();
    // Asked while the account still has its old name, which is the one compared here.
    bool own = false;
    try {
        own = m_connection->SelectValue("SELECT CURRENT_USER()").StringValue() == name + u'@' + host;
    } catch (const DatabaseException& error) {
        Fail(error.ErrorNumber, error.Message);
        return ErrorMessage();
    }
    const auto procedures = CallsAccountProcedures();
    if (!procedures)
        return ErrorMessage();
    // Either branch is true on failure. Only one of them runs, as the conditional evaluates just
    // the chosen side.
    if (*procedures ? !CallAccountProcedure(kRenameAccount, {name, host, newUser, newHost}, false)
                    : !ExecuteAccountCommands(
                          {"RENAME USER " + accountIn(name, host) + " TO " + accountIn(newUser, newHost)}, false))
        return ErrorMessage();
    // The next second session logs in from these settings and needs the new name.
    if (own && m_settings)
        m_settings->UserName = newUser;
    return {};
}
