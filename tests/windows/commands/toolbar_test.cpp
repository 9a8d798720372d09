#include "command_fixture.h"

#include "controls/containers/window_splitter.h"
#include "core/db/session/connection_properties.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/toolbar/toolbar_controls.h"
#include "support/stepped_feed_clock.h"
#include "windows/shell/boxes/linked_data_box.h"

#include <array>

namespace {

class ToolbarTest : public CommandTest {
protected:
    // "Y" for each enabled segment of the editor, a blank, and the same for four of the other items.
    static std::string enabled()
    {
        std::string state;
        for (int segment = 0; segment < toolbar()->BtEditor->segmentCount(); ++segment)
            state += toolbar()->BtEditor->isEnabledForSegment(segment) ? 'Y' : '-';
        state += ' ';
        for (const char* name : {"open", "searchfield", "linkbox", "addfinance"})
            state += toolbar()->item(name)->Enabled() ? 'Y' : '-';
        return state;
    }

    void chooseInSearchMenu(const QString& item)
    {
        answerMenu(item);
        click("searchfield", {12, 12});
    }
};

TEST_F(ToolbarTest, FollowsTheListTheEditStateAndTheLevel)
{
    EXPECT_EQ(enabled(), "Y---- YY--");
    search("meier");
    EXPECT_EQ(enabled(), "YYY-Y YYYY");

    toolbars::clickSegment("editor", MainToolbar::kModifyOrCancel);
    EXPECT_EQ(enabled(), "--YY- Y---");
    EXPECT_EQ(toolbar()->BtEditor->toolTipForSegment(MainToolbar::kModifyOrCancel), "Cancel");
    type("imTF_adr_LastName", "Dropped");
    toolbars::clickSegment("editor", MainToolbar::kModifyOrCancel);
    EXPECT_EQ(enabled(), "YYY-Y YYYY");

    toolbars::clickSegment("editor", MainToolbar::kModifyOrCancel);
    type("imTF_adr_LastName", "Kept");
    toolbars::clickSegment("editor", MainToolbar::kSave);
    EXPECT_THAT(storedNames(), ElementsAre("Kept", "Meierhofer", "Obermeier"));

    command(Qt::Key_I);
    EXPECT_EQ(enabled(), "--YY- Y---");
    press(Qt::Key_Escape);
    EXPECT_FALSE(imUI::isEditingRecord());
    search("meier");

    become(Level::guest);
    EXPECT_EQ(enabled(), "----Y YY--");
}

// A search of a long table comes from the reader alone. The toolbar and the menus do not wait for its rows, which would
// hold the window until the last of them; the toolbar follows once the first rows come.
TEST_F(ToolbarTest, FollowsTheFirstRowsOfALongSearchWithoutWaitingForThem)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName) SELECT 'Untermeier' || i FROM n");
    choose("EditFind");
    type("meier");
    {
        // The search runs as the key is released; its reader may have its first rows before the search returns, on a
        // fast machine or where the window is held up, and they wait.
        const HeldFeed held;
        keyDown(Qt::Key_Return);
        keyUp(Qt::Key_Return);
        EXPECT_TRUE(list()->isFilling());
        EXPECT_EQ(list()->arrivedRowCount(), 0);
        EXPECT_EQ(enabled(), "Y---- YY--");
    }

    ASSERT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > 0; }));
    EXPECT_EQ(enabled(), "YYY-Y YYYY");
    EXPECT_EQ(list()->CellTextAt(0, 0), "Meier");
    EXPECT_EQ(list()->RowCount(), 30003);
}

TEST_F(ToolbarTest, SearchesInTheChosenWayWhichIsRememberedFromTheNextSearchOn)
{
    EXPECT_EQ(Main::WindowMain->Focus(), find("searchfield"));
    type("meier");
    EXPECT_EQ(list()->RowCount(), 0);
    press(Qt::Key_Down);
    EXPECT_EQ(list()->RowCount(), 3);
    EXPECT_EQ(list()->SelectedRowIndex(), 0);

    for (const auto& [mode, found] : {std::pair{"Begins with", 2}, {"Ends with", 2}, {"Is Exactly", 1}}) {
        chooseInSearchMenu(mode);
        search("meier");
        EXPECT_EQ(list()->RowCount(), found) << mode;
        EXPECT_TRUE(dataBox().imIsListView());
    }
    chooseInSearchMenu("Contains");
    restart();
    search("meier");
    EXPECT_EQ(list()->RowCount(), 1);

    chooseInSearchMenu("Events");
    EXPECT_EQ(dataBox().imGetActiveModul(), imModul::event);
}

