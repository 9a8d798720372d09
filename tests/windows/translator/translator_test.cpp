#include "controls/chrome/painting.h"
#include "controls/dialogs/notices/first_steps.h"
#include "controls/fields/lists/list_field.h"
#include "controls/helpers/record_scroller.h"
#include "core/app/app.h"
#include "core/db/session/session.h"
#include "core/texts/translations.h"
#include "platform/base/guard.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/menus/menu_item.h"
#include "support/driver_lists.h"
#include "support/failing_statement.h"
#include "support/program_fixture.h"
#include "support/ui/accessibility_events.h"
#include "windows/login/login_window.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/menus/menu_bars.h"
#include "windows/translator/localizer.h"
#include "windows/translator/translator_window.h"

#include <QAccessible>
#include <QImage>

#include <algorithm>
#include <cmath>

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

constexpr char kTitle[] = "imTF_adr_AcademicTitle";
constexpr char kExtraLine[] = "imTF_adr_AddressAddition";
const QString kGermanEntry = R"({"Record":"Translation","Language":"DEUTSCH","Caption":"Titel"})";

class Translator : public ProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        if (const auto steps = existingWindow<WindowFirstSteps>())
            steps->Close();
    }

    void open()
    {
        choose("AdminTranslateCustomTexts");
        window = existingWindow<WindowTranslatorClass>();
        ASSERT_TRUE(window);
    }

    static void showRow(const QString& name)
    {
        lists::clickCell("lbScreenFields", lists::rowWith("lbScreenFields", name));
    }

    static std::string stored(const QString& column, const QString& field)
    {
        return value("SELECT " + column + " FROM im_screen_fields WHERE ScreenFieldName = ?", {field})
            .StringValue()
            .toStdString();
    }

    static void store(const QString& column, const QString& field, const QString& text)
    {
        execute("UPDATE im_screen_fields SET " + column + " = ? WHERE ScreenFieldName = ?", {text, field});
    }

    Ref<imLocalizerRecord> record(const QString& name) const
    {
        return window->lang->recordAt(lists::rowWith("lbScreenFields", name));
    }

    static std::string text(const char* field) { return find<DesktopTextField>(field)->Text().toStdString(); }

    // The screens are built anew at the next login, in the language of the catalogue.
    void logInAgainIn(const QString& code)
    {
        translations::load(SpecialFolder::Resources().Child("Languages").NativePath(), {code});
        WindowLoginClass::openForAnotherDatabase();
        settle();
        click("PushButtonConnect");
        ASSERT_TRUE(App().imSessionReady) << testing::PrintToString(messages());
    }

    static std::vector<std::string> addressHeaders()
    {
        const auto& list = Main::WindowMain->imDataBox1->lists[imModul::address];
        std::vector<std::string> headers;
        for (int column = 0; column < list->ColumnCount(); ++column)
            headers.push_back(list->HeaderAt(column).toStdString());
        return headers;
    }

    static int windowsOfTranslator()
    {
        return int(std::ranges::count_if(
            DesktopWindow::all(), [](const auto& open) { return bool(open.template as<WindowTranslatorClass>()); }));
    }

    Ref<WindowTranslatorClass> window;
};

