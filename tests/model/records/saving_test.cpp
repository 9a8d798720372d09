#include "controls/fields/button_fields.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/date_field.h"
#include "controls/fields/lists/row_tag.h"
#include "controls/fields/picture/picture_field.h"
#include "controls/fields/text_fields.h"
#include "controls/state/edit_state.h"
#include "core/db/session/stored_files.h"
#include "core/log/log.h"
#include "core/settings/global_preferences.h"
#include "core/util/logging.h"
#include "model/records/record_fields.h"
#include "platform/base/guard.h"
#include "platform/sql/sqlite_connection.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/sqlite_readers.h"
#include "platform/ui/graphics/picture.h"
#include "support/base/event_loop.h"
#include "support/failing_statement.h"
#include "support/logged_failures.h"
#include "support/records_fixture.h"
#include "support/stepped_feed_clock.h"
#include "windows/lists/list_selection.h"
#include "windows/records/edit_mode.h"
#include "windows/records/module_sql.h"
#include "windows/state/control_enabling.h"

#include <mutex>
#include <optional>

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;

class Saving : public RecordsTest {
protected:
    // A save during which each statement that contains `failing` fails.
    static void saveWhileFailing(const char* failing)
    {
        const FailingStatement failure(imDB::connection(), 1, failing);
        save();
    }
    // 60,000 addresses listed, and `other` connected to the same file. The list's reader is never more than sixteen
    // pages ahead of the rows the list has added (eight taken at once and not yet added, eight more waiting), and its
    // pages grow from 64 rows to 4,096: until the list has added 960 rows, it has read at most 57,280. So a write made
    // while the first few hundred rows are there always finds rows still to read, and is one the reader gives way to.
    void listManyWithAnotherConnection(SQLiteDatabase& other)
    {
        execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
                "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
        listAll();
        other.DatabaseFile = dataFolder().Child("database.kvadb");
        other.Connect();
    }
    // Lists every address, and waits for more than `rows` rows while the rest are still to come.
    void searchUntilRowsHaveCome(int rows)
    {
        controller().FillListboxWithSearchResult("%N%");
        ASSERT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > rows; }, 20000));
        ASSERT_TRUE(list()->isFilling());
    }
    // 30,000 addresses searched, until the first rows have come, well before the last.
    void searchUntilFirstRowsHaveCome()
    {
        execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
                "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
        listAll();
        controller().FillListboxWithSearchResult("%N%");
        // A slice takes as many rows however loaded the machine.
        const SteppedFeedClock clock(std::chrono::milliseconds(2));
        ASSERT_TRUE(waitUntil([this] { return list()->arrivedRowCount() > 0; }, 20000));
    }
    void addEntries()
    {
        execute("INSERT INTO im_finances (EntryText, Amount, Linkbox) VALUES ('Fee', 1, 'Fee'), ('Rent', 2, 'Rent')");
        showModule(imModul::finance);
    }

    // As when pasting, which no key filter sees.
    static void put(const QString& field, const QString& text) { find<imTextField>(field)->SetText(text); }
};

TEST_F(Saving, InsertsWhatWasTypedAndListsTheNewRecord)
{
    addAddresses({"Other"});
    imMenuToolbarActions::imEditInsert();
    type("imTF_adr_LastName", "O'Neil -- 100% Ωμέγα");
    find<imTextArea>("imTA_adr_Notes")->SetText("one\ntwo'); DROP TABLE im_addresses; 東\u00a0京");
    find<imComboBox>("imCO_adr_ReferralSource")->SetText(" Grandma's tip ");
    save();

    EXPECT_TRUE(imUI::isBrowsing());
    EXPECT_EQ(controller().curID(), 2);
    EXPECT_THAT(column(), ElementsAre("O'Neil -- 100% Ωμέγα"));
    EXPECT_THAT(
        rows("SELECT Notes, Code FROM im_addresses a, im_code_adr_referralsource c WHERE ReferralSource = c.id"),
        ElementsAre("one\ntwo'); DROP TABLE im_addresses; 東\u00a0京|Grandma's tip"));
    EXPECT_EQ(find<imComboBox>("imCO_adr_ReferralSource")->Text(), "Grandma's tip");

    edit(2);
    find<imComboBox>("imCO_adr_ReferralSource")->SetText("");
    save();
    EXPECT_EQ(count("im_addresses WHERE ReferralSource IS NOT NULL"), 0);
}

// A layout error must not make the record unsaveable; a code that the database refuses fails the save (below).
TEST_F(Saving, ACodeFieldThatNamesNoCodeTableIsLeftOutAndTheRestIsSaved)
{
    imDB::imTempTables->ExecuteSQL(
        "UPDATE screen_fields SET DBTableName = '' WHERE ScreenFieldName = 'imCO_adr_ReferralSource'");
    imMenuToolbarActions::imEditInsert();
    type("imTF_adr_LastName", "Meier");
    find<imComboBox>("imCO_adr_ReferralSource")->SetText("Carrier pigeon");
    save();
    EXPECT_TRUE(imUI::isBrowsing());
    EXPECT_THAT(messages(), testing::IsEmpty());
    EXPECT_EQ(count("im_addresses WHERE LastName = 'Meier' AND ReferralSource IS NULL"), 1);
}

TEST_F(Saving, TheDefaultScriptsMakeTheNameAndTheLabel)
{
    imMenuToolbarActions::imEditInsert();
    type("imTF_adr_FirstName", "Anna\tMeier\t\tMill Lane 3\t\t3011\tBern");
    save();
    EXPECT_THAT(rows("SELECT Linkbox, Label FROM im_addresses"),
                ElementsAre("Meier, Anna|Anna Meier\nMill Lane 3\n3011 Bern"));

    edit(1);
    type("imTF_adr_LastName", "Abt");
    find<imCheckBox>("imCB_adr_HasOwnLabel")->SetValue(true);
    save();
    EXPECT_THAT(rows("SELECT Linkbox, Label FROM im_addresses"),
                ElementsAre("Abt, Anna|Anna Meier\nMill Lane 3\n3011 Bern"));
}

