#include "link_fixture.h"

#include "controls/chrome/picture_button.h"
#include "controls/containers/splitter.h"
#include "controls/containers/tab_bar.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/lists/row_tag.h"
#include "controls/helpers/pop_over.h"
#include "controls/state/edit_state.h"
#include "controls/state/field_look.h"
#include "core/app/ui_constants.h"
#include "core/db/schema/file_triggers.h"
#include "core/db/schema/schema.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/module_texts.h"
#include "platform/base/guard.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/accessibility/event_gate.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/text/search_field.h"
#include "platform/ui/input/mouse.h"
#include "support/stepped_feed_clock.h"
#include "support/ui/accessibility_events.h"
#include "windows/link/link_backdrop.h"
#include "windows/link/link_search.h"
#include "windows/link/link_viewport.h"
#include "windows/links/link.h"
#include "windows/links/link_box/collected_rows.h"
#include "windows/main/main_window.h"
#include "windows/records/module_controller.h"
#include "windows/script/script_runs.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/commands/actions.h"

using imUI::imBoxButton;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr int kText = imLinkList::kTextColumn;

TEST_F(LinkWindowTest, OpensOnTheLinkOfTheFirstPair)
{
    open();
    EXPECT_EQ(window().imLabelLinkTitle->Text(), "REGISTRATION : ADDRESS WITH EVENTS");
    EXPECT_THAT(names(listA()), ElementsAre("Meier", "Roth-Vogel"));
    EXPECT_THAT(names(listB()), ElementsAre("Pottery", "Sailing", "Yoga"));
    EXPECT_THAT(tickedRows(), ElementsAre(0));
    EXPECT_EQ(notes(), "pays later");
    EXPECT_EQ(buttons(), "[Cancel] Delete Edit");

    lists::clickCell(listA(), 1, kText);
    EXPECT_THAT(tickedRows(), IsEmpty());
    EXPECT_EQ(notes(), "");
}

// The lists show no heading row; the tick that tells a registration is told by its column's heading, once: a reader
// said "Registered check box checked." and then "Registered." of a tick named by it.
TEST_F(LinkWindowTest, AReaderTellsTheTickOfARowAsRegistered)
{
    open();
    QAccessibleTableInterface* cells = readerOf(*listB())->tableInterface();
    ASSERT_TRUE(cells);
    ASSERT_EQ(cells->columnCount(), 3) << "the icon, the record and the tick";
    EXPECT_EQ(nameOf(*cells->cellAt(0, 1)), "Pottery");
    QAccessibleInterface* tick = cells->cellAt(0, 2);
    EXPECT_EQ(nameOf(*tick), "");
    const auto headings = tick->tableCellInterface()->columnHeaderCells();
    ASSERT_EQ(headings.size(), 1);
    EXPECT_EQ(nameOf(*headings[0]), "Registered");
    EXPECT_TRUE(tick->state().checked);
}

TEST_F(LinkWindowTest, EachTabShowsItsKindOfLink)
{
    open(imModul::event);
    QStringList tables;
    for (const ModuleInfo& info : modules()) {
        clickTab(info.module);
        tables << window().imLinkGetActiveModulName();
        EXPECT_EQ(window().imLinkListB->imGetModul(), info.module);
    }
    EXPECT_THAT(tables, ElementsAre("link_adr_evt", "link_evt_evt", "link_evt_inf", "link_evt_itm", "link_evt_fin",
                                    "link_evt_loc"));
    EXPECT_EQ(window().imLinkListB->GUID, "D686D0E6-93A4-4998-AD73-262E16C9D54D");
    EXPECT_EQ(buttons(), "[Cancel] [Delete] [Edit]");

    clickTab(imModul::address);
    EXPECT_EQ(notes(), "pays later");
}

// The tabs take no keys: Ctrl+1 to Ctrl+6 of the Window menu turn to them.
TEST_F(LinkWindowTest, TheModuleKeysTurnToTheirTabs)
{
    open();
    const Qt::Key keys[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6};
    QStringList tables;
    for (const ModuleInfo& info : modules()) {
        press(keys[info.index], Qt::ControlModifier);
        tables << window().imLinkGetActiveModulName();
        EXPECT_EQ(window().imLinkListB->imGetModul(), info.module);
        EXPECT_EQ(window().imLinkTabBar->imGetActiveTabTitle(), moduleTexts::plural(info.module));
    }
    EXPECT_THAT(tables, ElementsAre("link_adr_adr", "link_adr_evt", "link_adr_inf", "link_adr_itm", "link_adr_fin",
                                    "link_adr_loc"));

    press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(notes(), "pays later");
}

