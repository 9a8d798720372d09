// Layout changes on the test server: the tables follow the new layout without losing a row, and a change that fails
// part of the way leaves the tables and the layout as they were.
#include "core/app/app.h"
#include "core/db/layout/layout_store.h"
#include "core/db/mysql/mysql_backend.h"
#include "core/texts/texts.h"
#include "mysql_fixture.h"
#include "platform/sql/mysql_database.h"
#include "platform/sql/sqlite_database.h"
#include "support/base/paths.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <csignal>
#include <functional>

#include <deque>

using testing::HasSubstr;
using testing::StartsWith;

namespace {

// Statements that the connections wait for, in order, by their beginning. One that fails is refused as by the server,
// or, where it says so, loses the connection; the others only mark a point in the run.
struct Awaited {
    // Compared with QString::startsWith, so case and backticks count: the text must open the
    // statement exactly as the backend words it.
    QString start;
    // True by default, so an entry with nothing but a statement's beginning is one that gets
    // refused.
    bool fails = true;
    // Looked at before `fails`, so an entry with both set closes the connection and never reports
    // a deadlock.
    bool losesConnection = false;
};
// One queue for all connections that the test's maker builds. Only the front entry is compared
// with a statement, and a match removes it, so a later entry stays dormant until those before it
// have been met. It outlives a single test, which is why SetUp and TearDown empty it.
std::deque<Awaited> awaited;

// Stands in for the real connection below imDB_MySQL. A refused statement never reaches the
// server, so the server's state stays that of the statement before it, while the backend sees the
// same exception type and code as for a real error.
class FailingConnection : public MySQLDatabase {
protected:
    Ref<RowSet> run(const QString& sql, const QVariantList& values, const RowVisitor& visit) override
    {
        // A statement that matches only a later entry passes untouched. With the queue {UPDATE,
        // COMMIT}, commits that come before the first matching UPDATE go through as usual.
        if (!awaited.empty() && sql.startsWith(awaited.front().start)) {
            // Copied, because pop_front destroys the entry that a reference would point to. Taking
            // it out before the throw also lets the same statement succeed when it is tried again.
            const Awaited step = awaited.front();
            awaited.pop_front();
            if (step.losesConnection) {
                // Closing first makes the loss real: the server ends the session, and with it go
                // its open transaction, its temporary tables and its named locks. The backend
                // cannot go on over this connection after the exception.
                Close();
                throw DatabaseException("Lost connection to server during query", 2013);
            }
            if (step.fails)
                throw DatabaseException("Deadlock found when trying to get lock", 1213);
        }
        // Entries that only mark a point end up here too, so the marked statement still runs.
        return MySQLDatabase::run(sql, values, visit);
    }
};

// Every test starts from a migrated database with the fields Note and Code and one record in them.
// Tests edit the SQLite copy `working` through addField and change, apply it with migrate, and
// then read the server through `admin` to see what has become of the tables and the stored layout.
class MySQLLayout : public OnMySQLServer {
public:
    void SetUp() override
    {
        OnMySQLServer::SetUp();
        // A skip in the base's SetUp only returns from that function, so it has to be asked for
        // here before anything uses the server.
        if (IsSkipped())
            return;
        // Has to come before open, so that the session already gets its connection from this
        // maker. The former maker is kept for TearDown.
        m_maker = imDB_MySQL::setConnectionMaker([] { return makeRef<FailingConnection>(); });
        ASSERT_TRUE(open(admin));
        ASSERT_TRUE(admin.PrepareLogin(true)) << admin.ErrorMessage().toStdString();
        // Emptied and made anew, so that files of an earlier run do not count as backups of this
        // one.
        const FolderItem folder(support::inHome("backups"));
        QDir(folder.NativePath()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder.NativePath()));
        App().vFolderBackup = folder;

        loadWorkingLayout();
        // Two fields of this test's own, with a record that has values in them.
        addField("T-NOTE", "Note");
        // The length of 40 is what the later cases measure against: 80 widens it, 20 is refused in
        // the editor, and an import may go down to 5 because the stored value fits.
        addField("T-CODE", "Code", {{"IsIndexed", 1}, {"Length", 40}});
        ASSERT_TRUE(migrate()) << admin.ErrorMessage().toStdString();
        // 'M-1' has three characters, which decides the import cases: it fits VARCHAR(5) but not
        // VARCHAR(2).
        admin.ExecuteChecked("INSERT INTO im_addresses (LastName, Note, Code) VALUES ('Meier', 'keep me', 'M-1')");
        awaited.clear();
    }

    void TearDown() override
    {
        if (IsSkipped())
            return;
        // Entries that a failed test did not use up would otherwise hit the statements of the next
        // one.
        awaited.clear();
        imDB_MySQL::setConnectionMaker(m_maker);
        admin.Close();
        // Roles belong to the server and not to a database, so they are dropped on their own,
        // found by the scratch database's name.
        dropGroupRoles(server(), scratch().name());
        OnMySQLServer::TearDown();
    }

    // The session's working layout, as the layout editor holds it: a copy of the stored one.
    void loadWorkingLayout() { working = workingLayoutOf(admin); }

    // A field of the address module that the layout marks as the system's own.
    QString systemField()
    {
        // The conditions leave out captions and fields without a column, so that renaming or
        // removing the field really concerns a table. The order by id makes the choice the same on
        // each call.
        return admin
            .SelectChecked("SELECT GUID FROM im_screen_fields WHERE SysRequired=1 AND Modul='address' AND "
                           "DBFieldName<>'' AND DBFieldType<>'' AND ControlType<>'caption' ORDER BY id LIMIT 1")
            ->StringAt(0);
    }

    // Also used for the further sessions of the kill tests. The failure is reported here with the
    // server's words, and the result lets the caller stop with an ASSERT.
    bool open(imDB_MySQL& backend)
    {
        backend.TablePrefix = "im_";
        const bool opened = backend.OpenSession(serverSettings(server(), scratch().name()));
        EXPECT_TRUE(opened) << backend.ErrorMessage().toStdString();
        return opened;
    }

    // Touches the working copy alone; the server learns of the field with the next migrate. Tests
    // rely on the screen name "imTF_" plus the column's name, which turns up in some of the
    // refusals.
    void addField(const QString& guid, const QString& name, const std::map<QString, QVariant>& more = {})
    {
        DatabaseRow row = {{"GUID", guid},
                           {"Modul", "address"},
                           {"DBTableName", "addresses"},
                           {"DBFieldName", name},
                           {"DBFieldType", "text"},
                           {"ScreenFieldName", "imTF_" + name},
                           {"ControlType", "text"},
                           {"TabOrder", 9000},
                           {"WindowName", "WindowMain"},
                           {"LastUpdated", "2026-01-01 00:00:00"}};
        // Set after the defaults, so `more` can replace them as well as add to them, as with
        // DBFieldType for a lookup field.
        for (const auto& [column, value] : more)
            row.Set(column, value);
        working->AddRow("screen_fields", row);
    }

