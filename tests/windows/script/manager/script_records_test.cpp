/*
 * Checks how scripts are stored, found and listed in im_scripts, and the rules for a new script. A
 * test builds a script record, passes it to ScriptRecords and reads the table back with plain SQL,
 * so that the store is not used to prove itself. The GUID identifies a row, and one save call
 * inserts, updates, deletes or does nothing depending on the code and on what is stored. Failures
 * are forced by making a chosen SQL statement fail, and then judged by the result, the message and
 * the untouched rows.
 */
#include "core/db/session/session.h"
#include "support/driver.h"
#include "support/failing_statement.h"
#include "support/logged_failures.h"
#include "support/session_fixture.h"
#include "windows/script/manager/custom_properties.h"
#include "windows/script/manager/script_records.h"
#include "windows/script/manager/stored_files.h"

using namespace scriptManager;
using testing::ElementsAre;
using testing::HasSubstr;

// Begins each test with an empty script table and anna as the user. As messages() hands over what
// was shown since its last call, a test can check one failure after another.
class ScriptRecordsTest : public support::SessionFixture, public Driver {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        execute("DELETE FROM im_scripts");
        imDB::imUserLogin = "anna";
    }

    // Starts from the defaults of a new script for the main window and replaces just the GUID and
    // the code, so the expected rows below show those defaults: RunOn 0, "WindowMain", "none" and
    // "New Script".
    static imScriptProperties script(const QString& guid, const QString& code)
    {
        imScriptProperties properties = newScript(false);
        properties.GUID = guid;
        properties.ScriptCode = code;
        return properties;
    }

    // Sorted by GUID to give a fixed order. DateUpdated is left out, as its value changes with
    // each run.
    static QStringList stored()
    {
        return rows("SELECT GUID, ScriptCode, RunOn, WindowName, ControlName, ScriptName, Description, ControlType, "
                    "LastEditedBy FROM im_scripts ORDER BY GUID");
    }
};

TEST_F(ScriptRecordsTest, SavingInsertsAndThenUpdatesTheRowOfTheGuidExactlyAsTyped)
{
    // The spaces and the line end around the code are cut off before it is stored, hence "Print 1"
    // below.
    imScriptProperties edited = script("G-1", "  Print 1\r ");
    edited.Description = "total";
    edited.ControlName = "O'Brien's form";
    EXPECT_EQ(ScriptRecords::save(edited), SaveResult::inserted);
    EXPECT_THAT(stored(), ElementsAre("G-1|Print 1|0|WindowMain|O'Brien's form|New Script|total|none|anna"));
    EXPECT_FALSE(value("SELECT DateUpdated FROM im_scripts").StringValue().isEmpty());

    // Two of these edits change nothing but the case of a letter. They must reach the row all the
    // same, so a comparison that ignores case would not do.
    edited.Description = "Total";
    edited.ScriptName = "new script";
    edited.RunOn = 1;
    edited.ControlType = "text";
    edited.RunWindowName = "WindowLink";
    EXPECT_EQ(ScriptRecords::save(edited), SaveResult::updated);
    EXPECT_THAT(stored(), ElementsAre("G-1|Print 1|1|WindowLink|O'Brien's form|new script|Total|text|anna"));
}

TEST_F(ScriptRecordsTest, InsertOrUpdateIsChosenByWhetherTheRowExists)
{
    // A row whose code is empty is updated, and one that was deleted meanwhile is stored again.
    execute("INSERT INTO im_scripts (GUID, ScriptCode, ScriptName) VALUES ('G-1', '', 'Empty')");
    // The row is there, though its code is empty. Judging by the code instead of the row would
    // lead to an insert for a GUID that is already stored.
    EXPECT_EQ(ScriptRecords::save(script("G-1", "Print 1")), SaveResult::updated);
    execute("DELETE FROM im_scripts");
    // The caller may still hold a script whose row has since gone. An update would then match no
    // row and lose the code without a word.
    EXPECT_EQ(ScriptRecords::save(script("G-1", "Print 2")), SaveResult::inserted);
    EXPECT_THAT(stored(), ElementsAre("G-1|Print 2|0|WindowMain|none|New Script||none|anna"));
}

