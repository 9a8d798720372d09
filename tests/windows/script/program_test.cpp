// Scripts in the running program: its events, buttons and menus, and the scripts of the default layout.
#include "controls/dialogs/table_windows.h"
#include "controls/fields/code/script_field.h"
#include "controls/fields/lists/list_field.h"
#include "controls/fields/text_fields.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/log/log_entry.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/sql/sqlite_database.h"
#include "platform/system/desktop.h"
#include "platform/ui/controls/label.h"
#include "richtext/document/rich_document.h"
#include "script_runs.h"
#include "support/driver_lists.h"
#include "support/failing_statement.h"
#include "support/program_fixture.h"
#include "support/progress_counts.h"
#include "windows/link/link_window.h"
#include "windows/lists/list_selection.h"
#include "windows/main/main_window.h"
#include "windows/preferences/preferences_window.h"
#include "windows/records/module_controller.h"
#include "windows/script/functions/topics.h"
#include "windows/script/manager_window/script_manager_window.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/menus/menu_bars.h"

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using Actions = imMenuToolbarActions;

class ProgramScripts : public ProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        execute("INSERT INTO im_addresses (id, LastName, Linkbox, Label) "
                "VALUES (101, 'Meier', 'Meier', 'Anna Meier'), (102, 'Müller', 'Müller', 'Bert Müller')");
        execute("INSERT INTO im_events (id, Title, Linkbox) VALUES (201, 'Pottery', 'Pottery')");
        execute("INSERT INTO im_link_adr_evt (id_adr, id_evt, Fee) VALUES (101, 201, 80), (102, 201, 0)");
        execute("INSERT INTO im_finances (id, EntryKind, EntryText, Linkbox) VALUES (301, 'Invoice', 'Fee', 'Fee')");
    }

    static Ref<imListbox> list() { return Main::WindowMain->imDataBox1->imGetActiveListbox(); }
    static QString shown(const char* field) { return find<imTextField>(field)->Text(); }

    static void select(imModul module, const QString& ids)
    {
        Actions::switchWindowToModule(module);
        if (!Main::WindowMain->imDataBox1->imIsListView())
            Actions::imSwitchDetailAndListView();
        imDB::moduleControllers[module]->FillListboxForID(ids);
        lists::clickCell(list(), 0);
        list()->SelectAll();
        // The rows still to come are selected as they come: all of them have, before the test goes on to change any.
        waitUntilEnded([] { return !list()->isFilling(); });
        settle();
    }

    static void open(imModul module, const QString& id)
    {
        select(module, id);
        lists::doubleClickCell(list(), 0);
    }

    static void save() { press(Qt::Key_S, Qt::ControlModifier); }

    void chooseFromToolbar(const char* button, const QString& entry)
    {
        answerMenu(entry);
        click(button);
    }

    // The first row of the result window in front, which is then closed.
    static QString shownResult()
    {
        const auto viewer = DesktopWindow::front().cast<WindowRecordsetViewer>();
        const QString row = find<DesktopListBox>("lbRecordset")->CellTextAt(0, DesktopListBox::AllColumns);
        viewer->Close();
        return viewer->Title() + ": " + row.simplified();
    }

    // A script's GetAddressLabels while the statements that contain `failing`, or `orFailing`, fail.
    struct LabelsRead {
        QString failing;
        int which; // the how-manieth of them fails, or every one
        QStringList labels;
        QStringList logged;
        int statements = -1; // that contain either, where it matters
        QString orFailing = {};
    };
    static inline const QString labelFailed = "[imScriptWindowMain.GetAddressLabels] imDatabase.ErrorMessage: disk I/O "
                                              "error, SQL : SELECT Label FROM im_addresses WHERE id = ";

    static void expectLabels(const LabelsRead& test)
    {
        SCOPED_TRACE(test.failing.toStdString() + " " + std::to_string(test.which));
        const qsizetype before = labelsLogged().size();
        {
            const FailingStatement failure(imDB::connection(), test.which, test.failing, test.orFailing);
            EXPECT_EQ(printed("Print Join(GetAddressLabels, \";\")"), test.labels.join(';'));
            EXPECT_EQ(failure.happened(), test.which != 0);
            if (test.statements >= 0) {
                EXPECT_EQ(failure.statementCount(), test.statements);
            }
        }
        EXPECT_EQ(labelsLogged().mid(before), test.logged);
    }

    // The messages of the log that name GetAddressLabels.
    static QStringList labelsLogged()
    {
        imLog::Flush();
        QStringList messages;
        for (const QString& line : imLog::Files().back().readText().split('\n', Qt::SkipEmptyParts))
            if (const QString message = imLogEntry::FromJSON(line).Message; message.contains("GetAddressLabels"))
                messages << message;
        return messages;
    }
};

