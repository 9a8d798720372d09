/*
 * Puts entry fields on a screen and acts on them as a user does, then checks their text, colour,
 * menus, scripts and lists. Apart from the test of stored dates, each test describes its fields
 * with addField, has them made by build, and after that reaches them by name through find, click
 * or type. What a field accepts depends on the edit state shared through imUI, so the tests either
 * check that browsing changes nothing or call startEditing first. The locale, the translations and
 * the layout mode are shared by the whole program, so a test that sets them affects more than its
 * own fields.
 */
#include "controls/fields/button_fields.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/date_field.h"
#include "controls/fields/text_fields.h"
#include "controls/screens/overlay.h"
#include "controls/state/edit_state.h"
#include "core/modules.h"
#include "core/texts/translations.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/guard.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/graphics/clipboard.h"
#include "support/base/paths.h"
#include "support/screen_fixture.h"
#include "support/ui/accessibility_events.h"

using testing::ElementsAre;
using testing::IsEmpty;

class Fields : public support::ScreenFixture {
protected:
    // Lines stand 30 apart and are 22 high, so neighbours leave a gap of 8 and a click in the
    // middle of one cannot hit the next: line(1) covers y 40 to 61, line(2) starts at 70.
    static QRect line(int number) { return {20, 10 + 30 * number, 200, 22}; }
};

TEST_F(Fields, AClickStartsEditingAndTheFirstChangeMarksTheWindow)
{
    addField("text", "First", line(1));
    addField("text", "Name", line(2));
    build();
    find<imTextField>("Name")->SetText("loaded");
    // The click with Control held must leave the window browsing. The plain click below on the
    // same field then shows that the modifier made the difference.
    click("Name", Qt::ControlModifier);
    EXPECT_TRUE(imUI::isBrowsing());

    click("Name");
    EXPECT_TRUE(imUI::isEditingRecord());
    EXPECT_EQ(mainWindow->lastFocusField, "Name");
    // Neither the text set by code nor the start of the edit counts as a change; the first typed
    // character does.
    EXPECT_FALSE(mainWindow->Changed());
    type("x");
    EXPECT_TRUE(mainWindow->Changed());
}

TEST_F(Fields, NumberFieldsTakeOnlyDigitsAndTheLocalesSeparator)
{
    addField("text", "Text", line(1), {{"NumberField", true}});
    addField("combobox", "Combo", line(2), {{"NumberField", true}});
    build();
    // The window hears of no key of a numbers-only field, neither those let through nor the others.
    int keysHeard = 0;
    // The handler counts and refuses in one expression: ++keysHeard is at least 1 and so true, and
    // "&& false" turns the result into false.
    for (const char* name : {"Text", "Combo"})
        find<DesktopControl>(name)->KeyDown.connect([&](const QString&) { return bool(++keysHeard) && false; });
    startEditing();
    // Both rounds type the same characters, so the locale alone decides which separator stays. The
    // text field keeps a minus wherever it is typed, which the expected value gets by insert:
    // "1,9" becomes "1-,9". The combo box drops the minus and ends with "1,9". The second round
    // expects "1-.9" and "1.9" with nothing left over from the first. The C locale comes last and
    // is the default that the loop leaves behind.
    for (const auto& [locale, number] : {std::pair{QLocale(QLocale::German), "1,9"}, {QLocale::c(), "1.9"}}) {
        QLocale::setDefault(locale);
        type("Text", "1-a:;,.9");
        type("Combo", "1-a:;,.9");
        EXPECT_EQ(find<imTextField>("Text")->Text(), QString(number).insert(1, '-'));
        EXPECT_EQ(find<imComboBox>("Combo")->Text(), number);
    }
    EXPECT_EQ(keysHeard, 0);
}