// An empty field lists every record in the modes that put a wildcard around the text; with "Is Exactly" the empty
// text matches nothing, and a "%" alone lists them all. The match mode survives a restart.
TEST_F(ToolbarTest, AnEmptyFieldListsEveryRecordUnlessTheMatchIsExact)
{
    EXPECT_THAT(find("searchfield")->Tooltip().toStdString(), HasSubstr("empty field lists every record"));
    const struct {
        const char* mode;
        const char* text;
        int rows;
    } cases[] = {
        {"Begins with", "", 3}, {"Ends with", "", 3},   {"Contains", "", 3},
        {"Is Exactly", "", 0},  {"Is Exactly", "%", 3},
    };
    for (const auto& c : cases) {
        chooseInSearchMenu(c.mode);
        search("meier");
        type("searchfield", c.text);
        press(Qt::Key_Return);
        EXPECT_EQ(list()->RowCount(), c.rows) << c.mode << " '" << c.text << "'";
    }
    restart();
    type("searchfield", "");
    press(Qt::Key_Return);
    EXPECT_EQ(list()->RowCount(), 0);
}

TEST_F(ToolbarTest, AReturnThatWasPressedElsewhereSearchesNothing)
{
    Main::WindowMain->cvCatchKey->SetFocus();
    keyDown(Qt::Key_Return);
    ASSERT_TRUE(toolbar()->FocusSearchField());
    keyUp(Qt::Key_Return);
    EXPECT_EQ(list()->RowCount(), 0);
}

TEST_F(ToolbarTest, TheModuleKeysLeaveTheSearchTextAndTheFocusWhereTheyAre)
{
    type("searchfield", "mei");
    press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Main::WindowMain->imLinkedDataBox1->imGetActiveModul(), imModul::event);
    EXPECT_EQ(find<DesktopTextField>("searchfield")->Text(), "mei");
    EXPECT_EQ(Main::WindowMain->Focus(), find("searchfield"));

    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(dataBox().imGetActiveModul(), imModul::event);
    EXPECT_EQ(Main::WindowMain->Focus(), find("searchfield"));
}

// Docked at the top, the linked data hide the boxes above them: their segment is not pressed, as for a closed pane, and
// a click on it brings the boxes back.
TEST_F(ToolbarTest, MarksTheLinkedDataDockedAtTheTop)
{
    imWindowSplitter& splitter = *Main::WindowMain->SplitHorizontRight;
    const int height = dataBox().Height();
    splitter.Dock(true);
    ASSERT_TRUE(splitter.IsDocked());
    EXPECT_FALSE(toolbar()->BtDisplay->isSelectedForSegment(2));
    EXPECT_TRUE(toolbar()->BtDisplay->isSelectedForSegment(0) && toolbar()->BtDisplay->isSelectedForSegment(1));

    toolbars::clickSegment("display", 2);
    EXPECT_FALSE(splitter.IsDocked());
    EXPECT_TRUE(toolbar()->BtDisplay->isSelectedForSegment(2));
    EXPECT_GT(dataBox().Height(), height / 2);
}

TEST_F(ToolbarTest, MarksTheOpenPanesAndTheView)
{
    for (int pane = 0; pane < 3; ++pane) {
        const bool wasOpen = toolbar()->BtDisplay->isSelectedForSegment(pane);
        const QSize before(dataBox().Width(), dataBox().Height());
        toolbars::clickSegment("display", pane);
        imUI::imSetOSXToolbar();
        EXPECT_NE(toolbar()->BtDisplay->isSelectedForSegment(pane), wasOpen) << pane;
        EXPECT_EQ(dataBox().Width() + dataBox().Height() > before.width() + before.height(), wasOpen) << pane;
    }

    // Each segment shows its own view; the one shown stays.
    search("meier");
    EXPECT_EQ(toolbar()->BtViewSwitcher->selectedSegment(), 1);
    toolbars::clickSegment("viewswitcher", 1);
    EXPECT_EQ(toolbar()->BtViewSwitcher->selectedSegment(), 1);
    EXPECT_TRUE(dataBox().imIsListView());
    toolbars::clickSegment("viewswitcher", 0);
    EXPECT_EQ(toolbar()->BtViewSwitcher->selectedSegment(), 0);
    EXPECT_EQ(shownLastName(), "Meier");
    toolbars::clickSegment("viewswitcher", 0);
    EXPECT_FALSE(dataBox().imIsListView());
}

