/*
 * Carries the records of screen_fields from a layout file into the connected database, from there
 * into the memory table of imTempTables, and after editing back again. Each transfer reads its
 * fields into a vector of ScreenFieldRecord before it writes them within one Transaction. The
 * writing runs inside attempt(), which turns a DatabaseException into a log entry, a text in
 * imLastErrorMessage and the result false. The catalogue db_fields goes along: a load fills it
 * only if it was empty, and a save removes entries or clears their dates. The loads delete nothing
 * and so need an empty target, while the save replaces all stored fields.
 */
#include "core/db/layout/layout_store.h"

#include "core/app/app.h"
#include "core/db/layout/layout_file.h"
#include "core/db/layout/stored_layout.h"
#include "core/db/schema/table_rebuild.h"
#include "core/db/session/session.h"
#include "core/db/session/sql_text.h"
#include "core/texts/texts.h"
#include "core/util/date_helpers.h"
#include "core/util/im.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"
#include "platform/ui/graphics/mouse_cursor.h"

namespace imDB {
namespace {

// The callers open their Transaction inside `work`, so it is already destroyed when the catch
// block runs, and an uncommitted change is given up before the error is logged. Only a
// DatabaseException is turned into false; any other exception passes through to the caller.
bool attempt(const QString& operation, const QString& summary, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const DatabaseException& error) {
        imLastErrorMessage = summary + im::nl2() + error.Message;
        im::logError("[imDB." + operation + "] " + summary + " " + error.Message);
        return false;
    }
}

// Rows of the field catalogue before a load. One that has them describes tables that exist, and only their rebuild may
// change it. Throws DatabaseException with the text for the user.
qint64 catalogueRows(const QString& source)
{
    const QString statement = "SELECT count(1) 'NumRecs' from " + prefix() + "db_fields";
    try {
        const qint64 rows = connection().SelectValue(statement).IntegerValue();
        im::logEvent(source + "SQL : " + statement);
        im::logEvent(source + "Number of records in " + prefix() + "db_fields : " + QString::number(rows));
        return rows;
    } catch (const DatabaseException& error) {
        im::logError(source +
                     "imDB.imCopyScreenFieldDefaultsToDB : failed to retrieve recordcount from table "
                     "db_fields. " +
                     statement);
        // Thrown again with a lead-in for the user and the same error number, so that the caller
        // can take Message over as it is.
        throw DatabaseException(arbStrings::Couldnt_retrieve_number() + " " + error.Message, error.ErrorNumber);
    }
}

void fillCatalogue()
{
    // Each entry takes over the id and GUID of its field. The fields must therefore be inserted
    // before this runs, and it is meant for an empty catalogue only, since a second run would
    // bring the same ids again.
    connection().ExecuteSQL("INSERT INTO " + prefix() +
                            "db_fields (id, GUID, LastUpdated, Modul, DBFieldName) "
                            "SELECT id, GUID, LastUpdated, Modul, DBFieldName FROM " +
                            prefix() + "screen_fields WHERE " + kIsCatalogued);
}

// The file is only read, and a journal would be of no use; going without one is not worth a failure.
void leaveJournalOff(Database& file, const QString& source)
{
    const QString pragma = "PRAGMA journal_mode = OFF;";
    try {
        file.ExecuteSQL(pragma);
        im::logEvent(source + "SQL : " + pragma);
    } catch (const DatabaseException& error) {
        im::logError(source + "sqlitedb.ErrorMessage: " + error.Message);
        im::logError(source + "SQL : " + pragma);
    }
}

// A text field marked "No Database Field" lets go of the column it had. One whose entry stays is only warned of: the
// rebuild finds it all the same, since the field no longer names that column.
void forgetColumnsOfFieldsWithout(const QString& source)
{
    // The fields are chosen from the edited layout in memory, while the entries to delete are in
    // the connected database; the GUID links the two. The condition is the SQL form of
    // ScreenFieldRecord::isTextWithoutColumn() and has to change together with it.
    const auto marked =
        imTempTables->SelectSQL("Select GUID from screen_fields WHERE bool3=1 AND LOWER(ControlType)='text'");
    for (const RowSet& row : *marked) {
        const QString statement = "DELETE FROM " + prefix() + "db_fields WHERE DBFieldName <> '' AND GUID = '" +
                                  SafeSQL(row.Column("GUID").StringValue()) + "'";
        // Caught for each entry, so that one refusal stops neither the other deletions nor the
        // save. Its text still lands in imLastErrorMessage, so callers must go by the result of
        // the save and not by whether a message is there.
        try {
            connection().ExecuteSQL(statement);
            im::logEvent(source + "Try : " + statement);
        } catch (const DatabaseException& error) {
            imLastErrorMessage = error.Message;
            im::logError(source + arbStrings::WARNING_Record_with_fl() + " : " + error.Message);
        }
    }
}

// The fields in memory as they are to be stored. The column data of text fields without a column
// is cleared in this copy only; the memory table keeps what the user entered.
ScreenFields editedFields()
{
    ScreenFields fields = readScreenFields(*imTempTables);
    for (ScreenFieldRecord& field : fields) {
        if (!field.isTextWithoutColumn())
            continue;
        field.DBTableName = field.DBFieldName = field.DBFieldType = field.DefaultValue = {};
        field.IsUnique = field.IsNotNull = field.IsIndexed = false;
    }
    return fields;
}

// The column descriptions of the stored layout by GUID, so that the states before and after a save
// can be compared. Should a GUID occur twice, emplace keeps the first row.
std::map<QString, FieldColumn> storedColumns()
{
    const auto rows = connection().SelectSQL("SELECT * FROM " + prefix() + "screen_fields WHERE " + kIsCatalogued);
    std::map<QString, FieldColumn> columns;
    for (const RowSet& row : *rows)
        columns.emplace(row.Column("GUID").StringValue(), row);
    return columns;
}

// The dates alone would miss an edit made within the second of the last one, or by a clock that is behind.
void markForRebuild(const std::map<QString, FieldColumn>& before)
{
    // Only a field found on both sides with a different column is marked. A new field has no
    // earlier column to compare with, and one that the save removed does not turn up in this loop.
    for (const auto& [guid, column] : storedColumns()) {
        if (const auto old = before.find(guid); old != before.end() && old->second != column)
            connection().ExecuteSQL("UPDATE " + prefix() + "db_fields SET LastUpdated=NULL WHERE GUID = ?", {guid});
    }
}

} // namespace

