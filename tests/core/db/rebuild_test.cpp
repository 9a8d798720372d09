/*
 * Exercises what happens to records, columns, indexes, triggers and backups when fields of the
 * layout are added, changed or removed. A test edits the layout in memory, saves it with
 * imCopyScreenFieldFromMemoryToDB(), which may refuse it, and lets imAlterTables() or the login's
 * CreateDBObjectsIfNotExisting() bring the tables into line; applyLayout() stands for the whole
 * way. Tests that must step in between saving and rebuilding, to make a statement fail or take the
 * backup folder away, call the parts themselves. The outcome is read back by SQL from the tables,
 * from sqlite_master and from the catalogue im_db_fields, which records the columns as last built.
 */
#include "database_test.h"

#include "core/app/app.h"
#include "core/db/layout/layout_store.h"
#include "core/db/schema/schema.h"
#include "core/db/schema/schema_check.h"
#include "core/db/session/session.h"
#include "platform/base/guard.h"
#include "platform/base/thread.h"
#include "platform/sql/quoting.h"
#include "platform/ui/app/application.h"
#include "support/failing_statement.h"

#include <QTimer>

#include <csignal>
#include <sys/resource.h>

using namespace testing;

namespace {

// Both helpers read the database at the moment of the call, so a list fetched before a rebuild
// says nothing about the tables after it and has to be fetched again.
class Rebuild : public OnSmallLayout {
protected:
    // The columns of events that keep the values of a field of that name that left the layout.
    static QStringList archivesOf(const QString& field)
    {
        // The anchors make the whole name count: for Topic, kp_archive_1_Topic and
        // kp_archive_1_Topic_2 match, kp_archive_1_Topics does not. The field's name goes into the
        // pattern as it is, so it must not hold characters that mean something in a regular
        // expression.
        const QRegularExpression archive("^kp_archive_[0-9]+_" + field + "(_[0-9]+)?$");
        QStringList found;
        for (const QString& column : columnsOf("im_events"))
            if (archive.match(column).hasMatch())
                found << column;
        return found;
    }