TEST_F(ToolbarTest, OffersEachItemUnderItsLabelsInTheDefaultOrder)
{
    // Identifier, label under the item while browsing, name in the customising dialog.
    const std::vector<std::array<QString, 3>> catalogue = {
        {"open", "Open", "Open"},
        {"options", "Action", "Action"},
        {"print", "Print", "Print"},
        {"log", "Log", "Log"},
        {"scripts", "Script", "Script"},
        {"display", "Panel View", "Panel View"},
        {"view", "View Selection", "View Selection"},
        {"viewswitcher", "Detail List", "Switch View"},
        {"editor", "Data Editor", "Data Editor"},
        {"layout", "Layout Editor", "Layout Editor"},
        {"link", "Link", "Link"},
        {"linkbox", "Linkbox", "Linkbox"},
        {"addinfo", "Add Info", "Add Info"},
        {"addfinance", "Invoice", "Invoice"},
        // Once the data box shows a module the label begins with another word.
        {"searchfield", "Find address", "Search"},
    };
    QStringList shown;
    for (const auto& [identifier, label, paletteLabel] : catalogue) {
        const auto item = toolbar()->item(identifier);
        ASSERT_TRUE(item) << identifier.toStdString();
        EXPECT_EQ(item->Label(), label);
        EXPECT_EQ(item->PaletteLabel, paletteLabel);
        if (identifier != "log")
            shown << identifier;
    }
    shown.insert(shown.indexOf("searchfield"), Toolbar::kFlexibleSpace);
    EXPECT_EQ(toolbar()->defaultArrangement(), shown);
    // The print button is wider, for its larger picture.
    for (const char* name : {"open", "options", "print", "log", "scripts", "layout", "link", "linkbox", "addinfo"})
        EXPECT_EQ(toolbar()->item(name)->View()->Width(), QString(name) == "print" ? 45 : 40) << name;
    // A toolbar that no data box has shown a module in yet names the addresses.
    EXPECT_EQ(makeRef<MainToolbar>()->item("searchfield")->Label(), "Search address");
}

TEST_F(ToolbarTest, OffersAdministrationOnlyToAdministrators)
{
    answerMenu("");
    click("options");
    EXPECT_THAT(lastMenu(), ElementsAre("Preferences…", "-", "Export Configuration …", "Import Configuration …", "-",
                                        "Send Database by Email…"));
    EXPECT_TRUE(toolbar()->isItemVisible("layout"));
    EXPECT_FALSE(toolbar()->isItemVisible("log"));

    become(Level::superuser);
    const auto restricted = makeRef<MainToolbar>();
    EXPECT_FALSE(restricted->item("layout"));
    answerMenu("");
    restricted->item("options")->View().cast<ToolbarButton>()->Press();
    EXPECT_THAT(lastMenu(), ElementsAre("Preferences…", "-", "Send Database by Email…"));
}

TEST_F(ToolbarTest, TheOptionsFollowTheKindOfDatabaseAndTheLevel)
{
    using Kind = imDB::isType;
    const QStringList layout = {"Export Configuration …", "Import Configuration …", "-"};
    const QStringList server = {"Show Database Server Info", "-", "Download Database…"};
    const QStringList mail = {"Send Database by Email…"};
    const QStringList download = {"Download Database…"};
    const QStringList start = {"Preferences…", "-"};
    const std::vector<std::tuple<Kind, Level, QStringList>> cases = {
        {Kind::SQLite, Level::guest, start + mail},
        {Kind::CubeSQL, Level::dbadmin, start + layout + server + mail},
        {Kind::CubeSQL, Level::superuser, start + server + mail},
        {Kind::CubeSQL, Level::user, start},
        {Kind::MySQL, Level::dbadmin, start + layout + download},
        {Kind::MySQL, Level::superuser, start + download},
        {Kind::MySQL, Level::user, start},
    };
    for (const auto& [kind, level, expected] : cases) {
        const ScopedValue onKind(imDB::imDBProps->DatabaseType, kind);
        become(level);
        const auto options = makeRef<MainToolbar>();
        answerMenu("");
        options->item("options")->View().cast<ToolbarButton>()->Press();
        std::vector<std::string> wanted;
        for (const QString& entry : expected)
            wanted.push_back(entry.toStdString());
        EXPECT_EQ(lastMenu(), wanted) << int(kind) << " " << int(level);
    }
}

} // namespace
