// The contextual menus, widths and sorting of the data box's and the linked-data box's lists.
#include "controls/fields/text_fields.h"
#include "core/app/app.h"
#include "main_window_fixture.h"
#include "platform/system/desktop.h"
#include "platform/ui/controls/text/search_field.h"
#include "support/personal_commit.h"
#include "windows/link/link_window.h"
#include "windows/login/session/session_start.h"

#include <functional>
#include <string>

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Meier is selected, with two linked events.
class ListMenus : public MainWindowTest {
protected:
    // Takes down each URL that the program would have the desktop open and reports it as handled,
    // so that tests can compare what was asked for.
    ListMenus()
    {
        desktop::interceptOpening([this](const QString& url) {
            opened << url;
            return true;
        });
    }
    // The hook refers to this object, so it is removed here, before the member it writes to is
    // destroyed.
    ~ListMenus() override { desktop::interceptOpening({}); }

    void SetUp() override
    {
        MainWindowTest::SetUp();
        execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1), (1, 2)");
        // Searching after the insert lets the linked list load with both links. If the two rows
        // are missing, the fatal check keeps the test's body from running.
        search("Meier");
        ASSERT_EQ(linkedList()->RowCount(), 2);
    }

    void chooseOn(const Ref<imListbox>& target, const QString& item)
    {
        answerMenu(item);
        lists::rightClickCell(target, 0);
    }

    // Finds the title's column by its content, so no test depends on the order of columns. A row
    // showing exactly "Yoga" must be listed, so it is called before a filter can hide that row.
    static int titleColumn()
    {
        int column = 0;
        while (linkedList()->CellTextAt(lists::rowWith(linkedList(), "Yoga"), column) != "Yoga")
            ++column;
        return column;
    }

    QStringList opened;
};

TEST_F(ListMenus, EachListIsExportedAsTextAndAsWorkbook)
{
    // The prefix serves twice, as the start of the menu items' names and as the file's name, so
    // the two lists write to separate files.
    const std::tuple<Ref<imListbox>, QString, QString> exports[] = {
        {list(), "ListboxDataBox", "Meier"},
        {linkedList(), "ListboxLinkedDataBox", "Yoga"},
    };
    for (const auto& [target, prefix, cell] : exports) {
        const FolderItem text(support::inHome(prefix + ".txt"));
        answerFile(text.NativePath());
        chooseOn(target, prefix + "TabDelimitedExport");
        EXPECT_TRUE(text.readText().contains(cell));

        const FolderItem workbook(support::inHome(prefix + ".xls"));
        answerFile(workbook.NativePath());
        chooseOn(target, prefix + "ExcelExport");
        // The text file is searched for a known cell, while the workbook is merely required to
        // have content.
        EXPECT_GT(workbook.Length(), 0);
    }
}

TEST_F(ListMenus, AHeadersMenuLeadsToTheColumnsOfItsList)
{
    const std::pair<Ref<imListbox>, QString> headers[] = {{list(), "WindowMainColumns"},
                                                          {linkedList(), "WindowLinkedColumns"}};
    for (const auto& [target, windowName] : headers) {
        answerMenu("Select List Columns");
        // Five pixels from the top lies in the heading, not in a row, and so brings up the
        // heading's menu.
        rightClick(target, {30, 5});
        ASSERT_EQ(DesktopWindow::front()->Name(), windowName);
        // Closed and settled before the next pass, as the window in front would otherwise still be
        // this one.
        DesktopWindow::front()->Close();
        settle();
    }
}

// Each menu that a click of the right button or the menu key opens reads by the name of what it is for, where a
// screen reader called it a pop-up menu and no more.
TEST_F(ListMenus, EachContextMenuIsNamedAfterWhatItIsFor)
{
    lists::clickCell(linkedList(), lists::rowWith(linkedList(), "Yoga"));
    // Puts a row into the link box, which the contextual click on its first row needs further
    // down.
    chooseOn(linkedList(), "Copy To Linkbox");
    const std::pair<std::function<void()>, std::string> menus[] = {
        {[] { lists::rightClickCell(list(), 0); }, "ADDRESSES"},
        {[] {
             rightClick(list(), {30, 5});
         },
         "ADDRESSES"},
        {[] { lists::rightClickCell(linkedList(), 0); }, "LINKED EVENTS"},
        {[] { lists::rightClickCell(linkBox(), 0); }, "LINKBOX"},
        {[] {
             linkBox()->SetFocus();
             press(Qt::Key_Menu);
         },
         "LINKBOX"},
        {[] {
             // Opening a record comes last, because the cases before it click on rows of the data
             // box's list.
             open("Meier");
             const auto field = window().imTF("imTF_adr_FirstName");
             rightClick(field, {4, field->Height() / 2});
         },
         "First name"},
    };
    for (const auto& [openMenu, name] : menus) {
        answerMenu("");
        openMenu();
        // Makes sure that a menu with entries did open before its name is compared.
        EXPECT_FALSE(lastMenu().empty()) << name;
        EXPECT_EQ(lastMenuName(), name);
    }
}