    // `assignments` is pasted into the statement as SQL, so one call can set several columns, and
    // text values need their own quotes. A GUID that no row has changes nothing and raises no
    // error.
    void change(const QString& guid, const QString& assignments)
    {
        working->ExecuteSQL("UPDATE screen_fields SET " + assignments + " WHERE GUID = ?", {guid});
    }

    // The whole layout as the editor saves it: no single module, and not an import. The import
    // rules are reached through the last argument or through ImportLayout.
    bool migrate() { return admin.MigrateLayout(*working, {}, {}, false); }

    // Sorted by name, so two lists are equal whenever the same columns exist, wherever they stand
    // in the table. Types are not part of it; columnType tells those.
    QStringList columns()
    {
        QStringList names;
        const auto rows = admin.SelectChecked("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                                              "TABLE_SCHEMA=DATABASE() AND TABLE_NAME='im_addresses' ORDER BY 1");
        for (const RowSet& row : *rows)
            names << row.StringAt(0);
        return names;
    }

    QString columnType(const QString& column)
    {
        return admin
            .SelectChecked("SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE() AND "
                           "TABLE_NAME='im_addresses' AND COLUMN_NAME=?",
                           {column})
            ->StringAt(0);
    }

    // `from` is everything after FROM, so it may bring its own WHERE.
    qint64 count(const QString& from)
    {
        return admin.SelectChecked("SELECT COUNT(*) FROM " + from)->ColumnAt(0).IntegerValue();
    }

    // "(none)" keeps a field that has no row apart from one whose column name is empty.
    QString layoutOf(const QString& guid)
    {
        const auto row = admin.SelectChecked("SELECT DBFieldName FROM im_screen_fields WHERE GUID=?", {guid});
        return row->RowCount() ? row->StringAt(0) : QString("(none)");
    }

    // Counts in the folder that is set at the time of the call, so a test that changes the folder
    // has to put it back first.
    qint64 backups() const { return QDir(App().vFolderBackup.NativePath()).entryList(QDir::Files).size(); }

    // Whether a change could start now: no stage of this session is left, and the lock is free.
    bool tidy()
    {
        // The lock's name is the hash of database, slash and table prefix, the same text that the
        // tests use to take the lock themselves. IS_FREE_LOCK gives 0 also when this very session
        // holds it. The stage is a temporary table, visible only to its own session, so `admin`
        // has to ask; a null result is read as the table being gone, and a stage that is merely
        // empty would not pass.
        return admin.SelectChecked("SELECT IS_FREE_LOCK(SHA2(CONCAT(DATABASE(), '/', 'im_'),256))")
                       ->ColumnAt(0)
                       .IntegerValue() == 1 &&
               admin.SelectSQL("SELECT 1 FROM im_layout_stage") == nullptr;
    }

    imDB_MySQL admin;
    // The SQLite copy that the tests edit. It is loaded again where a test needs to drop its
    // earlier edits.
    Ref<SQLiteDatabase> working;
    imDB_MySQL::ConnectionMaker m_maker;
};

} // namespace

TEST_F(MySQLLayout, TheTablesFollowTheLayoutAndKeepEveryValue)
{
    // The migration in SetUp may have written files already, so the test compares with this number
    // instead of a fixed one.
    const qint64 before = backups();
    // Read before the change, which deletes the row: the archive column's name is built from this
    // id.
    const qint64 id =
        admin.SelectChecked("SELECT id FROM im_screen_fields WHERE GUID='T-NOTE'")->ColumnAt(0).IntegerValue();
    addField("T-NEW", "Extra", {{"IsIndexed", 1}});
    change("T-CODE", "DBFieldName = 'Reference', Length = 80"); // renamed, and widened from 40 to 80 characters
    working->ExecuteSQL("DELETE FROM screen_fields WHERE GUID = 'T-NOTE'");
    ASSERT_TRUE(migrate()) << admin.ErrorMessage().toStdString();

    // A removed field's column is renamed and keeps its values. With the id 512 the name would be
    // kp_archive_512_Note.
    const QString archive = "kp_archive_" + QString::number(id) + "_Note";
    EXPECT_THAT(columns(), testing::IsSupersetOf({QString("Extra"), QString("Reference"), archive}));
    EXPECT_FALSE(columns().contains("Code"));
    EXPECT_FALSE(columns().contains("Note"));
    EXPECT_EQ(columnType("Reference"), "varchar(80)");
    const auto record =
        admin.SelectChecked("SELECT Reference, " + archive + " FROM im_addresses WHERE LastName='Meier'");
    EXPECT_EQ(record->StringAt(0), "M-1");
    EXPECT_EQ(record->StringAt(1), "keep me");
    // STATISTICS has one row for each column of an index, so 2 means a single-column index on the
    // renamed field and another on the new one.
    EXPECT_EQ(count("information_schema.STATISTICS WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME='im_addresses' AND "
                    "INDEX_NAME IN ('idx_Reference','idx_Extra')"),
              2);
    // The layout's rows and the catalogue of columns follow.
    EXPECT_EQ(layoutOf("T-CODE"), "Reference");
    EXPECT_EQ(layoutOf("T-NOTE"), "(none)");
    // The catalogue has to gain the new field and lose the removed one, just as the layout does.
    EXPECT_EQ(count("im_db_fields WHERE GUID='T-NEW' AND DBFieldName='Extra'"), 1);
    EXPECT_EQ(count("im_db_fields WHERE GUID='T-NOTE'"), 0);
    // Compares the whole layout, so a row lost or doubled outside this test's fields would show as
    // well.
    EXPECT_EQ(count("im_screen_fields"), working->SelectValue("SELECT COUNT(*) FROM screen_fields").IntegerValue());
    EXPECT_EQ(backups(), before + 1);
    EXPECT_TRUE(tidy());

    // The same layout again changes no table.
    const QStringList now = columns();
    // The working copy still holds the edits that are now stored, so this run finds nothing left
    // to change and must still succeed.
    EXPECT_TRUE(migrate()) << admin.ErrorMessage().toStdString();
    EXPECT_EQ(columns(), now);
}

