#include "core/db/session/stored_files.h"

#include "core/db/backend.h"
#include "core/db/layout/layout_tables.h"
#include "core/db/session/session.h"
#include "core/db/session/sql_text.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/util/im.h"
#include "platform/base/formats/dates.h"
#include "platform/base/text.h"
#include "platform/ui/input/mouse.h"

namespace imDB {
namespace {

FolderItem writeAttachment(const RowSet& row, const FolderItem& temp)
{
    const QString guid = row.Column("GUID").StringValue();
    const QString name = row.Column("FileName").StringValue();
    if (!FolderItem::isValidName(guid) || !FolderItem::isValidName(name))
        return {};
    const FolderItem file = temp.Child(guid).Child(name);
    if (file.Exists())
        return file;
    const QString content = row.Column("File").StringValue();
    const bool written =
        !content.isEmpty() && im::imFileCreateFolder(file.Parent()) == 0 && im::GetFolderitemFromString(content, file);
    if (!written)
        return {};
    // A copy that is newer than the stored file counts as edited, and is stored again with the record.
    if (const QDateTime modified = row.Column("FileModified").DateTimeValue(); modified.isValid())
        im::imFileSetDate(file, modified, false);
    return file;
}

// A table of files that has a folder of copies.
struct FileStore {
    QString table;
    QString nameColumn;
    QString contentColumn;
    QString folder;
    QString logSource;
};

bool needsWriting(const FolderItem& file, const DatabaseColumn& modified)
{
    return !file.Exists() || imFieldCalendarText(modified) > dates::sqlDateTime(file.ModificationDateTime());
}

// An outdated copy stays until its replacement has been decoded and written in full.
void writeCopy(const FileStore& store, const FolderItem& file)
{
    const auto row = imDatabase->SelectChecked(QString("SELECT %1, FileCreated, FileModified FROM %2 WHERE %3 = ?")
                                                   .arg(store.contentColumn, prefix() + store.table, store.nameColumn),
                                               {file.Name()});
    const QString content = row->StringAt(0);
    if (content.isEmpty() || !im::SaveCompressedStringAsFolderItem(content, file))
        return;
    const QDateTime modified = row->Column("FileModified").DateTimeValue();
    if (modified.isValid() && row->Column("FileCreated").DateTimeValue().isValid())
        im::imFileSetDate(file, modified, false);
}

void reportFailure(const FileStore& store, const QString& message)
{
    im::logError("[imDB." + store.logSource + "] " + message);
    System::Beep();
}

void updateCopy(const FileStore& store, const FolderItem& file, const DatabaseColumn& modified)
{
    try {
        if (needsWriting(file, modified))
            writeCopy(store, file);
    } catch (const RuntimeException& error) {
        reportFailure(store, file.Name() + ": " + error.Message);
    }
}

void updateCopies(const FileStore& store)
{
    const FolderItem folder = im::imGetDataFolderItem(store.folder);
    if (!folder)
        return;
    const QString query =
        QString("SELECT %1,FileModified FROM %2 ORDER BY %1").arg(store.nameColumn, prefix() + store.table);
    const auto stored = imDatabase->SelectSQL(query);
    if (!stored)
        return reportFailure(store, imDatabase->ErrorMessage() + "\n" + query);
    for (const RowSet& row : *stored) {
        if (const QString name = row.StringAt(0); isPortableFileName(name))
            updateCopy(store, folder.Child(name), row.Column("FileModified"));
    }
}

QString localInfoText(const imSupport& settings, bool isLocalFile)
{
    QStringList lines{"DBType : " + settings.DBType};
    if (!isLocalFile)
        lines << "DBName : " + settings.DBDatabaseName << "DBHost : " + settings.DBHost;
    const QString dataSource = text::same(settings.DBType, "ODBC") ? settings.DBDatasource : QString();
    lines << "Prefix : " + settings.DBTablePrefix << "Info   : " + (isLocalFile ? settings.DBFilePath : dataSource)
          << "Created: " + dates::sqlDateTime(dates::now());
    return lines.join(u'\n') + u'\n';
}

} // namespace

FolderItem databaseFolder()
{
    if (!imGlobalPrefs || !FolderItem::isValidName(imGlobalPrefs->DB_GUID))
        return {};
    return im::imGetDataFolderItem().Child(imGlobalPrefs->DB_GUID);
}

FolderItem imFileLoad(const QString& guid)
{
    const FolderItem temp = im::imGetDataFolderItem("temp");
    if (guid.isEmpty() || !temp.IsFolder())
        return {};
    const QString query = "SELECT GUID, FileName, FileModified, File FROM " + prefix() + "files WHERE GUID = ?";
    const auto stored = imDatabase->SelectSQL(query, {guid});
    if (!stored) {
        im::logError("[imDB.imFileLoadRows] " + imDatabase->ErrorMessage() + "\n" + query);
        return {};
    }
    for (const RowSet& row : *stored) {
        if (const FolderItem file = writeAttachment(row, temp))
            return file;
    }
    return {};
}

void imCopyTemplatesToDataFolder()
{
    updateCopies({"templates", "DotName", "DotFile", "templates", "imCopyTemplatesToDataFolderRows"});
}

void imCopyScriptsToDataFolder()
{
    updateCopies({"applescripts", "ScriptName", "ScriptFile", "scripts", "imCopyScriptsToDataFolderRows"});
}

void imWriteLocalInfoText()
{
    const imSupport& settings = *SUPRT;
    const bool isLocalFile = text::same(settings.DBType, "SQLiteDatabase");
    const QString name = settings.DBType + (isLocalFile ? QString() : "-" + settings.DBDatabaseName) + ".txt";
    const FolderItem folder = databaseFolder();
    if (!folder || !FolderItem::isValidName(name) || folder.Child(name).Exists())
        return;
    // The note is a courtesy: if it cannot be written, the next login tries again.
    im::errorNumberOf([&] { folder.Child(name).writeText(localInfoText(settings, isLocalFile)); });
}

} // namespace imDB