TEST_F(LinkWindowTest, AnEmptyListOffersASearchThatEscapeClosesWithoutClosingTheWindow)
{
    open();
    clickTab(imModul::address);
    const auto search = window().imLinkListB->searchfield;
    ASSERT_TRUE(search->Visible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(search->Visible());
    ASSERT_TRUE(window().Visible());

    type("+Meier\n");
    // The hyphen belongs to the search, and removes no row.
    type("+Roth-V\n");
    EXPECT_THAT(names(listB()), ElementsAre("Meier", "Roth-Vogel"));
    EXPECT_FALSE(search->Visible());
}

// Tab from list A to an empty list B puts the keys in the search that it offers beneath it, and a screen reader is
// told that field: it was told list B after the field, and then took the keys typed into the field for the list's.
TEST_F(LinkWindowTest, TabToTheSearchOfAnEmptyListBTellsTheSearchField)
{
    open();
    clickTab(imModul::address);
    const auto search = window().imLinkListB->searchfield;
    ASSERT_TRUE(search->Visible());
    listA()->SetFocus();
    HeardEvents events;
    accessibility::installEventGate();
    press(Qt::Key_Tab);
    ASSERT_TRUE(search->Visible());
    ASSERT_TRUE(window().Focus());
    ASSERT_EQ(window().Focus()->Name(), "searchField");
    QObject* lastFocus = nullptr;
    for (const auto& heard : events.take()) {
        if (heard.type == QAccessible::Focus)
            lastFocus = heard.object;
    }
    ASSERT_TRUE(lastFocus);
    EXPECT_NE(lastFocus, objectOf(*listB())) << "list B told as having the keys";
    EXPECT_EQ(lastFocus, objectOf(*window().Focus()));
}

// A text typed to find one module's records does not stand for another's: the search that a tab offers begins empty,
// where it showed the text of the last tab's search, selected, which Return then sought among the wrong records.
TEST_F(LinkWindowTest, TheSearchOfferedOnAnotherTabBeginsWithoutTheLastTabsText)
{
    open();
    clickTab(imModul::address);
    const auto search = window().imLinkListB->searchfield;
    const auto field = find<DesktopSearchField>("imLinkListB/searchfield/searchField");
    ASSERT_TRUE(search->Visible());
    type("Mei");
    for (const imModul module : {imModul::info, imModul::address}) {
        clickTab(module);
        ASSERT_TRUE(search->Visible());
        EXPECT_EQ(field->Text(), "");
        type("Mei");
    }
    type("\n");
    EXPECT_THAT(names(listB()), ElementsAre("Meier"));
}

TEST_F(LinkWindowTest, FoundRecordsComeInTheOrderOfTheUsersLanguage)
{
    execute("INSERT INTO im_addresses (LastName, Linkbox) VALUES ('Zbinden', 'Zbinden'), ('Öztürk', 'Öztürk'), "
            "('Ångström', 'Ångström'), ('dell''Acqua', 'dell''Acqua')");
    open();
    clickTab(imModul::address);
    // The empty list offers its search, and Return in it finds every record.
    type("\n");
    EXPECT_THAT(names(listB()), ElementsAre("Ångström", "dell'Acqua", "Meier", "Öztürk", "Roth-Vogel", "Zbinden"));
}

// A table of 20,000 records or more is searched by a reader of its own, whose hits come between events.
TEST_F(LinkWindowTest, TheHitsInALongTableComeInTheOrderOfTheUsersLanguage)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'Many' || i, 'Many ' || i FROM n");
    open();
    clickTab(imModul::address);
    type("Many1999\n");
    std::vector<std::string> expected = {"Many 1999"};
    for (int last = 0; last < 10; ++last)
        expected.push_back("Many 1999" + std::to_string(last));
    EXPECT_EQ(names(listB()), expected);
    EXPECT_EQ(listB()->SelectedRowIndex(), 0);
}

// A search that fails adds nothing, also where its reader failed after the first hits were shown: those go again, and
// the list keeps its rows and its selection.
TEST_F(LinkWindowTest, ALongSearchThatFailsAfterItsFirstHitsAddsNothing)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'Many' || i, printf('Many %05d', i) FROM n");
    // In the order of an index the engine hands on each hit as it reads it, and so meets the damaged part of the file,
    // which holds records near the end, after the first hits.
    execute("CREATE INDEX by_link_text ON im_addresses (Linkbox COLLATE LANGUAGE)");
    open();
    clickTab(imModul::address);
    type("Meier\n");
    ASSERT_THAT(names(listB()), ElementsAre("Meier"));
    const qint64 damaged = value("SELECT pageno FROM dbstat WHERE name = 'im_addresses' AND pagetype = 'leaf' "
                                 "ORDER BY path DESC LIMIT 1 OFFSET 3")
                               .IntegerValue();
    const qint64 pageSize = value("PRAGMA page_size").IntegerValue();
    {
        QFile file(imDB::imDBProps->imDBFile.NativePath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((damaged - 1) * pageSize));
        ASSERT_EQ(file.write(QByteArray(int(pageSize), '\xff')), pageSize);
    }
    // Counted by a handler that the list keeps after the test.
    const auto shown = std::make_shared<int>(0);
    listB()->imRowsAdded.connect([shown] { ++*shown; });

    // Two letters, which the search index cannot serve: the engine reads in the order's index.
    type("+ny\n");
    waitUntilEnded([] { return !listB()->isFilling(); });
    EXPECT_GT(*shown, 0);
    EXPECT_THAT(names(listB()), ElementsAre("Meier"));
    EXPECT_EQ(listB()->selectedRows(), std::vector<int>{0});
    EXPECT_THAT(messages(), ElementsAre(testing::HasSubstr("malformed")));
}

