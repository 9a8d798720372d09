/*
 * Makes and alters the tables, triggers and indexes of a database that speaks SQLite's dialect.
 * Nearly every operation hands its work as a function to changeSchema, which builds a Schema on
 * the current connection, turns exceptions into the recorded error, the log entry and the text for
 * imLastMessage, and answers with true or false. Backends adapt the steps through virtual methods
 * that supply message texts, decide whether the layout's table may be changed and name the module
 * to rebuild. The statements that Schema reports back are written to the log.
 */
#include "core/app/app.h"
#include "core/db/schema/table_rebuild.h"
#include "core/db/session/session.h"
#include "core/db/sqlite/dialect_backend.h"
#include "core/log/log.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "platform/sql/transaction.h"

using imDB::Schema;

namespace {

// The translations came with a later version. The prefix is a plain name, safe unquoted.
void ensureTranslationColumn(const Schema& schema, const QString& className)
{
    // A table that has the column already is left alone, so this can run at each start and asks
    // for no permission then.
    if (schema.columnsOf("screen_fields").contains("JSON"))
        return;
    // Both failures below begin with this text, so the user reads first what could not be done and
    // then why.
    const QString refusal = imStrings::imDataBaseScreenFieldsCannotBeAltered();
    if (!imDB::imUserMeetsMinimumPermission(imPermissions::level::dbadmin))
        throw DatabaseException(refusal + im::nl2() + arbStrings::You_must_login_with_admi_2());
    const QString statement = "ALTER TABLE " + schema.fullName("screen_fields") + " ADD COLUMN JSON Text;";
    try {
        schema.database().ExecuteSQL(statement);
    } catch (const DatabaseException& error) {
        im::logError("[" + className + ".imAlterChangedScreenFieldsTable] ERROR : " + error.Message +
                     ", SQL : " + statement);
        // The new exception keeps the database's error number, which changeSchema then records.
        throw DatabaseException(refusal + " " + im::nl2() + error.Message, error.ErrorNumber);
    }
}

} // namespace

SQLiteDialectBackend::LayoutTableTexts SQLiteDialectBackend::layoutTableTexts() const
{
    return {"ERROR in " + m_className + ".imCreateScreenFieldsTable_AndGetNumRecs : ",
            arbStrings::ERROR_in_imDB_SQLITE_imC(), "Delete Trigger on table screen_fields was not created"};
}

void SQLiteDialectBackend::noteCreatedTables(const QString& operation, const QStringList& statements) const
{
    if (logsCreatedTables()) {
        for (const QString& statement : statements)
            im::logEvent("[" + m_className + "." + operation + "] Create table success : , " + statement);
    }
}

// A failure while making the code tables is logged under DoCreateComboBoxTables with its reason
// and query, whichever operation was running. Other failures are logged under the operation's
// name.
SQLiteDialectBackend::SchemaFailure SQLiteDialectBackend::layoutReadFailure(const QString& operation,
                                                                            const imDB::LayoutReadError& error) const
{
    if (error.step == imDB::LayoutReadError::Step::CodeTables) {
        return {error.Message, "[" + m_className +
                                   ".DoCreateComboBoxTables] Error creating ComboBox foreign key code "
                                   "tables! " +
                                   error.reason + " : " + error.query};
    }
    return {error.Message, "[" + m_className + "." + operation + "] " + error.Message};
}

// The constant result lets a handler log, keep the message and return in one statement.
bool SQLiteDialectBackend::failSchemaOperation(const QString& operation, const QString& message)
{
    m_lastMessage = message;
    im::logError("[" + m_className + "." + operation + "] " + message);
    return false;
}

// Runs one change and reports how it went. The message is cleared first, so imLastMessage speaks
// of the latest operation only. The two special exceptions must be caught before
// DatabaseException, which would otherwise take them as well and lose the step or query they
// carry. connection() is called inside the try, so a missing connection ends as false too.
bool SQLiteDialectBackend::changeSchema(const QString& operation, const std::function<void(Schema&)>& change)
{
    m_lastMessage.clear();
    try {
        Schema schema(connection(), imDB::prefix());
        change(schema);
        return true;
    } catch (const imDB::LayoutReadError& error) {
        recordError(error);
        const SchemaFailure failure = layoutReadFailure(operation, error);
        m_lastMessage = failure.message;
        // A backend can keep a failure out of the log by giving an empty entry; the message and
        // the error code are kept all the same.
        if (!failure.logEntry.isEmpty())
            im::logError(failure.logEntry);
        return false;
    } catch (const imDB::StepFailure& error) {
        recordError(error);
        // The log names the step that failed and not the operation around it.
        return failSchemaOperation(error.step, error.Message);
    } catch (const DatabaseException& error) {
        recordError(error);
        return failSchemaOperation(operation, error.Message);
    }
}

// Asked of the connection itself: a table that cannot be read counts as missing and leaves the error state alone.
bool SQLiteDialectBackend::imCheckTableExisting()
{
    // Without a connection the answer is false as well, since connection() throws inside the try.
    try {
        const auto columns = connection().TableColumns(imDB::prefix() + "db_fields");
        return columns && columns->RowCount() > 0;
    } catch (const DatabaseException&) {
        return false;
    }
}

bool SQLiteDialectBackend::imCreateTableDbFields()
{
    return changeSchema("imCreateTableDbFields", [this](Schema& schema) {
        noteCreatedTables("imCreateTableDbFields", schema.createFieldCatalogue());
    });
}