TEST_F(MySQLLayout, RefusesWhatCouldLoseOrBreakDataBeforeChangingAnything)
{
    // Each case edits a fresh working copy through the fixture it is handed. An empty message
    // means that only the refusal is checked and not its wording.
    const struct {
        const char* what;
        std::function<void(MySQLLayout&)> edit;
        QString message;
    } cases[] = {
        {"a shorter column", [](MySQLLayout& t) { t.change("T-CODE", "Length = 20"); },
         imStrings::imDBUIConversionCheckRequired() + "Code"},
        {"text that loses its index", [](MySQLLayout& t) { t.change("T-CODE", "IsIndexed = 0"); },
         imStrings::imDBUIConversionCheckRequired() + "Code"},
        {"a required field without a default",
         [](MySQLLayout& t) {
             // The table already holds a record, for which a NOT NULL column without a default
             // would have no value.
             t.addField("T-REQ", "Required", {{"IsNotNull", 1}});
         },
         imStrings::imDBUIRequiredFieldNoDefault() + "Required"},
        {"a name of the columns of the lists' sort keys",
         [](MySQLLayout& t) { t.change("T-NOTE", "DBFieldName = 'order_LastName'"); },
         imStrings::imDBUIOrderKeyColumn()
             .replace("{field}", "imTF_Note")
             .replace("{column}", "order_LastName")
             .replace("{reason}", imStrings::imDBUIOrderKeyNames())},
        {"an archive's name", [](MySQLLayout& t) { t.change("T-NOTE", "DBFieldName = 'kp_archive_3_Note'"); },
         imStrings::imDBUIFieldInvalidOrDuplicate() + "address"},
        {"a name that differs in case alone from another", [](MySQLLayout& t) { t.addField("T-TWIN", "note"); },
         imStrings::imDBUIFieldInvalidOrDuplicate() + "address"},
        {"a name that is no identifier", [](MySQLLayout& t) { t.change("T-NOTE", "DBFieldName = 'No`te'"); },
         imStrings::imDBUIFieldInvalidOrDuplicate() + "address"},
        {"a system field renamed", [](MySQLLayout& t) { t.change(t.systemField(), "DBFieldName = 'Renamed'"); }, ""},
        {"a system field removed",
         [](MySQLLayout& t) { t.working->ExecuteSQL("DELETE FROM screen_fields WHERE GUID = ?", {t.systemField()}); },
         imStrings::imDBUISystemFieldsUnprotected()},
        {"a field turned into a caption", [](MySQLLayout& t) { t.change("T-NOTE", "ControlType = 'caption'"); },
         imStrings::imDBUIFieldMappingChanged() + "Note"},
        {"a lookup table that is not there",
         [](MySQLLayout& t) {
             // 'nowhere' could be a table's name but no such table exists. A text that cannot be a
             // name at all, such as 'no-where', has a message of its own in the next test.
             t.addField("T-LOOK", "Kind",
                        {{"DBFieldType", "integer"}, {"ControlType", "combobox"}, {"DBTableName", "nowhere"}});
         },
         ""},
    };
    // Taken once, ahead of all cases: since each has to leave the server as it was, the same
    // values hold through the whole loop.
    const QStringList before = columns();
    const qint64 fields = count("im_screen_fields");
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // Drops the edit of the case before, so that each refusal has one cause only.
        loadWorkingLayout();
        const qint64 written = backups();
        test.edit(*this);
        EXPECT_FALSE(migrate());
        if (!test.message.isEmpty()) {
            EXPECT_EQ(admin.ErrorMessage(), test.message);
        }
        EXPECT_EQ(columns(), before);
        EXPECT_EQ(count("im_screen_fields"), fields);
        // The number of files stays the same, so the refusal comes before a backup is written.
        EXPECT_EQ(backups(), written);
        EXPECT_TRUE(tidy());
    }
}

// A layout that cannot be staged, a module file that is not one, and a session or setting that allows no change are
// each refused with their own words before any table changes.
TEST_F(MySQLLayout, RefusesALayoutOrASessionThatCannotTakeTheChange)
{
    // A table modul_info is what makes a layout file the file of a module, and its rows say which.
    // No row, or more than one, leaves that open.
    const auto file = [](MySQLLayout& t, const QStringList& moduls) {
        t.working->ExecuteSQL("CREATE TABLE modul_info (id INTEGER PRIMARY KEY, Modul TEXT)");
        for (const QString& modul : moduls)
            t.working->ExecuteSQL("INSERT INTO modul_info (Modul) VALUES (?)", {modul});
    };
    const auto keepOnly = [](MySQLLayout& t, const QString& condition) {
        // Rows for which the condition is NULL stay, because NOT NULL is NULL again and DELETE
        // takes only what is true.
        t.working->ExecuteSQL("DELETE FROM screen_fields WHERE NOT (" + condition + ")");
    };
    // Kept because the last case points the program at a folder that does not exist.
    const FolderItem backupFolder = App().vFolderBackup;
    const struct {
        const char* what;
        std::function<void(MySQLLayout&)> edit;
        QString message;
        // `isImport` asks for the rules of a layout file instead of the editor's; `forAddresses`
        // limits the change to the address module. The same dropped column is reported differently
        // by the two: the editor calls the layout incompatible, the import names the column.
        bool isImport = false, forAddresses = false;
    } cases[] = {
        {"an empty layout", [](MySQLLayout& t) { t.working->ExecuteSQL("DELETE FROM screen_fields"); },
         imStrings::imDBUILayoutFileIncompatible()},
        {"a working layout with a column less",
         [](MySQLLayout& t) { t.working->ExecuteSQL("ALTER TABLE screen_fields DROP COLUMN Text3"); },
         imStrings::imDBUILayoutFileIncompatible()},
        {"a layout file with a column less",
         [](MySQLLayout& t) { t.working->ExecuteSQL("ALTER TABLE screen_fields DROP COLUMN Text3"); },
         imStrings::imDBUILayoutColumnMissing() + "Text3", true},
        {"a module file of another module", [&](MySQLLayout& t) { file(t, {"event"}); },
         imStrings::imDBUIModuleIncorrect(), true, true},
        {"a module file of two modules",
         [&](MySQLLayout& t) {
             // Two rows are too many even when both name the same module.
             file(t, {"address", "address"});
         },
         imStrings::imDBUIModuleFileAmbiguous(), true, true},
        {"a module file with another module's layout",
         [&](MySQLLayout& t) {
             // The file says 'address' but still holds rows of 'event', and the message has to
             // name that module.
             file(t, {"address"});
             keepOnly(t, "Modul IN ('address', 'event')");
         },
         imStrings::imDBUIModuleFileOtherLayouts() + "event", true, true},
        {"a module file with the links alone",
         [&](MySQLLayout& t) {
             // Only the link layouts stay, so the file has nothing of the address module's own
             // layout.
             file(t, {"address"});
             keepOnly(t, "Modul LIKE 'link_adr_%'");
         },
         imStrings::imDBUIModuleLayoutMissing(), true, true},
        {"a field of two imported ones",
         [](MySQLLayout& t) {
             // The copy has its own GUID but the same table and column as T-NOTE, so two imported
             // fields claim one column. The id is left out for SQLite to assign.
             t.working->ExecuteSQL("INSERT INTO screen_fields (GUID, Modul, WindowName, DBTableName, DBFieldName, "
                                   "ScreenFieldName, ControlType, DBFieldType) SELECT 'T-NOTE-2', Modul, WindowName, "
                                   "DBTableName, DBFieldName, ScreenFieldName, ControlType, DBFieldType FROM "
                                   "screen_fields WHERE GUID = 'T-NOTE'");
         },
         imStrings::imDBUILayoutMappingAmbiguous(), true},
        {"an imported field under another field's GUID",
         [](MySQLLayout& t) {
             // The order matters: T-CODE has to give up its GUID first. The other way round both
             // rows would carry 'T-CODE' for a moment, and the second update would change both. At
             // the end the Note field bears the GUID that the stored layout has for Code.
             t.change("T-CODE", "GUID = 'T-CODE-X'");
             t.change("T-NOTE", "GUID = 'T-CODE'");
         },
         imStrings::imDBUIImportedFieldIDConflict(), true},
        {"a required imported field without a default for the stored records",
         [](MySQLLayout& t) {
             // The same edit as in the editor's test above, but an import answers with a different
             // message.
             t.addField("T-REQ", "Required", {{"IsNotNull", 1}});
         },
         imStrings::imDBUIExistingRecordsNoDefault() + "Required", true},
        {"a field of no module",
         [](MySQLLayout& t) {
             t.addField("T-ODD", "Odd");
             t.change("T-ODD", "Modul = 'nowhere'");
         },
         imStrings::imDBUIGUIDOrModuleInvalid()},
        {"a lookup table that cannot be named",
         [](MySQLLayout& t) {
             // The hyphen makes this no valid name, so it is refused for its form, before the
             // question of whether the table exists.
             t.addField("T-LOOK", "Kind",
                        {{"DBFieldType", "integer"}, {"ControlType", "combobox"}, {"DBTableName", "no-where"}});
         },
         imStrings::imDBUILookupTableInvalid()},
        {"a prefix that is no name", [](MySQLLayout& t) { t.admin.TablePrefix = "im-"; },
         imStrings::imDBUIPrefixInvalid()},
        {"an open transaction", [](MySQLLayout& t) { t.admin.Begin(); }, imStrings::imDBUISessionOrLayoutMissing()},
        {"no backup folder",
         [](MySQLLayout& t) {
             t.addField("T-NEW", "Extra");
             App().vFolderBackup = FolderItem(support::inHome("no-such-folder"));
         },
         imStrings::imDBUIBackupFolderMissing()},
    };
    const QStringList before = columns();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        loadWorkingLayout();
        test.edit(*this);
        // The two texts are the module and its short form in the names of link layouts, as in
        // 'link_adr_'. Both are empty for a change of the whole layout.
        EXPECT_FALSE(admin.MigrateLayout(*working, test.forAddresses ? "address" : "", test.forAddresses ? "adr" : "",
                                         test.isImport));
        EXPECT_EQ(admin.ErrorMessage(), test.message);
        // Loading the working copy again does not reset the session or the program, so the open
        // transaction, the prefix and the backup folder of the cases are put back here. Without
        // that the next case would be refused for the reason of the one before.
        admin.Rollback();
        admin.TablePrefix = "im_";
        App().vFolderBackup = backupFolder;
        EXPECT_EQ(columns(), before);
        EXPECT_TRUE(tidy());
    }

    EXPECT_FALSE(admin.imCreateIndexes(true));
    EXPECT_EQ(admin.ErrorMessage(), imStrings::imDBUIIndexRemovalNotSetup());
    // The backup checks the prefix by itself and has its own message for it. The prefix is set
    // back afterwards because TearDown still works with this session.
    admin.TablePrefix = "im-";
    EXPECT_FALSE(admin.imBackup());
    EXPECT_EQ(admin.ErrorMessage(), imStrings::imDBUIBackupPrefixInvalid());
    admin.TablePrefix = "im_";
}