// A search field whose column the table lacks, as one that another program dropped, is left out of the link window's
// search, of a short table read at once and of a long one read by a reader of its own: the others find what they hold,
// nothing is told, and the log names the field once at each search, where the search failed with "no such column" and
// found nothing.
TEST_F(LinkWindowTest, ASearchFieldWithoutItsColumnLeavesTheOtherFieldsSearched)
{
    open();
    clickTab(imModul::address);
    // Each search meets a field of its own without its column. Ott1, and at 20,000 also Ott10 to Ott19999.
    const struct {
        const char* read;
        int addresses;
        const char* field;
        const char* caption;
        int hits;
    } searches[] = {{"at once", 3, "imTF_adr_City", "City", 1},
                    {"by a reader of its own", 20000, "imTF_adr_Street", "Street", 11111}};
    int had = 0;
    for (const auto& search : searches) {
        SCOPED_TRACE(search.read);
        execute("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO im_addresses "
                "(LastName, City, Street, Linkbox) SELECT 'Ott' || i, 'Bern', 'Gasse', 'Ott' || i FROM n",
                {had + 1, search.addresses});
        had = search.addresses;
        imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET DBFieldName = 'Gone' WHERE ScreenFieldName = ?",
                                       {QString(search.field)});
        const qsizetype logged = sessionLog().size();
        // An empty list offers its search; "+" opens it over a list with rows.
        type(window().imLinkListB->searchfield->Visible() ? "Ott1\n" : "+Ott1\n");
        waitUntilEnded([] { return !listB()->isFilling(); });
        EXPECT_THAT(messages(), IsEmpty());
        EXPECT_EQ(listB()->RowCount(), search.hits);
        EXPECT_EQ(names(listB()).front(), "Ott1");
        EXPECT_EQ(sessionLog().mid(logged).count(QString("the search field ") + search.caption +
                                                 " has no column Gone in the table"),
                  1);
    }
}

// The search index only narrows the candidates: where another program garbled the pages of the searched text, which
// the check of the index does not ask for, the search of a short table, read at once, and of a long one, read by a
// reader of its own between events, is made again without the index, finds every record that holds the text, and
// tells nothing; the index is made anew behind the window.
TEST_F(LinkWindowTest, ASearchWhoseIndexFailsLooksIntoEveryRecord)
{
    // Each search finds the hits of the one before in the list, and appends those after them. The second index is
    // larger than those whose structure the program checks where it plans the triggers, so that the search meets the
    // damage itself.
    const struct {
        const char* read;
        int addresses;
    } searches[] = {{"at once", 3000}, {"by a reader of its own", 150000}};
    open();
    clickTab(imModul::address);
    int had = 0;
    std::vector<std::string> expected;
    for (const auto& search : searches) {
        SCOPED_TRACE(search.read);
        execute("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) INSERT INTO im_addresses "
                "(LastName, FirstName, City, Linkbox) SELECT 'abel' || printf('%06d', i), 'Jo', CASE WHEN i % 2 = 0 "
                "THEN 'Xylophon' END, 'abel' || printf('%06d', i) FROM n",
                {had + 1, search.addresses});
        for (int i = had + 2 - had % 2; i <= search.addresses; i += 2)
            expected.push_back(QString("abel%1").arg(i, 6, 10, QChar('0')).toStdString());
        had = search.addresses;
        imDB::Schema schema(imDB::connection(), imDB::prefix());
        while (imDB::FileTriggers(schema).catchUpBehindTheWindow("addresses") !=
               imDB::FileTriggers::BehindTheWindow::nothingLeft)
            ASSERT_TRUE(dynamic_cast<SQLiteDatabase&>(imDB::connection()).AwaitBackgroundWrites());
        // The last page of the index's terms, which holds those of the city's first letters, the last in their order.
        execute("UPDATE im_search_addresses_data SET block = substr(block, 1, 4) WHERE id IN (SELECT id FROM "
                "im_search_addresses_data WHERE id > 10 AND length(block) > 1000 ORDER BY id DESC LIMIT 1)");
        ASSERT_EQ(value("PRAGMA integrity_check").StringValue(), "ok");
        const qsizetype logged = sessionLog().size();
        // An empty list offers its search; "+" opens it over a list with rows.
        type(window().imLinkListB->searchfield->Visible() ? "xylo\n" : "+xylo\n");
        // The long table's search without the index reads 150,000 records: 1.6 s on a quiet machine in a debug
        // build, 3 s at a load of 30, more on a busier one; the test asks what it finds, not how fast.
        ASSERT_TRUE(
            waitUntil([&] { return !listB()->isFilling() && listB()->RowCount() >= int(expected.size()); }, 30000));
        EXPECT_THAT(messages(), IsEmpty());
        EXPECT_EQ(names(listB()), expected);
        EXPECT_TRUE(sessionLog().mid(logged).contains("The search index of addresses did not answer"));
        // Made anew once the window rests.
        ASSERT_TRUE(waitUntil(
            [&] {
                return value("SELECT count(*) FROM sqlite_master WHERE name = 'im_search_addresses'").IntegerValue() ==
                       1;
            },
            30000));
    }
}

