#include "database_test.h"

#include "core/app/app.h"
#include "core/db/layout/layout_store.h"
#include "core/db/schema/schema.h"
#include "core/db/schema/schema_check.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/counters.h"
#include "core/db/session/memory_tables.h"
#include "core/log/log.h"
#include "core/log/log_entry.h"
#include "core/settings/global_preferences.h"
#include "platform/base/language_order.h"
#include "platform/sql/sqlite_engine.h"
#include "support/failing_statement.h"

#include <QCryptographicHash>

#include <map>
#include <ranges>

using namespace testing;

namespace {

class Schema : public OnBothEngines {};
RUN_ON_BOTH_ENGINES(Schema);

TEST_P(Schema, ANewDatabaseHasEverythingOfTheDefaultLayout)
{
    const auto defaults = openFile(imDB::imGetScreenFields_RSD());
    for (const QString table : {"screen_fields", "scripts", "scriptmenu", "listcolumns", "customproperties"}) {
        EXPECT_GT(count("im_" + table), 0) << table.toStdString();
        EXPECT_EQ(count("im_" + table), defaults->SelectValue("SELECT COUNT(*) FROM " + table).IntegerValue());
    }
    EXPECT_EQ(imDB::imTempTables->SelectValue("SELECT COUNT(*) FROM screen_fields").IntegerValue(),
              count("im_screen_fields"));
    EXPECT_THAT(rows("SELECT DISTINCT DB_GUID FROM im_listcolumns"), ElementsAre(imDB::imGlobalPrefs->DB_GUID));
    EXPECT_EQ(count("sqlite_master WHERE type = 'table' AND name LIKE 'im_link%'"), 21);
    // Beside the standard triggers, the two of each table in the language's order that mark rows waiting for keys, and
    // the two of each module that name what another program inserts or renames; in a plain file, the three of each
    // module that keep its search index.
    EXPECT_EQ(count("sqlite_master WHERE type = 'trigger'"), 77 + 4 + 12 + (options.key.isEmpty() ? 18 : 0));
    EXPECT_THAT(columnsOf("im_link_adr_evt"), IsSupersetOf({"id", "id_adr", "id_evt", "LastEditedBy"}));
    EXPECT_TRUE(imDB::IsNewDataBase);
    EXPECT_EQ(databaseFile().readAll().startsWith("SQLite format 3"), options.key.isEmpty());
}

TEST_P(Schema, CheckingACompleteDatabaseWritesNothing)
{
    execute("DELETE FROM im_scripts");
    execute("PRAGMA query_only=ON");

    EXPECT_TRUE(imDB::Initialize_TempTables());
    EXPECT_TRUE(imDB::CreateDBObjectsIfNotExisting());

    EXPECT_FALSE(imDB::IsNewDataBase);
    EXPECT_THAT(backups(), IsEmpty());
}

TEST_P(Schema, TriggersStampRowsAndCleanUpAfterThem)
{
    execute("INSERT INTO im_addresses (id) VALUES (1), (2)");
    execute("INSERT INTO im_keyword_adr (id) VALUES (7), (8)");
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 7), (2, 7), (2, 8)");
    EXPECT_EQ(count("im_addresses WHERE DateCreated IS NOT NULL AND LastEditedBy = 'system'"), 2);
    execute("UPDATE im_addresses SET DateCreated = '2001-01-01', DateUpdated = '2001-01-01'");
    EXPECT_EQ(count("im_addresses WHERE DateCreated = '2001-01-01' AND DateUpdated > '2002-01-01'"), 2);

    execute("DELETE FROM im_addresses WHERE id = 1");
    execute("DELETE FROM im_keyword_adr WHERE id = 8");
    EXPECT_THAT(rows("SELECT adr_id, key_id FROM im_key_adr"), ElementsAre("2|7"));

