// The login window's list of recent connections and existing databases, and the buttons that act on it.
#include "windows/login/login_window.h"

#include "controls/containers/tab_bar.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/settings/recent_connection.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "core/util/messages.h"
#include "platform/base/formats/dates.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/ui.h"
#include "windows/login/admin/cubesql_admin.h"
#include "windows/login/admin/mysql_admin.h"
#include "windows/login/admin/sqlite_admin.h"
#include "windows/login/connection_form.h"
#include "windows/login/credentials_form.h"
#include "windows/login/database_list.h"

namespace {

bool isLocalKind(const QString& kindName)
{
    return text::same(kindName, imStrings::imDBSQLiteDatabase());
}

// For a path with nothing there only the location line comes out, because the dates and the size
// are read from the file itself. The empty last entry leaves a blank line before the location.
QString describeFile(const FolderItem& file)
{
    QStringList lines;
    if (file.Exists())
        lines = {arbStrings::Created() + " " + dates::sqlDateTime(file.CreationDateTime()),
                 "Modified : " + dates::sqlDateTime(file.ModificationDateTime()),
                 "Size     : " + number::format(double(file.Length()), "###,###,###,###,###,###") + arbStrings::Bytes(),
                 ""};
    return (lines << "Location : " << file.NativePath()).join(im::nl1());
}

QString describeServer(const RecentConnection& connection)
{
    return QStringList{"Database : " + connection.databaseName, "Host     : " + connection.host,
                       "Port     : " + connection.port, "Type     : " + connection.typeName,
                       "Prefix   : " + connection.prefix}
        .join(im::nl1());
}

void addRecent(imListboxConnections& list, const RecentConnection& connection)
{
    // The tag holds what imListRecentChanged later writes into the forms, so selecting the row
    // needs no second look at the saved entry. The password is decrypted here because that method
    // puts it into the field as it stands.
    DBA_RowTag tag{.DBDatabaseName = connection.databaseName,
                   .DBHost = connection.host,
                   .DBPort = connection.port,
                   .DBPrefix = connection.prefix,
                   .DBType = connection.typeName,
                   .DBPassword = im::pwDecrypt(connection.wrappedPassword)};
    if (isLocalKind(connection.typeName)) {
        tag.DBFilePath = connection.filePath;
        // One file may hold the tables of several prefixes, each a connection of its own.
        const QString prefix = connection.prefix.trimmed().isEmpty() ? " " : "Prefix : " + connection.prefix;
        // A saved file that is gone gets no row. Server and ODBC rows are added unchecked, since
        // nothing here reaches out to them.
        if (const FolderItem file(connection.filePath); file.Exists())
            list.addDatabase({imStrings::imLoginRecentLocal(), file.Name(), prefix}, tag);
    } else if (text::same(connection.typeName, "ODBC")) {
        tag.msg =
            "Database Name  : " + connection.databaseName + im::nl1() + "Datasource     : " + connection.dataSource;
        list.addDatabase({"ODBC", connection.databaseName, connection.dataSource}, tag);
    } else {
        tag.msg = describeServer(connection);
        list.addDatabase({imStrings::imLoginRecentServer(), connection.databaseName, connection.host}, tag);
    }
}

} // namespace

void WindowLoginClass::imListRecentConnections()
{
    // listSelectionChanged goes by this flag: while it is set, a row fills the forms from its tag,
    // and otherwise the row is handed to DBA.
    m_listsRecent = true;
    imListboxExistingDB->startOver({"Type", "Name", "URL"}, "20%,30%,*");
    // The list is told by the tab whose view it shows.
    imListboxExistingDB->SetAccessibleName(imStrings::imLoginTabBarRecent());
    imTADescription->SetText({});
    for (const QString& entry : imDB::SUPRT->GetPreviousDBConnections())
        if (!entry.trimmed().isEmpty())
            addRecent(*imListboxExistingDB, RecentConnection::parse(entry));
}