// A record that another program inserts without a name, or renames, gets the name that the program's own scripts give
// the same values, in each module; a name that a script gave otherwise stays.
TEST_F(Saving, ARecordThatAnotherProgramWritesIsNamedAsTheScriptsNameIt)
{
    struct Case {
        imModul module;
        QString table;
        std::vector<std::pair<QString, QString>> fields; // a date as YYYY-MM-DDTHH:MM:SS
        QString renamed;                                 // a text field and its column
        QString column;
    };
    const Case cases[] = {
        {imModul::address,
         "addresses",
         {{"imTF_adr_LastName", "Weiß"}, {"imTF_adr_FirstName", " Jörg\u00a0"}, {"imTF_adr_Organisation", "Töpferei"}},
         "imTF_adr_LastName",
         "LastName"},
        {imModul::address, "addresses", {{"imTF_adr_FirstName", "Ada"}}, "imTF_adr_Organisation", "Organisation"},
        {imModul::event,
         "events",
         {{"imTF_evt_Title", "Drehen"}, {"imDC_evt_StartDate", "2027-03-01T10:30:00"}},
         "imTF_evt_Title",
         "Title"},
        {imModul::event, "events", {{"imTF_evt_Title", "Glasur"}}, "imTF_evt_Title", "Title"},
        {imModul::info,
         "infos",
         {{"imDC_inf_InfoDate", "2026-12-31T23:59:00"}, {"imTF_inf_Subject", "Anruf"}},
         "imTF_inf_Subject",
         "Subject"},
        {imModul::item, "items", {{"imTF_itm_ItemName", "Ton"}}, "imTF_itm_ItemNumber", "ItemNumber"},
        {imModul::finance,
         "finances",
         {{"imDC_fin_EntryDate", "2027-01-02T00:00:00"}, {"imTF_fin_EntryNumber", "7"}, {"imTF_fin_EntryText", "Kurs"}},
         "imTF_fin_EntryNumber",
         "EntryNumber"},
        {imModul::location,
         "locations",
         {{"imTF_loc_LocationName", "Atelier"}, {"imTF_loc_City", "Bern"}},
         "imTF_loc_City",
         "City"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.fields.front().second.toStdString());
        const QString table = "im_" + each.table;
        const auto nameOf = [&](qint64 id) {
            return value("SELECT Linkbox FROM " + table + " WHERE id = ?", {id}).StringValue();
        };
        const auto saveByProgram = [&](const std::vector<std::pair<QString, QString>>& fields) {
            for (const auto& [field, text] : fields) {
                if (field.startsWith("imDC_"))
                    find<imDateControl>(field)->SetDateValue(QDateTime::fromString(text, Qt::ISODate));
                else
                    put(field, text);
            }
            save();
        };
        showModule(each.module);
        imMenuToolbarActions::imEditInsert();
        saveByProgram(each.fields);
        const qint64 own = controller().curID();
        ASSERT_FALSE(nameOf(own).isEmpty());

        // Another program's copy of the row, without the name.
        const QString columns =
            rows("SELECT name FROM pragma_table_info('" + table + "') WHERE name NOT IN ('id', 'Linkbox')").join(", ");
        execute("INSERT INTO " + table + " (" + columns + ") SELECT " + columns + " FROM " + table + " WHERE id = ?",
                {own});
        const qint64 copy = value("SELECT max(id) FROM " + table).IntegerValue();
        EXPECT_EQ(nameOf(copy), nameOf(own));

        const QString before = nameOf(own);
        edit(own);
        saveByProgram({{each.renamed, "Neu"}});
        ASSERT_NE(nameOf(own), before);
        execute("UPDATE " + table + " SET " + each.column + " = 'Neu' WHERE id = ?", {copy});
        EXPECT_EQ(nameOf(copy), nameOf(own));

        execute("UPDATE " + table + " SET Linkbox = 'Given' WHERE id = ?", {copy});
        execute("UPDATE " + table + " SET " + each.column + " = 'Other' WHERE id = ?", {copy});
        EXPECT_EQ(nameOf(copy), "Given");
    }
    EXPECT_THAT(messages(), testing::IsEmpty());
}

// While the file's scripts are off nothing names a record in link lists: the fields marked "Show in Linkbox" do, and
// the name follows them; one that a script gave is kept.
TEST_F(Saving, WhereNoScriptNamesARecordItsFieldsMarkedForTheLinkboxDo)
{
    // Edited here: the script that comes with the program, as it ships it, would run all the same.
    execute("UPDATE im_scripts SET ScriptCode = ScriptCode || ? WHERE ScriptName = 'Record texts'", {"\n' edited"});
    imDB::keepStoredCodeAnswer(false);
    imMenuToolbarActions::imEditInsert();
    type("imTF_adr_FirstName", "Anna\tMeier");
    save();
    EXPECT_THAT(rows("SELECT Linkbox FROM im_addresses"), ElementsAre("Anna Meier"));
    EXPECT_EQ(find<imTextField>("imTF_adr_Linkbox")->Text(), "Anna Meier");

    edit(1);
    type("imTF_adr_LastName", "Abt");
    type("imTF_adr_Organisation", "Mill & Co");
    save();
    EXPECT_THAT(rows("SELECT Linkbox FROM im_addresses"), ElementsAre("Anna Abt Mill & Co"));

    execute("UPDATE im_addresses SET Linkbox = 'Abt, Anna - Mill & Co'");
    edit(1);
    type("imTF_adr_Organisation", "Mill Ltd");
    save();
    EXPECT_THAT(rows("SELECT Organisation, Linkbox FROM im_addresses"), ElementsAre("Mill Ltd|Abt, Anna - Mill & Co"));

    showModule(imModul::event);
    imMenuToolbarActions::imEditInsert();
    type("imTF_evt_Title", "Yoga");
    save();
    EXPECT_THAT(rows("SELECT Linkbox FROM im_events"), ElementsAre("Yoga"));
    EXPECT_THAT(messages(), testing::IsEmpty());
}

TEST_F(Saving, AFieldThatCouldNotBeBuiltKeepsItsValueAndDoesNotBlockTheOthers)
{
    execute("INSERT INTO im_addresses (LastName, Phone, Attachments) VALUES ('Meier', '123', 'list')");
    find("imTF_adr_Phone")->Close();
    find("imFB_adr_Attachments")->Close();
    edit(1);
    type("imTF_adr_LastName", "Abt");
    save();
    EXPECT_THAT(rows("SELECT LastName, Phone, Attachments FROM im_addresses"), ElementsAre("Abt|123|list"));
}

TEST_F(Saving, RefusesWhatIsNoNumberAndKeepsItOnScreen)
{
    addEntries();
    edit(1);
    for (const char* typed : {"5--3", "12,5", "1 WHERE 1=1", "nan"}) {
        put("imTF_fin_Amount", typed);
        save();
        EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr(typed), HasSubstr("Amount"))));
        EXPECT_TRUE(imUI::imState->IsEditMode());
        EXPECT_EQ(find<imTextField>("imTF_fin_Amount")->Text(), typed);
    }
    EXPECT_EQ(value("SELECT sum(Amount) FROM im_finances").DoubleValue(), 3);
}

TEST_F(Saving, RefusesWhatIsNoDateInPlaceOfKeepingTheOldOne)
{
    addEntries();
    edit(1);
    const auto field = find<imDateControl>("imDC_fin_DueDate");
    const QString helpTag = field->Tooltip();
    type("imDC_fin_DueDate", "30/30/2024");
    // Red, and the pointer says why, in the form that this locale writes, as the refusal does.
    const QString form = field->FormatHint();
    ASSERT_THAT(form.toStdString(), testing::MatchesRegex("(DD|MM|YYYY)[^A-Z](DD|MM|YYYY)[^A-Z](DD|MM|YYYY)"));
    EXPECT_EQ(field->shownTooltip(), "This is no date. Write it as " + form + ".");
    // Saved from another field, the date that the message names then has the keys, to be mended.
    find("imTF_fin_EntryText")->SetFocus();
    save();
    EXPECT_THAT(messages(),
                ElementsAre(HasSubstr(("does not hold a date: 30/30/2024. Write it as " + form + ".").toStdString())));
    EXPECT_TRUE(imUI::imState->IsEditMode());
    EXPECT_TRUE(field->control().HasFocus());
    // The stored date shown again takes the red and the hint away.
    imMenuToolbarActions::imEditCancel();
    EXPECT_EQ(field->shownTooltip(), helpTag);
}

