/*
 * Exercises the database layer through the global imDatabase, from listing tables and keeping
 * error state to connecting with a key, filing records under keywords and numbering invoices.
 * Tests put rows in with plain SQL, call the interface and read the tables back, so what counts is
 * what was stored. A batch has a fixed order: begin, add or remove, then finish with true to keep
 * the work or false to drop it. Its work shows to other readers only once it is committed.
 */
#include "database_test.h"

#include "core/db/session/connection_properties.h"
#include "core/db/session/counters.h"
#include "platform/sql/sqlite_database.h"
#include "support/failing_statement.h"

#include <thread>

using namespace testing;
using imDB::imDatabase;

namespace {

class Backend : public DatabaseTest {};

// The database's tables, without those that the program keeps for itself in the file, as the search index's.
TEST_F(Backend, ListsTheTablesWithoutThoseThatTheProgramKeepsForItself)
{
    execute("INSERT INTO im_addresses (LastName) VALUES ('Meier')");
    // The index really has tables in the file; without this check the empty filter below could
    // pass merely because there was nothing to leave out.
    ASSERT_GE(count("sqlite_master WHERE type = 'table' AND name LIKE 'im_search_addresses%'"), 3);
    for (const ::Ref<RowSet>& tables : {imDatabase->Tables(), imDatabase->TablesChecked()}) {
        ASSERT_TRUE(tables);
        QStringList listed;
        for (const RowSet& row : *tables)
            listed << row.Column("TableName").StringValue();
        EXPECT_THAT(listed, IsSupersetOf({"im_addresses", "im_events", "im_scripts", "im_screen_fields"}));
        EXPECT_THAT(listed.filter("search"), IsEmpty());
        // The number comes from the file's own catalogue, so a missing table fails here even when
        // it is none of the four named above.
        EXPECT_EQ(listed.size(), count("sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND name "
                                       "NOT LIKE 'im_search_%'"));
    }
}

TEST_F(Backend, PlainStatementsRecordAndCheckedOnesAlsoThrow)
{
    EXPECT_FALSE(imDatabase->SelectSQL("SELECT * FROM nowhere"));
    EXPECT_THAT(imDatabase->ErrorMessage().toStdString(), HasSubstr("nowhere"));
    // Asking for the last id leaves the recorded error standing; the next call that succeeds, here
    // the listing of tables, clears it.
    imDatabase->LastInsertID("im_addresses");
    EXPECT_TRUE(imDatabase->Error());
    EXPECT_TRUE(imDatabase->Tables());
    EXPECT_FALSE(imDatabase->Error());

    EXPECT_THROW(imDatabase->AddRowChecked("nowhere", {{"a", 1}}), DatabaseException);
    EXPECT_TRUE(imDatabase->Error());
    // Nothing was begun, so the commit itself fails, and its message is the one found afterwards
    // instead of that about the missing table.
    imDatabase->Commit();
    EXPECT_THAT(imDatabase->ErrorMessage().toStdString(), HasSubstr("no transaction is active"));

    imDatabase->Begin();
    imDatabase->AddRow("im_addresses", {{"LastName", "Meier"}});
    imDatabase->Rollback();
    EXPECT_EQ(count("im_addresses"), 0);

    imDatabase->Close();
    // Without a connection the plain form still does not throw, so a caller learns of the failure
    // only by asking for the error.
    imDatabase->ExecuteSQL("SELECT 1");
    EXPECT_EQ(imDatabase->ErrorCode(), -1);
    EXPECT_EQ(imDatabase->ErrorMessage(), "No database connection.");
}

// Work behind the window that the file has no room for, as a kept sort's index on a full disk, is rolled back and
// waited for by nobody: the log says why it is missing.
TEST_F(Backend, WorkBehindTheWindowThatTheFileHasNoRoomForIsLoggedWithItsReason)
{
    restartLog();
    execute("INSERT INTO im_addresses (LastName, City) VALUES ('Meier', 'Bern')");
    auto& file = dynamic_cast<SQLiteDatabase&>(imDB::connection());
    const qint64 pages = file.SelectValue("PRAGMA page_count").IntegerValue();
    // The limit belongs to a connection and is not stored in the file, so it travels in the same
    // list as the index it has to stop. With 200 pages in the file the limit is 200, and the index
    // would need page 201.
    ASSERT_TRUE(file.ExecuteInBackground({"PRAGMA max_page_count = " + QString::number(pages),
                                          "CREATE INDEX addresses_by_city ON im_addresses (City)"}));
    // True from the call above meant only that the work was accepted; whether it succeeded is
    // known here.
    EXPECT_FALSE(file.AwaitBackgroundWrites());
    const QStringList told = logged("behind the window");
    ASSERT_EQ(told.size(), 1);
    EXPECT_THAT(told[0].toStdString(), AllOf(HasSubstr("rolled back"), HasSubstr("full")));
    EXPECT_EQ(count("sqlite_master WHERE name = 'addresses_by_city'"), 0);
}

TEST_F(Backend, ConnectsOnlyToAnExistingFileWithItsKey)
{
    options = {.fileName = "Secret.kvadb", .key = "right"};
    ASSERT_TRUE(reopen());
    for (const QString key : {"", "wrong"}) {
        // Connect reads the key from the shared properties at each call, so a failed attempt can
        // be followed by a good one on the same object, which also clears the error.
        imDB::imDBProps->EncryptionKey = key;
        EXPECT_FALSE(imDatabase->Connect());
        EXPECT_EQ(imDatabase->ErrorCode(), 21);
    }
    imDB::imDBProps->EncryptionKey = "right";
    EXPECT_TRUE(imDatabase->Connect());
    EXPECT_FALSE(imDatabase->Error());

    for (const FolderItem& missing : {FolderItem(), FolderItem(support::inHome("Missing.kvadb"))}) {
        imDB::imDBProps->imDBFile = missing;
        EXPECT_FALSE(imDatabase->Connect());
        // SQLite can create a file that it is asked to open, so a failed connect must also be
        // shown to leave no new file behind.
        EXPECT_FALSE(missing.Exists());
    }
}

TEST_F(Backend, ABatchFilesEachRecordOnceAndOnlyWhenCommitted)
{
    // Record 7 is under key 9 already, while record 5 is only under key 8 and can still be filed
    // under 9.
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (7, 9), (5, 8)");
    const auto batch = imDatabase.as<IDBKeywordBatch>();
    EXPECT_EQ(failureOf([&] { batch->AddKeywordBatch("adr", "9", "5"); }), "No active bulk tag transaction.");

    batch->BeginKeywordBatch();
    EXPECT_EQ(failureOf([&] { batch->BeginKeywordBatch(); }), "A bulk tag assignment is already running.");
    // A refused call does not end the batch: the valid ones further down still file into it.
    EXPECT_EQ(failureOf([&] { batch->AddKeywordBatch("address", "9", "5"); }), "Invalid module for tag assignment.");
    EXPECT_EQ(failureOf([&] { batch->AddKeywordBatch("adr", "", "x"); }), "Empty ID for tag assignment.");
    EXPECT_EQ(failureOf([&] { batch->AddKeywordBatch("adr", "9", "5 OR 1"); }), "Invalid ID for tag assignment.");
    // The module's name is accepted in capitals too, and ids count as numbers: 005 is the record 5
    // just filed, so the second call answers false.
    EXPECT_TRUE(batch->AddKeywordBatch("ADR", "9", "5"));
    EXPECT_FALSE(batch->AddKeywordBatch("adr", "9", "005"));
    EXPECT_FALSE(batch->AddKeywordBatch("adr", "9", "7"));
    // The count does not see the batch's new row before the commit, only the two from the start.
    EXPECT_EQ(count("im_key_adr"), 2);
    batch->FinishKeywordBatch(true);

    batch->BeginKeywordBatch();
    batch->AddKeywordBatch("adr", "9", "6");
    batch->FinishKeywordBatch(false);
    EXPECT_THAT(rows("SELECT adr_id, key_id FROM im_key_adr ORDER BY id"), ElementsAre("7|9", "5|8", "5|9"));
}

// More records than one statement takes, in no order: one named twice within a statement and one across two, one filed
// before the batch.
TEST_F(Backend, ABatchFilesManyRecordsAtOnceEachOnce)
{
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (7, 9), (5, 8)");
    QStringList ids;
    for (int id = 1200; id >= 1; --id)
        ids << QString::number(id);
    ids.append({"0005", "7", "1200"});
    const auto batch = imDatabase.as<IDBKeywordBatch>();
    batch->BeginKeywordBatch();
    // One bad id refuses the whole list: 1201 is valid and stands first, yet the highest record
    // found below is 1200.
    const QStringList invalid{"1201", "12a"};
    EXPECT_EQ(failureOf([&] { batch->AddKeywordBatchRecords("adr", "9", invalid); }), "Invalid ID for tag assignment.");
    // The list names 1200 different records; 0005, 7 and 1200 at its end are repeats, and 7 was
    // filed before, which leaves 1199.
    EXPECT_EQ(batch->AddKeywordBatchRecords("adr", "9", ids), 1199);
    EXPECT_EQ(batch->AddKeywordBatchRecords("adr", "9", {}), 0);
    batch->FinishKeywordBatch(true);
    EXPECT_THAT(rows("SELECT key_id, count(*), count(DISTINCT adr_id), min(adr_id), max(adr_id) FROM im_key_adr "
                     "GROUP BY key_id"),
                ElementsAre("8|1|1|5|5", "9|1200|1200|1|1200"));

    // And out again: all but the last, in one transaction; those not in the folder and another folder's stay.
    ids.removeAll("1200");
    ids << "5000";
    batch->BeginKeywordBatch();
    EXPECT_EQ(failureOf([&] { batch->RemoveKeywordBatchRecords("adr", "9", invalid); }),
              "Invalid ID for tag assignment.");
    // Records 1 to 1199 go, the 7 from before the batch among them; the repeats and the unknown
    // 5000 add nothing to the number.
    EXPECT_EQ(batch->RemoveKeywordBatchRecords("adr", "9", ids), 1199);
    batch->FinishKeywordBatch(true);
    EXPECT_THAT(rows("SELECT key_id, adr_id FROM im_key_adr ORDER BY 1, 2"), ElementsAre("8|5", "9|1200"));
}

// The numbers are read after the commit, on the batch's connection; a statement that fails only goes without one.
TEST_F(Backend, ABatchCountsWhatItFiledOnceCommitted)
{
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (7, 9), (5, 8)");
    const auto batch = imDatabase.as<IDBKeywordBatch>();
    batch->BeginKeywordBatch();
    EXPECT_EQ(batch->AddKeywordBatchRecords("adr", "9", {"1", "2", "7"}), 2);
    const QString inFolder = "SELECT COUNT(*) FROM im_key_adr WHERE key_id = 9";
    const QString all = "SELECT COUNT(*) FROM im_key_adr";
    const QString broken = "SELECT COUNT(*) FROM im_no_such_table";
    const auto counted = batch->FinishKeywordBatchCounting({inFolder, broken, all});
    // The results are keyed by the statement's text, and the default of -1 tells a missing entry
    // from a count of zero.
    EXPECT_EQ(counted.value(inFolder, -1), 3);
    EXPECT_EQ(counted.value(all, -1), 4);
    EXPECT_FALSE(counted.contains(broken));
    EXPECT_EQ(count("im_key_adr"), 4);
    // The connection is closed: another batch begins.
    batch->BeginKeywordBatch();
    batch->FinishKeywordBatch(false);
    EXPECT_TRUE(batch->FinishKeywordBatchCounting({all}).isEmpty());
}

TEST_F(Backend, InvoiceNumbersCountUpWithinTheYearAndWaitForOtherWriters)
{
    const QString year = QString::number(QDate::currentDate().year());
    execute("INSERT INTO im_invoicecounter (year, counter) VALUES ('1999', 70)");
    EXPECT_EQ(imDB::imGetInvoiceNumber(), year + "-1");

    // The other connection holds the write lock with the counter raised from 1 to 2 but not
    // committed. The next number must wait for that commit and then be 3; read too early, it would
    // be 2 a second time.
    const auto other = openFile(databaseFile());
    other->ExecuteSQL("BEGIN IMMEDIATE");
    other->ExecuteSQL("UPDATE im_invoicecounter SET counter = 2 WHERE year = ?", {year});
    // The thread uses the other connection by reference; declared after it, it is joined before
    // that connection goes.
    const std::jthread otherUser([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        other->ExecuteSQL("COMMIT");
    });
    EXPECT_EQ(imDB::imGetInvoiceNumber(), year + "-3");

    {
        const FailingStatement failure(imDB::connection(), 1, "COMMIT");
        // A number whose commit failed is not handed out, and the counter stays at 3.
        EXPECT_EQ(imDB::imGetInvoiceNumber(), "");
    }
    EXPECT_THAT(rows("SELECT counter FROM im_invoicecounter ORDER BY year"), ElementsAre("70", "3"));
}

} // namespace
