/*
 * Tests the smaller controls and helpers around the records: the record scroller, link search,
 * pop-over, preview, drag line and colour panel, and the functions that blur, resize and take
 * pictures. The controls are added to a plain window and driven by mouse, keys and prepared menu
 * or file answers, then checked by their events, their state or the pixels on the screen. Link
 * search runs over records held in memory, so no database is needed. The edit state, the settings,
 * the translations and the current pop-over are shared by the program, which is why tests put them
 * in place and clear them again.
 */
#include "controls/chrome/painting.h"
#include "controls/helpers/color_panel.h"
#include "controls/helpers/link_label.h"
#include "controls/helpers/menu_items.h"
#include "controls/helpers/os_version.h"
#include "controls/helpers/pictures/picture_effects.h"
#include "controls/helpers/pictures/picture_taker.h"
#include "controls/helpers/pictures/preview_container.h"
#include "controls/helpers/pop_over.h"
#include "controls/helpers/record_scroller.h"
#include "controls/state/edit_state.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/pictures/pictures.h"
#include "core/settings/support.h"
#include "core/texts/translations.h"
#include "core/util/poof_window.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/guard.h"
#include "platform/ui/controls/text/search_field.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/ui.h"
#include "support/base/paths.h"
#include "support/driver.h"
#include "support/stepped_feed_clock.h"
#include "support/ui/accessibility_events.h"
#include "windows/link/link_search.h"
#include "windows/main/handlers/line_drawer.h"

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// The states that enter can put the program in. Browse is the one in which nothing is switched on.
enum class Mode { Browse, Link, Edit, Layout };

// A link search whose query is replaced: findRecords returns the fixed records or throws, while
// the pattern, the filling of the list and the events remain those of the base class.
struct SearchOverFixedRecords : imLinkSearchContainer {
    Ref<RowPages> findRecords(const QString& pattern) override
    {
        // The pattern is noted before the failure is thrown, so a failed search leaves its pattern
        // here too.
        patterns << pattern;
        if (fails)
            throw DatabaseException("disk I/O error", 10);
        const auto rows = makeRef<RowSet>(QStringList{"id", "Linkbox"});
        for (const QVariantList& row : records)
            rows->appendRow(row);
        return RowPages::ofRows(rows);
    }

    QStringList patterns;
    bool fails = false;
    // Two of the four can become rows: the text of 2 is blank, and 3 comes twice, the first time
    // with blanks to cut off.
    std::vector<QVariantList> records = {{1, "Meier"}, {2, " "}, {3, " Maier "}, {3, "Maier"}};
};

// An address list of the link window with these records, by id and text.
Ref<DesktopListBox> linkList(DesktopWindow& window, const std::vector<std::pair<int, QString>>& records)
{
    const auto list = window.add<DesktopListBox>({"list", {0, 30, 300, 100}});
    // The id stands in column 0 and the text in column 2. The search puts a check box into column
    // 3, so the list needs four columns.
    list->SetColumnCount(4);
    for (const auto& [id, text] : records) {
        list->AddRow({QString::number(id), "", text});
        // The tag names the module of the row. An id alone does not tell a record, since an event
        // and an address may both have the id 1.
        list->SetRowTagAt(list->LastAddedRowIndex(), "address");
    }
    return list;
}

} // namespace

// Gives each test an edit state and a shown window of 300 by 200, and takes the state away at the
// end.
class Helpers : public WindowTest {
protected:
    Helpers()
    {
        enter(Mode::Browse);
        window->Show();
    }

    // The state is shared, so it must not outlive the test that made it.
    ~Helpers() override { imUI::imState.reset(); }

    static void enter(Mode mode)
    {
        // A new state replaces the old one, so modes do not add up: enter(Mode::Browse) after
        // Mode::Layout also ends the layout mode.
        imUI::imState = makeRef<imUI::imEditState>();
        if (mode == Mode::Link)
            imUI::imState->SetLinkMode(true);
        if (mode == Mode::Edit)
            imUI::imState->SetEditMode(imUI::imBox::dataBox, true);
        if (mode == Mode::Layout)
            imUI::imState->SetIsLayoutMode(true);
    }

    const Ref<DesktopWindow> window = makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {300, 200}});
};

