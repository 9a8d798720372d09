/*
 * Takes the content of a layout file into the connected database and can count beforehand how many
 * pieces of code the file would bring that are new or changed. A whole import runs in one
 * transaction: old dates or tables are cleared, the screen fields are read and written, the
 * remaining tables follow through Section, and the result is rehearsed before the commit.
 * Statements go through guarded wrappers that log a refusal once and turn it into an exception
 * with text for the user. That exception skips the commit, so the order of the steps matters only
 * while the transaction is open.
 */
#include "core/db/layout/layout_import.h"

#include "core/app/app.h"
#include "core/db/layout/layout_tables.h"
#include "core/db/layout/stored_layout.h"
#include "core/db/schema/table_rebuild.h"
#include "core/db/session/session.h"
#include "core/db/session/stored_files.h"
#include "core/log/log.h"
#include "core/settings/global_preferences.h"
#include "core/texts/texts.h"
#include "core/util/date_helpers.h"
#include "core/util/logging.h"
#include "core/util/text_helpers.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/formats/dates.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"
#include "platform/system/host.h"

#include <algorithm>
#include <map>

namespace imDB {
namespace {

// A failure that was logged where it happened; its message is for the user.
class ReportedFailure : public DatabaseException {
public:
    using DatabaseException::DatabaseException;
};

// Runs one statement of the import. When the database refuses it, `failure` logs that and returns the exception
// that leaves the import.
template <class Work>
auto guarded(Work&& work, const std::function<ReportedFailure(const DatabaseException&)>& failure)
{
    // Returning the call's result works for a void callable too, so the same wrapper serves
    // queries and plain statements.
    try {
        return work();
    } catch (const ReportedFailure&) {
        // ReportedFailure derives from DatabaseException, so this handler has to stand before the
        // general one. Otherwise a failure that was already logged would be logged and worded a
        // second time.
        throw;
    } catch (const DatabaseException& error) {
        throw failure(error);
    }
}

// What an import logs when a statement on one table fails. Each text follows the operation in brackets and is
// followed by the database's message, " : " and the statement.
struct SectionTexts {
    QString source;
    QString countFailed;     // matching a row of the file
    QString writeFailed;     // writing it
    QString listingFailed;   // listing the rows that the file may lack
    QString deletionFailed;  // removing one of them
    QString clearingFailed;  // emptying a table that is replaced whole
    QString insertionFailed; // adding a row to it
};

// The texts are static, so the reference that a Section keeps stays valid. A table that
// layoutTables() gains needs an entry here as well, because the lookup throws for an unknown name.
const SectionTexts& textsOf(const QString& table)
{
    static const QString settings = "[imDB.imImportScriptsAndSettingsRows]";
    static const QString files = "[imDB.imImportTemplatesAndAppleScriptsRows]";
    // Fills just the two texts that replaceRows uses. The other fields stay empty, since a table
    // replaced whole is never matched row by row or searched for orphans.
    const auto replaced = [](const QString& clearingFailed, const QString& insertionFailed) {
        return SectionTexts{.source = settings, .clearingFailed = clearingFailed, .insertionFailed = insertionFailed};
    };
    static const std::map<QString, SectionTexts> texts = {
        {"scripts",
         {.source = settings,
          .countFailed = " : Layout Import : Import of Scripts failed. ",
          .writeFailed = " : Layout Import : Import of Scripts failed. ",
          .listingFailed = " : Layout Import : Checking for orphaned scripts failed. ",
          .deletionFailed = " : Layout Import : Deleting orphaned script failed. "}},
        {"scriptmenu", replaced(" : Clearing table scriptmenu failed : Import of scriptmenu failed. ",
                                " ERROR : Import of table scriptmenu failed : ")},
        {"listcolumns", replaced(" : Clearing table listcolumns failed : Import of listcolumns failed. ",
                                 " ERROR : Import of table listcolumns failed. ")},
        {"list_columnwidths",
         replaced(" : Clearing table list_columnwidths failed : Import of list_columnwidths failed. ",
                  " ERROR : Import of table list_columnwidths failed. ")},
        {"customproperties", replaced(" : Clearing table customproperties failed : Import of customproperties failed. ",
                                      " ERROR : Import of table customproperties failed. ")},
        {"applescripts",
         {.source = files,
          .countFailed = " : Layout Import : Import of AppleScript failed. ",
          .writeFailed = " : Layout Import : Import of AppleScripts failed. ",
          .listingFailed = " : Layout Import : Checking for orphaned applescripts failed. ",
          .deletionFailed = " : Layout Import : Deleting orphaned applescript failed. "}},
        {"templates",
         {.source = files,
          .countFailed = " : Layout Import : Import of Template failed. ",
          .writeFailed = " : Layout Import : Import of Templates failed. ",
          .listingFailed = " : Layout Import : Checking for orphaned templates failed. ",
          .deletionFailed = " : Layout Import : Deleting orphaned template failed. "}},
    };
    // at() throws std::out_of_range for a missing table. That is no DatabaseException, so the
    // handlers in this code would not turn it into a message for the user.
    return texts.at(table);
}

// The work on one table of the file. A failing statement is logged with the section's text and the statement, and
// the user is told which table could not be imported.
class Section {
public:
    // Both members are references: the table description has to outlive the section, which holds
    // for the loop in importSections.
    explicit Section(const LayoutTable& table) : m_table(table), m_texts(textsOf(table.name)) {}

