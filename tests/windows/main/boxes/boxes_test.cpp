// The boxes in the running program.
#include "controls/chrome/box_bar.h"
#include "controls/containers/tab_bar.h"
#include "controls/fields/date_field.h"
#include "controls/fields/lists/list_field.h"
#include "controls/fields/text_fields.h"
#include "controls/helpers/record_scroller.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "model/folders/folder_tree.h"
#include "model/links/drag_payload.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/controls/text/search_field.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/input/mouse.h"
#include "support/driver_lists.h"
#include "support/program_fixture.h"
#include "support/stepped_feed_clock.h"
#include "windows/folders/folder_view.h"
#include "windows/layout_editor/inspector/settings_listbox.h"
#include "windows/links/link.h"
#include "windows/links/link_box/collected_rows.h"
#include "windows/lists/linked_list_sort.h"
#include "windows/main/main_window.h"
#include "windows/main/menus/pop_ups.h"
#include "windows/records/edit_mode.h"
#include "windows/records/module_controller.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/boxes/tree_box.h"
#include "windows/shell/commands/actions.h"
#include "windows/state/control_enabling.h"

#include <QCoreApplication>

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

namespace {

constexpr imModul kAddress = imModul::address;

// Three addresses, listed in the order of their ids.
class Boxes : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        for (const char* name : {"Adler", "Brandt", "Conrad"})
            execute("INSERT INTO im_addresses (LastName, Linkbox) VALUES (?, ?)", {name, name});
        data().SetimIsListView(true);
        data().imSetActiveModul(kAddress);
        imDB::moduleControllers[kAddress]->FillListboxForID("1,2,3");
        settle();
    }

    static imDataBox& data() { return *Main::WindowMain->imDataBox1; }
    static imLinkedDataBox& linked() { return *Main::WindowMain->imLinkedDataBox1; }
    static imTreeBox& folders() { return *Main::WindowMain->imTreeViewBox1; }
    static imLinkBox& linkBox() { return *Main::WindowMain->imLinkBox1; }
    static Ref<imListbox> addresses() { return data().lists[kAddress]; }
    static QString shownName() { return Main::WindowMain->imTF("imTF_adr_LastName")->Text(); }

    // With the bar's arrows, which lie at the end of the room for its tabs while they scroll.
    static void scrollToTab(const ModuleTabBox& box, int index)
    {
        const imTabBar& bar = *box.imTabBar1;
        const int room = bar.imTabsRoom < 0 ? bar.Width() : std::min(bar.imTabsRoom, bar.Width());
        for (int tries = 0; tries < 10 && bar.tabBounds(index).left() < 0; ++tries)
            click(box.imTabBar1, {room - 24, 10});
        for (int tries = 0; tries < 10 && bar.tabBounds(index).right() >= room - 32; ++tries)
            click(box.imTabBar1, {room - 8, 10});
    }

    static void clickTab(const ModuleTabBox& box, int index)
    {
        scrollToTab(box, index);
        click(box.imTabBar1, box.imTabBar1->tabBounds(index).center());
    }

    static void forbid(imModul module)
    {
        imUI::imIsEnabled[module] = false;
        data().fillTabs();
        linked().fillTabs();
    }

    // "Clubs" with "Choir" inside, which holds the second address.
    static qint64 makeFolders()
    {
        imFolderView& view = *imDB::folderViews[kAddress];
        const qint64 choir = view.KeywordInsertNew(view.KeywordInsertNew(imFolderView::kTopLevel, "Clubs"), "Choir");
        execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (2, ?)", {choir});
        view.Load_Tree();
        return choir;
    }
};

TEST_F(Boxes, TellTabsFromModulesAndIgnoreAModuleWithoutATab)
{
    forbid(imModul::event);
    clickTab(data(), 2);
    clickTab(linked(), 2);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(data().imGetActiveTableName(), "items");
        EXPECT_TRUE(data().lists[imModul::item]->isShown());
        EXPECT_EQ(linked().imGetActiveModulAlias(), "itm");
        EXPECT_TRUE(linked().lists[imModul::item]->isShown());
        data().imSetActiveModul(imModul::event);
        linked().imSetActiveModul(imModul::event);
    }
}