    static QStringList indexesOfAddresses()
    {
        // An entry reads name|1 for a unique index and name|0 for another. Indexes that SQLite
        // makes itself for a constraint have no sql and are left out. The order by name lets the
        // tests compare the whole list.
        return rows("SELECT name, sql LIKE 'CREATE UNIQUE%' FROM sqlite_master "
                    "WHERE type = 'index' AND tbl_name = 'im_addresses' AND sql IS NOT NULL ORDER BY name");
    }
};
RUN_ON_BOTH_ENGINES(Rebuild);

// A field that leaves the layout keeps its column and every value in it, archived as on a server, through this and
// every later rebuild.
TEST_P(Rebuild, KeepsEveryRowAndValueWhileColumnsComeGoAndSwapNames)
{
    // Values that a rebuild would not produce by itself: if it stamped the copied records anew,
    // the comparison after it would show the difference.
    execute("UPDATE im_addresses SET DateCreated = '2001-02-03 04:05:06', LastEditedBy = 'eva'");
    const QStringList before = rows("SELECT id, Name, Town, DateCreated, DateUpdated, LastEditedBy FROM im_addresses");
    const QStringList topics = rows("SELECT id, Topic FROM im_events ORDER BY id");
    ASSERT_FALSE(topics.isEmpty());
    const size_t backupsBefore = backups().size();

    // The two fields trade columns in one rebuild, so neither column can be filled in place
    // without losing the other's values. After the first edit both fields name Town, which does no
    // harm because the layout is judged when it is saved.
    editField("Name", "DBFieldName = 'Town'");
    editField("Town", "DBFieldName = 'Name'");
    addField("address", "Seats", "integer", "DefaultValue = '20', IsNotNull = 1");
    removeField("Topic");
    addField("event", "Room");
    applyLayout();

    // Town and Name are read in the opposite order to before: what lay in the column Name must now
    // lie in Town and the other way round, beside unchanged ids and dates.
    EXPECT_EQ(rows("SELECT id, Town, Name, DateCreated, DateUpdated, LastEditedBy FROM im_addresses"), before);
    // The new required column has nothing to copy from, so its default of 20 must reach all 200
    // existing records.
    EXPECT_EQ(count("im_addresses WHERE Seats = 20"), 200);
    EXPECT_THAT(columnsOf("im_events"), IsSupersetOf({"id", "Room", "DateUpdated", "DateCreated", "LastEditedBy"}));
    EXPECT_THAT(columnsOf("im_events"), Not(Contains("Topic")));
    const QStringList archives = archivesOf("Topic");
    ASSERT_EQ(archives.size(), 1);
    const QString archived = archives[0];
    EXPECT_EQ(rows("SELECT id, " + archived + " FROM im_events ORDER BY id"), topics);
    EXPECT_EQ(count("sqlite_master WHERE name LIKE '%_bak_%'"), 0);
    ASSERT_EQ(backups().size(), backupsBefore + 1);
    EXPECT_THAT(backups().back().Name().toStdString(), MatchesRegex("Courses_bak_[0-9]{8}_[0-9]{6}.*\\.rsd"));
    // The backup still has the column Topic, which shows that it was taken before the tables were
    // changed, and it opens with the same key as the database.
    EXPECT_EQ(openFile(backups().back(), options.key)->SelectValue("SELECT Topic FROM im_events").StringValue(),
              "Yoga");

    ASSERT_TRUE(reopen());
    EXPECT_EQ(backups().size(), backupsBefore + 1) << "nothing is left to rebuild";

    // The next rebuild keeps the archive as it is, and a second field of the name gets an archive of its own.
    addField("event", "Topic");
    // Topic comes back here in a rebuild of its own, after the old column has been archived, so it
    // starts as a separate column and the archived values stay where they are.
    applyLayout();
    execute("UPDATE im_events SET Topic = 'Pilates'");
    removeField("Topic");
    applyLayout();
    EXPECT_EQ(rows("SELECT id, " + archived + " FROM im_events ORDER BY id"), topics);
    EXPECT_THAT(columnsOf("im_events"), AllOf(Not(Contains("Topic")), Contains("Room")));
    QStringList again = archivesOf("Topic");
    // Taking out the archive already known leaves the one made by the second removal, whose
    // generated name the test cannot tell beforehand.
    again.removeAll(archived);
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(count("im_events WHERE " + again[0] + " = 'Pilates'"), count("im_events"));
}

// The backup and the rebuild, a minute at a million records, run beside the window's events, each under its text of
// the login's progress, and a quit is refused meanwhile.
TEST_P(Rebuild, TheBackupAndTheRebuildRunBesideTheWindowsEventsUnderTheirTexts)
{
    QString shown;
    const auto progress = imDB::PreparationProgress.connect([&](const QString& text) { shown = text; });
    // The signal outlives the test while the slot writes to the local variable shown. The guard is
    // declared after that variable, so it disconnects before the variable is destroyed, also when
    // the test is left early.
    const ScopeExit disconnect([&] { imDB::PreparationProgress.disconnect(progress); });
    // The text shown at each turn of the events while a step runs beside them, once for each.
    QStringList seen;
    QTimer turns;
    // An interval of zero fires whenever the event loop comes round, so a step that blocked the
    // loop would leave no text in the list.
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        // A text counts only while later calls are held back and quitting is refused, so a step
        // without either protection is missing from the list. Comparing with the last entry folds
        // repeats: turns that show A, A, B give A, B, while a return to A would be listed again.
        if (callsLaterHeld() && DesktopApplication::RefusesQuit && (seen.isEmpty() || seen.back() != shown))
            seen << shown;
    });
    turns.start();
    addField("event", "Room");
    applyLayout();
    turns.stop();
    EXPECT_THAT(seen, ElementsAre("Creating Backup", "Altering Tables"));
    EXPECT_THAT(columnsOf("im_events"), Contains("Room"));
}

// Here the removal and the addition fall into one rebuild, and the names differ only in case,
// which SQLite ignores in column names. The new field therefore inherits Yoga and Chess instead of
// leaving them to an archive and starting with NULL.
TEST_P(Rebuild, ANewFieldTakesOverAColumnOfItsName)
{
    removeField("Topic");
    addField("event", "TOPIC");
    applyLayout();
    EXPECT_THAT(rows("SELECT TOPIC FROM im_events"), ElementsAre("Yoga", "Chess"));
}