TEST_F(Fields, ATextThatBreaksItsRuleTurnsRedUntilItIsMended)
{
    // The raw string holds JSON, where two backslashes make one, so the pattern is ^ch-\d+$ with a
    // blank on either side. "CH-8000" passes below only if those blanks are cut off and case is
    // ignored.
    addField("text", "Zip", line(1), {{"Text1", R"({"RegExSearchPattern":" ^ch-\\d+$ ","RegExFailMessage":""})"}});
    // A single opening parenthesis is no valid regular expression, so typing here runs into a rule
    // that cannot be compiled.
    addField("text", "BadRule", line(2), {{"Text1", R"({"RegExSearchPattern":"(","RegExFailMessage":"no"})"}});
    build();
    startEditing();
    // The tab leaves the field; the message and the red text are looked for only after that.
    type("Zip", "x\t");
    EXPECT_THAT(messages(), ElementsAre("Input is not valid!"));
    EXPECT_EQ(find<imTextField>("Zip")->TextColor(), Qt::red);

    type("BadRule", "x");
    type("Zip", "CH-8000\t");
    EXPECT_EQ(find<imTextField>("Zip")->TextColor(), Qt::black);
}

TEST_F(Fields, DroppedTextIsAppendedOnlyWhileEditingAndNeverIfItStandsForRecords)
{
    addField("textarea", "Notes", {20, 40, 200, 80});
    build();
    const auto dropText = [](const QString& text) {
        DragItem item;
        item.SetText(text);
        drop("Notes", item);
    };
    // Dropped before the edit starts, this text must be missing from the result at the end of the
    // test.
    dropText("browsing");
    startEditing();
    // A module code in any of the boxes' brackets marks the text, wherever it stands and in any case.
    for (const char* text : {"one", "event}{7}{Course}{#evt#", "3}{Hall}{£loc£", "two {adr#", "1}{A}{{ADR}}{2}{B",
                             "x $Itm$ y", "folder_adr", "{fin$"})
        dropText(text);
    // Four of the eight texts are taken. The first goes into an empty box and gets no separator,
    // the others follow after two carriage returns. "two {adr#" and "{fin$" pass because the sign
    // before the code and the one after it do not match, and "folder_adr" because its code stands
    // in no brackets at all.
    EXPECT_EQ(find<imTextArea>("Notes")->Text(), "one\r\rtwo {adr#\r\rfolder_adr\r\r{fin$");
}

TEST_F(Fields, RadioButtonsGroupByParentAndScreenAndOnlyOnAClick)
{
    addField("radiobutton", "A", line(1), {{"DefaultValue", "1"}});
    addField("radiobutton", "B", line(2));
    // This button starts switched on like A, but it belongs to another module and page, so it
    // shows whether a click reaches beyond its own group.
    addField("radiobutton", "OfEvent", line(1), {{"DefaultValue", "1"}, {"Modul", "event"}, {"PagePanelIdx", 4}});
    build();
    const auto states = [] {
        QString on;
        for (const char* name : {"A", "B", "OfEvent"})
            on += find<imRadioButton>(name)->Value() ? '1' : '0';
        return on;
    };
    // The click switches A off and B on and leaves OfEvent alone, which gives 011.
    click("B");
    EXPECT_EQ(states(), "011");
    // A value set by code switches no neighbour off, so A and B are both on now. Loading a record
    // can therefore set the buttons in any order.
    find<imRadioButton>("A")->SetValue(true);
    EXPECT_EQ(states(), "111");
}

TEST_F(Fields, TheUsersActionsRunScriptsAndLoadingDoesNot)
{
    const DatabaseRow scripted{{"HasScript", true}, {"Text1", ""}};
    addField("text", "Text", line(1), scripted);
    addField("checkbox", "Check", line(2), scripted);
    addField("popup", "Popup", line(3), {{"HasScript", true}, {"Text1", "Mr\n Mrs \nMrs"}});
    addField("caption", "Link", line(4), scripted);
    addField("scriptbutton", "Run", line(5), {{"HasScript", true}, {"Bool3", true}});
    addField("scriptbutton", "Idle", line(6), {{"HasScript", false}});
    build();
    const auto popup = find<imPopupMenu>("Popup");
    // This change comes from code while browsing, and the scripts taken further down must not
    // contain it either.
    find<imCheckBox>("Check")->SetValue(true);
    // Case and the blanks around a row do not count in the search. Rows 1 and 2 both match "mrs",
    // and the first of them is returned.
    EXPECT_EQ(popup->FindListIndex("mrs"), 1);
    EXPECT_EQ(popup->FindListIndex("Dr"), -1);
    startEditing();
    {
        // The guard lasts until the end of the block. Both calls inside it make a real change, the
        // box from ticked to unticked and the pop-up to its first row, so the empty list of
        // scripts is due to the guard and not to values that stayed the same.
        const LoadingFields loading;
        find<imCheckBox>("Check")->SetValue(false);
        popup->SetSelectedRowIndex(0);
    }
    EXPECT_THAT(scripts.take(), IsEmpty());

    // The click, the letter and the cursor key together give one script for Text. Idle is clicked
    // with the others but has no script, so it is missing from the list.
    click("Text");
    type("a");
    press(Qt::Key_Left);
    click("Check");
    pick("Popup", "Mrs");
    for (const char* name : {"Link", "Run", "Idle"})
        click(name);
    EXPECT_THAT(scripts.take(), ElementsAre("Text on 1", "Check", "Popup on 1 editing", "Link editing", "Run editing"));
}

// With nothing chosen a pop-up shows what its blank first row shows, so the first Down goes on to the first entry,
// where it chose that blank row and seemed to do nothing. Up still reaches the blank row, to choose nothing again.
TEST_F(Fields, TheFirstDownInAPopUpWithNothingChosenReachesItsFirstEntry)
{
    // Status begins with a blank row and Kind does not, so the first entry is row 1 in one and row
    // 0 in the other.
    addField("popup", "Status", line(1), {{"Text1", "\nPlanned\nOpen"}});
    addField("popup", "Kind", line(2), {{"Text1", "Invoice\nIncome"}});
    build();
    startEditing();
    const std::tuple<const char*, const char*, const char*> cases[] = {{"Status", "Planned", "Open"},
                                                                       {"Kind", "Invoice", "Income"}};
    for (const auto& [name, first, second] : cases) {
        SCOPED_TRACE(name);
        const auto popup = find<imPopupMenu>(name);
        // Nothing chosen is -1, which is not the same as having chosen the blank row 0. The first
        // Down must go from -1 to row 1 in Status and to row 0 in Kind.
        popup->SetSelectedRowIndex(-1);
        popup->SetFocus();
        press(Qt::Key_Down);
        EXPECT_EQ(popup->SelectedRowText(), QString(first));
        press(Qt::Key_Down);
        EXPECT_EQ(popup->SelectedRowText(), QString(second));
    }
    // The loop leaves the focus in Kind on row 1. The first Up reaches row 0, and the second must
    // stay there and not run on to -1.
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(find<imPopupMenu>("Kind")->SelectedRowIndex(), 0);
    const auto status = find<imPopupMenu>("Status");
    // Status stands on row 2, so two steps up lead over "Planned" to the blank row.
    status->SetFocus();
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(status->SelectedRowIndex(), 0);

    // Opening the list and leaving it with Escape must keep the state of nothing chosen and not
    // turn it into the blank row.
    status->SetSelectedRowIndex(-1);
    press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_NE(shownList("Status").top, -1);
    press(Qt::Key_Escape);
    EXPECT_EQ(status->SelectedRowIndex(), -1);
}

// Typing leaves a long text scrolled to its end; once the box has let the keys go it shows the text from its beginning,
// as it does when the text is set while the box has not got them, as when a record is opened.
TEST_F(Fields, AComboBoxLeftShowsALongTypedTextFromItsBeginning)
{
    addField("combobox", "Kind", line(1));
    // Gives the tab typed below a field to go to, so that the combo box loses the focus.
    addField("text", "After", line(2));
    build();
    const QString text = "Coordinator of the regional pottery workshops and courses";
    click("Kind");
    type(text + "\t");
    const auto box = find<imComboBox>("Kind");
    ASSERT_EQ(box->Text(), text);
    ASSERT_FALSE(box->HasFocus());
    const QImage left = screenshot(box);
    // The box no longer has the focus, so setting the text anew gives the picture to compare with.
    // It is emptied first, since setting the text that it already holds might change nothing.
    box->SetText({});
    box->SetText(text);
    EXPECT_EQ(left, screenshot(box));
}

TEST_F(Fields, AComboBoxOffersTheValuesInUseAndKeepsItsText)
{
    // The rows cover what the list has to tidy up: "Zug" twice, blanks around "Bern", a text of
    // blanks and a missing code. The column is named by an SQL keyword, so a query works only if
    // it quotes the name.
    execute("CREATE TABLE im_towns (`Order` TEXT, Code TEXT)");
    execute("INSERT INTO im_towns VALUES ('Zug', 'b'), (' Bern ', 'a'), ('Zug', NULL), ('  ', 'a')");
    addField("combobox", "Town", line(1),
             {{"DBTableName", "towns"}, {"DBFieldName", "Order"}, {"DBFieldType", "text"}});
    build();
    const auto combo = find<imComboBox>("Town");
    // Fills the list anew on each call and joins its rows, so every change to the combo box's
    // settings below shows at the next call.
    const auto offered = [&] {
        combo->FillComboList();
        QStringList rows;
        for (int row = 0; row < combo->RowCount(); ++row)
            rows << combo->RowTextAt(row);
        return rows.join(',');
    };
    // While browsing, the list stays empty although the table has values.
    combo->SetText("Chur");
    EXPECT_EQ(offered(), "");
    startEditing();
    EXPECT_EQ(offered(), "Bern,Zug");
    // For an integer field the codes are listed in place of the field's own column: b, a, none and
    // a become "a,b".
    combo->imDBFieldType = "integer";
    EXPECT_EQ(offered(), "a,b");
    // A table that cannot be read leaves the rows of the last filling in place.
    combo->imDBTableName = "missing";
    EXPECT_EQ(offered(), "a,b");
    EXPECT_EQ(combo->Text(), "Chur");

    // An integer column of the module's own table is listed by its codes on the link window only.
    execute("ALTER TABLE im_addresses ADD COLUMN Code TEXT");
    execute("INSERT INTO im_addresses (Code) VALUES ('own')");
    combo->imModul = "address";
    combo->imDBTableName = "addresses";
    EXPECT_EQ(offered(), "a,b");
    combo->WindowName = "WindowLink";
    EXPECT_EQ(offered(), "own");
}

TEST_F(Fields, TheMenuOffersScriptsAndWithControlTheFieldsNames)
{
    // All four fields get the same script and column, so differences between their menus come from
    // the kind of control, the Control key and the mode.
    const DatabaseRow bound{{"HasScript", true}, {"DBTableName", "addresses"}, {"DBFieldName", "News"}};
    addField("checkbox", "Check", line(1), bound);
    addField("text", "Text", line(2), bound);
    addField("groupbox", "imGB_Box", {20, 120, 200, 80}, bound);
    addField("scriptbutton", "Button", {250, 40, 100, 22}, bound);
    build();

    // Control adds the three entries that copy names, and the script entries follow them.
    chooseFromMenu("Check", "imDBTableName", Qt::ControlModifier);
    EXPECT_THAT(lastMenu(),
                ElementsAre("Copy Database Fieldname : News", "Copy Screen Fieldname : Check",
                            "Copy SQL : SELECT News FROM im_addresses", "-", "Run Script", "-", "Edit Script"));
    // The entry shows the statement without a condition, but what is copied also asks for the
    // field's present value, False for a box that is not ticked.
    EXPECT_EQ(Clipboard().Text(), "SELECT News FROM im_addresses WHERE News = False");

    chooseFromMenu("Text", "MenuScriptEdit");
    EXPECT_THAT(lastMenu(), ElementsAre("[Cut]", "[Copy]", "Paste", "[Clear]", "-", "[Select All]", "-", "Run Script",
                                        "Edit Script"));
    chooseFromMenu("imGB_Box", "MenuScriptRun");
    EXPECT_THAT(scripts.take(), ElementsAre("edit Text", "imGB_Box editing"));

    // In layout mode the check box gets a right click with no answer prepared, while the script
    // button offers its screen name even without Control.
    imUI::imState->SetIsLayoutMode(true);
    rightClick("Check");
    chooseFromMenu("Button", "imName");
    EXPECT_THAT(lastMenu(), ElementsAre("Copy Screen Fieldname : Button"));
}

TEST(StoredDates, AreReadInTheirShortFormsAndRefusedIfTheDayDoesNotExist)
{
    EXPECT_FALSE(imDateControl::imLegacyDateFromSQL("").isValid());
    // A date without a time is read as midnight of that day.
    EXPECT_EQ(imDateControl::imLegacyDateFromSQL("2024-05-01"), QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    // February 2024 has 29 days, so the text has the right form and is still refused, not moved on
    // to 1 March.
    EXPECT_THROW(imDateControl::imLegacyDateFromSQL("2024-02-30 00:00:00"), UnsupportedFormatException);
}

TEST_F(Fields, InLayoutModeOnlyTheOverlaysOfTheShownPageOrModuleAreOnTop)
{
    addLinkField("text", "Nine", line(1), {{"PagePanelIdx", 9}});
    addLinkField("text", "Ten", line(2), {{"PagePanelIdx", 10}});
    addField("text", "Street", line(3));
    addField("text", "Venue", line(4), {{"Modul", "event"}, {"PagePanelIdx", moduleInfo(imModul::event).detailPage}});
    build();
    // The names are sorted because the order in which a window keeps its overlays does not matter
    // here.
    const auto onTop = [](const ScreenWindow& window) {
        QStringList names;
        for (const auto& overlay : window.overlays())
            if (overlay->IsOnTopPanel)
                names << overlay->imName;
        names.sort();
        return names.join(',');
    };
    // Choosing the page and marking the overlays are two steps: the marks are worked out for the
    // page that is selected at the time of the call.
    const auto show = [](const ScreenWindow& window, int page) {
        window.screenRoot()->SetSelectedPanelIndex(page);
        window.screenRoot()->MarkTopPanelOverlays();
    };

    show(*linkWindow, 9);
    EXPECT_EQ(onTop(*linkWindow), "imOV_Nine,imOV_Ten") << "outside layout mode nothing is marked";
    imUI::imState->SetIsLayoutMode(true);
    show(*linkWindow, 9);
    EXPECT_EQ(onTop(*linkWindow), "imOV_Nine");
    show(*linkWindow, 10);
    EXPECT_EQ(onTop(*linkWindow), "imOV_Ten");
    // The list page of a module counts as its screen too.
    show(*mainWindow, moduleInfo(imModul::event).listPage);
    // Other overlays may be on top as well, so the test asks just for these two names.
    EXPECT_THAT(onTop(*mainWindow).split(','), testing::Contains("imOV_Venue"));
    EXPECT_THAT(onTop(*mainWindow).split(','), testing::Not(testing::Contains("imOV_Street")));
    imUI::imState->SetIsLayoutMode(false);
}

// A date field's calendar button shows a picture alone: the tools read its name in the user's language.
TEST_F(Fields, TheCalendarButtonIsNamedInTheUsersLanguage)
{
    // Set up before the translations are loaded, so that English comes back even if the test ends
    // early.
    const ScopeExit backToEnglish([] { translations::load({}, {}); });
    FolderItem(support::inHome("texts")).CreateFolder();
    FolderItem(support::inHome("texts/de.json")).writeText(R"({"arbStrings.Calendar": "Kalender"})");
    // The language code picks the file: "de" leads to de.json in the folder given. The field is
    // built after this call and so finds the German text.
    translations::load(support::inHome("texts"), {"de"});
    addField("date", "Birthday", line(1));
    build();
    QAccessibleInterface* field = readerOf(*find<imDateControl>("Birthday"));
    std::vector<std::string> buttons;
    // The field has other parts than its button, so its children are filtered by role.
    for (int index = 0; index < field->childCount(); ++index)
        if (field->child(index)->role() == QAccessible::Button)
            buttons.push_back(nameOf(*field->child(index)));
    EXPECT_THAT(buttons, ElementsAre("Kalender"));
}
