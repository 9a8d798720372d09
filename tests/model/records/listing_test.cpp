#include "core/db/schema/file_triggers.h"
#include "core/db/schema/schema.h"
#include "core/db/session/connection_properties.h"
#include "core/log/log.h"
#include "core/texts/texts.h"
#include "model/links/link_list_sql.h"
#include "model/lists/list_fill.h"
#include "model/lists/list_order.h"
#include "platform/sql/sqlite_connection.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"
#include "support/failing_statement.h"
#include "support/records_fixture.h"
#include "support/stepped_feed_clock.h"
#include "windows/lists/list_selection.h"
#include "windows/records/module_sql.h"

#include <QCoreApplication>

#include <chrono>
#include <mutex>
#include <thread>

using testing::ElementsAre;
using testing::IsEmpty;

class Listing : public RecordsTest {
protected:
    // What the program does behind the window once the list has rested: the search index takes what its triggers
    // noted.
    static void takeWhatWasNoted()
    {
        imDB::Schema schema(imDB::connection(), imDB::prefix());
        for (int part = 0; part < 10; ++part) {
            if (imDB::FileTriggers(schema).catchUpBehindTheWindow("addresses") ==
                imDB::FileTriggers::BehindTheWindow::nothingLeft)
                return;
            ASSERT_TRUE(dynamic_cast<SQLiteDatabase&>(imDB::connection()).AwaitBackgroundWrites());
        }
        FAIL() << "the index did not take what was noted";
    }
    // 900 addresses whose names differ by case, accents and blanks, or are empty, two in three of them hits of a
    // search for "hit".
    static void addNamesThatTheLanguageOrders()
    {
        execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900), "
            "names(k, name) AS (VALUES (0, 'Müller'), (1, 'muller'), (2, 'Muller'), (3, 'Mueller'), (4, NULL), "
            "(5, ''), (6, 'Ärger'), (7, 'arger'), (8, 'Zürich'), (9, 'zurich'), (10, ' Anna')), "
            "firsts(k, name) AS (VALUES (0, 'Anna'), (1, 'anna'), (2, 'Änne'), (3, NULL), (4, '')) "
            "INSERT INTO im_addresses (LastName, FirstName, Linkbox) SELECT (SELECT name FROM names WHERE k = i % 11), "
            "(SELECT name FROM firsts WHERE k = i % 5), CASE WHEN i % 3 > 0 THEN 'hit ' ELSE 'miss ' END || i FROM n");
    }

    static void changeField(const QString& name, const QString& assignments)
    {
        imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET " + assignments + " WHERE ScreenFieldName = ?",
                                       {name});
        imDB::imTempTables->ExecuteSQL("DELETE FROM listcolumns");
    }
};

TEST_F(Listing, EveryModuleListsItsFoldersAndFindsItsRecords)
{
    for (const ModuleInfo& info : modules()) {
        SCOPED_TRACE(info.word.toStdString());
        showModule(info.module);
        execute("INSERT INTO im_" + info.table + " (Linkbox) VALUES ('first'), ('second'), ('third')");
        execute(
            QString("INSERT INTO im_key_%1 (%1_id, key_id) VALUES (1, 50), (1, 51), (2, 51), (3, 52)").arg(info.code));

        EXPECT_EQ(controller().FillListbox("50,51"), 2);
        EXPECT_EQ(controller().msql->CountKeywordRecords("50,51"), 2);
        EXPECT_EQ(rows(list()->imSQL).size(), 2);
        controller().FillListboxWithSearchResult("%hir%");
        EXPECT_THAT(lists::selectedIds(*list()), ElementsAre("3"));
        EXPECT_EQ(list()->rowTag<imRowTag>(0)->LinkText, "third");
    }
}

TEST_F(Listing, SearchesEachKindOfFieldInItsOwnWay)
{
    showModule(imModul::finance);
    changeField("imTF_fin_Amount", "IsSearchField = 1");
    execute("INSERT INTO im_finances (EntryText, Amount, EntryDate) VALUES "
            "('O''Neil', -1234.567, '2031-05-06'), ('Rent', 77.5, '2031-06-06'), ('ÄRGER', NULL, NULL)");
    const std::pair<const char*, QStringList> cases[] = {
        {"%o'n%", {"1"}}, {"%77.5%", {"2"}}, {"%06.05.2031%", {"1"}}, {"%' OR '1'='1", {}}, {"", {}}, {"ärg%", {"3"}}};
    for (const auto& [pattern, ids] : cases) {
        controller().FillListboxWithSearchResult(pattern);
        EXPECT_EQ(lists::allIds(*list()), ids) << pattern;
    }
    listAll();
    EXPECT_THAT(column(4), ElementsAre("-1,234.57", "77.50", "0.00"));
    EXPECT_EQ(list()->CellTagAt(1, 4), "DOUBLE");
}

// Show all, and an empty search text in the modes that add "%" around it, list every record, also one in which no
// searched field holds anything (made by a script or an import), which no LIKE matches; so does the link window's find.
TEST_F(Listing, ShowAllListsEveryRecordAlsoOneWithNoSearchedValue)
{
    addAddresses({"Adler"});
    execute("INSERT INTO im_addresses (Birthday) VALUES ('2001-02-03')");
    const std::pair<const char*, QStringList> cases[] = {{"%", {"2", "1"}}, {"%%", {"2", "1"}}, {"Adl%", {"1"}}};
    for (const auto& [pattern, ids] : cases) {
        controller().FillListboxWithSearchResult(pattern);
        EXPECT_EQ(lists::allIds(*list()), ids) << pattern;
        const auto found = imDB::linkListBuilders[imModul::address]->SelectListRows_Searchbox(pattern);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->RowCount(), ids.size()) << pattern;
    }
}

TEST_F(Listing, NoSearchTextGetsOutOfItsLiteral)
{
    imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET IsSearchField = 1 WHERE ControlType <> 'number'");
    const QStringList texts{"x' OR 1=1 --", "x\\' OR ''='", "x'); DELETE FROM im_addresses; /*", "x ? :a %1", "x\n`\""};
    addAddresses(texts);
    for (const QString& text : texts) {
        controller().FillListboxWithSearchResult(text);
        EXPECT_THAT(column(), ElementsAre(text.toStdString()));
        EXPECT_EQ(rows(list()->imSQL).size(), 1);
    }
}

