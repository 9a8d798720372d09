/*
 * Lists, creates, renames, deletes and imports the database files in the data folder, and keeps
 * the script trust records, which are held by path, in step with them. The helpers at the top do
 * the work on files and throw when it fails; the methods below ask the user, call them and report
 * the exception's message. After a change the window's list is filled again with the file's name
 * as the one to select. That can end in imListChanged(), which may empty the key field, so
 * creating and renaming set the key only after listing.
 */
#include "windows/login/admin/sqlite_admin.h"

#include "controls/dialogs/input_dialogs.h"
#include "core/app/file_types.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/database_folder.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/database_files.h"
#include "core/util/im.h"
#include "platform/base/formats/json.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/dialogs/file_dialogs.h"
#include "platform/ui/ui.h"
#include "windows/login/credentials_form.h"
#include "windows/login/database_list.h"
#include "windows/login/login_window.h"

namespace {

// Only what follows the last dot counts: "shop.db" passes, "shop.db.txt" does not. The test for a
// dot is needed because section() gives back the whole text when there is none, and a file named
// just "db" would pass.
bool hasDatabaseExtension(const QString& fileName)
{
    return fileName.contains('.') && text::isOneOf(fileName.section('.', -1), {"kvadb", "db", "rsd", "sqlite", "sdb"});
}

// These names are left out of the list and refused as the new name of a database.
bool isProgramFile(const QString& fileName)
{
    return text::isOneOf(fileName, {"im.support.rsd", "screenfields_defaults.rsd"});
}

void report(const QString& failure, const QString& reason)
{
    MessageBox(failure + im::nl2() + reason);
}

// Whatever a session went on writing to a renamed or deleted file would be lost.
bool refuseWhileOpen(const FolderItem& file)
{
    // The settings may be nil, so they are tested before their file is read. Without a connection
    // no file counts as open, whatever the settings still name.
    const bool isOpen = imDB::imServerIsConnected && imDB::imDBProps && imDB::imDBProps->imDBFile == file;
    if (isOpen)
        MessageBox(QString("The database \"%1\" is open. Open another database first.").arg(file.Name()));
    return isOpen;
}

// Clears both records held for this path, what was allowed for its contents and its mark as a
// copy, and saves them at once.
void forgetCopy(const FolderItem& file)
{
    ScriptTrust& trust = imDB::SUPRT->scriptTrust;
    trust.forgetContentsOf(file.NativePath());
    trust.forgetCopy(file.NativePath());
    imDB::SUPRT->SaveSetting("ScriptTrust");
}

FolderItem freeFile(const QString& name, const QString& extension)
{
    const FolderItem folder = im::imGetDataFolderItem();
    return folder.Child(im::GetNewFileName(folder, name, extension));
}

FolderItem createFile(const QString& name, const QString& key)
{
    SQLiteDatabase database;
    database.DatabaseFile = freeFile(name, ".kvadb");
    // The key has to be set before this call, which makes the file with it. If it throws, the
    // trust records have not been touched.
    database.EncryptionKey = key;
    database.CreateDatabase();
    // A copy from elsewhere that was once at this place says nothing of the file made now.
    forgetCopy(database.DatabaseFile);
    return database.DatabaseFile;
}

// A file imported from elsewhere stays a stranger under its new name.
FolderItem renameFile(const FolderItem& file, const QString& name)
{
    if (isProgramFile(name))
        throw InvalidArgumentException(QString("The name \"%1\" is reserved.").arg(name));
    ScriptTrust& trust = imDB::SUPRT->scriptTrust;
    // Mark and origin are read before forgetCopy() drops them. They are then noted again, under
    // the old path if renaming fails and under the new one if it succeeds.
    const QString mark = trust.copyMark(file.NativePath());
    const QString origin = trust.originOf(file.NativePath());
    trust.forgetCopy(file.NativePath());
    FolderItem renamed;
    try {
        renamed = databaseFiles::rename(file, name);
    } catch (...) {
        // An empty mark means that the file was not known as a copy, and then it must not become
        // one here.
        if (!mark.isEmpty())
            trust.noteImported(file.NativePath(), origin, mark);
        throw;
    }
    // The number that comes back is not looked at: the file already has its new name, and the
    // trust records below must follow it in either case.
    im::errorNumberOf([&] { imDB::noteDatabaseFileMoved(im::imGetDataFolderItem(), file, renamed); });
    if (!mark.isEmpty())
        trust.noteImported(renamed.NativePath(), origin, mark);
    // What its user allowed of it stays with the file.
    trust.moveContents(file.NativePath(), renamed.NativePath());
    imDB::SUPRT->SaveSetting("ScriptTrust");
    return renamed;
}

// A known extension is kept and another one replaced: "shop.sqlite" stays "shop.sqlite", while
// "shop.txt" is copied as "shop.kvadb", since the list would not show it otherwise. The import is
// noted after copying, so a copy that fails leaves no note.
FolderItem importFile(const FolderItem& source)
{
    const QString extension = hasDatabaseExtension(source.Name()) ? source.Extension() : "kvadb";
    const FolderItem copy = freeFile(source.NameWithoutExtension(), "." + extension);
    databaseFiles::copy(source, copy);
    imDB::SUPRT->NoteImportedDatabase(source, copy);
    return copy;
}

struct NewDatabase {
    QString name;
    QString key;
};

// The name is empty if the user cancels. A key that cannot be used makes no database: the window opens again with the
// name typed, for the key to be typed anew.
NewDatabase askForNewDatabase()
{
    QString name;
    for (;;) {
        const auto sheet = makeWindow<WindowInputSheetWithEncryption>();
        sheet->LegalCharsOnly = true;
        sheet->Prompt(arbStrings::Name_for_new_local_datab(), arbStrings::Enter_a_new_database_fil());
        sheet->TextField1->SetText(name);
        sheet->ShowModal();
        if (sheet->ReturnString.isEmpty())
            return {};
        // The sheet answers with JSON whose first value is the name and whose second is the key.
        const JSONItem answer = JSONItem::parse(sheet->ReturnString);
        name = answer.ValueAt(0).StringValue();
        // The login trims the key it is given, so blanks alone would make a database that nobody can open with a key.
        if (const QString typed = sheet->tfEncryption->Text(); !typed.isEmpty() && typed.trimmed().isEmpty()) {
            MessageBox(imStringsLogin::msgDatabaseFileNotCreated() + im::nl2() +
                       "An encryption key of blanks alone cannot be used. Leave it empty, or type other characters.");
            continue;
        }
        const QString key = answer.ValueAt(1).StringValue();
        // Only a key that is not empty has to be typed a second time. If that fails, the loop
        // opens the sheet again with the name filled in.
        if (key.isEmpty() || newKeyTypedAgain(key))
            return {name, key};
    }
}

QString askForNewName(const FolderItem& file)
{
    const auto sheet = makeWindow<WindowInputSheet>();
    sheet->Prompt(arbStrings::Enter_a_new_name(), arbStrings::Rename_file() + " : " + file.Name());
    sheet->ShowModal();
    return sheet->ReturnString;
}

// Only the action button counts as consent; every other way out of the dialog keeps the file.
bool confirmDeleting(const FolderItem& file)
{
    MessageDialog dialog;
    dialog.IconType = MessageDialog::IconTypes::Caution;
    dialog.Message = arbStrings::Do_you_want_to_delete_th_2();
    dialog.Explanation = arbStrings::Database() + " '" + file.Name() + "' will be deleted!";
    dialog.ActionButton.Caption = arbStrings::Delete();
    dialog.CancelButton.Visible = true;
    return dialog.ShowModal() == MessageDialog::Result::Action;
}

} // namespace

