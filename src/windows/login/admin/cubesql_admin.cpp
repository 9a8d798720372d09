/*
 * Lists the databases of a CubeSQL server in the login window and creates, renames, deletes,
 * encrypts, decrypts and uploads them. An operation opens its own connection through Connect,
 * sends its command and closes the connection before it asks the window to list the databases
 * again. The last outcome stays in m_failed, m_code and m_message, from which
 * reportConnectionFailure builds its text. Listing also finds out the user's rights, and
 * imListChanged uses them later when a row is selected.
 */
#include "windows/login/admin/cubesql_admin.h"

#include "controls/dialogs/input_dialogs.h"
#include "core/db/session/connection_properties.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "core/util/logging.h"
#include "platform/base/text.h"
#include "platform/sql/cubesql/cubesql_server.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/dialogs/file_dialogs.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/ui.h"
#include "windows/login/connection_form.h"
#include "windows/login/database_list.h"
#include "windows/login/login_window.h"

#include <QFile>

namespace {

const QString kClass = "imDBA_CubeSQL";
const QString kListing = "Show Databases with details";
const QString kGroups = "show my groups";

// The lines that describe a database, each a label of 15 characters and the column that it shows.
struct DetailLine {
    const char* label;
    const char* column;
};
constexpr DetailLine kDetails[] = {
    {"Stopped", "stopped"},          {"Locked", "locked"},       {"Lockowner", "lockowner"},
    {"Encrypted", "encrypted"},      {"Available", "available"}, {"Restore Status", "restore_status"},
    {"Lockowner ID", "lockownerid"},
};

QString detailsOf(const RowSet& row)
{
    QStringList lines;
    // Padding aligns the colons where the font has a fixed pitch: "Locked" gets nine blanks,
    // "Restore Status" one. A label longer than 15 characters is not cut and would push its colon
    // to the right.
    for (const DetailLine& line : kDetails)
        lines << QString(line.label).leftJustified(15) + ": " + row.Column(line.column).StringValue();
    return lines.join(im::nl1());
}

QString logPrefix(const QString& operation)
{
    return "[" + kClass + "." + operation + "] ERROR : ";
}

// The name that the user typed, trimmed; empty after Cancel.
template <class Prompt>
QString ask(const QString& label, const QString& title, const QString& prefilled = {})
{
    const auto prompt = makeWindow<Prompt>();
    prompt->LegalCharsOnly = true;
    prompt->Prompt(label, title);
    if (!prefilled.isEmpty())
        prompt->TextField1->SetText(prefilled);
    prompt->ShowModal();
    // Callers take an empty text as Cancel, so a name of blanks alone also ends the operation
    // without a command.
    return prompt->ReturnString.trimmed();
}

bool confirmDeleting(const QString& name)
{
    MessageDialog dialog;
    dialog.IconType = MessageDialog::IconTypes::Caution;
    dialog.Message = arbStrings::Do_you_want_to_delete_th_2();
    dialog.Explanation = arbStrings::Database() + " '" + name + "' " + arbStrings::will_be_deleted();
    dialog.ActionButton.Caption = arbStrings::Delete();
    dialog.CancelButton.Visible = true;
    // Only the Delete button counts as consent; whatever else ends the dialog is a no.
    return dialog.ShowModal() == MessageDialog::Result::Action;
}

// Empty where the list has no selected database. Rename, delete, encrypt and decrypt then send
// nothing.
QString selectedName(const WindowLoginClass& window)
{
    const auto selected = window.imListboxExistingDB->selectedDatabase();
    return selected ? selected->DBDatabaseName : QString();
}

} // namespace

imDBA_CubeSQL::imDBA_CubeSQL(Ref<imDBProperties> settings) : m_settings(std::move(settings)) {}

imDBA_CubeSQL::~imDBA_CubeSQL()
{
    Close();
}

// Only records the failure. Showing or logging it is left to the caller.
void imDBA_CubeSQL::noteFailure(qint64 code, const QString& message)
{
    m_failed = true;
    m_code = code;
    m_message = message;
}