TEST_F(Helpers, TheScrollerReportsItsButtonsFromLeftToRight)
{
    const auto scroller = window->add<imRecordScroller>({"scroller", {0, 0, 190, 20}});
    QString clicks;
    scroller->ButtonClickFirst.connect([&] { clicks += "F"; });
    scroller->ButtonClickPrevious.connect([&] { clicks += "P"; });
    scroller->ButtonClickNext.connect([&] { clicks += "N"; });
    scroller->ButtonClickLast.connect([&] { clicks += "L"; });
    // Five clicks give four letters. The two buttons on either side are 26 wide, so they take x 0
    // to 51 and 138 to 189, and the click at 95 falls on the display between them.
    for (const int x : {10, 40, 95, 150, 180})
        click(scroller, QPoint(x, 10));
    EXPECT_EQ(clicks, "FPNL");

    // The order of the cases matters, since each starts from what the one before left. A negative
    // number leaves the text as it was: {1, -1} keeps "3/17", and {-1, 5} keeps "0/0" but shows
    // the scroller again, which {0, 0} had hidden.
    const std::tuple<int, int, QString, bool> positions[] = {
        {3, 17, "3/17", true}, {1, -1, "3/17", true}, {0, 0, "0/0", false}, {-1, 5, "0/0", true}};
    for (const auto& [current, total, text, visible] : positions) {
        scroller->Set(current, total);
        EXPECT_EQ(scroller->displayText(), text);
        EXPECT_EQ(scroller->Visible(), visible);
    }

    // Without the flat look the buttons shade from light to dark, and the other way round while pressed.
    imDB::SUPRT = makeRef<imSupport>();
    imDB::SUPRT->ShowFlat = false;
    scroller->Set(3, 17);
    settle();
    // Column 3 lies in the leftmost button, away from its edge, and rows 0 and 19 are its top and
    // bottom.
    const auto shade = [&](int y) { return screenshot(scroller).pixelColor(3, y).red(); };
    EXPECT_EQ(shade(0), 217);
    EXPECT_EQ(shade(19), 134);
    mouseDown(scroller, QPoint(3, 10));
    EXPECT_EQ(shade(0), 129);
    EXPECT_EQ(shade(19), 212);
    mouseUp(scroller, QPoint(3, 10));
    // The display is a sunken field in a ring of the title bars' ground.
    const auto ground = makeRef<Picture>(1, 20);
    imUI::BoxTitleBar(ground->Graphics(), {0, 0, 1, 20});
    // Column 52 is the first one after the two left buttons, where the ring around the display
    // begins.
    EXPECT_EQ(screenshot(scroller).pixelColor(52, 10), ground->Pixel(0, 10));
    // The settings are shared, so they are removed again for the tests that follow.
    imDB::SUPRT.reset();
}

// A link reads to the tools as a button named by its text, and their press opens it as a click does.
TEST_F(Helpers, ALinkIsAButtonThatTheToolsPress)
{
    const auto link = window->add<LinkLabel>({"link", {0, 0, 190, 20}, Lock::LT, "version history"});
    int opened = 0;
    link->Clicked.connect([&] { ++opened; });
    click(link);
    EXPECT_EQ(opened, 1);
    QAccessibleInterface* reader = readerOf(*link);
    ASSERT_EQ(reader->role(), QAccessible::Button);
    EXPECT_EQ(nameOf(*link), "version history");
    // Goes through the action that a screen reader would call, not through a mouse event. The
    // count is read after settle, when waiting events have been handled.
    reader->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(opened, 2);
}

// A count as long as a million's, and one that says that more records are not shown, is drawn whole in the field of
// the main window's record browser: none of its digits lies on the field's inner edges, where it was cut.
TEST_F(Helpers, TheScrollerShowsALongCountWhole)
{
    const auto scroller = window->add<imRecordScroller>({"scroller", {0, 0, 190, 20}});
    window->Show();
    // With the numbers put in, the inner field runs from 54 to 134.
    const int left = 2 * 26 + 2, right = 190 - 2 * 26 - 4; // inside the field's ring and its sunken edge
    for (const auto& [current, total, more] :
         {std::tuple{121, 36864, true}, {999999, 1000000, false}, {999999, 1000000, true}}) {
        scroller->Set(current, total, more);
        settle();
        const QImage shot = screenshot(scroller);
        int inkAtTheEdges = 0;
        // Rows 3 to 16 leave out the field's upper and lower edge. A pixel darker than 160 in the
        // two outermost columns on either side counts as part of a digit that was cut.
        for (int y = 3; y < 17; ++y)
            for (const int x : {left, left + 1, right - 1, right})
                inkAtTheEdges += shot.pixelColor(x, y).lightness() < 160;
        EXPECT_EQ(inkAtTheEdges, 0) << scroller->displayText().toStdString();
    }
}

