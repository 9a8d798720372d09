/*
 * Keeps a private SQLite copy of the script menus for editing and writes the differences back.
 * ScriptMenuScope turns a place in the program into the texts that pick its rows and that new rows
 * carry. ScriptMenuCopy::load() has to come first: it creates the memory table, fills it and notes
 * the editable values of the rows by GUID. Edits then change the copy by GUID, and remove() also
 * notes the GUID in a list. save() passes the rows to writeRow(), which compares them with the
 * noted values and updates or inserts what differs, then deletes the noted removals and commits.
 */
#include "windows/script/menu_editor/working_copy.h"

#include "core/db/backend.h"
#include "core/db/schema/definitions.h"
#include "core/db/session/memory_tables.h"
#include "core/db/session/session.h"
#include "core/modules.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/exception.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"
#include "windows/folders/progress.h"

#include <algorithm>
#include <array>

using imUI::imBox;

namespace {

// The table's name in the memory database, without a prefix. The statements on the copy also spell
// it out, so both have to change together.
const QString kWorkingTable = "scriptmenu";
// The bracket stays open here: the log lines append the method's name and the closing "] ".
const QString kContext = "[WindowScriptMenuClass.";

enum class Kind { text, integer, boolean };

struct Column {
    const char* name;
    Kind kind;
    // The columns that an editor may change, and that a save compares; the id, GUID, table and module of a stored
    // row stay as they are.
    bool editable;
};

// The order matters: editableValues() and the UPDATE in writeRow() both count the editable entries
// as they stand here. A column added to this table is also copied by load() and inserted by
// save(), so it has to exist in both databases.
constexpr std::array<Column, 13> kColumns = {{
    {"id", Kind::integer, false},
    {"BoxName", Kind::text, true},
    {"ListBoxName", Kind::text, true},
    {"TableName", Kind::text, false},
    {"parentId", Kind::integer, true},
    {"GUID", Kind::text, false},
    {"Modul", Kind::text, false},
    {"MenuName", Kind::text, true},
    {"Description", Kind::text, true},
    {"IsMenuFolder", Kind::boolean, true},
    {"MenuIndex", Kind::integer, true},
    {"PermissionLevel", Kind::integer, true},
    {"IsGlobalMenu", Kind::boolean, true},
}};

// Reads by the column's declared kind, so that a value from the connected database and the same
// value from SQLite come out in the same type. Otherwise a flag or number delivered in different
// types could make an untouched row look changed in writeRow().
QVariant valueOf(const RowSet& row, const Column& column)
{
    const auto value = row.Column(column.name);
    switch (column.kind) {
    case Kind::text: return value.StringValue();
    case Kind::integer: return value.IntegerValue();
    case Kind::boolean: return value.BooleanValue();
    }
    return {};
}

// Gives the position within editableValues(), not within kColumns; the name has to be that of an
// editable column. For "parentId", id adds nothing, BoxName and ListBoxName make 2 and TableName
// adds nothing, so the result is 2, although the column stands fifth in the table.
int editableIndex(const char* name)
{
    int index = 0;
    for (const Column& column : kColumns) {
        if (QString(column.name) == name)
            return index;
        index += column.editable ? 1 : 0;
    }
    throw OutOfBoundsException(QString("No editable column ") + name);
}

QVariantList editableValues(const RowSet& row)
{
    QVariantList values;
    for (const Column& column : kColumns)
        if (column.editable)
            values << valueOf(row, column);
    return values;
}

// "[WindowScriptMenuClass.method] what message, SQL: statement"; the label before the statement differs by step.
void logFailure(const QString& method, const QString& what, const DatabaseException& error, const QString& sql = {},
                const char* sqlLabel = ", SQL: ")
{
    im::logError(kContext + method + "] " + what + " " + error.Message + (sql.isEmpty() ? "" : sqlLabel + sql));
}

// A statement on one row, with its GUID written out, as the log shows it: the statement ends where the GUID goes.
QString forGuid(const QString& statement, const QString& guid)
{
    return statement + sql::quote(guid);
}

QString storedTable()
{
    return imDB::prefix() + "scriptmenu";
}

// Where the editor stands, and the four texts of the place.
struct Place {
    imBox box;
    const char* name;
};

// The names are data: add() stores them in the column BoxName and condition() looks for them
// there. Changing one would hide the rows already stored under the old name.
constexpr Place kPlaces[] = {
    {imBox::treeBox1, "TreeViewBox1"},
    {imBox::treeBox2, "TreeViewBox2"},
    {imBox::dataBox, "DataBox"},
    {imBox::linkedDataBox, "LinkedDataBox"},
    {imBox::linkBox, "LinkBox"},
    {imBox::menuBarMain, "MenuBarMain"},
    {imBox::menuBarLink, "MenuBarLink"},
    {imBox::toolBarMainPrint, "ToolBarMainPrint"},
    {imBox::toolBarMainScripts, "ToolBarMainScripts"},
};

} // namespace