TEST_F(ScriptRecordsTest, EmptyCodeDeletesAStoredScriptAndStoresNoNewOne)
{
    // Code made of blanks, tabs and line ends counts as empty. With no stored row there is nothing
    // to delete either.
    EXPECT_EQ(ScriptRecords::save(script("G-1", " \r\t\r")), SaveResult::nothing);
    // Without a GUID the row could not be found again, so nothing is stored even though there is
    // code.
    EXPECT_EQ(ScriptRecords::save(script("", "Print 1")), SaveResult::nothing);
    EXPECT_EQ(count("im_scripts"), 0);

    ASSERT_EQ(ScriptRecords::save(script("G-1", "Print 1")), SaveResult::inserted);
    ASSERT_EQ(ScriptRecords::save(script("G-2", "Print 2")), SaveResult::inserted);
    // The same empty code now meets a stored row and deletes it; G-2 shows that the delete is
    // limited to its own GUID.
    EXPECT_EQ(ScriptRecords::save(script("G-1", "\r")), SaveResult::deleted);
    EXPECT_THAT(rows("SELECT GUID FROM im_scripts"), ElementsAre("G-2"));
}

TEST_F(ScriptRecordsTest, AGuidNeverChangesWhatAStatementDoes)
{
    for (const char* guid : {"A", "B"})
        ASSERT_EQ(ScriptRecords::save(script(guid, "Print 1")), SaveResult::inserted);
    // Pasted between quotes, this text would give GUID = 'x' OR '1'='1', which is true for each
    // row: exists and load would find a script, and remove would empty the table.
    const QString hostile = "x' OR '1'='1";
    EXPECT_EQ(ScriptRecords::exists(hostile), false);
    EXPECT_FALSE(ScriptRecords::load(hostile));
    // No row has this GUID, so nothing goes, and that is still a success.
    EXPECT_TRUE(ScriptRecords::remove(hostile));
    EXPECT_EQ(ScriptRecords::save(script(hostile, "Print 2")), SaveResult::inserted);
    // Both earlier rows still have their own code, so neither the remove nor the save has touched
    // them.
    EXPECT_EQ(count("im_scripts WHERE ScriptCode = 'Print 1'"), 2);
}

TEST_F(ScriptRecordsTest, AFailedSaveIsShownAndWritesNothing)
{
    ASSERT_EQ(ScriptRecords::save(script("G-1", "Print 1")), SaveResult::inserted);
    {
        // The 1 makes the first statement that contains the text fail. The failure ends with the
        // block, so the next part starts with a working connection.
        FailingStatement failure(imDB::connection(), 1, "UPDATE");
        EXPECT_EQ(ScriptRecords::save(script("G-1", "Print 2")), SaveResult::failed);
    }
    EXPECT_THAT(messages(), ElementsAre(AllOf(testing::StartsWith("Save failed."), HasSubstr("disk I/O"))));
    {
        // Here the question whether the row exists fails. That must not be taken for "no such
        // row", or the save would go on to insert.
        FailingStatement failure(imDB::connection(), 1, "count(1)");
        EXPECT_EQ(ScriptRecords::save(script("G-2", "Print 2")), SaveResult::failed);
    }
    EXPECT_THAT(messages(), testing::SizeIs(1));
    {
        FailingStatement failure(imDB::connection(), 1, "DELETE");
        EXPECT_FALSE(ScriptRecords::remove("G-1"));
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("[WindowScriptClass.imScriptDelete] Script Error")));
    // After three failures the table is as it was: G-1 has its first code and there is no G-2.
    EXPECT_THAT(rows("SELECT GUID, ScriptCode FROM im_scripts"), ElementsAre("G-1|Print 1"));
}