TEST_P(Rebuild, ATextFieldCanLoseItsColumnAndGetOneAgain)
{
    // Bool3 takes the column away from a text field. The field is made required at the same time
    // without a default, which must not stop the save, since there is no column to fill.
    editField("Town", "Bool3 = 1, IsNotNull = 1");
    applyLayout();
    EXPECT_THAT(columnsOf("im_addresses"), Not(Contains("Town")));

    editField("Town", "Bool3 = 0, DBFieldName = 'Town', DBFieldType = 'text'");
    applyLayout();
    // The column starts afresh, without the values it had before it was dropped. That all 200
    // records may hold NULL also shows that the requirement set in the first edit no longer
    // applies.
    EXPECT_EQ(count("im_addresses WHERE Town IS NULL"), 200);
}

// A text field without a column keeps its entry in the catalogue however its control type is written, so that the
// next login finds the layout as it was saved.
TEST_P(Rebuild, ATextFieldWithoutAColumnIsCataloguedWhateverTheCaseOfItsType)
{
    for (const QString type : {"Text", "TEXT", "text"}) {
        SCOPED_TRACE(type.toStdString());
        editField("Town", "ControlType = '" + type + "', Bool3 = 1");
        applyLayout();
        EXPECT_THAT(columnsOf("im_addresses"), Not(Contains("Town")));
        // The entry stays with an empty column name. It is the presence of this entry that tells a
        // known field without a column from a new one.
        EXPECT_EQ(count("im_db_fields WHERE GUID = 'Town' AND DBFieldName = ''"), 1);
        EXPECT_EQ(imDB::Schema(imDB::connection(), "im_").layoutHasChanged("address"), 0);

        // Where the entry is missing, the check sees the field as new.
        execute("DELETE FROM im_db_fields WHERE GUID = 'Town'");
        // The next round depends on its applyLayout() to write the deleted entry again, or its own
        // count of one would fail.
        EXPECT_EQ(imDB::Schema(imDB::connection(), "im_").layoutHasChanged("address"), 1);
    }
}

// A field that becomes required takes its default in the records that have no value, and keeps the others' values.
TEST_P(Rebuild, ARequiredFieldFillsTheRecordsWithoutAValueWithItsDefault)
{
    // Joined is added without a default, so it is NULL in all 200 records until record 4 gets a
    // date. That gives the test a date field beside the text field Town.
    addField("address", "Joined", "date");
    applyLayout();
    execute("UPDATE im_addresses SET Town = NULL WHERE id <= 3");
    execute("UPDATE im_addresses SET Joined = '2020-05-06' WHERE id = 4");
    const QStringList kept = rows("SELECT id, Town FROM im_addresses WHERE id > 3");

    editField("Town", "IsNotNull = 1, DefaultValue = 'Bern'");
    editField("Joined", "IsNotNull = 1, DefaultValue = '2000-01-01'");
    applyLayout();

    EXPECT_THAT(rows("SELECT id, Town FROM im_addresses WHERE id <= 3"), ElementsAre("1|Bern", "2|Bern", "3|Bern"));
    EXPECT_EQ(rows("SELECT id, Town FROM im_addresses WHERE id > 3"), kept);
    // 200 records less the one that already had a date.
    EXPECT_EQ(count("im_addresses WHERE Joined = '2000-01-01'"), 199);
    EXPECT_EQ(count("im_addresses WHERE id = 4 AND Joined = '2020-05-06'"), 1);
    // The defaults must also be part of the table's definition, not just be written to the old
    // records: this insert names neither field.
    execute("INSERT INTO im_addresses (Name) VALUES ('new')");
    EXPECT_THAT(rows("SELECT Town, Joined FROM im_addresses WHERE Name = 'new'"), ElementsAre("Bern|2000-01-01"));
}

// Without a default, a field becomes required once every record has a value, and not while one lacks it.
TEST_P(Rebuild, ARequiredFieldWithoutADefaultWaitsForEveryRecordToHaveAValue)
{
    execute("UPDATE im_addresses SET Town = NULL WHERE id = 7");
    const QStringList before = stateOfDatabase();
    editField("Town", "IsNotNull = 1");
    EXPECT_FALSE(imDB::imCopyScreenFieldFromMemoryToDB());
    EXPECT_THAT(imDB::imLastErrorMessage.toStdString(),
                HasSubstr("Default value for existing records is missing: Town"));
    // A refused save must leave nothing behind, neither in the layout's tables nor in the data.
    EXPECT_TRUE(stateOfDatabase() == before);

    // The edit is still waiting in memory after the refusal, so filling the record is enough and
    // applyLayout() saves the same change without another editField().
    execute("UPDATE im_addresses SET Town = 'Chur' WHERE id = 7");
    applyLayout();
    EXPECT_THAT(rows("SELECT Town FROM im_addresses WHERE id = 7"), ElementsAre("Chur"));
    // The table itself now demands a value: a record without Town is turned away by the database.
    EXPECT_THROW(execute("INSERT INTO im_addresses (Name) VALUES ('new')"), DatabaseException);
}