TEST_F(Listing, CaptionsChangeNeitherCellsNorOrder)
{
    execute(
        "INSERT INTO im_addresses (LastName, City, WantsNewsletter) VALUES ('B', 'Aarau', 1), ('A', 'Zug', 'TRUE'), "
        "('C', 'Bern', 0)");
    changeField("imTF_adr_City", "Caption = 'LastName'");
    changeField("imTF_adr_Organisation", "Caption = 'LastName'");
    changeField("imCB_adr_WantsNewsletter", "IsListField = 1, ListColumnIdx = 6");
    changeField("imTF_adr_FirstName", "Caption = 'Name''s -- 100%'");
    listAll();
    EXPECT_THAT(list()->imSQL.toStdString(), testing::HasSubstr("FirstName As 'Name''s -- 100%',"));
    EXPECT_THAT(column(3), ElementsAre("Zug", "Aarau", "Bern"));
    EXPECT_THAT(column(6), ElementsAre(imStrings::imBOOL_YES().toStdString(), imStrings::imBOOL_YES().toStdString(),
                                       imStrings::imBOOL_NO().toStdString()));
    EXPECT_THAT(rows("SELECT id FROM (" + list()->imSQL + ")"), ElementsAre("2", "1", "3"));
}

// A list field whose column the records' table lacks, as one that another program dropped: the list shows the records
// all the same, with that column's cells empty under its header, and the log names the field by its caption. The
// list's statement, which a script reads, gives those records with that column empty too.
TEST_F(Listing, AListFieldWithoutItsColumnLeavesItsCellsEmpty)
{
    execute(
        "INSERT INTO im_addresses (LastName, Organisation, City) VALUES ('B', 'Acme', 'Aarau'), ('A', 'Ink', 'Zug')");
    changeField("imTF_adr_Organisation", "DBFieldName = 'Gone'");
    listAll();
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(column(0), ElementsAre("A", "B"));
    EXPECT_THAT(column(2), ElementsAre("", ""));
    EXPECT_THAT(column(3), ElementsAre("Zug", "Aarau"));
    EXPECT_EQ(list()->HeaderAt(2), "Organisation");
    EXPECT_TRUE(
        sessionLog().contains("[imUI_ToSQL.FillListRows] ERROR: NilObjetException, No such rs.Field: Organisation"));
    EXPECT_EQ(rows("SELECT id, coalesce(Organisation, '') FROM (" + list()->imSQL + ") ORDER BY id"),
              QStringList({"1|", "2|"}));
}

// A search field whose column the table lacks is not looked into: a search shows every record that it finds in the
// other search fields, with one entry in the log that names the field, where it failed with "no such column" and
// showed none. A list field of that column shows empty cells, as above.
TEST_F(Listing, ASearchFieldWithoutItsColumnLeavesTheOtherFieldsSearched)
{
    execute(
        "INSERT INTO im_addresses (LastName, FirstName, City) VALUES ('Bern', 'Jo', 'Aarau'), ('Zug', 'Al', 'Zug'), "
        "('Ott', 'Bea', 'Bern')");
    changeField("imTF_adr_City", "DBFieldName = 'Gone'");
    controller().FillListboxWithSearchResult("%Bern%");
    ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }));
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(column(0), ElementsAre("Bern"));
    EXPECT_EQ(sessionLog().count("the search field City has no column Gone in the table"), 1);
    EXPECT_EQ(rows("SELECT id FROM (" + list()->imSQL + ")"), QStringList{"1"});
}

// A field of the screen that is neither listed nor searched, whose column another program dropped: the list's
// statement, which a script reads, gives the records that the list shows with that column empty, after a fill of
// every record and after a search, where it named the missing column and failed.
TEST_F(Listing, TheListsStatementLeavesOutAColumnThatAnotherProgramDropped)
{
    execute("INSERT INTO im_addresses (LastName, AcademicTitle) VALUES ('Bern', 'Dr'), ('Aarau', 'Prof')");
    listAll();
    execute("ALTER TABLE im_addresses DROP COLUMN AcademicTitle");
    const auto statementGives = [this] {
        return rows("SELECT id, coalesce(Title, '') FROM (" + list()->imSQL + ") ORDER BY id");
    };
    listAll();
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(column(0), ElementsAre("Aarau", "Bern"));
    EXPECT_EQ(statementGives(), QStringList({"1|", "2|"}));
    controller().FillListboxWithSearchResult("%Bern%");
    ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }));
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(column(0), ElementsAre("Bern"));
    EXPECT_EQ(statementGives(), QStringList{"1|"});
    EXPECT_EQ(sessionLog().count("the table has no column AcademicTitle"), 1);
}

TEST_F(Listing, AFailedQueryLeavesAnEmptyListInSight)
{
    addAddresses({"Meier"});
    listAll();
    const FailingStatement failure(imDB::connection(), 1, "FROM im_addresses");
    EXPECT_EQ(controller().FillListbox("1"), -1);
    EXPECT_THAT(messages(), ElementsAre("Error searching database: disk I/O error"));
    EXPECT_TRUE(list()->Visible());
    EXPECT_THAT(column(), IsEmpty());
    EXPECT_EQ(list()->imSQL, "");
}