    void import(Database& source)
    {
        // The file's tables carry plain names, while target() puts the prefix in front for the
        // connected database.
        const QString query = "Select * from " + m_table.name;
        const auto rows = guarded([&] { return source.SelectSQL(query); },
                                  [&](const DatabaseException& error) {
                                      im::logError(m_texts.source + " sqlitedb.ErrorMessage: " + error.Message);
                                      return refusal(error.Message, error.ErrorNumber);
                                  });
        // An empty key means that rows cannot be matched, so the stored table is emptied and
        // refilled. With a key, stored rows are updated in place and those that the file lacks are
        // removed.
        if (m_table.key.isEmpty())
            replaceRows(*rows);
        else
            mergeRows(*rows);
    }

private:
    QString target() const { return prefix() + m_table.name; }

    // Builds the user's text from the table's own message, a blank line and the detail. It does
    // not log, so each caller logs first. The number stays 0 when the refusal does not come from
    // the database.
    ReportedFailure refusal(const QString& message, qint64 number = 0) const
    {
        return ReportedFailure(m_table.importFailed() + im::nl2() + message, number);
    }

    void run(const QString& failureText, const QString& sql, const QVariantList& values = {}) const
    {
        // The values are bound to the question marks in order, so the list must match the marks in
        // the statement one for one.
        guarded([&] { connection().ExecuteSQL(sql, values); }, failedAs(failureText, sql));
    }

    std::function<ReportedFailure(const DatabaseException&)> failedAs(const QString& failureText,
                                                                      const QString& sql) const
    {
        // The text and the statement are captured by value because the returned function outlives
        // this call and its reference parameters.
        return [this, failureText, sql](const DatabaseException& error) {
            im::logError(m_texts.source + failureText + error.Message + " : " + sql);
            return refusal(error.Message, error.ErrorNumber);
        };
    }

    // Names the columns that the row actually has, so a row with fewer columns leaves the others
    // to the table's defaults. The caller must bind row.Values() in the same order as the names.
    static QString insertion(const QString& target, const DatabaseRow& row)
    {
        QStringList columns;
        for (const QString& name : row.ColumnNames())
            columns << sql::identifier(name);
        // One mark for each column: a row with three columns gives "?,?,?" after the join.
        const QStringList marks(columns.size(), "?");
        return "INSERT INTO " + sql::identifier(target) + " (" + columns.join(",") + ") VALUES (" + marks.join(",") +
               ")";
    }

    // Read before the table is emptied: a file that cannot be read leaves it as it was.
    void replaceRows(RowSet& rows) const
    {
        run(m_texts.clearingFailed, "DELETE FROM " + target());
        for (const RowSet& row : rows) {
            DatabaseRow copy = carriedRow(row, m_table.columns);
            // These rows get the GUID of the connected database in place of whatever the file
            // holds.
            if (m_table.name == "listcolumns" || m_table.name == "list_columnwidths")
                copy.Set("DB_GUID", imGlobalPrefs->DB_GUID);
            // The editor becomes the user of this machine, not the one recorded in the file.
            if (m_table.name == "customproperties")
                copy.Set("LastEditedBy", host::userName());
            // Both the statement and the values come from the copy, after the columns above were
            // set, because Set may have changed what the row contains.
            run(m_texts.insertionFailed, insertion(target(), copy), copy.Values());
        }
    }

