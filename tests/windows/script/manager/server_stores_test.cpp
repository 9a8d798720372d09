// The stores on a database of the test's MariaDB server, whose SQL differs from SQLite's where names are compared,
// dates are stored and texts are searched.
#include "core/db/backend.h"
#include "core/db/mysql_fixture.h"
#include "core/db/session/session.h"
#include "support/base/paths.h"
#include "support/driver.h"
#include "support/session_fixture.h"
#include "windows/login/session/session_preparation.h"
#include "windows/script/manager/custom_properties.h"
#include "windows/script/manager/script_records.h"
#include "windows/script/manager/stored_files.h"

using namespace scriptManager;

// Each test gets its own login on the scratch database: an imDB_MySQL session prepares the tables
// and closes, then login::connect opens the session that the stores and rows() share through
// imDB::imDatabase.
class StoresOnMySQL : public OnMySQLServer, public Driver {
protected:
    void SetUp() override
    {
        OnMySQLServer::SetUp();
        // A skip in the base's SetUp returns only from that method, so it is checked here before
        // the server is used.
        if (IsSkipped())
            return;
        imDB_MySQL admin;
        admin.TablePrefix = "im_";
        ASSERT_TRUE(admin.OpenSession(serverSettings(server(), scratch().name())));
        ASSERT_TRUE(admin.PrepareLogin(true)) << admin.ErrorMessage().toStdString();
        admin.Close();
        imDB::resetSession();
        ASSERT_NO_THROW(login::connect(*serverSettings(server(), scratch().name()), "im_"));
        imDB::imUserLogin = "anna";
        // The tests expect exact lists, such as the one script at index 0, so no row may be left
        // from the preparation.
        for (const char* table : {"im_scripts", "im_templates", "im_customproperties"})
            imDB::imDatabase->ExecuteChecked(QString("DELETE FROM ") + table);
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown after a skipped SetUp too, when no session was opened.
        if (!IsSkipped()) {
            support::closeSession();
            // Roles in MariaDB belong to the server, not to one database, so they need a removal
            // of their own.
            dropGroupRoles(server(), scratch().name());
        }
        OnMySQLServer::TearDown();
    }

    // Gives each row as one text, its columns joined by '|'; an entry without a date reads
    // "a_b.rtf|".
    static QStringList rows(const QString& sql)
    {
        QStringList texts;
        const auto found = imDB::imDatabase->SelectChecked(sql);
        for (const RowSet& row : *found) {
            QStringList values;
            for (int column = 0; column < row.ColumnCount(); ++column)
                values << row.StringAt(column);
            texts << values.join('|');
        }
        return texts;
    }
};

TEST_F(StoresOnMySQL, ScriptsAreSavedListedAndFoundByGuid)
{
    imScriptProperties script = newScript(false);
    script.ScriptCode = "Print \"it's\"";
    script.Description = "O'Brien";
    ASSERT_EQ(ScriptRecords::save(script), SaveResult::inserted);
    // Only letter case differs from the stored text: a save that compared the two without regard
    // to case would find nothing to update.
    script.Description = "o'brien";
    ASSERT_EQ(ScriptRecords::save(script), SaveResult::updated);

    const auto loaded = ScriptRecords::load(script.GUID);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Description, "o'brien");
    // A date and time to the second, as in "2024-03-05 17:40:12", has 19 characters.
    EXPECT_EQ(loaded->DateUpdated.size(), 19);
    const auto list = ScriptRecords::list();
    ASSERT_TRUE(list);
    EXPECT_EQ(ScriptRecords::indexOfGuid(*list, script.GUID.toLower()), 0);
    EXPECT_EQ(list->front().LastEditedBy, "anna");
    EXPECT_EQ(ScriptRecords::controlTypeRows(), QStringList({"", "none"}));
    // The apostrophe would end an SQL literal if the searched text were put in unescaped.
    EXPECT_EQ(ScriptRecords::mentioning("it's", "Test")->size(), 1u);
}

TEST_F(StoresOnMySQL, EntriesWithoutDatesAreStoredAndANameIsNoPattern)
{
    const StoredFileStore templates(FileFamily::templates);
    const auto never = [](const QString&) { return false; };
    StoredFileEntry entry{.name = "a_b.rtf", .storedFile = "QlpoOTFBWSZTWQ=="};
    ASSERT_TRUE(templates.save(entry, never));
    entry.name = "a-b.rtf";
    entry.created = entry.modified = "2024-03-05 17:40:12";
    ASSERT_TRUE(templates.save(entry, never));
    EXPECT_THAT(rows("SELECT DotName, FileModified FROM im_templates"),
                testing::UnorderedElementsAre("a-b.rtf|2024-03-05 17:40:12", "a_b.rtf|"));
    // As a LIKE pattern the underscore would match the hyphen too, and a-b.rtf would be deleted
    // along with a_b.rtf.
    EXPECT_TRUE(templates.remove("a_b.rtf"));
    EXPECT_EQ(templates.names(), QStringList({"a-b.rtf"}));
}

TEST_F(StoresOnMySQL, PropertiesAreSavedAndDeleted)
{
    std::vector<PropertyRow> added = {{{"a", "cTax", "Double", "7.7"}, std::nullopt}};
    EXPECT_TRUE(CustomPropertyStore::save(added));
    auto loaded = CustomPropertyStore::load();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->size(), 1u);
    // Both halves start as the stored property and only shown is edited; a property not stored yet
    // has nullopt as its second half, as in the first save.
    PropertyRow row{loaded->front(), loaded->front()};
    row.shown.value = "8.1";
    std::vector<PropertyRow> changed = {row};
    EXPECT_TRUE(CustomPropertyStore::save(changed));
    EXPECT_EQ(rows("SELECT PropertyName, PropertyValue, LastEditedBy FROM im_customproperties"),
              QStringList({"cTax|8.1|anna"}));
    EXPECT_TRUE(CustomPropertyStore::remove("cTax"));
    EXPECT_EQ(rows("SELECT PropertyName FROM im_customproperties"), QStringList());
}