// Each of the field lists that the statements are made of fails with its own texts, and nothing more is shown.
TEST_F(Listing, AFailedFieldListShowsAndLogsItsOwnTexts)
{
    addAddresses({"Meier"});
    listAll();
    messages();
    const QString error = "disk I/O error";
    const struct {
        QString failing;
        int nth;
        bool detail;
        QString message;
        QStringList entries;
    } cases[] = {
        {"ORDER BY a.ControlType",
         1,
         false,
         "ERROR in address\n\nimSQL.RetrieveDBFields\n" + error + "\n\nSELECT ",
         {"[imSQL.RetrieveDBFields] DatabaseException: " + error, "[imSQL.RetrieveDBFields] address, SELECT "}},
        {"a.IsSearchField = 1",
         1,
         false,
         "ERROR : imSQL.RetrieveSearchFields\n\n" + error + "\n\nSELECT ",
         {"[imSQL.RetrieveSearchFields] DatabaseException: " + error,
          "[imSQL.RetrieveSearchFields] address : SELECT "}},
        {"FROM listcolumns",
         1,
         false,
         "ERROR in [imSQL.RetrieveListFields]\n\n" + error + "\n\nSELECT count(1) FROM listcolumns",
         {"[imSQL.RetrieveListFields] DatabaseException: " + error + ", SQL: SELECT count(1) FROM listcolumns"}},
        // The first reads the columns of the record, the second the fields that show it.
        {"FROM screen_fields a",
         2,
         true,
         "ERROR in imSQL\n\n" + error + "\n\nSELECT ",
         {"[imSQL.RetrieveScreenFields] DatabaseException: " + error,
          "[imSQL.RetrieveScreenFields] address,imSQL.RetrieveScreenFields : SELECT "}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.failing.toStdString());
        // The lists are read anew once the session's copy of the layout has changed, as by a save in layout mode.
        imDB::imTempTables->ExecuteSQL(
            "UPDATE screen_fields SET Caption = Caption WHERE rowid = (SELECT min(rowid) FROM screen_fields)");
        {
            const FailingStatement failure(*imDB::imTempTables, test.nth, test.failing);
            if (test.detail)
                controller().FillDetail("1");
            else
                controller().FillListboxWithSearchResult("%");
            EXPECT_TRUE(failure.happened());
        }
        EXPECT_THAT(messages(), ElementsAre(testing::StartsWith(test.message.toStdString())));
        if (!test.detail) {
            EXPECT_THAT(column(), IsEmpty());
        }
        imLog::Flush();
        const QString log = imLog::Files().back().readText();
        for (const QString& entry : test.entries)
            EXPECT_TRUE(log.contains(entry)) << entry.toStdString();
    }
    // The builder stays usable.
    listAll();
    EXPECT_THAT(column(), ElementsAre("Meier"));
    EXPECT_THAT(messages(), IsEmpty());
}

// The list that no statement fills is empty, and the log says why, where no statement stands.
TEST_F(Listing, TakesNothingButIdsForIds)
{
    addAddresses({"Meier"});
    for (const char* ids : {"0) OR (1=1", "1,", "1,,2", "1, 2"}) {
        listAll();
        ASSERT_THAT(column(), ElementsAre("Meier"));
        controller().FillListboxForID(ids);
        EXPECT_THAT(column(), IsEmpty()) << ids;
        EXPECT_EQ(list()->imSQL, "") << ids;
        EXPECT_EQ(controller().msql->CountKeywordRecords(ids), -1) << ids;
        imLog::Flush();
        EXPECT_TRUE(imLog::Files().back().readText().contains(
            QString(R"([imSQL.SelectListRows_ID] address: the list is empty, as the ids \"%1\" name no records)")
                .arg(ids)))
            << ids;
    }
}

TEST_F(Listing, FilesARecordInAFolderOnceAndOnlyByIds)
{
    addAddresses({"Meier"});
    const imSQL& statements = *controller().msql;
    EXPECT_TRUE(statements.FolderAddTo("7", "1"));
    EXPECT_FALSE(statements.FolderAddTo("7", "1"));
    for (const char* wrong : {"", "0", "-1", "1 OR 1=1", "1,2"}) {
        EXPECT_FALSE(statements.FolderAddTo(wrong, "1")) << wrong;
        EXPECT_FALSE(statements.FolderAddTo("8", wrong)) << wrong;
    }
    {
        Transaction undone(imDB::connection());
        EXPECT_TRUE(statements.FolderAddTo("9", "1"));
    }
    EXPECT_THAT(rows("SELECT adr_id || '/' || key_id FROM im_key_adr"), ElementsAre("1/7"));
    EXPECT_EQ(statements.CountKeywordRecords("7,9"), 1);
}

// A folder is counted from its assignments, read through the index of folder and record in the order of the records'
// ids, whatever the order in which they were filed, and never by walking the table, which costs as much for a small
// folder as for a large one. A record counts once, whatever folders of the list hold it, and only if it exists.
TEST_F(Listing, AFolderIsCountedFromItsAssignmentsAndEachRecordOnce)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO im_addresses (id, LastName) SELECT i, 'Name' || i FROM n");
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1900) "
            "INSERT INTO im_key_adr (adr_id, key_id) SELECT (i * 7919) % 2000 + 1, 7 FROM n");
    execute("INSERT INTO im_key_adr (adr_id, key_id) SELECT adr_id, 8 FROM im_key_adr WHERE adr_id <= 100");
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (5000, 7), (5001, 9), (3, 9), (4, 9)");
    const auto existingIn = [](const QString& folders) {
        return value("SELECT COUNT(*) FROM im_addresses WHERE id IN (SELECT adr_id FROM im_key_adr WHERE key_id IN (" +
                     folders + "))")
            .IntegerValue();
    };
    ASSERT_EQ(existingIn("9"), 2);

    const imSQL& statements = *controller().msql;
    QStringList counts;
    imDB::connection().BeforeStatement = [&](const QString& sql) {
        if (sql.contains("COUNT(") && sql.contains(" AS k"))
            counts << sql;
    };
    for (const QString folders : {"7", "7,8", "9", "8,9", "9,9", "10", "10,11"})
        EXPECT_EQ(statements.CountKeywordRecords(folders), existingIn(folders)) << qPrintable(folders);
    imDB::connection().BeforeStatement = nullptr;

    ASSERT_EQ(counts.size(), 7);
    for (const QString& count : counts) {
        const std::string plan = rows("EXPLAIN QUERY PLAN " + count).join(u'\n').toStdString();
        EXPECT_THAT(plan, testing::HasSubstr("COVERING INDEX im_idx_key_adr_key_id_adr_id (key_id=?)"))
            << qPrintable(count);
        EXPECT_THAT(plan, testing::Not(testing::HasSubstr("SCAN"))) << qPrintable(count);
    }
}