// Each case gives a piece of SQL that is to fail, a call that runs such a statement, and the log
// texts expected from it. The texts differ from call to call, even in the space before a colon, so
// a shared wording for the log would break them.
TEST_F(ScriptRecordsTest, EachFailureOfTheStoresIsLoggedInItsOwnWords)
{
    // G-1 has to be stored, so that saving it takes the UPDATE path while saving G-2 takes the
    // INSERT path.
    ASSERT_EQ(ScriptRecords::save(script("G-1", "Print 1")), SaveResult::inserted);
    const StoredFileStore templates(FileFamily::templates);
    const StoredFileStore appleScripts(FileFamily::appleScripts);
    const StoredFileEntry entry{.name = "Letter.rtf", .storedFile = "QlpoOQ=="};
    // Has no stored half, so saving it leads to the INSERT that its case lets fail.
    std::vector<PropertyRow> properties = {{{"", "Rate", "Double", "1.5"}, std::nullopt}};
    // SQLite's own text for an input or output error, which the forced failures report and the log
    // lines repeat.
    const QString error = "disk I/O error";
    const support::LoggedFailure cases[] = {
        {"INSERT INTO im_scripts",
         [&] { ScriptRecords::save(script("G-2", "Print 2")); },
         {"[WindowScriptClass.imScriptSave] imDatabase.ErrorMessage: " + error,
          "[WindowScriptClass.imScriptSave] WindowScript.PushButtonScriptSave.Action : INSERT INTO im_scripts"}},
        {"UPDATE im_scripts",
         [&] { ScriptRecords::save(script("G-1", "Print 3")); },
         {"[WindowScriptClass.imScriptSave] WindowScript.PushButtonScriptSave.Action : UPDATE im_scripts"}},
        {"SELECT * FROM im_scripts",
         [] { ScriptRecords::load("G-1"); },
         {"[WindowScriptClass.imScriptLoad] imDatabase.ErrorMessage: " + error,
          "[WindowScriptClass.imScriptLoad] WindowScript.imScriptLoad : SELECT * FROM im_scripts WHERE GUID"}},
        {"count(1)",
         [] { ScriptRecords::exists("G-1"); },
         {"[WindowScriptClass.imScriptExisting] imDatabase.ErrorMessage : " + error,
          "[WindowScriptClass.imScriptExisting] SQL : SELECT count(1)"}},
        {"DELETE FROM im_scripts",
         [] { ScriptRecords::remove("G-1"); },
         {"[WindowScriptClass.imScriptDelete] imDatabase.ErrorMessage: " + error,
          "[WindowScriptClass.imScriptDelete] WindowScript.PushButtonScriptDelete.Action : DELETE FROM im_scripts"}},
        {"LEFT OUTER JOIN",
         [] { ScriptRecords::list(); },
         {"[WindowScriptClass.imScriptNamesLoadToCombo] imDatabase.ErrorMessage: " + error,
          "[WindowScriptClass.imScriptNamesLoadToCombo] SELECT s.GUID"}},
        {"DISTINCT ControlType",
         [] { ScriptRecords::controlTypeRows(); },
         {"[WindowScriptClass.imScriptControlTypesLoadToCombo] SELECT DISTINCT ControlType FROM im_scripts ORDER BY "
          "ControlType"}},
        {"WHERE ScriptCode LIKE",
         [] { ScriptRecords::mentioning("Rate", "WindowScriptClass.imPropertyAvailableIn"); },
         {"[WindowScriptClass.imPropertyAvailableIn] ERROR : " + error +
          ", SQL : SELECT GUID, ScriptName FROM im_scripts WHERE ScriptCode LIKE"}},
        {"FROM im_customproperties ORDER BY",
         [] { CustomPropertyStore::load(); },
         {"[WindowScriptClass.imPropertiesLoad] ERROR : " + error + ", SQL : SELECT PropertyName"}},
        {"INSERT INTO im_customproperties",
         [&] { CustomPropertyStore::save(properties); },
         {"[WindowScriptClass.imPropertiesSave] ERROR : " + error + ", SQL : INSERT INTO im_customproperties"}},
        {"DELETE FROM im_customproperties",
         [] { CustomPropertyStore::remove("Rate"); },
         {"[WindowScriptClass.imPropertiesDelete] ERROR : " + error + ", SQL : DELETE FROM im_customproperties"}},
        {"FROM im_templates WHERE",
         [&] { templates.save(entry); },
         {"[WindowScriptClass.imTemplateSave] imDatabase.ErrorMessage: " + error,
          "[WindowScriptClass.imTemplateSave] SELECT count(1)"}},
        {"INSERT INTO im_templates",
         [&] { templates.save(entry); },
         {"[WindowScriptClass.imTemplateSave] ERROR : Couldn't import Template  to  database! " + error +
          ", SQL: INSERT INTO im_templates"}},
        {"INSERT INTO im_applescripts",
         [&] { appleScripts.save(entry); },
         {"[WindowScriptClass.imAppleScriptSave] ERROR : Couldn't import AppleScript  to  database! " + error}},
        {"SELECT ScriptName FROM im_applescripts",
         [&] { appleScripts.names(); },
         {"[WindowScriptClass.imAppleScriptLoad] imDatabase.ErrorMessage: " + error,
          "[WindowScriptClass.imAppleScriptLoad] SELECT ScriptName FROM im_applescripts ORDER BY ScriptName"}},
        {"DELETE FROM im_templates",
         [&] { templates.remove("Letter.rtf"); },
         {"[WindowScriptClass.imTemplateDelete] imDatabase.ErrorMessage: " + error}},
    };
    support::expectLoggedFailures(*this, cases, true);
}