TEST_F(Helpers, TheDragLineIsDottedLetsClicksThroughAndEndsWithTheDrag)
{
    int presses = 0;
    // The canvas fills the window and counts the presses that reach it; the count is never 0 here,
    // so the handler returns true.
    window->add<DesktopCanvas>({"beneath", {0, 0, 300, 200}})->MouseDown.connect([&](int, int) { return ++presses; });
    const auto line = window->add<imLineDrawer>({.name = "line", .visible = false});
    // The line runs from this last mouse position to the point given to imDrawLine, here from x
    // 100 back to 80.
    line->lastMouseX = 100;
    line->lastMouseY = 50;
    line->imDrawLine(80, 50, true);

    const auto shot = screenshot(window);
    QList<int> dots;
    for (int x = 70; x < 110; ++x) {
        // A dot is several pixels wide, so a pixel of the right colour starts a new dot only if it
        // lies more than 5 after the last start. That gives starts 9 apart: 80, 89 and 98.
        if (shot.pixelColor(x, 50) == QColor(0, 128, 255) && (dots.isEmpty() || x > dots.last() + 5))
            dots << x;
    }
    EXPECT_THAT(dots, ElementsAre(80, 89, 98));
    // The point lies on the line itself, and the press must still arrive at the canvas.
    click(window, QPoint(91, 50));
    EXPECT_EQ(presses, 1);
    // No call in the test hides the line, and no button is held any more, so it has to go by
    // itself.
    EXPECT_TRUE(waitUntil([&] { return !line->Visible(); }));
}

TEST_F(Helpers, APopOverStandsBesideAVisibleRowUntilItIsClosed)
{
    const auto list = window->add<DesktopListBox>({"list", {0, 0, 100, 100}, Lock::LT, QString("row\n").repeated(50)});
    const auto popOver = imUI::imCurrentPopOver = makeRef<imPopOver>(window);
    settle();
    // Three places that can hold no bubble: row 40 of a list too low to show it, a column that
    // does not exist, and x 300, the first point beyond a window 300 wide.
    popOver->Show(list, 40, 0, "scrolled away");
    popOver->Show(list, 0, 1, "no such column");
    popOver->Show(300, 0, "outside");
    EXPECT_FALSE(popOver->bubble());

    popOver->Show(list, 2, 0, "Anna Meier\rBern");
    // The bubble that stands is not replaced by a second one, and the click elsewhere does not
    // close it, so the text checked below is still that of the first call.
    popOver->Show(list, 1, 0, "second");
    click(window, QPoint(250, 180));
    ASSERT_TRUE(popOver->bubble());
    EXPECT_EQ(find<DesktopLabel>("PopOverText")->Text(), "Anna Meier\nBern");
    // The bubble's left edge is 10 inside the right edge of the list, which is 100 wide, and its
    // middle is level with that of row 2.
    const QPoint anchor = list->originOnScreen() + QPoint(90, list->cellBounds(2, 0).center().y());
    EXPECT_EQ(popOver->bubble()->Left(), anchor.x());
    EXPECT_NEAR(popOver->bubble()->Bounds().center().y(), anchor.y(), 1);

    popOver->Close();
    EXPECT_FALSE(popOver->bubble() || imUI::imCurrentPopOver);
    // After Close the same object is asked to show again, this time at a point. When the window
    // closes, no bubble may be left behind.
    popOver->Show(0, 0, "again");
    window->Close();
    EXPECT_FALSE(popOver->bubble());
}

