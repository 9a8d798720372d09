/*
 * Runs short scripts against fields laid out for each test and compares three results: what the
 * script printed, which messages were shown, and which lines reached the log. A script runs in the
 * main window unless Window::link is passed, and the two windows have different fields, texts and
 * line endings. The printed values come back as one text joined by "|", where "!" precedes the
 * name of an exception that ended the script. Messages pile up over several runs until messages()
 * is asked, so a test asks for them once it has run all the scripts it wants to compare together.
 */
#include "controls/dialogs/progress_windows.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/date_field.h"
#include "controls/fields/lists/list_field.h"
#include "controls/fields/shape_fields.h"
#include "controls/fields/text_fields.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/log/log_entry.h"
#include "core/texts/translations.h"
#include "platform/base/guard.h"
#include "platform/sql/sqlite_database.h"
#include "script_runs.h"
#include "support/screen_fixture.h"
#include "support/ui/accessibility_events.h"
#include "windows/script/field_script_engine.h"

using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

class ScriptControls : public support::ScreenFixture {
protected:
    // Fields are only described first and become controls with build(). A test can change a
    // control through find() before it runs a script.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The apostrophe in the first name is deliberate: a lookup that pasted the name into its
        // SQL or script unescaped would fail on it.
        const std::pair<const char*, const char*> fields[] = {
            {"text", "imTF_O'Neil"}, {"textarea", "Notes"}, {"caption", "Caption"}, {"combobox", "Combo"},
            {"popup", "Popup"},      {"checkbox", "Check"}, {"date", "Date"},       {"picture", "Picture"}};
        // Stacks the fields 30 apart: the first stands at 30, the eighth at 240.
        for (int top = 0; const auto& [type, name] : fields)
            addField(type, name, {20, top += 30, 150, 22});
        // The list starts with two columns, which the expected texts of WhatIsSetReadsBack rely
        // on.
        addField("listbox", "List", {200, 40, 300, 200}, {{"Value1", 2}});
        // The names of the pages are separated by "*", so "One" is page 0 and "Two" is page 1.
        addField("panelbox", "Pages", {200, 250, 300, 100}, {{"FieldNames", "One*Two"}});
        addField("caption", "Link", {200, 360, 150, 22}, {{"HasScript", true}});
        // Fee belongs to the link window only; EachWindowReachesOnlyItsOwnFields depends on the
        // main window not having it.
        addLinkField("text", "Fee", {20, 40, 150, 22});
        build();
    }

    // The messages of the log lines that contain `part`, from a log started anew.
    static std::vector<std::string> logged(const QString& part)
    {
        // Lines still held back by the log must be in the file before it is read.
        imLog::Flush();
        std::vector<std::string> lines;
        for (const QString& line : imLog::Files().back().readText().split('\n', Qt::SkipEmptyParts))
            if (const QString message = imLogEntry::FromJSON(line).Message; message.contains(part))
                lines.push_back(message.toStdString());
        return lines;
    }
    // Begins a new log, so that logged() sees nothing of earlier runs. Call it before the scripts
    // whose lines are compared.
    static void startLog()
    {
        imLog::Finish();
        imLog::Start();
    }
};

TEST_F(ScriptControls, WhatIsSetReadsBack)
{
    // The popup needs its rows first, because it takes only a text from its list: "green" selects
    // "Green" in any case, while "Blue" reads back as nothing.
    find<imPopupMenu>("Popup")->SetList("Red\nGreen");
    // The rows run in order on the same controls. The check box reads "True" after "yes" but
    // "False" after "True", so the text it gives is not one that ticks it. In the list a record
    // counts only when {*REC*} ends it, which drops the "c"; a JSON row that is too short gets an
    // empty second cell. A name unknown to the layout is passed over quietly.
    const std::tuple<QString, QString, QString> cases[] = {
        {"imTF_O'Neil", " a b ", "a b"},
        {"Notes", "c", "c"},
        {"Caption", "d", "d"},
        {"Combo", "e", "e"},
        {"Popup", "green", "Green"},
        {"Popup", "Blue", ""},
        {"Check", "yes", "True"},
        {"Check", "True", "False"},
        {"List", "a{*FLD*}b{*REC*}c", "a{*FLD*}b{*REC*}"},
        {"List", R"([[""x""]])", "x{*FLD*}{*REC*}"},
        {"Picture", "f", ""},
        {"NotInTheLayout", "g", ""},
    };
    for (const auto& [name, value, text] : cases)
        EXPECT_EQ(printed(QString("SetText(\"%1\", \"%2\")\nPrint GetText(\"%1\")").arg(name, value)), text);
}