TEST_F(ScriptRecordsTest, LoadingGivesEveryColumnWithItsDateAsSQLText)
{
    // Triggers on im_scripts are dropped first, so that the editors and dates inserted below stay
    // as given, the NULL ones included.
    for (const QString& trigger : rows("SELECT name FROM sqlite_master WHERE type = 'trigger' AND sql LIKE "
                                       "'%im_scripts %'"))
        execute("DROP TRIGGER " + trigger);
    execute("INSERT INTO im_scripts (GUID, ScriptCode, RunOn, WindowName, ControlName, ScriptName, Description, "
            "ControlType, LastEditedBy, DateUpdated) VALUES ('g-1', 'Print 1', NULL, 'WindowLink', 'imTF', 'One', "
            "NULL, 'text', 'bea', '2024-03-05'), ('g-2', 'Print 2', 2, NULL, NULL, NULL, NULL, NULL, NULL, NULL)");

    // Starts as true to prove that load() sets it to false. An empty result alone does not say
    // whether the script is missing or could not be read.
    bool failed = true;
    EXPECT_FALSE(ScriptRecords::load("g-9", &failed));
    EXPECT_FALSE(failed);
    const auto loaded = ScriptRecords::load("g-1");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->ScriptCode, "Print 1");
    // NULL is read as 0, the same as the default of a new script.
    EXPECT_EQ(loaded->RunOn, 0);
    EXPECT_EQ(loaded->RunWindowName, "WindowLink");
    EXPECT_EQ(loaded->ControlName, "imTF");
    EXPECT_EQ(loaded->ScriptName, "One");
    EXPECT_EQ(loaded->ControlType, "text");
    EXPECT_EQ(loaded->LastEditedBy, "bea");
    // A date stored without a time comes back with midnight added.
    EXPECT_EQ(loaded->DateUpdated, "2024-03-05 00:00:00");
    // Nearly all of this row is NULL; it must load nonetheless, with an empty text for the date.
    const auto second = ScriptRecords::load("g-2");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->RunOn, 2);
    EXPECT_EQ(second->DateUpdated, "");

    // Stays in force to the end of the test. The script g-1 exists, so the empty result now comes
    // with the flag set and with a message.
    FailingStatement failure(imDB::connection(), 1, "SELECT");
    EXPECT_FALSE(ScriptRecords::load("g-1", &failed));
    EXPECT_TRUE(failed);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Script Load Error")));
}

TEST_F(ScriptRecordsTest, TheListIsOrderedByNameAndSearchedByGuidInAnyCase)
{
    // Names are inserted out of order and the control types include NULL, an empty text and a
    // repeated "text", for the two lists checked below.
    execute("INSERT INTO im_scripts (GUID, ScriptCode, ScriptName, ControlType) VALUES "
            "('F-1', 'a', 'beta', 'text'), ('F-2', 'b', 'Alpha', NULL), ('F-3', 'c', 'gamma', ''), "
            "('F-4', 'd', 'delta', 'text')");
    // One script belongs to a screen field and three do not; the list has to show all four.
    execute("INSERT INTO im_screen_fields (GUID) VALUES ('F-1')");

    const auto list = ScriptRecords::list();
    ASSERT_TRUE(list);
    QStringList names;
    for (const imScriptProperties& row : *list)
        names << row.ScriptName + ":" + row.GUID;
    EXPECT_EQ(names.join(" "), "Alpha:F-2 beta:F-1 delta:F-4 gamma:F-3");
    // The index counts from 0 in the sorted list: Alpha 0, beta 1, delta 2. The GUID is stored as
    // "F-4", so case is ignored.
    EXPECT_EQ(ScriptRecords::indexOfGuid(*list, "f-4"), 2);
    EXPECT_EQ(ScriptRecords::indexOfGuid(*list, "F-9"), -1);
    EXPECT_EQ(ScriptRecords::indexOfGuid({}, "F-1"), -1);

    // DISTINCT keeps NULL and the empty text apart, which makes two empty entries, and "text"
    // appears once for its two scripts. The third empty entry does not stem from a script's row.
    EXPECT_EQ(ScriptRecords::controlTypeRows(), QStringList({"", "", "", "text"}));
}