// Clears the code and the text too, so that a later report cannot carry those of an earlier
// failure.
void imDBA_CubeSQL::noteSuccess()
{
    m_failed = false;
    m_code = 0;
    m_message.clear();
}

// The administration logs in as a session does: encrypted, and never without a form that names the server.
bool imDBA_CubeSQL::Connect()
{
    constexpr int kSessionEncryption = 256;
    // Ends the connection of an earlier operation, so this object holds one at most, and leaves
    // m_connection null should the login fail.
    Close();
    noteSuccess();
    // Without settings or with a blank host no login is tried; the reason is noted with code 0.
    if (!m_settings || m_settings->Host.trimmed().isEmpty()) {
        noteFailure(0, imStrings::imDBUICheckConnectionSettings());
        return false;
    }
    auto server = sql::makeCubeSQLServer();
    server->Host = m_settings->Host;
    server->Port = m_settings->Port;
    server->UserName = m_settings->UserName;
    server->Password = m_settings->Password;
    server->Encryption = kSessionEncryption;
    try {
        server->Connect();
    } catch (const DatabaseException& error) {
        noteFailure(error.ErrorNumber, error.Message);
        return false;
    }
    // Set only after the login has succeeded. The operations use m_connection without a test for
    // null, so they must return when Connect gives false.
    m_connection = server;
    return true;
}

// May be called repeatedly. The operations rely on this: they close before refreshing the window
// and once more at their end, where the second call finds nothing to do.
void imDBA_CubeSQL::Close()
{
    if (m_connection)
        m_connection->Close();
    m_connection = nullptr;
}

// Must directly follow a failed Connect, whose reason and code it shows: reason "X" with code 5
// reads "X (5)", followed by what could not be done.
void imDBA_CubeSQL::reportConnectionFailure(const QString& cannot, bool blankBeforeReason)
{
    MessageBox(arbStrings::ERROR_Connection_faile() + (blankBeforeReason ? " " : "") + m_message + " (" +
               QString::number(m_code) + ")" + im::nl2() + " " + cannot);
}

void imDBA_CubeSQL::imListExistingDatabases(const QString& preselect, imListboxConnections& list)
{
    // Reset before the login, so that a failed one leaves no rights from an earlier server or
    // user.
    m_serverAdministrator = m_databaseAdministrator = m_reachedServer = false;
    list.startOver({}, "*");
    if (!Connect()) {
        // Untagged rows, which selecting does nothing with.
        list.AddRow({" "});
        list.AddRow({imStrings::imWindowLoginCannotListDatabases()});
        return;
    }
    // Stays true even if a query below fails; it says that the login worked, not that the listing
    // did.
    m_reachedServer = true;

    struct Listed {
        QString name;
        DBA_RowTag tag;
    };
    // Rows are collected first and put into the list after the connection is closed and the rights
    // are known. If reading fails halfway, those collected so far are still listed.
    std::vector<Listed> databases;
    try {
        const auto rows = m_connection->SelectSQL(kListing);
        for (const RowSet& row : *rows) {
            const QString name = row.Column("databasename").StringValue();
            if (name.isEmpty())
                continue;
            databases.push_back({name,
                                 {.DBDatabaseName = name,
                                  .DBHost = m_settings->Host,
                                  .DBPort = QString::number(m_settings->Port),
                                  .DBType = m_settings->DBTypeName,
                                  .IsEncrypted = row.Column("encrypted").BooleanValue(),
                                  .msg = detailsOf(row)}});
        }
    } catch (const DatabaseException& error) {
        im::logError(logPrefix("imListExistingDatabases") + error.Message + ", SQL : " + kListing);
        MessageBox(arbStrings::ERROR_Cannot_list_CubeSQ() + " " + im::nl2() + error.Message);
    }

    // The rights come first, so that the selection below shows its buttons by them.
    const QString databaseGroup = preselect.toLower() + "_admin";
    try {
        const auto groups = m_connection->SelectSQL(kGroups);
        for (const RowSet& row : *groups) {
            const QString group = row.Column("groupname").StringValue();
            // Membership of "admin" gives the right over the server. A user in both groups gets
            // both flags, since each group arrives as a row of its own.
            if (text::same(group, "admin"))
                m_serverAdministrator = true;
            else if (text::same(group, databaseGroup))
                m_databaseAdministrator = true;
        }
    } catch (const DatabaseException& error) {
        im::logError(logPrefix("imListExistingDatabases") + error.Message + ", SQL : " + kGroups);
        MessageBox(arbStrings::ERROR_Cannot_retrieve_3() + " " + im::nl2() + error.Message);
    }
    Close();

    for (const Listed& database : databases)
        list.addDatabase({database.name}, database.tag);
    const auto isPreselected = [&](const DBA_RowTag& row) { return text::same(row.DBDatabaseName, preselect); };
    // The first row is selected when no name was asked for or the search finds none. A list
    // without rows gets no selection.
    if ((preselect.isEmpty() || !list.imSearchList(isPreselected)) && list.RowCount() > 0)
        list.SetSelectedRowIndex(0);
}

