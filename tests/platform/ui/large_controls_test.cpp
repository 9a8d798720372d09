/*
 * Drives a splitter, a date field, a search field, an HTML viewer and a file preview with
 * simulated mouse and keyboard input in a shown window, and checks what the user would see. The
 * OnAWindow fixture holds the window, a temporary folder for test files and a log of event names;
 * Splitter and DateField build on it with controls set up in advance. Handlers append to the log
 * as they run and tests compare it as a whole, so an event that is missing, extra or out of order
 * fails. No test empties the log, so later expectations repeat the earlier entries.
 */
#include "platform/system/desktop.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/controls/date_control.h"
#include "platform/ui/controls/text/search_field.h"
#include "platform/ui/controls/window_splitter.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/graphics/printer_setup.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/menus/menu_item.h"
#include "platform/ui/viewers/file_preview.h"
#include "platform/ui/viewers/html_viewer.h"
#include "support/driver_lists.h"
#include "support/ui/accessibility_events.h"

#include <QTemporaryDir>

using testing::ElementsAre;

namespace {

class OnAWindow : public WindowTest {
protected:
    OnAWindow() { window->Show(); }

    // The content is written as bytes, so a test can store text that is not valid UTF-8. Files
    // share one folder, which lets a page link to another by its bare name, and they go with the
    // folder when the fixture is destroyed.
    FolderItem write(const QString& name, const QByteArray& content)
    {
        const auto file = FolderItem(folder.filePath(name));
        file.writeAll(content);
        return file;
    }

    Ref<DesktopWindow> window = makeWindow<DesktopWindow>(DesktopWindow::Design{.size = {400, 300}});
    QTemporaryDir folder;
    std::vector<std::string> events;
};

class Splitter : public OnAWindow {
protected:
    Splitter()
    {
        splitter->AddControl(left, true);
        splitter->AddControl(right, false);
        splitter->DockBefore = true;
        splitter->MinAfterArea = 100;
        splitter->DoubleClickAction = DesktopWindowSplitter::DoubleClickActions::DockBefore;
        splitter->Docked.connect([this](bool) { events.push_back("docked"); });
        splitter->Undocked.connect([this](bool) { events.push_back("undocked"); });
        splitter->MouseUp.connect([this](int, int) { events.push_back("up"); });
        settle();
    }

    // The press lands 3 pixels into the 6-pixel bar, and the release lies the given distance from
    // there, so the bar is asked to move by exactly that much. Docking or a minimum area may place
    // it elsewhere.
    void dragBy(int pixels) { drag(splitter, {3, 50}, {3 + pixels, 50}); }

    // The three controls fill the window's width: 150 + 6 + 244 = 400. The positions expected in
    // the tests follow from these numbers. As member initialisers they are made before the
    // constructor body hands them to the splitter.
    Ref<DesktopCanvas> left = window->add<DesktopCanvas>({"left", {0, 0, 150, 300}});
    Ref<DesktopCanvas> right = window->add<DesktopCanvas>({"right", {156, 0, 244, 300}});
    Ref<DesktopWindowSplitter> splitter = window->add<DesktopWindowSplitter>({"splitter", {150, 0, 6, 300}});
};

TEST_F(Splitter, ResizesItsNeighboursWithinTheMinimumAreas)
{
    int moved = 0;
    splitter->SplitterMoved.connect([&](int deltaX, int) { moved += deltaX; });
    // This asks for 150 + 220 = 370, but the right pane must keep 100 pixels. It therefore starts
    // at 400 - 100 = 300, and the bar stops at 300 - 6 = 294.
    dragBy(220);
    EXPECT_EQ(left->Width(), 294);
    EXPECT_EQ(right->Bounds(), QRect(300, 0, 100, 300));
    // SetPosition resizes the neighbours, while SetLeft moves the bar alone, so the left pane
    // stays at 200. Neither adds to the count, which keeps the drag's 294 - 150 = 144.
    splitter->SetPosition(200);
    splitter->SetLeft(100);
    EXPECT_EQ(left->Width(), 200);
    EXPECT_EQ(moved, 144);
}

TEST_F(Splitter, DocksNearTheEdgeAndReopensWhereItWas)
{
    dragBy(30);
    // From 180 this would leave the bar at 20, near enough to the edge to dock. The place to
    // reopen at is 180, where it stood before this drag.
    dragBy(-160);
    EXPECT_EQ(left->Width(), 0);
    // The splitter is docked already, so this adds no second event. The log also shows that
    // docking is raised before the mouse-up of the drag that caused it.
    splitter->Dock(true);
    splitter->Undock();
    EXPECT_EQ(splitter->Position(), 180);
    EXPECT_THAT(events, ElementsAre("up", "docked", "up", "undocked"));

    doubleClick(splitter);
    ASSERT_TRUE(splitter->IsDocked());
    // A position set after docking replaces the one to reopen at: 260 plus the bar's 6 pixels puts
    // the right pane at 266.
    splitter->SetPosition(260);
    splitter->Undock();
    EXPECT_EQ(right->Left(), 266);
}

class DateField : public OnAWindow {
protected:
    DateField() { field->SetDateFormat(DesktopDateControl::DateFormats::DayMonthYear); }