// A long selection of the data box comes into list A in pages between events: each record once, in the data box's
// order, its first row selected at once; and list B's search, which its empty list offers meanwhile, stays open.
TEST_F(LinkWindowTest, ALongSelectionComesIntoListABetweenEvents)
{
    const SteppedFeedClock clock(std::chrono::milliseconds(2));
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20001) "
            "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'Many' || i, 'Many ' || i FROM n");
    imMenuToolbarActions::switchWindowToModule(imModul::address);
    if (!Main::WindowMain->imDataBox1->imIsListView())
        imMenuToolbarActions::imSwitchDetailAndListView();
    imDB::moduleControllers[imModul::address]->FillListboxWithSearchResult("%Many%");
    const auto source = Main::WindowMain->imDataBox1->imGetActiveListbox();
    ASSERT_EQ(source->RowCount(), 20001);
    source->SelectAll();
    source->SetRowSelectedAt(1, false);
    choose("EditRegister");

    ASSERT_TRUE(listA()->isFilling());
    EXPECT_EQ(listA()->SelectedRowIndex(), 0);
    EXPECT_EQ(listA()->SelectedRowCount(), 1);
    clickTab(imModul::address);
    const auto search = window().imLinkListB->searchfield;
    EXPECT_TRUE(search->Visible());
    waitUntilEnded([] { return !listA()->isFilling(); });
    EXPECT_TRUE(search->Visible());
    QStringList selected;
    for (const int row : source->selectedRows())
        selected << source->rowTagID(row) + "|" + source->rowTag<imRowTag>(row)->LinkText + "|address";
    QStringList listed;
    for (int row = 0; row < listA()->RowCount(); ++row)
        listed << listA()->CellTextAt(row, imLinkList::kIdColumn) + "|" + listA()->CellTextAt(row, kText) + "|" +
                      listA()->RowTagAt(row).toString();
    EXPECT_EQ(listed.size(), 20000);
    EXPECT_EQ(listed, selected);
}

// Every stop of the Tab key shows the focus, and what is typed there is not lost: a list finds the row typed.
TEST_F(LinkWindowTest, TabReachesTheListsWhichShowTheFocusAndFindWhatIsTyped)
{
    open();
    std::vector<std::string> stops;
    for (int step = 0; step < 6 && !listA()->HasFocus(); ++step) {
        press(Qt::Key_Tab);
        if (const auto focused = window().Focus())
            stops.push_back(focused->Name().toStdString());
    }
    ASSERT_TRUE(listA()->HasFocus()) << testing::PrintToString(stops);
    for (const auto& list : {listA(), listB()})
        EXPECT_TRUE(list->AllowFocusRing()) << list->Name().toStdString();
    const auto topEdge = [] {
        const QImage shot = screenshot(listA());
        return shot.pixelColor(QPoint(listA()->Width() / 2, 0) * shot.devicePixelRatio());
    };
    const QColor focused = topEdge();
    type("r");
    EXPECT_EQ(listA()->SelectedRowIndex(), 1);
    press(Qt::Key_Tab);
    EXPECT_FALSE(listA()->HasFocus());
    EXPECT_NE(topEdge(), focused);
}

// The menus of the lists read by the list's name, or by their action button's where it opens them, where a screen
// reader called them pop-up menus and no more.
TEST_F(LinkWindowTest, TheListsMenusAreNamedAfterTheirLists)
{
    open();
    const std::pair<std::function<void()>, std::string> menus[] = {
        {[] {
             rightClick(listB(), {100, 5});
         },
         "FROM LINKBOX : EVENTS"},
        {[] {
             listB()->SetFocus();
             press(Qt::Key_Menu);
         },
         "FROM LINKBOX : EVENTS"},
        {[] { clickListButton(window().imLinkListA, imBoxButton::Action); }, "Action menu"},
    };
    for (const auto& [openMenu, name] : menus) {
        answerMenu("");
        openMenu();
        EXPECT_FALSE(lastMenu().empty()) << name;
        EXPECT_EQ(lastMenuName(), name);
    }
}

TEST_F(LinkWindowTest, ListCommandsChangeOnlyTheLists)
{
    open();
    lists::clickCell(listB(), 1, kText);
    type("-");
    lists::clickCell(listB(), 1, kText);
    type("-");
    EXPECT_THAT(names(listB()), ElementsAre("Pottery"));
    EXPECT_EQ(notes(), "pays later");
    clickListButton(window().imLinkListB, imBoxButton::Minus);
    EXPECT_EQ(buttons(), "[Cancel] [Delete] [Edit]");

    answerMenu("Show Registrations");
    clickListButton(window().imLinkListA, imBoxButton::Action);
    EXPECT_THAT(names(listB()), ElementsAre("Pottery"));
    EXPECT_THAT(tickedRows(), ElementsAre(0));

    answerMenu("Clear List");
    clickListButton(window().imLinkListA, imBoxButton::Action);
    const auto action = window().imLinkListA->imLinkButtons->button(imBoxButton::Action);
    EXPECT_EQ(lastMenuAt(), action->originOnScreen() + QPoint(-3, action->Height() + 5));
    EXPECT_THAT(names(listA()), IsEmpty());
    EXPECT_THAT(tickedRows(), IsEmpty());
    EXPECT_THAT(registrations(), ElementsAre("101|201|pays later"));
}