void imDBA_CubeSQL::imListChanged(WindowLoginClass& window, const DBA_RowTag& database)
{
    window.imTADescription->SetTextColor(QColor());
    window.imTADescription->SetText(database.msg);
    window.imCONN->imTF_DatabaseName->SetText(database.DBDatabaseName);
    // Without either right the encryption buttons are left as they are. Otherwise the argument is
    // true for an unencrypted database and false for an encrypted one.
    if (m_serverAdministrator || m_databaseAdministrator)
        window.imButtonsDBEncryptEnable(!database.IsEncrypted);
}

// Needs the connection of a successful Connect, and leaves it open for the caller to close. `sql`
// goes into the log when the command fails, unless `loggedInstead` is given, which then replaces
// the whole line. The user sees the server's message in both cases.
bool imDBA_CubeSQL::administer(const QString& operation, const QString& sql, const QString& failureText,
                               const QString& loggedInstead)
{
    try {
        m_connection->ExecuteSQL(sql);
        // A fresh login commits each command by itself; inside a transaction it is done only once that is committed.
        if (m_connection->InTransaction())
            m_connection->CommitTransaction();
        // Reached only after the commit, so a commit that throws is noted and shown as a failure
        // like the command itself.
        noteSuccess();
        return true;
    } catch (const DatabaseException& error) {
        noteFailure(error.ErrorNumber, error.Message);
        im::logError(loggedInstead.isEmpty() ? logPrefix(operation) + error.Message + ", SQL : " + sql : loggedInstead);
        MessageBox(failureText + " " + im::nl2() + error.Message);
        return false;
    }
}

void imDBA_CubeSQL::imDatabaseNew(WindowLoginClass& window, bool)
{
    if (!Connect())
        return reportConnectionFailure(arbStrings::Cannot_create_database());
    const QString name = ask<WindowInputSheet>(arbStrings::Name_for_new_server_data(), arbStrings::Enter_a_new_name());
    if (!name.isEmpty()) {
        // With IF NOT EXISTS a name already in use is no error: `done` is true, and the existing
        // database becomes the one to select.
        const bool done = administer("imDatabaseNew", "CREATE DATABASE " + sql::quote(name) + " IF NOT EXISTS",
                                     arbStrings::ERROR_Cannot_create_data());
        Close();
        // After a failure the present selection is passed on, so the refresh does not move the
        // user to another database.
        window.imListExistingDatabaseFiles(done ? name : selectedName(window));
    }
    // Reached with the connection still open when the user gave no name.
    Close();
}

void imDBA_CubeSQL::imDatabaseRename(WindowLoginClass& window)
{
    if (!Connect())
        return reportConnectionFailure(arbStrings::Cannot_rename_database());
    const QString name = selectedName(window);
    // Without a selected database nothing is asked, the new name stays empty and only the
    // connection is closed.
    const QString newName = name.isEmpty() ? QString()
                                           : ask<WindowInputSheet>(arbStrings::Enter_a_new_name(),
                                                                   arbStrings::Rename_database() + " : " + name);
    if (!newName.isEmpty()) {
        const bool done =
            administer("imDatabaseRename", "RENAME DATABASE " + sql::quote(name) + " TO " + sql::quote(newName),
                       arbStrings::ERROR_Cannot_rename_data());
        Close();
        // Selects the database under the name it now has: the new one after success, the old one
        // after a failure.
        window.imListExistingDatabaseFiles(done ? newName : name);
    }
    Close();
}