TEST_F(ScriptControls, ADateIsTickedBySettingItAndKeptWhenTheTextIsNone)
{
    const auto date = find<DesktopDateControl>("Date");
    date->SetEmptyDates(true);
    // Starts without a tick, so that the first printed date proves that setting one ticks the
    // field.
    date->SetChecked(false);
    // The second date does not exist, since 2023 has no 29 February, so the first is kept and
    // printed again. The empty text then clears the field, which leaves nothing after the last
    // "|".
    EXPECT_EQ(printed(R"(For Each day As String In Array("2024-02-29 00:00:00", "2023-02-29 00:00:00", "")
                           SetText("Date", day)
                           Print GetText("Date")
                         Next)"),
              "2024-02-29 00:00:00|2024-02-29 00:00:00|");
    // Without empty dates the same empty text is refused with a message. The messages compared
    // below come from both runs.
    date->SetEmptyDates(false);
    printed(R"(SetText("Date", ""))");
    EXPECT_THAT(messages(), ElementsAre(StartsWith("SetText: Invalid date for field Date."),
                                        "SetText: Date field cannot be empty: Date"));
}

TEST_F(ScriptControls, EachWindowReachesOnlyItsOwnFields)
{
    // Handles are found by name in any case: "fee" reaches Fee.
    EXPECT_EQ(printed("TextFieldSet(TextFieldGetHandle(\"fee\"), \"12\")\nPrint GetText(\"Fee\")", Window::link), "12");
    // A field that the layout knows but this window lacks raises an exception, unlike the name in
    // WhatIsSetReadsBack that no layout has, which reads as an empty text.
    EXPECT_EQ(printed("Print TextFieldGetHandle(\"Fee\")\nPrint GetText(\"Fee\")"), "-1|!NilObjectException");
    // In the link window reading a foreign field gives an empty text and a message, while setting
    // it ends the script.
    EXPECT_EQ(printed("Print GetText(\"Notes\")\nSetText(\"Notes\", \"\")", Window::link), "|!NilObjectException");
    EXPECT_THAT(messages(),
                ElementsAre(AllOf(StartsWith("Not found : Notes"), EndsWith("imScriptWindowLink.GetText"))));
    // The main window's line end begins with character 13, the link window's with 10; the two
    // prints are simply strung together.
    EXPECT_EQ(printed("Print Asc(EOL)") + printed("Print Asc(EOL)", Window::link), "1310");
}