// The bar's action button takes no keys: the menu key offers its commands in the menu of the list that has them.
TEST_F(LinkWindowTest, TheMenuKeyOffersTheCommandsOfTheActionButton)
{
    open();
    listA()->SetFocus();
    answerMenu("Show Registrations");
    press(Qt::Key_Menu);
    EXPECT_THAT(lastMenu(), testing::IsSupersetOf({"Clear List", "Show Registrations"}));
    EXPECT_THAT(names(listB()), ElementsAre("Pottery"));
    EXPECT_THAT(tickedRows(), ElementsAre(0));

    listB()->SetFocus();
    answerMenu("Clear List");
    press(Qt::Key_Menu);
    EXPECT_THAT(lastMenu(), testing::Not(testing::Contains("Show Registrations")));
    EXPECT_THAT(names(listB()), IsEmpty());
    EXPECT_THAT(names(listA()), ElementsAre("Meier", "Roth-Vogel"));
}

// Registrations that list A gives no record for read nothing, and the log tells why list B shows none.
TEST_F(LinkWindowTest, RegistrationsOfNoRecordSayWhyTheyReadNothing)
{
    open();
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] { listA()->SetCellTextAt(0, imLinkList::kIdColumn, " "); }, "the record selected in list A has no id"},
        {[] { listA()->DeleteAllRows(); }, "no record is selected in list A"},
    };
    for (const auto& [act, why] : cases) {
        SCOPED_TRACE(why);
        act();
        const qsizetype from = sessionLog().size();
        imLink::imLinkListB_AddRows_Registrations();
        EXPECT_THAT(sessionLog().mid(from).toStdString(),
                    testing::HasSubstr("[imLink.imLinkListB_AddRows_Registrations] event: list B reads no "
                                       "registrations, as " +
                                       why + "; no statement was read"));
    }
}

void registerManyFor201()
{
    LinkWindowTest::execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2100) "
        "INSERT INTO im_addresses (id, LastName, Linkbox) SELECT 1000 + i, 'Many' || i, 'Many ' || i FROM n");
    LinkWindowTest::execute(
        "INSERT INTO im_link_adr_evt (id_adr, id_evt) SELECT id, 201 FROM im_addresses WHERE id > 1000");
}

// The registrations of an event with more than two thousand come into list B between events, each once and ticked, in
// the order of their texts; the list tells of its rows once, so that the window draws its buttons once.
TEST_F(LinkWindowTest, ManyRegistrationsComeIntoListBBetweenEvents)
{
    const SteppedFeedClock clock(std::chrono::milliseconds(1));
    registerManyFor201();
    open(imModul::event);
    lists::clickCell(listA(), 0, kText);
    ASSERT_EQ(listA()->CellTextAt(0, kText), "Pottery");
    int told = 0;
    listB()->imRowsAdded.connect([&] { ++told; });

    answerMenu("Show Registrations");
    clickListButton(window().imLinkListA, imBoxButton::Action);
    EXPECT_TRUE(listB()->isFilling());
    waitUntilEnded([] { return !listB()->isFilling(); });
    EXPECT_EQ(told, 1);
    const QStringList expected = rows("SELECT a.Linkbox FROM im_addresses a JOIN im_link_adr_evt l ON l.id_adr = a.id "
                                      "WHERE l.id_evt = 201 ORDER BY 1");
    ASSERT_EQ(expected.size(), 2101);
    QStringList listed;
    for (const std::string& name : names(listB()))
        listed << QString::fromStdString(name);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(tickedRows().size(), size_t(2101));
}

// A list B whose rows are still to come offers no search when it takes the focus, as a list that has rows does: the
// rows, as they come, would close the search and take away what was typed there. Once it is empty, it offers it again.
TEST_F(LinkWindowTest, AListBStillToFillOffersNoSearch)
{
    open();
    clickTab(imModul::address);
    const auto search = window().imLinkListB->searchfield;
    press(Qt::Key_Escape);
    ASSERT_FALSE(search->Visible());
    listB()->AddRowsInPages([](bool all) { return !all; });
    ASSERT_TRUE(listB()->isFilling());
    listA()->SetFocus();
    listB()->SetFocus();
    EXPECT_FALSE(search->Visible());

    listB()->DeleteAllRows();
    listA()->SetFocus();
    listB()->SetFocus();
    EXPECT_TRUE(search->Visible());
}

// Only from superuser upwards may one edit the script of list B, which its menu offers after the list's command.
TEST_F(LinkWindowTest, ListBOffersItsScriptByLevel)
{
    const std::pair<Level, std::vector<std::string>> cases[] = {
        {Level::user, {"Clear List", "-", "Run Script"}},
        {Level::superuser, {"Clear List", "-", "Run Script", "Edit Script"}}};
    for (const auto& [level, menu] : cases) {
        become(level);
        ASSERT_NO_FATAL_FAILURE(open());
        answerMenu("");
        rightClick(listB(), {100, 5});
        EXPECT_EQ(lastMenu(), menu) << int(level);
        click("imLinkPushButtonClose");
    }
}