void imDBA_CubeSQL::imDatabaseDelete(WindowLoginClass& window)
{
    if (!Connect())
        return reportConnectionFailure(arbStrings::Cannot_delete_database());
    const QString name = selectedName(window);
    if (!name.isEmpty() && confirmDeleting(name)) {
        const bool done =
            administer("imDatabaseDelete", "DROP DATABASE " + sql::quote(name), arbStrings::ERROR_Cannot_delete_data());
        Close();
        // A deleted database cannot be selected again, so an empty name is passed; after a failure
        // it is still there and keeps its selection.
        window.imListExistingDatabaseFiles(done ? QString() : name);
    }
    Close();
}

void imDBA_CubeSQL::imDatabaseEncrypt(WindowLoginClass& window)
{
    if (!Connect())
        return reportConnectionFailure(arbStrings::Cannot_encrypt_database());
    const QString name = selectedName(window);
    const QString key = name.isEmpty() ? QString()
                                       : ask<WindowInputDialog>(arbStrings::Enter_encryption_key(),
                                                                arbStrings::Encrypt_database() + " " + name);
    // The key must be entered twice before the command is sent. Cancelling either prompt leaves
    // the database unchanged.
    if (!key.isEmpty() && newKeyTypedAgain(key)) {
        // The command carries the key, so neither it nor the server's answer to it is logged.
        administer("imDatabaseEncrypt", "ENCRYPT DATABASE " + sql::quote(name) + " WITH KEY " + sql::quote(key),
                   arbStrings::ERROR_Cannot_encrypt_dat(),
                   "[" + kClass + ".imDatabaseEncrypt] Encryption command failed.");
        Close();
        // The list is refreshed whether or not the command succeeded, so the result of administer
        // is not needed here.
        window.imListExistingDatabaseFiles(name);
    }
    Close();
}

void imDBA_CubeSQL::imDatabaseDecrypt(WindowLoginClass& window)
{
    if (!Connect())
        return reportConnectionFailure(arbStrings::Cannot_decrypt_database(), true);
    // Asks for neither a key nor a confirmation: the command goes out as soon as a database is
    // selected.
    if (const QString name = selectedName(window); !name.isEmpty()) {
        administer("imDatabaseDecrypt", "DECRYPT DATABASE " + sql::quote(name), arbStrings::ERROR_Cannot_decrypt_dat());
        Close();
        window.imListExistingDatabaseFiles(name);
    }
    Close();
}

// Opens the chosen file locally as SQLite before anything is sent. An empty result means no
// problem was found; otherwise it is the text to show.
QString imDBA_CubeSQL::uploadProblem(const FolderItem& file)
{
    const QString notADatabase = arbStrings::The_file_you_selected_do();
    try {
        SQLiteDatabase check;
        check.DatabaseFile = file;
        check.Connect();
        // For a sound file SQLite answers with the single row "ok", otherwise with rows that
        // describe the damage, of which the first is quoted. No row at all gives an empty verdict
        // and is refused too. A file that is no database throws and is handled below.
        const auto rows = check.SelectSQL("PRAGMA integrity_check");
        const QString verdict = rows->AfterLastRow() ? QString() : rows->ColumnAt(0).StringValue();
        if (verdict != "ok")
            return notADatabase + im::nl2() + "SQLite finds it damaged: " + verdict;
        return {};
    } catch (const DatabaseException& error) {
        return notADatabase + im::nl2() + error.Message;
    }
}