// The rows after the first page are read on another thread by the plan of a scan and a sort, not by walking an index
// over every row, and they are the rows of the list's own statement, in its order, ties included. That read sorts with
// the engine's sorter, which a LIMIT would turn into a tree of every row.
TEST_F(Listing, ALongListIsReadByAScanAndASortWithTheRowsAndOrderOfItsStatement)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900) "
            "INSERT INTO im_addresses (LastName, FirstName, Linkbox) SELECT 'Name' || (i * 7 % 37), 'F' || (i % 3), "
            "'L' || i FROM n");
    execute("INSERT INTO im_key_adr (adr_id, key_id) SELECT id, 50 FROM im_addresses WHERE id % 5 > 0");
    QStringList statements;
    imDB::connection().BeforeStatement = [&](const QString& sql) { statements << sql; };
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    const std::pair<const char*, std::function<void()>> fills[] = {
        {"all", [&] { listAll(); }},
        {"search", [&] { controller().FillListboxWithSearchResult("%1%"); }},
        {"folder", [&] { controller().FillListbox("50"); }},
        {"ids", [&] { controller().FillListboxForID(rows("SELECT id FROM im_addresses WHERE id > 300").join(u',')); }},
    };
    for (const auto& [name, fill] : fills) {
        SCOPED_TRACE(name);
        statements.clear();
        fill();
        // Each may still be filling, unless a busy machine let the rest arrive already.
        waitUntilEnded([&] { return !list()->isFilling(); });
        QStringList expected;
        for (const QString& row : rows(list()->imSQL))
            expected << row.section(u'|', 0, 0);
        EXPECT_GT(expected.size(), 300);
        EXPECT_EQ(lists::allIds(*list()), expected);

        const auto rest =
            std::ranges::find_if(statements, [](const QString& sql) { return sql.contains("ORDER BY +"); });
        ASSERT_NE(rest, statements.end());
        const QString plan = rows("EXPLAIN QUERY PLAN " + *rest).join(u'\n');
        EXPECT_THAT(plan.toStdString(), testing::HasSubstr("USE TEMP B-TREE FOR ORDER BY"));
        EXPECT_THAT(plan.toStdString(), testing::Not(testing::HasSubstr("SCAN im_addresses USING")));
        EXPECT_THAT(rows("EXPLAIN " + *rest).join(u'\n').toStdString(), testing::HasSubstr("SorterOpen"));
    }
}

// Rows that came while the window was busy are added between its events a slice at a time, each slice from the row
// where the last stopped, so that no turn of the events waits until all of them are in; none is lost or added twice.
// The slices read a clock that goes on a millisecond at each reading, as on a machine that adds a few dozen rows in a
// millisecond: how many rows a slice takes is then the same on any machine and at any load.
TEST_F(Listing, RowsThatCameWhileTheWindowWasBusyAreAddedASliceAtATime)
{
    constexpr int kAddresses = 60'000;
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO im_addresses (LastName, FirstName, Linkbox) SELECT 'Name' || (i * 7 % 997), 'F' || (i % 3), "
            "'L' || i FROM n",
            {kAddresses});
    const SteppedFeedClock clock(std::chrono::milliseconds(1));
    listAll();
    ASSERT_TRUE(list()->isFilling());
    // The reader goes on meanwhile, some thousands of rows ahead.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int before = list()->arrivedRowCount();
    // The first rows of the rest are those shown already, which a slice passes over; and on a busy machine the rows
    // may come later.
    int afterATurn = before;
    for (int turn = 0; turn < 10'000 && afterATurn == before && list()->isFilling(); ++turn) {
        QCoreApplication::processEvents();
        afterATurn = list()->arrivedRowCount();
        if (afterATurn == before)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(afterATurn, before);
    EXPECT_LT(afterATurn, before + 1000);
    EXPECT_TRUE(list()->isFilling());
    EXPECT_EQ(list()->SelectedRowIndex(), 0);

    ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 30'000));
    QStringList expected;
    for (const QString& row : rows(list()->imSQL))
        expected << row.section(u'|', 0, 0);
    EXPECT_EQ(lists::allIds(*list()), expected);
}

// The rest of a long list is read on a connection of its own, which sees what was committed when it began: a record
// that another connection added or removed after the first page was read neither takes the place of a shown row nor
// makes one come twice, and the list ends as the file is, with a removed record gone.
TEST_F(Listing, ARecordWrittenElsewhereWhileTheListFillsLosesAndDoublesNoRow)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900) "
            "INSERT INTO im_addresses (LastName, FirstName, Linkbox) SELECT 'Name' || (i * 7 % 37), 'F' || i, "
            "'L' || i FROM n");
    const auto writeElsewhere = [](const QString& statement) {
        SQLiteDatabase other;
        other.DatabaseFile = imDB::imDBProps->imDBFile;
        other.Connect();
        other.ExecuteSQL(statement);
    };
    // Both rows belong to the first page.
    const std::pair<const char*, QString> changes[] = {
        {"added", "INSERT INTO im_addresses (LastName, Linkbox) VALUES ('Aaron', 'Aaron')"},
        {"removed", "DELETE FROM im_addresses WHERE LastName = 'Name0' AND FirstName = 'F37'"},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        QString pending = change;
        imDB::connection().BeforeStatement = [&](const QString& sql) {
            if (sql.contains("ORDER BY +") && !pending.isEmpty())
                writeElsewhere(std::exchange(pending, QString()));
        };
        const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
        listAll();
        waitUntilEnded([&] { return !list()->isFilling(); });
        ASSERT_TRUE(pending.isEmpty());

        const QStringList now = rows("SELECT id FROM im_addresses");
        expectEachListedOnce(QSet<QString>(now.begin(), now.end()));
    }
}