    void updateOrInsert(const DatabaseRow& row) const
    {
        // The key is read from the row to be written, so the carried columns must include the key
        // column.
        const QVariant key = row.Column(m_table.key).Value();
        const QString count = "SELECT COUNT(*) AS numrec FROM " + target() + " WHERE " + m_table.key + " = ?";
        const qint64 found = guarded([&] { return connection().SelectValue(count, {key}).IntegerValue(); },
                                     failedAs(m_texts.countFailed, count));
        // The update has no limit: when several stored rows share the key, all of them take the
        // file's values. When the file repeats a key, its later row updates what the earlier one
        // wrote.
        if (found > 0) {
            // The join puts the marks between the names and the last one is appended: columns A
            // and B give "A = ?, B = ?". Two columns therefore need three values, with the key
            // last for the WHERE clause.
            run(m_texts.writeFailed,
                "UPDATE " + target() + " SET " + row.ColumnNames().join(" = ?, ") + " = ? WHERE " + m_table.key +
                    " = ?",
                row.Values() + QVariantList{key});
        } else {
            run(m_texts.writeFailed, insertion(target(), row), row.Values());
        }
    }

    // Must run after the merge, so that rows just inserted are listed too and found among the
    // keys. If the file's table has no rows, the set is empty and every stored row is removed.
    void deleteOrphans(const QSet<QString>& importedKeys) const
    {
        const QString listing = "SELECT id, " + m_table.key + " FROM " + target();
        const auto rows =
            guarded([&] { return connection().SelectSQL(listing); }, failedAs(m_texts.listingFailed, listing));
        for (const RowSet& row : *rows) {
            // Keys are compared as strings, but the row is deleted by its id, so a statement
            // removes the row that was listed and not others through a shared key.
            if (!importedKeys.contains(row.StringAt(1)))
                run(m_texts.deletionFailed, "DELETE FROM " + target() + " WHERE id = ?", {row.ColumnAt(0).Value()});
        }
    }

    void mergeRows(RowSet& rows) const
    {
        QSet<QString> keys;
        for (const RowSet& row : rows) {
            const QString key = row.Column(m_table.key).StringValue();
            // Only tables that hold files use the key as a file name. The check comes before the
            // row is written; an empty key passes it. Rows already merged are undone by the
            // transaction, as the refusal leaves before the commit.
            if (m_table.holdsFiles && !key.isEmpty() && !FolderItem::isValidName(key)) {
                im::logError(m_texts.source + m_texts.writeFailed + imStrings::imImportInvalidFilename() + " : " + key);
                throw refusal(imStrings::imImportInvalidFilename() + " " + key);
            }
            // The key is noted as the file holds it, before carriedRow, so that deleteOrphans
            // knows every row that the file brought.
            keys << key;
            updateOrInsert(carriedRow(row, m_table.columns));
        }
        deleteOrphans(keys);
    }

    const LayoutTable& m_table;
    const SectionTexts& m_texts;
};

// Tables are taken in the order of layoutTables(). In a whole import this runs inside the
// transaction that LayoutRun has already opened, so its commit there is not the last word on the
// change.
void importSections(Database& source, bool (*belongs)(const LayoutTable&))
{
    Transaction transaction(connection());
    for (const LayoutTable& table : layoutTables()) {
        if (belongs(table))
            Section(table).import(source);
    }
    // Reached only when no table threw, so the selected tables are imported together or not at
    // all.
    transaction.commit();
}

// One run of a whole import, with the operation that it logs under.
class LayoutRun {
public:
    LayoutRun(SQLiteDatabase& source, LayoutImport kind)
        : m_source(source), m_kind(kind), m_log(layoutImportLogSource(kind))
    {}

    // The order carries the import: clearing comes before writing, the fields come before the
    // scripts and files, and the rehearsal needs the complete new layout.
    QString run()
    {
        Schema schema(connection(), prefix());
        Transaction transaction(connection());
        // An import of one module that was waiting would confine the rebuild to that module.
        execute("DELETE FROM " + prefix() + "modul_info", [this](const DatabaseException& error, const QString& sql) {
            // The message and the statement are logged, but the exception gets no error number and
            // so carries 0.
            im::logError(m_log + " Layout import failed : " + error.Message + ", " + sql);
            return failure(error.Message);
        });
        // A reset empties the stored tables here, scripts included. A chosen file only loses the
        // field dates at this point; its old screen fields go later, in writeScreenFields, once
        // the new ones were read.
        if (m_kind == LayoutImport::Reset)
            clearForReset();
        else
            forgetFieldDates();
        ScreenFields fields = readNewLayout();
        writeScreenFields(fields, schema);
        const QString done = sectionsOfFile();
        // Stands before the commit on purpose: when the rehearsal throws, the new layout is never
        // stored.
        rehearseStoredLayout(schema);
        transaction.commit();
        // Cleared only after the commit, so a failed import leaves the waiting module name as it
        // was.
        App().import_modul_name.clear();
        return done;
    }

private:
    using Failure = std::function<ReportedFailure(const DatabaseException&, const QString&)>;