// Typed, as a user would, into the event's text fields on columns of whole numbers and of times, in a database that an
// older program made, whose layout took the times for texts.
TEST_F(Saving, ATextFieldTakesOnlyWhatItsColumnHolds)
{
    execute("UPDATE im_screen_fields SET DBFieldType = 'text' WHERE DBFieldType = 'time'");
    restart();
    showModule(imModul::event);
    imMenuToolbarActions::imEditInsert();
    type("imTF_evt_Title", "Course");
    save();
    // What was left empty stays empty, not a 0 that nobody entered.
    EXPECT_THAT(rows("SELECT typeof(Places), typeof(MinimumPlaces) FROM im_events"), ElementsAre("null|null"));
    struct Case {
        const char* field;
        const char* typed;
        const char* stored; // empty: refused, with a message that holds `told`
        const char* told = "";
    };
    const Case cases[] = {
        {"imTF_evt_Places", "5--3", "", "5--3"},
        {"imTF_evt_Places", "2.5", "", "whole numbers only"},
        {"imTF_evt_Places", "12", "12|integer"},
        {"imTF_evt_Places", "", "|null"},
        {"imTF_evt_Places", "0", "0|integer"},
        {"imTF_evt_Places", "12345678901234567890", "", "too large a number"},
        {"imTF_evt_Places", "-9223372036854775809", "", "too large a number"},
        {"imTF_evt_Places", "9223372036854775807", "9223372036854775807|integer"},
        {"imTF_evt_EndTime", "25:99", "", "holds 25:99, but a time of day runs from 00:00 to 23:59"},
        {"imTF_evt_EndTime", "19.60", "", "holds 19.60, but a time of day runs from 00:00 to 23:59"},
        {"imTF_evt_EndTime", "noon", "", "Write it as HH:MM"},
        {"imTF_evt_EndTime", "9:30", "09:30|text"},
        {"imTF_evt_EndTime", "", "|text"},
    };
    for (const auto& [name, typed, stored, told] : cases) {
        const QString column = QString(name).section('_', 2);
        const QString query = "SELECT " + column + ", typeof(" + column + ") FROM im_events";
        const QStringList before = rows(query);
        imMenuToolbarActions::imEditModify();
        type(name, typed);
        find("imTF_evt_Title")->SetFocus();
        save();
        if (QString(stored).isEmpty()) {
            EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr(typed), HasSubstr(told)))) << typed;
            EXPECT_TRUE(imUI::imState->IsEditMode()) << typed;
            EXPECT_TRUE(find(name)->HasFocus()) << "the refused field has the keys: " << typed;
            EXPECT_EQ(find<imTextField>(name)->Text(), typed);
            EXPECT_EQ(rows(query), before) << typed;
            imMenuToolbarActions::imEditCancel();
        } else {
            EXPECT_THAT(messages(), testing::IsEmpty()) << typed;
            EXPECT_THAT(rows(query), ElementsAre(stored)) << typed;
        }
    }
}

// A day past its month's end has the right form, so the refusal and the pointer tell the month's length instead.
TEST_F(Saving, ADateThatCannotBeReadStaysOnScreenAndIsRefusedWithWhatIsWrongWithIt)
{
    const ScopeExit restore([before = QLocale()] { QLocale::setDefault(before); });
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    showModule(imModul::event);
    imMenuToolbarActions::imEditInsert();
    type("imTF_evt_Title", "Course");
    const auto field = find<imDateControl>("imDC_evt_StartDate");
    const std::pair<QString, QString> cases[] = {
        // typed, told
        {"31.13.2027", "Write it as DD.MM.YYYY."},
        {"31.02.2027", "Februar 2027 has only 28 days."},
        {"29.2.2100", "Februar 2100 has only 28 days."},
        {"31.04.2024", "April 2024 has only 30 days."},
    };
    for (const auto& [typed, told] : cases) {
        type("imDC_evt_StartDate", typed + "\t");
        EXPECT_EQ(field->Text(), typed);
        EXPECT_THAT(field->shownTooltip().toStdString(), HasSubstr(told.toStdString()));
        save();
        EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr(typed.toStdString()), HasSubstr(told.toStdString()))));
        EXPECT_TRUE(imUI::imState->IsInsertMode());
    }

    type("imDC_evt_StartDate", "15.05.2027\t");
    save();
    EXPECT_THAT(rows("SELECT StartDate FROM im_events"), ElementsAre("2027-05-15"));
}

// A list field may hold its rows as JSON. Saved, it gets the delimited form, unless it cannot show all of what is
// stored.
TEST_F(Saving, AListFieldIsStoredInTheDelimitedFormIfItShowsAllOfItsContent)
{
    execute("UPDATE im_screen_fields SET ControlType = 'listbox', Value1 = 2 WHERE ScreenFieldName = 'imTA_adr_Notes'");
    restart();
    const std::pair<const char*, const char*> cases[] = {
        {R"( [["a","1"],["b","0"]])", "a{*FLD*}1{*REC*}b{*FLD*}0{*REC*}"},
        {"a{*FLD*}1{*REC*}", "a{*FLD*}1{*REC*}"},
        {R"([["a","1","more"]])", R"([["a","1","more"]])"},
        {R"([["a","1"],"no row"])", R"([["a","1"],"no row"])"},
    };
    for (const auto& [stored, saved] : cases) {
        execute("DELETE FROM im_addresses");
        execute("INSERT INTO im_addresses (id, LastName, Linkbox, Notes) VALUES (1, 'Meier', 'Meier', ?)", {stored});
        edit(1);
        put("imTF_adr_City", "Bern");
        save();
        EXPECT_THAT(rows("SELECT Notes, City FROM im_addresses"), ElementsAre(QString(saved) + "|Bern")) << stored;
    }
}

TEST_F(Saving, ReadsNumbersWithAPointOrTheLocalesSeparator)
{
    addEntries();
    const ScopeExit restore([before = QLocale()] { QLocale::setDefault(before); });
    QLocale::setDefault(QLocale(QLocale::German));
    const std::pair<const char*, double> cases[] = {{"12,5", 12.5}, {"1.234", 1.234}, {"-1.234,5", -1234.5}, {"", 0}};
    for (const auto& [typed, stored] : cases) {
        edit(1);
        put("imTF_fin_Amount", typed);
        save();
        EXPECT_EQ(value("SELECT Amount FROM im_finances WHERE id = 1").DoubleValue(), stored) << typed;
    }
    EXPECT_EQ(value("SELECT Amount FROM im_finances WHERE id = 2").DoubleValue(), 2);

    edit(1);
    put("imTF_fin_Amount", "1.500");
    save();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Write 1500 or 1,5.")));
    EXPECT_TRUE(imUI::imState->IsEditMode());
}

TEST_F(Saving, LeavesAloneWhatTheScreenCannotShow)
{
    addEntries();
    execute("UPDATE im_finances SET DueDate = '2031-05-06' WHERE id = 1");
    execute("UPDATE im_finances SET DueDate = 'soon', EntryKind = 'Barter', Amount = 'a lot' WHERE id = 2");
    controller().FillDetail("1");
    edit(2);
    EXPECT_FALSE(find<imDateControl>("imDC_fin_DueDate")->DateValue().isValid());
    put("imTF_fin_EntryText", "Lease");
    save();
    const QString query = "SELECT EntryText, DueDate, EntryKind, Amount FROM im_finances WHERE id = 2";
    EXPECT_THAT(rows(query), ElementsAre("Lease|soon|Barter|a lot"));

    edit(2);
    find<imPopupMenu>("imPO_fin_EntryKind")->FindListIndex("Invoice");
    save();
    EXPECT_THAT(rows(query), ElementsAre("Lease|soon|Invoice|a lot"));
}

TEST_F(Saving, ShowsNothingOfThePreviousRecordForOneThatCannotBeRead)
{
    addAddresses({"Meier"});
    const auto name = find<imTextField>("imTF_adr_LastName");
    controller().FillDetail("1");
    ASSERT_EQ(name->Text(), "Meier");
    controller().FillDetail("7");
    EXPECT_EQ(name->Text(), "");

    controller().FillDetail("1");
    const FailingStatement failure(imDB::connection(), 1, "FROM im_addresses");
    controller().FillDetail("1");
    EXPECT_THAT(messages(), ElementsAre("Error searching database: disk I/O error"));
    EXPECT_EQ(name->Text(), "");
}