TEST_F(Translator, TwoFieldsTranslatedIntoTwoLanguagesShowOnTheScreensOfEach)
{
    const ScopeExit backToEnglish([] { translations::load({}, {}); });
    open();
    EXPECT_EQ(MenuBarMain()->find(MenuItem::AdminTranslateCustomTexts)->Text().toStdString(), "Close Translator");
    showRow(kTitle);
    EXPECT_EQ(text("tfDefaultHelpTag"), "For example Dr or Prof.");
    type("tfTranslatedHelpTag", "Zum Beispiel Dr.");
    // The German text is kept under German, and the French fields are empty.
    pick("popLanguage", "FRANÇAIS");
    EXPECT_EQ(text("tfTranslatedHelpTag"), "");
    type("tfTranslatedHelpTag", "Par exemple Dr.");
    showRow(kExtraLine);
    type("tfTranslatedCueText", "chez");
    pick("popLanguage", "DEUTSCH");
    type("tfTranslatedCueText", "bei");
    // A caption is a column's title in the list.
    showRow("imTF_adr_City");
    type("tfTranslatedCaption", "Ort");
    click("pbSave");
    EXPECT_FALSE(find("pbSave")->Enabled());
    EXPECT_FALSE(window->Changed());

    EXPECT_EQ(stored("JSON", kTitle), R"([{"Record":"Translation","Language":"DEUTSCH","HelpTag":"Zum Beispiel Dr."},)"
                                      R"({"Record":"Translation","Language":"FRANÇAIS","HelpTag":"Par exemple Dr."}])");
    EXPECT_EQ(stored("JSON", kExtraLine), R"([{"Record":"Translation","Language":"FRANÇAIS","CueText":"chez"},)"
                                          R"({"Record":"Translation","Language":"DEUTSCH","CueText":"bei"}])");
    click("pbClose");
    EXPECT_EQ(MenuBarMain()->find(MenuItem::AdminTranslateCustomTexts)->Text().toStdString(), "Translate Custom Texts");

    logInAgainIn("de");
    EXPECT_EQ(find(kTitle)->Tooltip().toStdString(), "Zum Beispiel Dr.");
    EXPECT_THAT(addressHeaders(), Contains("Ort"));
    EXPECT_EQ(find<DesktopTextField>(kExtraLine)->Hint().toStdString(), "bei");
    logInAgainIn("fr");
    EXPECT_EQ(find(kTitle)->Tooltip().toStdString(), "Par exemple Dr.");
    EXPECT_EQ(find<DesktopTextField>(kExtraLine)->Hint().toStdString(), "chez");
    logInAgainIn("en");
    EXPECT_EQ(find(kTitle)->Tooltip().toStdString(), "For example Dr or Prof.");
    EXPECT_THAT(addressHeaders(), Contains("City"));
}

// Whatever the user typed into the row on display is taken over before anything shows it again, saves or closes.
TEST_F(Translator, EditsOfTheRowOnDisplayAreNeverLost)
{
    struct Case {
        const char* what;
        std::function<void()> act;
        QString json;
    };
    const Case cases[] = {
        {"Save", [] { click("pbSave"); }, R"([{"Record":"Translation","Language":"DEUTSCH","Caption":"Titel"}])"},
        {"First on the first row", [] { find<imRecordScroller>("imStringBrowser")->ButtonClickFirst(); },
         R"([{"Record":"Translation","Language":"DEUTSCH","Caption":"Titel"}])"},
        {"another language, which keeps the text under the old one", [] { pick("popLanguage", "FRANÇAIS"); },
         R"([{"Record":"Translation","Language":"DEUTSCH","Caption":"Titel"}])"},
    };
    store("ScreenFieldName", kTitle, "aaa_Title");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store("JSON", "aaa_Title", "");
        open();
        ASSERT_EQ(text("tfDefaultCaption"), "Title");
        type("tfTranslatedCaption", "Titel");
        EXPECT_TRUE(find("pbSave")->Enabled());
        c.act();
        if (!window->lang->recordAt(0)->HasChanges)
            EXPECT_EQ(stored("JSON", "aaa_Title"), c.json.toStdString());
        else
            EXPECT_EQ(window->lang->recordAt(0)->JSON.toStdString(), c.json.toStdString());
        window->closeWithoutAsking();
    }

    // Losing the selection takes the edit over, and leaves no field to type into.
    open();
    type("tfTranslatedCaption", "Grad");
    window->lbScreenFields->SetSelectedRowIndex(-1);
    EXPECT_TRUE(window->lang->recordAt(0)->HasChanges);
    EXPECT_FALSE(find("tfTranslatedCaption")->Enabled());
    EXPECT_EQ(text("tfDefaultCaption"), "");
    EXPECT_FALSE(find("pbUndo")->Enabled());
    window->closeWithoutAsking();

    open();
    type("tfDefaultCaption", "Degree");
    answer("Save");
    click("pbClose");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to save changes?")));
    EXPECT_FALSE(existingWindow<WindowTranslatorClass>());
    EXPECT_EQ(stored("Caption", "aaa_Title"), "Degree");

    // The question asks whether to save: Return, its default answer, saves.
    open();
    type("tfDefaultCaption", "Grade");
    answerWindow([] { press(Qt::Key_Return); });
    click("pbClose");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to save changes?")));
    EXPECT_FALSE(existingWindow<WindowTranslatorClass>());
    EXPECT_EQ(stored("Caption", "aaa_Title"), "Grade");
}

