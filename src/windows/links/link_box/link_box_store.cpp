// The ticked rows of the link box, in the table `folders` of the personal settings.
#include "controls/fields/lists/list_field.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "model/folders/folder_table.h"
#include "model/links/record_ids.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"
#include "windows/links/link.h"
#include "windows/links/link_box/collected_rows.h"
#include "windows/links/link_box/link_box_records.h"

namespace imLink {
namespace {

// The three values are bound in this order: id, tag, database GUID. Placeholders that stand before
// this text in a statement take their values first.
const QString kOneItem = QStringLiteral(" WHERE FolderID = ? AND Modul = ? AND DB_GUID = ?");

Database& settings()
{
    return *imDB::SUPRT->SupportDB;
}

// Part of each condition on the table `folders`, so that the rows kept for one database are not
// read, changed or deleted while working in another.
const QString& databaseGuid()
{
    return imDB::imGlobalPrefs->DB_GUID;
}

void reportFailure(const QString& failureText, const DatabaseException& error, const QString& statement)
{
    im::imMessageBox(failureText + im::nl2() + error.Message + im::nl1() + "SQL: " + statement);
}

// A failure is shown.
void change(const QString& statement, const QVariantList& values, const QString& failureText)
{
    // The exception ends here, so callers go on after a failed statement and are not told of it.
    try {
        settings().ExecuteSQL(statement, values);
    } catch (const DatabaseException& error) {
        reportFailure(failureText, error, statement);
    }
}

// Empty for an unknown tag.
QString tableOf(const QString& tag)
{
    // A module's word leads to its record table, with the prefix, and a folder tag to that
    // module's folder table. The name is put into the SQL text as it is, so it is built from the
    // module list and never from the tag itself.
    for (const ModuleInfo& info : modules()) {
        if (text::same(tag, info.word))
            return imDB::prefix() + info.table;
        if (text::same(tag, folderRowTag(info.module)))
            return FolderTable::name(info.module);
    }
    return {};
}

// An unknown tag gives false without a query or a log entry. A missing record and a failed query
// both give false with an entry in the log, so a restore leaves the item out of the box, while its
// stored row stays in the settings.
bool imLinkBox_ItemExists(const CollectedRow& item)
{
    const QString table = tableOf(item.tag);
    if (table.isEmpty())
        return false;
    const QString query = "SELECT id FROM " + table + " WHERE id = ?";
    // Holds for a query that finds no row; the handler below replaces it when the query fails.
    QString problem = "WARNING, Record not existing in table : " + item.text;
    try {
        if (imDB::imDatabase->SelectChecked(query, {recordIds::parse(item.id)})->RowCount() > 0)
            return true;
    } catch (const DatabaseException& error) {
        problem = "ERROR : " + error.Message;
    }
    im::logError("[imLink.imLinkBox_ItemExistsRows] " + problem + " : SQL = " + query);
    return false;
}

// -1 after a failure, which is shown.
qint64 storedCount(const QString& id, const QString& tag)
{
    const QString query = "SELECT count(*) AS reccount FROM folders" + kOneItem;
    try {
        return settings().SelectSQL(query, {id, tag, databaseGuid()})->Column("reccount").IntegerValue();
    } catch (const DatabaseException& error) {
        reportFailure(arbStrings::Couldnt_save_setting_to(), error, query);
        return -1;
    }
}

} // namespace

// Writes the name to the stored row of this id and tag, or adds a row if there is none. Nothing is
// written when one of the three texts is empty.
void imLinkBox_ItemSave(const QString& id, const QString& name, const QString& tag)
{
    if (id.isEmpty() || name.isEmpty() || tag.isEmpty())
        return;
    const qint64 stored = storedCount(id, tag);
    // One order serves both statements: the update takes the name for SET and the rest for its
    // condition, the insert takes them in the order of its columns.
    const QVariantList values{name, id, tag, databaseGuid()};
    // A count of 1 or more updates, 0 inserts, and -1 does neither, since it is not known whether
    // a row is there.
    if (stored > 0)
        change("UPDATE folders SET FolderName = ?" + kOneItem, values, arbStrings::Couldnt_update_setting());
    else if (stored == 0)
        change("INSERT INTO folders (FolderName, FolderID, Modul, DB_GUID) VALUES (?, ?, ?, ?)", values,
               arbStrings::Couldnt_save_setting_to());
}

void imLinkBox_ItemRemove(const QString& id, const QString& tag)
{
    if (!id.isEmpty() && !tag.isEmpty())
        change("DELETE FROM folders" + kOneItem, {id, tag, databaseGuid()}, arbStrings::Couldnt_delete_setting());
}

namespace {

// Of the ids that the box's rows or its stored rows of `tag` hold, those that are among `ids`, each once. A deletion
// may name a million records, and the box holds a few: it is the box's ids that are kept to look the others up in.
QStringList heldOf(const QString& tag, const QStringList& ids)
{
    QStringList candidates;
    QSet<qint64> boxed;
    // Keeps the text of an id the first time its number turns up, so an id that is both in the box
    // and in the settings is one candidate. Ids whose number is not above 0 are passed over.
    const auto hold = [&](const QString& id) {
        const qint64 number = recordIds::parse(id);
        if (number > 0 && !boxed.contains(number)) {
            boxed.insert(number);
            candidates << id;
        }
    };
    for (const CollectedRow& row : LinkBoxRecords::current->rows()) {
        if (text::same(row.tag, tag))
            hold(row.id);
    }
    const QString query = "SELECT FolderID FROM folders WHERE Modul = ? AND DB_GUID = ?";
    try {
        const auto rows = settings().SelectSQL(query, {tag, databaseGuid()});
        for (const RowSet& row : *rows)
            hold(row.StringAt(0));
    } catch (const DatabaseException& error) {
        // The ids taken from the box's own rows remain, so those are still looked up below.
        reportFailure(arbStrings::Couldnt_delete_setting(), error, query);
    }
    QSet<qint64> named;
    for (const QString& id : ids) {
        if (boxed.isEmpty())
            break;
        // Taking the number out makes a repeated id count once and lets the loop end early: with 3
        // and 9 boxed and the ids 9, 9, 3, 5, it stops before 5.
        if (const qint64 number = recordIds::parse(id); boxed.remove(number))
            named.insert(number);
    }
    QStringList held;
    for (const QString& id : candidates) {
        if (named.contains(recordIds::parse(id)))
            held << id;
    }
    return held;
}

// The list of ids is complete before the first row goes, so removing rows does not disturb the
// search for them. An id that is only stored, with no row in the box, is deleted from the settings
// too.
void forget(const QString& tag, const QStringList& ids)
{
    LinkBoxRecords& box = *LinkBoxRecords::current;
    for (const QString& id : heldOf(tag, ids)) {
        // Each call takes away just the first match, so it is repeated until none is left.
        while (box.removeRow(id, tag)) {
        }
        imLinkBox_ItemRemove(id, tag);
    }
}

} // namespace

void imLinkBox_ForgetRecords(imModul module, const QStringList& ids)
{
    forget(moduleInfo(module).word, ids);
}

void imLinkBox_ForgetFolder(imModul module, qint64 folderID)
{
    forget(folderRowTag(module), {QString::number(folderID)});
}

void imLinkBox_ItemRemoveAll()
{
    // Deletes stored rows only; the rows shown in the box are not touched here.
    change("DELETE FROM folders WHERE DB_GUID = ?", {databaseGuid()}, arbStrings::Couldnt_delete_settings());
}

void imLinkBox_ItemsRestore()
{
    const QString query = "SELECT FolderID, FolderName, Modul FROM folders WHERE DB_GUID = ? ORDER BY id";
    std::vector<CollectedRow> items;
    try {
        const auto rows = settings().SelectSQL(query, {databaseGuid()});
        // Stored rows are the ticked ones, so each comes back with its tick.
        for (const RowSet& row : *rows)
            items.push_back({row.StringAt(0), row.StringAt(1), row.StringAt(2), true});
    } catch (const DatabaseException& error) {
        im::logError("[imLink.imLinkBox_ItemsRestore] Couldn't retrieve user settings! " + error.Message +
                     ", SQL: " + query);
    }
    // Runs a query for each item with a known tag, and keeps the items whose record or folder is
    // still there.
    std::erase_if(items, std::not_fn(imLinkBox_ItemExists));
    LinkBoxRecords::current->collect(items);
}

} // namespace imLink
