/*
 * Works the windows in which the columns of a list are chosen, for the main address list and for
 * linked lists, and the extended search beside them. The fixture stores two linked addresses and
 * selects the first; its helpers then click, drag and type by control name, and shown() reads back
 * what the list displays. A test opens a window, moves fields between the offered and the chosen
 * list, saves or leaves, and compares the window with the list behind it. Replies to message boxes
 * are queued before the click that raises them, and messages() hands over what has come since it
 * was last read.
 */
#include "controls/containers/tab_bar.h"
#include "controls/fields/lists/list_field.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/base/guard.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/input/mouse.h"
#include "support/driver_lists.h"
#include "support/personal_commit.h"
#include "support/program_fixture.h"
#include "support/session_fixture.h"
#include "support/ui/accessibility_events.h"
#include "windows/list_columns/column_windows.h"
#include "windows/list_columns/search_window.h"
#include "windows/main/main_window.h"
#include "windows/records/module_controller.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/linked_data_box.h"

#include <QCoreApplication>
#include <QtWidgets/QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

namespace {

// The extended search has a list of this name too, which is why addField() works there as well;
// its list of chosen fields goes by another name than kChosen.
constexpr char kOffered[] = "imListboxAllFields";
constexpr char kChosen[] = "imListboxSelectedColumns";

class ColumnWindows : public ProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        // Address 101 is the one selected below, and 102 the one linked to it. Their cities
        // differ, so that a linked list shows from which side a City column was read: Chur on the
        // To side, Bern on the From side.
        execute("INSERT INTO im_addresses (id, LastName, City) VALUES (101, 'Meier', 'Bern'), (102, 'Roth', 'Chur')");
        execute("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to, Notes) VALUES (101, 102, 'cousins')");
        imDB::moduleControllers[imModul::address]->FillListboxForID("101");
        addresses()->SetSelectedRowIndex(0);
    }

    static Ref<imListbox> addresses() { return Main::WindowMain->imDataBox1->lists[imModul::address]; }

    // The columns are stored beside the window's events: the window closes and the list shows them once they are.
    static void save()
    {
        click("PushButtonSave");
        WhileThePersonalSettingsAreCommitted::awaitWrites();
        settle();
    }

    static void openMain()
    {
        showMainListColumns();
        settle();
    }

    static void openLinked(imModul module)
    {
        Main::WindowMain->imLinkedDataBox1->imSetActiveModul(module);
        showLinkedListColumns();
        settle();
    }

    static void removeAllColumns()
    {
        find<DesktopListBox>(kChosen)->SelectAll();
        click("imBevelButtonToLeft");
    }

    static void addField(const QString& column)
    {
        // The row is looked up anew at each call, since opening or closing a branch shifts the
        // rows. In a linked list City stands under both address headings, so the branch that is
        // not meant has to be closed beforehand.
        lists::clickCell(kOffered, lists::rowWith(kOffered, column));
        click("imBevelButtonToRight");
    }

    static void dragField(const QString& column)
    {
        const int row = lists::rowWith(kOffered, column);
        lists::clickCell(kOffered, row);
        drags::dragAndDrop(lists::cell(kOffered, row), Spot(kChosen));
    }

    static void toggleBranch(const QString& heading)
    {
        // A double click opens a closed branch and closes an open one, so the caller has to know
        // how it stands. In the linked list of addresses the To branch starts open, the link's own
        // fields and the From branch start closed.
        lists::doubleClickCell(kOffered, lists::rowWith(kOffered, heading));
    }

    static void setCaption(const QString& column, const QString& caption)
    {
        imDB::imTempTables->ExecuteSQL(
            "UPDATE screen_fields SET Caption = ? WHERE Modul = 'address' AND DBFieldName = ?", {caption, column});
    }

    // "Header=cell" for the visible columns of the first row.
    static QStringList shown(const DesktopListBox& list)
    {
        QStringList cells;
        // Without a row there is no cell to read, so the loop does not start and the result is
        // empty. A column of width zero is hidden and left out.
        for (int column = 0; column < list.ColumnCount() && list.RowCount() > 0; ++column)
            if (list.ColumnWidthActual(column) > 0)
                cells << list.HeaderAt(column) + "=" + list.CellTextAt(0, column);
        return cells;
    }
};