void imDBA_SQLITE::imListExistingDatabases(const QString& preselect, imListboxConnections& list)
{
    list.startOver({}, "*");
    // The row shows the name in lower case, while its tag keeps the name as it is on disk and the
    // path by which the file is found again.
    for (const FolderItem& file : im::imGetDataFolderItem().Children()) {
        if (!file.IsFolder() && hasDatabaseExtension(file.Name()) && !isProgramFile(file.Name()))
            list.addDatabase({file.NameWithoutExtension().toLower()},
                             {.DBDatabaseName = file.NameWithoutExtension(), .DBFilePath = file.NativePath()});
    }
    const auto hasFileName = [&](const DBA_RowTag& row) { return FolderItem(row.DBFilePath).Name() == preselect; };
    const auto hasName = [&](const DBA_RowTag& row) { return text::same(row.DBDatabaseName, preselect); };
    // The full file name is tried first. With "shop.db" wanted, the file "shop.db" wins over
    // "shop.db.kvadb", whose name without extension is the same text. If neither search finds a
    // row, the first one is selected.
    if (!list.imSearchList(hasFileName) && !list.imSearchList(hasName) && list.RowCount() > 0)
        list.SetSelectedRowIndex(0);
}

void imDBA_SQLITE::imListChanged(WindowLoginClass& window, const DBA_RowTag& database)
{
    // A saved key belongs to the database that it was saved with.
    const FolderItem file(database.DBFilePath);
    // Compared before chooseFile(), while dbFile is still the earlier choice. Selecting the same
    // file again, as a refill of the list may do, keeps the key.
    if (file != window.dbFile && window.imPW->CheckBoxSavePassword->Value())
        window.imPW->imTF_Password->SetText({});
    window.chooseFile(file);
}