TEST_F(ScriptRecordsTest, TheScriptsThatMentionANameAreFoundAnywhereInTheirCode)
{
    // The text may be part of a longer word, as in "Letterhead.rtf", or stand in a comment. The
    // doubled quote stores It's, to search for a text with an apostrophe.
    execute("INSERT INTO im_scripts (GUID, ScriptCode, ScriptName) VALUES ('1', 'FileNew(\"Letterhead.rtf\", x)', "
            "'Head'), ('2', '// uses Letter', 'Comment'), ('3', 'Print 1', 'Other'), ('4', 'It''s', 'Quote')");
    // Sorts the names found, so that the checks do not depend on the order of the result. "Test"
    // is the name under which a failure would be logged.
    const auto names = [](const QString& text) {
        QStringList found;
        const auto mentions = ScriptRecords::mentioning(text, "Test");
        for (const ScriptMention& mention : mentions.value())
            found << mention.scriptName;
        found.sort();
        return found.join(",");
    };
    EXPECT_EQ(names("Letter"), "Comment,Head");
    EXPECT_EQ(names("It's"), "Quote");
    EXPECT_EQ(names("Invoice"), "");
}

TEST(ScriptRules, ANewScriptHasAGuidOfItsOwnAndTheWindowThatIsShown)
{
    const imScriptProperties first = newScript(false), second = newScript(true);
    EXPECT_NE(first.GUID, second.GUID);
    EXPECT_EQ(first.RunWindowName, "WindowMain");
    EXPECT_EQ(second.RunWindowName, "WindowLink");
    EXPECT_EQ(first.ScriptName, "New Script");
    EXPECT_EQ(first.ControlName, "none");
    EXPECT_EQ(first.ControlType, "none");
    EXPECT_FALSE(isEmptyRecord(first));
    imScriptProperties empty;
    // A window name by itself does not make a record count as filled.
    empty.RunWindowName = "WindowMain";
    EXPECT_TRUE(isEmptyRecord(empty));
}

TEST(ScriptRules, WindowNamesAreNormalised)
{
    // Case does not matter for the two known windows; any other name gives an empty text, even one
    // that looks like a window's, such as WindowScript.
    const std::pair<const char*, const char*> cases[] = {
        {"windowlink", "WindowLink"}, {"WINDOWMAIN", "WindowMain"}, {"", ""}, {"WindowScript", ""}};
    for (const auto& [given, stored] : cases)
        EXPECT_EQ(normalisedWindowName(given), stored) << given;
}

TEST(ScriptRules, EachControlTypeOffersItsOwnTriggersAfterOnUserDemand)
{
    // The type is matched in any case, as LISTBOX shows, but as a whole word: "text2" is not
    // "text" and gets the one trigger that all types share. The order of the triggers is compared
    // too.
    const std::pair<const char*, QStringList> cases[] = {
        {"LISTBOX", {"on user demand", "on selection change", "on checkbox change"}},
        {"text", {"on user demand", "on key up"}},
        {"popup", {"on user demand", "on selection change"}},
        {"linklist", {"on user demand", "on selection change"}},
        {"ApplicationStartup", {"on user demand", "on startup"}},
        {"scriptbutton", {"on user demand"}},
        {"", {"on user demand"}},
        {"text2", {"on user demand"}},
    };
    for (const auto& [type, triggers] : cases)
        EXPECT_EQ(runOnTriggers(type), triggers) << type;
}
