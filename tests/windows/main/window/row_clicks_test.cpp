/*
 * Brings the main window into many states by clicks, keys, drags, menu commands and resizing, and
 * checks after each that a click on a row of the address list selects that row. The states are
 * entries of one table, and the parameterised test runs once for each. It first asks the mouse
 * routing about a grid of points over the list, then compares the routed frames of the shown
 * controls with their widgets, and clicks the rows last. A state has to end in the list view with
 * three rows, which the test asserts before it looks further.
 */
#include "controls/containers/window_splitter.h"
#include "controls/state/edit_state.h"
#include "main_window_fixture.h"
#include "platform/base/files/folder_item.h"
#include "platform/system/desktop.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/input/mouse_router.h"
#include "support/base/paths.h"
#include "windows/shell/commands/actions.h"

#include <set>

namespace {

// One way to bring the window into a state. The function gets the running fixture, so that it can
// set the answers to menus and questions before it causes them.
struct WindowState {
    const char* name;
    std::function<void(MainWindowUser&)> reach;
};

// GoogleTest finds this overload by the argument's type and prints the name for a parameter;
// without it, a failure would show the bytes of the struct.
[[maybe_unused]] void PrintTo(const WindowState& state, std::ostream* out)
{
    *out << state.name;
}

class RowClicks : public MainWindowTest, public testing::WithParamInterface<WindowState> {
protected:
    // Climbs from the control through its parents. The ancestor itself counts as within, and a
    // null control gives false.
    static bool isWithin(Ref<DesktopControl> control, const DesktopControl& ancestor)
    {
        for (; control; control = control->Parent())
            if (control.get() == &ancestor)
                return true;
        return false;
    }

    // Where the mouse routing thinks each shown control is, against where its widget is shown.
    static void expectWidgetsWhereTheirFramesAre(const DesktopControl& parent, std::set<std::string>& misplaced)
    {
        for (const DesktopControl* child : parent.children()) {
            // The children of a hidden control are skipped with it, as the recursion is below this
            // line.
            if (!child->isShown())
                continue;
            const QRect frame(child->originInWindow(), child->Bounds().size());
            if (const QRect shown = shownBounds(*child); shown != frame)
                misplaced.insert(child->Name().toStdString() + ": routed at " + text(frame) + ", shown at " +
                                 text(shown));
            expectWidgetsWhereTheirFramesAre(*child, misplaced);
        }
    }

    static std::string text(const QRect& area)
    {
        return std::to_string(area.x()) + "," + std::to_string(area.y()) + " " + std::to_string(area.width()) + "x" +
               std::to_string(area.height());
    }