TEST_F(ScriptControls, AFailedLayoutLookupIsLoggedWithTheCallerAndShown)
{
    const std::string kLookup = "SELECT ControlType, DBTableName, DBFieldName, DBFieldType, Modul FROM screen_fields "
                                "WHERE ScreenFieldName = ?";
    startLog();
    // Renaming the table makes each lookup fail with a real database error. It gets its name back
    // before anything is checked.
    imDB::imTempTables->ExecuteSQL("ALTER TABLE screen_fields RENAME TO screen_fields_away");
    printed("SetText(\"Notes\", \"x\")");
    printed("Print GetText(\"Notes\")", Window::link);
    printed("Print GetTextAreaNumLines(\"Notes\", 1)");
    printed("Print GetText(\"Notes\", 1)");
    imDB::imTempTables->ExecuteSQL("ALTER TABLE screen_fields_away RENAME TO screen_fields");
    // Each run logs two lines, the database's error and then the statement. The second is worded
    // in two ways: SetText and the link window repeat the method's name, the main window's
    // GetTextAreaNumLines and GetText with a record write "SQL: ".
    EXPECT_THAT(logged("[imScriptWindow"),
                ElementsAre(StartsWith("[imScriptWindowMain.SetText] imTempTables.ErrorMessage: "),
                            "[imScriptWindowMain.SetText] imScriptWindowMain.SetText : " + kLookup,
                            StartsWith("[imScriptWindowLink.GetText] imTempTables.ErrorMessage: "),
                            "[imScriptWindowLink.GetText] imScriptWindowLink.GetText : " + kLookup,
                            StartsWith("[imScriptWindowMain.GetTextAreaNumLines] imTempTables.ErrorMessage: "),
                            "[imScriptWindowMain.GetTextAreaNumLines] SQL: " + kLookup,
                            StartsWith("[imScriptWindowMain.GetText] imTempTables.ErrorMessage: "),
                            "[imScriptWindowMain.GetText] SQL: " + kLookup));
    EXPECT_THAT(messages(), ElementsAre(StartsWith("Script Error: Runtime Exception\n\n"),
                                        StartsWith("Script Error: Runtime Exception\n\n"),
                                        StartsWith("Script Error: Runtime Exception\n\n"),
                                        StartsWith("Script Error: Runtime Exception\n\n")));
}

// Follows one list through its changes. The row of two empty texts is not added, so the rows are
// "a", "gone" and the tagged one; removing row 1 takes "gone" and moves the tagged row up to 1,
// where "c" is set. Two rows times three columns print 6, and the untouched check box cell reads
// "0".
TEST_F(ScriptControls, ListsAreShapedFilledAndRead)
{
    EXPECT_EQ(printed(R"(
        Print ListGetJSON("List")
        ListColumnCount("List", 3)
        ListColumnType("List", 2, "checkbox")
        ListColumnAlignment("List", 1, "right")
        ListSetJSON("List", "[[""a"",""b"",""1""],[""gone""]]")
        ListAddRow("List", Array("", ""))
        ListAddRow("List", Array("", "d"), "tag")
        ListRemoveRow("List", 1)
        ListSetCell("List", 1, 0, "c")
        Dim list As Integer = ListGetHandle("list")
        Print list + ListGetHandle("List")
        Print ListCount(list) * ListColumnCount("List")
        Print ListGetCell(list, 0, 2)
        Print ListGetJSON("List"))"),
              R"({}|0|6|1|[["a","b","1"],["c","d","0"]])");
    const auto list = find<imListbox>("List");
    EXPECT_EQ(list->RowTagAt(1), "tag");
    EXPECT_EQ(list->ColumnAlignmentAt(1), ListAlignment::Right);
    list->SetSelectedRowIndex(1);
    EXPECT_EQ(printed("Print ListIndex(\"List\")\nListDeleteAllRows(\"List\")\nPrint ListCount(\"List\")"), "1|0");
}

// Handles count from 0 within a run. The nested script has asked for none, so its 0 finds no list
// and is told, while the outer script's 0 still counts one row afterwards.
TEST_F(ScriptControls, AScriptThatAnotherRunsHasHandlesOfItsOwn)
{
    storeScript("nested", "Dim rows As Integer = ListCount(0)");
    find<imListbox>("List")->AddRow("a");
    EXPECT_EQ(printed("Print ListGetHandle(\"List\")\nRunScript(\"nested\")\nPrint ListCount(0)"), "0|1");
    EXPECT_THAT(messages(), ElementsAre(StartsWith("Listbox not found! Handle : 0")));
}