TEST_F(LinkWindowTest, ADoubleClickOpensTheRecordInTheMainWindow)
{
    open();
    lists::doubleClickCell(listB(), 1, kText);
    EXPECT_FALSE(window().Visible());
    EXPECT_EQ(Main::WindowMain->imDataBox1->imGetCurrentID(), 202);
    EXPECT_TRUE(find("imTF_evt_Title")->isShown());
    EXPECT_EQ(find<imTextField>("imTF_evt_Title")->Text(), "Sailing");
    EXPECT_TRUE(Main::WindowMain->cvCatchKey->HasFocus());

    // Another user has deleted this one.
    open();
    execute("DELETE FROM im_events WHERE id = 203");
    lists::doubleClickCell(listB(), 2, kText);
    EXPECT_EQ(find<imTextField>("imTF_evt_Title")->Text(), "");
}

TEST_F(LinkWindowTest, TheIconOfAnAddressShowsItsLabel)
{
    open();
    lists::clickCell(listA(), 0, imLinkList::kIconColumn);
    ASSERT_TRUE(imUI::imCurrentPopOver);
    EXPECT_TRUE(imUI::imCurrentPopOver->bubble());
    // This one has no label.
    lists::clickCell(listA(), 1, imLinkList::kIconColumn);
    EXPECT_FALSE(imUI::imCurrentPopOver);
}

// The six lists of a link list tell its host through it, each naming itself; a click on the tick stays with the list.
TEST_F(LinkWindowTest, TheListsTellTheirHostThroughTheLinkList)
{
    open();
    imLinkList& links = *window().imLinkListB;
    EXPECT_EQ(links.imListBoxRowEvenColor, QColor(0xEC, 0xF3, 0xFE));
    EXPECT_EQ(links.imListBoxRowOddColor, QColor(Qt::white));
    QStringList heard;
    links.imListboxRowsAdded.connect([&](imListbox& list) { heard << "added " + list.Name(); });
    links.imListboxRowsCleared.connect([&](imListbox& list) { heard << "cleared " + list.Name(); });
    links.imListboxSelectionChanged.connect([&](imListbox& list, int row, int count) {
        heard << QString("selected %1 %2 %3").arg(list.Name()).arg(row).arg(count);
    });
    links.imListboxCellClick.connect([&](int row, int column, int, int, imListbox& list) {
        heard << QString("click %1 %2 %3").arg(list.Name()).arg(row).arg(column);
        return false;
    });

    const auto list = listB();
    const QString name = list->Name();
    list->DeleteAllRows();
    list->AddRow({"1", "", "Meier, Anna", ""});
    lists::clickCell(list, 0, imLinkList::kTextColumn);
    lists::clickCell(list, 0, imLinkList::kTickColumn);
    EXPECT_THAT(heard, ElementsAre("selected " + name + " -1 0", "cleared " + name, "added " + name,
                                   "click " + name + " 0 2", "selected " + name + " 0 1"));
}

TEST_F(LinkWindowTest, EveryWayOfClosingOnlyHidesItAndFreesTheMainWindow)
{
    const std::function<void()> ways[] = {[] { click("imLinkPushButtonClose"); }, [] { press(Qt::Key_Escape); },
                                          [] { window().Close(); }};
    for (const auto& close : ways) {
        ASSERT_NO_FATAL_FAILURE(open());
        EXPECT_FALSE(imUI::imState->MainActionOK());
        close();
        EXPECT_FALSE(window().Visible() || window().isClosed());
        EXPECT_TRUE(imUI::imState->MainActionOK());
        // Links made by dragging take their values from these fields.
        EXPECT_EQ(notes(), "");
    }
}

TEST_F(LinkWindowTest, WithoutARememberedSizeItCoversTheMainWindowBarsAndAll)
{
    const auto main = Main::WindowMain;
    main->SetBounds({40, 120, 1100, 700});
    open();
    EXPECT_EQ(window().outerBounds(), main->outerBounds());
    EXPECT_LT(window().Top(), main->Top());
}

TEST_F(LinkWindowTest, KeepsItsSizeIfWantedAndRoomForScreenAndLists)
{
    imDB::SUPRT->DoSaveWindowLinkSize = true;
    open();
    drag(window().imSplitterLinkVertical, {5, 50}, {900, 50});
    window().SetBounds({0, 0, 10, 10});
    EXPECT_EQ(window().Width(), imUI::imWindowLinkMinWidth);
    EXPECT_GE(window().imLinkListB->Width(), 140);
    EXPECT_EQ(window().CanvasBorder->Bounds(), window().imPagePanelLink->Bounds());
    EXPECT_TRUE(window().imPagePanelLink->Bounds().contains(find(kNotes)->Bounds()));

    window().SetBounds({0, 0, 1111, 666});
    click("imLinkPushButtonClose");
    restart();
    open();
    EXPECT_EQ(window().Bounds().size(), QSize(1111, 666));
}