std::optional<ScriptMenuScope> ScriptMenuScope::of(const ScriptMenuPlace& place)
{
    const auto found = std::ranges::find(kPlaces, place.box, &Place::box);
    if (found == std::end(kPlaces))
        return std::nullopt;
    // In these two places the linked module has a say in which table counts, so tableName comes
    // from the pair of modules. condition() relies on that, as it selects these two by tableName
    // and not by modul.
    const bool isLink = place.box == imBox::linkedDataBox || place.box == imBox::menuBarLink;
    ScriptMenuScope scope;
    scope.box = place.box;
    scope.boxName = found->name;
    scope.modul = moduleInfo(place.module).word;
    // The link window's bar has no list; every other place is also known by the list of the data box.
    if (place.box != imBox::menuBarLink)
        scope.listboxname = place.listName.isEmpty() ? moduleInfo(place.module).listBox : place.listName;
    scope.tableName = isLink ? linkKind(place.module, place.linkedModule).table : moduleInfo(place.module).table;
    return scope;
}

// These are the boxes for which condition() also lets in rows with IsGlobalMenu = 1; a box added
// to one has to be added to the other.
bool ScriptMenuScope::offersAllModules() const
{
    return box == imBox::menuBarMain || box == imBox::menuBarLink || box == imBox::toolBarMainPrint ||
           box == imBox::toolBarMainScripts;
}

// Appends the values in the order of the question marks, boxName first; a caller with conditions
// of its own must append their values afterwards. The brackets around the OR are needed because
// AND binds tighter: without them a global row of any other box would match as well.
QString ScriptMenuScope::condition(QVariantList& values) const
{
    values << boxName;
    switch (box) {
    case imBox::linkBox: return "BoxName = ?";
    case imBox::linkedDataBox: values << tableName; return "BoxName = ? AND TableName = ?";
    case imBox::menuBarLink: values << tableName; return "BoxName = ? AND (TableName = ? OR IsGlobalMenu = 1)";
    case imBox::menuBarMain:
    case imBox::toolBarMainPrint:
    case imBox::toolBarMainScripts: values << modul; return "BoxName = ? AND (Modul = ? OR IsGlobalMenu = 1)";
    // The tree boxes and the data box: a menu there belongs to one list of one module, so the
    // three texts have to agree.
    default: values << modul << listboxname; return "BoxName = ? AND Modul = ? AND ListBoxName = ?";
    }
}

// MenuIndex is not carried over, so the order of a list of tags comes from the ORDER BY of the
// query alone. The designated initialisers have to follow the order in which the members are
// declared.
imMenuItemTag imMenuItemTag::fromRow(const RowSet& row)
{
    return {.Boxname = row.Column("BoxName").StringValue(),
            .Description = row.Column("Description").StringValue(),
            .GUID_Script = row.Column("GUID").StringValue(),
            .id = row.Column("id").IntegerValue(),
            .IsGlobalMenu = row.Column("IsGlobalMenu").BooleanValue(),
            .IsMenuFolder = row.Column("IsMenuFolder").BooleanValue(),
            .ListboxName = row.Column("ListBoxName").StringValue(),
            .MenuName = row.Column("MenuName").StringValue(),
            .Modul = row.Column("Modul").StringValue(),
            .parentId = row.Column("parentId").IntegerValue(),
            .PermissionLevel = imPermissions::imGetlevelFromInteger(row.Column("PermissionLevel").IntegerValue()),
            .TableName = row.Column("TableName").StringValue()};
}