TEST_F(Boxes, TakeAControlClickOnATabOrAHeaderForTheirMenu)
{
    int menus = 0;
    const auto counted = data().TabClickedContextual.connect([&menus](int, int) { ++menus; });
    answerMenu("");
    click(data().imTabBar1, data().imTabBar1->tabBounds(1).center(), Qt::ControlModifier);
    data().TabClickedContextual.disconnect(counted);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(data().imGetActiveModul(), kAddress);
    EXPECT_TRUE(addresses()->isShown());

    int headerMenus = 0;
    const auto header = data().imListBoxHeaderContextualClick.connect([&](int, int, imModul) { ++headerMenus; });
    answerMenu("");
    click(addresses(), {20, addresses()->HeaderHeight() / 2}, Qt::ControlModifier);
    data().imListBoxHeaderContextualClick.disconnect(header);
    EXPECT_EQ(headerMenus, 1);
}

// Tab through the main window shows the eye which control has the keys: the folder trees, the list, the link box and
// the linked list, with a row selected or with none, full or empty, each change by more than a faint shade over at
// least a line of their width when they take the keys, and look as before when they give them up.
TEST_F(Boxes, EachListAndTreeShowsThatItHasTheKeys)
{
    makeFolders();
    execute("INSERT INTO im_events (Title, Linkbox) VALUES ('Choir rehearsal', 'Choir rehearsal')");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 1)");
    imDB::moduleControllers[kAddress]->FillListboxForID("1,2,3");
    lists::clickCell(addresses(), 0);
    linked().imSetActiveModul(imModul::event);
    settle();
    const auto search = linked().SearchControl1;
    ASSERT_TRUE(search);
    // The pixels whose colour changes by a step that the eye sees at once.
    const auto changed = [](const QImage& before, const QImage& after) {
        int count = 0;
        for (int y = 0; y < std::min(before.height(), after.height()); ++y)
            for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
                const QColor one = before.pixelColor(x, y);
                const QColor other = after.pixelColor(x, y);
                count += std::max({std::abs(one.red() - other.red()), std::abs(one.green() - other.green()),
                                   std::abs(one.blue() - other.blue())}) >= 60;
            }
        return count;
    };
    const struct {
        const char* what;
        Ref<DesktopControl> control;
    } cases[] = {
        {"the folder tree, no folder chosen", folders().imGetActiveTreeView()},
        {"the list, a record selected", addresses()},
        {"the linked list, no row selected", linked().lists[imModul::event]},
        {"the link box, empty", linkBox().ListboxLinkBox},
        {"the linked folders", Main::WindowMain->folderTree(2)->imGetActiveTreeView()},
    };
    for (const auto& test : cases) {
        ASSERT_TRUE(test.control) << test.what;
        search->SetFocus();
        settle();
        const QImage without = screenshot(test.control);
        test.control->SetFocus();
        settle();
        ASSERT_TRUE(test.control->HasFocus()) << test.what;
        const QImage with = screenshot(test.control);
        EXPECT_GE(changed(without, with), int(test.control->Width() * with.devicePixelRatio())) << test.what;
        search->SetFocus();
        settle();
        EXPECT_EQ(changed(without, screenshot(test.control)), 0) << test.what;
    }
}

TEST_F(Boxes, ShowTheFocusRingAndTheRecordBrowserOnlyForARecord)
{
    lists::doubleClickCell(addresses(), 1);
    EXPECT_TRUE(data().AllowFocusRing());
    EXPECT_TRUE(data().imRecordBrowser->Visible());

    // A module without a tab changes no page, yet the browser follows the view.
    forbid(imModul::event);
    data().SetimIsListView(true);
    EXPECT_FALSE(data().AllowFocusRing());
    data().imSetActiveModul(imModul::event);
    EXPECT_EQ(data().imGetActiveModul(), kAddress);
    EXPECT_FALSE(data().imRecordBrowser->Visible());
}

TEST_F(Boxes, ClearOnlyTheLinkedListsOfTheModulesOnOffer)
{
    App().vMODUL_ITEM = false;
    for (const imModul module : {kAddress, imModul::event, imModul::item})
        linked().lists[module]->AddRow("linked");
    linked().imClearListboxes();
    EXPECT_EQ(linked().lists[kAddress]->RowCount(), 0);
    EXPECT_EQ(linked().lists[imModul::event]->RowCount(), 0);
    EXPECT_EQ(linked().lists[imModul::item]->RowCount(), 1);
    App().vMODUL_ITEM = true;
}