void imDBA_CubeSQL::imDatabaseImport(WindowLoginClass& window)
{
    if (!Connect())
        return reportConnectionFailure(arbStrings::Cannot_upload_database());

    OpenFileDialog dialog;
    dialog.InitialFolder = im::imGetDataFolderItem().Exists() ? im::imGetDataFolderItem() : SpecialFolder::Documents();
    dialog.Title = imStringsLogin::dlgFileOpenTitle();
    const FolderItem file = dialog.ShowModal();
    if (!file)
        return Close();
    // The file is checked and the name asked for before the UPLOAD command, so giving up at any of
    // these steps leaves nothing to undo on the server.
    if (const QString problem = uploadProblem(file); !problem.isEmpty()) {
        MessageBox(problem);
        return Close();
    }
    window.UDProgressBar->SetValue(0);
    // The bar counts bytes: its maximum is the file's length, and sendFile adds the size of each
    // chunk sent.
    window.UDProgressBar->SetMaximumValue(file.Length());

    const QString name = ask<WindowInputDialog>(arbStrings::Enter_a_new_name(), arbStrings::Import_Database(),
                                                file.NameWithoutExtension());
    if (name.isEmpty())
        return Close();

    // Once the server has accepted this command it expects the content, so sendFile must follow on
    // the same connection and finish or abort the upload.
    const QString command = "UPLOAD DATABASE " + sql::quote(name);
    try {
        m_connection->ExecuteSQL(command);
    } catch (const DatabaseException& error) {
        noteFailure(error.ErrorNumber, error.Message);
        im::logError(logPrefix("imDatabaseImport") + error.Message + ", SQL : " + command);
        MessageBox(arbStrings::ERROR_Cannot_upload_data() + " " + im::nl2() + error.Message);
        Close();
        window.imListExistingDatabaseFiles(selectedName(window));
        return;
    }
    const bool sent = sendFile(window, file);
    if (sent)
        MessageBox(arbStrings::Upload_completed());
    // Hidden after success and failure alike; sendFile shows it only once the file could be
    // opened.
    window.UDProgressBar->SetVisible(false);
    Close();
    // After a failed transfer, which sendFile has already reported, the list stays as it was.
    if (sent)
        window.imListExistingDatabaseFiles(name);
}

// One chunk in memory at a time. Whatever goes wrong after the first chunk, the server is told to drop what it has.
bool imDBA_CubeSQL::sendFile(WindowLoginClass& window, const FolderItem& file)
{
    CubeSQLServer& server = *m_connection;
    // Returns false so that a failing branch can abort, show the message and leave in one
    // statement.
    const auto giveUp = [&](const QString& message) {
        server.SendAbortChunk();
        MessageBox(message);
        return false;
    };
    QFile stream(file.NativePath());
    // No chunk has been sent yet, but the server has accepted the upload and must be told to abort
    // here as well.
    if (!stream.open(QIODevice::ReadOnly))
        return giveUp(arbStrings::ERROR_Cannot_upload_data() + " " + im::nl2() + stream.errorString());
    window.UDProgressBar->SetVisible(true);
    while (!stream.atEnd()) {
        const QByteArray chunk = stream.read(kChunkSize);
        // An empty read before the end of the file means a read error. Without this test the loop
        // would never end, as atEnd would stay false.
        if (chunk.isEmpty())
            return giveUp(arbStrings::ERROR_Cannot_upload_data() + " " + im::nl2() + stream.errorString());
        server.SendChunk(chunk);
        // Chunk errors are read from the server object's Error after each call; they must be
        // checked before the next chunk goes out.
        if (server.Error) {
            noteFailure(server.ErrorCode, server.ErrorMessage);
            // The text is put together before giveUp sends the abort, so it holds the error of the
            // chunk and not that of a later command.
            return giveUp("SendChunk error: " + server.ErrorMessage + "(" + QString::number(server.ErrorCode) + ")");
        }
        window.UDProgressBar->SetValue(window.UDProgressBar->Value() + chunk.size());
        // The loop does not return to the event loop between chunks, so the bar has to be
        // repainted explicitly to show progress.
        window.UDProgressBar->Refresh(true);
    }
    // Completes the upload. A file without content skips the loop and comes straight here.
    server.SendEndChunk();
    if (server.Error) {
        noteFailure(server.ErrorCode, server.ErrorMessage);
        MessageBox(imStrings::imDBUIUploadFinishFailed() + server.ErrorMessage + " (" +
                   QString::number(server.ErrorCode) + ")");
        return false;
    }
    noteSuccess();
    return true;
}
