/*
 * Opens, guards and closes the one server connection behind a session and keeps its error state.
 * OpenSession closes whatever was open, checks the settings, and lets openConnection build the
 * connection, which reaches m_connection only after each setup step has succeeded. Failures end up
 * as a nonzero m_code with a text in imLastErrorMessage, whether they come as a DatabaseException
 * or are found here. Close undoes the link between the connection and the caller's settings, and
 * the destructor runs it too.
 */
#include "core/db/mysql/mysql_backend.h"

#include "core/db/mysql/mysql_grants.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/texts/texts.h"
#include "platform/base/language_order.h"
#include "platform/sql/mysql_database.h"

namespace {

// Stands in where the server gave no error number. It must not be 0, because Error() reads 0 as
// success.
constexpr qint64 kFoundByBackend = -1;
constexpr int kLargestPort = 65535;
constexpr int kTableNamesInLowerCase = 1;

// The maker is built on first use and handed out by reference, so that setConnectionMaker can swap
// it in place. Sessions already open keep their connection, since only openConnection calls the
// maker.
imDB_MySQL::ConnectionMaker& connectionMaker()
{
    static imDB_MySQL::ConnectionMaker maker = [] { return makeRef<MySQLDatabase>(); };
    return maker;
}

} // namespace

imDB_MySQL::ConnectionMaker imDB_MySQL::setConnectionMaker(ConnectionMaker maker)
{
    return std::exchange(connectionMaker(), std::move(maker));
}

// Starts with the MySQL 8 dialect so that dialect() has something to dereference before the first
// connection.
imDB_MySQL::imDB_MySQL() : m_dialect(&MySQLDialect::Of(MySQLDialect::Kind::mysql8)) {}

imDB_MySQL::~imDB_MySQL()
{
    imDB_MySQL::Close();
}

bool imDB_MySQL::Fail(qint64 code, const QString& message)
{
    // The code is settled first because the fallback text contains it: Fail(0, "") stores -1 and a
    // message ending in "-1".
    m_code = code != 0 ? code : kFoundByBackend;
    imLastErrorMessage = message.isEmpty() ? imStrings::imMySQLUIErrorFallback() + QString::number(m_code) : message;
    imLog::Record(imStrings::imMySQLUIErrorLogPrefix() + QString::number(m_code), "Fehler", "imDB_MySQL.Fail",
                  "Datenbank");
    return false;
}

bool imDB_MySQL::TakeFailure(const imDB_MySQL& other)
{
    return TakeFailure(other, other.imLastErrorMessage);
}

bool imDB_MySQL::TakeFailure(const imDB_MySQL& other, const QString& report)
{
    m_code = other.m_code != 0 ? other.m_code : kFoundByBackend;
    imLastErrorMessage = report;
    return false;
}

// Success wipes the previous error, so a caller that still needs it must read it before calling
// this.
bool imDB_MySQL::Ready()
{
    if (!m_connection)
        return Fail(kFoundByBackend, imStrings::imDBUIMySQLNoConnection());
    ResetAPIError();
    return true;
}

void imDB_MySQL::ResetAPIError()
{
    m_code = 0;
    imLastErrorMessage.clear();
}

void imDB_MySQL::SaveAPIError(const DatabaseException& error)
{
    m_code = error.ErrorNumber != 0 ? error.ErrorNumber : kFoundByBackend;
    imLastErrorMessage = error.Message;
    imLog::Record(imStrings::imMySQLUIErrorLogPrefix() + QString::number(m_code), "Fehler", "imDB_MySQL.SaveAPIError",
                  "Datenbank");
}

// Throws where Ready would return false, and leaves the recorded error as it was.
MySQLDatabase& imDB_MySQL::APIConnection() const
{
    if (!m_connection)
        throw DatabaseException(imStrings::imDBUINoConnection(), kFoundByBackend);
    return *m_connection;
}

Database& imDB_MySQL::connection()
{
    return APIConnection();
}

bool imDB_MySQL::Connect()
{
    return OpenSession(imDB::imDBProps);
}