TEST_P(Rebuild, NeverGivesOutTheIdOfADeletedRecord)
{
    // Of the ids 1 to 200 the last fifty go, and im_events loses both its records. A counter
    // derived from the remaining rows would continue at 151 and at 1, so the rebuild has to carry
    // the old counters over to get 201 and 3.
    execute("DELETE FROM im_addresses WHERE id > 150");
    execute("DELETE FROM im_events");
    // Both tables need a change of their own, since the test is about tables that are rebuilt.
    addField("address", "Extra");
    addField("event", "Room");
    applyLayout();

    execute("INSERT INTO im_addresses DEFAULT VALUES");
    EXPECT_EQ(imDB::imDatabase->LastInsertID("im_addresses"), 201);
    execute("INSERT INTO im_events DEFAULT VALUES");
    EXPECT_EQ(imDB::imDatabase->LastInsertID("im_events"), 3);
}

TEST_P(Rebuild, FieldIndexesFollowTheLayout)
{
    editField("Town", "IsIndexed = 1, IsUnique = 1");
    applyLayout();
    // Name was indexed by the layout from the start, so its index stands beside the new one.
    EXPECT_THAT(indexesOfAddresses(), ElementsAre("im_idx_addresses_Name|0", "im_idx_addresses_Town|1"));

    editField("Town", "IsUnique = 0");
    editField("Name", "IsIndexed = 0");
    applyLayout();
    EXPECT_THAT(indexesOfAddresses(), ElementsAre("im_idx_addresses_Town|0"));
    // Giving all 200 records the same town would fail if the index were still unique.
    EXPECT_NO_THROW(execute("UPDATE im_addresses SET Town = 'Bern'"));
}

TEST_P(Rebuild, FollowsAnEditMadeByAClockThatIsBehind)
{
    // The catalogue now claims to be newer than an edit made today. A check that looked for edits
    // later than this time would pass the change over and leave the old default in the table.
    execute("UPDATE im_db_fields SET LastUpdated = '2999-01-01 00:00:00'");
    editField("Topic", "DefaultValue = 'Open'");
    applyLayout();

    execute("INSERT INTO im_events DEFAULT VALUES");
    // The new default applies to the inserted record alone; the existing topics are not touched.
    EXPECT_EQ(count("im_events WHERE Topic = 'Open'"), 1);
}

TEST_P(Rebuild, KeepsWhatWasAddedByHand)
{
    execute("CREATE INDEX by_name ON im_addresses (Name, id)");
    execute("CREATE UNIQUE INDEX by_town ON im_addresses (\"Town\")");
    execute("CREATE VIEW names AS SELECT Name FROM im_addresses");
    // The trigger belongs to im_events but writes to im_addresses, the table that is rebuilt, so
    // it has to find that table again under its name afterwards. The same goes for the view.
    execute("CREATE TRIGGER greet AFTER INSERT ON im_events BEGIN INSERT INTO im_addresses (Name) VALUES ('x'); END");
    removeField("Town");
    applyLayout();

    // by_town goes because its column does; by_name uses columns that remain and is made again.
    EXPECT_THAT(indexesOfAddresses(), ElementsAre("by_name|0", "im_idx_addresses_Name|0"));
    execute("INSERT INTO im_events DEFAULT VALUES");
    // The insert into im_events fired the trigger, which added one address to the 200, and the
    // view counts it.
    EXPECT_EQ(count("names"), 201);
    EXPECT_EQ(count("im_addresses WHERE Name = 'x' AND DateCreated IS NOT NULL"), 1);
}