TEST_F(ScriptControls, AWrongNameHandleOrIndexIsToldAndTheScriptGoesOn)
{
    // Source, printed result and a part of the message, empty where the script must stay silent.
    // The sum of the panel numbers tells two failures apart in one print: a blank name gives -2
    // and an unknown one -1, so -2 + 10 * -1 is -12.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {R"(Print ListGetHandle("None"))", "-1", ""},
        {R"(Print ListCount(""))", "-2", ""},
        {"Print ListCount(-5)", "-2", ""},
        {"Print ListIndex(-5)", "-3", ""},
        {"Print ListCount(0)", "0", "Listbox not found! Handle : 0"},
        {R"(Print ListIndex("None"))", "-2", "Not found : None"},
        {"Print ListGetCell(3, 0, 0)", "ERROR NilObjectException", "Listbox Handle Not found : 3"},
        {R"(Print ListGetCell("List", 9, 0))", "ERROR OutOfBoundsException", "ListboxName = List, row = 9, col = 0"},
        {R"(ListSetCell("List", 9, 1, ""))", "", "OutOfBoundsException : , row = 9, col = 1"},
        {R"(ListColumnType("List", 5, 2))", "", "Column Index does not exist : 5"},
        {R"(Print ListGetJSON("") + ListGetJSON("None"))", "ERROR", ""},
        {R"(ListDeleteAllRows("None"))", "", ""},
        {R"(ComboBoxAddRow("None", "a"))", "", ""},
        {R"(Print ComboBoxGetRowTag("None"))", "", "imScriptWindowMain.ComboBoxGetRowTag"},
        {R"(TextFieldSet(0, ""))", "", "FieldHandle Handle Not found : 0"},
        {R"(TextFieldSet(999, ""))", "",
         "ERROR : OutOfBoundsException : Handle = 999 in : imScriptWindowMain.TextFieldSet"},
        {R"(SetFocus("imTF_None"))", "", "Not found : imTF_None"},
        {R"(SetFocus("imFB_None"))", "", ""},
        {R"(Print GetPanelNum(" ") + 10 * GetPanelNum("None"))", "-12", ""},
        {R"(SetPanel("None", 0))", "!NilObjectException", ""},
    };
    for (const auto& [source, result, message] : cases) {
        SCOPED_TRACE(source);
        EXPECT_EQ(printed(source), result);
        // Asking for the messages in both branches also empties them, so that none is counted for
        // the next case.
        if (*message)
            EXPECT_THAT(messages(), ElementsAre(HasSubstr(message)));
        else
            EXPECT_THAT(messages(), IsEmpty());
    }
}

// These screens stand on bare windows: there is no main window with a data box whose records could be exported.
TEST_F(ScriptControls, AnExportOfTheRecordsWithoutTheirWindowIsToldAndTheScriptGoesOn)
{
    startLog();
    // The printed 1 proves that the script went on after both failed exports.
    EXPECT_EQ(printed("ListExportAsTabDelimitedText\nListExportAsExcel\nPrint 1"), "1");
    EXPECT_THAT(logged(".ListExport"),
                ElementsAre("[imScriptWindowMain.ListExportAsTabDelimitedText] NilObjectException! Listbox not found ",
                            "[imScriptWindowMain.ListExportAsExcel] NilObjectException! Listbox not found "));
    EXPECT_THAT(messages(),
                ElementsAre(AllOf(StartsWith("Not found : Listbox"),
                                  EndsWith("NilObjectException in : imScriptWindowMain.ListExportAsTabDelimitedText")),
                            AllOf(StartsWith("Not found : Listbox"),
                                  EndsWith("NilObjectException in : imScriptWindowMain.ListExportAsExcel"))));
}

TEST_F(ScriptControls, OnlyTheMainWindowTellsAMissingFocusOrCellInTheUsersLanguage)
{
    // Set up before the translations are loaded, so that English comes back for later tests
    // however this one ends.
    const ScopeExit backToEnglish([] { translations::load({}, {}); });
    FolderItem(support::inHome("texts")).CreateFolder();
    FolderItem(support::inHome("texts/de.json"))
        .writeText(R"({"arbStrings.Not_found": "Nicht gefunden :", "arbStrings.ERROR": "FEHLER"})");
    translations::load(support::inHome("texts"), {"de"});

    printed(R"(SetFocus("imTF_None"))");
    printed(R"(Print ListGetCell("List", 9, 0))");
    // The same missing field as in the first script, but from the link window, whose message stays
    // English.
    printed(R"(SetFocus("imTF_None"))", Window::link);
    EXPECT_THAT(messages(), ElementsAre(StartsWith("Nicht gefunden : imTF_None"), StartsWith("FEHLER : List"),
                                        StartsWith("Not found : imTF_None")));
}