// Returns the number of layout records, or -1 when they could not be counted; 0 is a table that is
// there but empty. The result of the first changeSchema call is not looked at, because count
// already tells whether it got to its end.
qint64 SQLiteDialectBackend::imCreateScreenFieldsTable_AndGetNumRecs()
{
    qint64 count = -1;
    const bool changes = mayChangeLayoutTable();
    // A user who may not change the layout needs a table that exists already. If it shows no
    // columns, the result is -1 before any change is tried.
    if (!changes) {
        const auto columns = TableColumns(imDB::prefix() + "screen_fields");
        if (!columns || columns->RowCount() == 0)
            return count;
    }
    const LayoutTableTexts texts = layoutTableTexts();
    changeSchema("imCreateScreenFieldsTable_AndGetNumRecs", [&](Schema& schema) {
        if (changes) {
            // The count below tells whether the table is there after all.
            try {
                // A failure here is shown but does not end the operation, unlike one in
                // ensureTranslationColumn: that exception leaves the function before the count, so
                // -1 is returned.
                schema.createLayoutTable();
            } catch (const DatabaseException& error) {
                im::logError("[" + m_className + ".imCreateScreenFieldsTable_AndGetNumRecs] " + texts.failureLog +
                             error.Message);
                im::imMessageBox(texts.failureMessage + im::nl2() + error.Message);
            }
            ensureTranslationColumn(schema, m_className);
        }
        // Without the layout there is no session: the user is told why, and the program ends.
        try {
            count = schema.database()
                        .SelectSQL("SELECT COUNT(*) FROM " + schema.quotedName("screen_fields"))
                        ->ColumnAt(0)
                        .IntegerValue();
        } catch (const DatabaseException& error) {
            // The exception is caught here and does not reach changeSchema, so it has to be
            // recorded here. count stays -1, which also keeps the trigger from being made below.
            recordError(error);
            imLog::SystemMessage(imLog::kError, error.Message);
            im::imMessageBox(arbStrings::Couldnt_retrieve_number_2() + " " + error.Message);
            App().imQuit();
        }
    });
    // An empty statement means that no trigger was made, and nothing is logged.
    const auto createTrigger = [this](Schema& schema) {
        if (const QString made = schema.createLayoutTrigger(); !made.isEmpty())
            noteStatements({made});
    };
    // The trigger is made in a second changeSchema call, so its failure costs a warning but not
    // the count. That call clears the last message, which loses nothing: count is 0 or more only
    // if the first call went through.
    if (changes && count >= 0 && !changeSchema("DoCreateTrigger", createTrigger))
        im::imMessageBox(texts.triggerMissing + im::nl2() + arbStrings::If_you_remove_fields_fro() + " " +
                         arbStrings::then_these_will_remain_i());
    return count;
}

bool SQLiteDialectBackend::imCreateTables()
{
    return changeSchema("imCreateTables", [this](Schema& schema) {
        // This must be asked before createTables, which could itself make the tables that are
        // looked for. The flag is only ever cleared here, not set.
        if (schema.holdsRecordTables())
            imDB::IsNewDataBase = false;
        noteCreatedTables("DoCreateComboBoxTables", schema.createTables());
    });
}

// Each trigger and index that is made, and each index of a field that is dropped, is logged with its statement.
void SQLiteDialectBackend::noteStatements(const QStringList& statements) const
{
    for (const QString& statement : statements) {
        // The longer prefix is tested first, because a trigger's statement also starts with
        // "CREATE". What starts with neither, such as a DROP INDEX, is logged under
        // imCreateIndexes.
        const char* operation = statement.startsWith(u"CREATE TRIGGER") ? "DoCreateTrigger"
                                : statement.startsWith(u"CREATE")       ? "DoCreateIndex"
                                                                        : "imCreateIndexes";
        im::logEvent("[" + m_className + "." + operation + "] " + statement);
    }
}

bool SQLiteDialectBackend::imCreateTriggers()
{
    return changeSchema("imCreateTriggers", [this](Schema& schema) { noteStatements(schema.createTriggers()); });
}

// With `recreate`, the modules' indexes are dropped and made again in one transaction; without it,
// createIndexes runs alone.
bool SQLiteDialectBackend::imCreateIndexes(bool recreate)
{
    return changeSchema("imCreateIndexes", [this, recreate](Schema& schema) {
        if (!recreate)
            return noteStatements(schema.createIndexes());
        Transaction transaction(schema.database());
        std::vector<imDB::StepFailure> undropped;
        try {
            // Indexes that could not be dropped come back as a list and do not stop the work. An
            // exception means the whole attempt is given up: it is shown, then thrown on so that
            // changeSchema records it and returns false, and the commit is not reached.
            undropped = schema.dropModuleIndexes();
        } catch (const imDB::StepFailure& error) {
            // Only a list of indexes that cannot be read is shown.
            im::imMessageBox("ERROR in imDatabase" + im::nl2() + error.reason + im::nl2() + error.query);
            throw;
        }
        // An index that cannot be dropped stays as it is, and the indexes are made all the same; the log tells of it.
        for (const imDB::StepFailure& failure : undropped)
            im::logError("[" + m_className + "." + failure.step + "] " + failure.Message);
        const QStringList made = schema.createIndexes();
        // The commit comes before the logging, so the log names only indexes that were really
        // kept.
        transaction.commit();
        noteStatements(made);
    });
}

bool SQLiteDialectBackend::imAlterTables()
{
    return changeSchema("imAlterTables", [this](Schema& schema) {
        imDB::TableRebuild(schema, m_className + ".imAlterTables").run(rebuildOnlyModule());
    });
}

// The name is read when imAlterTables runs, so an import that wants one module rebuilt must have
// set it by then.
QString SQLiteDialectBackend::rebuildOnlyModule() const
{
    return App().import_modul_name;
}