    static ReportedFailure failure(const QString& detail, qint64 number = 0)
    {
        return ReportedFailure(arbStrings::Import_Failed() + im::nl2() + detail, number);
    }

    // Hands the statement to the handler along with the error, so each caller can decide whether
    // the log or the user's text shows it.
    static void execute(const QString& sql, const Failure& failed)
    {
        guarded([&] { connection().ExecuteSQL(sql); },
                [&](const DatabaseException& error) { return failed(error, sql); });
    }

    QString nativePath() const { return m_source.DatabaseFile.NativePath(); }

    void forgetFieldDates() const
    {
        // Clears the date of all catalogue rows, with no WHERE. readNewLayout relies on this when
        // it gives the new fields a date.
        execute("UPDATE " + prefix() + "db_fields SET LastUpdated=NULL",
                [this](const DatabaseException& error, const QString& sql) {
                    im::logError(m_log + " : failed to zap table db_fields. " + sql);
                    return ReportedFailure(arbStrings::Import_Failed() + ". " + im::nl2() + im::nl2() +
                                               arbStrings::Could_not_clear_table_db() + ": " + error.Message,
                                           error.ErrorNumber);
                });
    }

    // The delete trigger stays: emptying the screen fields also removes their scripts, which are emptied next.
    static void clearForReset()
    {
        struct Clearing {
            QString statement;
            QString failure;
        };
        const QString p = prefix();
        const Clearing clearings[] = {
            {"DELETE from " + p + "screen_fields", "(Initializing table screenfields failed): "},
            {"UPDATE " + p + "db_fields SET LastUpdated=NULL", "(Initializing table db_fields failed): "},
            {"DELETE from " + p + "applescripts", "(Initializing table applescripts failed): "},
            {"DELETE from " + p + "scriptmenu", "(Initializing table scriptmenu failed): "},
            {"DELETE from " + p + "scripts", "(Initializing table scripts failed): "},
            {"DELETE from " + p + "templates", "(Initializing table templates failed): "},
        };
        // Stops at the first statement that fails; its text then opens the user's message,
        // followed by the database's error and the statement.
        for (const Clearing& clearing : clearings) {
            execute(clearing.statement, [&](const DatabaseException& error, const QString& sql) {
                imLog::SystemMessage(imLog::kError, error.Message);
                return ReportedFailure(clearing.failure + error.Message + im::nl2() + sql, error.ErrorNumber);
            });
        }
    }

    ScreenFields readNewLayout() const
    {
        ScreenFields fields = guarded([&] { return readScreenFieldsOfFile(m_source); },
                                      [&](const DatabaseException& error) {
                                          im::logError(m_log + " sqlitedb.ErrorMessage: " + error.Message);
                                          return failure(error.Message, error.ErrorNumber);
                                      });
        // After a reset, a layout without fields is no failure; the check of the file refuses one anyway.
        if (m_kind == LayoutImport::ChosenFile) {
            // Checked before the old fields are dropped, so a file without fields is refused with
            // its own message and not taken as an empty layout.
            if (fields.empty()) {
                im::logError(m_log + " : Layout Import : " + nativePath() + " : " +
                             arbStrings::NO_RECORDS_to_import_fou());
                throw failure(arbStrings::No_records_found_in_file());
            }
            im::logEvent(m_log + " : Layout Import : " + nativePath() +
                         " : Records found to import : " + QString::number(fields.size()));
        }
        // With new dates here and none in the catalogue, every table is rebuilt.
        const QString now = dates::sqlDateTime(dates::now());
        for (ScreenFieldRecord& field : fields)
            field.LastUpdated = now;
        return fields;
    }