TEST_F(ScriptControls, ChoicesPanelsAndFocusFollowTheScript)
{
    startEditing();
    // A disabled field cannot take the focus that the script's last line gives it.
    find("imTF_O'Neil")->SetEnabled(true);
    // " ABC " matches both rows once blanks and case are ignored, and the later one is chosen,
    // hence tag 2 and row 1 below. Page 2 does not exist, so the panel stays on page 1, "Two".
    EXPECT_EQ(printed(R"(
        ComboBoxAddRows("Combo", Array("old", ""))
        ComboBoxDeleteAllRows("Combo")
        ComboBoxAddRow("Combo", "abc", "1")
        ComboBoxAddRow("Combo", "Abc", "2")
        SetText("Combo", " ABC ")
        Print ComboBoxGetRowTag("Combo")
        PopupDeleteAllRows("Popup")
        PopupAddRow("Popup", "Only")
        SetPanel("Pages", 1)
        SetPanel("Pages", 2)
        Print GetPanel("Pages") + Str(GetPanelNum("Pages"))
        SetFocus("IMTF_o'neil"))"),
              "2|Two1");
    EXPECT_EQ(find<imComboBox>("Combo")->SelectedRowIndex(), 1);
    EXPECT_EQ(find<imPopupMenu>("Popup")->RowTextAt(0), "Only");
    EXPECT_TRUE(find("imTF_O'Neil")->HasFocus());
}

// Blank text has no lines, and both a lone \r and a \r\n count as one break. A field that is no
// text area gives -1.
TEST_F(ScriptControls, LinesAreCountedAsTheAreaWrapsThem)
{
    const auto lines = [](const QString& text) {
        find<imTextArea>("Notes")->SetText(text);
        return printed(R"(Print GetTextAreaNumLines("Notes"))").toInt();
    };
    EXPECT_EQ(lines(" \n"), 0);
    EXPECT_EQ(lines("a\rb\r\nc"), 3);
    EXPECT_GT(lines(QString("several words ").repeated(10)), 3);
    EXPECT_EQ(printed(R"(Print GetTextAreaNumLines("Combo"))"), "-1");
}