// The marks are told to a reader as well, who hears a row by its name alone.
TEST_F(Translator, TheMarksOfTranslatedAndChangedRowsCanBeReadOnThePickedRowAndAreHeard)
{
    store("ScreenFieldName", kTitle, "aaa_Title");
    store("ScreenFieldName", kExtraLine, "aab_ExtraLine");
    store("JSON", "aaa_Title", "[" + kGermanEntry + "]");
    open();
    const auto markOf = [this](int row) {
        QImage image(200, 20, QImage::Format_ARGB32);
        Graphics g(image);
        window->lbScreenFields->PaintCellText(g, row, 0, 0, 15);
        return g.DrawingColor();
    };
    window->lbScreenFields->SetSelectedRowIndex(1);
    type("tfTranslatedCaption", "Zusatz");
    window->lbScreenFields->SetSelectedRowIndex(0);
    ASSERT_TRUE(window->lang->recordAt(1)->HasChanges);
    // On the theme's white rows the marks are in their own colours; on the picked row, see the test below.
    EXPECT_EQ(markOf(1), QColor(255, 0, 0));
    window->lbScreenFields->SetSelectedRowIndex(1);
    EXPECT_EQ(markOf(0), QColor(0, 128, 0));
    QAccessibleTableInterface* rows = readerOf(*window->lbScreenFields)->tableInterface();
    ASSERT_TRUE(rows);
    const auto heard = [&](int row) {
        QAccessibleInterface* cell = rows->cellAt(row, 0);
        return cell->text(QAccessible::Name).toStdString() + " | " + cell->text(QAccessible::Description).toStdString();
    };
    EXPECT_EQ(heard(0), "aaa_Title | translated");
    EXPECT_EQ(heard(1), "aab_ExtraLine | changed, not saved");
    EXPECT_EQ(heard(2), window->lbScreenFields->CellTextAt(2, 0).toStdString() + " | ");
    window->closeWithoutAsking();
}

// The picked row keeps its mark in front and behind another window, as under the question of unsaved changes: its
// text stands out from the row by as much as body text must (4.5 to 1, as the eye reads it), and a changed row still
// reads as red and a translated one as green. In front the row's edge is still the gradient of the selection.
TEST_F(Translator, ThePickedRowAndItsMarkStayReadableInFrontAndBehindAnotherWindow)
{
    store("ScreenFieldName", kTitle, "aaa_Title");
    store("ScreenFieldName", kExtraLine, "aab_ExtraLine");
    store("JSON", "aaa_Title", "[" + kGermanEntry + "]");
    open();
    struct Look {
        QColor text;
        double contrast = 0;
        QColor edge;
    };
    // The text's colour, its least contrast with the rows of the cell that the letters cover, and the cell's top edge.
    const auto lookOf = [&](int row) {
        QImage image(200, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        Graphics g(image);
        if (!window->lbScreenFields->PaintCellBackground(g, row, 0))
            ADD_FAILURE() << "the row's background is left to the list";
        window->lbScreenFields->PaintCellText(g, row, 0, 0, 15);
        Look look{g.DrawingColor(), 100, image.pixelColor(image.width() / 2, 0)};
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
            const QColor behind = image.pixelColor(image.width() / 2, y);
            look.contrast = std::min(look.contrast, SystemColors::contrast(look.text, behind));
        }
        return look;
    };
    window->lbScreenFields->SetSelectedRowIndex(1);
    type("tfTranslatedCaption", "Zusatz");
    window->lbScreenFields->SetSelectedRowIndex(0);
    window->lbScreenFields->SetSelectedRowIndex(1);
    ASSERT_TRUE(window->lang->recordAt(1)->HasChanges);
    const QColor gradientTop = [] {
        QImage image(200, 20, QImage::Format_ARGB32);
        Graphics g(image);
        imUI::imGradient(g);
        return image.pixelColor(image.width() / 2, 0);
    }();

    const struct {
        bool inFront;
        int row;
        int hue;
    } cases[] = {{true, 1, 0}, {true, 0, 120}, {false, 1, 0}, {false, 0, 120}};
    for (const auto& test : cases) {
        activate(test.inFront ? *window->shell() : *Main::WindowMain->shell());
        ASSERT_EQ(window->isActiveWindow(), test.inFront);
        window->lbScreenFields->SetSelectedRowIndex(test.row);
        const Look look = lookOf(test.row);
        const std::string what = (test.inFront ? "in front, row " : "behind, row ") + std::to_string(test.row) + ": " +
                                 look.text.name().toStdString();
        EXPECT_GE(look.contrast, 4.5) << what;
        EXPECT_EQ(look.text.hue(), test.hue) << what;
        EXPECT_GT(look.text.saturation(), 200) << what;
        if (test.inFront) {
            EXPECT_EQ(look.edge, gradientTop) << what;
        }
    }
    window->closeWithoutAsking();
}