// The index of a long list's kept sort goes with a rebuild of its table, whether its column is dropped, renamed or
// stays; the list makes it again when it needs it.
TEST_P(Rebuild, TakesAKeptSortsIndexAwayAlsoWhenItsColumnGoes)
{
    const imDB::Schema schema(imDB::connection(), imDB::prefix());
    // The cases build on one another and must run in this order: the second renames the column of
    // the field Town to Place, so the third makes its index on Place, while removeField() still
    // knows the field as Town.
    const struct {
        const char* what;
        const char* column;
        std::function<void()> change;
    } changes[] = {
        {"stays", "Town", [] { addField("address", "Extra"); }},
        {"renamed", "Town", [] { editField("Town", "DBFieldName = 'Place'"); }},
        {"dropped", "Place", [] { removeField("Town"); }},
    };
    for (const auto& [what, column, change] : changes) {
        SCOPED_TRACE(what);
        const QString term = QString("list_number(\"%1\")").arg(column);
        // The index has to exist before the layout changes, and it is made on an expression that
        // names the column, so it would no longer fit the table once that column is renamed or
        // gone.
        execute("CREATE INDEX " + schema.keptIndexName("addresses", term) + " ON im_addresses (" + term + ")");
        change();
        applyLayout();
        EXPECT_EQ(count("im_addresses"), 200);
        EXPECT_EQ(count("sqlite_master WHERE name LIKE 'im_idx_addresses_kept_%'"), 0);
        EXPECT_EQ(imDB::connection().SelectValue("PRAGMA integrity_check").StringValue(), "ok");
    }
    EXPECT_THAT(columnsOf("im_addresses"), Not(Contains("Place")));
}

// The program drops only the ordered and kept indexes that it made, which order by its own collations or functions:
// an index of the same form of name that orders by none of them, a field's own on a column so called or one that
// another program added, stays through the opening, a list's kept sort and a rebuild of the table.
TEST_P(Rebuild, DropsOnlyTheOrderedAndKeptIndexesThatItMade)
{
    // The columns are named so that their fields' own indexes come out as
    // im_idx_addresses_kept_0badcafe and im_idx_addresses_in_order_0badcafe, the form that the
    // program's kept and ordered indexes have.
    addField("address", "kept_0badcafe", "text", "IsIndexed = 1, IsUnique = 1");
    addField("address", "in_order_0badcafe", "text", "IsIndexed = 1, IsUnique = 1");
    applyLayout();
    const imDB::Schema schema(imDB::connection(), imDB::prefix());
    const QString term = "list_number(\"Town\")";
    const QString ownKept = schema.keptIndexName("addresses", term);
    execute("CREATE INDEX " + ownKept + " ON im_addresses (" + term + ")");
    execute("CREATE INDEX im_idx_addresses_in_order_00000000 ON im_addresses (Name COLLATE LANGUAGE)");
    // These two have the right form of name but order by the plain column or by SQLite's own
    // NOCASE, so the name alone must not decide what is dropped.
    execute("CREATE INDEX im_idx_addresses_kept_12345678 ON im_addresses (Town)");
    execute("CREATE INDEX \"im_idx_addresses_in_order_1234abcd\" ON im_addresses (Name COLLATE NOCASE, Town)");
    const QStringList others = {"im_idx_addresses_in_order_0badcafe|1", "im_idx_addresses_in_order_1234abcd|0",
                                "im_idx_addresses_kept_0badcafe|1", "im_idx_addresses_kept_12345678|0"};
    ASSERT_THAT(indexesOfAddresses(), IsSupersetOf(others));

    ASSERT_TRUE(imDB::imDatabase->imCreateIndexes(false));
    EXPECT_THAT(indexesOfAddresses(), Not(Contains("im_idx_addresses_in_order_00000000|0")));
    // The same call that drops the ordered index leaves the kept one, which goes later, when the
    // list's sort changes or the table is rebuilt.
    EXPECT_THAT(indexesOfAddresses(), Contains(ownKept + "|0"));
    // An empty term means that no sort is to be kept, so all that is left to do is the drop. The
    // statements are returned and not run, which is why the same drop is expected again for the
    // next term.
    EXPECT_THAT(schema.keptIndexChanges("addresses", {}, false), ElementsAre("DROP INDEX " + sql::identifier(ownKept)));
    const QString othersTerm = "list_text(\"Town\") COLLATE " + imDB::connection().ListCollation();
    const QStringList changes = schema.keptIndexChanges("addresses", othersTerm, true);
    // The old index is dropped first and the new one made last; statements may lie between them,
    // so the test fixes just the two ends. The assertion guards the access to both.
    ASSERT_GE(changes.size(), 2);
    EXPECT_EQ(changes[0], "DROP INDEX " + sql::identifier(ownKept));
    EXPECT_TRUE(changes.back().startsWith("CREATE INDEX")) << changes.back().toStdString();
    addField("address", "Extra");
    applyLayout();
    EXPECT_THAT(indexesOfAddresses(), IsSupersetOf(others));
    EXPECT_THAT(indexesOfAddresses(), Not(Contains(ownKept + "|0")));
}

