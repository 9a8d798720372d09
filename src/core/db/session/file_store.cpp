/*
 * Keeps attachments in the database: a file is described, checked, read whole, encoded and written
 * as one row, and a second table marks it as pending until the record that lists it is saved.
 * Storing goes through removal first, and removal also clears the pending mark, so the order of
 * these calls matters. The methods that write several rows open a Transaction and call one another
 * inside it, so that each group of changes stands or falls together.
 */
#include "core/db/session/file_store.h"

#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/file_helpers.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/formats/dates.h"
#include "platform/base/formats/encoding.h"
#include "platform/base/text.h"
#include "platform/sql/quoting.h"
#include "platform/sql/row_set.h"
#include "platform/sql/transaction.h"
#include "platform/system/process.h"
#include "platform/ui/dialogs/file_dialogs.h"

#include <QFileInfo>

namespace attachments {
namespace {

// Unquoted, as AddRow takes it; statements put together as text must wrap it in sql::identifier.
// pendingTable() is quoted already and must not be wrapped again.
QString table()
{
    return imDB::prefix() + "files";
}

QString pendingTable()
{
    return sql::identifier(imDB::prefix() + "files_pending");
}

// Both delimiters begin with "{*".
QString withoutDelimiters(QString name)
{
    // A name that holds a whole delimiter has every "{*" replaced, so "a{*b" would become "a{_b";
    // a name with "{*" but no whole delimiter stays as it is.
    if (text::contains(name, im::DelimiterField) || text::contains(name, im::DelimiterRecord))
        name.replace("{*", "{_");
    return name;
}

QByteArray readContent(const FolderItem& file)
{
    // Before the read, so that neither a pipe nor an oversized file is ever loaded.
    checkStorable(file);
    QByteArray content = file.readAll();
    // checkStorable lets a missing file pass, and a file can be emptied between the check and the
    // read, so the bytes themselves are tested too.
    if (content.isEmpty())
        throw IOException(imStrings::imAttachmentIsEmpty());
    return content;
}

} // namespace

void checkStorable(const FolderItem& file)
{
    // Reading a pipe or a device might never end.
    if (file.Exists() && !QFileInfo(file.NativePath()).isFile())
        throw IOException(imStrings::imAttachmentIsNoFile());
    // A file of exactly 268,435,456 bytes still passes; the message gives the limit as 256.
    if (file.Length() > kLargestFileSize)
        throw IOException(imStrings::imAttachmentTooLarge().arg(kLargestFileSize / (1024 * 1024)));
    if (file.Exists() && file.Length() == 0)
        throw IOException(imStrings::imAttachmentIsEmpty());
}

imFileboxData describe(const FolderItem& file, const QString& description)
{
    // Size and times are a snapshot; the content is read only in store, which does not compare it
    // with them.
    return {
        .GUID = im::GetGUID(),
        .FileName = withoutDelimiters(file.Name()),
        .Description = description,
        .File = file,
        .Size = file.Length(),
        .FileCreated = dates::sqlDateTime(file.CreationDateTime()),
        .FileModified = dates::sqlDateTime(file.ModificationDateTime()),
        .LastEditedBy = withoutDelimiters(imDB::imDBProps->UserName),
    };
}

void store(const imFileboxData& file)
{
    // Read and encoded before the transaction starts, so a file that fails leaves an existing row
    // alone. Base64 makes 4 characters of 3 bytes: 256 MB become about 341 MB.
    const QByteArray content = encoding::toBase64(readContent(file.File));
    Transaction transaction(imDB::connection());
    // Turns the insert into a replacement. It also deletes the GUID's pending mark.
    remove(file.GUID);
    imDB::connection().AddRow(table(), {{"GUID", file.GUID},
                                        {"FileName", file.FileName},
                                        {"Description", file.Description},
                                        {"File", content},
                                        {"FileCreated", file.FileCreated},
                                        {"FileModified", file.FileModified},
                                        {"LastEditedBy", file.LastEditedBy}});
    transaction.commit();
}

void storeUnsaved(const imFileboxData& file)
{
    Transaction transaction(imDB::connection());
    // Must come before the mark is inserted, because store removes any mark of this GUID.
    store(file);
    imDB::connection().ExecuteSQL("INSERT INTO " + pendingTable() + " (GUID, Run) VALUES (?, ?)",
                                  {file.GUID, process::identity()});
    transaction.commit();
}

void confirm(const QStringList& guids)
{
    // A GUID without a mark matches no row and does no harm. No transaction is opened here: the
    // caller's must cover the whole list.
    for (const QString& guid : guids)
        imDB::connection().ExecuteSQL("DELETE FROM " + pendingTable() + " WHERE GUID = ?", {guid});
}

void removeAbandoned()
{
    try {
        QStringList ended;
        const auto runs = imDB::connection().SelectSQL("SELECT DISTINCT Run FROM " + pendingTable());
        for (const RowSet& row : *runs) {
            if (process::hasEnded(row.StringAt(0)))
                ended << row.StringAt(0);
        }
        Transaction transaction(imDB::connection());
        for (const QString& run : ended) {
            const QString ofRun = " WHERE GUID IN (SELECT GUID FROM " + pendingTable() + " WHERE Run = ?)";
            // The files go before their marks: the subquery finds them through the marks, and
            // would find nothing once those were deleted.
            imDB::connection().ExecuteSQL("DELETE FROM " + sql::identifier(table()) + ofRun, {run});
            im::logEvent(QString("[attachments.removeAbandoned] Files that were never saved: %1, of the run %2")
                             .arg(imDB::connection().ChangedRowCount())
                             .arg(run));
            imDB::connection().ExecuteSQL("DELETE FROM " + pendingTable() + " WHERE Run = ?", {run});
        }
        transaction.commit();
    } catch (const DatabaseException& error) {
        im::logError("[attachments.removeAbandoned] " + error.Message);
    }
}

void remove(const QString& guid)
{
    Transaction transaction(imDB::connection());
    imDB::connection().ExecuteSQL("DELETE FROM " + sql::identifier(table()) + " WHERE GUID = ?", {guid});
    // Takes the mark along, so that none outlives its file.
    confirm({guid});
    transaction.commit();
}

void removeLocalCopy(const QString& guid)
{
    const FolderItem temp = im::imGetDataFolderItem("temp");
    if (temp && FolderItem::isValidName(guid))
        im::DeleteEntireFolder(temp.Child(guid), true);
}

void imFileSaveAs(const FolderItem& file)
{
    if (!file.Exists())
        return;
    SaveFileDialog dialog;
    dialog.Title = arbStrings::Save_file();
    dialog.PromptText = imStringsLogin::dlgFileSaveEnterFilename();
    dialog.InitialFolder = SpecialFolder::Desktop();
    dialog.SuggestedFileName = file.Name();
    const FolderItem target = dialog.ShowModal();
    // No target means that the user cancelled; the file itself as target needs no copy.
    if (!target || target == file)
        return;
    try {
        file.CopyTo(target);
        target.SetModificationDateTime(file.ModificationDateTime());
    } catch (const IOException& error) {
        im::imMessageBox(arbStrings::Failed_to_save_file() + im::nl2() + error.Message);
    }
}

} // namespace attachments