// The DEFAULT values serve only inserts that leave a column out. ScreenFieldRecord::toRow() sets
// every column except an id that is not positive, so a record with Width 0 is stored with 0 and
// not with 120. A column added here also needs a member and an entry in plainColumns(), or its
// values are lost when a layout is loaded or saved through the records.
QString GetScreenFieldsDefinition()
{
    return "screen_fields(id integer NOT NULL PRIMARY KEY AUTOINCREMENT,GUID text UNIQUE,Priority integer DEFAULT 2,"
           "WindowName text DEFAULT 'WindowMain', LastUpdated timestamp,Modul text,DBTableName text,DBFieldName text,"
           "DBFieldType text,ScreenFieldName text,Caption text,ListColumnIdx integer,IsListField boolean DEFAULT 0, "
           "IsSearchField boolean DEFAULT 0, IsShortListText boolean DEFAULT 0, SortType text DEFAULT 'text', "
           "ControlType text DEFAULT 'text', Length integer, X integer DEFAULT 100, Y integer DEFAULT 100, "
           "Height integer DEFAULT 22, Width integer DEFAULT 120,  Visible boolean DEFAULT 1,  "
           "Editable boolean DEFAULT 1, LeftAlign integer DEFAULT 0, TabOrder integer, Format text, Mask text, "
           "FieldNames text, ReadOnly boolean DEFAULT 0, UseFocusRing boolean DEFAULT 1, HelpTag text, CueText text, "
           "AutoComplete boolean DEFAULT 0, ParentName text DEFAULT 'imDataBox1', NumberField boolean DEFAULT 0, "
           "PagePanelIdx integer, IsNotNull boolean default 0, DefaultValue text, SysRequired boolean default 0, "
           "IsIndexed boolean default 0, HasScript boolean default 0, IsUnique boolean default 0, Text1 text, "
           "Text2 text, Text3 text, Value1 integer, Value2 integer, Value3 integer, Bool1 boolean default 0, "
           "Bool2 boolean default 0, Bool3 boolean default 0, JSON text) ";
}

// A missing original gives the nil item without a word. A copy that fails, or that cannot be found
// afterwards, is logged and shown to the user here, before the nil item is returned.
FolderItem imGetScreenFields_RSD()
{
    const FolderItem original = SpecialFolder::Resources().Child("screenfields.rsd");
    if (!original.Exists())
        return {};
    const FolderItem copy = SpecialFolder::ApplicationData().Child(App().kAppName).Child("screenfields_defaults.rsd");
    // Written anew at every call, replacing what an earlier one left, whatever it holds.
    if (im::BinaryCopyFile(original, copy)) {
        im::logEvent("[imDB.imGetScreenFields_RSD] SANDBOX BinaryCopyFileSuccess : " + copy.Name() +
                     " copied to : " + copy.NativePath());
        // Looked up anew: the folder may be one that hides what was written into it.
        const FolderItem written(copy.NativePath());
        if (written.Exists())
            return written;
        im::logError("[imDB.imGetScreenFields_RSD] SANDBOX ERROR : Could not open " + written.Name() + " : " +
                     written.NativePath());
        im::imMessageBox(arbStrings::Unable_to_initialize_dat());
        return {};
    }
    im::logError("[imDB.imGetScreenFields_RSD] SANDBOX ERROR : Could not create " + copy.Name() + " : " +
                 copy.NativePath());
    im::imMessageBox(arbStrings::Unable_to_initialize_dat_2());
    return {};
}

