// The commands that concern the database as a whole, and its folders.
#include "windows/main/commands/main_commands.h"

#include "controls/dialogs/progress_windows.h"
#include "core/app/app.h"
#include "core/db/backend.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/date_helpers.h"
#include "core/util/file_helpers.h"
#include "core/util/logging.h"
#include "core/util/text_helpers.h"
#include "platform/base/files/compression.h"
#include "platform/base/files/streams.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_database.h"
#include "platform/system/desktop.h"
#include "platform/ui/dialogs/file_dialogs.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "windows/folders/progress.h"
#include "windows/login/login_window.h"

namespace {

bool mayCopyDatabase()
{
    return imDB::imUserMeetsMinimumPermission(imPermissions::level::user);
}

void reportFailure(const QString& reason)
{
    MessageBox(arbStrings::Failed() + " " + reason);
}

// The file of an open database need not be consistent, so a snapshot is packed under the file's name.
FolderItem packLocalDatabase()
{
    const QString name = imDB::imDBProps->imDBFile.Name();
    const FolderItem folder = App().vFolderDownload;
    const FolderItem archive = folder.Child(name + ".zip");
    // The copy, its compression and its removal take many seconds at a million records, while the wheel turns and the
    // windows paint.
    runBehindWheel(arbStrings::Compressing_downloaded_d() + " ...", [&] {
        const FileAside snapshot(folder.Child(name));
        try {
            dynamic_cast<SQLiteDatabase&>(imDB::connection()).SaveSnapshot(snapshot.file());
        } catch (const DatabaseException& error) {
            // The copy that could not be written is named by its place, not by the hidden file that it is made in.
            QString message = error.Message;
            throw DatabaseException(message.replace(snapshot.file().Name(), folder.Child(name).NativePath()),
                                    error.ErrorNumber);
        }
        zip::write(archive, {{name, snapshot.file().NativePath(), "comment1"}}, "global comment");
    });
    return archive;
}

void logDownload(const QString& text)
{
    im::logError("[imMenuToolbarActions.imDownloadDB] " + text);
}

// Receives the session's server database into the file on the main thread, chunk by chunk, with a progress window.
// False once the failure has been shown; the file is replaced only by a complete download.
bool downloadServerDatabase(const FolderItem& target)
{
    const auto server = imDB::imDatabase.as<IDBDatabaseDownload>();
    if (!target || !server)
        return false;
    // The server is asked first, on the session's connection, whether it knows the database and how large it is, so
    // that neither failure is taken for one of the download's start.
    const QString info = "SHOW DATABASE INFO " + sql::quote(imDB::imDBProps->DatabaseName);
    qint64 size = 0;
    try {
        const auto rows = imDB::imDatabase->SelectChecked(info);
        for (const RowSet& row : *rows) {
            if (text::same(row.Column("key").StringValue(), "dbsize")) {
                size = row.Column("value").IntegerValue();
                break;
            }
        }
    } catch (const DatabaseException& error) {
        logDownload(arbStrings::Cannot_retrieve_Database_2() + " " + error.Message + " : " + info);
        MessageBox(arbStrings::ERROR_Cannot_Retrieve());
        return false;
    }
    // A size that is not known is -1.
    if (size < -1) {
        logDownload(arbStrings::Cannot_retrieve_Database() + " " + QString::number(size));
        MessageBox(arbStrings::ERROR_Cannot_Retrieve_2() + " " + QString::number(size) + ")");
        return false;
    }
    const auto progress = makeWindow<WindowProgress>();
    const ScopeExit closeProgress([&] { progress->closeWithoutAsking(); });
    try {
        size = server->BeginDatabaseDownload();
    } catch (const DatabaseException& error) {
        logDownload("Couldn't initiate download with server : " + error.Message);
        MessageBox(arbStrings::ERROR_Cannot_initiate() + im::nl2() + error.Message);
        return false;
    }
    const ScopeExit closeDownload([&] {
        try {
            server->CloseDatabaseDownload();
        } catch (const DatabaseException& error) {
            logDownload(error.Message);
        }
    });
    if (size >= 1) {
        progress->ProgressBar1->SetMaximumValue(size);
        progress->lblText->SetText(arbStrings::Downloading_Database() + "  " + imDB::imDBProps->DatabaseName + " ...");
        progress->lblCounter->SetText({});
        progress->showAtOnce();
    }
    std::optional<OutputStream> stream;
    try {
        stream.emplace(target);
    } catch (const IOException& error) {
        logDownload("Could not open a new file (BinaryStream) for : " + target.Name());
        MessageBox(arbStrings::ERROR_Could_not_open_a() + " " + target.Name() + im::nl2() + error.Message);
        return false;
    }
    qint64 total = 0;
    for (bool finished = false;;) {
        QByteArray chunk;
        try {
            chunk = server->ReadDatabaseDownloadChunk(finished);
        } catch (const DatabaseException& error) {
            logDownload("Error receiving download chunk from server : " + error.Message);
            MessageBox(arbStrings::ERROR_receiving_download() + im::nl2() + error.Message);
            return false;
        }
        if (finished)
            break;
        stream->Write(chunk);
        total += chunk.size();
        progress->lblCounter->SetText(number::format(double(total), "###,###,###,###,###") + " " + arbStrings::Bytes());
        progress->ProgressBar1->SetValue(std::min(total, std::max<qint64>(size, 0)));
        progress->lblCounter->Refresh(true);
    }
    stream->Close();
    return true;
}

// Packs the file into an archive of the download folder and hands it to the desktop's mail program.
void mailArchiveOf(const std::function<FolderItem()>& pack)
{
    try {
        const FolderItem archive = pack();
        if (!archive)
            return;
        desktop::composeMailAside(archive.Name(), archive, [archive] {
            MessageBox(imStrings::imMailProgramFailed() + "\r\r" + archive.NativePath());
        });
    } catch (const RuntimeException& error) {
        reportFailure(error.Message);
    }
}

FolderItem packServerDatabase()
{
    // The server's name for the database must not choose the folder.
    const QString name = QString(imDB::imDBProps->DatabaseName).replace('/', '_') + ".kvadb";
    const FolderItem folder = App().vFolderDownload;
    const FolderItem copy = folder.Child(name);
    if (!downloadServerDatabase(copy))
        return {};
    const FolderItem archive = folder.Child(name + ".zip");
    const auto pack = [&] { zip::write(archive, {{name, copy.NativePath(), "comment1"}}, "global comment"); };
    // The compression takes many seconds at a million records and needs no connection, so the windows paint and the
    // wheel turns meanwhile, over a server's session too.
    if (copy.Length() > 0)
        runBehindWheel(arbStrings::Compressing_downloaded_d() + " ...", pack, WheelWork::withoutTheConnection);
    else
        pack();
    return archive;
}

void openFolder(const FolderItem& folder, const QString& messageIfMissing)
{
    if (folder.Exists())
        im::imFileOpen(folder);
    else
        MessageBox(messageIfMissing);
}

void openFolderOfDatabase(const QString& name, const QString& messageIfMissing)
{
    openFolder(im::imGetDataFolderItem(name), messageIfMissing + name);
}

} // namespace