// Each cell of a long list shows its own stored text, whatever the cell above it held: a longer or shorter text,
// none, or one beyond ASCII, also bytes that are no UTF-8, among them the form of a half of a pair, read as the
// engine's texts always are.
TEST_F(Listing, EachCellOfALongListShowsItsOwnText)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900), "
            "names(k, name) AS (VALUES (0, 'Schmidheiny-Bachmann'), (1, 'Li'), (2, NULL), (3, 'Zoë'), (4, ''), "
            "(5, CAST(X'41FF42' AS TEXT)), (6, '12'), (7, 'Łukasz Żółć'), (8, 'Aa'), (9, CAST(X'EDA08078' AS TEXT)), "
            "(10, '007')) "
            "INSERT INTO im_addresses (LastName, City, Linkbox) SELECT (SELECT name FROM names WHERE k = i % 11), "
            "(SELECT name FROM names WHERE k = i * 4 % 11), CASE WHEN i % 2 = 0 THEN 'L' || i ELSE 'Link ' || i END "
            "FROM n");
    listAll();
    waitUntilEnded([&] { return !list()->isFilling(); });
    QHash<QString, QStringList> stored;
    const auto records = imDB::connection().SelectSQL("SELECT id, LastName, City, Linkbox FROM im_addresses");
    for (const RowSet& record : *records)
        stored[record.StringAt(0)] = {record.StringAt(1), record.StringAt(2), record.StringAt(3)};
    const QStringList ids = lists::allIds(*list());
    ASSERT_EQ(ids.size(), 900);
    const auto showsEveryRow = [&](int column, int field) {
        for (int row = 0; row < ids.size(); ++row)
            if (list()->CellTextAt(row, column) != stored[ids[row]][field])
                return false;
        return true;
    };
    for (const int field : {0, 1}) {
        bool shown = false;
        for (int column = 0; column < list()->ColumnCount() && !shown; ++column)
            shown = showsEveryRow(column, field);
        EXPECT_TRUE(shown) << field;
    }
    EXPECT_TRUE(showsEveryRow(list()->ColumnCount() + 1, 2));
}

// The rest of a long list's read gives the first page's rows again, which then show what the file holds: also a row
// that another program changed between the two reads, and a row of which a cell was changed in the list after the
// first page had come, as a script may.
TEST_F(Listing, TheFirstPagesRowsShowWhatTheRestOfTheReadGivesThem)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900) "
            "INSERT INTO im_addresses (LastName, FirstName, City, Linkbox) SELECT 'Name' || (i * 7 % 37), 'F' || i, "
            "'Town ' || i, 'L' || i FROM n");
    listAll();
    waitUntilEnded([&] { return !list()->isFilling(); });
    int city = 0;
    while (city < list()->ColumnCount() && !list()->CellTextAt(0, city).startsWith("Town "))
        ++city;
    ASSERT_LT(city, list()->ColumnCount());
    const QStringList ids = lists::allIds(*list());
    constexpr int kChangedRow = 5;
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"elsewhere",
         [&] {
             SQLiteDatabase other;
             other.DatabaseFile = imDB::imDBProps->imDBFile;
             other.Connect();
             other.ExecuteSQL("UPDATE im_addresses SET City = 'Moved' WHERE id = ?", {ids[kChangedRow]});
         }},
        {"in the list", [&] { list()->SetCellTextAt(kChangedRow, city, "Changed"); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        int shownBeforeTheRest = -1;
        imDB::connection().BeforeStatement = [&](const QString& sql) {
            if (!sql.contains("ORDER BY +") || shownBeforeTheRest >= 0)
                return;
            shownBeforeTheRest = list()->arrivedRowCount();
            change();
        };
        const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
        listAll();
        waitUntilEnded([&] { return !list()->isFilling(); });
        EXPECT_GT(shownBeforeTheRest, kChangedRow);
        ASSERT_EQ(lists::allIds(*list()), ids);
        QHash<QString, QString> stored;
        const auto records = imDB::connection().SelectSQL("SELECT id, City FROM im_addresses");
        for (const RowSet& record : *records)
            stored[record.StringAt(0)] = record.StringAt(1);
        EXPECT_EQ(list()->CellTextAt(kChangedRow, city), stored[ids[kChangedRow]]);
        for (int row = 0; row < list()->RowCount(); ++row)
            ASSERT_EQ(list()->CellTextAt(row, city), stored[ids[row]]) << row;
    }
}

// The rest of a long search is sorted by the names' keys in the language's order: its rows are in the order of the
// names' collation, accents, case and empty names included, and so are rows whose names another program changed just
// before the read, which wait for their keys.
TEST_F(Listing, ALongSearchIsInTheLanguagesOrderAlsoWhereRowsWaitForTheirKeys)
{
    addNamesThatTheLanguageOrders();
    QString pending = "UPDATE im_addresses SET LastName = CASE WHEN id % 2 = 0 THEN 'muller' ELSE NULL END, "
                      "FirstName = 'Änne' WHERE id % 7 = 0";
    qint64 waiting = 0;
    QString rest;
    imDB::connection().BeforeStatement = [&](const QString& sql) {
        if (!sql.contains("ORDER BY +") || pending.isEmpty())
            return;
        rest = sql;
        SQLiteDatabase other;
        other.DatabaseFile = imDB::imDBProps->imDBFile;
        other.Connect();
        other.ExecuteSQL(std::exchange(pending, QString()));
        waiting = other.SelectValue("SELECT count(*) FROM im_addresses WHERE order_LastName IS NULL").IntegerValue();
    };
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    controller().FillListboxWithSearchResult("%hit%");
    waitUntilEnded([&] { return !list()->isFilling(); });
    ASSERT_TRUE(pending.isEmpty());
    EXPECT_THAT(rest.toStdString(), testing::HasSubstr("coalesce("));
    EXPECT_GT(waiting, 100);

    EXPECT_EQ(lists::allIds(*list()),
              rows("SELECT id FROM im_addresses WHERE Linkbox LIKE 'hit%' ORDER BY LastName COLLATE LANGUAGE, "
                   "FirstName COLLATE LANGUAGE, id"));
}

// A search's list read again, as after a deletion, finds what another program wrote since the search with the file's
// triggers off, which the search index did not note: the refresh asks the index as a search made now would.
TEST_F(Listing, ARefreshOfASearchFindsWhatAnotherProgramWroteUnnotedSince)
{
    addNamesThatTheLanguageOrders();
    takeTheNotedAddresses();
    controller().FillListboxWithSearchResult("%hit 1%");
    waitUntilEnded([&] { return !list()->isFilling(); });
    ASSERT_THAT(list()->imSQL.toStdString(), testing::HasSubstr("MATCH"));
    const QString hits = "SELECT id FROM im_addresses WHERE Linkbox LIKE '%hit 1%' ORDER BY LastName COLLATE "
                         "LANGUAGE, FirstName COLLATE LANGUAGE, id";
    EXPECT_EQ(lists::allIds(*list()), rows(hits));
    {
        SQLiteDatabase other;
        other.DatabaseFile = imDB::imDBProps->imDBFile;
        other.Connect();
        other.FireTriggers(false);
        other.ExecuteSQL("INSERT INTO im_addresses (LastName, Linkbox) VALUES ('Zander', 'hit 1 late')");
        other.ExecuteSQL("UPDATE im_addresses SET Linkbox = 'hit 1 too' WHERE id = 3");
    }
    controller().FillListboxRefresh();
    waitUntilEnded([&] { return !list()->isFilling(); });
    EXPECT_EQ(lists::allIds(*list()), rows(hits));
    EXPECT_TRUE(lists::allIds(*list()).contains("3"));
}