// Opens nothing yet: m_db is null until load() has run, and the methods that test it give up
// early.
ScriptMenuCopy::ScriptMenuCopy(ScriptMenuScope scope) : m_scope(std::move(scope)) {}

// Defined here, where the class that m_db refers to is complete; the header only declares it.
ScriptMenuCopy::~ScriptMenuCopy() = default;

bool ScriptMenuCopy::load()
{
    try {
        m_db = makeRef<SQLiteDatabase>();
        m_db->Connect();
    } catch (const DatabaseException&) {
        im::logError(kContext + "im01_CreateMemoryDB] Could not connect to temporary database menuDB");
        // Null again, here and after a failed CREATE TABLE below, so that once load() has returned
        // a non-null m_db means that the table exists as well.
        m_db = {};
        return false;
    }
    const QString create = "CREATE TABLE " + imDB::systemTable(kWorkingTable).definition();
    try {
        m_db->ExecuteSQL(create);
    } catch (const DatabaseException& error) {
        im::logError(kContext + "im01_CreateMemoryDB] Create temporary table failed : " + error.Message + ", " +
                     create);
        m_db = {};
        return false;
    }
    const QString sql = "SELECT * FROM " + storedTable() + " ORDER BY IsMenuFolder,MenuIndex";
    // From here on a failure keeps m_db, with an empty or partly filled table. save() goes by the
    // rows that it finds in the copy, so stored rows that were not copied are left alone.
    Ref<RowSet> rows;
    try {
        rows = imDB::imDatabase->SelectChecked(sql);
    } catch (const DatabaseException& error) {
        logFailure("im02_CopyScriptmenuToMemoryDB", arbStrings::ERROR_SELECT_FROM_tabl(), error, sql);
        im::imMessageBox(arbStrings::ERROR_SELECT_FROM_tabl() + im::nl2() + error.Message);
        return false;
    }
    try {
        for (const RowSet& row : *rows) {
            DatabaseRow copied;
            for (const Column& column : kColumns)
                copied.Set(column.name, valueOf(row, column));
            m_db->AddRow(kWorkingTable, copied);
            // Noted only after the row is in the copy. A GUID that is not in this map counts for
            // writeRow() as a row to be written in full.
            m_stored[row.Column("GUID").StringValue()] = editableValues(row);
        }
    } catch (const DatabaseException& error) {
        logFailure("im02_CopyScriptmenuToMemoryDB", arbStrings::ERROR_Insert_to_IN_Mem_2(), error);
        im::imMessageBox(arbStrings::ERROR_Insert_to_IN_Mem_2() + im::nl2() + error.Message);
        return false;
    }
    return true;
}

// The question marks of `where` come after those of the place's condition, hence the order in
// which the values are joined: for entries(7) in the data box they are box name, module, list and
// 7. A failed query is logged and told, and gives an empty list.
std::vector<imMenuItemTag> ScriptMenuCopy::rows(const QString& where, const QVariantList& values,
                                                const char* loader) const
{
    std::vector<imMenuItemTag> tags;
    if (!m_db)
        return tags;
    QVariantList bound;
    const QString sql =
        "SELECT * FROM scriptmenu WHERE " + m_scope.condition(bound) + " AND " + where + " ORDER BY MenuIndex";
    try {
        const auto found = m_db->SelectSQL(sql, bound + values);
        // The rows that the menus offer to the user, whose level may differ from the backend's.
        for (const RowSet& row : *found)
            if (auto tag = imMenuItemTag::fromRow(row); imDB::imUserMeetsMinimumPermission(tag.PermissionLevel))
                tags.push_back(std::move(tag));
    } catch (const DatabaseException& error) {
        logFailure(loader, arbStrings::ERROR_Loading_of_table(), error, sql, ", SQL : ");
        im::imMessageBox(arbStrings::ERROR_Loading_of_table() + im::nl2() + error.Message);
    }
    return tags;
}

std::vector<imMenuItemTag> ScriptMenuCopy::folders() const
{
    return rows("IsMenuFolder = 1", {}, "im03_LoadFoldersToListbox");
}