TEST_F(ProgramScripts, SavingFillsInTheTextsOfARecordInEveryModule)
{
    const char* fields[kModuleCount] = {"imTF_adr_LastName", "imTF_evt_Title",     "imTF_inf_Subject",
                                        "imTF_itm_ItemName", "imTF_fin_EntryText", "imTF_loc_LocationName"};
    for (const ModuleInfo& module : modules()) {
        Actions::switchWindowToModule(module.module);
        Actions::imEditInsert();
        type(fields[module.index], "Adler");
        save();
        EXPECT_EQ(count("im_" + module.table + " WHERE Linkbox LIKE '%Adler'"), 1) << module.table.toStdString();
    }

    open(imModul::address, "101");
    Actions::imEditModify();
    type("imTF_adr_FirstName", "Eva");
    type("imTF_adr_City", "Bern");
    save();
    EXPECT_THAT(rows("SELECT Linkbox, Label FROM im_addresses WHERE id = 101"),
                ElementsAre("Meier, Eva|Eva Meier\nBern"));
}

TEST_F(ProgramScripts, AVetoOrAFailureKeepsTheRecordUnsavedAndOnScreen)
{
    const QString update = "4A25A881-0947-45EF-B691-B81900C1ACEE";
    open(imModul::address, "101");
    Actions::imEditModify();
    type("imTF_adr_LastName", "Maier");
    for (const QString source :
         {"If IsEditMode = 1 And GetCurrentID = 101 Then AbortUpdate(1)", "AbortUpdate(1)\nBroken"}) {
        storeScript(update, source);
        save();
        EXPECT_EQ(count("im_addresses WHERE LastName = 'Maier'"), 0);
        EXPECT_EQ(shown("imTF_adr_LastName"), "Maier");
    }
    EXPECT_THAT(messages(), ElementsAre("Undefined identifier. (2)"));

    storeScript(update, "");
    save();
    EXPECT_EQ(count("im_addresses WHERE LastName = 'Maier'"), 1);
}

TEST_F(ProgramScripts, InsertingAndDeletingAreStoppedByAVetoOrARuntimeError)
{
    const QString insert = "C05B0C75-E449-4752-AB16-65693A6A00A1";
    const QString remove = "E8AC18FC-3956-42B8-AF94-86CF7FA5B10E";
    const QString fails = "\nPrint GetText(\"imTA_lnk_p01_Notes\")";
    open(imModul::finance, "301");
    for (const QString& source : {QString("AbortDelete(1)"), fails}) {
        storeScript(remove, source);
        Actions::imEditDelete();
    }
    Actions::imEditInsert();
    type("imTF_fin_EntryText", "New");
    for (const QString& source : {QString("AbortInsert(1)"), fails}) {
        storeScript(insert, source);
        save();
    }
    EXPECT_THAT(rows("SELECT EntryText FROM im_finances"), ElementsAre("Fee"));
    const auto told = HasSubstr("Not found : imTA_lnk_p01_Notes\nLine 2 of");
    EXPECT_THAT(messages(), ElementsAre(told, told));

    storeScript(insert, "");
    save();
    EXPECT_THAT(rows("SELECT EntryText FROM im_finances ORDER BY id"), ElementsAre("Fee", "New"));
}

TEST_F(ProgramScripts, AButtonStartsEditingAndItsFailureCancelsThatEdit)
{
    const auto button = find("imSB_fin_NextNumber");
    open(imModul::finance, "301");
    click(button);
    EXPECT_TRUE(imUI::isEditingRecord());
    EXPECT_EQ(shown("imTF_fin_EntryNumber"), QString("%1-1").arg(QDate::currentDate().year()));

    storeScript(button.cast<FieldControl>()->GUID, "SetText(\"imTF_fin_EntryText\", \"Half\")\nRaise New IOException");
    click(button);
    EXPECT_TRUE(imUI::isEditingRecord()) << "this edit is not the script's to cancel";

    Actions::imEditCancel();
    click(button);
    EXPECT_TRUE(imUI::isBrowsing());
    EXPECT_EQ(shown("imTF_fin_EntryText"), "Fee");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("IOException"), HasSubstr("IOException")));
}