TEST_F(Helpers, ThePreviewMenuSavesACopyAndClearsButNotInLayoutMode)
{
    const FolderItem file(support::inHome("note.txt")), copy(support::inHome("copy.txt"));
    file.writeText("Hello");
    // A date in the past tells a copy that keeps the file's time from one that gets the time of
    // the copying.
    file.SetModificationDateTime(QDateTime({2020, 1, 2}, {3, 4}));
    const auto preview = window->add<imPreviewContainer>({"file", {0, 0, 200, 100}});
    preview->SetPreviewFile(file);

    // The answers are prepared before the right click, because the menu and the file dialog are
    // answered while the click is still being handled.
    answerMenu("SaveFiles");
    answerFile(copy.NativePath());
    rightClick(preview);
    EXPECT_EQ(copy.readText(), "Hello");
    EXPECT_EQ(copy.ModificationDateTime(), file.ModificationDateTime());

    enter(Mode::Layout);
    rightClick(preview); // The driver fails on a menu that has no answer.
    enter(Mode::Browse);
    // A file that is gone by the time an entry is chosen makes the entry do nothing.
    DesktopMenuItem menu;
    // The menu is built by hand so that the file can vanish between its opening and the choice of
    // an entry, which a single right click would not allow.
    ASSERT_TRUE(preview->onConstructContextualMenu(menu, 0, 0));
    copy.Remove();
    preview->SetPreviewFile(copy);
    menu.Child(QString("ClearPreview"))->MenuItemSelected();
    // The entry was chosen while the file was gone, so the preview keeps pointing to it and is not
    // cleared.
    EXPECT_EQ(preview->PreviewFile(), copy);

    preview->SetPreviewFile(file);
    answerMenu("ClearPreview");
    rightClick(preview);
    EXPECT_FALSE(preview->PreviewFile());
}