TEST_F(Saving, ASaveThatFailsWritesNothingAndCanBeRepeated)
{
    addAddresses({"Meier"});
    edit(1);
    find<imCanvas>("imCV_adr_Photo")->DropPicture(makeRef<Picture>(8, 8));
    find<imComboBox>("imCO_adr_ReferralSource")->SetText("Carrier pigeon");
    // A commit that fails, as while another program reads the file, leaves the row as it was: no change of someone
    // else's for the next save.
    for (const char* failing : {"INSERT INTO im_code_adr", "UPDATE im_addresses", "COMMIT"}) {
        const FailingStatement failure(imDB::connection(), 1, failing);
        save();
        EXPECT_THAT(messages(), ElementsAre("Save failed. disk I/O error"));
        EXPECT_EQ(count("im_code_adr_referralsource WHERE Code = 'Carrier pigeon'"), 0);
    }
    save();
    EXPECT_EQ(count("im_addresses WHERE length(Photo) > 20 AND ReferralSource > 0"), 1);
}

TEST_F(Saving, AnInsertThatFailsSaysWhyAndKeepsWhatWasTyped)
{
    imMenuToolbarActions::imEditInsert();
    type("imTF_adr_LastName", "Meier");
    {
        const FailingStatement failure(imDB::connection(), 1, "INSERT INTO im_addresses");
        save();
    }
    EXPECT_THAT(messages(), ElementsAre("Save failed. disk I/O error"));
    EXPECT_TRUE(imUI::imState->IsInsertMode());
    EXPECT_EQ(find<imTextField>("imTF_adr_LastName")->Text(), "Meier");
    EXPECT_EQ(count("im_addresses"), 0);
    save();
    EXPECT_THAT(rows("SELECT LastName FROM im_addresses"), ElementsAre("Meier"));
}

TEST_F(Saving, ABlankRecordBecomesCurrentOrElseTheFailureIsShown)
{
    showModule(imModul::event);
    controller().SetcurID(5);
    {
        const FailingStatement failure(imDB::connection(), 1, "INSERT INTO im_events");
        EXPECT_EQ(controller().DoInsertBlankRecord(), 0);
    }
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("event"), HasSubstr("disk I/O error"))));
    EXPECT_EQ(controller().curID(), 5);
    EXPECT_EQ(count("im_events"), 0);

    const qint64 id = controller().DoInsertBlankRecord();
    EXPECT_GT(id, 0);
    EXPECT_EQ(controller().curID(), id);
    EXPECT_EQ(count("im_events WHERE id = " + QString::number(id) + " AND LastEditedBy <> ''"), 1);
}

TEST_F(Saving, AConflictShowsTheOtherUsersVersionAndWritesNothing)
{
    addAddresses({"Meier"});
    edit(1);
    put("imTF_adr_LastName", "Mine");
    execute("DROP TRIGGER im_trg_addresses_update");
    execute("UPDATE im_addresses SET LastName = 'Theirs', LastEditedBy = 'anna', DateUpdated = '2040-01-02 03:04:05'");
    ASSERT_TRUE(Main::WindowMain->Changed());
    // The edit is over when the warning is shown, and the title no longer says that something is being changed.
    std::optional<bool> markedWhileWarned;
    answerMessageWith([&] {
        markedWhileWarned = Main::WindowMain->Changed();
        press(Qt::Key_Return);
    });
    save();
    EXPECT_EQ(markedWhileWarned, false);
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("has not been saved"), HasSubstr("anna"),
                                              HasSubstr("2040-01-02 03:04:05"))));
    EXPECT_TRUE(imUI::isBrowsing());
    EXPECT_EQ(find<imTextField>("imTF_adr_LastName")->Text(), "Theirs");
    EXPECT_THAT(rows("SELECT LastName FROM im_addresses"), ElementsAre("Theirs"));

    // Once the user has seen it, that version may be changed in turn.
    imMenuToolbarActions::imEditModify();
    put("imTF_adr_LastName", "Mine");
    save();
    EXPECT_THAT(messages(), testing::IsEmpty());
    EXPECT_THAT(rows("SELECT LastName FROM im_addresses"), ElementsAre("Mine"));
}

// A save whose commit failed leaves the row as the screen showed it: a change that another user stores afterwards is
// found as any other, and nothing of the edit is written over it.
TEST_F(Saving, AChangeByAnotherUserAfterAFailedCommitIsStillFound)
{
    addAddresses({"Meier"});
    edit(1);
    put("imTF_adr_LastName", "Mine");
    saveWhileFailing("COMMIT");
    EXPECT_THAT(messages(), ElementsAre("Save failed. disk I/O error"));
    execute("DROP TRIGGER im_trg_addresses_update");
    execute("UPDATE im_addresses SET LastName = 'Theirs', LastEditedBy = 'anna'");
    save();
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("has not been saved"), HasSubstr("anna"))));
    EXPECT_EQ(find<imTextField>("imTF_adr_LastName")->Text(), "Theirs");
    EXPECT_THAT(rows("SELECT LastName FROM im_addresses"), ElementsAre("Theirs"));
}

// Another run of the program on the same file. Within one second the time stamp stays as it is, as it does here
// without the trigger.
TEST_F(Saving, NoChangeByAnotherWriterIsOverwrittenEvenInTheSameSecond)
{
    imMenuToolbarActions::imEditInsert();
    put("imTF_adr_LastName", "New");
    save();
    execute("DROP TRIGGER im_trg_addresses_update");
    SQLiteDatabase other;
    other.DatabaseFile = dataFolder().Child("database.kvadb");
    other.Connect();
    const std::pair<const char*, const char*> cases[] = {
        {"UPDATE im_addresses SET Phone = '555'", "New|555|"},
        {"UPDATE im_addresses SET LastName = 'Theirs', LastEditedBy = 'anna'", "Theirs|555|"},
        {"", "Theirs|555|Bern"},
    };
    for (const auto& [change, stored] : cases) {
        if (*change)
            other.ExecuteSQL(change);
        imMenuToolbarActions::imEditModify();
        put("imTF_adr_City", "Bern");
        save();
        EXPECT_THAT(rows("SELECT LastName, Phone, City FROM im_addresses"), ElementsAre(stored)) << change;
        EXPECT_EQ(messages().size(), *change ? 1 : 0) << change;
        EXPECT_TRUE(imUI::isBrowsing());
    }
}

// Another run of the program on the same file, which commits a change after the record was read.
TEST_F(Saving, AChangeCommittedByAnotherUserAfterTheReadIsWarnedAboutAndKept)
{
    execute("INSERT INTO im_addresses (LastName, City, Linkbox) VALUES ('Meier', 'Bern', 'Meier')");
    SQLiteDatabase other;
    other.DatabaseFile = dataFolder().Child("database.kvadb");
    other.Connect();
    expectChangesAfterTheReadToBeKept(other);
}