TEST_F(Translator, ACaseOnlyEditIsSavedAndUndoGoesBackToWhatIsStored)
{
    store("ScreenFieldName", kTitle, "aaa_Title");
    open();
    type("tfDefaultCaption", "TITLE");
    press(Qt::Key_Down);
    EXPECT_TRUE(window->lang->recordAt(0)->HasChanges);
    click("pbSave");
    EXPECT_EQ(stored("Caption", "aaa_Title"), "TITLE");

    press(Qt::Key_Up);
    EXPECT_EQ(text("tfDefaultCaption"), "TITLE");
    type("tfDefaultCaption", "Rank");
    type("tfTranslatedCaption", "Rang");
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    EXPECT_TRUE(find("pbUndo")->Enabled());
    click("pbUndo");
    EXPECT_EQ(text("tfDefaultCaption"), "TITLE");
    EXPECT_EQ(text("tfTranslatedCaption"), "");
    EXPECT_FALSE(window->lang->recordAt(0)->HasChanges);
    // Nothing is left to ask about.
    click("pbClose");
    EXPECT_FALSE(existingWindow<WindowTranslatorClass>());
    EXPECT_EQ(stored("Caption", "aaa_Title"), "TITLE");
    EXPECT_EQ(stored("JSON", "aaa_Title"), "");
}

TEST_F(Translator, AFailedSaveKeepsTheChangesTheButtonAndTheWindow)
{
    store("ScreenFieldName", kTitle, "aaa_Title");
    store("ScreenFieldName", kExtraLine, "aab_Extra");
    open();
    type("tfTranslatedCaption", "Titel");
    press(Qt::Key_Down);
    type("tfTranslatedCaption", "Zusatz");
    {
        FailingStatement failure(imDB::connection(), 2, "UPDATE");
        click("pbSave");
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("ERROR: Cannot save to database")));
    }
    EXPECT_FALSE(window->lang->recordAt(0)->HasChanges);
    EXPECT_TRUE(window->lang->recordAt(1)->HasChanges);
    EXPECT_TRUE(find("pbSave")->Enabled());
    EXPECT_TRUE(window->Changed());
    EXPECT_EQ(stored("JSON", "aaa_Title"), R"([{"Record":"Translation","Language":"DEUTSCH","Caption":"Titel"}])");
    EXPECT_EQ(stored("JSON", "aab_Extra"), "");

    {
        FailingStatement failure(imDB::connection(), 1, "UPDATE");
        answer("Save");
        click("pbClose");
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("save changes"), HasSubstr("ERROR: Cannot save to database")));
    }
    EXPECT_TRUE(existingWindow<WindowTranslatorClass>());
    click("pbSave");
    EXPECT_EQ(stored("JSON", "aab_Extra"), R"([{"Record":"Translation","Language":"DEUTSCH","Caption":"Zusatz"}])");
}