// An index added by hand that cannot be made again is logged, those after it are left out, and the table gets the
// layout's indexes all the same.
TEST_P(Rebuild, AnIndexThatCannotBeMadeAgainGivesWayToTheLayoutsIndexes)
{
    execute("CREATE INDEX by_name ON im_addresses (Name, id)");
    // Made second, so it comes after by_name when the indexes are made again, although it sorts
    // before it by name.
    execute("CREATE INDEX by_id ON im_addresses (id, Name)");
    addField("address", "Extra");
    // Saving is kept apart from the rebuild so that the log and the failing statement cover the
    // rebuild alone.
    ASSERT_TRUE(imDB::imCopyScreenFieldFromMemoryToDB());
    restartLog();
    {
        // The first statement with this text fails. The block ends the failure before the tables
        // and the log are examined.
        const FailingStatement failure(imDB::connection(), 1, "CREATE INDEX by_name");
        ASSERT_TRUE(imDB::imDatabase->imAlterTables()) << imDB::imDatabase->imLastMessage().toStdString();
        EXPECT_TRUE(failure.happened());
    }

    EXPECT_THAT(columnsOf("im_addresses"), Contains("Extra"));
    EXPECT_THAT(indexesOfAddresses(), ElementsAre("im_idx_addresses_Name|0"));
    const QString source = "[imDB_SQLITE.imAlterTables] ALTER TABLE : ";
    const QStringList failed = logged(source + "Recreation of Index failed");
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].startsWith(source + "Recreation of Index failed : im_addresses, disk I/O error, CREATE INDEX "
                                              "by_name"))
        << failed[0].toStdString();
    EXPECT_THAT(logged(source + "default indexes created"), SizeIs(1));
}

TEST_P(Rebuild, ALayoutThatCannotBeBuiltIsNotSaved)
{
    // Each pair holds what is set on a new field Extra of the addresses, a text field unless the
    // type is set too, and a part of the expected message. With IsUnique and the default 'same',
    // for example, all 200 records would get one value and the unique index could not be made.
    // 'name' and 'TOPIC' clash with Name and Topic although the case differs, and the latter
    // although Topic belongs to the events.
    const std::pair<const char*, const char*> cases[] = {
        {"IsNotNull = 1", "Default value for existing records is missing: Extra"},
        {"IsNotNull = 1, DBFieldType = 'double', DefaultValue = '5'",
         "Only text, integer, date, boolean and timestamp fields keep a default value, so existing records have no "
         "value for the required field: Extra"},
        {"IsUnique = 1, DefaultValue = 'same'", "UNIQUE"},
        {"Modul = 'file'", "unknown module \"file\""},
        {"DBFieldName = 'name'", "Duplicate target column"},
        {"DBFieldName = 'a text, b'", "Use only letters"},
        {"DBFieldType = 'text, b text'", "is not valid"},
        {"DBFieldType = 'integer', ControlType = 'combobox', DBTableName = 'x(a); --'", "Use only letters"},
        {"GUID = 'TOPIC'", "Conflicting field identifier in address"},
        {"DBFieldName = 'Order_Kept'", "The field Extra takes the column name \"Order_Kept\"."},
    };
    const QStringList before = stateOfDatabase();
    for (const auto& [assignments, problem] : cases) {
        SCOPED_TRACE(assignments);
        // The field of the case before is still in memory after its refusal. It is found by its
        // ScreenFieldName because one case changes its GUID; in the first round there is nothing
        // to delete.
        imDB::imTempTables->ExecuteSQL("DELETE FROM screen_fields WHERE ScreenFieldName = 'Extra'");
        addField("address", "Extra", "text", assignments);

        EXPECT_FALSE(imDB::imCopyScreenFieldFromMemoryToDB());
        EXPECT_THAT(imDB::imLastErrorMessage.toStdString(), HasSubstr(problem));
        EXPECT_TRUE(stateOfDatabase() == before);
    }
}