bool imCopyScreenFieldDefaultsToDB(const FolderItem& file)
{
    const QString source = "[imDB.imCopyScreenFieldDefaultsToDBRows] ";
    qint64 catalogued = 0;
    try {
        // Counted before anything is inserted, because the count decides below whether the
        // catalogue is filled. A database that cannot be read also ends the load here, before the
        // layout file is opened.
        catalogued = catalogueRows(source);
    } catch (const DatabaseException& error) {
        imLastErrorMessage = error.Message;
        return false;
    }
    SQLiteDatabase layoutFile;
    if (QString problem; !imOpenLayoutImportSource(layoutFile, file, problem)) {
        imLastErrorMessage = arbStrings::Could_not_connect_to_def() + im::nl2() + problem;
        return false;
    }
    leaveJournalOff(layoutFile, source);
    return attempt("imCopyScreenFieldDefaultsToDBRows", arbStrings::ERROR_Saving_to_table(), [&] {
        const QString table = prefix() + "screen_fields";
        // Covers the connected database alone, as the layout file is only read. Fields and
        // catalogue entries are stored together or not at all.
        Transaction transaction(connection());
        const ScreenFields fields = readScreenFieldsOfFile(layoutFile);
        im::logEvent(source + "SQL : Select * from screen_fields ORDER BY priority,modul,taborder");
        im::logEvent(source + "START inserting records into " + table + " at : " + im::DateTimeString());
        insertStoredFields(fields, arbStrings::Applying_Default_Layout() + " …");
        // Comes after the inserts, since fillCatalogue() copies from the rows just written, and
        // before the commit, so that no layout is left without its catalogue.
        if (catalogued == 0)
            fillCatalogue();
        transaction.commit();
        im::logEvent(source + "END inserting records into " + table + " at : " + im::DateTimeString());
    });
}

bool imCopyScreenFieldDefaultsToDBMemory()
{
    ScreenFields fields;
    try {
        // Read in full before the memory table is touched. A failure here does not pass through
        // attempt(), so imLastErrorMessage holds the bare database message without a summary.
        fields = readScreenFields(connection(), prefix() + "screen_fields");
    } catch (const DatabaseException& error) {
        // The callers tell the user.
        imLastErrorMessage = error.Message;
        return false;
    }
    return attempt("imCopyScreenFieldDefaultsToDBMemoryRows", arbStrings::ERROR_Insert_to_IN_Mem(), [&] {
        const auto memoryRows = [] {
            return QString::number(imTempTables->SelectValue("SELECT COUNT(*) FROM screen_fields").IntegerValue());
        };
        const QString before = memoryRows();
        Transaction transaction(*imTempTables);
        // toRow() carries the stored id along, so a field has the same id in memory as in the
        // database, and a later save writes it back under that id.
        for (const ScreenFieldRecord& field : fields)
            imTempTables->AddRow("screen_fields", field.toRow());
        transaction.commit();
        im::logEvent("[imDB.imCopyScreenFieldDefaultsToDBMemoryRows] imTempTables.screen_fields.reccount, Before : " +
                     before + ", After : " + memoryRows());
    });
}

// The memory table is only read, so after a refusal the user's edits are still there to be
// corrected and saved again.
bool imCopyScreenFieldFromMemoryToDB()
{
    return attempt("imCopyScreenFieldFromMemoryToDBRows", arbStrings::ERROR_Saving_changes_f(), [] {
        const QString source = "[imDB.imCopyScreenFieldFromMemoryToDBRows] ";
        const QString table = prefix() + "screen_fields";
        const WaitCursor waiting;
        Schema schema(connection(), prefix());
        Transaction transaction(connection());
        forgetColumnsOfFieldsWithout(source);
        // Has to be taken before replaceStoredFields(), which deletes the rows that it is read
        // from.
        const auto columnsBefore = storedColumns();
        im::logEvent(source + "START inserting records into " + table + " at : " + im::DateTimeString());
        replaceStoredFields(editedFields());
        // Reads the stored layout once more, so it must follow the replacement; before it, both
        // sides would be equal and nothing would be marked.
        markForRebuild(columnsBefore);
        // Runs on the layout as just written but ahead of the commit. An exception from here
        // leaves the transaction uncommitted, and the earlier layout stays in force.
        rehearseStoredLayout(schema);
        transaction.commit();
        im::logEvent(source + "END inserting records into " + table + " at : " + im::DateTimeString());
    });
}

} // namespace imDB
