/*
 * Builds a layout file in two passes. First a connection of its own creates the empty tables in a
 * file aside and closes; then imTempTables attaches that file as db2 and fills it. The rows of
 * screen_fields and scriptmenu come from imTempTables itself, those of the other tables one by one
 * from the connected database. With a module given, the filters in fileTables() decide both which
 * tables exist and which rows enter them. Any step that fails throws, so the commit at the end of
 * writeLayoutFile is reached only with a complete layout.
 */
#include "core/db/backend.h"
#include "core/db/layout/layout_file.h"
#include "core/db/layout/layout_store.h"
#include "core/db/layout/layout_tables.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"

#include <QFileInfo>

namespace imDB {
namespace {

// The tables of a layout file beside screen_fields and modul_info, in the order in which an export creates and fills
// them. Each is created by its own statement, so that every file has the same columns in the same order, whatever the
// exporting database holds.
struct FileTable {
    // Must equal the table name inside `definition`: rows are inserted into "db2." plus this name,
    // and storedFiles() looks the table up by it.
    QString name;
    // For script menus the order of the columns counts as well, because their rows arrive by
    // SELECT * and SQLite then matches columns by position.
    QString definition;
    // Of the rows copied from the connected database. Empty for the script menus, which are those of the session.
    QString order;
    // The rows that belong to one module, with {code}, {word} and {table}. Empty if the table is in whole layouts only.
    QString moduleFilter;
    // What is logged before the error message when the table cannot be created; `withStatement` adds the statement.
    QString createFailed;
    bool withStatement = false;
};

// Creating and copying both walk this list, so an entry added here takes part in both. The list is
// built on the first call and shared afterwards.
const std::vector<FileTable>& fileTables()
{
    // The text ends in " : " because create() appends the error message directly to it.
    const auto supportTable = [](const QString& name) {
        return "Couldn't create table " + name + " in support database : ";
    };
    static const std::vector<FileTable> tables = {
        {.name = "scripts",
         .definition =
             "CREATE TABLE scripts (id integer NOT NULL PRIMARY KEY AUTOINCREMENT,GUID text, ScriptCode text, "
             "RunOn integer DEFAULT 0,Description text,WindowName text, ControlName text, ScriptName text, "
             "ControlType text, DateUpdated timestamp, DateCreated timestamp, LastEditedBy text DEFAULT "
             "'system')",
         .order = "id",
         .moduleFilter = "ControlName Like '%{code}%' Or ControlName Like '%{table}%'",
         .createFailed = "Layout Export failed : Create table failed : ",
         .withStatement = true},
        {.name = "scriptmenu",
         .definition = "CREATE TABLE scriptmenu (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, BoxName text, "
                       "ListBoxName text, TableName text, parentId integer, GUID text, Modul text, MenuName text, "
                       "Description text, IsMenuFolder Boolean, MenuIndex integer, PermissionLevel Integer, "
                       "IsGlobalMenu Boolean)",
         .moduleFilter = "TableName Like '{table}' Or TableName Like '%{code}%'",
         .createFailed = "Create temporary table failed : ",
         .withStatement = true},
        {.name = "listcolumns",
         .definition = "CREATE TABLE listcolumns (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, ListBoxName "
                       "text, LinkTableName text, DB_GUID text, GUID text, Modul text, DBTableName text, DBFieldName "
                       "text, DBFieldType text, Caption text, ControlType text, ColIndex integer, IsLink text, "
                       "TableAlias text)",
         .order = "DB_GUID, ListboxName,LinkTableName, ColIndex",
         .moduleFilter = "Modul Like '{word}' Or Modul Like '%{code}%' Or LinkTableName Like '%{code}%'",
         .createFailed = supportTable("listcolumns")},
        {.name = "list_columnwidths",
         .definition = "CREATE TABLE list_columnwidths (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL "
                       "UNIQUE,ListBoxName text, ColumnWidths text, ModulLinkFrom text, ModulLinkTo text, LinkTable "
                       "text, DB_GUID text)",
         .order = "DB_GUID, LinkTable, ListBoxName",
         .moduleFilter = "LinkTable Like '{table}' Or LinkTable Like '%{code}%' Or ModulLinkFrom Like '%{code}%' "
                         "Or ModulLinkTo Like '%{code}%'",
         .createFailed = supportTable("list_columnwidths")},
        {.name = "applescripts",
         .definition = "CREATE TABLE applescripts (id integer NOT NULL PRIMARY KEY AUTOINCREMENT,GUID text, ScriptName "
                       "text unique, ScriptFile blob, Description text, FileCreated timestamp, FileModified "
                       "timestamp, DateUpdated timestamp, DateCreated timestamp, LastEditedBy text DEFAULT 'system')",
         .order = "ScriptName",
         .createFailed = supportTable("applescripts")},
        {.name = "templates",
         .definition = "CREATE TABLE templates (id integer NOT NULL PRIMARY KEY AUTOINCREMENT,GUID text, DotName text "
                       "unique, DotFile blob, Description text, FileCreated timestamp, FileModified timestamp, "
                       "DateUpdated timestamp, DateCreated timestamp, LastEditedBy text DEFAULT 'system')",
         .order = "DotName",
         .createFailed = supportTable("templates")},
        {.name = "customproperties",
         .definition = "CREATE TABLE customproperties (id integer NOT NULL PRIMARY KEY AUTOINCREMENT,GUID text, "
                       "PropertyName text unique, PropertyValue text, PropertyType text, PropertyDescription "
                       "text,DateUpdated timestamp, DateCreated timestamp, LastEditedBy text DEFAULT 'system')",
         .order = "PropertyName",
         .createFailed = supportTable("customproperties")},
    };
    return tables;
}

// One export into the file aside. Every failure ends it with a LayoutExportFailure in the words of its step; the
// chosen file is only replaced once the whole layout is in.
class LayoutExport {
public:
    // `module` is null for a whole layout. It is kept as a pointer and not copied, so it must
    // outlive the export.
    LayoutExport(const FolderItem& file, const ModuleInfo* module)
        : m_file(file), m_module(module),
          m_routine(module ? "imExportScreenSettingsDatabaseForModulRows" : "imExportScreenSettingsDatabaseRows")
    {}