// A layout written by another program, whose field takes the name of a column of the list's sort keys: the login's
// rebuild would move the field's values into that column, where the keys overwrite them.
TEST_P(Rebuild, ALoginRefusesAStoredFieldThatTakesTheColumnOfTheSortKeys)
{
    // Just this table is compared, since the test itself goes on to change the layout and the
    // catalogue.
    const QStringList before = stateOf("im_addresses");
    // Written straight to the stored layout, because saving from memory would refuse such a name
    // and the login would never meet it.
    execute("UPDATE im_screen_fields SET DBFieldName = 'order_LastName' WHERE DBFieldName = 'Town'");
    execute("UPDATE im_db_fields SET LastUpdated = NULL");

    EXPECT_FALSE(imDB::CreateDBObjectsIfNotExisting());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("takes the column name \"order_LastName\"")));
    EXPECT_TRUE(stateOf("im_addresses") == before);
}

TEST_P(Rebuild, ColumnsThatCannotBeReadStopTheRebuildAndSaySo)
{
    removeField("Town");
    ASSERT_TRUE(imDB::imCopyScreenFieldFromMemoryToDB());
    const QStringList before = stateOf("im_addresses");
    std::vector<std::string> failures;
    // Each round makes the n-th statement that reads a table's columns fail, so every such place
    // in the login is tried in turn. Once a run has fewer than n of them nothing fails, the
    // rebuild goes through and the loop ends; that last run is what removes Town at the end.
    for (int n = 1;; ++n) {
        FailingStatement failure(imDB::connection(), n, "table_info");
        const bool rebuilt = imDB::CreateDBObjectsIfNotExisting();
        if (!failure.happened())
            break;
        EXPECT_FALSE(rebuilt);
        EXPECT_TRUE(stateOf("im_addresses") == before);
        failures.push_back(imDB::imLastErrorMessage.toStdString());
        messages();
    }
    // Reads at different places may report different texts, so one of the rounds has to give this
    // message, not all.
    EXPECT_THAT(failures, Contains(HasSubstr("Schema migration: Could not read source columns: disk I/O error")));
    EXPECT_THAT(columnsOf("im_addresses"), Not(Contains("Town")));
}

TEST_P(Rebuild, RefusesToGuessWhereDataBelongs)
{
    editField("Town", "DBFieldName = 'City'");
    addField("address", "town");
    // addField() used the name as the GUID too. A GUID that differed from Town only in case would
    // be refused for that reason, before the question of the columns came up.
    editField("town", "GUID = 'other'");
    // Two fields now have a claim to the old column Town: the catalogue ties it to the field that
    // moves to City, and the new field bears its name.
    EXPECT_FALSE(imDB::imCopyScreenFieldFromMemoryToDB());
    EXPECT_THAT(imDB::imLastErrorMessage.toStdString(), HasSubstr("Ambiguous source column"));

    removeField("other");
    // The catalogue now says that the field's values lie in a column that the table does not have.
    // The save must stop there instead of treating the field as new, which would lose sight of its
    // values.
    execute("UPDATE im_db_fields SET DBFieldName = 'Lost' WHERE GUID = 'Town'");
    EXPECT_FALSE(imDB::imCopyScreenFieldFromMemoryToDB());
    EXPECT_THAT(imDB::imLastErrorMessage.toStdString(), HasSubstr("Original column is missing in address: Lost"));
}

TEST_P(Rebuild, TheLoginStopsWhenThereIsNoBackup)
{
    removeField("Town");
    // The change has to be saved first, or the login would have nothing to rebuild and no reason
    // for a backup.
    ASSERT_TRUE(imDB::imCopyScreenFieldFromMemoryToDB());
    App().vFolderBackup.RemoveFolderAndContents();

    EXPECT_FALSE(imDB::CreateDBObjectsIfNotExisting());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Database Backup could not be executed")));
    // Without a backup the table is left as it was, so the removed field still has its column.
    EXPECT_THAT(columnsOf("im_addresses"), Contains("Town"));
}