bool imDB_MySQL::OpenSession(const Ref<imDBProperties>& settings)
{
    Close();
    ResetAPIError();
    if (!settings || settings->Host.trimmed().isEmpty() || settings->UserName.trimmed().isEmpty() ||
        settings->Port < 1 || settings->Port > kLargestPort)
        return Fail(kFoundByBackend, imStrings::imDBUICheckConnectionSettings());
    try {
        openConnection(*settings);
    } catch (const DatabaseException& error) {
        // Only the login refusal gets the program's own text; in both cases the server's number is
        // kept as the code.
        m_connection = nullptr;
        if (error.ErrorNumber == MySQLDatabase::kAccessDenied)
            return Fail(error.ErrorNumber, imStrings::imDBUILoginFailed());
        return Fail(error.ErrorNumber, error.Message);
    }
    // No exception and yet no connection means openConnection turned back at its encryption check.
    if (!m_connection)
        return Fail(kFoundByBackend, imStrings::imDBUIConnectionUnencrypted());
    m_settings = settings;
    settings->myDB = m_connection;
    setBatchClosed(false);
    return true;
}

// Leaves m_connection nil when the server does not confirm that the session is encrypted.
void imDB_MySQL::openConnection(const imDBProperties& settings)
{
    // Held locally until the end: if a later step throws, m_connection stays nil, as Close left
    // it.
    auto connection = connectionMaker()();
    connection->Host = settings.Host.trimmed();
    connection->Port = settings.Port;
    // The database is entered once the session is set up, which on MariaDB includes its role.
    connection->UserName = settings.UserName;
    connection->Password = settings.Password;
    connection->Connect();

    const auto cipher = connection->SelectSQL("SHOW SESSION STATUS LIKE 'Ssl_cipher'");
    if (cipher->RowCount() == 0 || !cipher->HasColumn("Value") || cipher->Column("Value").StringValue().isEmpty())
        return;
    // The collation named in SET NAMES differs between the servers, so the dialect is known before it.
    const MySQLDialect& dialect = connection->Dialect();
    // CONCAT_WS skips NULL, so NULLIF keeps an empty mode from leaving a leading comma: '' becomes
    // 'STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES'.
    connection->SetUpSession("SET NAMES utf8mb4 COLLATE " + dialect.collation());
    // The server's own modes are kept. A server left lenient would cut a text too long for its column or change a
    // character its column cannot hold, with no more than a warning, and the save would seem to have stored what
    // was typed: its sessions refuse such a value, as the server's default does.
    connection->SetUpSession("SET SESSION sql_mode=CONCAT_WS(',',NULLIF(@@SESSION.sql_mode,''),"
                             "'STRICT_TRANS_TABLES','NO_BACKSLASH_ESCAPES')");
    m_lowercaseNames =
        connection->SelectValue("SELECT @@lower_case_table_names").IntegerValue() == kTableNamesInLowerCase;
    m_dialect = &dialect;
    m_languageCollation = connection->LanguageCollationOf(text::LanguageOrder::user());
    // Without a database name the session opens with no database entered and no role activated.
    if (!settings.DatabaseName.isEmpty()) {
        if (dialect.isMariaDB())
            activateGroupRole(*connection, settings.DatabaseName);
        connection->SetUpSession("USE " + mysqlGrants::GrantIdentifier(settings.DatabaseName));
        connection->DatabaseName = settings.DatabaseName;
    }
    m_connection = std::move(connection);
}

// Needs an open session, as m_settings is nil otherwise. myDB is left out of the copy, so opening
// the second session sets its own settings' myDB and not this session's.
Ref<imDBProperties> imDB_MySQL::secondSessionSettings() const
{
    auto settings = makeRef<imDBProperties>();
    settings->DatabaseType = m_settings->DatabaseType;
    settings->Host = m_settings->Host;
    settings->Port = m_settings->Port;
    settings->UserName = m_settings->UserName;
    settings->Password = m_settings->Password;
    settings->DatabaseName = m_settings->DatabaseName;
    return settings;
}

void imDB_MySQL::Close()
{
    // OpenSession sets this back to false only once it has succeeded, so it stays true after a
    // failed attempt.
    setBatchClosed(true);
    if (m_connection)
        m_connection->Close();
    // The settings are shared with the caller, so myDB is cleared only while it still names this
    // connection. The comparison has to come before both pointers are dropped.
    if (m_settings && m_settings->myDB.get() == m_connection.get())
        m_settings->myDB = nullptr;
    m_settings = nullptr;
    m_connection = nullptr;
    m_inTransaction = false;
}