    execute("INSERT INTO im_files (FileName, GUID) VALUES ('a', NULL), ('b', 'given')");
    const QStringList guids = rows("SELECT GUID FROM im_files ORDER BY FileName");
    EXPECT_THAT(guids[0].toStdString(), MatchesRegex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-.{12}"));
    EXPECT_EQ(guids[1], "given");
}

TEST_P(Schema, DefaultsAreSingleLiterals)
{
    addField("info", "Quote", "text", "DefaultValue = 'O''Neil'");
    addField("info", "Seats", "integer", "DefaultValue = '-20'");
    addField("info", "Attack", "integer", "DefaultValue = '1, Extra text'");
    addField("info", "Flag", "boolean", "DefaultValue = 'True'");
    addField("info", "Rate", "double", "DefaultValue = '2'");
    addField("info", "Order", "text", "DefaultValue = 'a', ControlType = 'listbox'");
    applyLayout();

    execute("INSERT INTO im_infos DEFAULT VALUES");
    EXPECT_THAT(rows("SELECT Quote, Seats, Attack, Flag, Rate, `Order` FROM im_infos"),
                ElementsAre("O'Neil|-20|1, Extra text|1||"));
}

TEST_P(Schema, AnOlderDatabaseGetsWhatItLacks)
{
    execute("DROP TABLE im_files");
    execute("DROP TABLE im_scripts");
    execute("CREATE TABLE im_scripts (id integer PRIMARY KEY, GUID text, windowname text)");
    execute("DROP INDEX im_idx_KEYADRLANG");
    execute("DROP INDEX im_idx_key_adr_key_id_adr_id");
    addField("event", "Level", "integer", "ControlType = 'combobox', DBTableName = 'levels'");
    execute("INSERT INTO im_scripts (GUID) VALUES ('mine')");
    applyLayout();

    EXPECT_THAT(columnsOf("im_scripts"), ElementsAre("id", "GUID", "windowname", "ControlName", "ScriptName"));
    EXPECT_THAT(rows("SELECT GUID FROM im_scripts"), ElementsAre("mine"));
    EXPECT_THAT(columnsOf("im_levels"), Contains("Code"));
    EXPECT_EQ(count("sqlite_master WHERE name IN ('im_trg_files_insert', 'im_idx_KEYADRLANG', "
                    "'im_idx_key_adr_key_id_adr_id')"),
              3);
}

TEST_P(Schema, ALayoutFromBeforeTheTranslationsGetsTheirColumn)
{
    QStringList columns = columnsOf("im_screen_fields");
    columns.removeAll("JSON");
    execute("ALTER TABLE im_screen_fields RENAME TO current");
    execute("CREATE TABLE im_screen_fields AS SELECT " + columns.join(u',') + " FROM current");

    ASSERT_TRUE(reopen());
    EXPECT_EQ(count("im_screen_fields WHERE JSON IS NULL"), count("current"));
}

TEST_P(Schema, TwoPrefixesShareAFileWithoutMeeting)
{
    execute("INSERT INTO im_addresses (LastName) VALUES ('Meier')");
    options.prefix = "club_";
    answer("Create tables");
    ASSERT_TRUE(reopen());

    EXPECT_THAT(messages(), ElementsAre(HasSubstr("'club_'")));
    EXPECT_EQ(count("club_addresses"), 0);
    EXPECT_EQ(count("club_scripts"), count("im_scripts"));
    EXPECT_EQ(count("im_addresses"), 1);
    EXPECT_EQ(count("sqlite_master WHERE type = 'trigger'"), 2 * (77 + 4 + 12 + (options.key.isEmpty() ? 18 : 0)));
}

TEST_P(Schema, EachTriggerAndIndexItMakesIsLoggedWithItsStatement)
{
    restartLog();
    imDB::SetPrefix("new_");
    ASSERT_TRUE(imDB::Initialize_TempTables());
    ASSERT_TRUE(imDB::imDatabase->imCreateTables());
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "made" : "made already");
        ASSERT_TRUE(imDB::imDatabase->imCreateTriggers());
        ASSERT_TRUE(imDB::imDatabase->imCreateIndexes(false));
        // The layout's own trigger too, once.
        ASSERT_GE(imDB::imDatabase->imCreateScreenFieldsTable_AndGetNumRecs(), 0);
        EXPECT_EQ(logged("[imDB_SQLITE.DoCreateTrigger] CREATE TRIGGER IF NOT EXISTS new_trg_").size(), 77);
        EXPECT_EQ(logged("[imDB_SQLITE.DoCreateTrigger] CREATE TRIGGER IF NOT EXISTS new_trg_screenfields_delete "
                         "AFTER DELETE ON new_screen_fields")
                      .size(),
                  1);
        const qint64 indexes = count("sqlite_master WHERE type = 'index' AND name LIKE 'new_%' AND sql IS NOT NULL");
        EXPECT_GT(indexes, 30);
        EXPECT_EQ(logged("[imDB_SQLITE.DoCreateIndex] CREATE").size(), indexes);
    }
}