TEST_P(Rebuild, ABackupThatCannotBeWrittenInFullIsNoBackup)
{
    const size_t backupsBefore = backups().size();
    const auto backUpOnAFullDisk = [backupsBefore] {
        constexpr rlim_t kRoom = 16 * 1024;
        const rlimit room{kRoom, kRoom};
        // No file can grow beyond 16384 bytes from here on. EXPECT_EXIT runs this in a process of
        // its own, so neither the limit nor the ignored signal reaches the other tests.
        setrlimit(RLIMIT_FSIZE, &room);
        // By default the signal ends the process at the first write over the limit; ignored, it
        // lets the write fail with an error that the backup can report.
        signal(SIGXFSZ, SIG_IGN);
        const bool refused = !imDB::imDatabase->imBackup() && !imDB::imDatabase->imLastMessage().isEmpty();
        // _exit() skips destructors and exit handlers, so the child does not tidy up the database
        // that its parent still uses. The code is 0 if the backup was refused with a message and
        // left no file in the list.
        _exit(refused && backups().size() == backupsBefore ? 0 : 1);
    };
    EXPECT_EXIT(backUpOnAFullDisk(), ExitedWithCode(0), "");
    // With a smaller database the limit would not be reached and the test would prove nothing.
    EXPECT_GT(databaseFile().Length(), 16 * 1024) << "the file must not fit";
    EXPECT_EQ(backups().size(), backupsBefore);
}

TEST_P(Rebuild, AWaitingImportConfinesItToOneModule)
{
    addField("address", "Extra");
    addField("event", "Room");
    ASSERT_TRUE(imDB::imCopyScreenFieldFromMemoryToDB());
    // The module's name is written with a capital here and in lower case in the layout, and still
    // has to match.
    App().import_modul_name = "Event";

    ASSERT_TRUE(imDB::imDatabase->imAlterTables());
    EXPECT_THAT(columnsOf("im_events"), Contains("Room"));
    EXPECT_THAT(columnsOf("im_addresses"), Not(Contains("Extra")));
}

TEST_P(Rebuild, SavingKeepsTheScriptsOfFieldsAndTheirTrigger)
{
    // One script hangs on a field. A save that deleted the fields' rows and wrote them again would
    // set off the trigger and take the script along, even though the layout did not change.
    ASSERT_TRUE(imDB::imCopyScreenFieldFromMemoryToDB());
    EXPECT_EQ(count("im_scripts"), 1);
    execute("DELETE FROM im_screen_fields WHERE GUID = 'Town'");
    EXPECT_EQ(count("im_scripts"), 0);
}

// The log tells each step of a rebuild, in order.
TEST_P(Rebuild, LogsEachOfItsSteps)
{
    // Provides the index for the step that makes one again; a layout without indexes added by hand
    // would not log it.
    execute("CREATE INDEX by_name ON im_addresses (Name, id)");
    addField("address", "Seats", "integer");
    restartLog();
    applyLayout();

    const QString source = "[imDB_SQLITE.imAlterTables] ";
    // Each text is the beginning of an entry, in the order expected. The query on sqlite_master
    // stands twice, once for the indexes and once for the triggers.
    const QStringList steps = {
        "****** ALTER TABLE START",
        "ALTER TABLE : successful : SELECT DISTINCT LOWER(Modul) FROM `im_screen_fields`",
        "ALTER TABLE : Modul : address =================",
        "ALTER TABLE: addresses, modul: address",
        "ALTER TABLE : successful : SELECT name, sql FROM sqlite_master WHERE type = '[Value]' AND tbl_name = ?",
        "ALTER TABLE : Dropping Indexes",
        "ALTER TABLE : successful : SELECT name, sql FROM sqlite_master WHERE type = '[Value]' AND tbl_name = ?",
        "ALTER TABLE : Dropping Triggers",
        "ALTER TABLE : successful sqlSTR creation : INSERT INTO `im_addresses`",
        "ALTER TABLE : Clearing table dbFields successful : DELETE FROM `im_db_fields`",
        "ALTER TABLE : Attempting to fill table  : im_db_fields",
        "ALTER TABLE : Inserting to dbFields successful : INSERT INTO `im_db_fields`",
        "ALTER TABLE : SQLExecute : CREATE INDEX by_name",
        "ALTER TABLE : SQLEXecute  : CREATE TRIGGER",
        "ALTER TABLE : Commit all changes on : im_addresses",
        "****** ALTER TABLE ENDED WITH SUCCESS",
    };
    const QStringList entries = logged(source);
    // The position just after the last match. A step found at entry 4 sets it to 5, so the next
    // search cannot go back or take the same entry twice, and the two equal queries need two
    // entries. Entries between the steps are passed over.
    qsizetype at = 0;
    for (const QString& step : steps) {
        const auto found = std::find_if(entries.begin() + at, entries.end(),
                                        [&](const QString& entry) { return entry.startsWith(source + step); });
        ASSERT_NE(found, entries.end()) << step.toStdString() << " after entry " << at;
        at = found - entries.begin() + 1;
    }
}

} // namespace