TEST_F(ListMenus, ALinkedRowIsCollectedShownOrOpened)
{
    lists::clickCell(linkedList(), lists::rowWith(linkedList(), "Yoga"));
    chooseOn(linkedList(), "Copy To Linkbox");
    EXPECT_THAT(lists::column(linkBox(), imLinkBox::kTextColumn), ElementsAre("Yoga"));

    // Changes what a double click on a linked row does: it now opens the link window on the
    // event's registrations.
    chooseOn(linkedList(), "Show Registration On DoubleClick");
    lists::doubleClickCell(linkedList(), lists::rowWith(linkedList(), "Yoga"));
    ASSERT_TRUE(Main::WindowLink->Visible());
    EXPECT_EQ(Main::WindowLink->imLinkTo, imModul::event);
    // The link window is hidden again before the main window is clicked.
    Main::WindowLink->imLinkHide();
    settle();

    lists::clickCell(linkedList(), lists::rowWith(linkedList(), "Yoga"));
    chooseOn(linkedList(), "Show Record Details");
    EXPECT_EQ(dataBox().imGetActiveModul(), imModul::event);
    // Yoga is event 2. The details are shown in the data box although the double click is still
    // set to open registrations.
    EXPECT_EQ(dataBox().imGetCurrentID(), 2);
}

TEST_F(ListMenus, LinkedAddressesAreMailed)
{
    // The address is made from the last name, so the link that is opened tells whose record was
    // mailed.
    execute("UPDATE im_addresses SET EmailAddress = LastName || '@example.org'");
    clickTab(dataBox(), imModul::event);
    search("Yoga");
    lists::clickCell(linkedList(), 0);
    chooseOn(linkedList(), "Send Email");
    EXPECT_THAT(opened, ElementsAre("mailto:?bcc=Meier@example.org"));
}

TEST_F(ListMenus, TheMenuOfAnOpenAddressMailsItUnderItsOwnName)
{
    execute("UPDATE im_addresses SET EmailAddress = LastName || '@example.org'");
    open("Meier");
    // The open record's menu takes the item as "SendEmail", while the linked list's takes it as
    // "Send Email".
    answerMenu("SendEmail");
    rightClick(window().imDataBox1, {window().imDataBox1->Width() - 4, window().imDataBox1->Height() / 2});
    EXPECT_THAT(lastMenu(), testing::Contains("Add address to Linkbox"));
    EXPECT_THAT(opened, ElementsAre("mailto:?bcc=Meier@example.org"));
}

TEST_F(ListMenus, TheLinkedListSortsAmountsByValueAndTextsWithoutRegardToAccents)
{
    // Compared byte by byte, "Ö" would come after "Y". Listing it before Yoga shows that it is
    // sorted as an "O".
    execute("UPDATE im_events SET Title = 'Ölmalerei' WHERE id = 1");
    // Sorted as text, "100.00" would come before "20.00"; by value, 20 comes first.
    execute("UPDATE im_link_adr_evt SET AmountPaid = CASE id_evt WHEN 1 THEN 100 ELSE 20 END");
    // Loads the linked list again, as the title and amounts were changed in the database alone.
    search("Meier");
    lists::clickHeader(linkedList(), titleColumn());
    EXPECT_THAT(lists::column(linkedList(), titleColumn()), ElementsAre("Ölmalerei", "Yoga"));
    const int paid = linkedList()->ColumnCount() - 1;
    lists::clickHeader(linkedList(), paid);
    EXPECT_THAT(lists::column(linkedList(), paid), ElementsAre("20.00", "100.00"));
}

TEST_F(ListMenus, TheLinkedListIsFilteredAndKeepsItsSortAndWidthsOverARestart)
{
    const int column = titleColumn();
    lists::clickHeader(linkedList(), column);
    // The first click sorts upwards and the second downwards, which puts Yoga before Pottery and
    // differs from the order a fresh sort would give.
    lists::clickHeader(linkedList(), column);
    lists::dragDivider(linkedList(), column, 40);
    // Read after the drag, so the restart is compared with the width actually reached and not with
    // one computed from the 40 pixels.
    const int width = linkedList()->ColumnWidthActual(column);
    restart();
    search("Meier");
    EXPECT_THAT(lists::column(linkedList(), column), ElementsAre("Yoga", "Pottery"));
    EXPECT_EQ(linkedList()->ColumnWidthActual(column), width);

    // The line break submits the filter, and "pot" finds "Pottery" whatever its case.
    type(window().imLinkedDataBox1->SearchControl1, "pot\n");
    EXPECT_THAT(lists::column(linkedList(), column), ElementsAre("Pottery"));
}