    // Joins the names in the order of the route. An empty route gives an empty text, so a point
    // that no control takes is reported with nothing after the colon.
    static std::string describe(const MouseRouter::Route& route)
    {
        std::string text;
        for (const auto& control : route)
            text += control->Name().toStdString() + " ";
        return text;
    }
};

TEST_P(RowClicks, ARowOfTheAddressListTakesItsClick)
{
    GetParam().reach(*this);
    settle();
    // Drops what was said on the way to the state, which is not checked here.
    messages();
    ASSERT_TRUE(dataBox().imIsListView());
    const auto shown = list();
    ASSERT_EQ(shown->RowCount(), 3);
    // Every point of the list, its rows' middles among them, is offered to the list first.
    std::set<std::string> foreign;
    // A point every 6 units in both directions is close enough to meet a narrow strip that lies
    // over the list. The set keeps each differing route once, so a covered area is reported once
    // and not for each of its points.
    for (int y = 0; y < shown->Height(); y += 6)
        for (int x = 0; x < shown->Width(); x += 6) {
            // The routing takes points of the window, so the list's own origin is added to the
            // point within the list.
            const auto route = MouseRouter::routeAt(window(), shown->originInWindow() + QPoint(x, y));
            if (route.empty() || !isWithin(route.front(), *shown))
                foreign.insert(describe(route));
        }
    // These failures are not fatal: each foreign route is named, and the frames and the clicks are
    // still checked.
    for (const auto& each : foreign)
        ADD_FAILURE() << "over the list: " << each;
    std::set<std::string> misplaced;
    expectWidgetsWhereTheirFramesAre(window(), misplaced);
    for (const auto& each : misplaced)
        ADD_FAILURE() << "misplaced: " << each;
    for (int row = 0; row < 3; ++row) {
        lists::clickCell(shown, row);
        EXPECT_EQ(shown->RowCount(), 3) << "after a click on row " << row;
        // The rows are clicked from the top down, so a click that went elsewhere leaves the
        // selection of the row before and fails here.
        EXPECT_EQ(shown->SelectedRowIndex(), row);
    }
}

void toDetailAndBack(MainWindowUser&)
{
    Driver::press(Qt::Key_Return);
    imMenuToolbarActions::imSwitchDetailAndListView();
}

void openMeier()
{
    const auto list = Main::WindowMain->imDataBox1->imGetActiveListbox();
    lists::doubleClickCell(list, lists::rowWith(list, "Meier"));
}

void toListView()
{
    // The command switches to whichever view is not shown, so it is given only outside the list
    // view; otherwise it would leave the list.
    if (!Main::WindowMain->imDataBox1->imIsListView())
        imMenuToolbarActions::imSwitchDetailAndListView();
}

// In the detail view of an edited address: a file dropped from another program, Delete File… cancelled, the file
// opened, the record saved, and back to the list.
void attachAndCancelADeletion(MainWindowUser& user)
{
    openMeier();
    Driver::click("imTF_adr_LastName");
    const auto files = Driver::find<DesktopListBox>("imFB_adr_Attachments");
    // Climbs from the attachments to the window and turns each page panel on the way to the page
    // that holds them, so that nested panels are handled too. A child with a negative index is on
    // no page and is passed over. On a page that is not turned to, the list could take neither the
    // drop nor the clicks.
    for (Ref<DesktopControl> child = files; child->Parent(); child = child->Parent())
        if (auto* pages = dynamic_cast<DesktopPagePanel*>(child->Parent().get()); pages && child->PanelIndex() >= 0)
            pages->SetSelectedPanelIndex(child->PanelIndex());
    const QString path = support::inHome("note.txt");
    FolderItem(path).writeAll("note");
    const bool taken = drags::dropFiles({files, QPoint(files->Width() / 2, files->Height() / 2)}, {path});
    ASSERT_TRUE(taken);
    files->SetSelectedRowIndex(0);
    // Both answers are set before the right-click: the first chooses from its menu, the second
    // replies to the question that follows.
    user.answerMenu("DeleteFiles");
    user.answer("Cancel");
    Driver::rightClick(files, files->cellBounds(0, 1).center());
    // The file is taken here instead of being handed to another program, and the empty function
    // after the right-click ends that.
    desktop::interceptOpening([](const QString&) { return true; });
    user.answerMenu("OpenFiles");
    Driver::rightClick(files, files->cellBounds(0, 1).center());
    desktop::interceptOpening({});
    Driver::choose("EditSave");
    toListView();
}

// Layout mode entered and cancelled, which leaves the lists empty as entering cleared the results, and the records
// listed again.
void layoutModeAndListAgain()
{
    Driver::choose("AdminModifyScreenLayoutEdit");
    Driver::choose("AdminModifyScreenLayoutCancel");
    // The search is typed into the field that this command turns to, and the line break at its end
    // starts it.
    Driver::choose("EditFind");
    Driver::type("%\n");
    toListView();
}

// The second double-click undoes the first, so the panes should end as they began; what may stay
// behind is a frame that did not follow.
void collapseAndShow(const Ref<imWindowSplitter>& splitter)
{
    Driver::doubleClick(splitter);
    Driver::doubleClick(splitter);
}

// The names become part of the tests' names, so they must differ from each other and hold only
// letters, digits and underscores.
const WindowState kStates[] = {
    {"list", [](MainWindowUser&) {}},
    {"detail_and_back", toDetailAndBack},
    {"left_column_collapsed", [](MainWindowUser&) { Driver::doubleClick(Main::WindowMain->SplitVerticalLeft); }},
    {"left_column_collapsed_and_shown", [](MainWindowUser&) { collapseAndShow(Main::WindowMain->SplitVerticalLeft); }},
    {"right_column_collapsed", [](MainWindowUser&) { Driver::doubleClick(Main::WindowMain->SplitVerticalTopRight); }},
    {"right_column_collapsed_and_shown",
     [](MainWindowUser&) { collapseAndShow(Main::WindowMain->SplitVerticalTopRight); }},
    {"linked_collapsed_and_shown", [](MainWindowUser&) { collapseAndShow(Main::WindowMain->SplitHorizontRight); }},
    {"links_collapsed_and_shown", [](MainWindowUser&) { collapseAndShow(Main::WindowMain->SplitHorizontLeft); }},
    {"layout_mode", [](MainWindowUser&) { layoutModeAndListAgain(); }},
    {"search",
     [](MainWindowUser&) {
         Driver::choose("EditFind");
         Driver::type("%\n");
     }},
    {"attach_and_cancel_a_deletion", attachAndCancelADeletion},
    {"script_manager",
     [](MainWindowUser&) {
         Driver::choose("ScriptManageScripts");
         Driver::press(Qt::Key_W, Qt::ControlModifier);
     }},
    {"layout_mode_from_detail",
     [](MainWindowUser&) {
         openMeier();
         layoutModeAndListAgain();
     }},
    {"all_in_one_session",
     [](MainWindowUser& user) {
         // The steps of several other states follow each other in one window, so that what one
         // leaves behind meets the next.
         attachAndCancelADeletion(user);
         collapseAndShow(Main::WindowMain->SplitVerticalLeft);
         collapseAndShow(Main::WindowMain->SplitVerticalTopRight);
         for (int pane = 0; pane < 6; ++pane)
             toolbars::clickSegment("display", pane % 3);
         Driver::press(Qt::Key_Return);
         layoutModeAndListAgain();
         // The window is first made as narrow as it allows and then wide, so the layout has to
         // shrink and to grow again.
         Main::WindowMain->SetWidth(Main::WindowMain->minimumOnScreen().width());
         Main::WindowMain->SetWidth(1800);
     }},
    {"panes_closed_from_the_toolbar",
     [](MainWindowUser&) {
         for (int pane = 0; pane < 3; ++pane)
             toolbars::clickSegment("display", pane);
     }},
    {"panes_closed_and_opened_from_the_toolbar",
     [](MainWindowUser&) {
         // Six clicks on three segments go 0, 1, 2, 0, 1, 2: the first round closes the panes and
         // the second opens them again.
         for (int pane = 0; pane < 6; ++pane)
             toolbars::clickSegment("display", pane % 3);
     }},
    {"arrangements",
     [](MainWindowUser&) {
         // The first arrangement comes again at the end, so that it is also reached from another
         // one.
         for (const char* arrangement : {"ViewRestore1", "ViewRestore2", "ViewRestore3", "ViewRestore1"})
             Driver::choose(arrangement);
         toListView();
     }},
    {"folder_dragged_onto_the_list",
     [](MainWindowUser&) {
         const auto folders = Main::WindowMain->imTreeViewBox1->imGetActiveTreeView();
         const auto list = Main::WindowMain->imDataBox1->imGetActiveListbox();
         drags::dragAndDrop(trees::node(folders, "MEMBERS"), lists::cell(list, 1));
     }},
    {"row_dragged_onto_a_folder",
     [](MainWindowUser&) {
         const auto folders = Main::WindowMain->imTreeViewBox1->imGetActiveTreeView();
         const auto list = Main::WindowMain->imDataBox1->imGetActiveListbox();
         drags::dragAndDrop(lists::cell(list, 1), trees::node(folders, "STAFF"));
     }},
    {"folder_dragged_and_given_up",
     [](MainWindowUser&) {
         const auto folders = Main::WindowMain->imTreeViewBox1->imGetActiveTreeView();
         const auto list = Main::WindowMain->imDataBox1->imGetActiveListbox();
         // The drag passes over a row of the list before it is given up, so the list has seen it
         // without getting a drop.
         drags::dragAndCancel(trees::node(folders, "MEMBERS"), {lists::cell(list, 1)});
     }},
    {"narrow", [](MainWindowUser&) { Main::WindowMain->SetWidth(Main::WindowMain->minimumOnScreen().width()); }},
    {"wide", [](MainWindowUser&) { Main::WindowMain->SetWidth(1800); }},
};

INSTANTIATE_TEST_SUITE_P(States, RowClicks, testing::ValuesIn(kStates),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