    // The trigger that removes the scripts of a removed field is off while the old fields go, so that their scripts
    // stay.
    void dropOldFields() const
    {
        // The same trigger has to be restored by createLayoutTrigger after the new fields are in.
        // IF EXISTS lets a database without it pass.
        const QString trigger = prefix() + "trg_screenfields_delete";
        execute("DROP TRIGGER IF EXISTS " + trigger, [this](const DatabaseException& error, const QString&) {
            im::logError(m_log + " " + arbStrings::ERROR_could_not_drop_t() + " : " + error.Message);
            return failure(arbStrings::ERROR_could_not_drop_t() + " : " + error.Message, error.ErrorNumber);
        });
        im::logEvent(m_log + " : Layout Import : Dropped Trigger " + trigger);
        execute("DELETE FROM " + prefix() + "screen_fields", [this](const DatabaseException& error, const QString&) {
            im::logError(m_log + " imDatabase.ErrorMessage: " + error.Message);
            return failure(error.Message, error.ErrorNumber);
        });
        im::logEvent(m_log + " : Layout Import : Cleared records from imDatabase.screen_fields!");
    }

    void writeScreenFields(const ScreenFields& fields, Schema& schema) const
    {
        // A reset already emptied the table in clearForReset with the trigger in place, so it
        // neither drops the fields here nor needs the trigger created again below.
        if (m_kind == LayoutImport::ChosenFile)
            dropOldFields();
        const QString table = prefix() + "screen_fields at : ";
        im::logEvent(m_log + " START inserting records into " + table + im::DateTimeString());
        guarded([&] { insertStoredFields(fields, arbStrings::Saving_Layout_And_Databa()); },
                [](const DatabaseException& error) {
                    im::logError("[imDB.imInsertFieldDetailsRows] " + arbStrings::ERROR_Saving_to_table() + " " +
                                 error.Message);
                    return failure(arbStrings::ERROR_Saving_to_table() + im::nl2() + error.Message, error.ErrorNumber);
                });
        im::logEvent(m_log + " END inserting records into " + table + im::DateTimeString());
        // Recreated after the insertion and before the scripts are imported, so it is back in
        // force by the time the transaction commits.
        if (m_kind == LayoutImport::ChosenFile)
            schema.createLayoutTrigger();
    }

    QString sectionsOfFile() const
    {
        try {
            // The false asks for the restart message, since this import changes a database already
            // in use. The message is kept until the files are in too, and is shown only if both
            // succeed.
            const QString done = imImportScriptsAndSettings(m_source, false);
            imImportTemplatesAndAppleScripts(m_source);
            return done;
        } catch (const ReportedFailure& sectionFailed) {
            // The section has logged the failure already, so it is only reworded: the general
            // import text goes in front and the error number is kept. Other database errors pass
            // through to importLayout.
            throw failure(sectionFailed.Message, sectionFailed.ErrorNumber);
        }
    }