// A size given while the window is shown is in the file once the resize has ended, should the run end before the
// window is hidden; one given while it is hidden is not stored.
TEST_F(LinkWindowTest, StoresASizeGivenWhileItIsShown)
{
    imSupport& settings = *imDB::SUPRT;
    settings.DoSaveWindowLinkSize = true;
    open();
    window().SetBounds({0, 0, 1111, 666});
    ASSERT_TRUE(waitUntil([&] { return settings.WindowLinkWidth == 1111 && !settings.WritesWaiting(); }));
    ASSERT_TRUE(settings.Load());
    EXPECT_EQ(settings.WindowLinkWidth, 1111);
    EXPECT_EQ(settings.WindowLinkHeight, 666);

    click("imLinkPushButtonClose");
    window().SetBounds({0, 0, 1000, 600});
    waitOutTimersOf(1000);
    EXPECT_EQ(settings.WindowLinkWidth, 1111);
    EXPECT_FALSE(settings.WritesWaiting());
}

// On a screen narrower than the window's minimum the screens, which scroll, give way to the lists.
TEST_F(LinkWindowTest, OnANarrowScreenTheListsKeepAWidthThatShowsAName)
{
    const int screen = DesktopDisplay::DisplayAt(0).Available.width();
    const ScopedValue wide(imUI::imWindowLinkMinWidth, screen + 300);
    open();
    ASSERT_LT(window().Width(), imUI::imWindowLinkMinWidth);
    for (const auto& list : {window().imLinkListA, window().imLinkListB})
        EXPECT_GE(list->Width(), 180);
    EXPECT_GE(window().imLinkViewport->Width(), 100);
    EXPECT_LE(window().imLinkListB->Left() + window().imLinkListB->Width(), window().Width());
}

// As on a small screen at double size: a window narrower than the row of buttons has them share it, none over another,
// and a wider one gives them their widths again.
TEST_F(LinkWindowTest, InAWindowNarrowerThanItsButtonsTheyShareTheRowApart)
{
    open();
    // The minimum that a small screen makes give way.
    window().SetMinimumWidth(100);
    const auto button = [](const char* name) { return find<DesktopButton>(name); };
    const std::array row{button("imLinkPushButtonCancel"), button("imLinkPushbuttonDelete"),
                         button("imLinkPushButtonEditSave"), button("imLinkPushButtonClose")};
    const int margin = window().Width() - row.back()->Left() - row.back()->Width();
    for (const int width : {400, 520}) {
        window().SetWidth(width);
        settle();
        ASSERT_EQ(window().Width(), width);
        for (size_t index = 1; index < row.size(); ++index)
            EXPECT_GT(row[index]->Left(), row[index - 1]->Left() + row[index - 1]->Width()) << width << " " << index;
        EXPECT_EQ(row.back()->Left() + row.back()->Width(), width - margin) << width;
        for (const auto& each : row)
            EXPECT_GE(each->Width(), 60) << width;
    }
    window().SetWidth(1100);
    settle();
    for (const auto& each : row)
        EXPECT_EQ(each->Width(), 120);
}

// As on a small screen at double size, a low window keeps rows in view in both lists: each list keeps its least height
// while there is room for both, and otherwise they share it, with some of the room around the buttons given to them; a
// window of the design's height has the design's lists.
TEST_F(LinkWindowTest, InALowWindowBothListsShowTheirRows)
{
    open();
    // The minimum that a small screen makes give way.
    window().SetMinimumHeight(100);
    const auto rows = [](const Ref<imLinkList>& list) {
        const auto listbox = list->imGetVisibleListbox();
        return double(listbox->Height()) / listbox->RowHeight();
    };
    const auto bottom = [](const Ref<DesktopControl>& control) { return control->Top() + control->Height(); };
    struct Case {
        int height;
        double leastRows;
    };
    for (const Case& c : {Case{400, 2.5}, Case{350, 2.5}, Case{300, 2.5}, Case{278, 2}}) {
        SCOPED_TRACE(c.height);
        window().SetHeight(c.height);
        settle();
        ASSERT_EQ(window().Height(), c.height);
        for (const auto& list : {window().imLinkListA, window().imLinkListB})
            EXPECT_GE(rows(list), c.leastRows) << list->Name().toStdString();
        // Over the buttons, and list B's search field under its rows.
        EXPECT_LT(bottom(window().imLinkListB), find("imLinkPushButtonClose")->Top());
        EXPECT_LE(bottom(find("imLinkPushButtonClose")), c.height - 8);
        EXPECT_LT(bottom(window().imLinkViewport), find("imLinkPushButtonCancel")->Top());
        const auto search = window().imLinkListB->searchfield;
        EXPECT_GE(search->Top(), bottom(window().imLinkListB->imGetVisibleListbox()));
    }
    // The splitter stays where the low window put it; the room above the buttons is the design's again.
    window().SetHeight(563);
    settle();
    EXPECT_GE(window().imLinkListA->Height(), 90);
    EXPECT_EQ(window().imLinkListB->Top(), bottom(window().imSplitterLinkHorizontal));
    EXPECT_EQ(bottom(window().imLinkListB), 490);
    EXPECT_EQ(bottom(window().imLinkViewport), 490);
    EXPECT_EQ(bottom(window().imSplitterLinkVertical), 490);
    EXPECT_EQ(find("imLinkPushButtonClose")->Top(), 521);
}