// The parent is given by its id in the copy, which for a new folder need not be the one that the
// database gives it later.
std::vector<imMenuItemTag> ScriptMenuCopy::entries(qint64 parentId) const
{
    return rows("IsMenuFolder = 0 AND parentId = ?", {parentId}, "im04_LoadMenusToListbox");
}

// Tries the stem, then the stem with 1, 2 and so on: with "Script" and "Script1" taken, the result
// is "Script2". The copy is asked, so that names of unsaved rows count too. The result is empty
// for an empty stem, without a copy or after a failed query.
QString ScriptMenuCopy::uniqueName(const QString& stem) const
{
    if (stem.isEmpty() || !m_db)
        return {};
    const QString sql = "SELECT MenuName FROM scriptmenu WHERE MenuName = ? AND Modul = ? AND ListBoxName = ?";
    try {
        for (int number = 0;; ++number) {
            const QString candidate = number == 0 ? stem : stem + QString::number(number);
            // A result that is past its last row right after the query is an empty one, so the
            // name is free.
            if (m_db->SelectSQL(sql, {candidate, m_scope.modul, m_scope.listboxname})->AfterLastRow())
                return candidate;
        }
    } catch (const DatabaseException& error) {
        logFailure("imGetUniqueMenuName", "ERROR :", error, sql, "; SQL : ");
        return {};
    }
}

// Needs the memory database that load() opened. A folder gets parentId 0 whatever the caller
// passes. If the insert fails, that is only logged, and the tag comes back with the id -1.
imMenuItemTag ScriptMenuCopy::add(bool isFolder, qint64 parentId, int menuIndex)
{
    imMenuItemTag tag{.Boxname = m_scope.boxName,
                      .GUID_Script = im::GetGUID(),
                      .id = -1,
                      .IsMenuFolder = isFolder,
                      .ListboxName = m_scope.listboxname,
                      .MenuName = uniqueName(isFolder ? "Folder" : "Script"),
                      .Modul = m_scope.modul,
                      .parentId = isFolder ? 0 : parentId,
                      .PermissionLevel = imPermissions::level::user,
                      .TableName = m_scope.tableName};
    const DatabaseRow row = {{"BoxName", tag.Boxname},
                             {"ListBoxName", tag.ListboxName},
                             {"TableName", tag.TableName},
                             {"parentId", tag.parentId},
                             {"GUID", tag.GUID_Script},
                             {"Modul", tag.Modul},
                             {"MenuName", tag.MenuName},
                             {"Description", tag.Description},
                             {"IsMenuFolder", tag.IsMenuFolder},
                             {"MenuIndex", menuIndex},
                             {"PermissionLevel", imPermissions::imGetIntegerFromlevel(tag.PermissionLevel)},
                             {"IsGlobalMenu", tag.IsGlobalMenu}};
    try {
        m_db->AddRow(kWorkingTable, row);
        // Read straight after the insert, since another insert would replace it. The row was
        // handed over without an id, so the number comes from the memory database.
        tag.id = m_db->LastRowID();
    } catch (const DatabaseException& error) {
        logFailure(isFolder ? "imFolderButtonPlusClicked" : "imButtonPlusClicked",
                   isFolder ? "ERROR : Couldn't insert new folder to temporary menuDB!"
                            : "ERROR : Couldn't insert new menu to temporary menuDB!",
                   error, "INSERT INTO scriptmenu (" + row.ColumnNames().join(", ") + ")");
    }
    return tag;
}

// What failed, for the log: the handler of the edit and the change. The order of the lists has catalogue texts of its
// own, which the user is shown too.
struct ScriptMenuCopy::ColumnEdit {
    const char* column;
    const char* method;
    const char* failure;
    // When set, this text replaces `failure` and is also shown to the user; when null, the failure
    // is only logged.
    QString (*told)() = nullptr;
};

