#include "core/app/app.h"
#include "core/db/mysql/mysql_backend.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/texts/texts.h"
#include "mysql_fixture.h"
#include "platform/sql/mysql_database.h"
#include "platform/sql/sqlite_database.h"
#include "support/base/paths.h"
#include "support/session_fixture.h"
#include "windows/login/session/session_preparation.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <functional>

using testing::HasSubstr;
using testing::MatchesRegex;

namespace {

// A new database made ready by the server's administrator, as the login window does.
class MySQLLogin : public OnMySQLServer {
protected:
    void SetUp() override
    {
        OnMySQLServer::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(open(admin));
        ASSERT_TRUE(admin.PrepareLogin(true)) << admin.ErrorMessage().toStdString();
    }

    void TearDown() override
    {
        if (IsSkipped())
            return;
        const auto root = server().connect();
        for (const QString& name : m_members)
            root->ExecuteSQL("DROP USER IF EXISTS " + imDB_MySQL::AccountLiteral(name) + "@'%'");
        dropGroupRoles(server(), scratch().name());
        OnMySQLServer::TearDown();
    }

    // A new member of the group of this suffix ("_user") on a plain connection of its own, as the server's client
    // makes one, with the group's role activated, as any client can. The account is dropped with the test.
    Ref<MySQLDatabase> memberConnection(const QString& suffix)
    {
        const QString db = scratch().name();
        const QString name = "w" + QString::number(m_members.size()) + u'_' + db.right(8);
        EXPECT_EQ(admin.UserCreateWithPassword(name, "pw-" + name), "");
        EXPECT_TRUE(admin.UserAddToGroup(name, db + suffix)) << admin.ErrorMessage().toStdString();
        m_members << name;
        support::MySQLServer as = server();
        as.user = name;
        as.password = "pw-" + name;
        auto connection = as.connect(db);
        const auto role = connection->SelectSQL(
            "SELECT rolename FROM " + imDB_MySQL::AccountRoleCatalog() + " AS g WHERE groupname=?", {db + suffix});
        connection->ExecuteSQL("SET ROLE " + imDB_MySQL::AccountLiteral(role->StringAt(0)));
        return connection;
    }

    // The guarded writes are each refused and leave what `guarded` reads of their tables as it was, while the
    // writes of the member's own work go through.
    static void expectGuarded(MySQLDatabase& connection, const QStringList& writes,
                              const std::function<QString()>& guarded, const QStringList& ownWork)
    {
        const QString before = guarded();
        expectEachRefused(connection, writes);
        EXPECT_EQ(guarded(), before);
        for (const QString& write : ownWork)
            EXPECT_NO_THROW(connection.ExecuteSQL(write)) << write.toStdString();
    }

    // Each of the writes is refused as the server refuses a write to a table that the writer may not change.
    static void expectEachRefused(MySQLDatabase& connection, const QStringList& writes)
    {
        for (const QString& write : writes) {
            try {
                connection.ExecuteSQL(write);
                ADD_FAILURE() << "written: " << write.toStdString();
            } catch (const DatabaseException& error) {
                EXPECT_EQ(error.ErrorNumber, imDB_MySQL::kScriptWriteRefused) << write.toStdString();
            }
        }
    }

    QStringList m_members;

    bool open(imDB_MySQL& backend, const QString& database = {})
    {
        backend.TablePrefix = "im_";
        const bool opened =
            backend.OpenSession(serverSettings(server(), database.isEmpty() ? scratch().name() : database));
        EXPECT_TRUE(opened) << backend.ErrorMessage().toStdString();
        return opened;
    }

    qint64 count(const QString& from)
    {
        return admin.SelectChecked("SELECT COUNT(*) FROM " + from)->ColumnAt(0).IntegerValue();
    }