void imMenuToolbarActions::imFileNew()
{
    WindowLoginClass::openForNewDatabase();
}

void MainWindowCommands::imFileOpen()
{
    WindowLoginClass::openForAnotherDatabase();
}

void imMenuToolbarActions::imFileCreateAlias()
{
    const auto connection = imDB::imDBProps;
    const bool isLocal = connection->DatabaseType == imDB::isType::SQLite;
    const FolderItem source = isLocal ? connection->imDBFile : connection->SaveAsLinkFile();
    if (!source.Exists())
        return;
    SaveFileDialog dialog;
    dialog.InitialFolder = SpecialFolder::Desktop();
    dialog.PromptText = arbStrings::Create_Shortcut();
    dialog.SuggestedFileName = source.NameWithoutExtension() + " alias";
    dialog.Title = source.Name();
    try {
        if (const FolderItem alias = dialog.ShowModal())
            source.createAliasAt(alias);
    } catch (const IOException& error) {
        reportFailure(error.Message);
    }
}

void MainWindowCommands::imFileDownloadDatabase()
{
    if (!mayCopyDatabase())
        return;
    // The server's name for the database must not choose the folder.
    const QString name = QString(imDB::SUPRT->DBDatabaseName).replace('/', '_') + "-" + im::DateTimeString() + ".kvadb";
    const FolderItem folder = App().vFolderDownload;
    if (!folder || !FolderItem::isValidName(name)) {
        MessageBox(arbStrings::Could_not_create_file() + " : " + name);
        return;
    }
    imProgress::RunDownload(folder.Child(name), true);
}

void MainWindowCommands::imFileSendDatabaseByEmail()
{
    if (!mayCopyDatabase())
        return;
    if (imDB::imDBProps->DatabaseType == imDB::isType::SQLite)
        mailArchiveOf(packLocalDatabase);
    else if (imDB::imDBProps->DatabaseType == imDB::isType::CubeSQL)
        mailArchiveOf(packServerDatabase);
}

void imMenuToolbarActions::imAdminUnveilFolder(Folder folder)
{
    switch (folder) {
    case Folder::data:
        return openFolder(im::imGetDataFolderItem(), arbStrings::Data_Folder_does_not_exi() + App().kAppName);
    case Folder::backup: return openFolderOfDatabase("backup", arbStrings::Backup_Folder_does_not_e());
    case Folder::scripts: return openFolderOfDatabase("scripts", arbStrings::Script_Folder_does_not_e() + " : ");
    case Folder::templates: return openFolderOfDatabase("templates", arbStrings::Template_Folder_does_not_3() + " : ");
    case Folder::downloads:
        if (App().vFolderDownload)
            im::imFileOpen(App().vFolderDownload);
    }
}