// The lists' first rows come from an index in the order of the user's language; one that was made in another order is
// made anew, and the list's statement walks it.
TEST_P(Schema, TheIndexesInTheLanguagesOrderAreMadeAnewForAnotherOrder)
{
    const auto ordered = [&] {
        return rows("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'im_idx_%_in_order_%'");
    };
    const QStringList made = ordered();
    ASSERT_EQ(made.size(), 2);
    execute("DROP INDEX " + made[0]);
    execute("CREATE INDEX im_idx_addresses_in_order_00000000 ON im_addresses (LastName COLLATE LANGUAGE)");
    ASSERT_TRUE(imDB::imDatabase->imCreateIndexes(false));
    EXPECT_THAT(ordered(), UnorderedElementsAreArray(made));

    const QString plan =
        rows("EXPLAIN QUERY PLAN SELECT id FROM im_addresses WHERE " + QString(imDB::Schema::kInOrderCondition) +
             imDB::imDatabase->AddressOrder() + " LIMIT 200")
            .join(u' ');
    EXPECT_THAT(plan.toStdString(), HasSubstr(made.filter("addresses").value(0).toStdString()));
    EXPECT_THAT(plan.toStdString(), Not(HasSubstr("TEMP B-TREE")));
}

// The file as a program reads it that has neither our collations nor our functions, on the same engine: one statement
// a result, or the engine's message.
class WithoutOurCollations {
public:
    explicit WithoutOurCollations(const QString& key)
        : m_engine(key.isEmpty() ? sql::Engine::plain() : sql::Engine::cipher())
    {
        m_engine.open_v2(imDB::imDBProps->imDBFile.NativePath().toUtf8(), &m_handle, SQLITE_OPEN_READONLY, nullptr);
        if (!key.isEmpty())
            m_engine.key(m_handle, key.toUtf8().constData(), int(key.toUtf8().size()));
    }
    ~WithoutOurCollations() { m_engine.close_v2(m_handle); }
    WithoutOurCollations(const WithoutOurCollations&) = delete;
    WithoutOurCollations& operator=(const WithoutOurCollations&) = delete;