    // Held by reference, so the source must stay open for the whole run.
    SQLiteDatabase& m_source;
    LayoutImport m_kind;
    QString m_log;
};

// A table of a layout file whose rows are code: the scripts, and the programs that they start (DoScript).
struct CodeTable {
    QString name;
    // Pairs a row of the file with stored rows; it is not among the compared columns, because rows
    // that meet have equal keys.
    QString key;
    QString code;
    // What decides what the code does and when it runs; a description, dates and an author do not.
    QStringList compared;
    // Of a row as the file holds it, as the login takes it (imDB::isProgramsOwnCode).
    QString (*fingerprint)(const RowSet& row);
};

// A column that the file lacks counts as empty.
QString valueOf(const RowSet& row, const char* column)
{
    // The check matters because files may lack some of the columns that a fingerprint takes.
    return row.HasColumn(column) ? row.Column(column).StringValue() : QString();
}

const CodeTable kCodeTables[] = {
    {"scripts",
     "GUID",
     "ScriptCode",
     {"ScriptCode", "RunOn", "ControlType", "WindowName", "ControlName", "ScriptName"},
     [](const RowSet& row) {
         return scriptFingerprint(valueOf(row, "GUID"), valueOf(row, "ScriptCode"), valueOf(row, "RunOn"),
                                  valueOf(row, "ControlType"), valueOf(row, "WindowName"), valueOf(row, "ControlName"),
                                  valueOf(row, "ScriptName"));
     }},
    {"applescripts",
     "ScriptName",
     "ScriptFile",
     {"ScriptFile"},
     [](const RowSet& row) { return programFingerprint(valueOf(row, "ScriptName"), valueOf(row, "ScriptFile")); }},
};

// Counts rows of the file, not keys: two new rows with the same key count twice. Stored rows that
// the file lacks are not counted, although the import removes them.
qint64 codeNewOrChanged(Database& sqlitedb, const CodeTable& table)
{
    const auto rows = sqlitedb.SelectSQL("SELECT * FROM " + table.name);
    // Without code, the rows that the file brings run nothing; without keys, each is new.
    if (!rows->HasColumn(table.code))
        return 0;
    // Without a key column no stored row can be paired, so each row with code that is not the
    // program's own counts as new.
    const bool keyed = rows->HasColumn(table.key);
    QStringList columns;
    // Only columns present in the file are compared, on both sides. If the file has no WindowName,
    // a stored script with a window name is not counted as changed for that alone.
    for (const QString& name : table.compared) {
        if (rows->HasColumn(name))
            columns << name;
    }
    // The same column list builds both sides, so values at the same position belong to the same
    // column and the lists can be compared directly.
    const auto valuesOf = [&columns](const RowSet& row) {
        QStringList values;
        for (const QString& name : columns)
            values << row.Column(name).StringValue();
        return values;
    };
    // A multimap, because several stored rows may share a key and each of them has to be compared.
    std::multimap<QString, QStringList> stored;
    const auto storedRows = connection().SelectSQL("SELECT * FROM " + prefix() + table.name);
    for (const RowSet& row : *storedRows)
        stored.emplace(row.Column(table.key).StringValue(), valuesOf(row));
    qint64 count = 0;
    for (const RowSet& row : *rows) {
        // The program's own code, as this version ships it, runs in any database and is asked about in none, also
        // where it brings back a script that was changed here.
        if (row.Column(table.code).StringValue().trimmed().isEmpty() || isProgramsOwnCode(table.fingerprint(row)))
            continue;
        const QStringList values = valuesOf(row);
        // The import writes every stored row of the key.
        const auto [first, last] =
            keyed ? stored.equal_range(row.Column(table.key).StringValue()) : std::pair(stored.end(), stored.end());
        // One stored row that differs is enough. If a GUID is held twice, once unchanged and once
        // with other code, the file's row counts once. An empty range means that the key is new
        // here.
        if (first == last || std::any_of(first, last, [&values](const auto& held) { return held.second != values; }))
            ++count;
    }
    return count;
}

} // namespace

QString layoutImportLogSource(LayoutImport kind)
{
    return kind == LayoutImport::Reset ? "[imDB.imImportScreenFieldDefaultsToDBAfterRESETRows]"
                                       : "[imDB.imImportScreenFieldDefaultsToDBRows]";
}

QString imImportScriptsAndSettings(Database& sqlitedb, bool forNewDatabase)
{
    // Takes the tables whose rows are not files; imImportTemplatesAndAppleScripts takes exactly
    // the rest, so the two calls together cover every layout table.
    importSections(sqlitedb, [](const LayoutTable& table) { return !table.holdsFiles; });
    im::logEvent(
        "[imDB.imImportScriptsAndSettingsRows] : Layout Import : Import is done, must restart client app now!");
    // A new database has no running session to restart for, so the caller gets an empty message;
    // the log line above is written either way.
    if (forNewDatabase)
        return {};
    return arbStrings::Must_restart_to_initiali() + im::nl2() + arbStrings::Import_of_Layout_and_Dat();
}

void imImportTemplatesAndAppleScripts(Database& sqlitedb)
{
    importSections(sqlitedb, [](const LayoutTable& table) { return table.holdsFiles; });
}

qint64 scriptsNewOrChanged(Database& sqlitedb)
{
    qint64 count = 0;
    // A file without one of these tables adds nothing to the count: the query of sqlite_master
    // then has no row, and the table itself is never read.
    for (const CodeTable& table : kCodeTables) {
        // The import reads the table by a name in any case, as the engine does.
        if (!sqlitedb
                 .SelectSQL("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                            {table.name})
                 ->AfterLastRow())
            count += codeNewOrChanged(sqlitedb, table);
    }
    return count;
}

QString importLayout(SQLiteDatabase& source, LayoutImport kind)
{
    LayoutRun run(source, kind);
    try {
        // Returns the message only after run() has committed.
        return run.run();
    } catch (const ReportedFailure&) {
        // Already logged and worded for the user, so it leaves unchanged.
        throw;
    } catch (const DatabaseException& error) {
        im::logError(layoutImportLogSource(kind) + " Layout import failed : " + error.Message);
        // Catches what no guarded call wrapped, such as an error from the rehearsal or the commit,
        // and gives it the same opening text as the other failures while keeping its number.
        throw DatabaseException(arbStrings::Import_Failed() + im::nl2() + error.Message, error.ErrorNumber);
    }
}

} // namespace imDB
