// The scripts of the default layout, run on a stand-in for the screen and on tables made from the layout's fields.
#include "layout_file.h"
#include "platform/basic/script_engine.h"
#include "platform/sql/quoting.h"

namespace {

using testing::ElementsAre;
using testing::SizeIs;
using Fields = QMap<QString, QString>;

// Fixture that takes scripts out of the layout database and runs them against bound functions.
// Those functions read and write the members below, so a test sets the members, calls run() with a
// script's name and then looks at what the script left in them.
class DefaultScripts : public DefaultLayout {
protected:
    Fields screen;
    QString module;
    bool isEditing = false;
    QStringList selection, messages, printed, shownRows;
    int invoicesTaken = 0;
    int labelReads = 0;
    // The label of each selected address by its id; an address not named here is labelled with its id.
    Fields labels;

    // Looks the script up by its name, while a script that calls another through RunScript gives a
    // GUID; both end in runCode().
    void run(const QString& scriptName) { runCode(codeWhere("ScriptName", scriptName)); }

    // Builds the table from the layout's own field names and types, so a script that uses a column
    // the layout lacks fails here. The id is added by hand. A table without fields would leave the
    // column list ending in a comma, which SQLite rejects.
    void createTable(const QString& table)
    {
        const auto columns =
            texts("SELECT DBFieldName || ' ' || DBFieldType FROM screen_fields WHERE DBTableName = ?", {table});
        select("CREATE TEMP TABLE im_" + table + " (id integer PRIMARY KEY, " + columns.join(",") + ")");
    }

private:
    QString codeWhere(const QString& column, const QString& value)
    {
        // The column becomes part of the statement's text, so callers pass a fixed name; the value
        // is bound.
        const QStringList code = texts("SELECT ScriptCode FROM scripts WHERE " + column + " = ?", {value});
        // Neither a missing script nor two of the same name may pass unnoticed. The check does not
        // end the function, which returns empty code when there is no row.
        EXPECT_THAT(code, SizeIs(1)) << value.toStdString();
        return code.value(0);
    }

    void runCode(const QString& code)
    {
        // Each run, also one nested through RunScript, gets its own engine and context. What one
        // script hands to the next goes through the fixture's members.
        ScriptEngine engine;
        engine.Source = code;
        engine.Context = context();
        engine.CompilerError.connect([](const ScriptLocation& location, qint64 number, const QVariantMap&) {
            ADD_FAILURE() << "error " << number << " in line " << location.Line;
            return false;
        });
        EXPECT_TRUE(engine.Run());
    }