// The update script runs inside the save, after the check: what it writes to the record is part of the save, and a veto
// undoes it; a change by anyone else before the save is still caught, and the script then does not run.
TEST_F(Saving, WhatTheUpdateScriptWritesToTheRecordIsNoOtherUsersChange)
{
    const auto setUpdateScript = [](const QString& source) {
        const QString guid = "4A25A881-0947-45EF-B691-B81900C1ACEE";
        execute("DELETE FROM im_scripts WHERE GUID = ?", {guid});
        execute("INSERT INTO im_scripts (GUID, ScriptName, ScriptCode) VALUES (?, ?, ?)", {guid, guid, source});
    };
    const QString writes = R"(Dim result As String = SQLExecute("UPDATE im_addresses SET Phone = '555' WHERE id = 1"))";
    addAddresses({"Meier"});
    // So that the form leaves the column that the script writes alone.
    find("imTF_adr_Phone")->Close();
    const QString query = "SELECT LastName, Phone FROM im_addresses";

    setUpdateScript(writes + "\nAbortUpdate(1)");
    edit(1);
    put("imTF_adr_LastName", "Mine");
    save();
    EXPECT_THAT(rows(query), ElementsAre("Meier|"));
    EXPECT_TRUE(imUI::imState->IsEditMode());
    EXPECT_EQ(find<imTextField>("imTF_adr_LastName")->Text(), "Mine");

    setUpdateScript(writes);
    save();
    EXPECT_THAT(messages(), testing::IsEmpty());
    EXPECT_TRUE(imUI::isBrowsing());
    EXPECT_THAT(rows(query), ElementsAre("Mine|555"));

    setUpdateScript(R"(Dim result As String = SQLExecute("UPDATE im_addresses SET Phone = '777' WHERE id = 1"))");
    imMenuToolbarActions::imEditModify();
    put("imTF_adr_LastName", "Again");
    SQLiteDatabase other;
    other.DatabaseFile = dataFolder().Child("database.kvadb");
    other.Connect();
    other.ExecuteSQL("UPDATE im_addresses SET LastName = 'Theirs', LastEditedBy = 'anna'");
    save();
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("has not been saved"), HasSubstr("anna"))));
    EXPECT_THAT(rows(query), ElementsAre("Theirs|555"));
    EXPECT_EQ(find<imTextField>("imTF_adr_LastName")->Text(), "Theirs");
}

TEST_F(Saving, NoticesAChangeThatItHadToWaitFor)
{
    addAddresses({"Meier"});
    edit(1);
    put("imTF_adr_LastName", "Mine");
    execute("DROP TRIGGER im_trg_addresses_update");
    const ScopeExit unhook([] { imDB::connection().BeforeStatement = nullptr; });
    imDB::connection().BeforeStatement = [](const QString& statement) {
        if (statement.startsWith("BEGIN"))
            execute("UPDATE im_addresses SET LastName = 'Theirs', DateUpdated = '2040-01-02 03:04:05'");
    };
    save();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("has not been saved")));
    EXPECT_THAT(rows("SELECT LastName FROM im_addresses"), ElementsAre("Theirs"));
}

// The row that the comparison needs cannot be read: the user sees why, the edit goes on and nothing is written.
TEST_F(Saving, AComparisonThatCannotReadTheRowShowsWhyAndKeepsTheEdit)
{
    addAddresses({"Meier"});
    edit(1);
    put("imTF_adr_LastName", "Mine");
    {
        const FailingStatement failure(imDB::connection(), 1, "FROM im_addresses");
        save();
    }
    EXPECT_THAT(messages(), ElementsAre("disk I/O error"));
    imLog::Flush();
    EXPECT_THAT(imLog::Files().back().readText().toStdString(),
                HasSubstr("[imUI_ToSQL.SelectLastUpdateRows] ERROR : disk I/O error, SQL : SELECT "));
    EXPECT_TRUE(imUI::imState->IsEditMode());
    EXPECT_EQ(find<imTextField>("imTF_adr_LastName")->Text(), "Mine");
    EXPECT_THAT(rows("SELECT LastName FROM im_addresses"), ElementsAre("Meier"));
    save();
    EXPECT_THAT(rows("SELECT LastName FROM im_addresses"), ElementsAre("Mine"));
}

// Imported records share their time stamp, so that cannot tell them apart.
TEST_F(Saving, GoesToTheRecordOnScreenWhicheverIsCurrent)
{
    execute("INSERT INTO im_addresses (LastName, Linkbox) VALUES ('A', 'A'), ('B', 'B')");
    const QString query = "SELECT LastName, City FROM im_addresses ORDER BY id";
    listAll();
    imMenuToolbarActions::imSwitchDetailAndListView();
    list()->SetSelectedRowIndex(1);
    controller().SetcurID(2);
    imMenuToolbarActions::imEditModify();
    put("imTF_adr_City", "Bern");
    save();
    EXPECT_THAT(rows(query), ElementsAre("A|Bern", "B|"));

    Main::WindowMain->imDataBox1->imClearFields(module);
    controller().FillListboxForID("1");
    imMenuToolbarActions::imEditModify();
    put("imTF_adr_City", "Zug");
    save();
    EXPECT_THAT(rows(query), ElementsAre("A|Zug", "B|"));

    execute("DELETE FROM im_addresses WHERE id = 1");
    controller().DoListEdit();
    put("imTF_adr_City", "Chur");
    save();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("no longer exists")));
    EXPECT_EQ(find<imTextField>("imTF_adr_City")->Text(), "Chur");
}

TEST_F(Saving, ARecordThatIsCurrentButNotLoadedIsLoadedOnAChangeOfTab)
{
    execute("INSERT INTO im_addresses (LastName, Linkbox) VALUES ('A', 'A'), ('B', 'B')");
    listAll();
    imMenuToolbarActions::imSwitchDetailAndListView();
    imMenuToolbarActions::imSwitchDetailAndListView();
    list()->SetSelectedRowIndex(1);
    // As when the link box puts a record into the list.
    controller().SetcurID(2);
    showModule(imModul::event);
    imMenuToolbarActions::imSwitchDetailAndListView();
    showModule(imModul::address);
    Main::WindowMain->imDataBox1->TabClick(0);
    ASSERT_FALSE(Main::WindowMain->imDataBox1->imIsListView());
    EXPECT_EQ(find<imTextField>("imTF_adr_LastName")->Text(), "B");
}

TEST_F(Saving, EveryModuleInsertsChangesDuplicatesAndDeletes)
{
    imDB::imGlobalPrefs->AllowDeleteRecord = true;
    for (const ModuleInfo& info : modules()) {
        SCOPED_TRACE(info.word.toStdString());
        showModule(info.module);
        const auto fields = records::listFields(info.word);
        const auto field = std::ranges::find_if(fields, [](const RecordField& candidate) {
            return candidate.Editable && candidate.ControlType == "text" && candidate.DBFieldType == "text";
        });
        ASSERT_NE(field, fields.end());
        const QString query = "SELECT id, " + field->DBFieldName + " FROM im_" + info.table + " ORDER BY id";

        imMenuToolbarActions::imEditInsert();
        put(field->ScreenFieldName, "new");
        save();
        imMenuToolbarActions::imEditDuplicate();
        save();
        imMenuToolbarActions::imEditModify();
        put(field->ScreenFieldName, "it's %1 ?");
        save();
        EXPECT_THAT(rows(query), ElementsAre("1|new", "2|it's %1 ?"));
        EXPECT_THAT(messages(), ElementsAre("This is a duplicated record!"));
        // Each link of the record goes with it, and the links of the other record stay.
        std::vector<const LinkKind*> kinds;
        for (const LinkKind& kind : linkKinds()) {
            if (kind.first != info.module && kind.second != info.module)
                continue;
            kinds.push_back(&kind);
            execute("DELETE FROM im_" + kind.table);
            execute(QString("INSERT INTO im_%1 (%2, %3) VALUES (1, 2), (2, 1), (1, 1)")
                        .arg(kind.table, kind.firstColumn, kind.secondColumn));
        }
        answer("Delete");
        imMenuToolbarActions::imEditDelete();
        EXPECT_THAT(rows(query), ElementsAre("1|new"));
        EXPECT_EQ(messages().size(), 1);
        for (const LinkKind* kind : kinds) {
            const QString otherEnd = kind->first == info.module ? kind->secondColumn : kind->firstColumn;
            const QStringList kept = kind->isWithinOneModule() ? QStringList{"1"} : QStringList{"1", "2"};
            EXPECT_EQ(rows("SELECT " + otherEnd + " FROM im_" + kind->table + " ORDER BY 1"), kept)
                << kind->table.toStdString();
        }
    }
}