// A search of a long table whose index gives few records, a rare text's, reads them once, on the reader of every row,
// where a reader of the first page beside it looked into each of them a second time; a common text's first page
// still comes from a reader of its own. Either shows every record that its LIKE finds, in the list's order.
TEST_F(Listing, ARareTextIsReadOnceAndACommonOnesFirstPageOnItsOwn)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO im_addresses (LastName, FirstName, Linkbox) SELECT 'Name' || (i * 7919 % 20011), 'First', "
            "CASE WHEN i % 80 = 0 THEN 'rare ' ELSE 'plain ' END || i FROM n",
            {lists::kEngineSortsFrom});
    takeTheNotedAddresses();
    std::mutex mutex;
    QStringList pages;
    imDB::connection().BeforeStatement = [&](const QString& sql) {
        const std::lock_guard lock(mutex);
        if (sql.contains(" MATCH ") && sql.endsWith(QString(" LIMIT %1").arg(lists::kFirstPageRows)) &&
            !sql.startsWith("EXPLAIN"))
            pages << sql;
    };
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    for (const auto& [text, pagesOfTheirOwn] : {std::pair("rare", 0), std::pair("plain", 1)}) {
        SCOPED_TRACE(text);
        {
            const std::lock_guard lock(mutex);
            pages.clear();
        }
        controller().FillListboxWithSearchResult(QString("%%1%").arg(text));
        ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }));
        ASSERT_THAT(list()->imSQL.toStdString(), testing::HasSubstr("MATCH"));
        const QStringList hits = rows(QString("SELECT id FROM im_addresses WHERE Linkbox LIKE '%%1%' ORDER BY LastName "
                                              "COLLATE LANGUAGE, FirstName COLLATE LANGUAGE, id")
                                          .arg(text));
        EXPECT_GT(hits.size(), lists::kFirstPageRows);
        EXPECT_EQ(lists::allIds(*list()), hits);
        const std::lock_guard lock(mutex);
        EXPECT_EQ(pages.size(), pagesOfTheirOwn);
    }
}

// A search of a long table reads its records in parts, each sorted alone, and shows every record that its LIKE
// finds once, in the list's order, as a read of every record does: those whose texts the index holds, those that
// another program changed since, which the index has only noted, one moved to a rowid beyond the others, and rows that
// wait for their keys.
TEST_F(Listing, ASearchReadInPartsShowsEveryHitOnceInTheListsOrder)
{
    const qint64 before = std::exchange(lists::searchedInPartsFrom, 100);
    const ScopeExit restore([before] { lists::searchedInPartsFrom = before; });
    addNamesThatTheLanguageOrders();
    takeTheNotedAddresses();
    ASSERT_EQ(count("im_search_addresses_changed WHERE rowid > 0"), 0);
    {
        SQLiteDatabase other;
        other.DatabaseFile = imDB::imDBProps->imDBFile;
        other.Connect();
        other.ExecuteSQL("UPDATE im_addresses SET Linkbox = 'a late hit' WHERE id % 30 = 3");
        other.ExecuteSQL("UPDATE im_addresses SET Linkbox = 'missed now' WHERE id % 30 = 1");
        other.ExecuteSQL("UPDATE im_addresses SET id = 5000 WHERE id = 2");
        other.ExecuteSQL("UPDATE im_addresses SET LastName = 'Anders', FirstName = 'Änne' WHERE id % 7 = 0");
    }
    ASSERT_NO_FATAL_FAILURE(compareTheIndexWithTheAddresses());
    ASSERT_GT(count("im_search_addresses_changed WHERE rowid > 0"), 100);
    ASSERT_GT(count("im_addresses WHERE order_LastName IS NULL"), 100);
    QStringList parts;
    imDB::connection().BeforeStatement = [&](const QString& sql) {
        if (sql.contains("rowid BETWEEN"))
            parts << sql;
    };
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    controller().FillListboxWithSearchResult("%hit%");
    waitUntilEnded([&] { return !list()->isFilling(); });
    EXPECT_GE(parts.size(), 2);
    for (const QString& part : parts)
        EXPECT_THAT(part.toStdString(), testing::HasSubstr("MATCH"));

    const QStringList hits = rows("SELECT id FROM im_addresses WHERE Linkbox LIKE '%hit%' ORDER BY LastName COLLATE "
                                  "LANGUAGE, FirstName COLLATE LANGUAGE, id");
    EXPECT_GT(hits.size(), 500);
    EXPECT_TRUE(hits.contains("5000"));
    EXPECT_EQ(lists::allIds(*list()), hits);
}

