#include "bench/support/figures.h"
#include "core/app/app.h"
#include "core/db/layout/layout_store.h"
#include "core/db/mysql/mysql_backend.h"
#include "core/db/mysql_fixture.h"
#include "platform/sql/sqlite_database.h"
#include "support/base/paths.h"

#include <QDir>

// A layout change on a table of 100,000 addresses on the local server, from the layout editor's save to the new layout
// in place (staging and checks, the plan, the backup, the table change and the layout's rows), against the bare
// ALTER TABLE that the change needs, on a copy of the same table in the same run.
TEST(LayoutOnServer, MigratingAWidenedColumnCostsLittleMoreThanTheBareStatement)
{
    constexpr int kRecords = 100'000;
    const auto server = support::requireMySQLServer();
    ASSERT_TRUE(server) << "tools/bench starts the server";
    const support::ScratchDatabase scratch(*server);
    imDB_MySQL admin;
    admin.TablePrefix = "im_";
    ASSERT_TRUE(admin.OpenSession(serverSettings(*server, scratch.name())));
    ASSERT_TRUE(admin.PrepareLogin(true)) << admin.ErrorMessage().toStdString();
    const FolderItem backups(support::inHome("backups"));
    QDir().mkpath(backups.NativePath());
    App().vFolderBackup = backups;

    // The working layout with an indexed field of 40 characters, which then grows to 80: in utf8mb4 that takes a
    // second length byte, so the server rebuilds the table.
    const auto working = workingLayoutOf(admin);
    working->AddRow("screen_fields", {{"GUID", "B-CODE"},
                                      {"Modul", "address"},
                                      {"DBTableName", "addresses"},
                                      {"DBFieldName", "Code"},
                                      {"DBFieldType", "text"},
                                      {"ScreenFieldName", "imTF_Code"},
                                      {"ControlType", "text"},
                                      {"IsIndexed", 1},
                                      {"Length", 40},
                                      {"TabOrder", 9000}});
    ASSERT_TRUE(admin.MigrateLayout(*working, {}, {}, false)) << admin.ErrorMessage().toStdString();
    admin.ExecuteChecked(QString("INSERT INTO im_addresses (LastName, FirstName, City, Code) SELECT "
                                 "CONCAT('Name', seq), CONCAT('First', seq), 'Bern', LEFT(MD5(seq), 30) FROM "
                                 "seq_1_to_%1")
                             .arg(kRecords));
    // Outside the prefix, so that the backup leaves it out.
    admin.ExecuteChecked("CREATE TABLE copy_of_addresses LIKE im_addresses");
    admin.ExecuteChecked("INSERT INTO copy_of_addresses SELECT * FROM im_addresses");

    working->ExecuteSQL("UPDATE screen_fields SET Length = 80 WHERE GUID = 'B-CODE'");
    const double bare = bench::seconds(
        [&] { admin.ExecuteChecked("ALTER TABLE copy_of_addresses MODIFY COLUMN Code VARCHAR(80)"); }, 1);
    const double migrating = bench::seconds(
        [&] { ASSERT_TRUE(admin.MigrateLayout(*working, {}, {}, false)) << admin.ErrorMessage().toStdString(); }, 1);
    EXPECT_EQ(
        admin.SelectChecked("SELECT COUNT(*) FROM im_addresses WHERE CHAR_LENGTH(Code)=30")->ColumnAt(0).IntegerValue(),
        kRecords);
    admin.Close();
    dropGroupRoles(*server, scratch.name());
    bench::report("layout_migration_100000_vs_bare_alter", migrating / bare, 3);
}