TEST_F(ColumnWindows, ChosenColumnsAreShownInTheirOrderAndKept)
{
    std::vector<std::string> headings;
    for (int column = 0; column < addresses()->ColumnCount(); ++column)
        if (addresses()->ColumnWidthActual(column) > 0)
            headings.push_back(addresses()->HeaderAt(column).toStdString());
    openMain();
    EXPECT_EQ(lists::column(kChosen), headings) << "before a choice, the columns of the list are where it starts";
    EXPECT_TRUE(std::ranges::is_sorted(lists::column(kOffered)));
    removeAllColumns();
    save();
    EXPECT_THAT(messages(), ElementsAre("Select at least one column."));

    addField("LastName");
    dragField("City");
    // Last name is dragged in a second time and must not be doubled. The chosen list is then Last
    // name, City; moving row 1 to row 0 makes it City, Last name, the order in which the list has
    // to show them.
    dragField("LastName");
    lists::reorderRow(kChosen, 1, 0);
    save();
    EXPECT_FALSE(exists(kChosen));
    EXPECT_THAT(shown(*addresses()), ElementsAre("City=Bern", "Last name=Meier"));

    // After a restart the columns have to come from what was stored. Emptying the chosen list and
    // leaving by Escape must store nothing, so the next window shows the saved pair again.
    restart();
    openMain();
    removeAllColumns();
    press(Qt::Key_Escape);
    openMain();
    EXPECT_THAT(lists::column(kChosen), ElementsAre("City", "Last name"));
}

// The columns are committed beside the window's events: Save pressed again meanwhile stores them no second time,
// where it held the window for a commit of its own and read the list again twice. The commit is held until the second
// press has been handled: let go before, it can end, and close the window, while the press is still on its way.
TEST_F(ColumnWindows, SavePressedAgainWhileTheColumnsAreCommittedStoresThemOnce)
{
    openMain();
    removeAllColumns();
    addField("City");
    // Held by the queued press as well, since that press can still be waiting in the event queue
    // when this test has given up and its locals are gone.
    const auto pressed = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> pressedDuringTheCommit = false;
    std::atomic<int> stores = 0;
    Database& settings = *imDB::SUPRT->SupportDB;
    settings.BeforeStatement = [&stores, &pressedDuringTheCommit, pressed](const QString& sql) {
        if (sql.startsWith("DELETE FROM listcolumns"))
            ++stores;
        if (sql != "COMMIT" || *pressed)
            return;
        // Queued, so that the main thread handles the press while the committing thread waits
        // below. If the commit ran on the main thread, the wait would block its own press until
        // the time limit, and pressedDuringTheCommit would stay false.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [pressed] {
                // Set on leaving the lambda however click() ends, so a press that fails does not
                // hold the commit for the full five seconds.
                const ScopeExit letTheCommitGoOn([pressed] { *pressed = true; });
                click("PushButtonSave");
            },
            Qt::QueuedConnection);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!*pressed && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pressedDuringTheCommit = bool(*pressed);
    };
    // The hook refers to locals of this test. This guard is declared after them and so is
    // destroyed first, taking the hook away while they still exist.
    const ScopeExit forget([&] { settings.BeforeStatement = nullptr; });
    save();
    settle();
    EXPECT_TRUE(pressedDuringTheCommit);
    EXPECT_EQ(stores, 1);
    EXPECT_FALSE(exists(kChosen));
    EXPECT_THAT(shown(*addresses()), ElementsAre("City=Bern"));
}

// What the arrow buttons moved is told to the desktop's assistive tools, which stay on the button; a field chosen
// already is not told again.
TEST_F(ColumnWindows, AColumnIsChosenAndRemovedByKeyboard)
{
    openMain();
    lists::clickCell(kOffered, lists::rowWith(kOffered, "Country"));
    // Tab goes from the offered list to the arrow button, and Space presses it. Listening begins
    // after the Tab, so that what the move itself sets off is not heard.
    press(Qt::Key_Tab);
    HeardEvents events;
    press(Qt::Key_Space);
    EXPECT_THAT(lists::column(kChosen), Contains("Country"));
    EXPECT_THAT(events.told(), ElementsAre("Added: Country"));
    press(Qt::Key_Space);
    EXPECT_THAT(events.told(), IsEmpty()) << "a field that is a column already";
    // Selected in code and not by a click, which would take the focus into the list: it stays on
    // the first arrow button, and one Tab reaches the other.
    find<DesktopListBox>(kChosen)->SetSelectedRowIndex(lists::rowWith(kChosen, "Country"));
    press(Qt::Key_Tab);
    press(Qt::Key_Space);
    EXPECT_THAT(lists::column(kChosen), Not(Contains("Country")));
    EXPECT_THAT(events.told(), ElementsAre("Removed: Country"));
}