    Ref<ScriptContext> context()
    {
        const auto context = makeRef<ScriptContext>();
        context->bind("GetText", [this](const QString& name) { return screen.value(name); });
        context->bind("SetText", [this](const QString& name, const QString& text) { screen[name] = text; });
        context->bind("GetActiveModul", [this] { return module; });
        // Runs the other script to its end before the calling one goes on.
        context->bind("RunScript", [this](const QString& guid) { runCode(codeWhere("GUID", guid)); });
        context->bind("IsEditMode", [this] { return qint64(isEditing); });
        context->bind("IsInsertMode", [] { return 0; });
        // The counter rises before it is used, so the first number is "2024-1".
        context->bind("GetInvoiceNumber", [this] { return "2024-" + QString::number(++invoicesTaken); });
        context->bind("MsgBox", [this](const QString& text) { messages << text; });
        context->bind("IDArrayOfSelectedRecords", [this] { return selection; });
        context->bind("IDArrayOfSelectedAddresses", [this] { return selection; });
        context->bind("GetAddressLabels", [this] {
            ++labelReads;
            QStringList read;
            for (const QString& id : selection) {
                // Text that is not a number converts to 0, so "", "0" and "6'" give no label.
                if (id.toLongLong() > 0)
                    read << labels.value(id, id);
            }
            return read;
        });
        context->bind("PrintLabel", [this](const QString& text) { printed << text; });
        context->bind("PrintLinkedLabel", [this] { printed << "linked"; });
        context->bind("GetPrefix", [] { return QString("im_"); });
        context->bind("GetSafeSQL", [](const QString& text) { return sql::escape(text); });
        // Runs the script's statement for real on the temporary tables. A row with a "Still due"
        // column is noted as name and amount, any other by its Number, which is how a test tells
        // the two lists apart.
        context->bind("ShowWindowSQL", [this](const QString& sql, const QString&) {
            for (const LayoutRow& row : select(sql))
                shownRows << (row.values.contains("Still due") ? row.text("Last name") + " " + row.text("Still due")
                                                               : row.text("Number"));
            return QString();
        });
        return context;
    }
};

TEST_F(DefaultScripts, SavingNamesTheRecordInEveryModule)
{
    // Each case gives the module, the fields before saving, the code within the field names and
    // the expected name. The third has only an old name and no fields to make one from, so the old
    // name must be emptied, not kept.
    const std::tuple<QString, Fields, QString, QString> cases[] = {
        {"addresses", {{"imTF_adr_LastName", "Meier"}, {"imTF_adr_FirstName", "Anna"}}, "adr", "Meier, Anna"},
        {"addresses", {{"imTF_adr_Organisation", "City Library"}}, "adr", "City Library"},
        {"addresses", {{"imTF_adr_Linkbox", "Meier, Anna"}}, "adr", ""},
        {"events",
         {{"imTF_evt_Title", "Yoga"}, {"imDC_evt_StartDate", "2024-05-01 00:00:00"}},
         "evt",
         "Yoga, 2024-05-01"},
        {"infos",
         {{"imTF_inf_Subject", "Call"}, {"imDC_inf_InfoDate", "2024-05-01 00:00:00"}},
         "inf",
         "2024-05-01 Call"},
        {"items", {{"imTF_itm_ItemName", "Mat"}}, "itm", "Mat"},
        {"finances", {{"imTF_fin_EntryNumber", "2024-7"}, {"imTF_fin_EntryText", "Fee"}}, "fin", "2024-7 Fee"},
        {"locations", {{"imTF_loc_LocationName", "Hall"}, {"imTF_loc_City", "Bern"}}, "loc", "Hall, Bern"},
    };
    for (const char* event : {"Record insert in databox", "Record update in databox"}) {
        for (const auto& [table, fields, code, name] : cases) {
            module = table;
            // Every run starts from the case's own fields, so a name written by the insert script
            // cannot pass for the work of the update script.
            screen = fields;
            run(event);
            // The fallback tells a field that was never written from one that was set to an empty
            // text.
            EXPECT_EQ(screen.value("imTF_" + code + "_Linkbox", "not set"), name) << event;
        }
    }
}

TEST_F(DefaultScripts, TheLabelHasNoEmptyLinesAndAnOwnOneIsKept)
{
    module = "addresses";
    screen = {{"imCO_adr_Salutation", "Ms"},      {"imTF_adr_AcademicTitle", "Dr"}, {"imTF_adr_LastName", "Meier"},
              {"imTF_adr_Street", "Mill Lane 3"}, {"imTF_adr_Postcode", "3011"},    {"imTF_adr_City", "Bern"}};
    run("Record update in databox");
    EXPECT_EQ(screen["imTA_adr_Label"], "Ms Dr Meier\nMill Lane 3\n3011 Bern");

    // From here on the text is the user's own, so saving again must not rebuild it from the name
    // and street still on the screen.
    screen["imCB_adr_HasOwnLabel"] = "True";
    screen["imTA_adr_Label"] = "The Meiers";
    run("Record update in databox");
    EXPECT_EQ(screen["imTA_adr_Label"], "The Meiers");
}

TEST_F(DefaultScripts, AnInvoiceNumberIsTakenOnlyOnceAndOnlyWhileEditing)
{
    // The first run comes before editing and the third finds the number already filled in. Only
    // the second may raise the counter, or numbers would be lost.
    run("Next invoice number");
    isEditing = true;
    run("Next invoice number");
    run("Next invoice number");
    EXPECT_EQ(screen["imTF_fin_EntryNumber"], "2024-1");
    EXPECT_EQ(invoicesTaken, 1);
    EXPECT_THAT(messages, SizeIs(2));
}

TEST_F(DefaultScripts, TheMenuEntriesWorkOnTheSelection)
{
    for (const char* table : {"addresses", "events", "link_adr_evt", "finances"})
        createTable(table);
    select("INSERT INTO im_addresses (id, LastName) VALUES (1, 'Meier'), (2, 'Abt'), (3, 'Zorn')");
    select("INSERT INTO im_events (id) VALUES (5), (6)");
    // For event 5 Meier still owes 80 - 30.5 = 49.5, and Abt the full 80, as a NULL payment counts
    // as nothing. Zorn belongs to event 6 and shows up only if the wrong event is read.
    select("INSERT INTO im_link_adr_evt (id_adr, id_evt, Fee, AmountPaid) VALUES (1, 5, 80, 30.5), (2, 5, 80, NULL), "
           "(3, 6, 10, 0)");
    // A paid date of NULL or '' both mean unpaid. The paid invoice and the expense must stay out,
    // and "cleared" with due date 1 comes before "new" with 2.
    select("INSERT INTO im_finances (EntryNumber, EntryKind, DueDate, PaidDate) VALUES ('new', 'Invoice', 2, NULL), "
           "('cleared', 'Invoice', 1, ''), ('paid', 'Invoice', 1, '2024-05-01'), ('rent', 'Expense', 1, NULL)");

    run("Participant List");
    run("Address Label");
    EXPECT_THAT(messages, ElementsAre("Select an event first.", "Select one address first."));

    // Both selection functions return this one list, so "5" is the event for the participant list
    // and the address for the label.
    selection << "5";
    for (const QString& entry : texts("SELECT MenuName FROM scriptmenu ORDER BY id"))
        run(entry);
    EXPECT_THAT(printed, ElementsAre("5", "linked"));
    EXPECT_THAT(shownRows, ElementsAre("Abt 80", "Meier 49.5", "cleared", "new"));

    // The ids are values of the statement, whatever a row gives for its id.
    shownRows.clear();
    // Pasted in unchanged, the second id would add event 6 and so Zorn to the rows, and the third
    // would leave a quote open.
    selection = {"5", "6) OR e.id IN (6", "6'"};
    run("Participant List");
    EXPECT_THAT(shownRows, ElementsAre("Abt 80", "Meier 49.5"));

    // Several addresses are refused before any label is read: a million took a second to read.
    messages.clear();
    selection = {"1", "2", "3"};
    labelReads = 0;
    run("Address Label");
    EXPECT_THAT(messages, ElementsAre("Select one address first."));
    EXPECT_EQ(labelReads, 0);
    EXPECT_THAT(printed, SizeIs(2));

    // Rows that a script added, naming no address, count for nothing: the one address among them is printed, and
    // without it there is none.
    messages.clear();
    // Only "4" is a positive id. It has no entry in labels, so its label is the id itself.
    selection = {"0", "4", ""};
    run("Address Label");
    EXPECT_THAT(printed, ElementsAre("5", "linked", "4"));
    selection = {"0", ""};
    labelReads = 0;
    run("Address Label");
    EXPECT_THAT(messages, ElementsAre("Select one address first."));
    EXPECT_EQ(labelReads, 0);

    // An address brought in from elsewhere has no label until it is saved.
    messages.clear();
    selection = {"7"};
    labels["7"] = " ";
    run("Address Label");
    EXPECT_THAT(printed, SizeIs(3));
    // Stops the test here on an empty list, since first() needs an element.
    ASSERT_THAT(messages, SizeIs(1));
    EXPECT_TRUE(messages.first().contains("no label to print")) << messages.first().toStdString();
}

} // namespace
