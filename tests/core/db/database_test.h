// What the tests of the database layer share: editing the layout, and seeing all that a database holds.
#pragma once

#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "platform/sql/sqlite_database.h"
#include "support/base/paths.h"
#include "support/driver.h"
#include "support/session_fixture.h"

class DatabaseTest : public support::SessionFixture, public Driver {
protected:
    // In memory, as the layout editor does. The column's name is also the field's GUID.
    static void addField(const QString& modul, const QString& column, const QString& type = "text",
                         const QString& assignments = {});
    static void editField(const QString& guid, const QString& assignments);
    static void removeField(const QString& guid);
    // Saves the layout and logs in again, which rebuilds the tables.
    void applyLayout();

    static QStringList columnsOf(const QString& table);
    // Definition, indexes, triggers, rows and id counter of a table, whatever their order in the file.
    static QStringList stateOf(const QString& table, Database& database = imDB::connection());
    static QStringList stateOfDatabase(Database& database = imDB::connection());
    static Ref<SQLiteDatabase> openFile(const FolderItem& file, const QString& key = {});
    static std::vector<FolderItem> backups();
    // Restarts the log in this test's home, where logged() reads it back.
    static void restartLog();
    // What this run has logged so far in messages that contain `part`, in order.
    static QStringList logged(const QString& part);
};

// Runs each test on a plain and on an encrypted file, which have different engines.
class OnBothEngines : public DatabaseTest, public testing::WithParamInterface<const char*> {
protected:
    OnBothEngines() { options.key = GetParam(); }
};

// Starts with a few fields of addresses and events, some rows in both, and one script.
class OnSmallLayout : public OnBothEngines {
protected:
    void SetUp() override;

private:
    void useSmallLayout();
};

#define RUN_ON_BOTH_ENGINES(Suite)                                                                                     \
    INSTANTIATE_TEST_SUITE_P(, Suite, testing::Values("", "sésame"),                                                   \
                             [](const auto& info) { return info.index == 0 ? "plain" : "encrypted"; })