namespace {

using ColumnEdit = ScriptMenuCopy::ColumnEdit;

const ColumnEdit kFolderName = {"MenuName", "imListboxFolders.CellAction",
                                "ERROR : Couldn't update folder name in temporary menuDB!"};
const ColumnEdit kMenuName = {"MenuName", "imListboxMenus.CellAction",
                              "ERROR : Couldn't update menu name in temporary menuDB!"};
const ColumnEdit kDescription = {"Description", "taDescription.FocusLost",
                                 "ERROR : Couldn't update description text in temporary menuDB!"};
const ColumnEdit kGlobal = {"IsGlobalMenu", "cbShowMenuOnAllModules.ValueChanged",
                            "ERROR : Couldn't update IsGlobalmenu in temporary menuDB!"};
const ColumnEdit kLevel = {"PermissionLevel", "imPopPermissionsSave",
                           "ERROR : Couldn't update PermissionLevel text in temporary menuDB!"};
const ColumnEdit kFolderIndex = {"MenuIndex", "imUpdateMenuIndex", nullptr, arbStrings::ERROR_Could_not_update};
const ColumnEdit kMenuIndex = {"MenuIndex", "imUpdateMenuIndex", nullptr, arbStrings::ERROR_Could_not_update_2};

} // namespace

// A column name cannot be bound like a value, so it is put into the text; it comes from the
// constants above. True means that the statement ran, not that a row had this GUID.
bool ScriptMenuCopy::update(const QString& guid, const ColumnEdit& edit, const QVariant& value)
{
    if (guid.isEmpty() || !m_db)
        return false;
    const QString sql = "UPDATE scriptmenu SET " + QString(edit.column) + " = ? WHERE GUID = ?";
    try {
        m_db->ExecuteSQL(sql, {value, guid});
        return true;
    } catch (const DatabaseException& error) {
        if (edit.told) {
            im::logError(kContext + edit.method + "] " + edit.told() + " " + error.Message);
            im::imMessageBox(edit.told() + im::nl2() + error.Message);
        } else {
            logFailure(edit.method, edit.failure, error, sql);
        }
        return false;
    }
}

void ScriptMenuCopy::setName(const QString& guid, const QString& name, bool isFolder)
{
    update(guid, isFolder ? kFolderName : kMenuName, name);
}

void ScriptMenuCopy::setDescription(const QString& guid, const QString& description)
{
    update(guid, kDescription, description);
}

void ScriptMenuCopy::setLevel(const QString& guid, imPermissions::level level)
{
    // Stored as the integer that fromRow() translates back, the same form that add() writes.
    update(guid, kLevel, imPermissions::imGetIntegerFromlevel(level));
}

void ScriptMenuCopy::setGlobal(const QString& guid, bool isGlobal)
{
    update(guid, kGlobal, isGlobal);
}

// Changes this one row; renumbering its neighbours is up to the caller.
void ScriptMenuCopy::setIndex(const QString& guid, int index, bool isFolder)
{
    update(guid, isFolder ? kFolderIndex : kMenuIndex, index);
}

// Entries point at their folder by id, not by GUID, so the id is looked up first. It is the id in
// the copy, and unsaved entries are counted too. An unknown GUID gives 0, whereas a failed query
// gives 1, so that a caller that deletes only at 0 keeps the folder.
qint64 ScriptMenuCopy::childCount(const QString& guid) const
{
    if (!m_db)
        return 0;
    // A row that cannot be looked into is refused rather than leave entries without their folder.
    const QString idSql = "SELECT id FROM scriptmenu WHERE GUID = ?";
    qint64 id = 0;
    try {
        const auto found = m_db->SelectValue(idSql, {guid});
        if (found.IsNull())
            return 0;
        id = found.IntegerValue();
    } catch (const DatabaseException& error) {
        logFailure("imMenuHasChildren", "ERROR : Retrieving id for menu failed.", error, idSql, ", SQL : ");
        return 1;
    }
    const QString countSql = "SELECT count(1) numrec from scriptmenu WHERE parentid = ?";
    try {
        return m_db->SelectValue(countSql, {id}).IntegerValue();
    } catch (const DatabaseException& error) {
        logFailure("imMenuHasChildren",
                   "ERROR : could not retrieve list of menus with parentid = " + QString::number(id) + ",", error,
                   countSql, ", SQL : ");
        return 1;
    }
}