// Switched off in the preferences: what the user starts says so and does nothing, an event's script is skipped, and
// the script manager still shows the scripts.
TEST_F(ProgramScripts, WhileTheScriptsAreOffNoneRunsAndWhatTheUserStartsSaysWhere)
{
    const auto switchTo = [this](const QString& choice) {
        WindowSettings::open(WindowSettings::kUserPage);
        answer(choice);
        click("PushButtonScripts");
        const QString label = find<DesktopLabel>("LabelScripts")->Text();
        click("imPushButtonCancel");
        return label;
    };
    // Edited here: the scripts that come with the program, as it ships them, run either way.
    execute("UPDATE im_scripts SET ScriptCode = ScriptCode || ? WHERE ScriptName IN ('Next invoice number', 'Unpaid "
            "Invoices')",
            {"\n' as edited here"});
    ASSERT_EQ(switchTo("Don't run scripts"), "This database's scripts are switched off.");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Run the scripts of \"database\"?")));

    const auto button = find("imSB_fin_NextNumber");
    open(imModul::finance, "301");
    click(button);
    EXPECT_TRUE(imUI::isBrowsing());
    EXPECT_EQ(shown("imTF_fin_EntryNumber"), "");
    chooseFromToolbar("scripts", "Unpaid Invoices");
    EXPECT_FALSE(DesktopWindow::front().as<WindowRecordsetViewer>());
    choose("ScriptManageScripts");
    const auto manager = DesktopWindow::front().as<WindowScriptClass>();
    ASSERT_TRUE(manager);
    pick("coScriptName", "Unpaid Invoices");
    EXPECT_THAT(manager->ScriptEditor->getDoc()->getText().toStdString(), HasSubstr("Unpaid"));
    click("PushButtonDoScript");
    manager->Close();
    EXPECT_THAT(messages(),
                ElementsAre(HasSubstr("are switched off, so \"Next invoice number\" did not run"),
                            HasSubstr("are switched off, so \"Unpaid Invoices\" did not run"),
                            AllOf(HasSubstr("so \"Unpaid Invoices\" did not run"), HasSubstr("in Preferences, User"))));

    // The update script would veto the save, but it does not run.
    storeScript("4A25A881-0947-45EF-B691-B81900C1ACEE", "AbortUpdate(1)");
    Actions::imEditModify();
    type("imTF_fin_EntryText", "Paid");
    save();
    EXPECT_EQ(count("im_finances WHERE EntryText = 'Paid'"), 1);
    // Once in the session, as information: a save after another would bury the real errors.
    Actions::imEditModify();
    type("imTF_fin_EntryText", "Paid twice");
    save();
    EXPECT_EQ(count("im_finances WHERE EntryText = 'Paid twice'"), 1);
    const QStringList skipped = sessionLog().split('\n').filter("Not run, as the scripts of this database are");
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_THAT(skipped[0].toStdString(), AllOf(HasSubstr("\"level\":\"Info\""), HasSubstr("Next invoice number")));

    ASSERT_EQ(switchTo("Run scripts"), "This database's scripts run.");
    messages();
    click(button);
    EXPECT_TRUE(imUI::isEditingRecord());
    EXPECT_EQ(shown("imTF_fin_EntryNumber"), QString("%1-1").arg(QDate::currentDate().year()));
}

TEST_F(ProgramScripts, TheStartUpScriptRunsAfterTheLogin)
{
    storeScript("05A6F7AB-42EF-478E-BB3F-E5755774EB85", "MsgBox(GetActiveModul)\nRaise New IOException");
    restart();
    EXPECT_THAT(messages(), ElementsAre("addresses", HasSubstr("IOException")));
    EXPECT_TRUE(App().imSessionReady);
}