    QString answer(const QString& query) const
    {
        sqlite3_stmt* statement = nullptr;
        if (m_engine.prepare_v2(m_handle, query.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            return QString::fromUtf8(m_engine.errmsg(m_handle));
        QStringList values;
        int step = SQLITE_ROW;
        while ((step = m_engine.step(statement)) == SQLITE_ROW)
            values << QString::fromUtf8(
                reinterpret_cast<const char*>(m_engine.value_text(m_engine.column_value(statement, 0))));
        m_engine.finalize(statement);
        return step == SQLITE_DONE ? values.join(u',') : QString::fromUtf8(m_engine.errmsg(m_handle));
    }

private:
    const sql::Engine& m_engine;
    sqlite3* m_handle = nullptr;
};

// A program without our collations counts every table of the file in one statement and reads the tables in its own
// orders, beside the indexes in the order of the user's language and of the kept sorts, which the engine would walk
// for the count or for such an order where they held their rows without a condition; the lists' statements still walk
// them.
TEST_P(Schema, AProgramWithoutOurCollationsCountsAndReadsEveryTable)
{
    const imDB::Schema schema(imDB::connection(), imDB::prefix());
    execute("INSERT INTO im_addresses (LastName, FirstName, City) VALUES ('Öztürk', 'Ada', 'Bern'), ('Aebi', 'Jo', "
            "'Aarau')");
    execute("INSERT INTO im_events (Title) VALUES ('Zeichnen'), ('Ölmalerei')");
    // As a long list's kept sorts leave them: by a text in the language's order, and by a column's case-folded text.
    const QString byCity = "City COLLATE " + imDB::connection().LanguageCollation();
    const QString byTitle = "list_text(\"Title\") COLLATE " + imDB::connection().ListCollation();
    for (const QString& statement :
         schema.keptIndexChanges("addresses", byCity, true) + schema.keptIndexChanges("events", byTitle, true))
        execute(statement);
    ASSERT_EQ(count("sqlite_master WHERE name LIKE 'im_idx_%_kept_%'"), 2);
    ASSERT_EQ(count("sqlite_master WHERE name LIKE 'im_idx_%_in_order_%'"), 2);

    const WithoutOurCollations other(options.key);
    for (const QString table : {"addresses", "events", "infos", "items", "finances", "locations", "key_adr",
                                "link_adr_evt", "keyword_adr", "scripts"}) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(other.answer("SELECT count(*) FROM im_" + table), QString::number(count("im_" + table)));
    }
    const std::vector<std::pair<QString, QString>> reads = {
        {"SELECT LastName FROM im_addresses ORDER BY LastName, FirstName LIMIT 1", "Aebi"},
        {"SELECT count(LastName) FROM im_addresses", "2"},
        {"SELECT City FROM im_addresses ORDER BY City DESC LIMIT 1", "Bern"},
        {"SELECT Title FROM im_events ORDER BY Title", "Zeichnen,Ölmalerei"},
        {"SELECT count(*) FROM im_events WHERE Title LIKE 'Z%'", "1"},
    };
    for (const auto& [query, answer] : reads)
        EXPECT_EQ(other.answer(query), answer) << query.toStdString();

    const QString condition = QString(" WHERE ") + imDB::Schema::kInOrderCondition;
    std::vector<std::pair<QString, QString>> walks = {
        {"SELECT id FROM im_addresses" + condition + imDB::imDatabase->AddressOrder() + ", id LIMIT 200",
         "im_idx_addresses_in_order_"},
        {"SELECT id FROM im_events" + condition + " ORDER BY " + imDB::imDatabase->OrderedTexts("events", {"Title"}) +
             " DESC, id DESC LIMIT 200",
         "im_idx_events_in_order_"},
        {"SELECT id FROM im_addresses" + condition + " AND (LastName LIKE '%tü%') ORDER BY " +
             schema.keyedKeptOrder("addresses", byCity) + " LIMIT 200",
         "im_idx_addresses_kept_"},
    };
    walks.push_back({"SELECT id FROM im_events" + condition + " ORDER BY " + schema.keyedKeptOrder("events", byTitle) +
                         ", id LIMIT 200",
                     "im_idx_events_kept_"});
    for (const auto& [query, index] : walks) {
        const std::string plan = rows("EXPLAIN QUERY PLAN " + query).join(' ').toStdString();
        EXPECT_THAT(plan, HasSubstr(index.toStdString())) << query.toStdString();
        EXPECT_THAT(plan, Not(HasSubstr("TEMP B-TREE"))) << query.toStdString();
    }
}

// A file whose indexes in the language's order hold their rows without a condition, as the program made them before,
// has them made anew at the opening in the form of now, which another program can count beside.
TEST_P(Schema, TheIndexesInTheLanguagesOrderOfTheFormerFormAreMadeAnew)
{
    const QStringList made =
        rows("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'im_idx_%_in_order_%' ORDER BY name");
    ASSERT_EQ(made.size(), 2);
    const QString collation = imDB::connection().LanguageCollation();
    const QString formerMark = QString::fromLatin1(
        QCryptographicHash::hash(text::LanguageOrder::user().identity().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(8));
    for (const QString& index : made)
        execute("DROP INDEX " + index);
    execute("CREATE INDEX im_idx_addresses_in_order_" + formerMark + " ON im_addresses (LastName COLLATE " + collation +
            ", FirstName COLLATE " + collation + ")");
    execute("CREATE INDEX im_idx_events_in_order_" + formerMark + " ON im_events (Title COLLATE " + collation + ")");
    ASSERT_NE(WithoutOurCollations(options.key).answer("SELECT count(*) FROM im_events"), "0");

    ASSERT_TRUE(imDB::imDatabase->imCreateIndexes(false));
    EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'im_idx_%_in_order_%' ORDER BY "
                   "name"),
              made);
    EXPECT_EQ(WithoutOurCollations(options.key).answer("SELECT count(*) FROM im_events"), "0");
}

// The index of a long list's kept sort is named by a mark of its term and of the rules of the term's functions: one
// whose mark is not that of its term under the rules of now, as another locale or version would have made it, is
// dropped at the opening; the others stay.
TEST_P(Schema, AKeptSortsIndexOfOtherRulesIsDroppedAtTheOpening)
{
    const imDB::Schema schema(imDB::connection(), imDB::prefix());
    const QString byFee = "list_number(\"Fee\", '-#,###,###0.00')";
    const QString byCity = "list_text(\"City\") COLLATE " + imDB::connection().ListCollation();
    const QString current = schema.keptIndexName("events", byFee);
    execute("CREATE INDEX " + current + " ON im_events (" + byFee + ")");
    execute("CREATE INDEX im_idx_events_kept_00000000 ON im_events (" + byFee + ")");
    execute("CREATE INDEX " + schema.keptIndexName("addresses", byCity).replace("addresses", "events") +
            " ON im_events (list_text(\"Title\") COLLATE " + imDB::connection().ListCollation() + ")");
    execute("CREATE INDEX " + schema.keptIndexName("addresses", byCity) + " ON im_addresses (" + byCity + ")");
    ASSERT_TRUE(imDB::imDatabase->imCreateIndexes(false));
    EXPECT_THAT(rows("SELECT name FROM sqlite_master WHERE name LIKE 'im_idx_%_kept_%' ORDER BY name"),
                ElementsAre(schema.keptIndexName("addresses", byCity), current));
}