TEST_F(Translator, TranslationsThatCannotBeReadAreShownAndLeftAsTheyAre)
{
    for (const QString damaged : {R"([{"Record":"Translation",)", R"({"Record":"Translation","Language":"DEUTSCH"})"}) {
        SCOPED_TRACE(damaged.toStdString());
        store("ScreenFieldName", kTitle, "aaa_Title");
        store("JSON", "aaa_Title", damaged);
        open();
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("The translations of aaa_Title cannot be read")));
        EXPECT_FALSE(find("tfTranslatedCaption")->Enabled());
        type("tfDefaultCaption", "Degree");
        click("pbSave");
        EXPECT_THAT(messages(), IsEmpty());
        EXPECT_EQ(stored("Caption", "aaa_Title"), "Degree");
        EXPECT_EQ(stored("JSON", "aaa_Title"), damaged.toStdString());
        window->closeWithoutAsking();
        store("Caption", "aaa_Title", "Title");
    }
}

TEST_F(Translator, AListThatCannotBeReadSaysSoAndLeavesAnEmptyWindow)
{
    {
        FailingStatement failure(imDB::connection(), 1, "ORDER BY ScreenFieldName");
        open();
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("ERROR: Cannot list translatable custom texts")));
    }
    EXPECT_EQ(window->lbScreenFields->RowCount(), 0);
    type("tfTranslatedCaption", "nothing");
    press(Qt::Key_Down);
    click("pbSave");
    click("pbClose");
    EXPECT_FALSE(existingWindow<WindowTranslatorClass>());
    EXPECT_THAT(unhandledExceptions(), IsEmpty());
}