TEST_F(Helpers, LinkSearchAddsEachRecordOnceAndMatchesAsTheMenuSays)
{
    const auto list = window->add<DesktopListBox>({"list", {0, 30, 300, 100}});
    list->SetColumnCount(4);
    // This row has the id of the first record found but another tag, so Meier must still be added.
    list->AddRow({"1", "", "An event with the same id"});
    list->SetRowTagAt(0, "event");
    const auto search = window->add<SearchOverFixedRecords>({"search", {0, 0, 200, 24}});
    search->imCurrentListbox = list;
    int cancelled = 0;
    search->Cancelled.connect([&] { ++cancelled; });

    search->FocusSearch();
    // The line break starts the search. Of the four records two are added: the blank one is left
    // out, and Maier comes once and without the blanks around it.
    type("ier\n");
    EXPECT_EQ(list->CellTextAt(DesktopListBox::AllRows, 2), "An event with the same id\nMeier\nMaier");
    EXPECT_EQ(list->CellTypeAt(2, 3), ListCellType::CheckBox);
    // The first row that the search added is selected, not the row that was there before, and the
    // list takes the focus.
    EXPECT_EQ(list->SelectedRowIndex(), 1);
    EXPECT_TRUE(list->HasFocus());

    // From here on the pattern has no wildcard at its end. The menu choice and the Down key
    // together cause one more search, as the list of patterns below shows, and its hits are in the
    // list already, so the count stays 3.
    answerMenu("Ends with");
    find<DesktopSearchField>("searchField")->showSearchMenu();
    search->FocusSearch();
    press(Qt::Key_Down);
    EXPECT_EQ(list->RowCount(), 3);

    search->FocusSearch();
    // Escape reports Cancelled and starts no search.
    press(Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(search->patterns, (QStringList{"%ier%", "%ier"}));

    // A database that fails is reported and logged with the pattern; the list stays as it was.
    imLog::Start();
    int searched = 0;
    search->Searched.connect([&] { ++searched; });
    search->fails = true;
    search->DoSearch();
    EXPECT_THAT(messages(), ElementsAre("ERROR : disk I/O error"));
    EXPECT_EQ(list->RowCount(), 3);
    // Searched tells of a search that was completed, so a failure must not raise it.
    EXPECT_EQ(searched, 0);
    imLog::Flush();
    EXPECT_THAT(imLog::Files().back().readText().toStdString(),
                HasSubstr("[imNSSearchFieldControlMBS.DoSearchRows] Cannot retrieve LinkList : disk I/O error : "
                          "Searchtext = %"));
}

// The search menu is titled in the user's language, as the toolbar's is.
TEST_F(Helpers, LinkSearchMenuIsTitledInTheUsersLanguage)
{
    const ScopeExit backToEnglish([] { translations::load({}, {}); });
    FolderItem(support::inHome("texts")).CreateFolder();
    FolderItem(support::inHome("texts/de.json")).writeText(R"({"arbStrings.Search_Menu": "Suchmenü"})");
    translations::load(support::inHome("texts"), {"de"});
    // Made after the translations are loaded, so that the menu gets its title from them.
    window->add<SearchOverFixedRecords>({"search", {0, 0, 200, 24}});
    EXPECT_EQ(find<DesktopSearchField>("searchField")->SearchMenu()->Text(), "Suchmenü");
}

// Each change of the selection makes the link window read and show the pair anew: the records found that the list
// holds already are selected with one change, however many they are, as if each had been selected in turn.
TEST_F(Helpers, LinkSearchSelectsTheRecordsThatTheListHoldsWithOneChange)
{
    using enum DesktopListBox::RowSelectionTypes;
    // Each case gives the kind of selection, the records found and the rows expected to be
    // selected. The list begins with Meier, Maier and Roth in rows 0 to 2, so a new record such as
    // Zorn becomes row 3. With single selection and nothing new, the last record found wins.
    const std::tuple<DesktopListBox::RowSelectionTypes, std::vector<QVariantList>, std::vector<int>> cases[] = {
        {Single, {{1, "Meier"}, {3, "Maier"}}, {1}},
        {Multiple, {{1, "Meier"}, {3, "Maier"}}, {0, 1}},
        // The first record added is selected as well, and in a list of one selection it is the one.
        {Single, {{1, "Meier"}, {7, "Zorn"}, {3, "Maier"}}, {3}},
        {Multiple, {{1, "Meier"}, {7, "Zorn"}, {3, "Maier"}}, {0, 1, 3}},
    };
    for (const auto& [selection, found, selected] : cases) {
        const auto list = linkList(*window, {{1, "Meier"}, {3, "Maier"}, {9, "Roth"}});
        list->RowSelectionType = selection;
        const auto search = window->add<SearchOverFixedRecords>({"search", {0, 0, 200, 24}});
        search->imCurrentListbox = list;
        search->records = found;
        int changes = 0;
        list->SelectionChanged.connect([&] { ++changes; });
        int searched = 0;
        search->Searched.connect([&] { ++searched; });

        search->DoSearch();
        // The cases with three records bring one new one, the others none.
        EXPECT_EQ(list->RowCount(), found.size() == 3 ? 4 : 3);
        EXPECT_EQ(list->selectedRows(), selected);
        // A multiple selection with a new record changes twice: once for the row added and once
        // for all the rows that were there already. In the other cases one change is enough.
        EXPECT_EQ(changes, found.size() == 3 && selection == Multiple ? 2 : 1);
        EXPECT_EQ(searched, 1);
        // Both controls are closed so that the next case starts with a list and a search of its
        // own.
        list->Close();
        search->Close();
    }
}

// The hits of a long search come between events. A row that the user removes meanwhile moves the others up, and a
// record found later is still found in the list, where it now is.
TEST_F(Helpers, LinkSearchHitsComeBetweenEventsAndFindTheirRowsAfterARemoval)
{
    // The search measures its time by this clock, so that it stops for events before all the hits
    // have come, however fast the machine is.
    const SteppedFeedClock clock(std::chrono::milliseconds(2));
    const auto list = linkList(*window, {{4, "Adler"}, {5, "Bär"}});
    list->RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
    const auto search = window->add<SearchOverFixedRecords>({"search", {0, 0, 200, 24}});
    search->imCurrentListbox = list;
    search->records.clear();
    for (int id = 100; id < 400; ++id)
        search->records.push_back({id, "Found " + QString::number(id)});
    // Bär is in the list from the start but comes as the last hit, so it is looked up after the
    // row above it has been removed.
    search->records.push_back({5, "Bär"});
    int searched = 0;
    search->Searched.connect([&] { ++searched; });

    search->DoSearch();
    ASSERT_TRUE(list->isFilling());
    const int arrived = list->arrivedRowCount();
    // Some of the 300 new rows have arrived but not all: the list had 2 rows before and would have
    // 302 at the end.
    EXPECT_GT(arrived, 2);
    EXPECT_LT(arrived, 302);
    EXPECT_EQ(searched, 0);
    // Row 2 is the first one added, and it is selected at once, without waiting for the rest.
    EXPECT_EQ(list->selectedRows(), std::vector<int>{2});

    // Removing Adler moves Bär from row 1 to 0 and the first added row from 2 to 1. Those two must
    // be the selected rows at the end, in a list of 301. A row number remembered from before the
    // removal would select the wrong one.
    list->RemoveRowAt(0);
    waitUntilEnded([&] { return !list->isFilling(); });
    EXPECT_EQ(list->RowCount(), 301);
    EXPECT_EQ(list->CellTextAt(300, 0), "399");
    EXPECT_EQ(list->selectedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(searched, 1);
}

TEST_F(Helpers, APickedColourReachesItsTargetAndDisplayUntilCleared)
{
    const auto field = window->add<DesktopTextField>({"colour", {0, 0, 100, 22}});
    imColorPanel panel;
    // A colour takes effect when ColorChanged is called; setting it in the panel is the step
    // before.
    const auto pickColor = [&](const QColor& color) {
        panel.SetColor(color);
        panel.ColorChanged();
    };
    // The same field is both the target, which takes the colour as its background, and the
    // display, which takes it as text.
    panel.SetColorObject(field);
    panel.SetShowColorStringToField(field);
    pickColor({255, 128, 0});
    // Clearing cuts both connections, so the blue picked afterwards arrives nowhere. The field
    // keeps the first colour: 255, 128 and 0 are FF, 80 and 00 in its text.
    panel.ClearPreview();
    pickColor(Qt::blue);
    EXPECT_EQ(field->Text(), "&cFF800000");
    EXPECT_EQ(field->BackgroundColor(), QColor(255, 128, 0));
}

TEST_F(Helpers, ANamedListIsAppliedOnceAndNotWhileEditing)
{
    for (const auto& [mode, expected] :
         {std::pair(Mode::Browse, 1), {Mode::Link, 1}, {Mode::Edit, 0}, {Mode::Layout, 0}}) {
        enter(mode);
        int applied = 0;
        imNamedListMenuItem item("Short", [&] { ++applied; });
        // The item is chosen twice, but the action runs once at most. While a record is edited or
        // the layout is changed, it does not run at all.
        item.onMenuItemSelected();
        item.onMenuItemSelected();
        EXPECT_EQ(applied, expected);
    }
}

TEST_F(Helpers, ThePuffIsCentredAndClosesItself)
{
    const auto puff = makeWindow<PoofWindow>(pictures::named("poof"));
    puff->StartAt(200, 300);
    // The window of 128 by 128 is centred on the point given: 200 - 64 is 136 and 300 - 64 is 236.
    EXPECT_EQ(puff->Bounds(), QRect(136, 236, 128, 128));
    EXPECT_TRUE(waitUntil([&] { return puff->isClosed(); }));
}

TEST_F(Helpers, BlurSpreadsAShapeOverAnOpaqueCopy)
{
    const auto square = makeRef<Picture>(40, 40);
    // The square covers 15 to 24 in both directions on a transparent ground, so column 14 is the
    // first one outside it.
    square->Graphics().FillRectangle(15, 15, 10, 10);
    // A radius of 0 gives back the very same picture, not a copy. At 0.9 nothing spreads yet, but
    // the result is a copy on white.
    EXPECT_EQ(PictureEffects::Blur(square, 0), square);
    EXPECT_EQ(PictureEffects::Blur(square, 0.9)->Pixel(14, 20), QColor(Qt::white));

    const auto blurred = PictureEffects::Blur(square, 2);
    EXPECT_EQ(blurred->Pixel(0, 0), QColor(Qt::white));
    // Two columns outside the square there is now some grey, and its own edge has become lighter.
    // The original is untouched: the same place is still transparent there.
    EXPECT_LT(blurred->Pixel(13, 20).red(), 240);
    EXPECT_GT(blurred->Pixel(15, 20).red(), 15);
    EXPECT_EQ(square->Pixel(13, 20).alpha(), 0);
}

TEST_F(Helpers, BlurPatternsModesGlowAndMargin)
{
    const auto dot = makeRef<Picture>(40, 40);
    dot->SetPixel(20, 20, Qt::black);
    // Diagonal shifts of one pixel never reach the right-hand neighbour of a single dot; straight shifts do.
    EXPECT_EQ(PictureEffects::Blur(dot, 1)->Pixel(21, 20), QColor(Qt::white));
    EXPECT_NE(PictureEffects::Blur(dot, 1, 0, 1)->Pixel(21, 20), QColor(Qt::white));
    EXPECT_EQ(PictureEffects::Blur(nullptr, 3), nullptr);
    // With the glow the middle of the dot stays darker than it does after the plain blur.
    EXPECT_LT(PictureEffects::Blur(dot, 1, 0, 0, true)->Pixel(20, 20).red(),
              PictureEffects::Blur(dot, 1)->Pixel(20, 20).red());

    const auto square = makeRef<Picture>(40, 40);
    square->Graphics().FillRectangle(10, 10, 20, 20);
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        const auto blurred = PictureEffects::Blur(square, 10, mode);
        ASSERT_EQ(blurred->Width(), 40);
        ASSERT_EQ(blurred->Height(), 40);
        // Column 8 lies two outside the square, which starts at 10, and column 11 just inside it,
        // so the blur must show on both sides of the edge. The picture keeps its size.
        EXPECT_LT(blurred->Pixel(8, 20).red(), 250);
        EXPECT_GT(blurred->Pixel(11, 20).red(), 5);
    }

    const auto withMargin = PictureEffects::Blur(square, 10, 0, 0, false, true);
    // The margin grows with the radius: 33 on each side for a radius of 10, and 9 on each side for
    // a radius of 3.
    EXPECT_EQ(withMargin->Width(), 40 + 66);
    EXPECT_EQ(withMargin->Height(), 40 + 66);
    // The square stays centred on white.
    EXPECT_EQ(withMargin->Pixel(0, 0), QColor(Qt::white));
    // The margin shifts everything by 33, so the middle of the square is at 53. In the same
    // column, row 10 still lies in the margin and must be lighter.
    EXPECT_LT(withMargin->Pixel(33 + 20, 33 + 20).red(), withMargin->Pixel(33 + 20, 10).red());
    EXPECT_EQ(PictureEffects::Blur(square, 3, 0, 0, false, true)->Width(), 40 + 18);
}

TEST_F(Helpers, ResizingByPercentAndToASize)
{
    // Black on the left, white on the right.
    const auto halves = makeRef<Picture>(40, 20);
    halves->Graphics().FillRectangle(0, 0, 20, 20);
    // At 100 and at 0 percent the same picture comes back and no copy is made.
    EXPECT_EQ(PictureEffects::Resize(halves, 100.0), halves);
    EXPECT_EQ(PictureEffects::Resize(halves, 0.0), halves);
    EXPECT_EQ(PictureEffects::Resize(nullptr, 50.0), nullptr);
    for (const int method : {0, 1, 2, 3, 4, 7}) {
        SCOPED_TRACE(method);
        const auto half = PictureEffects::Resize(halves, 50.0, method, true);
        ASSERT_EQ(half->Width(), 20);
        ASSERT_EQ(half->Height(), 10);
        // The border lies at column 10 of the smaller picture. Columns 3 and 16 are far enough
        // from it that no method mixes the two colours there.
        EXPECT_EQ(half->Pixel(3, 5), QColor(Qt::black));
        EXPECT_EQ(half->Pixel(16, 5), QColor(Qt::white));
    }
    for (const int method : {0, 2}) {
        // The result keeps the width of 40 although the picture is doubled, and it shows the
        // middle part: the left 40 of the 80 columns would all be black, but column 34 is white.
        const auto centre = PictureEffects::Resize(halves, 200.0, method, true);
        EXPECT_EQ(centre->Width(), 40);
        EXPECT_EQ(centre->Pixel(5, 10), QColor(Qt::black));
        EXPECT_EQ(centre->Pixel(34, 10), QColor(Qt::white));
    }

    // Mode 2 fits the picture into the box, keeps its proportions and never enlarges it: 400 by
    // 300 in a box 30 wide gives 30 by 22, with 22.5 cut down. Mode 1 takes the box as
    // percentages: 50 percent of 40 is 20, and 200 percent of 20 is 40. Mode 0 takes the size as
    // it is.
    const struct {
        QSize picture, box;
        int mode;
        QSize result;
    } sizes[] = {{{400, 300}, {200, 200}, 2, {200, 150}},
                 {{100, 50}, {200, 200}, 2, {100, 50}},
                 {{400, 300}, {30, 200}, 2, {30, 22}},
                 {{40, 20}, {50, 200}, 1, {20, 40}},
                 {{40, 20}, {7, 9}, 0, {7, 9}}};
    for (const auto& each : sizes) {
        const auto picture = makeRef<Picture>(each.picture.width(), each.picture.height());
        const auto resized = PictureEffects::Resize(picture, each.box.width(), each.box.height(), each.mode);
        // Even when the size stays the same, as with 100 by 50, the result is a new picture.
        ASSERT_NE(resized, picture);
        EXPECT_EQ(QSize(resized->Width(), resized->Height()), each.result) << each.mode;
    }
    // Mode 3 and a box of size 0 give back the picture itself, and the unknown mode 4 gives none.
    // The three calls together show one message.
    EXPECT_EQ(PictureEffects::Resize(halves, 10, 10, 3), halves);
    EXPECT_EQ(PictureEffects::Resize(halves, 0, 0, 0), halves);
    EXPECT_EQ(PictureEffects::Resize(halves, 10, 10, 4), nullptr);
    EXPECT_THAT(messages(), ElementsAre("kResizeModeRestrictToPercent not implemented."));
}

TEST_F(Helpers, ScalingAveragesFourSourcePixels)
{
    const auto halves = makeRef<Picture>(40, 20);
    halves->Graphics().FillRectangle(0, 0, 20, 20);
    // Each target pixel stands for 4 by 4 source pixels, so the border at column 20 falls on
    // target column 5. Two black and two white pixels make 127.5 there, which is cut to 127.
    const auto scaled = PictureEffects::ScalePicture(halves, 10, 5);
    EXPECT_EQ(scaled->Pixel(0, 2), QColor(Qt::black));
    EXPECT_EQ(scaled->Pixel(9, 2), QColor(Qt::white));
    // The column on the border mixes two black and two white pixels.
    EXPECT_EQ(scaled->Pixel(5, 2), QColor(127, 127, 127));

    const auto red = GraphicsStuff::imNewOpaquePicture(3, 3);
    red->Graphics().SetDrawingColor(Qt::red);
    red->Graphics().FillRectangle(0, 0, 3, 3);
    // At the lower right corner there are no further source pixels to average with, and the colour
    // must still be pure red.
    const auto enlarged = PictureEffects::ScalePicture(red, 57, 8);
    EXPECT_EQ(enlarged->Pixel(56, 7), QColor(Qt::red));
    EXPECT_EQ(enlarged->Pixel(0, 0), QColor(Qt::red));
    EXPECT_EQ(PictureEffects::ScalePicture(nullptr, 5, 5), nullptr);

    // With the third argument true the picture carries a mask, which is black in its last corner;
    // without it the picture is white there.
    const auto masked = GraphicsStuff::imNewOpaquePicture(16, 16, true);
    EXPECT_EQ(masked->CopyMask()->Pixel(15, 15), QColor(Qt::black));
    EXPECT_EQ(GraphicsStuff::imNewOpaquePicture(16, 16)->Pixel(15, 15), QColor(Qt::white));
}

TEST_F(Helpers, APictureIsTakenFromAFileThatHoldsOne)
{
    const FolderItem photo(support::inHome("photo.jpg")), fake(support::inHome("fake.png"));
    const auto square = makeRef<Picture>(8, 8);
    square->Graphics().FillRectangle(0, 0, 8, 8);
    square->Save(photo, Picture::Formats::JPEG);
    // The name says PNG but the content is text, so the content must decide whether it is a
    // picture.
    fake.writeText("no picture");

    answerFile(photo.NativePath());
    const auto taken = takePicture("Photo");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->Width(), 8);

    answerFile(fake.NativePath());
    EXPECT_FALSE(takePicture("Photo"));
    EXPECT_THAT(messages(), ElementsAre(testing::HasSubstr("cannot be opened")));
    answerFile("");
    EXPECT_FALSE(takePicture("Photo"));
}

