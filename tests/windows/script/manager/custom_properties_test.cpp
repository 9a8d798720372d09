/*
 * Checks how custom properties are loaded, saved and deleted against a real session. A page's list
 * is a vector of rows that pair the values shown with the values stored; saving compares the two,
 * so a test edits the shown half and leaves the other alone. Rows without a stored half are new
 * and get inserted. The rows must be kept from one save to the next, because a save also records
 * in them what has been written.
 */
#include "core/db/session/session.h"
#include "support/driver.h"
#include "support/failing_statement.h"
#include "support/session_fixture.h"
#include "windows/script/manager/custom_properties.h"

using namespace scriptManager;
using testing::ElementsAre;
using testing::HasSubstr;

// The session supplies the database, the Driver answers the program's questions and collects its
// messages. Each call of messages() covers what was shown since the call before.
class CustomProperties : public support::SessionFixture, public Driver {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        execute("DELETE FROM im_customproperties");
        // One value is NULL and one text holds apostrophes, doubled here for SQL, so that loading
        // and saving meet both.
        execute("INSERT INTO im_customproperties (PropertyName, PropertyValue, PropertyType, PropertyDescription) "
                "VALUES ('cVat', '7.7', 'Double', 'rate'), ('aLogo', NULL, 'Text', 'O''Brien''s logo')");
        imDB::imUserLogin = "anna";
    }

    // The list as the page holds it after a load.
    static std::vector<PropertyRow> loaded()
    {
        std::vector<PropertyRow> rows;
        const auto properties = CustomPropertyStore::load();
        // Both halves start out equal, which marks a row as unchanged.
        for (const CustomerProperty& property : properties.value())
            rows.push_back({property, property});
        return rows;
    }

    static QStringList stored()
    {
        return SessionQueries::rows("SELECT PropertyName, PropertyValue, PropertyType, PropertyDescription, "
                                    "LastEditedBy FROM im_customproperties ORDER BY PropertyName");
    }
};

TEST_F(CustomProperties, AreLoadedByName)
{
    const auto properties = CustomPropertyStore::load();
    ASSERT_TRUE(properties);
    ASSERT_EQ(properties->size(), 2u);
    // The fields are description, name, type and value, in that order; the NULL value arrives as
    // an empty text.
    EXPECT_EQ(properties->at(0), (CustomerProperty{"O'Brien's logo", "aLogo", "Text", ""}));
    EXPECT_EQ(properties->at(1).name, "cVat");
}

TEST_F(CustomProperties, SavingWritesChangedAndNewRowsExactly)
{
    auto rows = loaded();
    rows[0].shown.value = "O'Brien.png";
    rows[1].shown.description = "Rate";
    // std::nullopt as the stored half is what makes this row an insert.
    rows.push_back({{"new", "nNew", "Integer", "5"}, std::nullopt});
    EXPECT_TRUE(CustomPropertyStore::save(rows));
    // Anna is logged in, yet the two updated rows still name "system" as their editor; her name
    // appears on the inserted row.
    EXPECT_THAT(stored(), ElementsAre("aLogo|O'Brien.png|Text|O'Brien's logo|system", "cVat|7.7|Double|Rate|system",
                                      "nNew|5|Integer|new|anna"));

    // Reloaded after the save, nothing is written again, and a renamed row keeps its place.
    rows = loaded();
    {
        // With 0 the object serves as a counter and lets the statements through. It lives in its
        // own block, so that the save of the renamed row below is not watched.
        FailingStatement counter(imDB::connection(), 0, "customproperties");
        EXPECT_TRUE(CustomPropertyStore::save(rows));
        EXPECT_EQ(counter.statementCount(), 0);
    }
    // The old name in the stored half finds the row to update. The total stays at 3, so the rename
    // neither inserts a second row nor loses the first.
    rows[2].shown.name = "nRenamed";
    EXPECT_TRUE(CustomPropertyStore::save(rows));
    EXPECT_EQ(count("im_customproperties WHERE PropertyName = 'nRenamed' AND PropertyValue = '5'"), 1);
    EXPECT_EQ(count("im_customproperties"), 3);
}

TEST_F(CustomProperties, AFailedRowIsReportedAndTheOthersAreStillWritten)
{
    auto rows = loaded();
    // Two of the three new rows repeat a stored name and break the UNIQUE rule, with a good one
    // between them. The save goes on past the first failure, but shows one message for both.
    rows.push_back({{"", "cVat", "Text", "twice"}, std::nullopt});
    rows.push_back({{"", "dFirst", "Text", "1"}, std::nullopt});
    rows.push_back({{"", "aLogo", "Text", "again"}, std::nullopt});
    EXPECT_FALSE(CustomPropertyStore::save(rows));
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("[WindowScriptClass.imPropertiesSave] ERROR : UNIQUE"),
                                              HasSubstr("INSERT INTO im_customproperties"))));
    EXPECT_EQ(count("im_customproperties WHERE PropertyName = 'dFirst'"), 1);
    EXPECT_EQ(count("im_customproperties"), 3);

    // The row that was written is not inserted again, and a later edit of it reaches its stored row.
    rows.erase(rows.begin() + 2);
    rows.back() = {{"", "eLast", "Text", "2"}, std::nullopt};
    // After the erase, index 2 is dFirst. Its stored half was set by the failed save; without
    // that, this save would insert the name again and fail on the UNIQUE rule.
    rows[2].shown.value = "one";
    EXPECT_TRUE(CustomPropertyStore::save(rows));
    EXPECT_EQ(count("im_customproperties WHERE PropertyName = 'dFirst' AND PropertyValue = 'one'"), 1);
    EXPECT_EQ(count("im_customproperties"), 4);
}

TEST_F(CustomProperties, AreDeletedByTheirVeryName)
{
    // In a LIKE pattern the underscore stands for any one character, so 'a_b' would also take
    // 'aXb' away. Both are stored to show that the name is compared as it is.
    execute("INSERT INTO im_customproperties (PropertyName) VALUES ('a_b'), ('aXb')");
    EXPECT_TRUE(CustomPropertyStore::remove("a_b"));
    // Deleting a name that matches no row counts as a success, and the apostrophe in the next name
    // does not break the statement.
    EXPECT_TRUE(CustomPropertyStore::remove("never stored"));
    EXPECT_TRUE(CustomPropertyStore::remove("O'Brien"));
    EXPECT_EQ(count("im_customproperties WHERE PropertyName IN ('aXb', 'cVat', 'aLogo')"), 3);
    EXPECT_EQ(count("im_customproperties"), 3);

    {
        // Makes the first DELETE fail; the row has to be there still, and the user is told.
        FailingStatement failure(imDB::connection(), 1, "DELETE");
        EXPECT_FALSE(CustomPropertyStore::remove("aXb"));
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("The record was not deleted!")));
    EXPECT_EQ(count("im_customproperties"), 3);

    // Each answer is set before its question is asked, since confirmDeletion() returns only once
    // it has one.
    answer("No");
    EXPECT_FALSE(CustomPropertyStore::confirmDeletion());
    answer("Yes");
    EXPECT_TRUE(CustomPropertyStore::confirmDeletion());
    const auto question = HasSubstr("Do you want to delete the selected property from the database?");
    EXPECT_THAT(messages(), ElementsAre(question, question));
}