TEST_F(MySQLLayout, AStepThatFailsHalfWayIsUndoneWithWhatRanBeforeIt)
{
    const QStringList before = columns();
    const qint64 fields = count("im_screen_fields");
    // Run after each failure that could be undone: the same columns, as many layout rows, the old
    // name in the layout, the record's values, and neither lock nor stage left behind.
    const auto unchanged = [&] {
        EXPECT_EQ(columns(), before);
        EXPECT_EQ(count("im_screen_fields"), fields);
        EXPECT_EQ(layoutOf("T-NOTE"), "Note");
        EXPECT_EQ(admin.SelectChecked("SELECT Note, Code FROM im_addresses")->StringAt(1), "M-1");
        EXPECT_TRUE(tidy());
    };
    // A new column comes first; then two fields exchange their names, which the server refuses at the first rename.
    addField("T-NEW", "Extra", {{"TabOrder", 1}});
    // While the column Code still exists, Note cannot take its name, so the server refuses the
    // rename as a duplicate. Extra has been added by then, and `unchanged` shows that it is gone
    // again.
    change("T-NOTE", "DBFieldName = 'Code'");
    change("T-CODE", "DBFieldName = 'Note'");
    EXPECT_FALSE(migrate());
    EXPECT_THAT(admin.ErrorMessage().toStdString(), HasSubstr("Code"));
    // A number above 0 shows that the error came from the server and kept its code through the
    // undoing.
    EXPECT_GT(admin.ErrorCode(), 0) << admin.ErrorMessage().toStdString();
    unchanged();

    // The layout's rows fail after every table change: those are reversed, and the rows rolled back.
    change("T-NOTE", "DBFieldName = 'Note'");
    // With the exchange of names taken back, the table changes can all succeed: Extra is added and
    // Note becomes an archive column. Both then have to be reversed.
    change("T-CODE", "DBFieldName = 'Code'");
    working->ExecuteSQL("DELETE FROM screen_fields WHERE GUID = 'T-NOTE'");
    awaited = {{"INSERT INTO `im_db_fields`"}};
    EXPECT_FALSE(migrate());
    // The code of the step that failed, not of anything that ran while it was undone.
    EXPECT_EQ(admin.ErrorCode(), 1213);
    unchanged();

    // A reversal that fails too is said so, with the backup to look at, and no further reversal runs.
    awaited = {{"INSERT INTO `im_db_fields`"}, {"ALTER TABLE"}};
    // The ALTER TABLE entry comes second in the queue, so the forward changes pass and the first
    // reversal after the failed INSERT is the one refused. `unchanged` is not called here, as the
    // tables are left partly changed.
    EXPECT_FALSE(migrate());
    EXPECT_THAT(admin.ErrorMessage().toStdString(), StartsWith(imStrings::imDBUIRecoveryFailed().toStdString()));
}

TEST_F(MySQLLayout, ACommitWithUnknownOutcomeSaysSoAndATidyUpAfterItDoesNotFailTheChange)
{
    addField("T-NEW", "Extra");
    // The UPDATE entry only marks that the layout's rows are being written, so that an earlier
    // COMMIT is not taken for theirs. The COMMIT itself then never reaches the server, but the
    // backend sees only a lost connection and cannot tell whether it took effect.
    awaited = {{"UPDATE `im_screen_fields`", false}, {"COMMIT", true, true}};
    EXPECT_FALSE(migrate());
    EXPECT_THAT(admin.ErrorMessage().toStdString(), StartsWith(imStrings::imDBUICommitUncertain().toStdString()));

    // Once the new layout is committed, a stage that cannot be dropped is only logged.
    admin.Close();
    // The lost connection is of no more use, so the second half runs in a new session.
    ASSERT_TRUE(open(admin));
    working->ExecuteSQL("DELETE FROM screen_fields WHERE GUID = 'T-NEW'");
    addField("T-MORE", "More");
    // Here the refused statement comes after the commit, so migrate has to report success and the
    // new field has to be in both the table and the layout.
    awaited = {{"DROP TEMPORARY TABLE"}};
    EXPECT_TRUE(migrate()) << admin.ErrorMessage().toStdString();
    EXPECT_TRUE(columns().contains("More"));
    EXPECT_EQ(layoutOf("T-MORE"), "More");
}

