/*
 * Checks what happens when a record cannot be shown in full or a blank one cannot be inserted. The
 * first test runs a table of cases against one address: each stores a troublesome value, fills or
 * duplicates the record, then compares the screen, the messages and the log. The cases share that
 * record, the screen and a growing log, so the loop undoes each one before the next. The second
 * test makes an insert fail and compares the message with the log entries.
 */
#include "controls/fields/text_fields.h"
#include "controls/state/edit_state.h"
#include "core/log/log.h"
#include "platform/sql/sqlite_database.h"
#include "support/failing_statement.h"
#include "support/records_fixture.h"

#include <functional>

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

class RecordFailures : public RecordsTest {
protected:
    static QString log()
    {
        // Entries still waiting to be written would be missing from the text read below.
        imLog::Flush();
        return imLog::Files().back().readText();
    }
};

// A field that cannot be shown is logged in the words of the operation that showed it, and the others are filled.
TEST_F(RecordFailures, AFieldThatCannotBeShownIsLoggedByTheOperationAndTheOthersAreFilled)
{
    // An empty `entry` means that the case must add no "Value not assigned" line. `messages` must
    // match exactly and in order, so an empty list means that nothing was shown.
    struct Case {
        const char* name;
        QString column;
        QString value;
        std::function<void()> show;
        QString entry;
        std::vector<std::string> messages;
    };
    const auto fill = [this] { controller().FillDetail("1"); };
    const auto duplicate = [this] { controller().DuplicateRecord("1"); };
    const std::vector<Case> cases{
        {"an unreadable date",
         "Birthday",
         "2024-02-30",
         fill,
         "[imUI_ToSQL.FillDetailRows] ERROR : UnsupportedFormatException : 2024-02-30",
         {}},
        {"the same in a duplicate",
         "Birthday",
         "2024-02-30",
         duplicate,
         "[imUI_ToSQL.DuplicateRecordRows] ERROR : UnsupportedFormatException : 2024-02-30",
         {"This is a duplicated record!"}},
        {"a field whose control is gone",
         "Phone",
         "123",
         [&] {
             find("imTF_adr_Phone")->Close();
             fill();
         },
         "[imUI_ToSQL.FillDetailRows] ERROR: Value not assigned to Screenfield\"",
         {}},
        {"a text field that cannot show its column is not missed",
         "Phone",
         "123",
         [&] {
             const auto typeOfPhone = [](const QString& type) {
                 // Changes the field's type in the layout, not in the address table. The case sets
                 // it back to text after filling, or later cases would run with the wrong type.
                 imDB::imTempTables->ExecuteSQL(
                     "UPDATE screen_fields SET DBFieldType = ? WHERE ScreenFieldName = 'imTF_adr_Phone'", {type});
             };
             typeOfPhone("boolean");
             fill();
             typeOfPhone("text");
         },
         {},
         {}},
        {"attached files that are gone",
         "Attachments",
         "GONE{*FLD*}lost.pdf{*REC*}",
         duplicate,
         "[imUI_ToSQL.DuplicateRecordRows] ERROR: Filebox files not duplicated : imFB_adr_Attachments",
         {"These files could not be copied:\n\nlost.pdf", "This is a duplicated record!"}},
        {"a code table that cannot be read",
         "ReferralSource",
         "3",
         [&] {
             // Has to live until `fill` returns, since the failure applies only while this object
             // exists.
             const FailingStatement failure(imDB::connection(), 1, "SELECT Code FROM");
             fill();
         },
         "[imUI_ToSQL.RetrieveCode] disk I/O error : SELECT Code FROM im_code_adr_referralsource WHERE id = ?",
         {}},
    };
    addAddresses({"Meier"});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        execute("UPDATE im_addresses SET LastName = 'Meier', " + test.column + " = ?", {test.value});
        // Emptied so that "Meier" can only come from this case's fill, not from the one before.
        find<imTextField>("imTF_adr_LastName")->SetText("");
        // The log keeps the lines of earlier cases, and the one with the closed control has
        // already written this text. Only an unchanged count shows that a case added none.
        const qsizetype unassigned = log().count("Value not assigned");
        test.show();
        EXPECT_EQ(find<imTextField>("imTF_adr_LastName")->Text(), "Meier");
        EXPECT_THAT(messages(), testing::ContainerEq(test.messages));
        if (test.entry.isEmpty())
            EXPECT_EQ(log().count("Value not assigned"), unassigned);
        else
            EXPECT_TRUE(log().contains(test.entry)) << test.entry.toStdString();
        // A duplicate leaves the screen in insert mode, which must end before the next case.
        if (imUI::imState->IsInsertMode())
            imMenuToolbarActions::imEditCancel();
        // Otherwise the bad value, such as 2024-02-30, would fail again in the following cases.
        execute("UPDATE im_addresses SET " + test.column + " = NULL");
    }
    // A date that cannot be shown is no date of the screen, and saving leaves the stored text alone.
    execute("UPDATE im_addresses SET Birthday = '2024-02-30'");
    edit(1);
    type("imTF_adr_LastName", "Abt");
    save();
    EXPECT_THAT(rows("SELECT LastName, Birthday FROM im_addresses"), ElementsAre("Abt|2024-02-30"));
}

// A failed insert returns 0 in place of a new id.
TEST_F(RecordFailures, AFailedBlankRecordShowsAndLogsItsStatement)
{
    showModule(imModul::event);
    {
        const FailingStatement failure(imDB::connection(), 1, "INSERT INTO im_events");
        EXPECT_EQ(controller().DoInsertBlankRecord(), 0);
    }
    // Only the start of the statement is compared, as the inserted value is not fixed here.
    const std::string statement = "INSERT INTO im_events (LastEditedBy) VALUES (";
    EXPECT_THAT(messages(), ElementsAre(AllOf(StartsWith("ERROR in : event\n\ndisk I/O error\n\n" + statement))));
    const QString entries = log();
    // The first and third entries differ by the space after the bracket, so neither can match in
    // place of the other.
    for (const QString entry : {"[imUI_ToSQL.DoInsertBlankRecordRows]event, SQL : INSERT INTO im_events",
                                "[imUI_ToSQL.DoInsertBlankRecordRows] imDatabase.ErrorMessage: disk I/O error",
                                "[imUI_ToSQL.DoInsertBlankRecordRows] event, SQL : INSERT INTO im_events"})
        EXPECT_TRUE(entries.contains(entry)) << entry.toStdString();
}
