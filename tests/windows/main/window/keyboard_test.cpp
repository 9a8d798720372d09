// What is done by dragging or on a header can be done without the mouse too.
#include "controls/containers/panel_box.h"
#include "controls/containers/tab_bar.h"
#include "controls/containers/window_splitter.h"
#include "controls/fields/choice_fields.h"
#include "controls/state/edit_state.h"
#include "core/texts/module_texts.h"
#include "main_window_fixture.h"
#include "platform/ui/controls/canvas.h"
#include "support/ui/accessibility_events.h"
#include "windows/main/window_layout.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/shell/toolbar/search_field.h"
#include "windows/state/view_state.h"

using testing::ElementsAre;

namespace {

class KeyboardAlone : public MainWindowTest {
protected:
    static bool tabTo(const Ref<DesktopControl>& control)
    {
        for (int step = 0; step < 20 && !control->HasFocus(); ++step)
            press(Qt::Key_Tab);
        return control->HasFocus();
    }

    void chooseByMenuKey(const QString& item)
    {
        answerMenu(item);
        press(Qt::Key_Menu);
    }
};

TEST_F(KeyboardAlone, SortsTheList)
{
    const int column = columnWith("Anna");
    chooseByMenuKey(list()->HeaderAt(column));
    EXPECT_EQ(lastMenu().front(), "Show Registrations");
    chooseByMenuKey(list()->HeaderAt(column));
    EXPECT_THAT(lists::column(list(), column), ElementsAre("Cleo", "Ben", "Anna"));
}

TEST_F(KeyboardAlone, FilesTheSelectedRecordIntoTheSelectedFolder)
{
    // Enough of them to reach the middle of the tree, where the menu opens.
    for (int folder = 0; folder < 40; ++folder)
        execute("INSERT INTO im_keyword_adr (keyword, parent_id) VALUES (?, 0)", {QString("Z%1").arg(folder)});
    restart();
    search("zeller");
    ASSERT_TRUE(tabTo(folders()));
    press(Qt::Key_Home);
    press(Qt::Key_Down);
    chooseByMenuKey("MenuAddToFolder");
    waitUntil([] { return count("im_key_adr") > 0; });
    EXPECT_THAT(rows("SELECT adr_id, key_id FROM im_key_adr"), ElementsAre("3|2"));
}

// The dividers between the boxes are no stops of the Tab round: F8 takes the focus to each in turn and round, Shift+F8
// back; the arrow keys and Space move and dock the one that has it, and Escape or Tab gives the focus back.
TEST_F(KeyboardAlone, MovesAndDocksASplitter)
{
    const std::vector dividers{window().SplitHorizontLeft, window().SplitVerticalLeft, window().SplitHorizontRight,
                               window().SplitVerticalTopRight};
    for (const auto& divider : dividers)
        EXPECT_FALSE(tabTo(divider)) << divider->Name().toStdString();
    click("searchfield");
    const auto field = window().Focus();
    ASSERT_TRUE(field);
    for (const auto& divider : dividers) {
        press(Qt::Key_F8);
        EXPECT_TRUE(divider->HasFocus()) << divider->Name().toStdString();
    }
    press(Qt::Key_F8);
    EXPECT_TRUE(dividers.front()->HasFocus());
    press(Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_TRUE(dividers.back()->HasFocus());
    const auto splitter = window().SplitVerticalLeft;
    for (const auto key : {Qt::Key_Escape, Qt::Key_Tab}) {
        press(Qt::Key_F8);
        press(Qt::Key_F8);
        ASSERT_TRUE(splitter->HasFocus());
        press(key);
        EXPECT_EQ(window().Focus(), field) << (key == Qt::Key_Tab ? "Tab" : "Escape");
    }
    const int width = window().imTreeViewBox1->Width();
    press(Qt::Key_F8);
    press(Qt::Key_F8);
    press(Qt::Key_Left);
    press(Qt::Key_Space);
    EXPECT_TRUE(splitter->IsDocked());
    press(Qt::Key_Space);
    EXPECT_EQ(window().imTreeViewBox1->Width(), width - 10);
}

// The folders' pane closed while its tree had the focus, which Tab does not take from a tree of no width.
TEST_F(KeyboardAlone, TheMenuKeysNeverOpenTheMenuOfAClosedPane)
{
    ASSERT_TRUE(tabTo(folders()));
    imUI::imSetPanel(int(imUI::Pane::tags));
    settle();
    ASSERT_FALSE(imUI::isPaneOpen(imUI::Pane::tags));
    click("searchfield");
    press(Qt::Key_Tab);
    for (const auto& [key, modifiers] :
         {std::pair(Qt::Key_F10, Qt::ShiftModifier), std::pair(Qt::Key_Menu, Qt::NoModifier)}) {
        answerMenu("");
        press(key, modifiers);
        EXPECT_THAT(lastMenu(), testing::Not(testing::Contains("Show Child Records")));
    }
}

// In the detail view Tab sends the focus from the window into the record shown; with no record to take it, Tab goes on
// along the window, round to the toolbar, rather than staying where it was.
TEST_F(KeyboardAlone, TabGoesOnFromADetailViewWithoutARecord)
{
    select("Meier");
    press(Qt::Key_Return);
    ASSERT_FALSE(dataBox().imIsListView());
    window().cvCatchKey->SetFocus();
    press(Qt::Key_Tab);
    EXPECT_FALSE(window().cvCatchKey->HasFocus());

    execute("DELETE FROM im_addresses");
    restart();
    if (dataBox().imIsListView())
        imMenuToolbarActions::imSwitchDetailAndListView();
    ASSERT_FALSE(dataBox().imIsListView());
    window().cvCatchKey->SetFocus();
    ASSERT_TRUE(window().cvCatchKey->HasFocus());
    EXPECT_TRUE(tabTo(window().OSXMainToolbar->item("open")->View()));
}

// The Tab round from inside a record shown goes on along the window, past the key catcher that sends Tab into the
// record, round to the toolbar and the folder tree, also where the tree holds no folder yet.
TEST_F(KeyboardAlone, TheTabRoundOfARecordShownComesRoundToTheToolbarAndTheFolders)
{
    execute("DELETE FROM im_keyword_adr");
    restart();
    search("meier");
    select("Meier");
    press(Qt::Key_Return);
    ASSERT_FALSE(dataBox().imIsListView());
    window().cvCatchKey->SetFocus();
    press(Qt::Key_Tab);
    ASSERT_FALSE(window().cvCatchKey->HasFocus());
    const auto reaches = [](const Ref<DesktopControl>& control) {
        for (int step = 0; step < 100 && !control->HasFocus(); ++step)
            press(Qt::Key_Tab);
        return control->HasFocus();
    };
    EXPECT_TRUE(reaches(window().OSXMainToolbar->item("open")->View()));
    EXPECT_TRUE(reaches(folders()));
    press(Qt::Key_Tab);
    EXPECT_FALSE(dataBox().imIsListView());
}

// Escape and Tab on a divider give the focus back to the field of the record shown that had it, and do nothing there:
// Escape let go in the record would go to the list.
TEST_F(KeyboardAlone, EscapeOrTabOnADividerGoesBackToTheRecordShown)
{
    select("Meier");
    press(Qt::Key_Return);
    window().cvCatchKey->SetFocus();
    press(Qt::Key_Tab);
    const auto field = window().Focus();
    ASSERT_TRUE(field && field != window().cvCatchKey);
    for (const auto key : {Qt::Key_Escape, Qt::Key_Tab}) {
        press(Qt::Key_F8);
        ASSERT_NE(window().Focus(), field);
        press(key);
        EXPECT_EQ(window().Focus(), field) << (key == Qt::Key_Tab ? "Tab" : "Escape");
        EXPECT_FALSE(dataBox().imIsListView()) << (key == Qt::Key_Tab ? "Tab" : "Escape");
    }
}

// A module's list takes the keys from the list that a switch of modules hides, by a key or by its tab, so that Down
// goes on through that module's records; a search being typed keeps them. The detail view gives them to the window.
TEST_F(KeyboardAlone, AModuleSwitchInTheListViewHandsTheKeysToThatModulesList)
{
    ASSERT_TRUE(dataBox().imIsListView());
    const auto listOf = [](imModul module) { return dataBox().lists[module]; };
    list()->SetFocus();
    command(Qt::Key_2);
    EXPECT_TRUE(listOf(imModul::event)->HasFocus());
    clickTab(dataBox(), imModul::address);
    EXPECT_TRUE(listOf(imModul::address)->HasFocus());

    click("searchfield");
    command(Qt::Key_2);
    EXPECT_TRUE(window().OSXMainToolbar->SearchField->HasFocus());

    imMenuToolbarActions::imSwitchDetailAndListView();
    ASSERT_FALSE(dataBox().imIsListView());
    window().cvCatchKey->SetFocus();
    command(Qt::Key_1);
    EXPECT_TRUE(window().cvCatchKey->HasFocus());
}

// A switch of modules that leaves the focus where it is, on the record shown or in the search field, renames what it is
// on, which a screen reader does not say: the module's page is told. Ctrl+Shift+Tab, which ends in the search field,
// tells the linked records' tab.
TEST_F(KeyboardAlone, ASwitchThatLeavesTheFocusInPlaceTellsThePageItComesTo)
{
    select("Meier");
    press(Qt::Key_Return);
    ASSERT_FALSE(dataBox().imIsListView());
    window().cvCatchKey->SetFocus();
    settle();
    HeardEvents events;
    const auto told = [&events] {
        std::vector<std::string> names;
        // What is told once read waits until the events of the switch have died down.
        waitUntil(
            [&] {
                for (const auto& one : events.take())
                    if (QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(one.object);
                        one.type == QAccessible::ObjectShow && reader && reader->role() == QAccessible::Notification)
                        names.push_back(nameOf(*reader));
                return !names.empty();
            },
            15000);
        return names;
    };
    const auto tabShown = [](const imTabBar& tabs) { return tabs.imTabs[tabs.imTabsActiveIndex].toStdString(); };
    command(Qt::Key_2);
    ASSERT_TRUE(window().cvCatchKey->HasFocus());
    EXPECT_THAT(told(), ElementsAre("EVENTS page"));
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_THAT(told(), ElementsAre(tabShown(*dataBox().imTabBar1) + " page"));
    press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(window().OSXMainToolbar->SearchField->HasFocus());
    EXPECT_THAT(told(), ElementsAre(tabShown(*window().imLinkedDataBox1->imTabBar1) + " page"));
    command(Qt::Key_1);
    ASSERT_TRUE(window().OSXMainToolbar->SearchField->HasFocus());
    EXPECT_THAT(told(), ElementsAre("ADDRESSES page"));
}

// A record opened from the list by Return or by turning to the detail view, and each that the arrows step to, is told
// by its name, as the link lists name it: what has the keys then reads as the module shown, and the record's fields
// only as Tab comes to them.
TEST_F(KeyboardAlone, ARecordOpenedOrSteppedToIsToldByItsName)
{
    select("Meier");
    ASSERT_EQ(lists::rowWith(list(), "zeller"), list()->SelectedRowIndex() + 1);
    HeardEvents events;
    press(Qt::Key_Return);
    ASSERT_FALSE(dataBox().imIsListView());
    EXPECT_THAT(events.told(), ElementsAre("Anna Meier"));
    press(Qt::Key_Down);
    EXPECT_THAT(events.told(), ElementsAre("Cleo Zeller"));
    press(Qt::Key_Up);
    EXPECT_THAT(events.told(), ElementsAre("Anna Meier"));

    imMenuToolbarActions::imSwitchDetailAndListView();
    ASSERT_TRUE(dataBox().imIsListView());
    select("zeller");
    imMenuToolbarActions::imSwitchDetailAndListView();
    ASSERT_FALSE(dataBox().imIsListView());
    EXPECT_THAT(events.told(), ElementsAre("Cleo Zeller")) << "the detail view turned to";
}

// In the detail view the record that a switch of modules brings up takes the keys from wherever they were: a field of
// the screen that goes, the tool bar, the record before. What takes them lies over the area that shows the record,
// where a magnifier that follows the focus then looks, reads to the assistive tools as the module shown, and lets the
// mouse through to the fields.
TEST_F(KeyboardAlone, AModuleSwitchInTheDetailViewHandsTheKeysToTheRecordShown)
{
    open("Meier");
    ASSERT_FALSE(dataBox().imIsListView());
    const auto catcher = window().cvCatchKey;
    const auto recordArea = [] {
        const QRect viewport = dataBox().detailViewport();
        return QRect(dataBox().originInWindow() + viewport.topLeft(), viewport.size());
    };
    const std::tuple<const char*, std::function<void()>, imModul> switches[] = {
        {"from a field",
         [&catcher] {
             press(Qt::Key_Tab);
             ASSERT_FALSE(catcher->HasFocus());
             command(Qt::Key_2);
         },
         imModul::event},
        {"from the tool bar to the record shown before",
         [] {
             ASSERT_TRUE(tabTo(window().OSXMainToolbar->item("open")->View()));
             command(Qt::Key_1);
         },
         imModul::address},
        {"by the tab", [] { clickTab(dataBox(), imModul::event); }, imModul::event},
        {"by the tab back", [] { clickTab(dataBox(), imModul::address); }, imModul::address},
    };
    for (const auto& [way, switchModule, module] : switches) {
        SCOPED_TRACE(way);
        switchModule();
        EXPECT_TRUE(catcher->HasFocus());
        EXPECT_EQ(catcher->accessibleName(), moduleTexts::plural(module));
        EXPECT_EQ(catcher->Bounds(), recordArea());
    }
    window().SetWidth(window().Width() - 100);
    EXPECT_EQ(catcher->Bounds(), recordArea());

    press(Qt::Key_Down);
    EXPECT_NE(shownLastName(), "Meier");
    click("imTF_adr_LastName");
    EXPECT_TRUE(imUI::imState->IsEditMode());
    press(Qt::Key_Escape);
}

// A page of the record turned to, by its tab, by Ctrl+Page Down or by the tools' press, takes the focus from the field
// of the page that goes, where the window kept it and nothing was heard; and Tab from where the keys rest afterwards
// goes into the page shown, also where the field last worked in lies on the page turned away.
TEST_F(KeyboardAlone, ThePageTurnedToTakesTheFocus)
{
    open("Meier");
    const auto pages = [] { return window().find<imPanelBox>("imPanelBox_adr_Pages"); };
    const auto hasFocus = [](const char* name) { return window().find(name)->control().HasFocus(); };
    const std::pair<const char*, std::function<void()>> turns[] = {
        {"by the tab", [&pages] { pages()->SetPanelTab(1); }},
        {"by the keys", [] { command(Qt::Key_PageDown); }},
    };
    for (const auto& [way, turn] : turns) {
        SCOPED_TRACE(way);
        pages()->SetPanelTab(0);
        click("imTF_adr_LastName");
        ASSERT_TRUE(hasFocus("imTF_adr_LastName"));
        turn();
        ASSERT_EQ(pages()->PagePanel1->SelectedPanelIndex(), 1);
        EXPECT_TRUE(hasFocus("imTA_adr_Notes"));
        press(Qt::Key_Escape);
        ASSERT_FALSE(imUI::imState->IsEditMode());
    }

    // Last worked in: the last name, on the page turned away.
    pages()->SetPanelTab(0);
    click("imTF_adr_LastName");
    press(Qt::Key_Escape);
    pages()->SetPanelTab(1);
    window().cvCatchKey->SetFocus();
    ASSERT_TRUE(window().cvCatchKey->HasFocus());
    press(Qt::Key_Tab);
    EXPECT_TRUE(hasFocus("imTA_adr_Notes"));
}

// The last page, Files, has no field that takes the focus, which goes on to "Shown as" below the pages: Ctrl+Page Down
// and Ctrl+Page Up turn the pages from there as from a field on a page, where they did nothing.
TEST_F(KeyboardAlone, CtrlPageDownTurnsThePagesFromTheFieldsBelowThem)
{
    open("Meier");
    const auto pages = window().find<imPanelBox>("imPanelBox_adr_Pages");
    const auto shownAs = window().find("imTF_adr_Linkbox");
    ASSERT_TRUE(pages && shownAs);
    const int last = pages->PagePanel1->PanelCount() - 1;
    click("imTF_adr_LastName");
    for (int page = 1; page <= last; ++page)
        command(Qt::Key_PageDown);
    ASSERT_EQ(pages->PagePanel1->SelectedPanelIndex(), last);
    ASSERT_TRUE(shownAs->control().HasFocus());
    command(Qt::Key_PageDown);
    EXPECT_EQ(pages->PagePanel1->SelectedPanelIndex(), 0);
    pages->SetPanelTab(0);
    shownAs->control().SetFocus();
    command(Qt::Key_PageUp);
    EXPECT_EQ(pages->PagePanel1->SelectedPanelIndex(), last);

    // From every field that takes the focus, on each page and below them.
    int tried = 0;
    for (const auto& field : window().fields("address")) {
        DesktopControl& control = field->control();
        int page = 0;
        for (const auto& enclosing : control.withAncestors())
            if (enclosing->Parent() == pages->PagePanel1)
                page = enclosing->PanelIndex();
        pages->SetPanelTab(page);
        control.SetFocus();
        if (!control.HasFocus())
            continue;
        ++tried;
        command(Qt::Key_PageDown);
        EXPECT_EQ(pages->PagePanel1->SelectedPanelIndex(), (page + 1) % (last + 1)) << field->imName.toStdString();
    }
    EXPECT_GT(tried, 10);
    press(Qt::Key_Escape);
}

// Ctrl+M and Ctrl+I tell that the edit or the new record has begun: from the field where typing begins, the focus
// stays put and a screen reader heard nothing of it.
TEST_F(KeyboardAlone, AnEditOrANewRecordBegunByTheKeysIsTold)
{
    const std::pair<Qt::Key, const char*> begins[] = {{Qt::Key_M, "Editing the record."}, {Qt::Key_I, "New record."}};
    for (const auto& [key, text] : begins) {
        SCOPED_TRACE(text);
        open("Meier");
        window().find("imCO_adr_Salutation")->control().SetFocus();
        settle();
        HeardEvents events;
        command(key);
        ASSERT_TRUE(window().find("imCO_adr_Salutation")->control().HasFocus());
        EXPECT_THAT(events.told(), ElementsAre(text));
        press(Qt::Key_Escape);
        press(Qt::Key_Escape);
    }
}

// Ctrl+M in an edit that a press or typing began stores the record, as Ctrl+S does, and tells it so: the focus goes to
// the search field, and a screen reader heard only that field, as if nothing had been stored.
TEST_F(KeyboardAlone, AnEditFinishedByModifyIsToldAsStored)
{
    open("Meier");
    click("imTF_adr_City");
    type("Basel");
    ASSERT_TRUE(imUI::imState->IsEditMode());
    HeardEvents events;
    command(Qt::Key_M);
    ASSERT_FALSE(imUI::imState->IsEditMode());
    EXPECT_EQ(value("SELECT City FROM im_addresses WHERE LastName = 'Meier'").StringValue(), "Basel");
    EXPECT_THAT(events.told(), ElementsAre("The record was saved."));
}

// A record left on its last page, Files, which holds no field that takes the keys: a new record or an edit begun by the
// keys turns the pages to the one with the field where typing begins, where the keys stayed on the hidden page and
// every letter typed went nowhere.
TEST_F(KeyboardAlone, ANewRecordOrAnEditBeginsWhereItsFirstFieldTakesTheKeys)
{
    const auto pages = window().find<imPanelBox>("imPanelBox_adr_Pages");
    ASSERT_TRUE(pages);
    const int last = pages->PagePanel1->PanelCount() - 1;
    const std::pair<const char*, std::function<void()>> begins[] = {
        {"an edit", [] { command(Qt::Key_M); }},
        {"a new record", [] { command(Qt::Key_I); }},
    };
    for (const auto& [what, begin] : begins) {
        SCOPED_TRACE(what);
        open("Meier");
        pages->SetPanelTab(last);
        window().cvCatchKey->SetFocus();
        begin();
        ASSERT_TRUE(imUI::imState->IsInsertMode() || imUI::imState->IsEditMode());
        const auto focus = window().Focus();
        ASSERT_TRUE(focus);
        EXPECT_TRUE(focus->isShown());
        EXPECT_EQ(pages->PagePanel1->SelectedPanelIndex(), 0);
        type("Dr.");
        EXPECT_TRUE(find<imComboBox>("imCO_adr_Salutation")->Text().endsWith("Dr."));
        press(Qt::Key_Escape);
        ASSERT_FALSE(imUI::imState->IsInsertMode() || imUI::imState->IsEditMode());
        // Back to the list.
        press(Qt::Key_Escape);
    }
}

// Tab in a text area of a record shown goes on to the screen's next field; from the last one of its page, whose next
// field lies on a page not shown, it goes on along the window's round, where it stayed in the text area for good.
TEST_F(KeyboardAlone, TabGoesOnFromTheLastTextAreaOfAPage)
{
    execute("INSERT INTO im_events (Title) VALUES ('Pottery')");
    restart();
    command(Qt::Key_2);
    search("pottery");
    open("Pottery");
    const auto hasFocus = [](const char* name) { return window().find(name)->control().HasFocus(); };
    window().find("imTA_evt_Description")->control().SetFocus();
    ASSERT_TRUE(hasFocus("imTA_evt_Description"));
    ASSERT_FALSE(imUI::imState->IsEditMode());
    press(Qt::Key_Tab);
    EXPECT_FALSE(hasFocus("imTA_evt_Description"));
    EXPECT_FALSE(imUI::imState->IsEditMode());
}

} // namespace