    void run()
    {
        // The tables must exist before the attachment, since the copying only inserts. A failure
        // here leaves nothing to detach.
        createTables();
        try {
            imTempTables->AttachDatabase(m_file, "db2");
        } catch (const DatabaseException& error) {
            fail(arbStrings::ERROR_Could_not_export() + im::nl2() + error.Message, {});
        }
        try {
            copyRows();
        } catch (...) {
            // The session goes on using imTempTables after a failed export, and a db2 still
            // attached would make the next attachment under that name fail. As detach() throws no
            // DatabaseException of its own, the first failure is the one passed on.
            detach();
            throw;
        }
        // By now the transaction of copyRows() has gone out of scope; SQLite does not detach a
        // database that a transaction still uses.
        detach();
    }

    // The stored files that stayed out, by name.
    const QStringList& leftOut() const { return m_leftOut; }

private:
    // A whole layout takes every table; a module takes those with a filter, so applescripts,
    // templates and customproperties stay out. Creating and copying must both ask this, or rows
    // would be sent to a table that was never created.
    bool inFile(const FileTable& table) const { return !m_module || !table.moduleFilter.isEmpty(); }

    // "WHERE ... " for one module's rows, nothing for the whole layout.
    QString filter(QString condition) const
    {
        // `condition` is taken by value because replace() changes it in place. For a module whose
        // code is "abc", "TableName Like '%{code}%'" becomes " WHERE TableName Like '%abc%'". The
        // leading space lets callers append the result directly to a table name.
        if (!m_module)
            return {};
        return " WHERE " + condition.replace("{code}", m_module->code)
                               .replace("{word}", m_module->word)
                               .replace("{table}", m_module->table);
    }

    [[noreturn]] void fail(const QString& shown, const QString& logged) const
    {
        throw LayoutExportFailure(shown, logged);
    }

    // "imDB.<routine> : ERROR : <message><detail>", which is logged and shown alike.
    [[noreturn]] void failCopy(const DatabaseException& error, const QString& detail) const
    {
        const QString text = "imDB." + m_routine + " : " + arbStrings::ERROR() + " : " + error.Message + detail;
        fail(text, text);
    }

