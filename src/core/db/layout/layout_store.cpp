#include "core/db/layout/layout_store.h"

#include "core/app/app.h"
#include "core/db/layout/layout_file.h"
#include "core/db/layout/stored_layout.h"
#include "core/db/schema/table_rebuild.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"
#include "platform/ui/graphics/mouse_cursor.h"

namespace imDB {
namespace {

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

// A catalogue that has entries describes tables that exist; only their rebuild may change it.
void fillEmptyCatalogue()
{
    const QString catalogue = prefix() + "db_fields";
    if (connection().SelectValue("SELECT COUNT(*) FROM " + catalogue).IntegerValue() > 0)
        return;
    connection().ExecuteSQL("INSERT INTO " + catalogue +
                            " (id, GUID, LastUpdated, Modul, DBFieldName) "
                            "SELECT id, GUID, LastUpdated, Modul, DBFieldName FROM " +
                            prefix() + "screen_fields WHERE " + kIsCatalogued);
}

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
    for (const auto& [guid, column] : storedColumns()) {
        if (const auto old = before.find(guid); old != before.end() && old->second != column)
            connection().ExecuteSQL("UPDATE " + prefix() + "db_fields SET LastUpdated=NULL WHERE GUID = ?", {guid});
    }
}

} // namespace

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

FolderItem imGetScreenFields_RSD()
{
    const FolderItem original = SpecialFolder::Resources().Child("screenfields.rsd");
    if (!original.Exists())
        return {};
    const FolderItem copy = SpecialFolder::ApplicationData().Child(App().kAppName).Child("screenfields_defaults.rsd");
    if (im::BinaryCopyFile(original, copy)) {
        im::logEvent("[imDB.imGetScreenFields_RSD] SANDBOX BinaryCopyFileSuccess : " + copy.Name() +
                     " copied to : " + copy.NativePath());
        return copy;
    }
    im::logError("[imDB.imGetScreenFields_RSD] SANDBOX ERROR : Could not create " + copy.Name() + " : " +
                 copy.NativePath());
    im::imMessageBox(arbStrings::Unable_to_initialize_dat_2());
    return {};
}

bool imCopyScreenFieldDefaultsToDB(const FolderItem& file)
{
    SQLiteDatabase source;
    if (QString problem; !imOpenLayoutImportSource(source, file, problem)) {
        imLastErrorMessage = arbStrings::Could_not_connect_to_def() + im::nl2() + problem;
        return false;
    }
    return attempt("imCopyScreenFieldDefaultsToDBRows", arbStrings::ERROR_Saving_to_table(), [&] {
        Transaction transaction(connection());
        insertStoredFields(readScreenFieldsOfFile(source), arbStrings::Applying_Default_Layout() + " …");
        fillEmptyCatalogue();
        transaction.commit();
    });
}

bool imCopyScreenFieldDefaultsToDBMemory()
{
    return attempt("imCopyScreenFieldDefaultsToDBMemoryRows", arbStrings::ERROR_Insert_to_IN_Mem(), [] {
        Transaction transaction(*imTempTables);
        for (const ScreenFieldRecord& field : readScreenFields(connection(), prefix() + "screen_fields"))
            imTempTables->AddRow("screen_fields", field.toRow());
        transaction.commit();
    });
}

bool imCopyScreenFieldFromMemoryToDB()
{
    return attempt("imCopyScreenFieldFromMemoryToDBRows", arbStrings::ERROR_Saving_changes_f(), [] {
        const WaitCursor waiting;
        Schema schema(connection(), prefix());
        Transaction transaction(connection());
        const auto columnsBefore = storedColumns();
        replaceStoredFields(editedFields());
        markForRebuild(columnsBefore);
        rehearseStoredLayout(schema);
        transaction.commit();
    });
}

} // namespace imDB