TEST_F(Saving, AColumnMayBeNamedLikeAWordOfTheQueryLanguage)
{
    execute("ALTER TABLE im_addresses ADD COLUMN `Group` text");
    imDB::imTempTables->ExecuteSQL(
        "UPDATE screen_fields SET DBFieldName = 'Group', IsSearchField = 1 WHERE ScreenFieldName = 'imTF_adr_City'");
    imMenuToolbarActions::imEditInsert();
    put("imTF_adr_City", "Choir");
    save();
    controller().FillListboxWithSearchResult("choi%");
    EXPECT_THAT(column(3), ElementsAre("Choir"));
}

TEST_F(Saving, ADuplicateGetsThePictureAsItIsStored)
{
    addAddresses({"Meier"});
    execute("UPDATE im_addresses SET Photo = ?", {QString(makeRef<Picture>(900, 700)->ToData().toBase64())});
    controller().DuplicateRecord("1");
    save();
    EXPECT_EQ(messages().size(), 1);
    EXPECT_THAT(rows("SELECT count(Photo), count(DISTINCT Photo) FROM im_addresses"), ElementsAre("2|1"));
}

TEST_F(Saving, SaysSoWhenTheRecordWasDeletedMeanwhile)
{
    addAddresses({"Meier"});
    edit(1);
    execute("DELETE FROM im_addresses");
    save();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("The record no longer exists.")));
    EXPECT_TRUE(imUI::imState->IsEditMode());
}

TEST_F(Saving, AScriptsVetoHoldsForOneSave)
{
    addAddresses({"Meier"});
    edit(1);
    put("imTF_adr_City", "Bern");
    imDB::DataboxAbortUpdate = true;
    save();
    EXPECT_EQ(count("im_addresses WHERE City = 'Bern'"), 0);
    save();
    EXPECT_EQ(count("im_addresses WHERE City = 'Bern'"), 1);
}

TEST_F(Saving, TheTabOrderPassesOverFieldsThatCannotBeEdited)
{
    const auto place = [](const char* name, int position, bool editable) {
        imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET TabOrder = ?, Editable = ? WHERE ScreenFieldName = ?",
                                       {position, editable, name});
    };
    place("imTF_adr_Street", -30, false);
    place("imTF_adr_City", -20, true);
    place("imTF_adr_Postcode", -10, true);
    imMenuToolbarActions::imEditInsert();
    settle();
    type("Bern");
    controller().SetNextFocus(-20);
    type("3000");
    save();
    EXPECT_THAT(rows("SELECT City, Postcode FROM im_addresses"), ElementsAre("Bern|3000"));
}

// The event line of an insert tells of a row that was written; one that was refused is told by its error lines.
TEST_F(Saving, AnInsertIsLoggedOnceItHasRun)
{
    im::setLogsEvents(true);
    const ScopeExit eventsOff([] { im::setLogsEvents(false); });
    const auto eventLines = [] {
        imLog::Flush();
        return imLog::Files().back().readText().count("[imSQL.Insert]address, SQL : INSERT INTO im_addresses");
    };
    imMenuToolbarActions::imEditInsert();
    type("imTF_adr_LastName", "Meier");
    {
        const FailingStatement failure(imDB::connection(), 1, "INSERT INTO im_addresses");
        save();
        ASSERT_TRUE(failure.happened());
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("disk I/O error")));
    EXPECT_EQ(eventLines(), 0);
    save();
    EXPECT_EQ(eventLines(), 1);
}

// Each statement that the database refuses is logged with its own texts and the statement itself.
TEST_F(Saving, AFailedStatementIsLoggedWithItsText)
{
    imDB::imGlobalPrefs->AllowDeleteRecord = true;
    im::setLogsEvents(true);
    const ScopeExit eventsOff([] { im::setLogsEvents(false); });
    const QString error = "disk I/O error";
    const support::LoggedFailure cases[] = {
        {"INSERT INTO im_addresses",
         [&] {
             imMenuToolbarActions::imEditInsert();
             type("imTF_adr_LastName", "Meier");
             save();
         },
         {"[imSQL.Insert] " + error, "[imSQL.Insert] address, SQL : INSERT INTO im_addresses"}},
        {"UPDATE im_addresses",
         [&] {
             save();
             edit(1);
             save();
         },
         {"[imSQL.SelectDetailRows]address, SQL : SELECT", "[imSQL.Update] address, SQL : UPDATE im_addresses",
          "[imSQL.Update] " + error}},
        {"INSERT INTO im_code_adr",
         [&] {
             find<imComboBox>("imCO_adr_ReferralSource")->SetText("Carrier pigeon");
             save();
         },
         {"[imSQL.RetrieveIDfromCodeTable] " + error + " : INSERT INTO im_code_adr_referralsource"}},
        {"DELETE FROM im_link_adr_evt",
         [&] {
             imMenuToolbarActions::imEditCancel();
             EXPECT_EQ(controller().msql->Delete({"1"}).deleted, 0);
         },
         {"[imSQL.DeleteRows] address, SQL : DELETE FROM im_link_adr_evt WHERE id IN",
          "[imSQL.DeleteRows] ERROR: " + error +
              ", address, SQL: DELETE FROM im_link_adr_evt WHERE id IN (SELECT id FROM (SELECT id FROM "
              "im_link_adr_evt WHERE id_adr IN (1) LIMIT 10000) AS part)"}},
        {"DELETE FROM im_key_adr",
         [&] { EXPECT_THROW(controller().msql->FolderDeleteFrom("3", std::vector<qint64>{1}), DatabaseException); },
         {"[imSQL.FolderDeleteFrom] " + error,
          "[imSQL.FolderDeleteFrom] address, SQL : DELETE FROM im_key_adr WHERE adr_id IN (1) AND key_id = 3"}},
    };
    support::expectLoggedFailures(*this, cases, true);
}

// A record saved while a long list still fills: its row shows what was stored, and the rows still to come go on coming
// between events, where the save took them all first and held the window meanwhile. The list's reader lets go of the
// file for the save and reads on past the rows it has handed on, each record once.
TEST_F(Saving, ARecordSavedWhileTheListFillsLeavesTheRestOfTheRowsToCome)
{
    ASSERT_NO_FATAL_FAILURE(searchUntilFirstRowsHaveCome());
    ASSERT_EQ(list()->SelectedRowIndex(), 0);
    const QString id = list()->rowTag<imRowTag>(0)->ID;
    controller().DoListEdit();
    ASSERT_TRUE(imUI::imState->IsEditMode());
    put("imTF_adr_LastName", "Edited");
    imMenuToolbarActions::imEditSave();
    EXPECT_TRUE(imUI::isBrowsing());
    EXPECT_TRUE(list()->isFilling());
    EXPECT_EQ(list()->CellTextAt(0), "Edited");
    EXPECT_EQ(QString::number(controller().shownID()), id);
    EXPECT_THAT(rows("SELECT LastName FROM im_addresses WHERE id = " + id), ElementsAre("Edited"));
    ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }, 20000));
    EXPECT_EQ(list()->RowCount(), 30'000);
    const QStringList ids = lists::allIds(*list());
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 30'000);
    EXPECT_EQ(list()->CellTextAt(0), "Edited");
}