// As on a screen of 1280 x 800 pixels at double size: lower than the window, which scrolls up and down, and with its
// scroll bar narrower than the window's least width. The window shows its width whole, its controls apart.
TEST_F(ColumnWindows, OnASmallScreenTheWindowShowsItsWidthWhole)
{
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    // The window is designed 630 wide. On a much wider screen nothing would have to shrink, and
    // the expectation below of a width under 630 would not hold.
    if (screen.width() > 660)
        GTEST_SKIP() << "for a screen about as wide as the window";
    openMain();
    const auto sheet = DesktopWindow::front();
    EXPECT_GE(sheet->outerBounds().left(), screen.left());
    EXPECT_LE(sheet->outerBounds().right(), screen.right());
    EXPECT_LT(sheet->Width(), 630);
    EXPECT_FALSE(sheet->scrollContentBy({1, 0}));
    EXPECT_TRUE(sheet->scrollContentBy({0, 1})) << "the window is higher than the screen";
    const auto right = [](const char* name) { return find(name)->Left() + find(name)->Width(); };
    const std::pair<const char*, const char*> apart[] = {
        {"imListboxAllFields", "imSplitter1"},  {"imSplitter1", "imListboxSelectedColumns"},
        {"imPbRestoreLists", "imPbSaveList"},   {"imPbSaveList", "imPbDeleteList"},
        {"PushButtonSave", "PushButtonCancel"}, {"imPmSavedLists", "imTfListName"},
    };
    for (const auto& [first, second] : apart) {
        SCOPED_TRACE(std::string(first) + " " + second);
        EXPECT_LE(right(first), find(second)->Left());
    }
    EXPECT_GE(find("imPbDeleteList")->Left() - right("imPbSaveList"), 12);
    for (const char* name : {"imListboxSelectedColumns", "imPbDeleteList", "PushButtonCancel", "imTfListName"}) {
        EXPECT_LE(right(name), sheet->Width()) << name;
    }
    // Widened, Save List has its designed width again.
    sheet->SetBounds({sheet->Left(), sheet->Top(), 630, 574});
    if (sheet->Width() == 630) {
        EXPECT_EQ(find("imPbSaveList")->Width(), 160);
    }
}

// The sheet leaves the main window usable, so its title follows the tab that is active there. The assistive tools
// call the sheet, which has no title bar text of its own, by it.
TEST_F(ColumnWindows, TheTitleNamesTheMainWindowsActiveTabOnEveryActivation)
{
    openMain();
    const auto sheet = DesktopWindow::front();
    const auto title = find<DesktopLabel>("LabelTitle");
    EXPECT_EQ(title->Text(), "SELECT LIST COLUMNS FOR : ADDRESSES");
    EXPECT_EQ(sheet->shell()->accessibleName(), title->Text());

    // A change of tab leaves the sheet in front. The main window is activated in between so that
    // the sheet gets an activation of its own, on which the title is brought up to date.
    Main::WindowMain->imDataBox1->imSetActiveModul(imModul::event);
    activate(*Main::WindowMain->shell());
    activate(*sheet->shell());
    settle();
    EXPECT_EQ(title->Text(), "SELECT LIST COLUMNS FOR : EVENTS");
    EXPECT_EQ(sheet->shell()->accessibleName(), title->Text());
}

TEST_F(ColumnWindows, ADragCarriesAnyCaptionIntact)
{
    // Captions that a drag could garble: an ordinary word, none at all, and one full of percent
    // signs, with the %% that also stands in a text dropped below. The rows are still found by
    // field name, and the field without a caption appears under that name.
    setCaption("City", "TABLE");
    setCaption("FirstName", "");
    setCaption("LastName", "%100%% %25%");
    openLinked(imModul::address);
    removeAllColumns();
    for (const char* column : {"City", "FirstName", "LastName"})
        dragField(column);
    EXPECT_THAT(lists::column(kChosen), ElementsAre("TABLE", "FirstName", "%100%% %25%"));
    EXPECT_THAT(lists::column(kChosen, 1), testing::Each("To"));

    // These texts do not come from the offered list. The two drops together bring one message and
    // no row, so the count stays at three.
    drags::dropText(Spot(kChosen), "plain");
    drags::dropText(Spot(kChosen), "too%%short");
    EXPECT_THAT(messages(), ElementsAre("Not a valid text to drop!"));
    EXPECT_EQ(find<DesktopListBox>(kChosen)->RowCount(), 3);
}