TEST_P(Schema, ACreationThatFailsIsTakenUpFromTheStart)
{
    imDB::SetPrefix("new_");
    {
        const FailingStatement failure(imDB::connection(), 5, "INSERT INTO `new_screen_fields`");
        EXPECT_FALSE(imDB::Initialize_TempTables());
    }
    EXPECT_EQ(count("new_screen_fields"), 0);
    ASSERT_TRUE(imDB::Initialize_TempTables());
    {
        const FailingStatement failure(imDB::connection(), 2, "INSERT INTO `new_scripts`");
        EXPECT_FALSE(imDB::CreateDBObjectsIfNotExisting());
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("disk I/O error"), HasSubstr("Import of scripts failed")));

    ASSERT_TRUE(imDB::CreateDBObjectsIfNotExisting());
    EXPECT_EQ(count("new_scripts"), count("im_scripts"));
}

// The layout-change test logs the latest change of the layout beside that of the tables as information, and that the
// layout has none, or that its query failed, as errors.
TEST_P(Schema, TheLayoutChangeTestLogsWhatItCompared)
{
    const imDB::Schema schema(imDB::connection(), "im_");
    const QString built = rows("SELECT MAX(LastUpdated) FROM im_db_fields").value(0);
    const QString builtAddress = rows("SELECT MAX(LastUpdated) FROM im_db_fields WHERE Modul = 'address'").value(0);
    ASSERT_THAT(built.toStdString(), MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
    const QString later = "2999-01-02 03:04:05";
    const QString source = "[imDB.DBSchemaHasChangedRows] ";
    const auto compared = [&](const QString& modul, const QString& layout, const QString& tables) {
        return "Info|" + source + "Modul=" + modul + ", ScreenFields latest update=" + layout +
               ", db_fields latest update=" + tables;
    };
    struct Case {
        const char* name;
        QString edit; // of the stored layout, before the test; the edits add up
        std::optional<QString> modul;
        int changed;
        QString logged;
    };
    const Case cases[] = {
        {"unchanged", {}, std::nullopt, 0, compared("None", built, built)},
        {"one module unchanged", {}, "address", 0, compared("address", builtAddress, builtAddress)},
        {"one field edited later",
         "SET LastUpdated = '" + later + "' WHERE GUID = (SELECT MIN(GUID) FROM im_db_fields WHERE Modul = 'address')",
         "address", 1, compared("address", later, builtAddress)},
        {"another module unchanged",
         {},
         "event",
         0,
         compared("event", rows("SELECT MAX(LastUpdated) FROM im_db_fields WHERE Modul = 'event'").value(0),
                  rows("SELECT MAX(LastUpdated) FROM im_db_fields WHERE Modul = 'event'").value(0))},
        {"no latest change", "SET LastUpdated = NULL", std::nullopt, 1,
         "Fehler|" + source + "Missing screen_fields.LastUpdated"},
    };

    // The log is restarted in this test's home, where it is read back.
    imLog::Finish();
    imLog::Start();
    const auto logged = [&source] {
        imLog::Flush();
        std::map<qint64, QString> lines; // by their place in this run
        for (const FolderItem& file : imLog::Files()) {
            for (const QString& line : file.readText().split('\n', Qt::SkipEmptyParts)) {
                const imLogEntry entry = imLogEntry::FromJSON(line);
                if (entry.SessionID == imLog::SessionID() && entry.Message.startsWith(source))
                    lines[entry.Sequence] = entry.Level + '|' + entry.Message;
            }
        }
        QStringList inOrder;
        for (const auto& line : lines | std::views::values)
            inOrder << line;
        return inOrder;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.edit.isEmpty())
            execute("UPDATE im_screen_fields " + c.edit);
        const qsizetype before = logged().size();
        EXPECT_EQ(schema.layoutHasChanged(c.modul), c.changed);
        EXPECT_THAT(logged().mid(before), ElementsAre(c.logged));
    }

    // A failed query answers -1, and its message, with the query, is logged (its values masked) and kept for the
    // caller.
    const qsizetype before = logged().size();
    {
        const FailingStatement failure(imDB::connection(), 1, "im_db_fields");
        EXPECT_EQ(schema.layoutHasChanged("address"), -1);
        EXPECT_TRUE(failure.happened());
    }
    const std::string message = "ERROR occured during startup database tests!\r\rdisk I/O error\nSELECT EXISTS";
    EXPECT_THAT(imDB::imLastErrorMessage.toStdString(),
                StartsWith(message + " (SELECT 1 FROM (SELECT * FROM `im_db_fields` WHERE Modul = 'address'"));
    const QStringList failed = logged().mid(before);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_THAT(failed[0].toStdString(), StartsWith("Fehler|" + source.toStdString() + message));
}