// The data box is that narrow in layout mode at double size, between the toolbox and the property list; in detail
// view beside the folders on a small screen at double size, its record browser stands at the end of its tab bar.
TEST_F(Boxes, KeepTheLastTabInReachWhenNarrow)
{
    for (ModuleTabBox* box : std::initializer_list<ModuleTabBox*>{&linked(), &data()}) {
        box->SetWidth(box == &data() ? 300 : 800);
        const int last = int(box->imTabBar1->imTabs.size()) - 1;
        clickTab(*box, last);
        EXPECT_EQ(box->imGetActiveModul(), imModul::location) << box->Name().toStdString();
        clickTab(*box, 0);
    }

    const auto lastTab = [] { return data().imTabBar1->tabBounds(int(data().imTabBar1->imTabs.size()) - 1); };
    data().SetWidth(573);
    lists::doubleClickCell(addresses(), 1);
    ASSERT_TRUE(data().imRecordBrowser->Visible());
    const int browserWidth = data().imRecordBrowser->Width();
    scrollToTab(data(), int(data().imTabBar1->imTabs.size()) - 1);
    EXPECT_LT(lastTab().right(), data().imRecordBrowser->Left());
    // Back in the list, the tabs take the room again.
    press(Qt::Key_Escape);
    ASSERT_FALSE(data().imRecordBrowser->Visible());
    EXPECT_GT(lastTab().right(), data().imRecordBrowser->Left());
    // A wider box leaves the browser its width.
    data().SetWidth(700);
    lists::doubleClickCell(addresses(), 1);
    EXPECT_EQ(data().imRecordBrowser->Width(), browserWidth);
}

// Beside both tag panes on a screen of 800 x 500 points, the record browser leaves the four tabs a few points each:
// they showed "A… E… IN… FI…". They keep their captions whole and scroll, and each is still in reach.
TEST_F(Boxes, KeepTheTabsCaptionsWholeBesideTheRecordBrowser)
{
    forbid(imModul::item);
    forbid(imModul::location);
    data().SetWidth(276);
    lists::doubleClickCell(addresses(), 1);
    ASSERT_TRUE(data().imRecordBrowser->Visible());
    const imTabBar& bar = *data().imTabBar1;
    ASSERT_EQ(bar.imTabs.size(), 4);
    // The browser gives up some width, so that the active tab stays whole beside it, with the arrows.
    EXPECT_EQ(bar.tabBounds(0).left(), 0);
    EXPECT_LT(bar.tabBounds(0).right() + imTabBar::kArrowsWidth, data().imRecordBrowser->Left());
    EXPECT_EQ(data().imRecordBrowser->Left() + data().imRecordBrowser->Width(), data().Width());

    const auto picture = makeRef<Picture>(10, 10);
    Graphics& g = picture->Graphics();
    g.SetFontName("System");
    g.SetFontSize(bar.imTabBarCaptionTextSize);
    for (int index = 0; index < bar.imTabs.size(); ++index) {
        const QRect tab = bar.tabBounds(index);
        EXPECT_EQ(bar.captionShown(index, g), bar.imTabs[index]);
        EXPECT_LE(g.TextWidth(bar.imTabs[index]), tab.width()) << bar.imTabs[index].toStdString();
    }
    EXPECT_TRUE(bar.scrollsTabs());

    // The arrows bring the last tab beside the browser, and the first back.
    const int finances = data().tabOf(imModul::finance).value();
    scrollToTab(data(), finances);
    EXPECT_GE(bar.tabBounds(finances).left(), 0);
    EXPECT_LT(bar.tabBounds(finances).right(), data().imRecordBrowser->Left());
    EXPECT_LT(bar.tabBounds(0).left(), 0);
    scrollToTab(data(), 0);
    EXPECT_EQ(bar.tabBounds(0).left(), 0);
    clickTab(data(), finances);
    EXPECT_EQ(data().imGetActiveModul(), imModul::finance);
}

TEST_F(Boxes, OpenTheRowThatIsDoubleClickedAndNothingElse)
{
    doubleClick(addresses(), {50, addresses()->Height() - 40});
    EXPECT_TRUE(data().imIsListView());
    EXPECT_EQ(data().imGetCurrentID(), -1);

    lists::doubleClickCell(addresses(), 1);
    EXPECT_FALSE(data().imIsListView());
    EXPECT_EQ(data().imGetCurrentID(), 2);
    EXPECT_EQ(data().imGetCurrentLinkText(), "Brandt");
}