    QString logSource() const { return "[imDB." + m_routine + "] "; }

    void createTables()
    {
        SQLiteDatabase file;
        file.DatabaseFile = m_file;
        try {
            file.CreateDatabase();
        } catch (const DatabaseException& error) {
            fail(imStringsLogin::msgDatabaseFileNotCreated() + im::nl2() + error.Message, {});
        }
        // These only tune the work, so a refusal is logged and the export goes on, unlike a
        // failure in the steps that follow.
        for (const char* pragma : {"PRAGMA journal_mode = MEMORY;", "PRAGMA temp_store = MEMORY;"}) {
            try {
                file.ExecuteSQL(pragma);
            } catch (const DatabaseException& error) {
                im::logError(logSource() + "sqlitedb.ErrorMessage: " + error.Message);
                im::logError(logSource() + "SQL : " + pragma);
            }
        }
        // Only the file of a single module has modul_info, with one row that holds the module's
        // word.
        if (m_module) {
            for (const QString& statement :
                 {QString("CREATE TABLE IF NOT EXISTS modul_info (id integer NOT NULL PRIMARY KEY AUTOINCREMENT, "
                          "Modul text)"),
                  "INSERT INTO modul_info (Modul) VALUES ('" + m_module->word + "')"})
                create(file, statement, "Layout Export failed : Create table failed : ", true);
        }
        const QString screenFields = "CREATE TABLE IF NOT EXISTS ";
        try {
            file.ExecuteSQL(screenFields + GetScreenFieldsDefinition());
        } catch (const DatabaseException& error) {
            fail(arbStrings::ERROR_Could_not_export() + im::nl2() + error.Message + im::nl2() + screenFields, {});
        }
        for (const FileTable& table : fileTables()) {
            if (inFile(table))
                create(file, table.definition, table.createFailed, table.withStatement);
        }
        // Closed before run() attaches the same file to imTempTables, so that no second connection
        // holds it during the copying.
        file.Close();
    }

    void create(SQLiteDatabase& file, const QString& statement, const QString& failed, bool withStatement) const
    {
        try {
            file.ExecuteSQL(statement);
        } catch (const DatabaseException& error) {
            // The user sees the general text with the database's message; the log names the step
            // too. For scripts it reads "Layout Export failed : Create table failed : ", the
            // message, a comma and the whole CREATE statement; for listcolumns the statement is
            // left off.
            fail(arbStrings::ERROR_Could_not_export() + im::nl2() + error.Message,
                 logSource() + failed + error.Message + (withStatement ? ", " + statement : QString()));
        }
    }

    void copyRows()
    {
        // One transaction spans all tables. Without it SQLite would commit each inserted row on
        // its own, which is slow for a large layout. It ends with this method, before run()
        // detaches the file.
        Transaction transaction(*imTempTables);
        copyFromMemory("INSERT into db2.screen_fields SELECT * from screen_fields" +
                       filter("Modul Like '{word}' Or Modul Like '%{code}%'") + " ORDER BY priority");
        for (const FileTable& table : fileTables()) {
            if (!inFile(table))
                continue;
            // An empty `order` marks the rows as those of the session. The statement names
            // scriptmenu outright, so no other table may leave its order empty.
            if (table.order.isEmpty())
                copyFromMemory("INSERT into db2.scriptmenu SELECT * from scriptmenu" + filter(table.moduleFilter) +
                               " ORDER BY BoxName, IsMenuFolder,MenuIndex");
            else
                copyFromDatabase(table);
        }
        try {
            transaction.commit();
        } catch (const DatabaseException& error) {
            failCopy(error, {});
        }
    }

    // The unqualified table name after FROM finds the session's table, because SQLite searches the
    // main database before attached ones; the target therefore needs its db2 prefix.
    void copyFromMemory(const QString& statement) const
    {
        try {
            imTempTables->ExecuteSQL(statement);
        } catch (const DatabaseException& error) {
            failCopy(error, " [SQL: " + statement + "]");
        }
    }