// Each failure of the checks and tables of a login says what failed, in the log and, where there is one, in a message.
TEST_P(Schema, TheChecksOfALoginSayWhatFailed)
{
    const QString check = "[imDB.CreateDBObjectsIfNotExisting] ";
    const QString menus = "[imDB.imCreateTemporaryContextMenuTableRows] ";
    const FolderItem defaultsCopy =
        SpecialFolder::ApplicationData().Child(App().kAppName).Child("screenfields_defaults.rsd");
    struct Case {
        const char* name;
        std::function<bool()> run; // makes the failure and runs what meets it
        bool succeeds;
        QString logged;  // the start of the one log entry of the case
        QString message; // part of the last message shown, or empty for none
    };
    const Case cases[] = {
        {"the memory tables are made",
         [] { return imDB::Initialize_TempTables(); },
         true,
         "[imDB.CreateTempDB] imDB.CreateTempDB : calling imDatabase.imCreateScreenFieldsTable_AndGetNumRecs",
         {}},
        {"a column of the scripts cannot be added",
         [] {
             execute("DROP TABLE im_scripts");
             execute("CREATE TABLE im_scripts (id integer PRIMARY KEY, GUID text, WindowName text)");
             const FailingStatement failure(imDB::connection(), 1, "ADD COLUMN ScriptName");
             const bool checked = imDB::CreateDBObjectsIfNotExisting();
             EXPECT_THAT(columnsOf("im_scripts"), ElementsAre("id", "GUID", "WindowName", "ControlName"));
             return checked;
         },
         false,
         "[imDB.imAlterChangedSystemTablesRows] ERROR : disk I/O error, SQL : ALTER TABLE im_scripts ADD COLUMN "
         "ScriptName Text;",
         "ERROR Cannot alter scripts table"},
        {"the layout cannot be compared with the tables",
         [] {
             const FailingStatement failure(imDB::connection(), 1, "SELECT EXISTS (SELECT 1 FROM (SELECT * FROM");
             return imDB::CreateDBObjectsIfNotExisting();
         },
         false, check + "ERROR : ERROR occured during startup database tests!",
         "ERROR in imDB.CreateDBObjectsIfNotExisting"},
        {"the default layout file cannot be had",
         [&] {
             defaultsCopy.Remove();
             defaultsCopy.CreateFolder();
             const bool checked = imDB::CreateDBObjectsIfNotExisting();
             defaultsCopy.Remove();
             return checked;
         },
         false, check + "Scripts not imported : File is NIL : screenfields.rsd",
         "Could not connect to defaults database"},
        {"the list columns are made twice",
         [] { return imDB::imCreateTemporaryListcolumnsTables() && imDB::imCreateTemporaryListcolumnsTables(); }, false,
         "[imDB.imCreateTemporaryListcolumnsTables] ERROR : table listcolumns already exists, SQL: CREATE TABLE "
         "listcolumns (id INTEGER, ListBoxName text",
         "table listcolumns already exists"},
        {"the copy of the script menus cannot be emptied",
         [] {
             imDB::imCreateTemporaryContextMenuTable();
             const FailingStatement failure(*imDB::imTempTables, 1, "DELETE FROM scriptmenu");
             return imDB::imCreateTemporaryContextMenuTable();
         },
         false,
         menus + "Clearing of temporary table scriptmenu failed : disk I/O error, DELETE FROM scriptmenu",
         {}},
        {"a script menu cannot be copied",
         [] {
             const FailingStatement failure(*imDB::imTempTables, 2, "INSERT INTO");
             return imDB::imCreateTemporaryContextMenuTable();
         },
         false, menus + "ERROR : Insert to IN-Memory table scriptmenu failed! disk I/O error",
         "ERROR : Insert to IN-Memory table scriptmenu failed!"},
        {"an invoice number cannot be committed",
         [] {
             const FailingStatement failure(imDB::connection(), 1, "COMMIT");
             return !imDB::imGetInvoiceNumber().isEmpty();
         },
         false,
         "[imDB.imNextCounterRows] imDatabase.ErrorMessage: disk I/O error, SQL : INSERT INTO im_invoicecounter",
         {}},
    };

    restartLog();
    const qint64 storedMenus = count("im_scriptmenu");
    ASSERT_GT(storedMenus, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = logged(c.logged).size();
        messages();
        EXPECT_EQ(c.run(), c.succeeds);
        const QStringList entries = logged(c.logged).mid(before);
        ASSERT_EQ(entries.size(), 1);
        EXPECT_TRUE(entries[0].startsWith(c.logged)) << entries[0].toStdString();
        if (c.message.isEmpty())
            EXPECT_THAT(messages(), IsEmpty());
        else
            EXPECT_THAT(messages(), AllOf(Not(IsEmpty()), Contains(HasSubstr(c.message.toStdString()))));
    }

    // A copy that failed half-way leaves the one before; the memory database has a table of folders for each module.
    EXPECT_EQ(imDB::imTempTables->SelectValue("SELECT COUNT(*) FROM scriptmenu").IntegerValue(), storedMenus);
    for (const QString code : {"adr", "evt", "inf", "itm", "fin", "loc"}) {
        EXPECT_EQ(imDB::imTempTables->SelectValue("SELECT COUNT(*) FROM keyword_" + code).IntegerValue(), 0);
    }
}