// Each kind of database has its administration. A server's gets the form's settings, without a database name.
void WindowLoginClass::imOpen_DBA_Init(const QString& preselect)
{
    const auto serverSettings = [this] {
        const auto server = connectionProperties();
        server->DatabaseName.clear();
        server->Password = server->Password.trimmed();
        return server;
    };
    // DBA follows the kind in the form, so this has to run again after the kind changes. A kind
    // without administration leaves it null, which imListExistingDatabaseFiles answers with an
    // empty list and a text in the description.
    if (imCONN->isLocal())
        DBA = makeRef<imDBA_SQLITE>();
    else if (imCONN->kind() == imDB::isType::MySQL)
        DBA = makeRef<imDBA_MySQL>(imMySQLSettings(false));
    else if (imCONN->kind() == imDB::isType::CubeSQL)
        DBA = makeRef<imDBA_CubeSQL>(serverSettings());
    else
        DBA = nullptr;
    imButtonsAdminDBEnable(false);
    PushButtonEncrypt->SetEnabled(false);
    PushButtonDecrypt->SetEnabled(false);
    imListExistingDatabaseFiles(preselect);
}

void WindowLoginClass::imButtonsAdminDBEnable(bool enabled)
{
    for (const auto& button : {PushButtonImport, PushButtonNew, PushButtonRename, PushButtonDelete})
        button->SetEnabled(enabled);
}

// Exactly one of the two buttons ends up enabled. To have both disabled they must be set directly,
// as imListExistingDatabaseFiles does.
void WindowLoginClass::imButtonsDBEncryptEnable(bool encryptable)
{
    PushButtonEncrypt->SetEnabled(encryptable);
    PushButtonDecrypt->SetEnabled(!encryptable);
}

void WindowLoginClass::imListExistingDatabaseFiles(const QString& preselect)
{
    m_listsRecent = false;
    imListboxExistingDB->startOver({}, "*");
    imListboxExistingDB->SetAccessibleName(imStrings::imLoginTabBarExisting());
    // Takes back the red that an unreachable CubeSQL server leaves in this text further down, so
    // that it does not stay for the next list.
    imTADescription->SetTextColor(QColor());
    imTADescription->SetText(DBA ? "" : imStrings::imLoginDisabledType());
    imButtonsAdminDBEnable(false);
    PushButtonEncrypt->SetEnabled(false);
    PushButtonDecrypt->SetEnabled(false);
    if (!DBA)
        return;
    // A bar that an upload left behind says nothing about the new list.
    if (DBA.as<imDBA_CubeSQL>())
        UDProgressBar->SetVisible(false);
    DBA->imListExistingDatabases(preselect, *imListboxExistingDB);
    // Called outright so that description and buttons match the new list even when nothing was
    // preselected. It has to come before the lines below, whose problem texts could otherwise be
    // overwritten by the description of the selected database.
    listSelectionChanged();
    // Only a server's administrator may make databases there; on a CubeSQL server also rename, delete and upload.
    if (const auto server = DBA.as<imDBA_MySQL>()) {
        PushButtonNew->SetEnabled(server->isServerAdministrator());
        if (!server->problem().isEmpty())
            imTADescription->SetText(server->problem());
    } else if (const auto server = DBA.as<imDBA_CubeSQL>()) {
        if (!server->reachedServer()) {
            imTADescription->SetTextColor(QColor(0xFF0000));
            imTADescription->SetText(im::nl1() + imStrings::imWindowLoginYouMustConnect());
        }
        PushButtonNew->SetEnabled(server->isServerAdministrator());
        PushButtonImport->SetEnabled(server->isServerAdministrator());
    } else {
        PushButtonNew->SetEnabled(true);
        PushButtonImport->SetEnabled(true);
    }
}

void WindowLoginClass::showExistingDatabases(const QString& preselect)
{
    showTab(Tab::Existing);
    imListExistingDatabaseFiles(preselect);
}

void WindowLoginClass::chooseFile(const FolderItem& file)
{
    // dbFile takes no path with nothing behind it: for a missing file the form gets an empty item,
    // while the description still names the location. An empty argument, as from a list without a
    // selection, clears the description too.
    dbFile = file.Exists() ? file : FolderItem();
    imCONN->showFile(dbFile);
    imTADescription->SetText(file ? describeFile(file) : QString());
    updateConnectButton();
}