// Browsing over texts that a field holds unusually must not take them for edits, and the record is not marked.
TEST_F(Translator, TextsThatAreNotEditedStayAsStored)
{
    store("ScreenFieldName", kTitle, "aaa_Title");
    const QString longCaption(40'000, u'T');
    const QString helpTag = "first line\nsecond line\t 'quoted' ";
    execute("UPDATE im_screen_fields SET Caption = ?, HelpTag = ?, CueText = NULL, FieldNames = NULL, JSON = ? "
            "WHERE ScreenFieldName = 'aaa_Title'",
            {longCaption, helpTag, R"([ {"Record" : "Translation", "Language" : "DEUTSCH", "Caption" : "Titel"} ])"});
    open();
    ASSERT_EQ(window->lang->LastSelectedListindex, 0);
    EXPECT_EQ(text("tfTranslatedCaption"), "Titel");
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    press(Qt::Key_Down);
    EXPECT_FALSE(window->lang->recordAt(0)->HasChanges);
    EXPECT_FALSE(find("pbSave")->Enabled());

    // Saving the row writes its texts as they were, a NULL as an empty text.
    press(Qt::Key_Up);
    type("tfTranslatedHelpTag", "Hilfe");
    click("pbSave");
    EXPECT_EQ(stored("Caption", "aaa_Title"), longCaption.toStdString());
    EXPECT_EQ(stored("HelpTag", "aaa_Title"), helpTag.toStdString());
    EXPECT_EQ(value("SELECT CueText IS NULL FROM im_screen_fields WHERE ScreenFieldName = 'aaa_Title'").IntegerValue(),
              0);
    EXPECT_EQ(stored("JSON", "aaa_Title"),
              R"([{"Record":"Translation","Language":"DEUTSCH","Caption":"Titel","HelpTag":"Hilfe"}])");
}

// Letters typed after a row was chosen in the list find rows there and change no caption; a row reached from a field,
// by an arrow key or the browser, puts the focus into its first translation, as the window's opening does.
TEST_F(Translator, TypingInTheListFindsRowsAndLeavesTheCaptionsAlone)
{
    store("JSON", kTitle, "[" + kGermanEntry + "]");
    open();
    EXPECT_EQ(window->Focus(), find("tfTranslatedCaption"));
    showRow(kTitle);
    EXPECT_EQ(window->Focus(), find("lbScreenFields"));
    EXPECT_EQ(text("tfTranslatedCaption"), "Titel");
    type("imDC");
    const auto& list = window->lbScreenFields;
    EXPECT_TRUE(list->CellTextAt(list->SelectedRowIndex(), 0).startsWith("imDC")) << list->SelectedRowIndex();
    EXPECT_EQ(window->Focus(), find("lbScreenFields"));
    EXPECT_FALSE(record(kTitle)->HasChanges);
    EXPECT_FALSE(find("pbSave")->Enabled());

    // From a field, the arrow keys go on through the translations.
    showRow(kTitle);
    click("tfTranslatedCaption");
    press(Qt::Key_Down);
    EXPECT_EQ(window->lang->recordAt(list->SelectedRowIndex()), record(kExtraLine));
    EXPECT_EQ(window->Focus(), find("tfTranslatedCaption"));
    EXPECT_FALSE(find("pbSave")->Enabled());
}

// The keys alone reach every field in the order of the rows, the pop-up between the groups, then the buttons. A file
// box's name, in any letter case, opens its default value to editing.
TEST_F(Translator, TabGoesThroughTheWindowInTheOrderOfItsRows)
{
    store("ScreenFieldName", kTitle, "IMFB_Title");
    open();
    ASSERT_EQ(window->lang->recordAt(0)->ScreenFieldName, "IMFB_Title");
    EXPECT_TRUE(find("tfDefaultDefaultValue")->Enabled());
    EXPECT_TRUE(find("tfTranslatedDefaultValue")->Enabled());
    // Typing offers Save and Undo, which Tab reaches then too.
    type("tfTranslatedCaption", "Titel");
    window->lbScreenFields->SetFocus();
    std::vector<std::string> visited;
    for (int step = 0; step < 15; ++step) {
        press(Qt::Key_Tab);
        visited.push_back(window->Focus() ? window->Focus()->Name().toStdString() : "");
    }
    EXPECT_THAT(visited, ElementsAre("tfDefaultCaption", "tfDefaultFieldNames", "tfDefaultDefaultValue",
                                     "tfDefaultCueText", "tfDefaultHelpTag", "popLanguage", "tfTranslatedCaption",
                                     "tfTranslatedFieldNames", "tfTranslatedDefaultValue", "tfTranslatedCueText",
                                     "tfTranslatedHelpTag", "pbClose", "pbSave", "pbUndo", "lbScreenFields"));
    // Return anywhere presses Close, which asks about the edit it takes over.
    answer("Cancel");
    press(Qt::Key_Return);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("save changes")));
    EXPECT_TRUE(window->lang->recordAt(0)->HasChanges);
}