// A record saved while a long list still fills, whose row has not come yet, as a script saves another record than the
// one selected: the save does not take every row still to come first, which held the window for the rest of the fill,
// and the record's row comes with what was stored, once. So too where the file's reader had read every row before the
// save, which waited to be taken: the row came with the record's old text.
TEST_F(Saving, ARecordSavedBeforeItsRowHasComeLeavesTheRowsToComeAndComesAsStored)
{
    const auto fileIsRead = [] {
        auto& readers = sql::fileReads::Readers::all();
        const std::lock_guard lock(readers.mutex);
        return readers.reading.empty() && readers.away.empty();
    };
    for (const bool readToItsEnd : {true, false}) {
        SCOPED_TRACE(readToItsEnd ? "the reader had read every row" : "the reader gave way to the save");
        std::optional<sql::ReaderHeldPartWay> held;
        if (readToItsEnd) {
            ASSERT_NO_FATAL_FAILURE(searchUntilFirstRowsHaveCome());
            const SteppedFeedClock clock(std::chrono::milliseconds(2));
            ASSERT_TRUE(waitUntil(fileIsRead, 20000));
        } else {
            held.emplace(2'000);
            controller().FillListboxWithSearchResult("%N%");
            const SteppedFeedClock clock(std::chrono::milliseconds(2));
            ASSERT_TRUE(waitUntil([this] { return list()->arrivedRowCount() > 0; }, 20000));
        }
        ASSERT_TRUE(list()->isFilling());
        QSet<QString> come;
        for (int row = 0; row < list()->arrivedRowCount(); ++row)
            come << list()->rowTag<imRowTag>(row)->ID;
        QString id;
        for (int each = 30000; id.isEmpty(); --each)
            if (!come.contains(QString::number(each)))
                id = QString::number(each);
        imUI::imSwitchDataBoxToEditmode(imModul::address);
        controller().FillDetail(id);
        ASSERT_EQ(QString::number(controller().shownID()), id);
        put("imTF_adr_LastName", "N Edited " + id); // still among those found
        imMenuToolbarActions::imEditSave();
        EXPECT_TRUE(imUI::isBrowsing());
        EXPECT_THAT(rows("SELECT LastName FROM im_addresses WHERE id = " + id), ElementsAre("N Edited " + id));
        EXPECT_TRUE(list()->isFilling());
        ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }, 20000));
        EXPECT_EQ(list()->RowCount(), 30'000);
        const QStringList ids = lists::allIds(*list());
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 30'000);
        const auto row = ids.indexOf(id);
        ASSERT_GE(row, 0);
        EXPECT_EQ(list()->CellTextAt(int(row)), "N Edited " + id);
    }
}

// The detail screen shown before the first rows of a long list have come: once they come and the fill selects its
// first row, the screen shows that record, as it does when the rows have come before it is shown, where it stayed
// empty beside "1 of" the rows until another record was chosen.
TEST_F(Saving, TheDetailScreenShownBeforeTheFirstRowsShowsTheFirstRecordOnceItComes)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    listAll();
    {
        // The search's reader may have its first rows before the search returns, or before the screen is shown.
        const HeldFeed held;
        controller().FillListboxWithSearchResult("%N%");
        ASSERT_EQ(list()->arrivedRowCount(), 0);
        imMenuToolbarActions::imSwitchDetailAndListView();
        ASSERT_FALSE(Main::WindowMain->imDataBox1->imIsListView());
        EXPECT_EQ(controller().shownID(), 0);
    }
    {
        const SteppedFeedClock clock(std::chrono::milliseconds(2));
        ASSERT_TRUE(waitUntil([this] { return list()->arrivedRowCount() > 0; }, 20000));
    }
    ASSERT_EQ(list()->SelectedRowIndex(), 0);
    const QString first = list()->rowTag<imRowTag>(0)->ID;
    EXPECT_EQ(QString::number(controller().shownID()), first);
    EXPECT_EQ(find<imTextField>("imTF_adr_LastName")->Text(), list()->CellTextAt(0));
    ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }, 20000));
    EXPECT_EQ(QString::number(controller().shownID()), first);
}

// Records that this program's connection, as a script's SQLExecute does, or another connection writes while a long
// list still fills: the list ends as a fresh fill of the same search shows the file, each row in its place, a record
// deleted after its row had come gone and one added before the rows that had come among them. A record that the user
// selected meanwhile is still selected, in the same place in view; where the fill's own first row was selected, the
// new first row is.
TEST_F(Saving, AListThatFillsWhileOthersWriteEndsAsAFreshFillShowsIt)
{
    SQLiteDatabase other;
    listManyWithAnotherConnection(other);
    const auto listed = [this] {
        QStringList rows;
        for (int row = 0; row < list()->RowCount(); ++row)
            rows << list()->CellTextAt(row, list()->ColumnCount()) + " " + list()->CellTextAt(row);
        return rows;
    };
    int round = 0;
    for (Database* writer : {&imDB::connection(), static_cast<Database*>(&other)}) {
        const bool chooses = writer != &other;
        SCOPED_TRACE(chooses ? "this program, a row chosen" : "another connection");
        controller().FillListboxWithSearchResult("%N%");
        {
            const SteppedFeedClock clock(std::chrono::milliseconds(2));
            ASSERT_TRUE(waitUntil([this] { return list()->arrivedRowCount() > 10; }, 20000));
        }
        ASSERT_TRUE(list()->isFilling());
        const QString first = list()->rowTag<imRowTag>(0)->ID;
        const QString chosen = list()->rowTag<imRowTag>(5)->ID;
        if (chooses) {
            list()->SetSelectedRowIndex(5);
            list()->SetScrollPosition(3);
        }
        writer->ExecuteSQL("DELETE FROM im_addresses WHERE id = ?", {first});
        writer->ExecuteSQL("UPDATE im_addresses SET LastName = LastName || ' changed' WHERE id = ?",
                           {list()->rowTag<imRowTag>(7)->ID});
        writer->ExecuteSQL("INSERT INTO im_addresses (LastName, Linkbox) VALUES (?, ?)",
                           {QString("AN first %1").arg(++round), "AN first"});
        ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }, 20000));
        const QStringList shown = listed();
        const QStringList selected = lists::selectedIds(*list());
        const int scrolled = list()->ScrollPosition();
        controller().FillListboxWithSearchResult("%N%");
        const QStringList fresh = listed();
        EXPECT_EQ(shown.size(), fresh.size());
        EXPECT_TRUE(shown == fresh);
        EXPECT_FALSE(std::ranges::any_of(shown, [&](const QString& row) { return row.startsWith(first + " "); }));
        EXPECT_EQ(selected, chooses ? QStringList{chosen} : lists::selectedIds(*list()));
        EXPECT_EQ(scrolled, chooses ? 3 : 0);
    }
}