void WindowLoginClass::listSelectionChanged()
{
    const int selected = imListboxExistingDB->SelectedRowIndex();
    const bool selects = selected != DesktopListBox::NoSelection;
    const auto database = imListboxExistingDB->selectedDatabase();
    // The rows that say why nothing could be listed stand for no database.
    if (selects && !database)
        return;
    // A kind that is not offered is told on every selection of its row, and leaves the next one to be handled whole.
    if (database && m_listsRecent && !kindIsOffered(*database)) {
        tellKindNotOffered(*database);
        return;
    }
    // The row handled last is left as it is: what was typed into the form since stays.
    if (selected == imListboxExistingDB->LastSelectedIndex)
        return;
    // Noted before the row is handled, so that a call for the same row during the handling ends at
    // the test above.
    imListboxExistingDB->LastSelectedIndex = selected;
    const auto server = DBA.as<imDBA_CubeSQL>();
    if (!database) {
        imTADescription->SetText({});
        // A list without a selection leaves no database to log in to.
        if (DBA.as<imDBA_SQLITE>() && !m_listsRecent)
            chooseFile({});
        if (server && !m_listsRecent) {
            PushButtonEncrypt->SetEnabled(false);
            PushButtonDecrypt->SetEnabled(false);
            PushButtonConnect->SetEnabled(false);
        }
    } else if (m_listsRecent) {
        imListRecentChanged(*database);
    } else {
        // The rows of this view come from DBA's imListExistingDatabases, and with DBA null the
        // list stays empty, so a selected database means there is an administration to ask.
        DBA->imListChanged(*this, *database);
    }

    const bool mayChange = !server || server->isServerAdministrator();
    // Recent rows are for logging in, not for administration. A SQLite file in the list of
    // existing databases, with the settings complete, has both buttons enabled since `server` is
    // null; the same file among the recent ones has both disabled.
    const bool canAdminister = database && !m_listsRecent && imConnectionSettingsComplete() && mayChange;
    PushButtonRename->SetEnabled(canAdminister);
    PushButtonDelete->SetEnabled(canAdminister);
}

// A tag without a kind passes, as there is no name to look up; such a connection keeps the kind
// that the form shows.
bool WindowLoginClass::kindIsOffered(const DBA_RowTag& connection) const
{
    return connection.DBType.trimmed().isEmpty() || imCONN->imPM_DBType->indexOfRow(connection.DBType.trimmed()) >= 0;
}

void WindowLoginClass::tellKindNotOffered(const DBA_RowTag& connection)
{
    imCONN->selectKind(connection.DBType);
    // Trimmed, so that a kind saved as " ODBC " reads "ODBC" in the text.
    imTADescription->SetText(imStrings::imLoginSavedTypeDisabled().replace("{type}", connection.DBType.trimmed()));
}

void WindowLoginClass::imListRecentChanged(const DBA_RowTag& connection)
{
    // The kind comes first, and one that cannot be selected ends the method here, before any of
    // the fields below is written.
    if (!connection.DBType.trimmed().isEmpty() && !imCONN->selectKind(connection.DBType)) {
        tellKindNotOffered(connection);
        return;
    }
    if (isLocalKind(connection.DBType)) {
        chooseFile(FolderItem(connection.DBFilePath));
    } else {
        imTADescription->SetText(connection.msg);
        imCONN->imTF_DatabaseName->SetText(connection.DBDatabaseName);
        imCONN->imTF_Host->SetText(connection.DBHost);
        imCONN->imTF_Port->SetText(connection.DBPort);
    }
    imCONN->imTF_Prefix->SetText(connection.DBPrefix);
    imPW->imTF_Password->SetText(connection.DBPassword);
}

void WindowLoginClass::administer(void (IDBAdmin::*operation)(WindowLoginClass&))
{
    if (activeTab() != Tab::Existing)
        showTab(Tab::Existing);
    // The local reference keeps the administration alive until the operation returns, even if the
    // operation leads to imOpen_DBA_Init, which replaces DBA.
    if (const auto admin = DBA)
        (*admin.*operation)(*this);
    else
        im::imMessageBox(imStrings::imLoginDisabledType());
}

void WindowLoginClass::newDatabase()
{
    // Keeps the window from being freed before this method returns, whatever the creation does to
    // it in between.
    const auto alive = refTo(this);
    showTab(Tab::Existing);
    if (const auto admin = DBA)
        admin->imDatabaseNew(*this, true);
    else
        im::imMessageBox(imStrings::imLoginDisabledType());
}

void WindowLoginClass::newLocalDatabase()
{
    // The kind has to be chosen before the tab is shown, because imOpen_DBA_Init picks the
    // administration by the kind in the form.
    imCONN->selectKind(imDB::isType::SQLite);
    newDatabase();
}

void WindowLoginClass::createFirstDatabase()
{
    imCONN->selectKind(imDB::isType::SQLite);
    showTab(Tab::Existing);
    DBA->imDatabaseNew(*this, false);
    // The login follows at once only if a file is now chosen; without one the method ends with the
    // tab of existing databases shown.
    if (dbFile)
        imDoDBConnect();
}
