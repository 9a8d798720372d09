#include "model/records/record_files.h"

#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/db/session/stored_files.h"
#include "core/util/date_helpers.h"
#include "core/util/file_helpers.h"
#include "core/util/logging.h"
#include "core/util/text_helpers.h"
#include "model/records/record_fields.h"
#include "platform/base/formats/dates.h"
#include "platform/base/formats/json.h"
#include "platform/base/text.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_database.h"

namespace records {
namespace {

// The cells of one file in a list; there may be more or fewer than these.
using Entry = QStringList;
enum Cell { kGuid, kName, kSize, kModified, kUser, kCellCount };
// The sixth, the box's own, is carried over as it is, and so are those after it, which a box with more columns keeps.
constexpr int kRebuiltCellCount = kCellCount + 1;

QList<Entry> jsonEntries(const QString& json)
{
    QList<Entry> entries;
    try {
        const JSONItem rows = JSONItem::parse(json);
        for (const JSONValue& row : rows.values()) {
            const JSONItem cells = row.item();
            Entry& entry = entries.emplace_back();
            for (const JSONValue& cell : cells.values())
                entry << cell.StringValue();
        }
    } catch (const JSONException&) {
        // A file box shows the same entries: those before the damage.
    }
    return entries;
}

QList<Entry> entriesOf(const QString& fileList)
{
    const QString list = fileList.trimmed();
    if (list.startsWith("[[") && !list.endsWith(im::DelimiterRecord))
        return jsonEntries(list);
    QList<Entry> entries;
    for (const QString& piece : text::split(list, im::DelimiterRecord)) {
        if (!piece.isEmpty())
            entries << text::split(piece, im::DelimiterField);
    }
    return entries;
}

QString listOf(const QList<Entry>& entries)
{
    QString list;
    for (const Entry& entry : entries)
        list += entry.join(im::DelimiterField) + im::DelimiterRecord;
    return list;
}

Entry entryFor(const imFileboxData& file)
{
    return {file.GUID, file.FileName, QString::number(file.Size), file.FileModified, file.LastEditedBy};
}

// Nil unless the entry has a working copy that is newer than the stored file.
FolderItem editedCopy(const Entry& entry)
{
    const FolderItem temp = im::imGetDataFolderItem("temp");
    if (!temp || !FolderItem::isValidName(entry.value(kGuid)) || !FolderItem::isValidName(entry.value(kName)))
        return {};
    const FolderItem copy = temp.Child(entry[kGuid]).Child(entry[kName]);
    const QDateTime stored = dates::parseSql(entry.value(kModified));
    return stored.isValid() && copy.Exists() && copy.ModificationDateTime() > stored ? copy : FolderItem();
}

bool tryStoring(const imFileboxData& file, const QString& logText, QStringList& problems,
                void (*storing)(const imFileboxData&) = attachments::store, const QString& logEnd = {})
{
    try {
        storing(file);
        return true;
    } catch (const RuntimeException& error) {
        im::logError(logText + error.Message + logEnd);
        problems << file.FileName + ": " + error.Message;
        return false;
    }
}

} // namespace

void deleteAttachments(const QString& table, const QString& condition, const QString& logSource)
{
    QString statement = "SELECT DISTINCT DBFieldName FROM screen_fields WHERE ControlType = 'filebox' AND "
                        "DBFieldName <> '' AND DBTableName = ?";
    try {
        const auto columns = imDB::imTempTables->SelectSQL(statement, {table});
        for (const RowSet& column : *columns) {
            statement = "SELECT " + sqlName(column.StringAt(0)) + " FROM " + sqlName(imDB::prefix() + table) +
                        " WHERE " + condition;
            const auto lists = imDB::imDatabase->SelectChecked(statement);
            for (const RowSet& list : *lists) {
                for (const Entry& entry : entriesOf(list.StringAt(0))) {
                    if (entry.value(kGuid).isEmpty())
                        continue;
                    statement = "DELETE FROM " + imDB::prefix() + "files WHERE GUID = " + sql::quote(entry[kGuid]);
                    attachments::remove(entry[kGuid]);
                }
            }
        }
    } catch (const DatabaseException& error) {
        im::logError(logSource + " ERROR : " + error.Message + ", SQL : " + statement);
        throw;
    }
}

QStringList guidsOf(const QString& fileList)
{
    QStringList guids;
    for (const Entry& entry : entriesOf(fileList)) {
        if (!entry.value(kGuid).isEmpty())
            guids << entry[kGuid];
    }
    return guids;
}

QString storeEditedFiles(const QString& fileList, const QString& screenName, const QString& logSource,
                         QStringList& problems)
{
    QList<Entry> entries = entriesOf(fileList);
    bool changed = false;
    for (Entry& entry : entries) {
        const FolderItem copy = editedCopy(entry);
        if (!copy)
            continue;
        imFileboxData file = attachments::describe(copy, screenName);
        file.GUID = entry[kGuid];
        const QString logText = logSource + " ERROR : Couldn't update file to database! ";
        const QString replacing = "DELETE FROM " + imDB::prefix() + "files WHERE GUID = " + sql::quote(file.GUID);
        if (tryStoring(file, logText, problems, attachments::store, ", SQL : " + replacing)) {
            entry = entryFor(file) + entry.mid(kCellCount);
            changed = true;
        }
    }
    if (!changed)
        return fileList;
    // A list written anew has a field for every cell of the file, empty where the given entry had none, and its dates
    // in full.
    for (Entry& entry : entries) {
        while (entry.size() < kRebuiltCellCount)
            entry << QString();
        try {
            entry[kModified] = im::imFileCalendarText(entry[kModified]);
        } catch (const UnsupportedFormatException&) {
            // Kept as it came: no file is stored by it.
        }
    }
    return listOf(entries);
}

CopiedFiles copyFiles(const QString& fileList, const QString& screenName, QStringList& problems)
{
    const QString logText = "[imUI_ToSQL.DuplicateFileSaveRows] ERROR : Couldn't save duplicated file to database! ";
    CopiedFiles copies;
    try {
        for (const Entry& entry : entriesOf(fileList)) {
            const FolderItem source = imDB::imFileLoad(entry.value(kGuid));
            // Nothing is stored of an empty file, and that is no failure of the database to be logged.
            if (!source || source.Length() == 0) {
                problems << entry.value(kName);
            } else if (const auto file = attachments::describe(source, screenName);
                       tryStoring(file, logText, problems, attachments::storeUnsaved)) {
                copies.files.push_back(file);
                copies.fileList += listOf({entryFor(file)});
            }
        }
    } catch (const RuntimeException& error) {
        // The copies made so far are stored, and stay listed so that cancelling removes them again.
        im::logEvent("[imUI_ToSQL.DuplicateFilebox] UNKNOWN ERROR OCCURED");
        problems << error.Message;
    }
    if (copies.fileList.isEmpty() && !fileList.trimmed().isEmpty())
        im::logError("[imUI_ToSQL.DuplicateRecordRows] ERROR: Filebox files not duplicated : " + screenName);
    return copies;
}

} // namespace records