TEST_F(Boxes, StepThroughTheRecordsWithoutWrapping)
{
    lists::doubleClickCell(addresses(), 1);
    const std::pair<Qt::Key, const char*> steps[] = {
        {Qt::Key_Down, "Conrad"}, {Qt::Key_Right, "Conrad"}, {Qt::Key_Left, "Brandt"},
        {Qt::Key_Up, "Adler"},    {Qt::Key_Up, "Adler"},
    };
    for (const auto& [key, name] : steps) {
        press(key);
        EXPECT_EQ(shownName(), name);
    }

    click(data().imRecordBrowser, {data().imRecordBrowser->Width() - 5, 10});
    EXPECT_EQ(shownName(), "Conrad");
    EXPECT_EQ(data().imGetCurrentID(), 3);
    EXPECT_EQ(data().imRecordBrowser->displayText(), "3/3");

    press(Qt::Key_Escape);
    EXPECT_TRUE(addresses()->isShown());
}

TEST_F(Boxes, NeitherClearNorLeaveARecordThatIsBeingEdited)
{
    lists::doubleClickCell(addresses(), 0);
    const QImage undimmed = screenshot(refTo(&linkBox()));
    imUI::imSwitchDataBoxToEditmode(kAddress);
    data().imClearAllFields();
    data().imRecordScrollerClicked(imDataBox::Step::last);
    EXPECT_EQ(shownName(), "Adler");
    EXPECT_EQ(data().imGetCurrentID(), 1);
    for (const Box* box : std::initializer_list<const Box*>{&linkBox(), &linked(), &folders()})
        EXPECT_FALSE(box->Enabled()) << box->Name().toStdString();
    EXPECT_FALSE(linkBox().ListboxLinkBox->isUsable());
    EXPECT_LT(screenshot(refTo(&linkBox())).pixelColor(50, 60).value(), undimmed.pixelColor(50, 60).value() - 50);

    // The veil follows a box that is resized under it, and goes with the edit.
    const int formerHeight = linkBox().Height();
    linkBox().SetHeight(formerHeight + 20);
    settle();
    EXPECT_LT(screenshot(refTo(&linkBox())).pixelColor(50, formerHeight + 10).value(),
              undimmed.pixelColor(50, 60).value() - 50);
    imMenuToolbarActions::imEditCancel();
    settle();
    EXPECT_TRUE(linkBox().ListboxLinkBox->isUsable());
    EXPECT_TRUE(folders().trees[kAddress]->isUsable());
    EXPECT_EQ(screenshot(refTo(&linkBox())).pixelColor(50, 60), undimmed.pixelColor(50, 60));
}

TEST_F(Boxes, ClearOneScreenOrEverything)
{
    lists::doubleClickCell(addresses(), 0);
    data().imClearFields(imModul::event);
    EXPECT_EQ(shownName(), "Adler");

    data().imClearFields(kAddress);
    EXPECT_EQ(shownName(), "");
    EXPECT_FALSE(Main::WindowMain->imTF("imTF_adr_LastName")->Enabled());
    EXPECT_EQ(data().imGetCurrentID(), -1);
    EXPECT_TRUE(data().imHasRecords());

    data().imClearAllFields();
    EXPECT_FALSE(data().imHasRecords());
}

// A date that may be empty is cleared to no date either way; behind its box it keeps today's day where its screen is
// cleared alone, ready to be ticked, and the day it had where every screen is.
TEST_F(Boxes, AnEmptiedDateKeepsItsDayOnlyWhereEveryScreenIsCleared)
{
    execute("UPDATE im_addresses SET Birthday = '1980-05-06' WHERE id = 1");
    const auto birthday = Main::WindowMain->imDC("imDC_adr_Birthday");
    ASSERT_TRUE(birthday && birthday->EmptyDates());
    const auto day = [&] { return QDate(birthday->Year(), birthday->Month(), birthday->Day()); };
    const QDate born(1980, 5, 6);
    struct Case {
        const char* name;
        std::function<void()> clear;
        QDate kept;
    };
    const Case cases[] = {
        {"one screen", [] { data().imClearFields(kAddress); }, QDate::currentDate()},
        {"every screen", [] { data().imClearAllFields(); }, born},
        {"every screen, the lists kept", [] { data().imClearAllScreens(); }, born},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        imDB::moduleControllers[kAddress]->FillListboxForID("1,2,3");
        settle();
        lists::doubleClickCell(addresses(), 0);
        ASSERT_EQ(birthday->DateValue().date(), born);
        test.clear();
        EXPECT_FALSE(birthday->DateValue().isValid());
        EXPECT_FALSE(birthday->Checked());
        EXPECT_FALSE(birthday->Enabled());
        EXPECT_EQ(day(), test.kept);
        EXPECT_EQ(shownName(), "");
        press(Qt::Key_Escape); // back to the list
    }
}