TEST_F(ProgramScripts, TheMenuEntriesOfTheDefaultLayoutPrintAndShowTheirResults)
{
    PrintToFile printer;
    select(imModul::address, "102");
    chooseFromToolbar("print", "Address Label");
    EXPECT_THAT(printer.pages(), ElementsAre(HasSubstr("Bert Müller")));

    select(imModul::event, "201");
    Main::WindowMain->imLinkedDataBox1->lists[imModul::address]->SelectAll();
    chooseFromToolbar("print", "Labels of the Selected Participants");
    EXPECT_THAT(printer.pages(), testing::UnorderedElementsAre(HasSubstr("Anna Meier"), HasSubstr("Bert Müller")));
    chooseFromToolbar("scripts", "Participant List");
    EXPECT_THAT(shownResult().toStdString(), testing::StartsWith("Participants: Pottery Meier 80"));

    select(imModul::finance, "301");
    chooseFromToolbar("scripts", "Unpaid Invoices");
    EXPECT_EQ(shownResult(), "Unpaid invoices: Fee");
}

// A database made by an older program has the scripts that it gave: an Address Label script that reads the label of
// every selected address only to say that one must be selected, and a Participant List that puts the ids of the rows
// into its statement as they are. Still exactly those, they become today's at the next login, in either form of line
// ends; changed by a user, they stay.
TEST_F(ProgramScripts, ScriptsThatAreStillAnOlderDefaultAreBroughtForward)
{
    const auto codeOf = [](const QString& name) {
        return value("SELECT ScriptCode FROM im_scripts WHERE ScriptName = ?", {name}).StringValue();
    };
    const QString label = codeOf("Address Label");
    const QString formerLabel = "Dim labels() As String = GetAddressLabels()\r\rIf UBound(labels) <> 0 Then\r"
                                "  MsgBox(\"Select one address first.\")\rElse\r  PrintLabel(labels(0))\rEnd If\r";
    const QString changedLabel = QString(formerLabel).replace("PrintLabel", "MsgBox");
    const QString participants = codeOf("Participant List");
    const qsizetype quoting = participants.indexOf("  // Each id as a quoted value");
    ASSERT_GT(quoting, 0);
    const QString formerParticipants = QString(participants)
                                           .remove(quoting, participants.indexOf("  Dim sql As String") - quoting)
                                           .replace("\" + ids + \"", "\" + Join(events, \",\") + \"");
    const std::tuple<QString, QString, QString> cases[] = {
        {"Address Label", formerLabel, label},
        {"Address Label", QString(formerLabel).replace('\r', '\n'), label},
        {"Address Label", changedLabel, changedLabel},
        {"Address Label", formerLabel + "' mine\r", formerLabel + "' mine\r"},
        {"Participant List", formerParticipants, participants},
        {"Participant List", QString(formerParticipants).replace('\n', '\r'), participants},
        {"Participant List", formerParticipants + "' mine\n", formerParticipants + "' mine\n"},
    };
    for (const auto& [name, stored, expected] : cases) {
        execute("UPDATE im_scripts SET ScriptCode = ? WHERE ScriptName = ?", {stored, name});
        restart();
        EXPECT_EQ(codeOf(name), expected) << stored.toStdString();
    }
}

TEST_F(ProgramScripts, ScriptsSeeTheRecordsThatTheUserSees)
{
    select(imModul::address, "101");
    const QStringList cells = list()->CellTextAt(0, DesktopListBox::AllColumns).split('\t');
    list()->SetCellTextAt(0, 0, "");
    EXPECT_EQ(printed("Print GetAddressListRecord(0)\nPrint GetAddressListRecord(1)"),
              "," + cells.mid(1).join(',') + "|");
    EXPECT_EQ(printed("Print Join(IDArrayOfSelectedAddresses)", Window::link), "101");

    select(imModul::event, "201");
    execute("UPDATE im_addresses SET Notes = ?", {QString("several words ").repeated(20)});
    EXPECT_EQ(printed(R"(
        Print Join(IDArrayOfSelectedRecords)
        Print Join(IDArrayOfLinkedRecords("Addresses"), ",")
        Print UBound(IDArrayOfLinkedRecords("addresses", True)) + UBound(IDArrayOfLinkedRecords("address"))
        Print InStr(GetDataBoxSQL, "im_events") > 0 And InStr(GetLinkedDataBoxSQL, "link_adr_evt") > 0
        Print GetTextAreaNumLines("imTA_adr_Notes", 101) > 2
        Print GetTextAreaNumLines("imTF_adr_LastName", 101))"),
              "201|101,102|-2|True|True|-1");
}