// The clicks that store a personal setting in passing have the file written beside the window's events, as its
// commit waits for the disk, seconds on a busy machine; a second drag meanwhile is stored after the first.
TEST_F(ListMenus, ClicksThatStoreASettingInPassingLeaveTheWindowAnswering)
{
    // What the file holds for the list, and what the list shows.
    const auto widths = [](const char* table, const Ref<imListbox>& target) {
        return [table, target] {
            return WhileThePersonalSettingsAreCommitted::personal()
                .SelectValue("SELECT group_concat(ColumnWidths) FROM list_columnwidths WHERE LinkTable = ? AND "
                             "ListBoxName = ?",
                             {table, target->Name()})
                .StringValue()
                .toStdString();
        };
    };
    const auto shownWidths = [](const Ref<imListbox>& target) {
        return [target] { return target->ColumnWidths().toStdString(); };
    };
    const auto setting = [](const char* key) {
        return [key] { return WhileThePersonalSettingsAreCommitted::stored(key); };
    };
    // An empty meanwhile stands for a case without a second action; the others drag again while
    // the first commit is under way.
    struct Case {
        const char* what;
        std::function<void()> click;
        std::function<void()> meanwhile;
        std::function<std::string()> stored;
        std::function<std::string()> expected;
    };
    const Case cases[] = {
        {"a column's width", [] { lists::dragDivider(list(), 0, 30); }, [] { lists::dragDivider(list(), 0, 20); },
         widths("addresses", list()), shownWidths(list())},
        {"a linked list's column width", [] { lists::dragDivider(linkedList(), 0, 30); },
         [] { lists::dragDivider(linkedList(), 0, 20); }, widths("link_adr_evt", linkedList()),
         shownWidths(linkedList())},
        {"the folders' child records",
         [this] {
             answerMenu("MenuShowChildren");
             rightClick(folders());
         },
         {},
         setting("DoShowKeywordChildren"),
         [] { return std::string("FALSE"); }},
        {"the registration on a double click",
         [this] {
             lists::clickCell(linkedList(), 0);
             chooseOn(linkedList(), "Show Registration On DoubleClick");
         },
         {},
         setting("ShowRegistration_OnDoubleClick"),
         [] { return std::string("TRUE"); }},
        {"an arrangement",
         [] { choose("MainViewSettingsSave1"); },
         {},
         setting("AspectSettings1"),
         [] { return imDB::SUPRT->AspectSettings1.toStdString(); }},
        {"the search's match mode",
         [this] {
             // The match mode is chosen from the menu at the left end of the search field, and the
             // search that follows uses it.
             answerMenu("Begins with");
             click("searchfield", {12, 12});
             search("Mei");
         },
         {},
         setting("SearchScope"),
         [] { return std::string("BeginsWith"); }},
    };
    for (const Case& each : cases) {
        // A second drag during the commit needs a commit of its own, so those cases expect two and
        // the rest one.
        const int commitsAsked = each.meanwhile ? 2 : 1;
        // Must exist before the click, as it observes the commit that the click causes. A new one
        // in each pass starts the counts afresh.
        const WhileThePersonalSettingsAreCommitted commit([&each] {
            if (each.meanwhile)
                each.meanwhile();
        });
        each.click();
        // Counts and stored values are final only when the writes are done, so nothing is compared
        // before this.
        commit.awaitWrites();
        EXPECT_TRUE(commit.answeredInTime) << each.what << ": the window's thread waited for the commit";
        EXPECT_EQ(commit.commits, commitsAsked) << each.what;
        EXPECT_EQ(commit.commitsOnTheWindowsThread, 0) << each.what;
        // Guards the comparison below, which two empty texts would also pass.
        EXPECT_FALSE(each.expected().empty()) << each.what;
        EXPECT_EQ(each.stored(), each.expected()) << each.what;
    }
    EXPECT_THAT(messages(), IsEmpty());
}

// The windows take their input meanwhile: a session ended during the commit, as by opening another database, leaves
// the widths stored and no failure.
TEST_F(ListMenus, AColumnWidthCommittedAsTheSessionEndsIsStored)
{
    // Ends the session from within the commit, the moment at which the width is on its way to the
    // file but not yet stored.
    const WhileThePersonalSettingsAreCommitted commit([] { login::abandonSession(); });
    lists::dragDivider(list(), 0, 30);
    commit.awaitWrites();
    ASSERT_TRUE(commit.answeredInTime);
    // Confirms that the session did end, without which the stored width would say nothing about
    // this case.
    EXPECT_FALSE(App().imSessionReady);
    EXPECT_EQ(commit.commits, 1);
    // Exactly one row: the width was neither lost with the session nor stored twice.
    EXPECT_EQ(WhileThePersonalSettingsAreCommitted::personal()
                  .SelectValue("SELECT count(*) FROM list_columnwidths WHERE LinkTable = 'addresses'")
                  .IntegerValue(),
              1);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(unhandledExceptions(), IsEmpty());
}

} // namespace