TEST_F(ColumnWindows, ALinkedListTakesAFieldOnceFromEachSideUnderItsOwnCaption)
{
    openLinked(imModul::address);
    removeAllColumns();
    addField("ADDRESSES (To)");
    EXPECT_THAT(lists::column(kChosen), IsEmpty());

    addField("City");
    // The To branch is closed so that the City found further down is the one under From.
    toggleBranch("ADDRESSES (To)");
    toggleBranch("LINK_ADR_ADR");
    addField("Notes");
    toggleBranch("ADDRESSES (From)");
    addField("City");
    // City may come in once from each side. This repeated one from the From side is ignored, so
    // three rows remain; Notes belongs to the link itself and has no side.
    addField("City");
    EXPECT_THAT(lists::column(kChosen, 1), ElementsAre("To", "", "From"));

    // The right click opens the caption in row 2 for editing, and the new one is typed over it.
    // Otherwise two columns of the list would be headed City.
    lists::rightClickCell(kChosen, 2, 0);
    press(Qt::Key_A, Qt::ControlModifier);
    type("Home");
    save();
    EXPECT_THAT(shown(*Main::WindowMain->imLinkedDataBox1->imGetActiveListbox()),
                ElementsAre("City=Chur", "Notes=cousins", "Home=Bern"));

    openLinked(imModul::address);
    EXPECT_THAT(lists::column(kChosen), ElementsAre("City", "Notes", "Home"));
    click("PushButtonCancel");
    openLinked(imModul::event);
    EXPECT_THAT(lists::column(kChosen), testing::Not(Contains("Home")));
}

// A list's columns come from its own tables, so a field stored in a code table is not on offer: all that is, is kept.
TEST_F(ColumnWindows, EveryFieldOnOfferIsKeptAsAColumn)
{
    // Closed branches hide their fields from SelectAll(), so in a linked list they are opened
    // before this runs. No message and a closed window mean that the whole choice was accepted,
    // headings among the selected rows included.
    const auto chooseAll = [this] {
        removeAllColumns();
        find<DesktopListBox>(kOffered)->SelectAll();
        click("imBevelButtonToRight");
        save();
        EXPECT_THAT(messages(), IsEmpty());
        EXPECT_FALSE(exists(kChosen));
    };
    openMain();
    EXPECT_THAT(lists::column(kOffered), Not(Contains("ReferralSource")));
    EXPECT_THAT(lists::column(kOffered), Contains("Occupation"));
    chooseAll();
    openMain();
    EXPECT_EQ(lists::column(kChosen).size(), find<DesktopListBox>(kOffered)->RowCount());
    click("PushButtonCancel");

    openLinked(imModul::address);
    toggleBranch("ADDRESSES (From)");
    toggleBranch("LINK_ADR_ADR");
    EXPECT_THAT(lists::column(kOffered), Not(Contains("ReferralSource")));
    chooseAll();
}

TEST_F(ColumnWindows, NamedListsOutliveTheWindowAndApplyNothingByThemselves)
{
    // Kept to compare later: picking a named list fills the chosen columns in the window, but the
    // list behind it stays as it was, since nothing is saved.
    const QStringList before = shown(*addresses());
    openMain();
    removeAllColumns();
    addField("City");
    type("imTfListName", " Places ");
    click("imPbSaveList");
    EXPECT_EQ(find<DesktopPopupMenu>("imPmSavedLists")->SelectedRowText(), "Places");
    click("PushButtonCancel");

    openMain();
    EXPECT_FALSE(find("imPbDeleteList")->Enabled());
    pick("imPmSavedLists", "Places");
    EXPECT_THAT(lists::column(kChosen), ElementsAre("City"));
    EXPECT_EQ(shown(*addresses()), before);

    answer("OK");
    click("imPbDeleteList");
    EXPECT_THAT(messages(), ElementsAre("Delete List Places?"));
    EXPECT_EQ(find<DesktopPopupMenu>("imPmSavedLists")->RowCount(), 0);
    EXPECT_THAT(lists::column(kChosen), ElementsAre("City"));
}