// A script that reads the records of a search again by the list's statement finds what another program wrote since
// with the file's triggers off, which the search index did not note.
TEST_F(ProgramScripts, AScriptReadsTheRecordsOfASearchAsTheyAreNow)
{
    Actions::switchWindowToModule(imModul::address);
    imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("%eier%");
    waitUntilEnded([] { return !list()->isFilling(); });
    ASSERT_THAT(list()->imSQL.toStdString(), HasSubstr("MATCH"));
    {
        SQLiteDatabase other;
        other.DatabaseFile = imDB::imDBProps->imDBFile;
        other.Connect();
        other.FireTriggers(false);
        other.ExecuteSQL("INSERT INTO im_addresses (id, LastName, Linkbox) VALUES (103, 'Geier', 'Geier')");
    }
    EXPECT_EQ(printed(R"(Print Join(SQLSelect("SELECT id FROM (" + GetDataBoxSQL + ") ORDER BY id"), ","))"),
              "101,103");
}

TEST_F(ProgramScripts, LinkScriptsSeeTheSelectedPairAndCanVeto)
{
    storeScript("95550A45-7C95-4C42-A9FD-9AFABB4FEEAD", R"(
        MsgBox(GetActiveLinking + Str(IsLinkMode) + " " + Str(LinkList_GetID("ADR")) + " " + Str(LinkList_GetID("Events")))
        AbortSave(GetText("imTA_lnk_p01_Notes")))");
    select(imModul::event, "201");
    Main::WindowLink->Show(imModul::address, true);
    click("imLinkPushButtonEditSave");
    for (const QString notes : {"yes", "no"}) {
        type("imTA_lnk_p01_Notes", notes);
        click("imLinkPushButtonEditSave");
        EXPECT_THAT(messages(), ElementsAre("link_adr_evt1 101 201"));
        EXPECT_EQ(count("im_link_adr_evt WHERE Notes <> ''"), notes == "no");
    }
}

TEST_F(ProgramScripts, TheListOfRecordsIsExported)
{
    desktop::interceptOpening([](const QString&) { return true; });
    const FolderItem text(support::inHome("List.txt"));
    const FolderItem workbook(support::inHome("List.xls"));
    select(imModul::address, "101,102");
    answerFile(text.NativePath());
    answerFile(workbook.NativePath());
    EXPECT_EQ(printed("ListExportAsExcel(\"None\")\nListExportAsTabDelimitedText\nListExportAsExcel"), "");
    desktop::interceptOpening({});

    EXPECT_THAT(text.readText().toStdString(), HasSubstr("\nMüller\t"));
    EXPECT_THAT(workbook.readAll().toStdString(), HasSubstr("ADDRESSES"));
}

TEST_F(ProgramScripts, EachSelectedRecordGetsItsLetterFromAScriptOrTheMenu)
{
    QStringList opened;
    desktop::interceptOpening([&](const QString& url) { return !(opened << url).isEmpty(); });
    const FolderItem letterTemplate(support::inHome("Letter.rtf"));
    letterTemplate.writeText("{\\rtf1 Dear <imTF_adr_LastName>}");
    select(imModul::address, "101,102");
    answerFile("");
    answerFile(letterTemplate.NativePath());
    EXPECT_EQ(printed("RunTemplateC"), "");
    const FolderItem letter = App().vFolderTemp.Child("printMe1.doc");
    EXPECT_THAT(opened, ElementsAre(letter.URLPath()));
    EXPECT_EQ(letter.readText(), "{\\rtf1 Dear {\\uc1 M\\u252?ller}}");

    // The letter script that comes with the program, which wants a selection.
    select(imModul::address, "101");
    answerFile(letterTemplate.NativePath());
    EXPECT_TRUE(Main::WindowMain->runMenuHandler(MenuItem::PrintTemplatesLetter));
    list()->selectRows({});
    EXPECT_TRUE(Main::WindowMain->runMenuHandler(MenuItem::PrintTemplatesLetter));
    desktop::interceptOpening({});
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("select the records")));
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(App().vFolderTemp.Child("printMe0.doc").readText(), "{\\rtf1 Dear Meier}");
}