// Here too there is no main window, in whose hidden area a stored text would be measured.
TEST_F(ScriptControls, StoredLinesWithoutTheMainWindowAreToldAndTheScriptGoesOn)
{
    // The layout names the table without its prefix: the text measured is that of
    // im_addresses.LastName.
    addField("textarea", "Memo", {20, 300, 150, 44}, {{"DBTableName", "addresses"}, {"DBFieldName", "LastName"}});
    execute("INSERT INTO im_addresses (LastName) VALUES ('one two')");
    // The highest id is that of the record just inserted.
    const qint64 id = value("SELECT MAX(id) FROM im_addresses").IntegerValue();
    const QString count = QString("Print GetTextAreaNumLines(\"Memo\", %1)").arg(id);

    startLog();
    EXPECT_EQ(printed(count), "0");
    EXPECT_THAT(logged("GetTextAreaNumLines"),
                ElementsAre("[imScriptWindowMain.GetTextAreaNumLines] NilObjectException! Name not found : Memo"));
    EXPECT_THAT(messages(),
                ElementsAre(AllOf(StartsWith("Not found : Memo"),
                                  EndsWith("NilObjectException in : imScriptWindowMain.GetTextAreaNumLines"))));

    // Nothing to measure, and no record: no window is needed.
    execute("UPDATE im_addresses SET LastName = ' ' WHERE id = ?", {id});
    EXPECT_EQ(printed(count), "0");
    // Record 0 does not exist and gives -1, unlike a record with a blank text, which gives 0.
    EXPECT_EQ(printed("Print GetTextAreaNumLines(\"Memo\", 0)"), "-1");
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(ScriptControls, DialogsWaitForTheUser)
{
    // The answers are queued before the script runs, in the order of its dialogs, because each
    // dialog holds the script until it is closed.
    answer("No");
    answerWindow([] { click("Later"); });
    answerWindow([] { click("OK"); });
    EXPECT_EQ(printed(R"(
        Print MsgBox("Sure?", 4 + 32, "Question")
        Print GetDecision("When?", "Title", "Now", "Later", "")
        ClipboardTo(GetInput("Name?", "Title", " Meier "))
        Print ClipboardFrom)"),
              "7|ButtonAlternative|Meier");
    // Only the message box counts as a message; the decision and the input are windows of their
    // own.
    EXPECT_THAT(messages(), ElementsAre("Sure?"));
}

TEST_F(ScriptControls, AProgressWindowOutlivesTheRunAndAClosedOneIsHarmless)
{
    // The first window gets handle 0 and is closed at once. Later calls with 0, or with 7, which
    // was never given out, do nothing, and the second window gets 1, not the freed 0.
    EXPECT_EQ(printed(R"(
        ProgressDialogClose(ProgressDialogShow(10, "First"))
        ProgressDialogSetText(0, 5)
        ProgressDialogClose(0)
        ProgressDialogSetText(7, 5)
        Print ProgressDialogShow(200, "Second")
        ProgressDialogSetText(1, 30))"),
              "1");
    const auto window = existingWindow<WindowProgress>();
    ASSERT_TRUE(window);
    // The counter shows the total and then the current value, and the window is still there
    // although its script has ended.
    EXPECT_EQ(window->lblText->Text() + ": " + window->lblCounter->Text(), "Second: 200 | 30");
    EXPECT_FALSE(window->PushButton1->Visible());
}

TEST_F(ScriptControls, AFieldRunsItsScriptOnlyOnTheStoredTrigger)
{
    FieldScriptEngine engine;
    // Declared after the engine and so destroyed before it: the replacement ends while the engine
    // still exists.
    const decltype(FieldScripts::current)::Replaced real(&engine);
    const auto field = find<imTextField>("imTF_O'Neil");
    field->HasScript = true;
    field->SetEnabled(true);
    startEditing();

    // Stored with trigger 0, the script does not run on typing. Once RunOn is 1 the next key runs
    // it, without the field being set up again.
    storeScript(field->GUID, R"(SetText("Notes", Uppercase(GetText(imNameOwner))))", 0);
    type(field, "a");
    EXPECT_EQ(find<imTextArea>("Notes")->Text(), "");
    execute("UPDATE im_scripts SET RunOn = 1");
    type(field, "b");
    EXPECT_EQ(find<imTextArea>("Notes")->Text(), "B");
}

// A caption with a script acts as a link, which the tools read as a button and press as a click does: it runs the
// script.
TEST_F(ScriptControls, ACaptionWithAScriptIsAButtonThatTheToolsPress)
{
    FieldScriptEngine engine;
    const decltype(FieldScripts::current)::Replaced real(&engine);
    const auto caption = find<imLabel>("Link");
    caption->SetText("Show the notes");
    startEditing();
    // Each run adds one "+", so the text of Notes counts the runs: one after the click, two after
    // the press.
    storeScript(caption->GUID, R"(SetText("Notes", GetText("Notes") + "+"))");
    click(caption);
    EXPECT_EQ(find<imTextArea>("Notes")->Text(), "+");

    QAccessibleInterface* reader = readerOf(*caption);
    ASSERT_EQ(reader->role(), QAccessible::Button);
    EXPECT_EQ(nameOf(*caption), "Show the notes");
    reader->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(find<imTextArea>("Notes")->Text(), "++");
}

// The script appends the tag to Notes, so a second start would leave "5050" instead of "50".
TEST_F(ScriptControls, AComboBoxsOwnScriptReadsItsTagWithoutStartingItselfAgain)
{
    FieldScriptEngine engine;
    const decltype(FieldScripts::current)::Replaced real(&engine);
    const auto box = find<imComboBox>("Combo");
    box->AddRow("Half", "50");
    box->HasScript = true;
    startEditing();
    storeScript(box->GUID, R"(SetText("Notes", GetText("Notes") + ComboBoxGetRowTag("Combo")))", 1);
    // Selects the row added above, whichever rows stand before it.
    box->SetSelectedRowIndex(box->RowCount() - 1);
    EXPECT_EQ(find<imTextArea>("Notes")->Text(), "50");
}

TEST_F(ScriptControls, UnknownTypesWordsAndPagesFallBackQuietly)
{
    const auto date = find<DesktopDateControl>("Date");
    date->SetEmptyDates(true);
    date->SetChecked(false);
    EXPECT_EQ(printed(R"(Print "[" + GetText("Date") + "]")"), "[]");
    find<imComboBox>("Combo")->SetText("");
    // The cases share their controls and build on each other: the second still finds the three
    // columns of the first. Reading the JSON stops at "x", which is no row, so ["e"] after it is
    // not added. "Pages " with its blank is an unknown name and an empty name gives -2, hence -1 +
    // 10 * -2 = -21.
    const std::pair<const char*, const char*> cases[] = {
        {R"(ListColumnCount("List", 3)
            ListColumnType("List", 2, "checkbox")
            ListSetJSON("List", "[[""a"",""b"",""1""],[""c"",""d"",""0""],""x"",[""e""]]")
            Print GetText("List"))",
         "a{*FLD*}b{*FLD*}1{*REC*}c{*FLD*}d{*FLD*}0{*REC*}"},
        {R"(ListColumnType("List", 0, 7)
            ListColumnType("List", 1, -1)
            ListColumnType("List", 2, "combo")
            ListColumnAlignment("List", 0, "middle")
            ListColumnAlignment("List", -1, "left")
            ListColumnCount("List", 0)
            Print ListColumnCount("List"))",
         "3"},
        {R"(ComboBoxDeleteAllRows("Combo")
            ComboBoxAddRow("Combo", "", "t")
            ComboBoxAddRow("Combo", "")
            ComboBoxAddRow("Combo", "x", "")
            Print ComboBoxGetRowTag("Combo") + "/" + Str(GetText("Combo").Length))",
         "/0"},
        {R"(Print TextFieldGetHandle("Notes"))", "-1"},
        {R"(Print TextFieldGetHandle("imtf_o'neil") > 0)", "True"},
        {R"(SetFocus("imTF"))", ""},
        {R"(Print GetPanelNum("Pages ") + 10 * GetPanelNum(""))", "-21"},
        {R"(Print GetPanel("") + "|")", "|"},
        {R"(SetPanel("Pages", 1)
            SetPanel("Pages", 9)
            Print GetPanelNum("Pages"))",
         "1"},
        {R"(Print ListCount(ListGetHandle("")))", "-2"},
    };
    for (const auto& [source, result] : cases) {
        SCOPED_TRACE(source);
        EXPECT_EQ(printed(source), result);
    }
    EXPECT_EQ(find<imListbox>("List")->ColumnTypeAt(0), ListCellType::Normal);
    EXPECT_EQ(find<imListbox>("List")->ColumnTypeAt(1), ListCellType::Normal);
    // This column was a check box in the first case; the unknown type "combo" turned it back to
    // normal instead of leaving it.
    EXPECT_EQ(find<imListbox>("List")->ColumnTypeAt(2), ListCellType::Normal);
    EXPECT_EQ(find<imListbox>("List")->ColumnAlignmentAt(0), ListAlignment::Default);
    // Three rows were added with empty texts or tags among them, and two remain.
    EXPECT_EQ(find<imComboBox>("Combo")->RowCount(), 2);
    EXPECT_THAT(messages(), IsEmpty());
}