// Takes out the row alone. Entries that have its id as parentId stay, so childCount() is to be
// asked before a folder is removed.
void ScriptMenuCopy::remove(const QString& guid)
{
    if (guid.isEmpty() || !m_db)
        return;
    const QString sql = "DELETE FROM scriptmenu WHERE GUID = ?";
    try {
        m_db->ExecuteSQL(sql, {guid});
        // Noted only when the DELETE on the copy has run, and only once, so that save() does not
        // delete and log it twice. The GUID of a row that was never saved is noted as well; its
        // DELETE then matches no stored menu.
        if (!m_removed.contains(guid))
            m_removed << guid;
    } catch (const DatabaseException& error) {
        logFailure("imMenuDelete", "ERROR : Couldn't delete record from temporary menuDB!", error, sql);
    }
}

// Needs the copy that load() opened; errors go through to the caller.
Ref<RowSet> ScriptMenuCopy::select(const QString& sql) const
{
    return m_db->SelectSQL(sql);
}

// Asks the connected database, not the copy. A count gives one row even when nothing matches, so
// the value is read without a test for an empty result.
bool ScriptMenuCopy::imScriptExists(const QString& guid)
{
    if (guid.isEmpty())
        return false;
    const QString sql = "SELECT count(1) FROM " + imDB::prefix() + "scripts WHERE GUID = ?";
    try {
        return imDB::imDatabase->SelectChecked(sql, {guid})->ColumnAt(0).IntegerValue() > 0;
    } catch (const DatabaseException& error) {
        logFailure("imScriptExists", "ERROR : Check for existing script failed.", error, sql, ", SQL : ");
        return false;
    }
}

// Decides what one row of the copy needs: nothing, an UPDATE or an INSERT. `newIds` leads from an
// id in the copy to the id that the database gave, and grows with each insert. Exceptions go
// through to save(), which puts the last `step` into its message.
void ScriptMenuCopy::writeRow(const RowSet& row, std::map<qint64, qint64>& newIds, QString& step)
{
    const QString guid = row.Column("GUID").StringValue();
    if (guid.isEmpty())
        return;
    // A parent inserted earlier in this save may have got another number: if the copy calls a new
    // folder 12 and the database gave it 15, an entry with parentId 12 is compared and written
    // with 15. A parent that is not in the map keeps its id.
    const auto newParent = newIds.find(row.Column("parentId").IntegerValue());
    QVariantList values = editableValues(row);
    if (newParent != newIds.end())
        values[editableIndex("parentId")] = newParent->second;
    const auto stored = m_stored.find(guid);
    // Compared with the values as they were copied, not as the database has them now, so another
    // user's change does not make a row look edited here.
    if (stored != m_stored.end() && stored->second == values)
        return;

    step = arbStrings::ERROR_Update_of_existi();
    // Asked even for rows known from load(), because another user may have deleted the row since
    // then; a changed row is in that case inserted again.
    const QString existence = "SELECT count(1) numrec from " + storedTable() + " WHERE GUID = ?";
    bool exists = false;
    try {
        exists = imDB::imDatabase->SelectChecked(existence, {guid})->ColumnAt(0).IntegerValue() > 0;
    } catch (const DatabaseException& error) {
        // Taken for absent, the row would be stored twice: the save stops instead.
        logFailure("imMenuExists", "ERROR : Check for existing menu failed.", error,
                   forGuid(existence.chopped(1), guid), ", SQL : ");
        throw;
    }
    if (exists) {
        // If only MenuIndex went from 3 to 5, the SET part is "MenuIndex = ?", and another user's
        // change to a different column survives. A row unknown to load() gets its editable columns
        // in full. The list cannot be empty, as an equal row has returned above.
        QStringList assignments;
        QVariantList bound;
        // Counts the editable columns only, in step with editableValues(); the skip below
        // therefore comes before the increment.
        int index = 0;
        for (const Column& column : kColumns) {
            if (!column.editable)
                continue;
            if (stored == m_stored.end() || stored->second[index] != values[index]) {
                assignments << QString(column.name) + " = ?";
                bound << values[index];
            }
            ++index;
        }
        imDB::imDatabase->ExecuteChecked(
            "UPDATE " + storedTable() + " SET " + assignments.join(", ") + " WHERE GUID = ?", bound << guid);
        return;
    }
    step = arbStrings::ERROR_Insert_of_new_me();
    DatabaseRow inserted;
    for (const Column& column : kColumns)
        if (QString(column.name) != "id")
            inserted.Set(column.name, valueOf(row, column));
    // Has to follow the loop, which has just set the parentId as the copy knows it.
    if (newParent != newIds.end())
        inserted.Set("parentId", newParent->second);
    imDB::imDatabase->AddRowChecked(storedTable(), inserted);
    // The database numbers the row, since another user may have taken the number that it has here; the entries of a
    // new folder follow it there.
    newIds[row.Column("id").IntegerValue()] = imDB::imDatabase->LastInsertID(storedTable());
}