// Another connection deletes a record ahead of selected rows while a long list fills: the selected rows before it stay
// the same records and stay selected while the rows from it on come again, and the selected records among those are
// selected again, the deleted one no more.
TEST_F(Saving, SelectedRowsBeforeTheRowsThatComeAgainStaySelected)
{
    SQLiteDatabase other;
    listManyWithAnotherConnection(other);
    struct Case {
        const char* name;
        int deleted;
        std::vector<int> selected;
    };
    for (const Case& c :
         {Case{"a selected row after it", 100, {5, 300}}, Case{"the deleted one selected", 100, {5, 100}}}) {
        SCOPED_TRACE(c.name);
        const SteppedFeedClock clock(std::chrono::milliseconds(2));
        ASSERT_NO_FATAL_FAILURE(searchUntilRowsHaveCome(400));
        const QString gone = list()->rowTag<imRowTag>(c.deleted)->ID;
        const QString stays = list()->rowTag<imRowTag>(c.selected[0])->ID;
        QStringList kept;
        for (const int row : c.selected)
            if (row != c.deleted)
                kept << list()->rowTag<imRowTag>(row)->ID;
        list()->selectRows(c.selected);
        other.ExecuteSQL("DELETE FROM im_addresses WHERE id = ?", {gone});
        // Looked at each turn of the window's loop to the end of the fill, while the rows from the deleted one on
        // go and come again.
        int lost = 0;
        ASSERT_TRUE(waitUntil(
            [&] {
                lost += list()->rowTag<imRowTag>(c.selected[0])->ID != stays || !list()->RowSelectedAt(c.selected[0]);
                return !list()->isFilling();
            },
            60000));
        // The deleted record is gone, as from a fresh fill.
        EXPECT_FALSE(lists::allIds(*list()).contains(gone));
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(lists::selectedIds(*list()), kept);
    }
}

// Another connection deletes every selected record while a long list fills, more of them than are looked up one by
// one: none comes again, and the list ends with its first row selected, as a fresh fill does, not with none.
TEST_F(Saving, AListWhoseSelectedRecordsAreAllDeletedWhileItFillsEndsWithItsFirstRowSelected)
{
    SQLiteDatabase other;
    listManyWithAnotherConnection(other);
    // Enough rows that the reader still reads once the selection has come.
    execute("WITH RECURSIVE n(i) AS (SELECT 60001 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'N' || i, 'N' || i FROM n");
    constexpr int kSelected = 10'001;
    {
        const SteppedFeedClock clock(std::chrono::milliseconds(2));
        ASSERT_NO_FATAL_FAILURE(searchUntilRowsHaveCome(kSelected));
        list()->selectRowRange(0, kSelected - 1);
        const QStringList gone = lists::selectedIds(*list());
        ASSERT_EQ(gone.size(), kSelected);
        other.ExecuteSQL("DELETE FROM im_addresses WHERE id IN (" + gone.join(u',') + ")");
        ASSERT_TRUE(list()->isFilling());
    }
    ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }, 60000));
    ASSERT_EQ(list()->arrivedRowCount(), 100000 - kSelected);
    EXPECT_EQ(lists::selectedIds(*list()), QStringList{list()->rowTag<imRowTag>(0)->ID});
}

// Another connection deletes a selected record while a long list fills: the selected records below it are selected
// again as soon as their rows have come again, not only once the last row has, and the arrow keys and a Shift-click go
// on from the record they went on from, not from the row it held. So do they under a Select All, which every row that
// comes again takes.
TEST_F(Saving, TheRowsOfTheSelectionAndTheCurrentRowFollowTheirRecordsWhenRowsComeAgain)
{
    SQLiteDatabase other;
    listManyWithAnotherConnection(other);
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "Select All" : "rows 5, 100 and 300 selected, the current one last");
        const SteppedFeedClock clock(std::chrono::milliseconds(2));
        ASSERT_NO_FATAL_FAILURE(searchUntilRowsHaveCome(400));
        const QString gone = list()->rowTag<imRowTag>(100)->ID;
        const QString current = list()->rowTag<imRowTag>(300)->ID;
        if (all)
            list()->SelectAll();
        else
            list()->selectRows({5, 100, 300});
        list()->setCurrentRow(300, all ? 300 : 5);
        other.ExecuteSQL("DELETE FROM im_addresses WHERE id = ?", {gone});
        // Looked at on each turn of the window's loop while the rows from the deleted one on come again: the
        // turns on which the current record's row has come again and is not selected, or not the current row.
        int late = 0;
        ASSERT_TRUE(waitUntil(
            [&] {
                if (list()->isFilling() && list()->arrivedRowCount() > 299 &&
                    list()->rowTag<imRowTag>(299)->ID == current)
                    late += !list()->RowSelectedAt(299) || list()->currentRow() != 299;
                return !list()->isFilling();
            },
            60000));
        // The deleted record is gone, as from a fresh fill.
        EXPECT_FALSE(lists::allIds(*list()).contains(gone));
        EXPECT_EQ(late, 0);
        ASSERT_EQ(list()->rowTag<imRowTag>(299)->ID, current);
        EXPECT_EQ(list()->currentRow(), 299);
        EXPECT_EQ(list()->anchorRow(), all ? 299 : 5);
        if (!all) {
            EXPECT_EQ(lists::selectedIds(*list()),
                      (QStringList{list()->rowTag<imRowTag>(5)->ID, list()->rowTag<imRowTag>(299)->ID}));
        }
    }
}

// Another connection changes a selected record out of a long list while it fills, and deletes a record ahead of the
// selection before the list has ended: the selected records still listed are selected at the end. The record changed
// out is waited for to the end, so the second write always finds the first one's selection still to be made.
TEST_F(Saving, ASecondWriteBeforeTheSelectedRowsHaveComeAgainKeepsThemSelected)
{
    SQLiteDatabase other;
    listManyWithAnotherConnection(other);
    const auto idAt = [this](int row) { return list()->rowTag<imRowTag>(row)->ID; };
    QStringList kept;
    {
        const SteppedFeedClock clock(std::chrono::milliseconds(2));
        ASSERT_NO_FATAL_FAILURE(searchUntilRowsHaveCome(400));
        kept = QStringList{idAt(5), idAt(300)};
        list()->selectRows({5, 100, 300});
        other.ExecuteSQL("UPDATE im_addresses SET LastName = 'Moved', Linkbox = 'Moved' WHERE id = ?", {idAt(100)});
        // The rows from the changed record on have gone.
        ASSERT_TRUE(waitUntil([this] { return list()->arrivedSelectedRowCount() == 1; }, 20000));
        ASSERT_TRUE(list()->isFilling());
        other.ExecuteSQL("DELETE FROM im_addresses WHERE id = ?", {idAt(3)});
    }
    ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }, 60000));
    EXPECT_EQ(lists::selectedIds(*list()), kept);
}

// The user selects the first row while a long list fills, and another connection puts a record ahead of it: the
// user's record stays selected, where only the fill's own selection of its first row moves to the new first row.
// Where the user's record itself is deleted, the list selects its first row, as a fresh fill does.
TEST_F(Saving, AFirstRowTheUserSelectedKeepsItsRecordWhenAnotherComesAheadOfIt)
{
    SQLiteDatabase other;
    listManyWithAnotherConnection(other);
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "the user's record deleted" : "a record put ahead of it");
        controller().FillListboxWithSearchResult("%N%");
        QString clicked;
        {
            const SteppedFeedClock clock(std::chrono::milliseconds(2));
            ASSERT_TRUE(waitUntil([this] { return list()->arrivedRowCount() > 50; }, 20000));
            ASSERT_TRUE(list()->isFilling());
            // A click elsewhere, and one back on the first row.
            list()->SetSelectedRowIndex(3);
            list()->SetSelectedRowIndex(0);
            clicked = list()->rowTag<imRowTag>(0)->ID;
            if (deleted)
                other.ExecuteSQL("DELETE FROM im_addresses WHERE id = ?", {clicked});
            else
                other.ExecuteSQL("INSERT INTO im_addresses (LastName, Linkbox) VALUES ('AN first', 'AN first')");
        }
        ASSERT_TRUE(waitUntil([this] { return !list()->isFilling(); }, 60000));
        const QString first = list()->rowTag<imRowTag>(0)->ID;
        EXPECT_NE(first, clicked);
        EXPECT_EQ(lists::selectedIds(*list()), QStringList{deleted ? first : clicked});
    }
}