// Without the number of the layout's fields there is no session: the user is told why, and the program ends.
TEST_P(Schema, ALayoutThatCannotBeCountedEndsTheProgram)
{
    restartLog();
    messages();
    {
        const FailingStatement failure(imDB::connection(), 1, "SELECT COUNT(*) FROM `im_screen_fields`");
        EXPECT_FALSE(imDB::Initialize_TempTables());
        EXPECT_TRUE(failure.happened());
    }
    EXPECT_THAT(messages(),
                ElementsAre("Couldn't retrieve number of records in table screen_fields: disk I/O error",
                            "Table screen_fields is not existing!\nYou must login with administrator privileges to "
                            "have it created."));
    EXPECT_TRUE(App().imQuitHasBeenCalled);
    EXPECT_THAT(logged("disk I/O error"), ElementsAre("disk I/O error"));
}

// What cannot be made is logged with the kind of table, or the lookup of triggers or indexes, and its statement.
TEST_P(Schema, WhatCannotBeMadeIsLoggedByItsKind)
{
    const QString source = "[imDB_SQLITE.";
    const std::array<QString, 3> cases[] = {
        // the statement that fails, the operation, the start of its log entry
        {"`new_link_adr_evt`", "imCreateTables", "imCreateTables] Create link table failed : disk I/O error, CREATE"},
        {"`new_keyword_inf`", "imCreateTables",
         "imCreateTables] Create table keyword_inf failed : disk I/O error, CREATE"},
        {"`new_key_inf`", "imCreateTables", "imCreateTables] Create table failed : disk I/O error, CREATE"},
        {"type = 'trigger'", "imCreateTriggers",
         "imCreateTriggers] imCreateTriggers : Error retrieving list of triggers : disk I/O error, SELECT"},
        {"SELECT DISTINCT DBTableName", "imCreateTables",
         "DoCreateComboBoxTables] Error creating ComboBox foreign key code tables! disk I/O error : SELECT"},
        {"WHERE type = ?", "imCreateIndexes",
         "DoCreateIndex] DoCreateIndex : Error retrieving list of indexes : disk I/O error, SELECT"},
        {"type = 'index' AND tbl_name", "imCreateIndexes",
         "DoCreateIndexOnMainTables] DoCreateIndexOnMainTables : Error retrieving list of indexes : disk I/O error, "
         "SELECT"},
        {"type = 'index' AND tbl_name", "imCreateIndexes(true)",
         "imCreateIndexes] CREATE INDEX : Error retrieving list of indexes : disk I/O error, SELECT"},
    };
    const std::map<QString, std::function<bool()>> operations = {
        {"imCreateTables", [] { return imDB::imDatabase->imCreateTables(); }},
        {"imCreateTriggers", [] { return imDB::imDatabase->imCreateTriggers(); }},
        {"imCreateIndexes", [] { return imDB::imDatabase->imCreateIndexes(false); }},
        {"imCreateIndexes(true)", [] { return imDB::imDatabase->imCreateIndexes(true); }},
    };
    restartLog();
    imDB::SetPrefix("new_");
    ASSERT_TRUE(imDB::Initialize_TempTables());
    messages();
    for (const auto& [statement, operation, entry] : cases) {
        SCOPED_TRACE(entry.toStdString());
        const QString logSource = source + entry.left(entry.indexOf(']') + 1);
        const qsizetype before = logged(logSource).size();
        {
            const FailingStatement failure(imDB::connection(), 1, statement);
            EXPECT_FALSE(operations.at(operation)());
            EXPECT_TRUE(failure.happened());
        }
        const QStringList entries = logged(logSource).mid(before);
        ASSERT_EQ(entries.size(), 1);
        EXPECT_TRUE(entries[0].startsWith(source + entry)) << entries[0].toStdString();
    }
    EXPECT_EQ(count("sqlite_master WHERE name IN ('new_addresses', 'new_link_adr_adr', 'new_scripts')"), 0)
        << "each creation is all or nothing";
    // Only an index list that cannot be read before the indexes of the modules are made anew is shown as well.
    EXPECT_THAT(messages(), ElementsAre(AllOf(StartsWith("ERROR in imDatabase\n\ndisk I/O error\n\nSELECT name"),
                                              HasSubstr("type = 'index'"))));
}