// The rows of a search read in parts come with their texts written on the parts' threads, which the list takes whole
// past its first page: every cell of every row reads as that of the same search read as one, in the same order, also
// where it repeats the row before's, is unique, no ASCII, a number, empty or long; and a search that replaced one whose
// rows were still coming shows its own rows alone.
TEST_F(Listing, ASearchReadInPartsShowsEveryCellAsASearchReadAsOne)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO im_addresses (LastName, FirstName, Organisation, City, Phone, Linkbox) SELECT "
            "CASE i % 5 WHEN 0 THEN 'Müller' WHEN 1 THEN NULL ELSE 'Name' || (i % 41) END, 'First' || i, "
            "CASE WHEN i % 7 = 0 THEN printf('%.300c', 'o') ELSE 'Society ' || (i % 3) END, 'Town' || (i % 13), "
            "i * 11, CASE WHEN i % 4 > 0 THEN 'hit ' ELSE 'other ' END || i FROM n");
    takeTheNotedAddresses();
    const auto cells = [&] {
        QStringList shown;
        for (int row = 0; row < list()->RowCount(); ++row) {
            QStringList texts;
            for (int column = 0; column < list()->ColumnCount() + 2; ++column)
                texts << list()->CellTextAt(row, column);
            shown << texts.join(u'|');
        }
        return shown;
    };
    const auto search = [&](const QString& text) {
        controller().FillListboxWithSearchResult(text);
        waitUntilEnded([&] { return !list()->isFilling(); });
        return cells();
    };
    const QStringList hits = search("%hit%");
    const QStringList others = search("%other%");
    ASSERT_EQ(hits.size(), 2250);
    ASSERT_EQ(others.size(), 750);
    EXPECT_THAT(hits.join(u'\n').toStdString(), testing::HasSubstr(QString(300, u'o').toStdString()));

    const qint64 before = std::exchange(lists::searchedInPartsFrom, 100);
    const ScopeExit restore([before] { lists::searchedInPartsFrom = before; });
    QStringList parts;
    imDB::connection().BeforeStatement = [&](const QString& sql) {
        if (sql.contains("rowid BETWEEN"))
            parts << sql;
    };
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    EXPECT_EQ(search("%hit%"), hits);
    EXPECT_GE(parts.size(), 2);
    {
        // The first search's reader waits once it has handed on some rows past the first page, until it is stopped.
        const sql::ReaderHeldPartWay held(1'000);
        controller().FillListboxWithSearchResult("%hit%");
        waitUntilEnded([&] { return list()->arrivedRowCount() >= 1'000; });
        ASSERT_TRUE(list()->isFilling());
        EXPECT_EQ(search("%other%"), others);
    }
    EXPECT_EQ(search("%hit%"), hits);
}

// A last name that another program stored as a blob sorts among the texts by its text, as its key does: in a list's
// first page, in the rest of the list and in a search alike, where the rest of a list put it after every text, away
// from where the first page had shown it, and a search of the same rows left it among the texts.
TEST_F(Listing, ANameStoredAsABlobHasOnePlaceInTheFirstPageTheRestAndASearch)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900) "
            "INSERT INTO im_addresses (LastName, FirstName, Linkbox) SELECT printf('Name%03d', i % 97), 'F', "
            "'hit ' || i FROM n");
    {
        SQLiteDatabase other;
        other.DatabaseFile = imDB::imDBProps->imDBFile;
        other.Connect();
        other.ExecuteSQL("UPDATE im_addresses SET LastName = CAST('Aaa' AS BLOB) WHERE id = 5");
        other.ExecuteSQL("UPDATE im_addresses SET LastName = CAST('Name050' AS BLOB) WHERE id = 7");
    }
    const auto arrivedIds = [&] {
        QStringList ids;
        for (int row = 0; row < list()->arrivedRowCount(); ++row)
            ids << list()->CellTextAt(row, list()->ColumnCount());
        return ids;
    };
    const std::pair<const char*, std::function<void()>> fills[] = {
        {"every address", [&] { listAll(); }},
        {"a search", [&] { controller().FillListboxWithSearchResult("%hit%"); }},
    };
    std::vector<QStringList> orders;
    for (const auto& [what, fill] : fills) {
        SCOPED_TRACE(what);
        fill();
        const QStringList firstPage = arrivedIds();
        waitUntilEnded([&] { return !list()->isFilling(); });
        const QStringList listed = lists::allIds(*list());
        ASSERT_EQ(listed.size(), 900);
        EXPECT_GE(firstPage.size(), 200);
        EXPECT_EQ(listed.mid(0, firstPage.size()), firstPage);
        EXPECT_EQ(listed.indexOf("5"), 0);
        // The first of the rows of its name, by its id, after those of the name before.
        const qsizetype at = listed.indexOf("7");
        ASSERT_TRUE(at > 0 && at + 1 < listed.size()) << at;
        EXPECT_EQ(rows("SELECT LastName FROM im_addresses WHERE id IN (" + listed.value(at - 1) + ", " +
                       listed.value(at + 1) + ") ORDER BY LastName"),
                  QStringList({"Name049", "Name050"}));
        orders.push_back(listed);
    }
    EXPECT_EQ(orders[0], orders[1]);
}

// A fill selects its first row only where no row is selected once its rows are in, as one that a handler of the rows
// selected is.
TEST_F(Listing, AFillSelectsItsFirstRowOnlyWhereNoRowIsSelected)
{
    addAddresses({"A", "B", "C", "D"});
    const auto selecting = list()->imRowsAdded.connect([this] {
        if (list()->arrivedRowCount() > 2 && list()->SelectedRowIndex() < 0)
            list()->SetSelectedRowIndex(2);
    });
    listAll();
    list()->imRowsAdded.disconnect(selecting);
    EXPECT_EQ(list()->SelectedRowIndex(), 2);
    EXPECT_EQ(list()->selectedRowCountUpTo(2), 1);
    listAll();
    EXPECT_EQ(list()->SelectedRowIndex(), 0);
}

// A long list read again by the ids of its rows has the engine's reader put those ids in ascending order, which it
// gathers much sooner than in the list's, so that the window need not sort them; the rows, their order and the
// statement that scripts see stay those of the ids given.
TEST_F(Listing, IdsGivenAsOneValueReachTheEngineAscendingAndScriptsSeeThemAsGiven)
{
    addAddresses({"Meier", "Abel", "Zorn", "Berg"});
    const auto query = controller().msql->DoSQL_SelectList_IDs(sql::idListValue({4, 2, 3, 2}));
    ASSERT_TRUE(query);
    ASSERT_EQ(query->values.size(), 1);
    EXPECT_EQ(query->values[0].toByteArray(), sql::idListValue({4, 2, 3, 2}));
    EXPECT_TRUE(query->statement.contains(sql::inIdListInAnyOrder("id"))) << query->statement.toStdString();
    EXPECT_TRUE(query->forScripts().contains("id IN (4,2,3,2)")) << query->forScripts().toStdString();
    const auto idsRead = [&](const QVariantList& values) {
        QStringList ids;
        const auto found = imDB::connection().SelectSQL(query->statement, values);
        for (const RowSet& row : *found)
            ids << row.ColumnAt(0).StringValue();
        return ids;
    };
    const QStringList read = idsRead(query->values);
    EXPECT_EQ(read.size(), 3);
    EXPECT_EQ(read, idsRead({sql::idListValue({2, 3, 4})}));
}