TEST_F(ProgramScripts, TheSmallHelpersLabelsAndResultWindowAnswerTheScript)
{
    select(imModul::address, "101,102");
    const QString year = QString::number(QDate::currentDate().year());
    EXPECT_EQ(printed(R"(
        Print GetActiveModul + Str(IsEditMode) + Str(IsInsertMode)
        Print GetInvoiceNumber + " " + GetInvoiceNumber("R")
        Print CreateGUID <> CreateGUID
        Print Join(GetAddressLabels, ";")
        PrintLabel("   ")
        Print ShowWindowSQL("SELECT LastName FROM im_addresses WHERE id = 102", "Second")
        Print ShowWindowSQL("SELECT nowhere", "")
        Print ShowWindowSQL("", ""))"),
              "addresses00|" + year + "-1 R" + year + "-2|True|Anna Meier;Bert Müller||" +
                  "[imScriptWindowMain.ShowWindowSQL] ERROR : no such column: nowhere, SQL : SELECT nowhere|" +
                  "ERROR : SQL String is missing");
    EXPECT_EQ(shownResult(), "Second: Müller");
}

TEST_F(ProgramScripts, AFailingReadOfALabelGivesTheLabelsBeforeItAndIsLogged)
{
    execute("INSERT INTO im_addresses (id, LastName, Linkbox, Label) VALUES (103, 'Adler', 'Adler', 'Carla Adler')");
    select(imModul::address, "101,102,103"); // listed by name, so not in the order of their ids
    // Every statement that reads the address fails: that of all three, which names their ids as one value, and its own.
    const LabelsRead cases[] = {
        {"= 101", FailingStatement::kEvery, {"Carla Adler"}, {labelFailed + "101"}, -1, "id_list"},
        {"= 103", FailingStatement::kEvery, {}, {labelFailed + "103"}, -1, "id_list"},
        {"= 102", FailingStatement::kEvery, {"Carla Adler", "Anna Meier"}, {labelFailed + "102"}, -1, "id_list"},
        // Once only, as where the file was locked for a moment: nothing is missing.
        {"im_addresses WHERE id", 1, {"Carla Adler", "Anna Meier", "Bert Müller"}, {}},
    };
    for (const LabelsRead& test : cases)
        expectLabels(test);
}

// Rows that a script added name their addresses as the statement "... WHERE id = " would read them: blanks, a sign, a
// radix or an exponent, twice the same, an address deleted meanwhile; those that name no address above 0 get no label.
// Read in one statement or a part at a time behind the window, each keeps its place in the list.
TEST_F(ProgramScripts, RowsThatAScriptAddedGetTheLabelsOfTheAddressesTheirIdsName)
{
    execute("INSERT INTO im_addresses (id, LastName, Linkbox, Label) VALUES (103, 'Adler', 'Adler', 'Carla Adler'), "
            "(104, 'Berg', 'Berg', 'Dora Berg')");
    select(imModul::address, "101,102,103,104"); // Adler, Berg, Meier, Müller
    for (const char* id : {" 102", "abc", "+101", "-101", "&h67", "0", "1.01e2", "", "104", "999"}) {
        list()->AddRow({"Added"});
        list()->SetRowTagAt(list()->LastAddedRowIndex(), makeRef<imRowTag>(imRowTag{.ID = id}));
    }
    execute("DELETE FROM im_addresses WHERE id = 104");
    list()->SelectAll();
    settle();
    // The linked views leave out the rows whose ids name no record, and show the others' without a message.
    EXPECT_THAT(messages(), testing::IsEmpty());
    const QStringList labels = {"Carla Adler",
                                "",
                                "Anna Meier",
                                "Bert Müller",
                                "Bert Müller",
                                "Anna Meier",
                                "Carla Adler",
                                "Anna Meier",
                                "",
                                ""};
    expectLabels({"id_list", 0, labels, {}, 1});
    const qsizetype perPart = std::exchange(script::labelsReadPerPart, 3);
    const ScopeExit partsBack([perPart] { script::labelsReadPerPart = perPart; });
    const auto counts = support::followProgress(*this, false);
    expectLabels({"id_list", 0, labels, {}, 2});
    EXPECT_EQ(counts->front(), "Addresses done: 0 of 10");
}