TEST_F(LinkWindowTest, InLayoutModeGuidesCountFromTheScreen)
{
    open();
    imUI::imState->SetIsLayoutMode(true);
    const auto backdrop = window().CanvasBorder;
    imDB::imGlobalPrefs->LayoutGuidesWindowLinkHorizontal = "7.9,-3.5,abc";
    window().imLayoutLoadGuides();
    EXPECT_EQ(backdrop->guidePositions(Qt::Horizontal), "7,-3,0");
    imDB::imGlobalPrefs->LayoutGuidesWindowLinkHorizontal = "12,40.9";
    window().imLayoutLoadGuides();
    EXPECT_EQ(window().ControlByName("imGuideH")->Top(), backdrop->Top() + 12);

    drag("imCvShadowLeft", {2, 100}, {80, 100});
    EXPECT_EQ(backdrop->guidePositions(Qt::Vertical), "80");
    answerMenu("Delete Guideline");
    rightClick(window().ControlByName("imGuideH"), {3, 1});
    EXPECT_THAT(lastMenu(), testing::Contains("Show Gridlines"));
    EXPECT_EQ(backdrop->guidePositions(Qt::Horizontal), "40");
    backdrop->removeGuides();
    EXPECT_FALSE(window().ControlByName("imGuideH"));
    EXPECT_FALSE(window().ControlByName("imGuideV"));
    EXPECT_EQ(backdrop->guidePositions(Qt::Horizontal), "");
    EXPECT_EQ(backdrop->guidePositions(Qt::Vertical), "");
    imUI::imState->SetIsLayoutMode(false);
}

TEST_F(LinkWindowTest, TheLayoutMenuSwitchesTheGridAndOffersItsOppositeNextTime)
{
    open();
    imUI::imState->SetIsLayoutMode(true);
    const bool shown = imUI::imLayoutShowGridlines;
    const auto backdrop = window().CanvasBorder;
    answerMenu(shown ? "Hide Gridlines" : "Show Gridlines");
    rightClick(window().imPagePanelLink, {300, 400});
    EXPECT_EQ(imUI::imLayoutShowGridlines, !shown);
    answerMenu("");
    rightClick(window().imPagePanelLink, {300, 400});
    EXPECT_THAT(lastMenu(), testing::Contains(shown ? "Show Gridlines" : "Hide Gridlines"));
    imUI::imLayoutShowGridlines = shown;
    imUI::imState->SetIsLayoutMode(false);
}

} // namespace

namespace {

// The login leaves the window's screens until something needs them: a script of the window, or its first showing.
TEST_F(LinkWindowTest, WhatFirstNeedsItsScreensFindsThemWhole)
{
    ASSERT_TRUE(window().screensAreDeferred());
    EXPECT_EQ(printed(QString("SetText(\"%1\", \"early\")\nPrint GetText(\"%1\")").arg(kNotes), Window::link), "early");
    EXPECT_FALSE(window().screensAreDeferred());
    const qint64 rows =
        imDB::imTempTables->SelectValue("SELECT COUNT(*) FROM screen_fields WHERE WindowName = 'WindowLink'")
            .IntegerValue();
    EXPECT_EQ(qint64(window().fields().size()), rows);

    open();
    EXPECT_EQ(notes(), "pays later");
    EXPECT_EQ(qint64(window().fields().size()), rows);
    EXPECT_EQ(qint64(window().overlays().size() + window().containerOverlays().size()), rows);
    EXPECT_GE(window().MinimumWidth(), imUI::imWindowLinkMinWidth);
    EXPECT_GT(imUI::imWindowLinkMinWidth, 500);
    EXPECT_THAT(messages(), IsEmpty());
}

} // namespace

// Ctrl+L in the main window lists the registrations of the selected record in list B, ticked, whether the list or the
// record is on display, and whatever the link box holds.
TEST_F(LinkWindowTest, ShowRegistrationsListsThoseOfTheSelectedRecord)
{
    const auto main = Main::WindowMain;
    for (const bool listView : {true, false}) {
        for (const bool linkBoxFilled : {false, true}) {
            SCOPED_TRACE(testing::Message() << "list view " << listView << ", link box filled " << linkBoxFilled);
            main->imLinkBox1->ListboxLinkBox->DeleteAllRows();
            if (linkBoxFilled)
                collectRows(*main->imLinkBox1->ListboxLinkBox, {{"203", "Yoga", "event"}});
            imMenuToolbarActions::switchWindowToModule(imModul::address);
            if (!main->imDataBox1->imIsListView())
                imMenuToolbarActions::imSwitchDetailAndListView();
            imDB::moduleControllers[imModul::address]->FillListboxForID("101,102");
            lists::clickCell(main->imDataBox1->lists[imModul::address], 0, 0);
            if (!listView)
                imMenuToolbarActions::imSwitchDetailAndListView();
            press(Qt::Key_L, Qt::ControlModifier);
            ASSERT_TRUE(window().Visible());
            EXPECT_THAT(names(listB()), ElementsAre("Pottery"));
            EXPECT_THAT(tickedRows(), ElementsAre(0));
            click("imLinkPushButtonClose");
            ASSERT_FALSE(window().Visible());
        }
    }
}