    Ref<DesktopDateControl> field = window->add<DesktopDateControl>({"date", {10, 10, 130, 22}});
};

TEST_F(DateField, TakesItsPartsInAnyOrder)
{
    // February has no 31st, and 1900 has no 29 February, so the steps in between pass through
    // dates that do not exist. The day asked for must outlast them, until January can hold it.
    field->SetDateValue(QDate(2024, 2, 29).startOfDay());
    field->SetDay(31);
    field->SetYear(1900);
    field->SetMonth(1);
    EXPECT_EQ(field->Text(), "31.01.1900");
}

TEST_F(DateField, IsEmptyUntilTickedOrTypedInto)
{
    int changes = 0;
    field->ValueChanged.connect([&] { ++changes; });
    field->SetEmptyDates(true);
    field->SetDateValue(QDate(2020, 5, 17).startOfDay());
    field->SetDateValue({});
    EXPECT_FALSE(field->Checked());
    EXPECT_EQ(field->Text(), "");
    // The click hits the tick box at the left, halfway down the 22-pixel field. Ticking brings
    // back the date held before the field was cleared. The three changes are the date set, the
    // date cleared and this tick.
    click(field, {7, 11});
    EXPECT_EQ(field->Text(), "17.05.2020");
    EXPECT_EQ(changes, 3);

    // The backspace empties the field, which also unticks it; typing a date ticks it again without
    // a click.
    type(field, "\b");
    EXPECT_FALSE(field->Checked());
    type("24.12.1969");
    EXPECT_TRUE(field->Checked());
    // Home goes to the first part, which is the day in this format, so Up turns 24 into 25 and
    // leaves month and year alone.
    press(Qt::Key_Home);
    press(Qt::Key_Up);
    EXPECT_EQ(field->Text(), "25.12.1969");
}

// Nonsense stays on screen after the field is left, so that the user can see and mend it; the old date stays the value.
TEST_F(DateField, HoldsWhatIsTypedAtOnceAndKeepsTheOldDateForNonsense)
{
    const QDate old(2023, 2, 10);
    // Each case gives the typed text, the date expected from it and the text shown once the field
    // is left. Short years become 2024 and 1975, separators may vary or be absent, and accepted
    // text is rewritten in full. A 30 February, a three-digit year and a word keep the old date,
    // and an emptied field shows the old date again.
    const std::vector<std::tuple<const char*, QDate, const char*>> cases{
        {"31.03.2024", {2024, 3, 31}, "31.03.2024"},
        {"29.2.24", {2024, 2, 29}, "29.02.2024"},
        {"1/5/75", {1975, 5, 1}, "01.05.1975"},
        {"24121969", {1969, 12, 24}, "24.12.1969"},
        {"30.02.2024", old, "30.02.2024"},
        {"24.12.196", old, "24.12.196"},
        {"soon", old, "soon"},
        {"\b", old, "10.02.2023"},
    };
    for (const auto& [text, expected, shown] : cases) {
        // Starting each case from the old date keeps a value accepted in one case from passing for
        // the result of the next.
        field->SetDateValue(old.startOfDay());
        type(field, text);
        // Checked before Return and Tab, since the value has to follow the typing and not wait
        // until the field is left.
        EXPECT_EQ(field->DateValue().date(), expected) << text;
        press(Qt::Key_Return);
        press(Qt::Key_Tab);
        EXPECT_EQ(field->Text(), shown) << text;
        // The emptied field also keeps the old date, but its text is put back, so it does not
        // count as invalid.
        EXPECT_EQ(field->hasInvalidText(), expected == old && text != QString("\b")) << text;
    }
    EXPECT_EQ(field->FormatHint(), "DD.MM.YYYY");
    field->SetDateFormat(DesktopDateControl::DateFormats::MonthDayYear);
    EXPECT_EQ(field->FormatHint(), "MM.DD.YYYY");
    EXPECT_FALSE(field->hasInvalidText());
}

TEST_F(OnAWindow, TheSearchFieldSearchesOnlyWhenConfirmedOrCancelledAndOffersRecents)
{
    const auto field = window->add<DesktopSearchField>({"search", {10, 10, 200, 24}});
    field->Search.connect([&] { events.push_back(field->Text().toStdString()); });
    field->keepRecentSearches(2, "Recent", "Clear");
    field->SetSearchMenu(makeRef<DesktopMenuItem>());
    field->SearchMenu()->addItem("Contains");
    for (const char* text : {"a\n", "b\n", "c\n", "unconfirmed"})
        type(field, text);
    press(Qt::Key_Escape);
    // The answer is set before the click, because the click is what opens the menu.
    answerMenu("b");
    click(field, {12, 12});
    // Only confirmed searches are kept, newest first. With a limit of 2, "a" has dropped out, and
    // neither the unconfirmed text nor the empty search from Escape is listed.
    EXPECT_THAT(lastMenu(), ElementsAre("Contains", "Clear", "-", "[Recent]", "c", "b"));
    EXPECT_THAT(events, ElementsAre("a", "b", "c", "", "b"));
    // The recent searches appear only in the menu as shown; the field's own menu still holds its
    // single item.
    EXPECT_EQ(field->SearchMenu()->Count(), 1);

    // The keyboard opens the same menu with Alt+Down; Down alone leaves it closed.
    answerMenu("c");
    field->SetFocus();
    press(Qt::Key_Down);
    EXPECT_THAT(events, ElementsAre("a", "b", "c", "", "b"));
    press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_THAT(lastMenu(), ElementsAre("Contains", "Clear", "-", "[Recent]", "b", "c"));
    EXPECT_THAT(events, ElementsAre("a", "b", "c", "", "b", "c"));
    // Also as the bridge to a screen reader hands the key on, after Alt has been let go.
    answerMenu("b");
    pressSentOn(Qt::Key_Down, Qt::AltModifier);
    EXPECT_THAT(events, ElementsAre("a", "b", "c", "", "b", "c", "b"));
}

TEST_F(OnAWindow, TheHtmlViewerFollowsLocalLinksAndHandsOnWebLinks)
{
    // The hook outlives a single test and its handler writes to this fixture's log, so it is
    // removed on every way out of the test, also when something throws.
    const ScopeExit restore([] { desktop::interceptOpening({}); });
    desktop::interceptOpening([&](const QString& url) { return events.push_back(url.toStdString()), true; });
    const auto viewer = window->add<DesktopHTMLViewer>({"help", {0, 0, 400, 300}});
    write("second.htm", "<a href='https://example.org/'>Elsewhere</a>");
    viewer->LoadPage(write("index.htm", "<a href='second.htm'>Onwards</a>"));
    click(viewer, {20, 12});
    // The same spot now holds the second page's link. Its address goes to the hook, and the viewer
    // stays on the page it shows.
    click(viewer, {20, 12});
    EXPECT_EQ(viewer->Text(), "Elsewhere");
    EXPECT_THAT(events, ElementsAre("https://example.org/"));
    viewer->GoBack();
    EXPECT_EQ(viewer->Text(), "Onwards");
    EXPECT_THROW(viewer->LoadPage(FolderItem(folder.filePath("missing.htm"))), IOException);
}

// A page shows where the keys are by a frame, also one without a link to select, and the frame goes with the keys.
TEST_F(OnAWindow, TheHtmlViewerIsFramedWhileItHasTheKeys)
{
    const auto viewer = window->add<DesktopHTMLViewer>({"help", {0, 0, 400, 200}});
    const auto other = window->add<DesktopButton>({.bounds = {0, 210, 80, 22}, .text = "Close"});
    viewer->LoadPage(write("index.htm", "<p>Kalvora Pro 1.0</p>"));
    // The button takes the keys first, so that the reference picture is one without the frame.
    other->SetFocus();
    settle();
    const QImage unfocused = screenshot(viewer);
    press(Qt::Key_Backtab);
    ASSERT_TRUE(viewer->HasFocus());
    const QColor highlight = SystemColors::HighlightColor();
    EXPECT_THAT(colorsAt(viewer, {{viewer->Width() / 2, viewer->Height() - 3}, {2, viewer->Height() / 2}}),
                ElementsAre(highlight, highlight));
    press(Qt::Key_Tab);
    EXPECT_EQ(screenshot(viewer), unfocused);
}

// A screen reader reads the page through as a text, tells which page it is by its title, and hears it when a link
// leads to another.
TEST_F(OnAWindow, TheHtmlViewerReadsAsAReadOnlyTextNamedByItsPage)
{
    const auto viewer = window->add<DesktopHTMLViewer>({"help", {0, 0, 400, 300}});
    write("second.htm", "<title>Functions</title><p>Left(text, count)</p>");
    viewer->LoadPage(
        write("index.htm", "<title> Script\nhelp </title><a href='second.htm'>Onwards</a><p>Begin here</p>"));
    QAccessibleInterface* page = readerOf(*viewer);
    EXPECT_EQ(page->role(), QAccessible::EditableText);
    EXPECT_TRUE(page->state().readOnly);
    EXPECT_FALSE(page->state().editable);
    EXPECT_EQ(nameOf(*page), "Script help");
    QAccessibleTextInterface* text = page->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), "Onwards\nBegin here");
    // "Onwards" and the line break take up offsets 0 to 7, so "Begin" runs from 8 up to, but not
    // including, 13. Its last letter is at 12.
    text->setSelection(0, 8, 13);
    EXPECT_EQ(text->selectionCount(), 1);
    EXPECT_EQ(text->text(8, 13), "Begin");
    EXPECT_EQ(text->characterRect(8).top(), text->characterRect(12).top());
    EXPECT_GT(text->characterRect(12).left(), text->characterRect(8).left());

    HeardEvents events;
    click(viewer, {20, 12});
    EXPECT_EQ(nameOf(*page), "Functions");
    EXPECT_TRUE(events.heard(objectOf(*viewer), QAccessible::NameChanged));
    viewer->GoBack();
    EXPECT_EQ(nameOf(*page), "Script help");
}