// Over several statements of some hundreds, listed in the reverse order of their ids, with a label missing, an empty
// one and a record deleted since it was listed: the labels are those that reading each address on its own gives.
TEST_F(ProgramScripts, TheLabelsOfALongSelectionAreThoseOfEachAddressInTheListsOrder)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM n WHERE i < 2200) "
            "INSERT INTO im_addresses (id, LastName, Linkbox, Label) SELECT i, 'N' || (5000 - i), 'N' || (5000 - i), "
            "CASE i WHEN 1300 THEN NULL WHEN 1301 THEN '' ELSE 'Label ' || i END FROM n");
    QStringList listed = {"101", "102"};
    for (int id = 1001; id <= 2200; ++id)
        listed << QString::number(id);
    select(imModul::address, listed.join(','));
    execute("DELETE FROM im_addresses WHERE id = 1600");
    const QStringList ids = lists::selectedIds(*list());
    ASSERT_EQ(ids.size(), listed.size());
    ASSERT_NE(ids, listed);
    QStringList each;
    for (const QString& id : ids)
        each << rows("SELECT Label FROM im_addresses WHERE id = ?", {id}).value(0);
    ASSERT_EQ(each.count(""), 3); // 1300, 1301 and 1600
    // A file's statement names the ids as one value, and reads them all at once.
    const QString together = "id_list";
    const LabelsRead cases[] = {
        {together, 0, each, {}, 1},
        // Once: they are read again one by one, and nothing is missing.
        {together, 1, each, {}, 1},
        // Every statement that reads 1700: that of all of them, then its own.
        {together, FailingStatement::kEvery, each.mid(0, ids.indexOf("1700")), {labelFailed + "1700"}, -1, "= 1700"},
        // Every statement, as while another program keeps the file locked: each would wait for it in vain.
        {"im_addresses WHERE id", FailingStatement::kEvery, {}, {labelFailed + "101"}, 2},
    };
    for (const LabelsRead& test : cases)
        expectLabels(test);

    // Read a part at a time behind a window that counts them, a statement a part, the same labels come; where the
    // second of the three fails once, it is read again.
    const qsizetype perPart = std::exchange(script::labelsReadPerPart, 500);
    const ScopeExit partsBack([perPart] { script::labelsReadPerPart = perPart; });
    const LabelsRead inParts[] = {
        {together, 0, each, {}, 3},
        {together, 2, each, {}, 3},
        cases[2],
        {"im_addresses WHERE id", FailingStatement::kEvery, {}, {labelFailed + "101"}, 3},
    };
    for (const LabelsRead& test : inParts) {
        const auto counts = support::followProgress(*this, false);
        expectLabels(test);
        ASSERT_FALSE(counts->empty());
        EXPECT_EQ(counts->front(), "Addresses done: 0 of 1202");
        EXPECT_GE(counts->size(), test.which == FailingStatement::kEvery ? 2U : 4U);
    }
    // Rows that a script added, naming addresses that are listed already, get their labels too, in their places.
    for (const char* id : {"1500", "101"}) {
        list()->AddRow({"Again"});
        list()->SetRowTagAt(list()->LastAddedRowIndex(), makeRef<imRowTag>(imRowTag{.ID = id}));
    }
    list()->SelectAll();
    support::followProgress(*this, false);
    expectLabels({together, 0, each + QStringList{each.at(ids.indexOf("1500")), each.at(ids.indexOf("101"))}, {}});
    // Stopped once the first part has been read, the script gets no label, not those of the first addresses of the
    // list that happen to be read by then: Meier and Müller, before the highest id.
    const auto cancelAfterFirstPart = [this] {
        answerWindow([] {
            for (auto window = existingWindow<WindowProgress>(); window && window->Visible();
                 QCoreApplication::processEvents()) {
                if (window->lblCounter->Text().startsWith("Addresses done: 500") && window->PushButton1->Enabled())
                    window->PushButton1->Press();
            }
        });
    };
    cancelAfterFirstPart();
    expectLabels({together, 0, {}, {}});
    // The Print button's Address Label asks for one address at once, reading no label of a long selection.
    listed.removeOne("102");
    select(imModul::address, listed.join(','));
    PrintToFile printer;
    chooseFromToolbar("print", "Address Label");
    EXPECT_THAT(printer.pages(), testing::IsEmpty());
    EXPECT_THAT(messages(), ElementsAre("Select one address first."));
}