TEST_F(Boxes, DragTheOpenRecordIntoTheLinkBox)
{
    lists::doubleClickCell(addresses(), 1);
    EXPECT_TRUE(drags::dragAndDrop({refTo(&data()), {3, 23}}, Spot(linkBox().ListboxLinkBox), {},
                                   [] { EXPECT_EQ(Cursors::pushed(), MouseCursor::DragCopy); }));
    EXPECT_THAT(lists::column(linkBox().ListboxLinkBox, imLinkBox::kTextColumn), ElementsAre("Brandt"));
}

// A drop that would add ten thousand rows or more asks before any goes in, counting them from their ids without making
// their rows; a cancel adds none. Fewer go in without a question. A record counts once, as rows of a linked list that
// show it twice name it, and not at all where the box holds it already, whatever the count of the drag: the question
// said a drop of records all in the box would put each of them in. A record of another module is a row of its own.
TEST_F(Boxes, AskBeforeALongDropGoesIntoTheLinkBox)
{
    const auto list = linkBox().ListboxLinkBox;
    const struct {
        qsizetype records; // dragged, from 1 on
        bool twice;        // each named twice
        imModul module;
        int held;           // addresses in the box before, from 1 on
        const char* answer; // to the question, if it comes
        int rows;
    } cases[] = {
        {9'999, false, kAddress, 0, nullptr, 9'999},
        {10'000, false, kAddress, 0, "Cancel", 0},
        {10'000, false, kAddress, 0, "Add", 10'000},
        {6'000, true, kAddress, 0, nullptr, 6'000},
        {12'000, false, kAddress, 5'000, nullptr, 12'000},
        {10'000, false, kAddress, 10'000, nullptr, 10'000},
        {10'000, false, imModul::event, 10'000, "Add", 20'000},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << each.records << (each.twice ? " twice" : "") << ", " << each.held
                                        << " held");
        list->RemoveAllRows();
        std::vector<CollectedRow> held;
        for (int id = 1; id <= each.held; ++id)
            held.push_back({QString::number(id), "H" + QString::number(id), "address"});
        collectRows(*list, held);
        DragItem drag;
        dragPayload::Writer writer(drag, 1);
        writer.add({dragPayload::Kind::listRecord, each.module, "1", "N1"});
        const auto idsOf = [&each](const auto& add) {
            for (qsizetype id = 2; id <= each.records; ++id)
                for (int times = each.twice ? 2 : 1; times > 0; --times)
                    add(id);
        };
        bool made = false;
        writer.addLater(
            dragPayload::Kind::listRecord, each.module, (each.records - 1) * (each.twice ? 2 : 1),
            [&](const dragPayload::Writer::Adder& add) {
                made = true;
                idsOf([&](qsizetype id) {
                    add({dragPayload::Kind::listRecord, each.module, QString::number(id), "N" + QString::number(id)});
                });
            },
            [&](const dragPayload::Writer::IdAdder& addId) { idsOf([&](qsizetype id) { addId(quint64(id)); }); });
        ASSERT_TRUE(writer.finish());
        if (each.answer)
            answer(each.answer);
        imLink::imDoDropToLinkBox(drag);
        const auto said = messages();
        EXPECT_EQ(list->RowCount(), each.rows);
        if (each.answer) {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0], "Do you want to put 10000 records into the Linkbox?\nA Linkbox of so many rows takes a "
                               "while to fill and much memory. To link many records, drop them on a record directly, "
                               "or put them into a tag.");
        } else {
            EXPECT_THAT(said, testing::IsEmpty());
        }
        // A cancel makes none of the rows that the drag would give.
        EXPECT_EQ(made, !each.answer || std::string(each.answer) == "Add");
    }
    EXPECT_EQ(list->CellTextAt(10'001, imLinkBox::kTextColumn), "N2");
}

TEST_F(Boxes, RepaintNothingWhileIdle)
{
    struct PaintCounter : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
        int paints = 0;
    };
    const auto paintsDuring = [](const std::function<void()>& activity) {
        wait(100);
        PaintCounter counter;
        QCoreApplication::instance()->installEventFilter(&counter);
        activity();
        return counter.paints;
    };
    const auto idle = [] { wait(1100); };

    lists::clickCell(addresses(), 0);
    EXPECT_EQ(paintsDuring(idle), 0) << "in the list view";
    EXPECT_GT(paintsDuring([] { lists::doubleClickCell(addresses(), 1); }), 0);
    EXPECT_EQ(paintsDuring(idle), 0) << "in the detail view";
}

TEST_F(Boxes, ListTheRecordsOfAClickedFolder)
{
    const auto tree = folders().trees[kAddress];
    const qint64 choir = makeFolders();
    tree->ExpandAll(true);
    lists::doubleClickCell(addresses(), 0);

    trees::clickNode(tree, "Choir");
    EXPECT_TRUE(addresses()->isShown());
    EXPECT_EQ(addresses()->RowCount(), 1);
    EXPECT_EQ(tree->findFolder(choir)->imKeywordsCount, 1);
    EXPECT_EQ(Cursors::applicationCursor(), MouseCursor::None);
}

// A long folder's list fills between events like any other, and its number comes once its last record has; a list
// of other records that fills meanwhile does not count for it. Each slice reads a clock that goes on a millisecond at
// each reading, so that the list is still filling after the click on any machine.
TEST_F(Boxes, CountALongFolderOnceItsLastRecordHasComeWithoutHoldingTheClick)
{
    constexpr int kFiled = 25'000;
    const auto tree = folders().trees[kAddress];
    const qint64 choir = makeFolders();
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'Name' || (i % 997), 'L' || i FROM n",
            {kFiled});
    execute("INSERT INTO im_key_adr (adr_id, key_id) SELECT id, ? FROM im_addresses WHERE id > 3", {choir});
    tree->ExpandAll(true);
    const SteppedFeedClock clock(std::chrono::milliseconds(1));
    const auto folder = tree->findFolder(choir);

    trees::clickNode(tree, "Choir");
    EXPECT_TRUE(addresses()->isFilling());
    EXPECT_LT(addresses()->arrivedRowCount(), kFiled);
    EXPECT_EQ(folder->imKeywordsCount, -1);
    ASSERT_TRUE(waitUntil([&] { return !addresses()->isFilling(); }, 60'000));
    EXPECT_EQ(folder->imKeywordsCount, kFiled + 1);

    trees::clickNode(tree, "Choir");
    imDB::moduleControllers[kAddress]->FillListboxWithSearchResult("%");
    ASSERT_TRUE(waitUntil([&] { return !addresses()->isFilling(); }, 60'000));
    EXPECT_EQ(addresses()->RowCount(), kFiled + 3);
    EXPECT_EQ(folder->imKeywordsCount, kFiled + 1);
}

TEST_F(Boxes, OpenAFolderUnderARestingDragButNotAfterIt)
{
    const auto tree = folders().trees[kAddress];
    const auto clubs = tree->findFolder(makeFolders())->ParentNode();
    tree->ExpandAll(false);
    const Spot folder = trees::node(tree, clubs->Text());
    lists::clickCell(addresses(), 0);

    drags::dragAndCancel(lists::cell(addresses(), 0), {folder});
    waitOutTimersOf(imTreeBox::RestingDragMilliseconds);
    EXPECT_FALSE(clubs->Expanded());

    imDB::SUPRT->DoConfirmKeywordLinking = false;
    // However late the machine lets the resting drag's timer come, it comes before one that is due after it.
    drags::dragAndDrop(lists::cell(addresses(), 0), folder, {}, [&] {
        waitOutTimersOf(imTreeBox::RestingDragMilliseconds);
        EXPECT_TRUE(clubs->Expanded());
    });
    EXPECT_FALSE(clubs.as<imTreeViewNode>()->imDrawFrame);
}

TEST_F(Boxes, SelectTheFolderUnderAContextualClick)
{
    const auto tree = folders().trees[kAddress];
    const qint64 choir = makeFolders();
    tree->ExpandAll(true);
    answerMenu("");
    rightClick(tree, trees::node(tree, "Choir").point);
    EXPECT_EQ(tree->selectedFolder()->id, choir);
    EXPECT_FALSE(lastMenu().empty());
}

TEST_F(Boxes, ChooseTheModuleOfTheFoldersFromTheTitleBarWhileBrowsing)
{
    // No menu is answered, so one that opened would fail the test.
    imUI::imState->SetEditMode(imUI::imBox::dataBox, true);
    click(folders().TreeViewsTitleBar);
    imUI::imState->SetEditMode(imUI::imBox::dataBox, false);

    forbid(imModul::info);
    answerMenu("ModulEvents");
    click(folders().TreeViewsTitleBar);
    EXPECT_EQ(lastMenu().front(), "Addresses");
    EXPECT_THAT(lastMenu(), Contains("Events"));
    EXPECT_THAT(lastMenu(), Not(Contains("Infos")));
    EXPECT_EQ(folders().shownModule(), imModul::event);
    EXPECT_EQ(data().imGetActiveModul(), imModul::event);
    EXPECT_EQ(folders().TreeViewsTitleBar->BoxBarCaption, "EVENT TAG");
}

// An empty menu is not shown: no answer is queued for it, so one that opened would fail the test.
TEST_F(Boxes, ThePrintScriptsAndSearchMenusHoldWhatTheUsersLevelAllows)
{
    imDB::imTempTables->ExecuteScript(R"(
        DELETE FROM scriptmenu;
        INSERT INTO scriptmenu (id, parentId, IsMenuFolder, MenuIndex, MenuName, BoxName, Modul, IsGlobalMenu,
                                PermissionLevel)
        VALUES (1, 0, 0, 1, 'Label',   'ToolBarMainPrint',   'address', 0, 2),
               (2, 0, 0, 1, 'Invoice', 'ToolBarMainScripts', 'event',   0, 2),
               (3, 0, 0, 2, 'Backup',  'ToolBarMainScripts', 'event',   1, 0))");
    using Items = std::vector<std::string>;
    const struct {
        Level level;
        Items print;
        Items scripts;
    } cases[] = {
        {Level::admin,
         {"Help …", "-", "Context Menu Editor", "-", "Label"},
         {"New Script Manager", "Script Help", "-", "Context Menu Editor", "-", "Backup"}},
        {Level::dbadmin,
         {"Help …", "-", "Context Menu Editor", "-", "Label"},
         {"New Script Manager", "Script Help", "-", "Context Menu Editor"}},
        {Level::superuser,
         {"Help …", "Context Menu Editor", "-", "Label"},
         {"New Script Manager", "Script Help", "Context Menu Editor"}},
        {Level::user, {"[Help …]", "-", "Label"}, {}},
        {Level::guest, {"[Help …]"}, {}},
    };
    for (const auto& [level, print, scripts] : cases) {
        SCOPED_TRACE(int(level));
        become(level);
        answerMenu("");
        imPopUp::imPopupPrint({100, 100}, kAddress);
        EXPECT_EQ(lastMenu(), print);
        if (!scripts.empty())
            answerMenu("");
        imPopUp::imPopupScripts({100, 100}, kAddress);
        if (!scripts.empty()) {
            EXPECT_EQ(lastMenu(), scripts);
        }
    }
    // Its help is the script reference.
    become(Level::superuser);
    answerMenu("PrintHelp");
    imPopUp::imPopupPrint({100, 100}, kAddress);
    EXPECT_EQ(imMenuToolbarActions::scriptWindows().size(), 1u);
    imMenuToolbarActions::imWindowScriptsCloseAll();

    forbid(imModul::info);
    answerMenu("");
    imPopUp::imPopupSearch({100, 100});
    EXPECT_THAT(lastMenu(),
                ElementsAre("Addresses", "Events", "Items", "Finances", "Locations", "-", "Search Settings …"));
}

TEST_F(Boxes, ShowTheirTreesAgainAfterLayoutMode)
{
    imTreeBox& second = *Main::WindowMain->imTreeViewBox2;
    clickTab(data(), 1);
    folders().enterLayoutMode();
    second.enterLayoutMode();
    EXPECT_TRUE(folders().imListboxImControls->Visible());
    // As high as the text field's picture, 16, and a pixel above and below.
    EXPECT_EQ(folders().imListboxImControls->DefaultRowHeight(), 18);
    EXPECT_TRUE(second.imSettingsListbox1->Visible());
    EXPECT_FALSE(second.imGetActiveTreeView());

    second.leaveLayoutMode();
    folders().leaveLayoutMode();
    EXPECT_FALSE(folders().imListboxImControls->Visible());
    EXPECT_FALSE(second.imSettingsListbox1->Visible());
    EXPECT_EQ(second.imGetActiveTreeView(), second.trees[imModul::event]);
    EXPECT_EQ(second.TreeViewsTitleBar->BoxBarCaption, "LINKED TAGS");
}

// The toolbox's hint stands above the pointer, clear of the press that drags a control type out of the list.
TEST_F(Boxes, TheToolboxHintLeavesThePointerFree)
{
    folders().enterLayoutMode();
    const auto toolbox = folders().imListboxImControls;
    const QPoint point(60, 100);
    mouseMove(toolbox, point);
    ASSERT_EQ(Tooltips::shown(), "Drag controls to the desktop");
    const QPoint pointer = toolbox->originOnScreen() + point;
    const QRect tip = Tooltips::shownBounds();
    ASSERT_FALSE(tip.isEmpty());
    EXPECT_LT(tip.top() + tip.height(), pointer.y());
    Tooltips::Hide();
    folders().leaveLayoutMode();
}

TEST_F(Boxes, OpenWhatTheLinkBoxHoldsUnlessItsModuleIsForbidden)
{
    const auto list = linkBox().ListboxLinkBox;
    execute("INSERT INTO im_events (Linkbox) VALUES ('Concert')");
    appendCollectedRow(*list, {"3", "Conrad", "address"});
    appendCollectedRow(*list, {QString::number(makeFolders()), "Choir", "folder_adr"});
    appendCollectedRow(*list, {"1", "Concert", "event"});
    appendCollectedRow(*list, {"99", "Deleted", "address"});
    forbid(imModul::event);

    lists::doubleClickCell(list, 0, imLinkBox::kTextColumn);
    EXPECT_FALSE(data().imIsListView());
    EXPECT_EQ(shownName(), "Conrad");

    lists::doubleClickCell(list, 1, imLinkBox::kTextColumn);
    EXPECT_TRUE(addresses()->isShown());
    EXPECT_EQ(lists::rowWith(addresses(), "Brandt"), 0);

    lists::doubleClickCell(list, 2, imLinkBox::kTextColumn);
    EXPECT_TRUE(addresses()->isShown());
    EXPECT_EQ(data().lists[imModul::event]->RowCount(), 0);

    lists::doubleClickCell(list, 3, imLinkBox::kTextColumn);
    EXPECT_FALSE(data().imHasRecords());
    EXPECT_EQ(shownName(), "");
}

TEST_F(Boxes, ExplainTheCellsOfTheLinkBox)
{
    const auto list = linkBox().ListboxLinkBox;
    appendCollectedRow(*list, {"3", "Conrad", "address"});
    appendCollectedRow(*list, {"1", "Choir", "folder_adr"});
    const struct {
        int row, column;
        Qt::KeyboardModifiers keys;
        const char* text;
    } cases[] = {
        {0, 1, {}, "Show registrations"},        {1, 1, {}, ""},
        {0, 2, {}, "Double-click for details"},  {0, 2, Qt::AltModifier, "Click to open in registration window"},
        {1, 2, {}, "Double-click to show list"}, {1, 3, {}, "Check to keep in Linkbox"},
    };
    int jitter = 0;
    for (const auto& each : cases) {
        mouseMove(list, lists::cell(list, each.row, each.column).point + QPoint(++jitter % 2, 0), each.keys);
        EXPECT_EQ(Tooltips::shown(), each.text);
    }
}

TEST_F(Boxes, StoreOneSortForEachPairOfModulesAndDatabase)
{
    const auto save = [](const char* fieldKey, const char* linkedModul, const char* database) {
        const auto sort = makeRef<imUI::imLinkedListSort>();
        sort->fieldKey = fieldKey;
        sort->mainModul = "address";
        sort->linkedModul = linkedModul;
        sort->databaseGUID = database;
        linked().imLinkedListSortSave(sort);
    };
    save("replaced", "event", "A");
    save("second", "event", "B");
    save("third", "item", "A");
    save("first", "event", "A");
    save("", "event", "A");

    restart();
    QStringList keys;
    for (const auto& sort : linked().imLinkedListSort)
        keys.append(sort->fieldKey);
    EXPECT_EQ(keys.join(' '), "first second third");
}

} // namespace