// A trigger or index whose statement fails is logged under the step that makes it, with its name, the database's
// message and the statement on lines of their own; the next run makes it.
TEST_P(Schema, AStatementThatFailsIsLoggedWithItsStep)
{
    const struct {
        QStringList missing; // what is taken away first
        QString statement;   // the one that fails
        bool (*run)();
        QString begins; // the log entry
        QString holds;
    } cases[] = {
        {{"DROP INDEX im_idx_FILESNAME"},
         "`im_idx_FILESNAME`",
         [] { return imDB::imDatabase->imCreateIndexes(false); },
         "[imDB_SQLITE.DoCreateIndex] Create Index failed: idx_FILESNAME\ndisk I/O error\n"
         "CREATE INDEX IF NOT EXISTS `im_idx_FILESNAME` ON `im_files` (`FileName`)",
         {}},
        {{"DROP INDEX im_idx_addresses_LastName"},
         "`im_idx_addresses_LastName`",
         [] { return imDB::imDatabase->imCreateIndexes(false); },
         "[imDB_SQLITE.DoCreateIndexOnMainTables] Create Index failed: idx_addresses_LastName\ndisk I/O error\n"
         "CREATE INDEX IF NOT EXISTS `im_idx_addresses_LastName` ON `im_addresses` (`LastName`)",
         {}},
        {{"DROP TRIGGER im_trg_files_insert", "DROP TRIGGER im_trg_files_update"},
         "CREATE TRIGGER",
         [] { return imDB::imDatabase->imCreateTriggers(); },
         "[imDB_SQLITE.DoCreateTrigger] Create Trigger failed: disk I/O error\n"
         "CREATE TRIGGER IF NOT EXISTS im_trg_files_insert AFTER INSERT ON im_files FOR EACH ROW BEGIN ",
         {}},
    };
    restartLog();
    messages();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.begins.toStdString());
        for (const QString& statement : c.missing)
            execute(statement);
        const qsizetype before = logged("[imDB_SQLITE.").size();
        {
            const FailingStatement failure(imDB::connection(), 1, c.statement);
            EXPECT_FALSE(c.run());
            EXPECT_TRUE(failure.happened());
        }
        const QStringList entries = logged("[imDB_SQLITE.").mid(before);
        ASSERT_EQ(entries.size(), 1);
        EXPECT_THAT(entries[0].toStdString(),
                    AllOf(StartsWith(c.begins.toStdString()), HasSubstr(c.holds.toStdString())));
        // The log masks the literals of a statement; what the caller is given keeps them.
        EXPECT_TRUE(imDB::imDatabase->imLastMessage().startsWith(c.begins.mid(c.begins.indexOf("] ") + 2)));
        EXPECT_TRUE(c.run()) << imDB::imDatabase->imLastMessage().toStdString();
    }
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(count("sqlite_master WHERE name IN ('im_idx_FILESNAME', 'im_idx_addresses_LastName', "
                    "'im_trg_files_insert', 'im_trg_files_update')"),
              4);
}

// Making the indexes of the modules anew drops theirs first: an index that cannot be dropped stays, the log tells of
// it, and every index is made all the same.
TEST_P(Schema, AnIndexThatCannotBeDroppedStaysAndTheIndexesAreMadeAnew)
{
    const QString indexes = "sqlite_master WHERE type = 'index' AND sql IS NOT NULL";
    const qint64 made = count(indexes);
    restartLog();
    messages();
    {
        const FailingStatement failure(imDB::connection(), 1, "DROP INDEX");
        EXPECT_TRUE(imDB::imDatabase->imCreateIndexes(true)) << imDB::imDatabase->imLastMessage().toStdString();
        EXPECT_TRUE(failure.happened());
    }
    const QStringList entries = logged("[imDB_SQLITE.imCreateIndexes] Drop Index failed: ");
    ASSERT_EQ(entries.size(), 1);
    EXPECT_THAT(entries[0].toStdString(), HasSubstr("\ndisk I/O error\nDROP INDEX `im_idx_"));
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(count(indexes), made);
}

} // namespace