TEST_F(Helpers, TheGroundOfASelectedRowShowsNothingBehindItAtAFractionalScale)
{
    // At a scale of 1.5 every other line of the ground ends in the middle of a pixel, which smoothing left partly
    // white: a pale stripe across the row.
    QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.5);
    image.fill(Qt::white);
    {
        // The block ends the drawing before the pixels of the image are read.
        Graphics g(image);
        imUI::imGradient(g, true);
    }
    EXPECT_EQ(QColor(image.pixel(5, 0)), QColor(15, 145, 224)) << "the line at its top";
    for (int y = 1; y < image.height(); ++y)
        EXPECT_LE(QColor(image.pixel(5, y)).red(), 80) << "at " << y;
}

TEST(OSVersion, TakesThreeNumbersFromTheRelease)
{
    const std::pair<QString, OSVersionInfo> cases[] = {{"6.1.0-18-amd64", {6, 1, 0}},
                                                       {"5.15.153.1-microsoft-standard-WSL2", {5, 15, 153}},
                                                       {"6.8", {6, 8, 0}},
                                                       {"", {0, 0, 0}}};
    for (const auto& [release, expected] : cases)
        EXPECT_EQ(parseOSVersion(release), expected) << qPrintable(release);
    // Asks the machine that runs the test, so only a lower limit can be checked.
    EXPECT_GT(OSVersion().majorVersion, 2);
}