    // The connected database may be a server, which imTempTables cannot select from within one
    // statement. The rows are therefore read here and added to db2 one at a time.
    void copyFromDatabase(const FileTable& table)
    {
        // For a whole layout, scripts gives "SELECT * FROM ", the prefix, then "scripts ORDER BY
        // id". For a module the WHERE clause stands between the table and the order.
        const QString statement = "SELECT * FROM " + prefix() + table.name +
                                  (m_module ? filter(table.moduleFilter) + " " : QString(" ")) + "ORDER BY " +
                                  table.order;
        // Declared outside the try block because it is used after it. failCopy() does not return,
        // so past the block the rows are there.
        Ref<RowSet> rows;
        try {
            rows = imDatabase->SelectChecked(statement);
        } catch (const DatabaseException& error) {
            failCopy(error, " [SQL: " + statement + "]");
        }
        const QString target = "db2." + table.name;
        // LIMIT 0 brings the column names without any row. The columns of the new file decide what
        // is carried over, not those of the exporting database.
        const QStringList columns = imTempTables->SelectSQL("SELECT * FROM " + target + " LIMIT 0")->ColumnNames();
        // Null for tables that hold no files; the check of names below is then skipped.
        const LayoutTable* files = storedFiles(table);
        for (const RowSet& row : *rows) {
            // The import refuses a file whose name could not stand in a folder: such a file stays out.
            if (const QString name = files ? row.Column(files->key).StringValue() : QString();
                files && !isPortableFileName(name)) {
                // Not a failure: the export goes on, and exportLayout() shows the collected names
                // to the user afterwards.
                m_leftOut << name;
                continue;
            }
            DatabaseRow copy = carriedRow(row, columns);
            // Of the tables copied here, listcolumns and list_columnwidths have this column. It is
            // blanked so that the file does not carry the identifier stored in the exporting
            // database.
            if (columns.contains("DB_GUID"))
                copy.Set("DB_GUID", "");
            // ScriptFile belongs to applescripts and DotFile to templates. Their contents are set
            // explicitly as bytes, not as text.
            for (const char* content : {"ScriptFile", "DotFile"}) {
                if (columns.contains(content))
                    copy.Set(content, row.Column(content).BlobValue());
            }
            try {
                imTempTables->AddRow(target, copy);
            } catch (const DatabaseException& error) {
                // One refused row ends the whole export. A name that occurs twice in templates,
                // for example, breaks the unique DotName of the new table.
                failCopy(error, " [insert into " + target + " failed]");
            }
        }
    }

    // The table of stored files that `table` is, or nil.
    static const LayoutTable* storedFiles(const FileTable& table)
    {
        for (const LayoutTable& each : layoutTables())
            if (each.holdsFiles && each.name == table.name)
                return &each;
        return nullptr;
    }

    void detach() const
    {
        // A failure is only logged, since this also runs while another exception is on its way to
        // the user.
        try {
            imTempTables->DetachDatabase("db2");
        } catch (const DatabaseException& error) {
            im::logError(logSource() + "SQLite detach db2: " + QString::number(error.ErrorNumber) + " : " +
                         error.Message);
        }
    }

    // The file aside, not the one the user chose.
    FolderItem m_file;
    const ModuleInfo* m_module;
    QString m_routine;
    // Filled while rows are copied, so it is complete only after run() has returned.
    QStringList m_leftOut;
};

} // namespace

QStringList writeLayoutFile(const FolderItem& target, std::optional<imModul> module)
{
    // Comparing QFileInfo objects instead of strings also recognises the same file under a
    // differently written path. The check comes before anything is created, and exportLayout()
    // reports the exception.
    if (imDBProps->imDBFile && QFileInfo(target.NativePath()) == QFileInfo(imDBProps->imDBFile.NativePath()))
        throw IOException(target.Name() + " is the open database and cannot be replaced by its layout.");
    FileAside aside(target);
    LayoutExport layoutExport(aside.file(), module ? &moduleInfo(*module) : nullptr);
    layoutExport.run();
    // Reached only if run() did not throw, and after the file was closed and its detaching
    // attempted.
    aside.commit();
    return layoutExport.leftOut();
}

} // namespace imDB