TEST_F(MySQLLayout, OneChangeAtATimeWhicheverSessionAsks)
{
    const auto other = server().connect(scratch().name());
    // The same lock name as in `tidy`. The timeout of 0 means not to wait, and 1 says that the
    // lock was taken.
    ASSERT_EQ(other->SelectValue("SELECT GET_LOCK(SHA2(CONCAT(DATABASE(), '/', 'im_'),256),0)").IntegerValue(), 1);
    addField("T-NEW", "Extra");
    EXPECT_FALSE(migrate());
    EXPECT_EQ(admin.ErrorMessage(), imStrings::imDBUILayoutChangeActive());
    EXPECT_FALSE(columns().contains("Extra"));
    // A named lock belongs to the session that took it, so `other` has to release it. The working
    // copy still holds T-NEW, and the same change now goes through.
    other->ExecuteSQL("DO RELEASE_LOCK(SHA2(CONCAT(DATABASE(), '/', 'im_'),256))");
    EXPECT_TRUE(migrate()) << admin.ErrorMessage().toStdString();
    EXPECT_TRUE(columns().contains("Extra"));
}

// Works on texts alone, without the fixture, so it runs without a server too.
TEST(MySQLLayoutPlan, WidensOnlyWhatKeepsEveryValue)
{
    // Widening is the change that needs no look at the stored values. A new NOT NULL or UNIQUE,
    // another default, a shorter length or a different kind of type is none, and neither is the
    // same type again, since nothing would become wider.
    const struct {
        const char *from, *to;
        bool widens;
    } cases[] = {
        {"VARCHAR(100) NOT NULL", "VARCHAR(200) NOT NULL", true},
        {"BOOLEAN", "BIGINT", true},
        {"DATE", "DATETIME", true},
        {"VARCHAR(200)", "VARCHAR(100)", false},
        {"VARCHAR(100)", "VARCHAR(200) NOT NULL", false},
        {"VARCHAR(255)", "LONGTEXT", false},
        {"VARCHAR(100) DEFAULT (1)", "VARCHAR(200) DEFAULT (2)", false},
        {"VARCHAR(100)", "VARCHAR(200) UNIQUE", false},
        {"BIGINT", "DOUBLE", false},
        {"BIGINT", "BIGINT", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imDB_MySQL::CanWidenColumn(c.from, c.to), c.widens) << c.from << " to " << c.to;
    // Checks both sides of the limit: 37 characters fit and 38 do not. An empty prefix does not
    // count as fitting.
    EXPECT_TRUE(imDB_MySQL::SchemaPrefixFits(QString(37, 'p')));
    EXPECT_FALSE(imDB_MySQL::SchemaPrefixFits(QString(38, 'p')));
    EXPECT_FALSE(imDB_MySQL::SchemaPrefixFits(""));
}

// A layout file made from the program's own, with this test's two fields and a script of one of them.
class MySQLLayoutImport : public MySQLLayout {
public:
    // Both texts go into one UPDATE of T-CODE as SQL, so `more` has to start with a comma: "40"
    // and ", IsUnique = 1" give SET Length = 40, IsUnique = 1. Each call replaces the file of the
    // call before.
    FolderItem layoutFile(const QString& codeLength, const QString& more = {})
    {
        const FolderItem file(support::inHome("import.rsd"));
        // QFile::copy does not overwrite, so a file from an earlier call has to go first.
        QFile::remove(file.NativePath());
        EXPECT_TRUE(QFile::copy(SpecialFolder::Resources().Child("screenfields.rsd").NativePath(), file.NativePath()));
        // The copy may take over a read-only mode from the program's resources, and SQLite has to
        // write to it.
        QFile::setPermissions(file.NativePath(), QFile::ReadOwner | QFile::WriteOwner);
        SQLiteDatabase layout;
        layout.DatabaseFile = file;
        layout.Connect();
        for (const char* guid : {"T-NOTE", "T-CODE"}) {
            const auto row = working->SelectSQL("SELECT * FROM screen_fields WHERE GUID = ?", {QString(guid)});
            DatabaseRow copy;
            // The id is left out so that the file assigns its own; the one from the working copy
            // could already belong to another row there.
            for (int c = 0; c < row->ColumnCount(); ++c)
                if (row->ColumnNames()[c] != "id")
                    copy.Set(row->ColumnNames()[c], row->ColumnAt(c).Value());
            layout.AddRow("screen_fields", copy);
        }
        layout.ExecuteSQL("UPDATE screen_fields SET Length = " + codeLength + more + " WHERE GUID = 'T-CODE'");
        // A row outside the field layout, by which the tests see whether the file's other tables
        // were brought in.
        layout.ExecuteSQL("INSERT INTO scripts (GUID, ScriptName, ScriptCode) VALUES ('T-NOTE', 'imported', 'x')");
        return file;
    }
};

TEST_F(MySQLLayoutImport, ChecksAChangedColumnAgainstTheValuesItHolds)
{
    const QStringList before = columns();
    // Each case breaks on a stored value or on a name: 'M-1' is too long for two characters, the
    // record without a code is in the way of NOT NULL, and the capitals of 'ORDER_Kept' do not get
    // it past the rule for names of sort keys.
    const struct {
        QString length, more, message;
    } refused[] = {
        {"2", "", "addresses.Code: " + imStrings::imDBUIUnsafeConversion().replace("{definition}", "VARCHAR(2)")},
        {"40", ", IsNotNull = 1",
         "addresses.Code: " + imStrings::imDBUIUnsafeConversion().replace("{definition}", "VARCHAR(40) NOT NULL")},
        {"40", ", DBFieldName = 'ORDER_Kept'",
         imStrings::imDBUIOrderKeyColumn()
             .replace("{field}", "imTF_Code")
             .replace("{column}", "ORDER_Kept")
             .replace("{reason}", imStrings::imDBUIOrderKeyNames())},
    };
    // Leaves Code NULL in this record, which is what makes the NOT NULL case fail.
    admin.ExecuteChecked("INSERT INTO im_addresses (LastName) VALUES ('No code')");
    for (const auto& test : refused) {
        EXPECT_FALSE(admin.ImportLayout(layoutFile(test.length, test.more), false, {}, {}));
        EXPECT_EQ(admin.ErrorMessage(), test.message);
        EXPECT_EQ(columns(), before);
        // The refusal concerns a column, but the file's scripts must stay out as well.
        EXPECT_EQ(count("im_scripts WHERE ScriptName='imported'"), 0);
    }
    // A second 'M-1', so a unique index on Code is no longer possible.
    admin.ExecuteChecked("INSERT INTO im_addresses (LastName, Code) VALUES ('Twin', 'M-1')");
    EXPECT_FALSE(admin.ImportLayout(layoutFile("40", ", IsUnique = 1"), false, {}, {}));
    EXPECT_EQ(admin.ErrorMessage(), "addresses.Code" + imStrings::imDBUIDuplicateValuesPreventIndex());

    // Shorter than the 40 characters stored so far, which the editor would refuse outright. The
    // import looks at the values, finds that none is longer than five characters, and goes ahead.
    ASSERT_TRUE(admin.ImportLayout(layoutFile("5"), false, {}, {})) << admin.ErrorMessage().toStdString();
    EXPECT_EQ(columnType("Code"), "varchar(5)");
    EXPECT_EQ(admin.SelectChecked("SELECT Code FROM im_addresses WHERE LastName='Meier'")->StringAt(0), "M-1");
    EXPECT_EQ(count("im_scripts WHERE ScriptName='imported' AND GUID='T-NOTE'"), 1);
    // List columns must carry the GUID of this database as the global settings have it, not one
    // from the file. Rows with a NULL there would not be counted, since <> is never true for them.
    EXPECT_EQ(count("im_listcolumns WHERE DB_GUID<>(SELECT setting FROM im_globalsettings WHERE keyname='DB_GUID')"),
              0);
    EXPECT_EQ(count("im_modul_info"), 0);
    EXPECT_TRUE(tidy());
}

// The file of the address module: its own layout and the link layouts that involve it, with the resources of it alone.
TEST_F(MySQLLayoutImport, AModuleFileBringsOnlyItsModulesRows)
{
    const FolderItem file = layoutFile("40");
    // Opens the file anew for each batch, as the import reads it between the edits.
    const auto edit = [&](const QStringList& statements) {
        SQLiteDatabase layout;
        layout.DatabaseFile = file;
        layout.Connect();
        for (const QString& statement : statements)
            layout.ExecuteSQL(statement);
    };
    // Cuts the program's layout down to what a file of the address module may hold. The COALESCE
    // calls matter: NULL NOT LIKE is NULL, and such rows would stay in the file. The added menu
    // hangs below menu 1, so the import has a parent id to carry over.
    edit({"DELETE FROM screen_fields WHERE Modul <> 'address' AND Modul NOT LIKE 'link_adr_%'",
          "CREATE TABLE modul_info (id INTEGER PRIMARY KEY, Modul TEXT)",
          "INSERT INTO modul_info (Modul) VALUES ('address')",
          "DELETE FROM scripts WHERE COALESCE(ControlName, '') NOT LIKE '%addresses%'",
          "DELETE FROM scriptmenu WHERE TableName <> 'addresses'",
          "INSERT INTO scriptmenu (id, parentId, TableName, MenuName) VALUES (2, 1, 'addresses', 'Under the label')",
          "DELETE FROM listcolumns WHERE NOT (COALESCE(Modul, '') = 'address' OR COALESCE(Modul, '') LIKE '%adr%' OR "
          "COALESCE(LinkTableName, '') LIKE '%adr%')",
          "DELETE FROM list_columnwidths WHERE NOT (COALESCE(LinkTable, '') = 'addresses' OR COALESCE(LinkTable, '') "
          "LIKE '%adr%' OR COALESCE(ModulLinkFrom, '') LIKE '%adr%' OR COALESCE(ModulLinkTo, '') LIKE '%adr%')"});
    // The menu tree as one text, each entry as id:parent:table, so that one comparison covers ids,
    // parents and order.
    const QString menus =
        "SELECT GROUP_CONCAT(CONCAT(id, ':', parentId, ':', TableName) ORDER BY id) FROM im_scriptmenu";
    const QString storedMenus = admin.SelectChecked(menus)->StringAt(0);
    EXPECT_EQ(storedMenus, "1:0:addresses,2:0:events,3:0:events,4:0:finances");

    // Each row is put into the file, makes the import fail, and is taken out again. A GUID of
    // nothing but blanks counts as none.
    const struct {
        QString row, table, message;
    } refused[] = {
        {"INSERT INTO scriptmenu (id, parentId, TableName, MenuName) VALUES (3, 0, 'events', 'Other')", "scriptmenu",
         imStrings::imDBUIEntryOtherModule() + "scriptmenu"},
        {"INSERT INTO scripts (GUID, ScriptName, ControlName) VALUES ('T-EVT', 'other', 'events_list')", "scripts",
         imStrings::imDBUIEntryOtherModule() + "scripts"},
        {"INSERT INTO scripts (GUID, ScriptName, ControlName) VALUES ('  ', 'blank', 'addresses_blank')", "scripts",
         imStrings::imImportScriptNoGUID()},
    };
    for (const auto& test : refused) {
        edit({test.row});
        EXPECT_FALSE(admin.ImportLayout(file, false, "address", "adr"));
        EXPECT_EQ(admin.ErrorMessage(), test.message);
        EXPECT_EQ(admin.SelectChecked(menus)->StringAt(0), storedMenus);
        EXPECT_EQ(count("im_modul_info"), 0);
        // The row just added has the highest id of its table, so this removes it and nothing else,
        // and the next case starts from the same file.
        edit({"DELETE FROM " + test.table + " WHERE id = (SELECT MAX(id) FROM " + test.table + ")"});
    }

    // The highest stored id is 4, so the file's menus 1 and 2 come in as 5 and 6, and the parent
    // of the second turns from 1 into 5. The stored address menu 1 is replaced.
    ASSERT_TRUE(admin.ImportLayout(file, false, "address", "adr")) << admin.ErrorMessage().toStdString();
    // The module's menus take ids above the stored ones and keep their tree; the other modules' stay as they were.
    EXPECT_EQ(admin.SelectChecked(menus)->StringAt(0),
              "2:0:events,3:0:events,4:0:finances,5:0:addresses,6:5:addresses");
    EXPECT_EQ(admin.SelectChecked("SELECT Modul FROM im_modul_info")->StringAt(0), "address");
    // This script was cut from the file, as its control does not mention addresses. That it is
    // still there shows that a module's import leaves the scripts of other modules alone.
    EXPECT_EQ(count("im_scripts WHERE ControlName='events_participant_list'"), 1);
    EXPECT_TRUE(tidy());
}

TEST_F(MySQLLayoutImport, TheProgramsOwnLayoutArchivesWhatItLacks)
{
    // Needed for the archive's name and gone from the layout after the import, so it is read
    // first.
    const qint64 id =
        admin.SelectChecked("SELECT id FROM im_screen_fields WHERE GUID='T-NOTE'")->ColumnAt(0).IntegerValue();
    // With `true` the program's own layout is taken and no file is named. It knows neither T-NOTE
    // nor T-CODE, so their columns count as removed.
    ASSERT_TRUE(admin.ImportLayout({}, true, {}, {})) << admin.ErrorMessage().toStdString();
    EXPECT_TRUE(columns().contains("kp_archive_" + QString::number(id) + "_Note"));
    EXPECT_EQ(layoutOf("T-NOTE"), "(none)");
    EXPECT_EQ(admin.SelectChecked("SELECT kp_archive_" + QString::number(id) + "_Note FROM im_addresses")->StringAt(0),
              "keep me");

    // A path that names no file inside the home folder.
    EXPECT_FALSE(admin.ImportLayout(FolderItem(support::inHome("")), false, {}, {}));
    EXPECT_EQ(admin.ErrorMessage(), imStrings::imImportFileMissing());
    const FolderItem text(support::inHome("notes.rsd"));
    QFile file(text.NativePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file exists but is no SQLite database. The wording of the error is left open; there only
    // has to be one.
    file.write(QByteArray(4096, 'x'));
    file.close();
    EXPECT_FALSE(admin.ImportLayout(text, false, {}, {}));
    EXPECT_FALSE(admin.ErrorMessage().isEmpty());
    EXPECT_TRUE(tidy());
}

// The child process of the kill tests: the import of the file that the parent names, on the parent's database, until
// the parent kills it. Started by nobody else, it has nothing to do.
TEST(MySQLLayoutCutOffChild, ImportsUntilKilled)
{
    // Set by killDuring alone. In an ordinary run of all tests it is empty, and the test skips
    // itself.
    const QString database = qEnvironmentVariable("KALVORA_CUT_OFF_DATABASE");
    if (database.isEmpty())
        GTEST_SKIP() << "Run only by the kill tests of MySQLLayoutCutOff.";
    // The parent's environment is handed on, so the child finds the same server. It works without
    // the fixture, on the parent's database and through ordinary connections.
    const auto server = support::MySQLServer::fromEnvironment();
    ASSERT_TRUE(server);
    App().vFolderBackup = FolderItem(qEnvironmentVariable("KALVORA_CUT_OFF_BACKUPS"));
    imDB_MySQL admin;
    admin.TablePrefix = "im_";
    ASSERT_TRUE(admin.OpenSession(serverSettings(*server, database))) << admin.ErrorMessage().toStdString();
    // The result is not looked at, because the process is meant to die inside this call. Whoever
    // gets to the next line was not held up.
    admin.ImportLayout(FolderItem(qEnvironmentVariable("KALVORA_CUT_OFF_FILE")), false, {}, {});
    ADD_FAILURE() << "The import was not held up: " << admin.ErrorMessage().toStdString();
}

// A program killed in the middle of a layout change, while the server waits for a lock that the test holds on the
// table of the step it is at. The server goes on with that step once the lock is free, as it would after any kill.
class MySQLLayoutCutOff : public MySQLLayoutImport {
public:
    // Adds a second table to the change, so that a kill can fall between the changes of two
    // tables.
    void SetUp() override
    {
        MySQLLayoutImport::SetUp();
        if (IsSkipped())
            return;
        addField(
            "T-FLAG", "Flag",
            {{"Modul", "event"}, {"DBTableName", "events"}, {"DBFieldType", "boolean"}, {"ControlType", "checkbox"}});
        ASSERT_TRUE(migrate()) << admin.ErrorMessage().toStdString();
        // Flag alternates between 0 and 1, so the later turn into a number has both values to
        // keep.
        for (int i = 0; i < 20; ++i) {
            admin.ExecuteChecked("INSERT INTO im_addresses (LastName, Note, Code) VALUES (?, ?, ?)",
                                 {QString("Name %1").arg(i), QString("note %1").arg(i), QString("C-%1").arg(i)});
            admin.ExecuteChecked("INSERT INTO im_events (Flag) VALUES (?)", {i % 2});
        }
    }

    // The stored layout with three new address fields, and the events' yes/no field turned into a number.
    FolderItem cutOffFile()
    {
        // layoutFile brings only T-NOTE and T-CODE, so the row of T-FLAG is added below with its
        // new type.
        const FolderItem file = layoutFile("40");
        SQLiteDatabase layout;
        layout.DatabaseFile = file;
        layout.Connect();
        const auto flag = working->SelectSQL("SELECT * FROM screen_fields WHERE GUID = 'T-FLAG'");
        DatabaseRow copy;
        for (int c = 0; c < flag->ColumnCount(); ++c)
            if (flag->ColumnNames()[c] != "id")
                copy.Set(flag->ColumnNames()[c], flag->ColumnAt(c).Value());
        // Takes the column from tinyint(1) to bigint(20), the two types that the tests look for
        // before and after.
        copy.Set("DBFieldType", "integer");
        layout.AddRow("screen_fields", copy);
        // The same row serves as a pattern for all three: whatever is not set again here, such as
        // the window and the tab order, stays as it is for the flag.
        for (const char* name : {"KillA", "KillB", "KillC"}) {
            copy.Set("GUID", QString("T-") + name);
            copy.Set("Modul", "address");
            copy.Set("DBTableName", "addresses");
            copy.Set("DBFieldName", name);
            copy.Set("DBFieldType", "text");
            copy.Set("ScreenFieldName", QString("imTF_") + name);
            copy.Set("ControlType", "text");
            layout.AddRow("screen_fields", copy);
        }
        return file;
    }

    // Every row of the two tables with the values of the test's fields.
    QStringList records()
    {
        // One text for each record, starting with its id, so that comparing two lists finds lost,
        // added and altered rows alike.
        QStringList rows;
        for (const QString& query : {QString("SELECT id, LastName, Note, Code FROM im_addresses ORDER BY id"),
                                     QString("SELECT id, Flag FROM im_events ORDER BY id")}) {
            const auto found = admin.SelectChecked(query);
            for (const RowSet& row : *found) {
                QStringList values;
                for (int c = 0; c < row.ColumnCount(); ++c)
                    values << row.StringAt(c);
                rows << values.join('|');
            }
        }
        return rows;
    }

    QString eventFlagType()
    {
        return admin
            .SelectChecked("SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE() AND "
                           "TABLE_NAME='im_events' AND COLUMN_NAME='Flag'")
            ->StringAt(0);
    }

    // Runs the import in a child process until the server shows its statement `awaited` (a LIKE pattern) waiting
    // behind the lock that `holder` has, kills it, and waits until the server has ended the child's session.
    void killDuring(const QString& awaited, MySQLDatabase& holder, const FolderItem& file)
    {
        // An ASSERT in here leaves only this function; the caller has to ask HasFatalFailure
        // before it goes on.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KALVORA_CUT_OFF_DATABASE", scratch().name());
        environment.insert("KALVORA_CUT_OFF_FILE", file.NativePath());
        environment.insert("KALVORA_CUT_OFF_BACKUPS", App().vFolderBackup.NativePath());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Starts this same test program again, limited to the child's test. /proc/self/exe is
        // Linux's link to the running program.
        child.start(QFileInfo("/proc/self/exe").canonicalFilePath(),
                    {"--gtest_filter=MySQLLayoutCutOffChild.*", "--gtest_brief=1"});
        ASSERT_TRUE(child.waitForStarted());

        const auto watcher = server().connect();
        // One limit for both waits, for the statement to appear and for the session to end.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        qint64 session = 0;
        while (session == 0) {
            // The process list shows the statement a session is busy with. As the lock holds it
            // up, it stays visible until the poll, repeated about every 20 milliseconds, finds it.
            // The session's id is noted for the wait after the kill.
            const auto found =
                watcher->SelectSQL("SELECT ID FROM information_schema.PROCESSLIST WHERE DB=? AND INFO LIKE ?",
                                   {scratch().name(), awaited});
            if (found->RowCount() > 0)
                session = found->ColumnAt(0).IntegerValue();
            else if (child.state() == QProcess::NotRunning || std::chrono::steady_clock::now() > deadline)
                FAIL() << "The child never reached " << awaited.toStdString() << ": " << child.readAll().toStdString();
            else
                child.waitForFinished(20);
        }
        ::kill(pid_t(child.processId()), SIGKILL);
        // The lock may be let go only once the child is dead; otherwise the import would simply
        // carry on.
        ASSERT_TRUE(child.waitForFinished());
        holder.RollbackTransaction();
        // Until the server has noticed the loss and ended the session, that session keeps its
        // named locks, and the next login would find a layout change still running.
        while (watcher->SelectSQL("SELECT 1 FROM information_schema.PROCESSLIST WHERE ID=?", {session})->RowCount())
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "The server kept the child's session";
    }

    struct Kill {
        const char* awaited; // The statement, as a LIKE pattern.
        const char* held;    // What the test's own transaction reads, and so locks, meanwhile.
        // False leaves out the call at login, so that the import itself has to take the change
        // back.
        bool takenBackAtLogin;
    };

    // After the kill the next login of an administrator, or else the next import, takes back what the change had
    // done; the same import then succeeds, and every row keeps its values.
    void killAndMakeAgain(const Kill& kill, const std::function<void()>& beforeTheLogin = {})
    {
        const FolderItem file = cutOffFile();
        // Read before the child starts, as this is the state that the taking back has to reach
        // again.
        const QStringList columnsBefore = columns();
        const QStringList recordsBefore = records();
        const auto holder = scratch().connect();
        // Without a transaction the lock would end with the SELECT. Inside one, even a plain read
        // keeps the table's metadata lock until the rollback, and an ALTER TABLE has to wait for
        // it.
        holder->BeginTransaction();
        holder->SelectSQL(kill.held);
        killDuring(kill.awaited, *holder, file);
        if (HasFatalFailure())
            return;
        // Runs while the tables are still as the kill left them.
        if (beforeTheLogin)
            beforeTheLogin();

        imDB_MySQL next;
        ASSERT_TRUE(open(next));
        ASSERT_TRUE(next.PrepareLogin(false)) << next.ErrorMessage().toStdString();
        if (kill.takenBackAtLogin) {
            // Gives a text about what was taken back, which is kept for the test to look into. The
            // second call below returns an empty text, since nothing is left to do by then.
            notice = next.FinishCutOffLayoutChange();
            EXPECT_THAT(notice.toStdString(), HasSubstr("has been taken back"));
            EXPECT_EQ(columns(), columnsBefore);
            EXPECT_EQ(eventFlagType(), "tinyint(1)");
            EXPECT_EQ(next.FinishCutOffLayoutChange(), "");
        }
        // The same file as the killed import, so this fails if a column of the first attempt were
        // still in its way.
        ASSERT_TRUE(next.ImportLayout(file, false, {}, {})) << next.ErrorMessage().toStdString();
        EXPECT_TRUE(columns().contains("KillC"));
        EXPECT_EQ(eventFlagType(), "bigint(20)");
        EXPECT_EQ(layoutOf("T-KillB"), "KillB");
        EXPECT_EQ(layoutOf("T-FLAG"), "Flag");
        // The flags went from yes/no to numbers, but 0 and 1 read the same in both types.
        EXPECT_EQ(records(), recordsBefore);
        EXPECT_EQ(next.FinishCutOffLayoutChange(), "");
        EXPECT_TRUE(tidy());
        next.Close();
    }

    QString notice;
};

// Neither a login without the right to change the layout nor one while another program holds the layout's lock touches
// the tables.
TEST_F(MySQLLayoutCutOff, KilledAtAnAddedColumn)
{
    // Accounts belong to the whole server, so the name borrows the end of the scratch database's
    // name to keep apart from others.
    const QString user = "cutoff_" + scratch().name().right(8);
    killAndMakeAgain(
        {"ALTER TABLE `im_addresses` ADD COLUMN `KillA`%", "SELECT id FROM im_addresses LIMIT 1", true}, [&] {
            // The state after the kill, with the step that the server still finished. Neither of
            // the two sessions below may change it.
            const QStringList changed = columns();
            ASSERT_EQ(admin.UserCreateWithPassword(user, "pw-" + user), "");
            // Only the group of ordinary users, so this session is told of the cut-off change but
            // may not take it back.
            ASSERT_TRUE(admin.UserAddToGroup(user, scratch().name() + "_user")) << admin.ErrorMessage().toStdString();
            imDB_MySQL member;
            member.TablePrefix = "im_";
            ASSERT_TRUE(member.OpenSession(serverSettings(server(), scratch().name(), user, "pw-" + user)));
            EXPECT_EQ(member.FinishCutOffLayoutChange(), imStrings::imDBUILayoutChangeCutOff());

            const auto other = scratch().connect();
            ASSERT_EQ(other->SelectValue("SELECT GET_LOCK(SHA2(CONCAT(DATABASE(), '/', 'im_'),256),0)").IntegerValue(),
                      1);
            imDB_MySQL meanwhile;
            ASSERT_TRUE(open(meanwhile));
            // This session has the right, but the lock is taken, so it does nothing and reports
            // nothing.
            EXPECT_EQ(meanwhile.FinishCutOffLayoutChange(), "");
            EXPECT_EQ(columns(), changed);
            // Has to be free again before the helper goes on, since its own login takes the change
            // back under this lock.
            other->ExecuteSQL("DO RELEASE_LOCK(SHA2(CONCAT(DATABASE(), '/', 'im_'),256))");
        });
    // The account outlives the scratch database and is removed here. Its hosts are asked for, and
    // names go in as literals because DROP USER takes no bound values.
    const auto root = server().connect();
    const auto hosts = root->SelectSQL("SELECT Host FROM mysql.user WHERE User=?", {user});
    for (const RowSet& row : *hosts)
        root->ExecuteSQL("DROP USER " + imDB_MySQL::AccountLiteral(user) + u'@' +
                         imDB_MySQL::AccountLiteral(row.StringAt(0)));
}

// The three new columns were in place, and the server changed the fourth after the kill.
TEST_F(MySQLLayoutCutOff, KilledAtAModifiedColumn)
{
    // The lock is on the events alone, so the columns of the address table are added unhindered
    // before the import stops.
    killAndMakeAgain({"ALTER TABLE `im_events` MODIFY COLUMN%", "SELECT id FROM im_events LIMIT 1", true});
    // The notice has to name the step that was running at the kill as well as one that was
    // finished before it.
    EXPECT_THAT(notice.toStdString(), HasSubstr("`im_events` MODIFY COLUMN `Flag` BIGINT"));
    EXPECT_THAT(notice.toStdString(), HasSubstr("`im_addresses` ADD COLUMN `KillC`"));
}

// Every table had changed, and the transaction of the layout's rows had written the fields when it died with the
// session. The next import takes the change back first.
TEST_F(MySQLLayoutCutOff, KilledAtTheLayoutsRows)
{
    // The DELETE waits for row locks here, hence FOR UPDATE: a plain read would not hold it up.
    // The server rolls back the rows with the dead session, but each ALTER TABLE was committed by
    // itself and has to be reversed by the next import.
    killAndMakeAgain({"DELETE c FROM `im_db_fields`%", "SELECT id FROM im_db_fields FOR UPDATE", false});
}