// Back and Forward are pressed on buttons that keep the keys, where a screen reader hears no new name of the page:
// the page reached is told by its title, and nothing where there was none to go to.
TEST_F(OnAWindow, TheHtmlViewerTellsThePageThatBackAndForwardReach)
{
    const auto viewer = window->add<DesktopHTMLViewer>({"help", {0, 0, 400, 200}});
    const auto back = window->add<DesktopButton>({.bounds = {0, 210, 80, 22}, .text = "Back"});
    write("second.htm", "<title>Functions</title><p>Left(text, count)</p>");
    viewer->LoadPage(write("index.htm", "<title>Script help</title><a href='second.htm'>Onwards</a>"));
    click(viewer, {20, 12});
    back->SetFocus();
    // Made after the click and the change of focus, so that only what Back and Forward cause is
    // recorded.
    HeardEvents events;
    viewer->GoBack();
    EXPECT_EQ(events.told(), std::vector<std::string>{"Script help"});
    // The first page has none before it, so this adds nothing. Each call of told() gives only what
    // came since the last one, hence "Functions" alone.
    viewer->GoBack();
    viewer->GoForward();
    EXPECT_EQ(events.told(), std::vector<std::string>{"Functions"});
}

TEST_F(OnAWindow, ThePreviewShowsWhatItCanAndNamesTheRest)
{
    using Kinds = DesktopFilePreview::Kinds;
    const auto paintRed = [](Graphics& g) {
        g.SetDrawingColor(Qt::red);
        g.FillRectangle(0, 0, g.Width(), g.Height());
    };
    Picture photo(900, 900);
    paintRed(photo.Graphics());
    // This stands before the printer dialog is opened, so that the red page is printed to the file
    // whose path is read for letter.pdf below.
    PrintToFile printer;
    paintRed(*PrinterSetup().ShowPrinterDialog());

    const auto preview = window->add<DesktopFilePreview>({"preview", {0, 0, 200, 200}});
    // The content decides as well as the name: broken.pdf has a PDF's first bytes but no document.
    // The text file holds bytes that are not valid UTF-8 and still counts as text. A file that
    // does not exist is Other, while an empty item is Nothing.
    const std::vector<std::pair<FolderItem, Kinds>> cases{
        {write("photo.jpg", photo.ToData()), Kinds::Picture},
        {write("letter.pdf", FolderItem(printer.path()).readAll()), Kinds::PDF},
        {write("broken.pdf", "%PDF-1.4 and no more"), Kinds::Other},
        {write("notes.txt", "Gr\xfc\xdf Gott"), Kinds::Text},
        {FolderItem(folder.filePath("missing")), Kinds::Other},
        {{}, Kinds::Nothing},
    };
    for (const auto& [file, kind] : cases) {
        preview->SetPreviewItem(file);
        const QImage shot = screenshot(preview);
        EXPECT_EQ(preview->kind(), kind) << file.NativePath().toStdString();
        // One preview serves all cases, so broken.pdf, coming right after a red page, also shows
        // that the previous item's drawing is gone.
        EXPECT_EQ(shot.pixelColor(shot.rect().center()) == Qt::red, kind == Kinds::Picture || kind == Kinds::PDF);
    }
}

} // namespace