// A search paints the list's rows once, whether they come before the window paints or after it: what is asked for on
// the way (the emptied list, the sort mark, the selection, the rows) is one paint, and the linked lists of the first
// row paint in their own place.
TEST_F(Listing, ASearchPaintsTheListOnce)
{
    QStringList names;
    for (int number = 0; number < 300; ++number)
        names << QString("Name%1").arg(number);
    addAddresses(names);
    listAll();
    waitUntilEnded([&] { return !list()->isFilling(); });
    settle();
    for (const char* searched : {"%Name1%", "%Name2%", "%Name1%"}) {
        SCOPED_TRACE(searched);
        const int paints = lists::paintsOfRows(list(), [&] {
            controller().FillListboxWithSearchResult(searched);
            waitUntilEnded([&] { return !list()->isFilling(); });
            settle();
        });
        EXPECT_EQ(list()->RowCount(), 111);
        EXPECT_EQ(paints, 1);
    }
}

// An index whose blocks another program garbled, which the file's own check does not look into, gives no answer: the
// search is made again without it and shows what it would have shown, without a message, and the index is made anew
// behind the window.
TEST_F(Listing, ASearchWhoseIndexDoesNotAnswerLooksIntoEveryRecord)
{
    addAddresses({"Meier", "Meiner", "Müller", "Amei"});
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    execute("UPDATE im_search_addresses_data SET block = substr(block, 1, 4) WHERE id > 10");
    ASSERT_EQ(value("PRAGMA integrity_check").StringValue(), "ok");
    const QStringList found = {"4", "1", "2"};
    controller().FillListboxWithSearchResult("%mei%");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(lists::allIds(*list()), found);
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    execute("CREATE VIRTUAL TABLE temp.search_terms USING fts5vocab(main, im_search_addresses, instance)");
    EXPECT_EQ(count("(SELECT DISTINCT doc FROM temp.search_terms)"), 4);
    execute("INSERT INTO im_search_addresses (im_search_addresses) VALUES ('integrity-check')");
    controller().FillListboxWithSearchResult("%mei%");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(lists::allIds(*list()), found);
    EXPECT_THAT(list()->imSQL.toStdString(), testing::HasSubstr("MATCH"));
}

// Another program that drops the search index's notes while the window rests, with no list filled since, has its own
// writes into the file fail on the file's triggers until the notes are there again: the program sees the file's
// schema change and makes them anew after a rest, as after a fill, and a search finds what the other program wrote.
TEST_F(Listing, NotesThatAnotherProgramDroppedWhileTheWindowRestsAreMadeAnew)
{
    addAddresses({"Meier", "Amei"});
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    const ScopeExit restore([watch = imUI_ToSQL::SchemaWatchMs, delay = imUI_ToSQL::KeptSortIndexDelayMs] {
        imUI_ToSQL::SchemaWatchMs = watch;
        imUI_ToSQL::KeptSortIndexDelayMs = delay;
    });
    imUI_ToSQL::SchemaWatchMs = 20;
    imUI_ToSQL::KeptSortIndexDelayMs = 50;
    // As the login leaves the window.
    controller().keepIndexesWhenIdle();
    waitOutTimersOf(500);
    SQLiteDatabase other;
    other.DatabaseFile = imDB::imDBProps->imDBFile;
    other.Connect();
    const QString drop = "DROP TABLE im_search_addresses_changed";
    for (const QStringList& replaced :
         {QStringList{drop}, QStringList{drop, "CREATE VIEW im_search_addresses_changed AS SELECT 1 AS record"}}) {
        SCOPED_TRACE(replaced.join("; ").toStdString());
        for (const QString& statement : replaced)
            other.ExecuteSQL(statement);
        EXPECT_THROW(other.ExecuteSQL("INSERT INTO im_addresses (LastName) VALUES ('refused')"), DatabaseException);
        ASSERT_TRUE(waitUntil(
            [&] {
                return other
                           .SelectValue("SELECT count(*) FROM sqlite_master WHERE name = 'im_search_addresses_changed' "
                                        "AND type = 'table'")
                           .IntegerValue() == 1;
            },
            10'000));
        other.ExecuteSQL("INSERT INTO im_addresses (LastName, Linkbox) VALUES ('Meister', 'Meister')");
    }
    controller().FillListboxWithSearchResult("%meist%");
    waitUntilEnded([&] { return !list()->isFilling(); });
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(lists::allIds(*list()), rows("SELECT id FROM im_addresses WHERE LastName = 'Meister' ORDER BY id"));
    EXPECT_EQ(lists::allIds(*list()).size(), 2);
}

// A long list is read behind the window, where the index may fail too, as where another program garbled the pages of
// the searched text alone, which holds no term of the records that the check of the index asks for: the search is
// made again without the index, every row comes, and nothing is told.
TEST_F(Listing, ASearchWhoseIndexFailsBehindTheWindowLooksIntoEveryRecord)
{
    constexpr int addresses = lists::kEngineSortsFrom + 1000;
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO im_addresses "
            "(LastName, FirstName, City) SELECT 'abel' || printf('%05d', i), 'Jo', CASE WHEN i % 2 = 0 THEN 'Xylophon' "
            "END FROM n",
            {addresses});
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    // The last pages of the index's terms, which hold those of the city's first letters, the last in their order.
    execute("UPDATE im_search_addresses_data SET block = substr(block, 1, 4) WHERE id IN (SELECT id FROM "
            "im_search_addresses_data WHERE id > 10 AND length(block) > 1000 ORDER BY id DESC LIMIT 3)");
    ASSERT_EQ(value("PRAGMA integrity_check").StringValue(), "ok");
    controller().FillListboxWithSearchResult("%xylo%");
    // The read that the index fails ends the fill, which is made again in the next turn of the events.
    waitUntilEnded([&] { return !list()->isFilling(); });
    settle();
    waitUntilEnded([&] { return !list()->isFilling(); });
    ASSERT_EQ(list()->arrivedRowCount(), addresses / 2);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_FALSE(list()->holdsOnlyAPart);
    EXPECT_EQ(lists::allIds(*list()), rows("SELECT id FROM im_addresses WHERE City = 'Xylophon' ORDER BY LastName"));
    EXPECT_TRUE(sessionLog().contains("The search index of addresses did not answer"));
}