    // As a server's administrator loads a backup, with the server's own client. Call with ASSERT_NO_FATAL_FAILURE.
    void loadWithTheServersClient(const FolderItem& dump, const QString& database)
    {
        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("MYSQL_PWD", server().password);
        client.setProcessEnvironment(environment);
        client.setStandardInputFile(dump.NativePath());
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start("mariadb", {"--no-defaults", "--protocol=TCP", "--host=" + server().host,
                                 "--port=" + QString::number(server().port), "--user=" + server().user,
                                 "--ssl-ca=" + server().authority, "--ssl-verify-server-cert", database});
        ASSERT_TRUE(client.waitForFinished(120'000));
        ASSERT_EQ(client.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(client.exitCode(), 0) << client.readAll().toStdString();
    }

    // Whether a second login on the database is accepted, and why not.
    QString secondLogin()
    {
        imDB_MySQL other;
        if (!open(other))
            return "no session";
        return other.PrepareLogin(false) ? QString() : other.ErrorMessage();
    }

    imDB_MySQL admin;
};

} // namespace

TEST_F(MySQLLogin, AnEmptyDatabaseGetsTheWholeSchemaTheLayoutAndItsGroups)
{
    EXPECT_GT(count("im_screen_fields"), 100);
    EXPECT_GT(count("im_db_fields"), 50);
    EXPECT_EQ(count("im_globalsettings"), 7);
    EXPECT_GT(count("im_scripts"), 0);
    // The schema's and the guards of the scripts.
    EXPECT_EQ(count("information_schema.TRIGGERS WHERE TRIGGER_SCHEMA=DATABASE()"), 77 + 12);
    EXPECT_EQ(admin.SelectChecked("SELECT COUNT(DISTINCT DB_GUID), MIN(DB_GUID) FROM im_listcolumns")->StringAt(0),
              "1");
    EXPECT_EQ(admin.ShowGroups()->RowCount(), 4);
    EXPECT_EQ(secondLogin(), "");
}

TEST_F(MySQLLogin, TriggersStampRecordsAndTidyUpWhatBelongsToThem)
{
    admin.ExecuteChecked("INSERT INTO im_addresses (DateCreated, DateUpdated) VALUES ('2001-01-01', '2001-01-01')");
    EXPECT_EQ(count("im_addresses WHERE DateCreated > NOW() - INTERVAL 1 MINUTE AND DateUpdated = DateCreated"), 1);
    const QString id = admin.SelectChecked("SELECT MAX(id) FROM im_addresses")->StringAt(0);
    admin.ExecuteChecked("INSERT INTO im_keyword_adr (keyword) VALUES ('Team')");
    admin.ExecuteChecked("INSERT INTO im_key_adr (adr_id, key_id) VALUES (" + id + ", 1), (" + id + ", 2), (999, 2)");
    admin.ExecuteChecked("DELETE FROM im_addresses WHERE id=" + id);
    EXPECT_EQ(count("im_key_adr"), 1);
    admin.ExecuteChecked("DELETE FROM im_keyword_adr");
    EXPECT_EQ(count("im_key_adr"), 1); // folder 2 was never made, so its assignment stays
    admin.ExecuteChecked("INSERT INTO im_files (FileName) VALUES ('a.pdf')");
    EXPECT_THAT(admin.SelectChecked("SELECT GUID FROM im_files")->StringAt(0).toStdString(),
                MatchesRegex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}"));

    const qint64 scripts = count("im_scripts");
    admin.ExecuteChecked("INSERT INTO im_screen_fields (GUID, Modul) VALUES ('G-1', 'address')");
    admin.ExecuteChecked("INSERT INTO im_scripts (GUID, ScriptName) VALUES ('G-1', 'x')");
    admin.ExecuteChecked("DELETE FROM im_screen_fields WHERE GUID='G-1'");
    EXPECT_EQ(count("im_scripts"), scripts);
}

TEST_F(MySQLLogin, RefusesADatabaseThatIsNotComplete)
{
    const struct {
        const char* damage;
        QString message;
    } cases[] = {
        {"UPDATE im_globalsettings SET setting='2' WHERE keyname='MySQLSchemaVersion'",
         imStrings::imDBUIInitializationIncomplete()},
        {"INSERT INTO im_screen_fields (Modul, DBFieldType, ControlType, DBTableName) "
         "VALUES ('address', 'integer', 'combobox', 'nowhere')",
         imStrings::imDBUILookupTableMissing()},
        {"RENAME TABLE im_key_loc TO im_key_loc_aside", imStrings::imDBUIMySQLTableMissing() + "im_key_loc"},
        {"CREATE VIEW im_key_loc AS SELECT 1 AS id", imStrings::imDBUIMySQLTableMissing() + "im_key_loc"},
        {"DELETE FROM im_screen_fields", imStrings::imDBUIMySQLTableMissing() + "im_key_loc"},
    };
    for (const auto& test : cases) {
        admin.ExecuteChecked(test.damage);
        EXPECT_EQ(secondLogin(), test.message) << test.damage;
    }
    admin.ExecuteChecked("DROP VIEW im_key_loc");
    admin.ExecuteChecked("RENAME TABLE im_key_loc_aside TO im_key_loc");
    admin.ExecuteChecked("DELETE FROM im_screen_fields WHERE DBTableName='nowhere'");
    admin.ExecuteChecked("UPDATE im_globalsettings SET setting='1' WHERE keyname='MySQLSchemaVersion'");
    EXPECT_EQ(secondLogin(), imStrings::imDBUILayoutDefinitionMissing());

    imDB_MySQL longPrefix;
    ASSERT_TRUE(open(longPrefix));
    longPrefix.TablePrefix = QString(38, u'p');
    EXPECT_FALSE(longPrefix.PrepareLogin(false));
    EXPECT_EQ(longPrefix.ErrorMessage(), imStrings::imDBUITablePrefixInvalid());
}

TEST_F(MySQLLogin, AnAdministratorsLoginRepairsTheGroups)
{
    const QString guest =
        admin.SelectChecked("SELECT rolename FROM " + imDB_MySQL::AccountRoleCatalog() + " AS g WHERE sortorder=3")
            ->StringAt(0);
    admin.ExecuteChecked("DROP ROLE " + imDB_MySQL::AccountLiteral(guest));
    EXPECT_EQ(admin.ShowGroups()->RowCount(), 3);
    EXPECT_EQ(secondLogin(), "");
    EXPECT_EQ(admin.ShowGroups()->RowCount(), 4);
}

TEST_F(MySQLLogin, MakesTheSchemaOnlyInAnEmptyDatabaseAndOnlyOnce)
{
    EXPECT_FALSE(admin.CreateInitialSchema());
    EXPECT_EQ(admin.ErrorMessage(), imStrings::imDBUIDatabaseNotEmpty());
    const qint64 scripts = count("im_scripts");
    EXPECT_FALSE(admin.SeedDefaults(false));
    EXPECT_EQ(admin.ErrorCode(), 1062);
    EXPECT_EQ(count("im_scripts"), scripts);
    EXPECT_EQ(count("im_globalsettings"), 7);
}

// The server runs a trigger with the rights of the account that made it, without that account's roles. A member of the
// admin group of a database made anew (its groups outlive it) would leave triggers that fail every write, for everyone.
TEST_F(MySQLLogin, AMemberWhoseRightsComeFromTheGroupMakesNoSchema)
{
    const QString name = scratch().name();
    const QString member = "a_" + name.right(8);
    const auto root = server().connect();
    const auto dropMember =
        qScopeGuard([&] { root->ExecuteSQL("DROP USER IF EXISTS " + imDB_MySQL::AccountLiteral(member) + "@'%'"); });
    ASSERT_EQ(admin.UserCreateWithPassword(member, "pw-" + member), "");
    ASSERT_TRUE(admin.UserAddToGroup(member, name + "_admin")) << admin.ErrorMessage().toStdString();
    admin.Close();
    root->ExecuteSQL("DROP DATABASE " + imDB_MySQL::SchemaName(name));
    root->ExecuteSQL("CREATE DATABASE " + imDB_MySQL::SchemaName(name));

    imDB_MySQL administrator;
    administrator.TablePrefix = "im_";
    ASSERT_TRUE(administrator.OpenSession(serverSettings(server(), name, member, "pw-" + member)))
        << administrator.ErrorMessage().toStdString();
    ASSERT_EQ(administrator.imPermissionLevel(), imPermissions::level::dbadmin);
    EXPECT_FALSE(administrator.PrepareLogin(true));
    EXPECT_EQ(administrator.ErrorMessage(), imStrings::imDBUISetupPrivilegesMissing());
    administrator.Close();
    EXPECT_EQ(
        root->SelectValue("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA=?", {name}).IntegerValue(),
        0);
    // So the server's administrator can still make it, with triggers that let every write through.
    ASSERT_TRUE(open(admin));
    ASSERT_TRUE(admin.PrepareLogin(true)) << admin.ErrorMessage().toStdString();
    root->ExecuteSQL("INSERT INTO " + imDB_MySQL::SchemaName(name) + ".im_addresses (LastName) VALUES ('Roth')");
    EXPECT_EQ(count("im_addresses WHERE DateCreated IS NOT NULL"), 1);
}

TEST_F(MySQLLogin, MakesNewDatabasesWithCheckedNames)
{
    const QString name = scratch().name() + "_new";
    EXPECT_FALSE(admin.CreateEmptyDatabase("a-b"));
    EXPECT_EQ(admin.ErrorMessage(), imStrings::imDBUIDatabaseNameRules());
    EXPECT_FALSE(admin.CreateEmptyDatabase(QString(65, u'd')));
    ASSERT_TRUE(admin.CreateEmptyDatabase(name)) << admin.ErrorMessage().toStdString();
    EXPECT_FALSE(admin.CreateEmptyDatabase(name));
    EXPECT_EQ(admin.ErrorCode(), 1007);
    EXPECT_EQ(
        admin
            .SelectChecked("SELECT DEFAULT_COLLATION_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME=?", {name})
            ->StringAt(0),
        admin.dialect().collation());
    admin.BeginTransaction();
    EXPECT_FALSE(admin.CreateEmptyDatabase(name + "2"));
    EXPECT_EQ(admin.ErrorMessage(), imStrings::imDBUITransactionOpen());
    admin.RollbackTransaction();
    admin.ExecuteChecked("DROP DATABASE " + imDB_MySQL::SchemaName(name));
}

TEST_F(MySQLLogin, DownloadsTheDatabaseAsALocalFileThatKeepsItsRecords)
{
    admin.ExecuteChecked("INSERT INTO im_addresses (LastName) VALUES ('Müller')");
    admin.ExecuteChecked("UPDATE im_addresses SET DateCreated='2001-02-03 04:05:06'");
    // Columns whose fields were removed from the layout, which the server keeps with their values.
    admin.ExecuteChecked("ALTER TABLE im_infos ADD COLUMN kp_archive_316_Notes LONGTEXT, ADD COLUMN "
                         "kp_archive_317_Places BIGINT, ADD COLUMN kp_archive_318_Fee DOUBLE, ADD COLUMN "
                         "kp_archive_319_Paid TINYINT(1), ADD COLUMN kp_archive_320_Due DATETIME");
    admin.ExecuteChecked("INSERT INTO im_infos (Subject, kp_archive_316_Notes, kp_archive_317_Places, "
                         "kp_archive_318_Fee, kp_archive_319_Paid, kp_archive_320_Due) "
                         "VALUES ('Kiln', 'fire at 6', 12, 7.5, 1, '2030-04-05 06:07:08')");
    const qint64 fields = count("im_screen_fields");

    bool finished = false;
    const qint64 size = admin.BeginDatabaseDownload();
    QByteArray bytes;
    while (true) {
        const QByteArray chunk = admin.ReadDatabaseDownloadChunk(finished);
        if (finished)
            break;
        bytes += chunk;
    }
    admin.CloseDatabaseDownload();
    EXPECT_EQ(bytes.size(), size);

    const FolderItem file(support::inHome("copy.kvadb"));
    QFile out(file.NativePath());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    SQLiteDatabase copy;
    copy.DatabaseFile = file;
    copy.Connect();
    const auto record = copy.SelectSQL("SELECT LastName, DateCreated FROM im_addresses");
    ASSERT_EQ(record->RowCount(), 1);
    EXPECT_EQ(record->StringAt(0), "Müller");
    EXPECT_EQ(record->StringAt(1), "2001-02-03 04:05:06");
    EXPECT_EQ(copy.SelectValue("SELECT COUNT(*) FROM im_screen_fields").IntegerValue(), fields);
    const auto archived =
        copy.SelectSQL("SELECT Subject, kp_archive_316_Notes, kp_archive_317_Places + 1, "
                       "kp_archive_318_Fee * 2, kp_archive_319_Paid, kp_archive_320_Due FROM im_infos");
    ASSERT_EQ(archived->RowCount(), 1);
    EXPECT_EQ(archived->Column("Subject").StringValue(), "Kiln");
    EXPECT_EQ(archived->ColumnAt(1).StringValue(), "fire at 6");
    EXPECT_EQ(archived->ColumnAt(2).IntegerValue(), 13);
    EXPECT_EQ(archived->ColumnAt(3).DoubleValue(), 15.0);
    EXPECT_EQ(archived->ColumnAt(4).IntegerValue(), 1);
    EXPECT_EQ(archived->ColumnAt(5).StringValue(), "2030-04-05 06:07:08");
    EXPECT_EQ(copy.SelectValue("SELECT COUNT(*) FROM im_globalsettings").IntegerValue(), 7);
    EXPECT_GT(copy.SelectValue("SELECT COUNT(*) FROM sqlite_master WHERE type='trigger'").IntegerValue(), 30);
    EXPECT_EQ(QDir(SpecialFolder::Temporary().NativePath()).entryList({"*.kvadb"}, QDir::Files).size(), 0);
}

TEST_F(MySQLLogin, BacksUpEveryTableWithItsRowsAndTriggersIntoOneCompleteFile)
{
    const FolderItem folder(support::inHome("backups"));
    ASSERT_TRUE(QDir().mkpath(folder.NativePath()));
    App().vFolderBackup = folder;
    admin.ExecuteChecked("INSERT INTO im_addresses (LastName, FirstName) VALUES (?, NULL)", {"O'Neil ä\\b"});
    // More rows than one page holds, so that the pages must meet without a gap or an overlap.
    admin.ExecuteChecked("INSERT INTO im_addresses (LastName) SELECT CONCAT('Row ', seq) FROM seq_1_to_4500");
    admin.ExecuteChecked("INSERT INTO im_files (FileName, File) VALUES ('a.bin', ?)", {QByteArray("\0\xff", 2)});
    // An empty text is not NULL, a number and a time come back as what they were, and a file without bytes stays so.
    admin.ExecuteChecked("INSERT INTO im_files (FileName, File) VALUES ('', NULL)");
    admin.ExecuteChecked("UPDATE im_files SET id = 9007199254740993 WHERE FileName = ''");
    const QString created =
        admin.SelectChecked("SELECT DateCreated FROM im_files WHERE FileName = ''")->StringAt(0); // set by a trigger
    ASSERT_FALSE(created.isEmpty());

    ASSERT_TRUE(admin.imBackup()) << admin.ErrorMessage().toStdString();
    const FolderItem dump = admin.LastBackupFile();
    EXPECT_THAT(dump.Name().toStdString(), MatchesRegex("im_backup_.*\\.sql"));
    EXPECT_EQ(QDir(folder.NativePath()).entryList(QDir::Files), QStringList(dump.Name()));
    QFile file(dump.NativePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.endsWith("\nSET SESSION sql_mode=@kp_mode;\n-- Kalvora Pro backup complete\n"));
    EXPECT_EQ(text.count("\nCREATE TRIGGER "), 77 + 12);
    // Bytes as they are, text and numbers in their text form, NULL as NULL.
    EXPECT_TRUE(text.contains(",CONVERT(X'612E62696E' USING utf8mb4),X'00FF',")) << "the file's row";
    EXPECT_TRUE(text.contains("CONVERT(X'" + QByteArray("O'Neil ä\\b").toHex().toUpper() + "' USING utf8mb4)"))
        << "the address";
    EXPECT_EQ(text.count("\nINSERT INTO `im_addresses` "), 4501);

    // The script rebuilds the same rows in another database.
    const support::ScratchDatabase restored(server());
    ASSERT_NO_FATAL_FAILURE(loadWithTheServersClient(dump, restored.name()));
    const auto target = restored.connect();
    EXPECT_EQ(target->SelectValue("SELECT LastName FROM im_addresses ORDER BY id LIMIT 1").StringValue(),
              "O'Neil ä\\b");
    EXPECT_EQ(target->SelectValue("SELECT COUNT(DISTINCT LastName) FROM im_addresses").IntegerValue(), 4501);
    EXPECT_TRUE(target->SelectValue("SELECT FirstName FROM im_addresses ORDER BY id LIMIT 1").IsNull());
    EXPECT_EQ(target->SelectValue("SELECT File FROM im_files WHERE FileName = 'a.bin'").BlobValue(),
              QByteArray("\0\xff", 2));
    const auto empty = target->SelectSQL("SELECT id, FileName IS NULL, File IS NULL, DateCreated FROM im_files "
                                         "WHERE FileName = ''");
    ASSERT_EQ(empty->RowCount(), 1);
    EXPECT_EQ(empty->ColumnAt(0).IntegerValue(), 9007199254740993);
    EXPECT_EQ(empty->ColumnAt(1).IntegerValue(), 0);
    EXPECT_EQ(empty->ColumnAt(2).IntegerValue(), 1);
    EXPECT_EQ(empty->StringAt(3), created);
    EXPECT_EQ(target->SelectValue("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA=DATABASE()")
                  .IntegerValue(),
              77 + 12);
}

// A backup is loaded as a server's administrator loads any, with the server's own client, into a new database: it
// comes back whole, with the procedures that its triggers call and the account procedures of its admin group, as
// this program makes them, so that the stored scripts can be changed there at once by whoever may change them.
TEST_F(MySQLLogin, ABackupLoadedWithTheServersClientRestoresItsProceduresWithItsTriggers)
{
    const FolderItem folder(support::inHome("backups"));
    ASSERT_TRUE(QDir().mkpath(folder.NativePath()));
    App().vFolderBackup = folder;
    admin.ExecuteChecked("INSERT INTO im_scripts (ScriptName) VALUES ('Greeting')");
    const QString procedures = "SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA=DATABASE() "
                               "AND ROUTINE_TYPE='PROCEDURE' ORDER BY ROUTINE_NAME";
    QStringList made;
    const auto ofTheDatabase = admin.SelectChecked(procedures);
    for (const RowSet& row : *ofTheDatabase)
        made << row.StringAt(0);
    ASSERT_EQ(made.size(), 7);
    ASSERT_TRUE(admin.imBackup()) << admin.ErrorMessage().toStdString();

    const support::ScratchDatabase restored(server());
    ASSERT_NO_FATAL_FAILURE(loadWithTheServersClient(admin.LastBackupFile(), restored.name()));

    const auto target = restored.connect();
    QStringList back;
    const auto ofTheCopy = target->SelectSQL(procedures);
    for (const RowSet& row : *ofTheCopy)
        back << row.StringAt(0);
    EXPECT_EQ(back, made);
    EXPECT_EQ(target->SelectValue("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA=DATABASE()")
                  .IntegerValue(),
              77 + 12);
    target->ExecuteSQL("UPDATE im_scripts SET ScriptName='Welcome' WHERE ScriptName='Greeting'");
    target->ExecuteSQL("INSERT INTO im_scripts (ScriptName) VALUES ('Farewell')");
    EXPECT_EQ(target
                  ->SelectValue("SELECT GROUP_CONCAT(ScriptName ORDER BY ScriptName) FROM im_scripts WHERE ScriptName "
                                "IN ('Farewell','Greeting','Welcome')")
                  .StringValue(),
              "Farewell,Welcome");
}

// The server would give NULL for the hexadecimal form of a value of more than half its largest packet.
TEST_F(MySQLLogin, ABackupHoldsAFileOfMoreThanHalfTheServersLargestPacketWhole)
{
    const FolderItem folder(support::inHome("backups"));
    ASSERT_TRUE(QDir().mkpath(folder.NativePath()));
    App().vFolderBackup = folder;
    const qint64 largest = admin.SelectChecked("SELECT @@max_allowed_packet")->ColumnAt(0).IntegerValue();
    QByteArray file(largest / 2 + 1000, '\0');
    for (qsizetype i = 0; i < file.size(); ++i)
        file[i] = char(i * 7);
    admin.ExecuteChecked("INSERT INTO im_files (FileName, File) VALUES ('large.bin', ?)", {file});

    ASSERT_TRUE(admin.imBackup()) << admin.ErrorMessage().toStdString();
    QFile dump(admin.LastBackupFile().NativePath());
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QByteArray text = dump.readAll();
    EXPECT_TRUE(text.contains(",X'" + file.toHex().toUpper() + "',"));
}

TEST_F(MySQLLogin, ABackupThatCannotBeCompleteLeavesNoFile)
{
    const FolderItem folder(support::inHome("backups"));
    ASSERT_TRUE(QDir().mkpath(folder.NativePath()));
    App().vFolderBackup = folder;
    const struct {
        const char* before;
        QString message;
        const char* after;
    } cases[] = {
        {"CREATE VIEW im_view AS SELECT 1 AS id", imStrings::imDBUIObjectUnsupported() + "im_view",
         "DROP VIEW im_view"},
        {"DROP TRIGGER im_trg_files_update", imStrings::imDBUITriggersMissing(), nullptr},
    };
    // The failure is logged once, though it is met by the second session and reported by this one.
    const auto failuresLogged = [] {
        imLog::Flush();
        qsizetype entries = 0;
        for (const FolderItem& file : imLog::Files())
            entries += file.readText().count("imDB_MySQL.Fail");
        return entries;
    };
    for (const auto& test : cases) {
        admin.ExecuteChecked(test.before);
        const qsizetype logged = failuresLogged();
        EXPECT_FALSE(admin.imBackup());
        EXPECT_EQ(failuresLogged(), logged + 1);
        EXPECT_EQ(admin.ErrorMessage(), test.message);
        EXPECT_FALSE(admin.LastBackupFile());
        EXPECT_EQ(QDir(folder.NativePath()).entryList(QDir::Files), QStringList());
        if (test.after)
            admin.ExecuteChecked(test.after);
    }
    admin.BeginTransaction();
    EXPECT_FALSE(admin.imBackup());
    EXPECT_EQ(admin.ErrorMessage(), imStrings::imDBUIBackupOpenTransaction());
    admin.RollbackTransaction();
}

TEST_F(MySQLLogin, TheLoginsOwnStepsOpenAServerDatabaseAndMakeNoTablesUnasked)
{
    imDB::resetSession();
    ASSERT_NO_THROW(login::connect(*serverSettings(server(), scratch().name()), "im_"));
    EXPECT_TRUE(imDB::imDatabase.as<imDB_MySQL>());
    EXPECT_EQ(imDB::imDatabase->imPermissionLevel(), imPermissions::level::admin);
    imDB::imDatabase->Close();

    const support::ScratchDatabase empty(server());
    imDB::resetSession();
    EXPECT_THROW(login::connect(*serverSettings(server(), empty.name()), "im_"), LoginFailure);
    EXPECT_EQ(empty.connect()->Tables()->RowCount(), 0);
    support::closeSession();
}

// A member of the user group writes records but, with its own plain connection, no stored script and no program that
// scripts start, since they run on every member's computer; the admin and superuser groups may. An older database
// without the guards gets them at a server administrator's switch.
TEST_F(MySQLLogin, OnlyTheGroupsThatMayEditScriptsWriteThemWithTheirOwnAccounts)
{
    const QString db = scratch().name();
    const auto plainConnection = [&](const QString& suffix) { return memberConnection(suffix); };
    const auto contents = [&] {
        return admin
            .SelectChecked("SELECT CONCAT_WS(' ',(SELECT COUNT(*) FROM im_scripts),(SELECT MD5(GROUP_CONCAT(id,GUID,"
                           "ScriptCode,ScriptName ORDER BY id)) FROM im_scripts),(SELECT COUNT(*) FROM "
                           "im_applescripts),(SELECT MD5(GROUP_CONCAT(id,ScriptName,ScriptFile ORDER BY id)) FROM "
                           "im_applescripts))")
            ->StringAt(0);
    };
    const QStringList writes = {
        "INSERT INTO im_scripts (GUID, ScriptName, ScriptCode, RunOn) VALUES ('G-W', 'Startup', 'x', 1)",
        "UPDATE im_scripts SET ScriptCode='htmlSendSync'",
        "DELETE FROM im_scripts",
        "INSERT INTO im_applescripts (ScriptName, ScriptFile) VALUES ('run.sh', 'x')",
        "UPDATE im_applescripts SET ScriptFile='y'",
        "DELETE FROM im_applescripts",
    };
    // Its records it writes as before.
    const QStringList ownWork = {"INSERT INTO im_addresses (DateCreated) VALUES (NOW())",
                                 "UPDATE im_addresses SET DateCreated=NOW()", "DELETE FROM im_addresses"};
    const auto refusesEveryWrite = [&](MySQLDatabase& connection) {
        expectGuarded(connection, writes, contents, ownWork);
    };

    admin.ExecuteChecked("INSERT INTO im_applescripts (ScriptName, ScriptFile) VALUES ('open.sh', 'x')");
    auto user = plainConnection("_user");
    refusesEveryWrite(*user);
    for (const char* group : {"_superuser", "_admin"}) {
        auto writer = plainConnection(group);
        writer->ExecuteSQL(writes[0]);
        writer->ExecuteSQL("UPDATE im_scripts SET ScriptCode='y' WHERE GUID='G-W'");
        writer->ExecuteSQL("DELETE FROM im_scripts WHERE GUID='G-W'");
        writer->ExecuteSQL(writes[3]);
        writer->ExecuteSQL("DELETE FROM im_applescripts WHERE ScriptName='run.sh'");
    }
    EXPECT_FALSE(admin.AccountProceduresOutdated());

    // As a database made before the guards.
    for (const QString trigger : {"im_trg_scripts_gi", "im_trg_scripts_gu", "im_trg_applescripts_gd"})
        admin.ExecuteChecked("DROP TRIGGER " + trigger);
    user->ExecuteSQL(writes[0]);
    admin.ExecuteChecked("DELETE FROM im_scripts WHERE GUID='G-W'");
    EXPECT_TRUE(admin.AccountProceduresOutdated());
    ASSERT_TRUE(admin.SwitchAccountProcedures()) << admin.ErrorMessage().toStdString();
    EXPECT_FALSE(admin.AccountProceduresOutdated());
    refusesEveryWrite(*user);
    // A member moved into the superuser group may write them from then on.
    ASSERT_TRUE(admin.UserMoveToGroup(m_members[0], db + "_superuser")) << admin.ErrorMessage().toStdString();
    user->ExecuteSQL(
        "SET ROLE " +
        imDB_MySQL::AccountLiteral(
            admin.SelectChecked("SELECT rolename FROM " + imDB_MySQL::AccountRoleCatalog() + " AS g WHERE sortorder=1")
                ->StringAt(0)));
    user->ExecuteSQL(writes[0]);
}

// Only the groups that change the layout in the program, the admin group and a server's administrators, may write it
// with their own accounts: a layout that a member of another group changed, a column swapped or taken by another
// field, would have each field write into another's column, or every search fail, for the whole team. What such a
// member's own work writes, records, links, files, the widths of list columns and the numbers of invoices, they
// write as before. An older database without the guards gets them at a server administrator's switch.
TEST_F(MySQLLogin, OnlyTheGroupsThatMayChangeTheLayoutWriteItWithTheirOwnAccounts)
{
    const QString layout = "SELECT MD5(GROUP_CONCAT(CONCAT_WS('|',id,GUID,Modul,DBFieldName,Caption) ORDER BY id)) "
                           "FROM im_screen_fields UNION ALL SELECT MD5(GROUP_CONCAT(CONCAT_WS('|',id,GUID,Modul,"
                           "DBFieldName) ORDER BY id)) FROM im_db_fields";
    const auto layoutNow = [&] {
        QStringList marks;
        const auto rows = admin.SelectChecked(layout);
        for (const RowSet& row : *rows)
            marks << row.StringAt(0);
        return marks;
    };
    const QStringList writes = {
        "UPDATE im_screen_fields SET DBFieldName='LastName' WHERE DBFieldName='FirstName' AND Modul='address'",
        "DELETE FROM im_screen_fields WHERE DBFieldName='City'",
        "INSERT INTO im_screen_fields (GUID, Modul, DBFieldName, ScreenFieldName) VALUES ('G-L', 'address', "
        "'Notes', 'imTF_adr_Notes')",
        "UPDATE im_db_fields SET DBFieldName='FirstName' WHERE DBFieldName='LastName'",
        "DELETE FROM im_db_fields",
        "INSERT INTO im_db_fields (GUID, Modul, DBFieldName) VALUES ('G-L', 'address', 'Notes')",
    };
    const QStringList ownWork = {
        "INSERT INTO im_addresses (LastName) VALUES ('Meier')",
        "UPDATE im_addresses SET City='Chur'",
        "INSERT INTO im_events (DateCreated) VALUES (NOW())",
        "INSERT INTO im_link_adr_evt (id_adr, id_evt) SELECT a.id, e.id FROM im_addresses a, im_events e",
        "DELETE FROM im_link_adr_evt",
        "INSERT INTO im_files (FileName, File) VALUES ('a.txt', 'a')",
        "INSERT INTO im_list_columnwidths (ListBoxName, ColumnWidths) VALUES ('imLB_adr', '80,20')",
        "INSERT INTO im_invoicecounter (year, counter) VALUES ('2030', 1)",
        "UPDATE im_invoicecounter SET counter=counter+1 WHERE year='2030'",
        "DELETE FROM im_invoicecounter WHERE year='2030'",
        "DELETE FROM im_events",
        "DELETE FROM im_addresses",
    };
    const auto keepsTheLayoutFrom = [&](MySQLDatabase& connection) {
        expectGuarded(
            connection, writes, [&] { return layoutNow().join(','); }, ownWork);
    };

    for (const char* group : {"_user", "_superuser"})
        keepsTheLayoutFrom(*memberConnection(group));
    const auto writer = memberConnection("_admin");
    writer->ExecuteSQL("UPDATE im_screen_fields SET Caption='Town' WHERE DBFieldName='City'");
    writer->ExecuteSQL(writes[5]);
    writer->ExecuteSQL("DELETE FROM im_db_fields WHERE GUID='G-L'");
    admin.ExecuteChecked("UPDATE im_screen_fields SET Caption='City' WHERE DBFieldName='City'");
    EXPECT_FALSE(admin.AccountProceduresOutdated());

    // As a database made before the guards.
    for (const QString trigger : {"im_trg_screen_fields_gu", "im_trg_db_fields_gd"})
        admin.ExecuteChecked("DROP TRIGGER " + trigger);
    EXPECT_TRUE(admin.AccountProceduresOutdated());
    ASSERT_TRUE(admin.SwitchAccountProcedures()) << admin.ErrorMessage().toStdString();
    EXPECT_FALSE(admin.AccountProceduresOutdated());
    keepsTheLayoutFrom(*memberConnection("_user"));
}