// A script has the same GUID as its menu row, so one key serves both tables. The lines are
// collected instead of logged, because a later failure can still undo these deletions.
void ScriptMenuCopy::deleteEntryWithScript(const QString& guid, QStringList& deletions)
{
    if (guid.isEmpty())
        return;
    // Each statement fails in its own words; the caller's transaction then keeps every row as it was.
    const auto run = [&](const QString& statement, const char* method, const QString& failure, const char* sqlLabel) {
        // The statement has to end in its question mark: chopped(1) cuts it off, and the quoted
        // GUID takes its place. The statement that runs has the GUID bound.
        const QString written = forGuid(statement.chopped(1), guid);
        try {
            imDB::imDatabase->ExecuteChecked(statement, {guid});
        } catch (const DatabaseException& error) {
            logFailure(method, failure, error, written, sqlLabel);
            throw;
        }
        return written;
    };
    if (imScriptExists(guid)) {
        const QString sql = run("DELETE FROM " + imDB::prefix() + "scripts WHERE GUID=?", "imScriptDelete",
                                "ERROR : Delete of existing script failed.", ", SQL : ");
        deletions << kContext + "imScriptDelete] Script Deleted, SQL : " + sql;
    }
    const QString sql = run("DELETE FROM " + storedTable() + " WHERE GUID=?", "imMenuScriptDelete",
                            "ERROR : Couldn't delete record from Database!", ", SQL: ");
    deletions << kContext + "imMenuScriptDelete] Menu Deleted, SQL : " + sql;
}

QString ScriptMenuCopy::save()
{
    if (!m_db)
        return arbStrings::Menus_Not_Saved();
    // A filing into a folder of this database, or another program's long write, keeps it from being changed: the save
    // would wait a second for it and fail. The edits stay in the copy, to be saved after it.
    if (const QString held = imProgress::WhatHoldsTheDatabase(); !held.isEmpty())
        return arbStrings::Menus_Not_Saved() + im::nl2() + held;
    // Told once the removals are stored.
    QStringList deletions;
    // Begins with the text for the query below and is replaced as the work goes on, so that the
    // catch block can say which step failed.
    QString step = arbStrings::ERROR_SELECT_FROM_tabl();
    try {
        // Declared inside the try block, so that it has ended before the catch block logs and
        // returns.
        Transaction transaction(imDB::connection());
        // Folders first, so that the entries of a new folder find the id that the database gave it.
        const auto rows = m_db->SelectSQL("SELECT * FROM scriptmenu ORDER BY IsMenuFolder DESC, MenuIndex");
        std::map<qint64, qint64> newIds;
        for (const RowSet& row : *rows)
            writeRow(row, newIds, step);
        step = arbStrings::ERROR_Delete_of_menu();
        for (const QString& guid : m_removed)
            deleteEntryWithScript(guid, deletions);
        transaction.commit();
    } catch (const DatabaseException& error) {
        logFailure("imSaveMenus", step, error);
        return arbStrings::Menus_Not_Saved() + im::nl2() + step + " " + error.Message;
    }
    for (const QString& line : deletions)
        im::logEvent(line);
    // The rows are stored by now: a failed refresh is logged and shown, but the result is still
    // the empty text of success.
    if (!imDB::imCreateTemporaryContextMenuTable()) {
        im::logError(kContext + "imSaveMenus] " + arbStrings::ERROR_Reload_of_menus());
        im::imMessageBox(arbStrings::ERROR_Reload_of_menus());
    }
    return {};
}