// At the narrowest the groups, fields and pop-up give up what the window lacks, and the buttons at the right follow
// the edge; a taller window gives its height to the list.
TEST_F(Translator, TheWindowGivesItsWidthToTheGroupsAndItsHeightToTheList)
{
    open();
    window->SetWidth(725);
    window->SetHeight(676);
    settle();
    struct Expected {
        const char* name;
        QRect bounds;
    };
    const Expected expected[] = {
        {"gbDefault", {285, 20, 419, 226}},       {"gbTranslation", {285, 290, 419, 224}},
        {"tfDefaultCaption", {433, 55, 250, 22}}, {"tfTranslatedHelpTag", {433, 417, 250, 73}},
        {"popLanguage", {433, 258, 271, 20}},     {"pbClose", {585, 638, 120, 20}},
        {"pbSave", {453, 638, 120, 20}},          {"pbUndo", {20, 638, 120, 20}},
        {"lbScreenFields", {20, 35, 253, 555}},   {"imStringBrowser", {20, 592, 253, 20}},
        {"lblCaption", {306, 311, 120, 20}},      {"lblHelpTag", {305, 431, 120, 20}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(find(e.name)->Bounds(), e.bounds);
    }
    window->SetWidth(600);
    window->SetHeight(400);
    settle();
    EXPECT_EQ(window->Width(), 725);
    EXPECT_EQ(window->Height(), 576);
}

// On a screen lower than the window, as a small one at double size, the window scrolls under its row of buttons, which
// stays in view at its foot, and the record browser scrolls with the list above them.
TEST_F(Translator, OnALowScreenItsButtonsStayInViewWhileTheRestScrolls)
{
    if (DesktopDisplay::DisplayAt(0).Available.height() > 700)
        GTEST_SKIP() << "for a screen lower than the window";
    open();
    // What the window shows, on the screen.
    const QRect inView = window->outerBounds() & DesktopDisplay::DisplayAt(0).Available;
    ASSERT_LT(inView.height(), 576) << "the window is lower than its design";
    const auto shown = [&inView](const char* name) {
        const auto control = find(name);
        return inView.contains(QRect(control->originOnScreen(), control->Bounds().size()));
    };
    const auto list = window->lbScreenFields;
    for (const char* focus : {"tfDefaultCaption", "tfTranslatedHelpTag"}) {
        SCOPED_TRACE(focus);
        find(focus)->SetFocus();
        settle();
        EXPECT_TRUE(shown(focus));
        for (const char* button : {"pbUndo", "pbSave", "pbClose"})
            EXPECT_TRUE(shown(button)) << button;
    }
    EXPECT_EQ(window->imStringBrowser->Top(), list->Top() + list->Height() + 2);
    showRow(kTitle);
    type("tfTranslatedCaption", "Titel");
    click("pbSave");
    EXPECT_FALSE(window->Changed());
    EXPECT_THAT(stored("JSON", kTitle), HasSubstr(R"("Caption":"Titel")"));
    click("pbClose");
    EXPECT_EQ(windowsOfTranslator(), 0);
}

// On a screen narrower than the window's least width, as a small one at double size, the window is as wide as the
// screen: the list, the labels' column and the fields share what it lacks, nothing overlaps or leaves its group, and
// the buttons share their row. Widened to its least width again it has its design.
TEST_F(Translator, OnANarrowScreenTheWindowIsAsWideAsTheScreenAndItsControlsShareIt)
{
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    if (screen.width() >= 725)
        GTEST_SKIP() << "for a screen narrower than the window";
    open();
    settle();
    EXPECT_GE(window->outerBounds().left(), screen.left());
    EXPECT_LE(window->outerBounds().right(), screen.right());
    // Its content shown whole across, with no scrolling sideways.
    EXPECT_LE(window->Width(), window->outerBounds().width());
    EXPECT_FALSE(window->scrollContentBy({1, 0}));
    const auto right = [](const char* name) { return find(name)->Left() + find(name)->Width(); };
    const auto left = [](const char* name) { return find(name)->Left(); };
    // Each pair stands apart from left to right, the first before the second.
    const std::pair<const char*, const char*> apart[] = {
        {"lbScreenFields", "gbDefault"},
        {"lbScreenFields", "gbTranslation"},
        {"lblControls", "gbDefault"},
        {"imStringBrowser", "gbTranslation"},
        {"gbDefault", nullptr},
        {"gbTranslation", nullptr},
        {"lblCaptionDefault", "tfDefaultCaption"},
        {"lblHelpTag", "tfTranslatedHelpTag"},
        {"lblLanguage", "popLanguage"},
        {"popLanguage", nullptr},
        {"pbUndo", "pbSave"},
        {"pbSave", "pbClose"},
        {"pbClose", nullptr},
    };
    for (const auto& [first, second] : apart) {
        SCOPED_TRACE(std::string(first) + " " + (second ? second : "the window's edge"));
        EXPECT_LT(right(first), second ? left(second) : window->Width());
    }
    // The fields inside their groups.
    for (const translator::Text text : {translator::Text::Caption, translator::Text::HelpTag}) {
        for (const auto& [field, group] : {std::pair(window->defaultField(text), window->gbDefault),
                                           std::pair(window->translatedField(text), window->gbTranslation)}) {
            SCOPED_TRACE(field->Name().toStdString());
            EXPECT_GT(field->Left(), group->Left());
            EXPECT_LT(field->Left() + field->Width(), group->Left() + group->Width());
            EXPECT_GE(field->Width(), 80);
        }
    }
    EXPECT_GE(window->lbScreenFields->Width(), 120);
    EXPECT_EQ(window->imStringBrowser->Width(), window->lbScreenFields->Width());
    // "Target Language" is the longest of the labels; "Help Tag" and "Cue Text" are the longest in the groups.
    EXPECT_GE(find("lblLanguage")->Width(), 106);
    EXPECT_GE(find("lblHelpTag")->Width(), 75);
    for (const char* button : {"pbUndo", "pbSave", "pbClose"})
        EXPECT_GE(find(button)->Width(), 100) << button;

    window->SetWidth(725);
    settle();
    const std::pair<const char*, QRect> design[] = {
        {"lbScreenFields", {20, 35, 253, 455}}, {"imStringBrowser", {20, 492, 253, 20}},
        {"lblControls", {20, 15, 253, 20}},     {"gbDefault", {285, 20, 419, 226}},
        {"lblCaption", {306, 311, 120, 20}},    {"tfTranslatedHelpTag", {433, 417, 250, 73}},
        {"lblLanguage", {285, 259, 136, 20}},   {"popLanguage", {433, 258, 271, 20}},
        {"pbUndo", {20, 538, 120, 20}},         {"pbSave", {453, 538, 120, 20}},
        {"pbClose", {585, 538, 120, 20}},
    };
    for (const auto& [name, bounds] : design)
        EXPECT_EQ(find(name)->Bounds(), bounds) << name;
}

// File > Close gives the main menu its opening caption before it asks, so that a window kept by Cancel stands beside
// the next one that the item opens; the item then closes them all, and keeps its caption while the user keeps one.
TEST_F(Translator, TheMenuItemOpensWindowsAndClosesThemAll)
{
    open();
    const auto file = window->MenuBar()->find(MenuItem::FileMenu);
    EXPECT_EQ(file->find(MenuItem::FileClose)->Text().toStdString(), "Close Translator");
    EXPECT_EQ(file->find(MenuItem::FileClose)->Shortcut().toStdString(), "Cmd+W");
    EXPECT_EQ(file->find(MenuItem::FileQuit)->Shortcut().toStdString(), "Cmd+Q");
    type("tfDefaultCaption", "Changed");
    answer("Cancel");
    choose("FileClose");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("save changes")));
    EXPECT_EQ(windowsOfTranslator(), 1);
    EXPECT_EQ(MenuBarMain()->find(MenuItem::AdminTranslateCustomTexts)->Text().toStdString(), "Translate Custom Texts");
    imMenuToolbarActions::imWindowTranslatorOpen();
    EXPECT_EQ(windowsOfTranslator(), 2);
    EXPECT_EQ(MenuBarMain()->find(MenuItem::AdminTranslateCustomTexts)->Text().toStdString(), "Close Translator");

    // The first one asks, and the user keeps it.
    answer("Cancel");
    imMenuToolbarActions::imWindowTranslatorOpen();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("save changes")));
    EXPECT_EQ(windowsOfTranslator(), 1);
    EXPECT_EQ(MenuBarMain()->find(MenuItem::AdminTranslateCustomTexts)->Text().toStdString(), "Close Translator");
    answer("Discard");
    imMenuToolbarActions::imWindowTranslatorOpen();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("save changes")));
    EXPECT_EQ(windowsOfTranslator(), 0);
    EXPECT_EQ(MenuBarMain()->find(MenuItem::AdminTranslateCustomTexts)->Text().toStdString(), "Translate Custom Texts");

    // Its key closes it from where the user types, as the item does.
    open();
    click("tfTranslatedCaption");
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(windowsOfTranslator(), 0);
    EXPECT_EQ(MenuBarMain()->find(MenuItem::AdminTranslateCustomTexts)->Text().toStdString(), "Translate Custom Texts");
}

} // namespace