void imDBA_SQLITE::imDatabaseNew(WindowLoginClass& window, bool interactive)
{
    // Without questions the file is called "database" and gets no key.
    const NewDatabase wanted = interactive ? askForNewDatabase() : NewDatabase{"database"};
    if (wanted.name.isEmpty())
        return;
    try {
        window.imListExistingDatabaseFiles(createFile(wanted.name, wanted.key).Name());
    } catch (const RuntimeException& error) {
        return report(imStringsLogin::msgDatabaseFileNotCreated(), error.Message);
    }
    // Set after listing, which may have selected the new file and emptied the field; the
    // connection below needs the key there.
    window.imPW->imTF_Password->SetText(wanted.key);
    if (interactive)
        window.imDoDBConnect();
}

void imDBA_SQLITE::imDatabaseRename(WindowLoginClass& window)
{
    const FolderItem file = window.dbFile;
    if (!file || refuseWhileOpen(file))
        return;
    QString name = askForNewName(file);
    // An empty answer, a name with nothing before its first dot and the present name all end
    // without a message.
    if (name.isEmpty() || name.startsWith('.') || text::same(name, file.Name()))
        return;
    // "shop" becomes "shop.kvadb", and "shop.v2" becomes "shop.v2.kvadb" because "v2" is not a
    // known extension. Without this the renamed file would vanish from the list.
    if (!hasDatabaseExtension(name))
        name += ".kvadb";
    try {
        // Listing takes the new name for another database, and would drop a saved key that the user may not remember.
        const QString key = window.imPW->imTF_Password->Text();
        window.imListExistingDatabaseFiles(renameFile(file, name).Name());
        window.imPW->imTF_Password->SetText(key);
    } catch (const RuntimeException& error) {
        report("The database could not be renamed.", error.Message);
    }
}

void imDBA_SQLITE::imDatabaseDelete(WindowLoginClass& window)
{
    // A copy, because chooseFile({}) below clears the window's choice while the name is still
    // needed for listing.
    const FolderItem file = window.dbFile;
    if (!file || refuseWhileOpen(file) || !confirmDeleting(file))
        return;
    try {
        ScriptTrust& trust = imDB::SUPRT->scriptTrust;
        const QString mark = trust.copyMark(file.NativePath());
        const QString origin = trust.originOf(file.NativePath());
        // The copy's mark is dropped before the file is removed and noted again if removing fails,
        // so that a file that stays is still known as imported.
        trust.forgetCopy(file.NativePath());
        try {
            databaseFiles::remove(file);
        } catch (...) {
            if (!mark.isEmpty())
                trust.noteImported(file.NativePath(), origin, mark);
            throw;
        }
        // What was allowed for the contents is forgotten only once the file is gone; after a
        // failure it still applies.
        trust.forgetContentsOf(file.NativePath());
        imDB::SUPRT->SaveSetting("ScriptTrust");
        window.chooseFile({});
    } catch (const IOException& error) {
        report("The database could not be deleted.", error.Message);
    }
    // Runs after a failure too, so that the list shows what the folder really holds. A deleted
    // name matches no row, unless another file shares it, and the first row is selected.
    window.imListExistingDatabaseFiles(file.Name());
}

void imDBA_SQLITE::imDatabaseImport(WindowLoginClass& window)
{
    OpenFileDialog dialog;
    dialog.InitialFolder = im::imGetDataFolderItem().Exists() ? im::imGetDataFolderItem() : SpecialFolder::Documents();
    dialog.Title = imStringsLogin::dlgFileOpenTitle();
    dialog.Filter = {FileTypes1::KVAdb};
    const FolderItem source = dialog.ShowModal();
    if (!source)
        return;
    try {
        window.imListExistingDatabaseFiles(importFile(source).Name());
    } catch (const RuntimeException& error) {
        report(arbStrings::ERROR_Could_not_import(), error.Message);
    }
}
