/*
 * Keeps templates and AppleScripts as packed files in two database tables, with one set of methods
 * for both. infoOf supplies the table, columns and wording of the family, and every statement is
 * built from these while names and contents are bound as values. A dropped file goes through
 * entryOfFile into save, which inserts it or, after a question, replaces its namesake. load goes
 * the other way: it unpacks the entry into a temporary copy owned by the caller's EntryFile, so
 * the returned file lasts no longer than that object keeps it.
 */
#include "windows/script/manager/stored_files.h"

#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/db/session/stored_files.h"
#include "core/texts/texts.h"
#include "core/util/date_helpers.h"
#include "core/util/file_helpers.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/stored_files.h"
#include "core/util/text_helpers.h"
#include "platform/base/exception.h"
#include "platform/base/formats/dates.h"
#include "platform/base/formats/encoding.h"
#include "platform/sql/row_set.h"
#include "platform/sql/transaction.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/input/mouse.h"
#include "windows/folders/progress.h"

namespace scriptManager {

namespace {

struct FamilyInfo {
    const char* table;
    const char* nameColumn;
    const char* fileColumn;
    // As the operations are named in the log: "imTemplateSave", "imAppleScriptSave".
    const char* operationWord;
    // A function and not a text, so that the wording is fetched at each use although the table of
    // families is built once.
    QString (*kindWord)();
    // The two date lines that stand for the description of an entry with stored dates.
    QString (*createdLabel)();
    const char* createdSeparator;
    QString (*modifiedLabel)();
};

const FamilyInfo& infoOf(FileFamily family)
{
    // The order of the rows matters: the first belongs to templates, and the return below takes
    // the second for any other family.
    static const FamilyInfo kFamilies[] = {
        {"templates", "DotName", "DotFile", "Template", arbStrings::Template, arbStrings::Creation_Date_2, " ",
         arbStrings::Modification_Date_2},
        {"applescripts", "ScriptName", "ScriptFile", "AppleScript", arbStrings::AppleScript, arbStrings::Creation_Date,
         " : ", arbStrings::Modification_Date},
    };
    return kFamilies[family == FileFamily::templates ? 0 : 1];
}

QString tableOf(const FamilyInfo& info)
{
    return imDB::prefix() + info.table;
}

QString callerOf(const FamilyInfo& info, const char* action)
{
    // For templates and "Save" this gives "WindowScriptClass.imTemplateSave".
    return QString("WindowScriptClass.im") + info.operationWord + action;
}

void logFailure(const QString& caller, const QString& message, const QString& sql)
{
    im::logError("[" + caller + "] imDatabase.ErrorMessage: " + message);
    im::logError("[" + caller + "] " + sql);
    System::Beep();
}

// A date column takes no empty text on every database: an unknown date is NULL.
QVariant dateValue(const QString& text)
{
    return text.trimmed().isEmpty() ? QVariant() : QVariant(text);
}

QString dateText(const QDateTime& date)
{
    return dates::sqlDateTime(date);
}

// The name of an entry as one file name: what follows its last "/", or a neutral name where nothing usable is left.
QString baseNameOf(const QString& entryName)
{
    // An entry name may contain slashes, but Child must get a single file name:
    // "letters/offer.rtf" becomes "offer.rtf". Without this the copy could land outside the
    // private folder, where removing that folder would not reach it.
    QString name = entryName.section('/', -1);
    name.remove(QChar(0));
    return FolderItem::isValidName(name) ? name : QString("entry");
}

} // namespace

// The guid is left unset, which makes save keep the GUID of a row it replaces and store NULL in a
// row it inserts.
StoredFileEntry entryOfFile(const FolderItem& file)
{
    StoredFileEntry entry;
    entry.name = file.Name();
    entry.created = dateText(im::imFileDate(file, true));
    entry.modified = dateText(im::imFileDate(file, false));
    entry.storedFile = im::GetFolderItemAsCompressedString(file);
    return entry;
}

// The file goes before its folder. The error numbers are ignored, since a destructor has nobody to
// report them to.
EntryFile::~EntryFile()
{
    clear();
    if (m_folder)
        im::errorNumberOf([&] { m_folder.RemoveFolderAndContents(); });
}

void EntryFile::clear()
{
    if (m_file)
        im::errorNumberOf([&] { m_file.Remove(); });
    // Forgetting the file makes a second clear do nothing, as when the destructor follows a clear
    // by load.
    m_file = {};
}

// Gives a place, not a file: it removes the previous copy and leaves m_file empty until load has
// written the new one. The folder is created at first use and then shared by later entries; if it
// has disappeared meanwhile, a new one with a new GUID takes its place.
FolderItem EntryFile::placeFor(const QString& entryName)
{
    clear();
    if (!m_folder || !m_folder.Exists()) {
        m_folder = SpecialFolder::Temporary().Child("entry-" + im::GetGUID());
        m_folder.CreateFolder();
        m_folder.makePrivate();
    }
    return m_folder.Child(baseNameOf(entryName));
}

bool StoredFileStore::confirmReplacement(const QString& name) const
{
    MessageDialog dialog;
    dialog.IconType = MessageDialog::IconTypes::Caution;
    dialog.ActionButton.Caption = arbStrings::Import();
    dialog.CancelButton.Visible = true;
    dialog.Message = arbStrings::Do_you_want_to_replace();
    dialog.Explanation = infoOf(m_family).kindWord() + " '" + name + "' " + arbStrings::already_exists_in_the_da();
    return dialog.ShowModal() == MessageDialog::Result::Action;
}

bool StoredFileStore::save(const StoredFileEntry& entry, const std::function<bool(const QString& name)>& confirmReplace,
                           QString* failure) const
{
    // A blank name or blank contents end the save before the database is asked, and `failure`
    // stays untouched.
    if (entry.name.trimmed().isEmpty() || entry.storedFile.trimmed().isEmpty())
        return false;
    const FamilyInfo& info = infoOf(m_family);
    const QString table = tableOf(info);
    const QString name = info.nameColumn;

    const QString existence = "SELECT count(1) AS numrec FROM " + table + " WHERE " + name + " = ?";
    bool isStored = false;
    try {
        const auto rows = imDB::imDatabase->SelectChecked(existence, {entry.name});
        isStored = !rows->AfterLastRow() && rows->Column("numrec").IntegerValue() >= 1;
    } catch (const DatabaseException& error) {
        logFailure(callerOf(info, "Save"), error.Message, existence);
        if (failure)
            *failure = error.Message;
        return false;
    }
    // The question comes before the transaction is opened, so none stays open while the user
    // thinks. A refusal returns false like a failure but leaves `failure` as it was; callers who
    // need the difference must note the answer themselves.
    if (isStored && !(confirmReplace ? confirmReplace(entry.name) : confirmReplacement(entry.name)))
        return false;

    QString sql;
    // These six values stand in the order in which both statements below name their columns. What
    // follows them differs: the update adds the GUID, if there is one, and then the name for its
    // WHERE, so it binds seven or eight values; the insert always binds seven.
    QVariantList values = {
        entry.name,       entry.storedFile, entry.description, dateValue(entry.created), dateValue(entry.modified),
        imDB::imUserLogin};
    if (isStored) {
        sql = "UPDATE " + table + " SET " + name + " = ?, " + info.fileColumn +
              " = ?, Description = ?, FileCreated = ?, FileModified = ?, LastEditedBy = ?";
        // An entry without GUID must not wipe the stored one, so the column is then left out of
        // the update altogether.
        if (!entry.guid.isEmpty()) {
            sql += ", GUID = ?";
            values << entry.guid;
        }
        sql += " WHERE " + name + " = ?";
        values << entry.name;
    } else {
        sql = "INSERT INTO " + table + " (" + name + ", " + info.fileColumn +
              ", Description, FileCreated, FileModified, LastEditedBy, GUID) VALUES (?, ?, ?, ?, ?, ?, ?)";
        values << (entry.guid.isEmpty() ? QVariant() : QVariant(entry.guid));
    }
    try {
        imProgress::RefuseChangesWhileTheDatabaseIsHeld();
        Transaction transaction(imDB::connection());
        imDB::imDatabase->ExecuteChecked(sql, values);
        transaction.commit();
        // A program stored here is this installation's own: it asks nothing before the scripts start it.
        if (m_family == FileFamily::appleScripts)
            imDB::noteOwnStoredCode({imDB::programFingerprint(entry.name, entry.storedFile)});
        return true;
    } catch (const DatabaseException& error) {
        im::logError("[" + callerOf(info, "Save") + "] ERROR : Couldn't import " + info.operationWord +
                     "  to  database! " + error.Message + ", SQL: " + sql);
        if (failure)
            *failure = error.Message;
        return false;
    }
}

// A table without entries gives an empty list; nullopt means that the query failed.
std::optional<QStringList> StoredFileStore::names() const
{
    const FamilyInfo& info = infoOf(m_family);
    const QString sql =
        QString("SELECT ") + info.nameColumn + " FROM " + tableOf(info) + " ORDER BY " + info.nameColumn;
    try {
        QStringList names;
        const auto rows = imDB::imDatabase->SelectChecked(sql);
        for (const RowSet& row : *rows)
            names << row.StringAt(0);
        return names;
    } catch (const DatabaseException& error) {
        logFailure(callerOf(info, "Load"), error.Message, sql);
        return std::nullopt;
    }
}

// Nothing comes back for a blank name, a failed query or a missing row. A row whose file cannot be
// unpacked is still returned, with its description but without a file, so callers must test `file`
// before they use it.
std::optional<LoadedEntry> StoredFileStore::load(const QString& name, EntryFile& copy) const
{
    if (name.trimmed().isEmpty())
        return std::nullopt;
    const FamilyInfo& info = infoOf(m_family);
    const QString sql = "SELECT Description, " + QString(info.fileColumn) + ", FileCreated, FileModified FROM " +
                        tableOf(info) + " WHERE " + info.nameColumn + " = ?";
    Ref<RowSet> rows;
    try {
        rows = imDB::imDatabase->SelectChecked(sql, {name});
    } catch (const DatabaseException& error) {
        logFailure(callerOf(info, "Load"), error.Message, sql);
        return std::nullopt;
    }
    // Cleared only once the query has succeeded: after a database error the copy of the entry
    // loaded before is still there. A name that is not stored does clear it.
    copy.clear();
    if (rows->AfterLastRow())
        return std::nullopt;

    LoadedEntry loaded;
    loaded.description = rows->StringAt(0);
    try {
        const FolderItem place = copy.placeFor(name);
        QString unusableLibrary;
        // The copy and the result get the file only after it was written whole, so neither points
        // to one that failed. If it failed, a reason given in unusableLibrary is told first; the
        // message about a damaged entry is for the case that no reason came and no file exists.
        if (im::SaveCompressedStringAsFolderItem(rows->StringAt(1), place, &unusableLibrary))
            copy.m_file = loaded.file = place;
        else if (!unusableLibrary.isEmpty())
            im::imMessageBox(
                imStrings::imScriptStoredFileUnreadable().replace("{name}", name).replace("{reason}", unusableLibrary));
        else if (!place.Exists())
            im::imMessageBox(imStrings::imScriptStoredFileDamaged().replace("{name}", name));
    } catch (const IOException& error) {
        im::logError("[" + callerOf(info, "Load") + "] " + error.Message);
        im::imMessageBox(arbStrings::ERROR_failed_to_create() + im::nl2() + error.Message);
    }

    const QString created = rows->StringAt(2).trimmed();
    const QString modified = rows->StringAt(3).trimmed();
    // Both dates are needed. With only one of them the stored description stays as it is.
    if (!created.isEmpty() && !modified.isEmpty()) {
        try {
            // Both dates are converted before anything is changed, so one that cannot be read
            // leaves the file's date and the stored description alone, and the entry still loads.
            const QString createdText = im::imFileCalendarText(created);
            const QString modifiedText = im::imFileCalendarText(modified);
            if (loaded.file)
                im::imFileSetDate(loaded.file, modifiedText, false);
            // This system keeps no creation date on a file, so the lines show the stored dates.
            loaded.description = info.createdLabel() + info.createdSeparator + createdText + im::nl1() +
                                 info.modifiedLabel() + " : " + modifiedText;
        } catch (const RuntimeException& error) {
            im::logError("[" + callerOf(info, "Load") + "] the stored dates of " + name +
                         " cannot be read: " + error.Message);
        }
    }
    // The source is read from the unpacked copy, so it needs the file; templates never get one.
    if (m_family == FileFamily::appleScripts && loaded.file)
        im::errorNumberOf([&] { loaded.source = encoding::textOfBytes(loaded.file.readAll()); });
    return loaded;
}

bool StoredFileStore::confirmDeletion(const QString& name) const
{
    MessageDialog dialog;
    dialog.IconType = MessageDialog::IconTypes::Caution;
    dialog.CancelButton.Visible = true;
    if (m_family == FileFamily::templates) {
        dialog.ActionButton.Caption = "Delete";
        dialog.Message = arbStrings::Do_you_want_to_remove_th_3();
        dialog.Explanation = arbStrings::Template() + " '" + name + "' " + arbStrings::will_be_removed_from_the();
    } else {
        dialog.ActionButton.Caption = arbStrings::Delete();
        dialog.Message = arbStrings::Do_you_want_to_delete();
        dialog.Explanation = "AppleScript '" + name + "' will be removed from the database";
    }
    return dialog.ShowModal() == MessageDialog::Result::Action;
}

// A blank name is refused without a log entry. A name that is not stored deletes no row and still
// counts as success.
bool StoredFileStore::remove(const QString& name) const
{
    if (name.trimmed().isEmpty())
        return false;
    const FamilyInfo& info = infoOf(m_family);
    const QString sql = "DELETE FROM " + tableOf(info) + " WHERE " + info.nameColumn + " = ?";
    try {
        imProgress::RefuseChangesWhileTheDatabaseIsHeld();
        Transaction transaction(imDB::connection());
        imDB::imDatabase->ExecuteChecked(sql, {name});
        transaction.commit();
        return true;
    } catch (const DatabaseException& error) {
        logFailure(callerOf(info, "Delete"), error.Message, sql);
        return false;
    }
}

std::optional<std::vector<ScriptMention>> StoredFileStore::usedIn(const QString& name) const
{
    const char* list = m_family == FileFamily::templates ? "imListDOTAvailableIn" : "imListAppleScriptAvailableIn";
    // This is a search for text, not for calls: "Offer" also finds a script that mentions just
    // "Offer2".
    return ScriptRecords::mentioning(name, QString("WindowScriptClass.") + list);
}

// Each file is saved on its own, so a failure stops none of those after it. The result is true as
// soon as one file was stored, even if others failed.
bool StoredFileStore::saveDroppedFiles(const std::vector<FolderItem>& files, const std::function<void()>& stored,
                                       const std::function<bool(const QString& name)>& confirmReplace) const
{
    bool anyStored = false;
    for (const FolderItem& file : files) {
        // Folders and files that no longer exist are passed over without a message.
        if (!file || !file.Exists() || file.IsFolder())
            continue;
        QString failure;
        // A file whose stored namesake the user keeps is no failure.
        bool kept = false;
        // Wraps the question to record a refusal, because save answers false both for that and for
        // a failure. save asks only about a stored name, so `kept` stays false for a new one.
        const auto confirm = [&](const QString& name) {
            kept = !(confirmReplace ? confirmReplace(name) : confirmReplacement(name));
            return !kept;
        };
        if (save(entryOfFile(file), confirm, &failure)) {
            anyStored = true;
            // Called after each stored file, not once at the end.
            if (stored)
                stored();
        } else if (!kept) {
            // `failure` is empty if save gave up without a database error, as for a file whose
            // packed contents are blank; the message then ends with the file's name.
            im::imMessageBox(arbStrings::ERROR_Template_not_impo() + " " + file.Name() +
                             (failure.isEmpty() ? QString() : im::nl2() + failure));
        }
    }
    return anyStored;
}

} // namespace scriptManager