TEST_F(ColumnWindows, ANamedListIsKeptOnceUnderTheNameAsLastTyped)
{
    openMain();
    const auto saved = find<DesktopPopupMenu>("imPmSavedLists");
    type("imTfListName", "   ");
    click("imPbSaveList");
    EXPECT_THAT(messages(), ElementsAre("Enter a list name."));
    EXPECT_EQ(saved->RowCount(), 0);

    type("imTfListName", "Places");
    click("imPbSaveList");
    // Places and PLACES count as the same name. Cancel keeps the entry with its old spelling; OK
    // overwrites it, so the menu still has one row, now spelled the new way.
    type("imTfListName", "PLACES");
    answer("Cancel");
    click("imPbSaveList");
    EXPECT_THAT(messages(), ElementsAre("Replace list PLACES?"));
    EXPECT_EQ(saved->SelectedRowText(), "Places");

    answer("OK");
    click("imPbSaveList");
    EXPECT_THAT(messages(), ElementsAre("Replace list PLACES?"));
    ASSERT_EQ(saved->RowCount(), 1);
    EXPECT_EQ(saved->SelectedRowText(), "PLACES");
    EXPECT_TRUE(find("imPbDeleteList")->Enabled());

    // Without defaults of the administrator's, restoring leaves no list, and the chosen columns as they are.
    const auto chosen = lists::column(kChosen);
    answer("OK");
    click("imPbRestoreLists");
    EXPECT_THAT(messages(), ElementsAre(testing::StartsWith("Discard local list templates")));
    EXPECT_EQ(saved->RowCount(), 0);
    EXPECT_TRUE(find<DesktopTextField>("imTfListName")->Text().isEmpty());
    EXPECT_FALSE(find("imPbDeleteList")->Enabled());
    EXPECT_EQ(lists::column(kChosen), chosen);
}

TEST_F(ColumnWindows, AFieldCatalogueThatCannotBeReadIsLoggedUnderItsOwnWindow)
{
    // Renaming the table makes the query for the fields fail with a real SQLite error while its
    // rows stay untouched. The last statement gives the table its name back.
    imDB::imTempTables->ExecuteSQL("ALTER TABLE screen_fields RENAME TO screen_fields_away");
    // The window still opens, with nothing on offer.
    const struct {
        QString windowClass;
        QString windowName;
        std::function<void()> open;
    } cases[] = {
        {"WindowMainListColumnsClass", "WindowMainColumns", [] { openMain(); }},
        {"WindowLinkedListColumnsClass", "WindowLinkedColumns", [] { openLinked(imModul::event); }},
        {"WindowSearchClass", "WindowSearch", [] { showExtendedSearch(), settle(); }},
    };
    // The expected text holds the class name of the window just opened, so an entry left by an
    // earlier pass cannot satisfy a later one.
    for (const auto& [windowClass, windowName, open] : cases) {
        open();
        EXPECT_THAT(support::SessionQueries::sessionLog().toStdString(),
                    testing::HasSubstr(("[" + windowClass +
                                        ".imGetListFields] ErrorMessage: no such table: "
                                        "screen_fields : SQL = SELECT ")
                                           .toStdString()));
        EXPECT_EQ(DesktopWindow::front()->Name(), windowName);
    }
    imDB::imTempTables->ExecuteSQL("ALTER TABLE screen_fields_away RENAME TO screen_fields");
}

TEST_F(ColumnWindows, TheExtendedSearchKeepsItsCriteriaUntilTheModuleChanges)
{
    showExtendedSearch();
    settle();
    const auto tabs = DesktopWindow::front()->ControlByName("imTabBar1").cast<imTabBar>();
    click(tabs, tabs->tabBounds(1).center());
    addField("City");
    showExtendedSearch();
    EXPECT_THAT(lists::column("imListboxSelected"), ElementsAre("City"));

    Main::WindowMain->imDataBox1->imSetActiveModul(imModul::event);
    showExtendedSearch();
    settle();
    // While the module is the same, asking for the search again shows the City chosen before. With
    // another module a new window opens: tabs still refers to the old tab bar, and its being
    // closed shows that the first window is gone.
    EXPECT_TRUE(tabs->isClosed());
    EXPECT_EQ(DesktopWindow::front()->Title(), "Extended Search : EVENT");
}

} // namespace
