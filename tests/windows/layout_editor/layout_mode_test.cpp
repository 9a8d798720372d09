// Layout mode on the main window, through its menus and keys: entering and leaving, the history of its edits, the
// restore that fails half way, the rename of a container, saving, the guides and the overlays' keys.
#include "controls/chrome/canvas_shadow.h"
#include "controls/containers/panel_box.h"
#include "controls/containers/window_splitter.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/text_fields.h"
#include "controls/helpers/record_scroller.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/state/edit_state.h"
#include "controls/state/field_look.h"
#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/db/layout/layout_commands.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/log/log_entry.h"
#include "core/modules.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/module_texts.h"
#include "core/texts/texts.h"
#include "core/util/file_helpers.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/accessibility/event_gate.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/menus/menu_item.h"
#include "support/behind_wheel.h"
#include "support/driver_lists.h"
#include "support/failing_statement.h"
#include "support/main_window_user.h"
#include "support/ui/accessibility_events.h"
#include "support/ui/hide_count.h"
#include "windows/layout_editor/container_edits.h"
#include "windows/layout_editor/deleting.h"
#include "windows/layout_editor/drop_target.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/layout_queries.h"
#include "windows/layout_editor/property_sheets.h"
#include "windows/layout_editor/selection.h"
#include "windows/link/link_window.h"
#include "windows/lists/list_selection.h"
#include "windows/login/login_window.h"
#include "windows/records/module_controller.h"
#include "windows/script/manager_window/script_manager_window.h"
#include "windows/shell/boxes/box.h"
#include "windows/shell/boxes/data/layout_guides.h"
#include "windows/shell/boxes/data/minimum_area_lines.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/boxes/tree_box.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/menus/menu_bars.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/shell/toolbar/search_field.h"
#include "windows/state/view_state.h"

#include <QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <functional>
#include <map>

using support::hidesDuring;
using testing::AllOf;
using testing::AnyOf;
using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

namespace {

const QString kCity = QStringLiteral("imTF_adr_City");
constexpr char kStreet[] = "imTF_adr_Street";
// Directly on the screen, in no container.
constexpr char kLinkbox[] = "imTF_adr_Linkbox";

class LayoutMode : public MainWindowUser {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        execute("INSERT INTO im_addresses (id, LastName, FirstName, City, Linkbox) VALUES (1, 'Meier', 'Anna', 'Bern', "
                "'Anna Meier'), (2, 'O''Neil', 'Ben', 'Zürich', 'Ben O''Neil')");
    }

    void TearDown() override
    {
        if (imUI::isLayouting()) {
            choose("AdminModifyScreenLayoutCancel");
            settleHistory();
        }
        MainWindowUser::TearDown();
    }

    void enter()
    {
        choose("AdminModifyScreenLayoutEdit");
        settleHistory();
        ASSERT_TRUE(imUI::isLayouting());
    }

    // The deferred checkpoints and restores run.
    static void settleHistory()
    {
        wait(5);
        ASSERT_TRUE(waitUntil([] {
            const auto& editor = imScreenEditor::state();
            return !imScreenEditor::imHistoryBusy() && !editor.mCheckpointCall.isPending();
        }));
        settle();
    }

    static QByteArray layout() { return imScreenEditor::imHistorySnapshot(); }
    static QStringList rowsOf(const QString& query)
    {
        QStringList found;
        imDB::imTempTables->ForEachRow(query, {}, [&](const RowSet& row) { found << row.StringAt(0); });
        return found;
    }

    static Ref<imUI::imField> field(const QString& name) { return window().find(name)->FldProperties; }
    static Ref<LayoutOverlay> overlay(const QString& name) { return field(name)->ov.lock(); }
    // The part of the data box, in the window's coordinates, that shows the detail screen between the bars and the
    // rulers.
    static QRect designedArea()
    {
        QRect area = dataBox().detailViewport().translated(dataBox().originInWindow());
        for (DesktopControl* child : dataBox().children()) {
            const auto* ruler = dynamic_cast<imCanvasShadow*>(child);
            if (!ruler || !ruler->Visible())
                continue;
            const QRect strip(ruler->originInWindow(), ruler->Bounds().size());
            if (ruler->Height() > ruler->Width())
                (strip.center().x() < area.center().x() ? area.setLeft(strip.right() + 1)
                                                        : area.setRight(strip.left() - 1));
            else
                (strip.center().y() < area.center().y() ? area.setTop(strip.bottom() + 1)
                                                        : area.setBottom(strip.top() - 1));
        }
        return area;
    }
    static QString column(const QString& name, const QString& column)
    {
        return imDB::imTempTables
            ->SelectValue("SELECT " + column + " FROM screen_fields WHERE ScreenFieldName = ?", {name})
            .StringValue();
    }
    // As the property list writes what the user typed.
    static bool setProperty(const QString& name, const QString& column, const QString& value)
    {
        return field(name)->UpdateScreenFields(column, value, true);
    }
    // The first group box of the address screen with fields in it.
    static QString groupBox()
    {
        return imDB::imTempTables
            ->SelectValue("SELECT g.ScreenFieldName FROM screen_fields g WHERE g.ControlType = 'groupbox' AND "
                          "g.Modul = 'address' AND EXISTS (SELECT 1 FROM screen_fields c WHERE c.ParentName = "
                          "g.ScreenFieldName) ORDER BY g.id")
            .StringValue();
    }

    // The columns from `index` on move one place to the right.
    static void makeStreetAListColumn(int index)
    {
        imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET ListColumnIdx = ListColumnIdx + 1 WHERE Modul = "
                                       "'address' AND IsListField = 1 AND ListColumnIdx >= ?",
                                       {index});
        ASSERT_TRUE(field(kStreet)->UpdateScreenFields("IsListField", "1", false));
        ASSERT_TRUE(field(kStreet)->UpdateScreenFields("ListColumnIdx", QString::number(index), false));
        settleHistory();
    }

    static void undo()
    {
        command(Qt::Key_Z);
        settleHistory();
    }
    static void redo()
    {
        press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        settleHistory();
    }

    // What the information item of the menu of a Shift-contextual click on the overlay tells.
    QString informationOf(const Ref<LayoutOverlay>& overlay)
    {
        QString information;
        answerMenu("Show Info …");
        answerWindow([&] {
            information = find<DesktopTextArea>("TextAreaValue")->Text();
            click("OK");
        });
        mouseDown(overlay, {20, 10}, Qt::RightButton, Qt::ShiftModifier);
        mouseUp(overlay, {20, 10}, Qt::RightButton, Qt::ShiftModifier);
        return information;
    }

    // The window's minimum gives way, as on a screen of 640 x 400 points, until the guard goes.
    [[nodiscard]] static auto allowASmallWindow()
    {
        const QSize minimum(window().MinimumWidth(), window().MinimumHeight());
        window().SetMinimumWidth(640);
        window().SetMinimumHeight(400);
        return qScopeGuard([minimum] {
            window().SetMinimumWidth(minimum.width());
            window().SetMinimumHeight(minimum.height());
        });
    }

    static std::vector<Ref<LayoutOverlay>> shownOverlays()
    {
        std::vector<Ref<LayoutOverlay>> shown;
        for (const auto& each : window().controlsOf<LayoutOverlay>())
            if (each->Visible())
                shown.push_back(each);
        return shown;
    }
};

TEST_F(LayoutMode, EntersWithTheModuleUnderItsOverlaysAndLeavesTheWindowAsItWas)
{
    window().SplitVerticalTopRight->Dock(false);
    const QRect dataBoxBefore = dataBox().Bounds();
    const QRect windowBefore = window().Bounds();
    enter();
    EXPECT_TRUE(window().IsZoomed());
    EXPECT_FALSE(window().SplitVerticalTopRight->IsDocked());
    EXPECT_EQ(dataBox().Left(), 150 + imUI::imSplitterWidth);
    EXPECT_EQ(window().imTreeViewBox2->Width(), 350);
    EXPECT_EQ(window().imTreeViewBox2->Left() + 350, window().Width());
    const auto shown = shownOverlays();
    ASSERT_FALSE(shown.empty());
    for (const auto& each : shown) {
        EXPECT_EQ(each->imModul, "address");
        EXPECT_FALSE(each->Selected());
    }
    EXPECT_TRUE(overlay(kCity)->Visible());
    EXPECT_FALSE(window().Changed());
    EXPECT_TRUE(imScreenEditor::imHistoryLiveValid());

    choose("AdminModifyScreenLayoutCancel");
    settleHistory();
    EXPECT_FALSE(imUI::isLayouting());
    EXPECT_TRUE(shownOverlays().empty());
    EXPECT_EQ(dataBox().Bounds(), dataBoxBefore);
    EXPECT_FALSE(window().IsZoomed());
    EXPECT_EQ(window().Bounds(), windowBefore);
    EXPECT_TRUE(window().SplitVerticalTopRight->IsDocked());
    window().SplitVerticalTopRight->Undock();
    EXPECT_TRUE(window().imTreeViewBox2->imGetActiveTreeView());
    EXPECT_FALSE(app->hasEnded());
}

// A click in the folder tree that selects no folder turns the data box to its list view, the list page included. Layout
// mode then switches it back to the screen: had the box stayed on the screen with the list reported, the editor would
// open on the list, with the screen's overlays on a page that is not shown.
TEST_F(LayoutMode, EntersOnTheScreenAfterATreeClickThatSelectedNoFolder)
{
    const ModuleInfo& address = moduleInfo(imModul::address);
    ASSERT_EQ(dataBox().imGetActivePanelValue(), address.detailPage);
    ASSERT_TRUE(window().imTreeViewBox1->selectedFolderID(imModul::address).isEmpty());
    window().imTreeViewBox1->imLoadRecords(imModul::address);
    settle();
    EXPECT_TRUE(dataBox().imIsListView());
    EXPECT_EQ(dataBox().imGetActivePanelValue(), address.listPage);

    enter();
    EXPECT_FALSE(dataBox().imIsListView());
    EXPECT_EQ(dataBox().imGetActivePanelValue(), address.detailPage);
    EXPECT_TRUE(overlay(kCity)->IsOnTopPanel);
    EXPECT_TRUE(imScreenEditor::imHistoryLiveValid());
}

// Layout mode is entered while the toolbar's button is being released: the window must stay the active one, or no
// typed key reaches the property list, the search box or any other text field until the user clicks
// another window.
TEST_F(LayoutMode, EnteredByTheToolbarsButtonTheWindowStaysActive)
{
    ASSERT_TRUE(window().shell()->isActiveWindow());
    click("layout");
    settleHistory();
    ASSERT_TRUE(imUI::isLayouting());
    EXPECT_TRUE(window().shell()->isActiveWindow());
    EXPECT_EQ(QApplication::activeWindow(), window().shell());
}

// Layout mode zooms and rearranges the window where it stays on the screen, entered by the menu or by the toolbar's
// button: hidden and shown again, it gave the keyboard to the desktop until the window manager had shown it, and the
// first letters of a word typed right after the command went there and were lost. The window is zoomed all the same,
// and stays the active window.
TEST_F(LayoutMode, EnteringKeepsTheWindowOnTheScreen)
{
    const std::function<void()> ways[] = {[] { choose("AdminModifyScreenLayoutEdit"); }, [] { click("layout"); }};
    for (const auto& way : ways) {
        search("Meier");
        open("Meier");
        EXPECT_EQ(hidesDuring(*window().shell(),
                              [&way] {
                                  way();
                                  settleHistory();
                              }),
                  0);
        ASSERT_TRUE(imUI::isLayouting());
        EXPECT_TRUE(window().shell()->isVisible());
        EXPECT_TRUE(window().IsZoomed());
        EXPECT_EQ(QApplication::activeWindow(), window().shell());
        choose("AdminModifyScreenLayoutCancel");
        settleHistory();
        ASSERT_FALSE(imUI::isLayouting());
    }
}

// On a screen narrower than the toolbox, the data box's minimum width and the property list together (at scale 2, or
// with a database that asks for a wide screen), a resize of the window (the window manager's answer to the zoom, or
// the user's) must not push the toolbox out of the window.
TEST_F(LayoutMode, AResizeKeepsTheToolboxAndThePropertyListBesideTheScreen)
{
    const int minimum = std::exchange(imUI::imDataBoxMinWidth, window().Width() - 2 * imUI::imSplitterWidth);
    const auto restore = qScopeGuard([&] { imUI::imDataBoxMinWidth = minimum; });
    enter();
    const int height = window().Height();
    window().SetHeight(height - 10);
    window().SetHeight(height);
    settle();
    EXPECT_FALSE(window().SplitVerticalLeft->IsDocked());
    EXPECT_EQ(window().imTreeViewBox1->Bounds(),
              QRect(0, imUI::imToolbarHeight(), 150, window().imTreeViewBox1->Height()));
    EXPECT_EQ(dataBox().Left(), 150 + imUI::imSplitterWidth);
    EXPECT_EQ(window().imTreeViewBox2->Left() + 350, window().Width());

    // Outside layout mode the data box keeps its minimum width again.
    choose("AdminModifyScreenLayoutCancel");
    settleHistory();
    window().SetHeight(height - 10);
    settle();
    EXPECT_GE(window().SplitVerticalTopRight->Left() - dataBox().Left(), imUI::imDataBoxMinWidth);
}

// Beside the toolbox and the property list the designed screen keeps room for a few fields side by side, also in a
// window of 640 points, as on a screen of 1280 x 800 pixels at double size, where it had about 180 points between its
// rulers; the columns meet without gaps. A window of 1280 points is arranged as it always was.
TEST_F(LayoutMode, ANarrowWindowKeepsRoomToDesignTheScreen)
{
    // The window's minimum gives way on a screen narrower than it.
    const int minimum = window().MinimumWidth();
    const auto restore = qScopeGuard([&] { window().SetMinimumWidth(minimum); });
    window().SetMinimumWidth(640);
    enter();
    const auto designedWidth = [] { return designedArea().width(); };
    struct Case {
        int window;
        int properties;
        int leastScreen;
    };
    for (const Case& each : {Case{1280, 350, 700}, Case{800, 260, 300}, Case{640, 200, 230}}) {
        SCOPED_TRACE(each.window);
        window().SetBounds({window().Left(), window().Top(), each.window, 400});
        window().arrangeForLayoutMode();
        settle();
        EXPECT_EQ(window().imTreeViewBox1->Bounds(),
                  QRect(0, imUI::imToolbarHeight(), 150, window().imTreeViewBox1->Height()));
        EXPECT_EQ(window().imTreeViewBox2->Width(), each.properties);
        EXPECT_EQ(window().imTreeViewBox2->Left() + each.properties, each.window);
        EXPECT_EQ(dataBox().Left(), 150 + imUI::imSplitterWidth);
        EXPECT_EQ(dataBox().Left() + dataBox().Width() + imUI::imSplitterWidth, window().imTreeViewBox2->Left());
        EXPECT_GE(designedWidth(), each.leastScreen);
    }
}

// In a window of 640 x 400 points, as on a screen of 1280 x 800 pixels at double size, the screen scrolled to its end
// still shows room below its last row, where a field from the toolbox is dropped and made.
TEST_F(LayoutMode, ASmallWindowOffersRoomToDropAFieldBelowTheLastRow)
{
    const auto restore = allowASmallWindow();
    enter();
    window().SetBounds({window().Left(), window().Top(), 640, 400});
    window().arrangeForLayoutMode();
    settle();
    const auto bar = find<DesktopScrollbar>("ScrollBarV");
    ASSERT_TRUE(bar->Visible());
    bar->SetValue(bar->MaximumValue());
    settle();
    const QRect shown = designedArea();
    int lowest = shown.top();
    for (const auto& each : shownOverlays())
        if (const auto control = each->childControl.lock(); control && each->fld && each->IsOnTopPanel)
            lowest = std::max(lowest, control->originInWindow().y() + control->Height());
    ASSERT_LT(lowest, shown.bottom());
    EXPECT_GE(shown.bottom() - lowest, imUI::imTextFieldHeight + 4 * LayoutOverlay::kMargin);

    DesktopListBox& toolbox = *window().imTreeViewBox1->imListboxImControls;
    int row = 0;
    while (row < toolbox.RowCount() && toolbox.RowTagAt(row).toString() != "imTextField")
        ++row;
    const auto before = window().fields();
    const auto pages = dataBox().PagePanelTop;
    const QPoint spot(shown.left() + 30, lowest + 2 * LayoutOverlay::kMargin);
    drags::dragAndDrop(lists::cell(Target(Ref<DesktopControl>(refTo(&toolbox))), row, 1),
                       {pages, spot - pages->originInWindow()});
    settleHistory();
    Ref<DesktopControl> made;
    for (const auto& each : window().fields())
        if (std::ranges::find(before, each) == before.end())
            made = refTo(&each->control());
    ASSERT_TRUE(made);
    EXPECT_GT(made->originInWindow().y(), lowest);
}

// In a window too small for the designed screen, layout mode begins with the screen at its start, and stays there where
// the program puts the focus, as on the footer selected out of view below the rulers on a screen of 1280 x 800 pixels
// at double size; Tab and Shift+Tab, from the toolbox back to that overlay, scroll it into view between the rulers.
TEST_F(LayoutMode, TheKeysScrollTheOverlayTheyComeToIntoViewAndLayoutModeBeginsAtTheStart)
{
    const auto restore = allowASmallWindow();
    window().SetBounds({window().Left(), window().Top(), 640, 400});
    enter();
    window().SetBounds({window().Left(), window().Top(), 640, 400});
    window().arrangeForLayoutMode();
    settle();
    const QRect shown = designedArea();
    // Whole from top to bottom, and seen across: the footer is wider than the screen, and begins under the left ruler,
    // where the screen's own edge lies.
    const auto inView = [&](const DesktopControl& control) {
        const QRect at(control.originInWindow(), control.Bounds().size());
        return at.top() >= shown.top() && at.bottom() <= shown.bottom() && at.right() >= shown.left() &&
               at.left() <= shown.right();
    };
    ASSERT_TRUE(window().Focus().as<LayoutOverlay>());
    EXPECT_EQ(dataBox().detailScrollOffset(), QPoint());
    // Where the program puts the focus, as on a field that it selects, the screen stays.
    const auto focused = overlay("imSE_adr_Footer");
    focused->SetSelected(true);
    settle();
    ASSERT_EQ(window().Focus(), focused);
    EXPECT_EQ(dataBox().detailScrollOffset(), QPoint());
    ASSERT_FALSE(inView(*focused)) << "the screen must be larger than the window";

    press(Qt::Key_Tab);
    ASSERT_NE(window().Focus(), focused);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(window().Focus(), focused);
    EXPECT_TRUE(inView(*focused));
}

TEST_F(LayoutMode, UndoAndRedoWalkTheStepsAndCancelBringsBackTheLayoutByteForByte)
{
    enter();
    const QByteArray start = layout();
    ASSERT_TRUE(setProperty(kCity, "Caption", "Town\n'\"é"));
    settleHistory();
    ASSERT_TRUE(setProperty(kCity, "Width", "90"));
    settleHistory();
    EXPECT_TRUE(window().Changed());
    const QByteArray edited = layout();

    undo();
    EXPECT_EQ(column(kCity, "Width"), QString::number(field(kCity)->Width));
    // The rebuilt screen holds no record, and looks so.
    EXPECT_FALSE(window().find(kCity)->control().Enabled());
    undo();
    EXPECT_EQ(layout(), start);
    EXPECT_FALSE(window().Changed());
    EXPECT_FALSE(imScreenEditor::imHistoryCanUndo());
    redo();
    redo();
    EXPECT_EQ(layout(), edited);
    EXPECT_EQ(field(kCity)->Caption, "Town\n'\"é");
    EXPECT_EQ(window().find(kCity)->control().Width(), 90);
    EXPECT_TRUE(imScreenEditor::imHistoryLiveValid());

    undo();
    ASSERT_TRUE(setProperty(kCity, "Height", "30"));
    settleHistory();
    EXPECT_FALSE(imScreenEditor::imHistoryCanRedo());

    choose("AdminModifyScreenLayoutCancel");
    settleHistory();
    EXPECT_FALSE(imUI::isLayouting());
    EXPECT_FALSE(app->hasEnded());
    EXPECT_EQ(layout(), start);
    EXPECT_THAT(messages(), IsEmpty());
}

// A cancel leaves the results as entering layout mode cleared them: the search field, the list and the screen stay
// empty, no record is current and the record browser shows none, whether the list or the screen was shown and whether
// the cancel had edits to take back or none. Before, the lists came back with the records that they had listed, the
// search field with its text and the screen with the record. Nothing is lost: a search lists the records again, as they
// are stored now.
TEST_F(LayoutMode, ACancelLeavesTheResultsAsEnteringClearedThem)
{
    const struct {
        QString pattern, opened, selectedInList;
        bool edited;
    } cases[] = {{"Meier", "Meier", {}, true}, {"%", "O'Neil", {}, false}, {"%", "O'Neil", "Meier", true}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.opened.toStdString() + " " + each.selectedInList.toStdString());
        search(each.pattern);
        open(each.opened);
        ASSERT_EQ(shownLastName(), each.opened);
        if (!each.selectedInList.isEmpty()) {
            imMenuToolbarActions::imSwitchDetailAndListView();
            ASSERT_TRUE(dataBox().imIsListView());
            select(each.selectedInList);
        }
        enter();
        if (each.edited) {
            ASSERT_TRUE(setProperty(kCity, "X", "40"));
            settleHistory();
        }
        execute("UPDATE im_addresses SET FirstName = 'Changed meanwhile' WHERE LastName = ?", {each.opened});

        choose("AdminModifyScreenLayoutCancel");
        settleHistory();
        ASSERT_FALSE(imUI::isLayouting());
        ASSERT_FALSE(app->hasEnded());
        EXPECT_FALSE(dataBox().imIsListView());
        EXPECT_EQ(window().OSXMainToolbar->SearchField->Text(), "");
        EXPECT_EQ(list()->RowCount(), 0);
        EXPECT_EQ(dataBox().imGetCurrentID(), -1);
        EXPECT_EQ(shownLastName(), "");
        EXPECT_EQ(window().imTF("imTF_adr_FirstName")->Text(), "");
        EXPECT_FALSE(dataBox().imRecordBrowser->Visible());

        search(each.pattern);
        open(each.opened);
        EXPECT_EQ(window().imTF("imTF_adr_FirstName")->Text(), "Changed meanwhile");
    }
    EXPECT_THAT(messages(), IsEmpty());
}

// The keyboard is back in the control that it was in before layout mode where that still takes typing, as the linked
// lists' search field; a field of the screen, which the cancel leaves empty and disabled, gives it to the toolbar's
// search field, where a word typed next arrives whole. Whether the cancel had edits to take back, which makes the
// screen anew, or none; the tools read it there, and the field of the screen never has it on the way.
TEST_F(LayoutMode, ACancelGivesTheKeyboardBackWhereTypingStillArrives)
{
    const DesktopControl& findField = *window().OSXMainToolbar->SearchField;
    DesktopControl& linkedSearch = *window().imLinkedDataBox1->SearchControl1;
    for (const bool edited : {false, true}) {
        for (const bool fromTheScreen : {true, false}) {
            SCOPED_TRACE(std::string(edited ? "edited" : "unchanged") + (fromTheScreen ? ", screen" : ", linked"));
            search("Meier");
            open("Meier");
            DesktopControl& before = fromTheScreen ? window().find(kCity)->control() : linkedSearch;
            before.SetFocus();
            ASSERT_TRUE(before.HasFocus());
            enter();
            ASSERT_TRUE(window().Focus().as<LayoutOverlay>());
            if (edited) {
                ASSERT_TRUE(setProperty(kStreet, "X", "40"));
                settleHistory();
            }
            // What took the keyboard on the way, the screen made anew meanwhile or not.
            struct Focused : QObject {
                std::vector<const QObject*> objects;
                bool eventFilter(QObject* object, QEvent* event) override
                {
                    if (event->type() == QEvent::FocusIn)
                        objects.push_back(object);
                    return false;
                }
            } focused;
            qApp->installEventFilter(&focused);
            choose("AdminModifyScreenLayoutCancel");
            settleHistory();
            qApp->removeEventFilter(&focused);
            ASSERT_FALSE(imUI::isLayouting());
            ASSERT_FALSE(app->hasEnded());
            EXPECT_THAT(focused.objects, Not(Contains(objectOf(window().find(kCity)->control()))));
            const DesktopControl& after = fromTheScreen ? findField : linkedSearch;
            EXPECT_TRUE(after.HasFocus()) << (window().Focus() ? window().Focus()->Name().toStdString() : "none");
            EXPECT_TRUE(readerOf(after)->state().focused);
            if (fromTheScreen) {
                typeInOneGo("root");
                EXPECT_EQ(window().OSXMainToolbar->SearchField->Text(), "root");
            }
        }
    }
}

// Layout mode shows the detail screen, and a cancel leaves the window as the mode found it there. Left from the list,
// which is not shown then, the keyboard goes to the search field, which stays empty, as the list does, and what is
// typed next arrives there whole. Whether the cancel had edits to take back or none. The keyboard stayed with the
// window before, and typed keys went nowhere.
TEST_F(LayoutMode, ACancelFromTheListStaysOnTheDetailScreenWithTheKeyboardInTheSearchField)
{
    const DesktopControl& findField = *window().OSXMainToolbar->SearchField;
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited" : "unchanged");
        search("%");
        open("Meier");
        imMenuToolbarActions::imSwitchDetailAndListView();
        ASSERT_TRUE(dataBox().imIsListView());
        select("O'Neil");
        list()->SetFocus();
        ASSERT_TRUE(list()->HasFocus());
        enter();
        ASSERT_FALSE(dataBox().imIsListView());
        // Entered from the list too, the keyboard is on the screen being designed.
        EXPECT_TRUE(window().Focus().as<LayoutOverlay>());
        EXPECT_EQ(window().OSXMainToolbar->SearchField->Text(), "");
        if (edited) {
            ASSERT_TRUE(setProperty(kStreet, "X", "40"));
            settleHistory();
        }
        choose("AdminModifyScreenLayoutCancel");
        settleHistory();
        ASSERT_FALSE(imUI::isLayouting());
        ASSERT_FALSE(app->hasEnded());
        EXPECT_FALSE(dataBox().imIsListView());
        EXPECT_TRUE(findField.HasFocus()) << (window().Focus() ? window().Focus()->Name().toStdString() : "none");
        EXPECT_TRUE(readerOf(findField)->state().focused);
        EXPECT_EQ(window().OSXMainToolbar->SearchField->Text(), "");
        EXPECT_EQ(list()->RowCount(), 0);
        typeInOneGo("Anna");
        EXPECT_EQ(window().OSXMainToolbar->SearchField->Text(), "Anna");
    }
    // Entered from the detail screen, a cancel stays there too.
    enter();
    choose("AdminModifyScreenLayoutCancel");
    settleHistory();
    EXPECT_FALSE(dataBox().imIsListView());
}

// The window stays on the screen as a cancel puts its arrangement back: hidden and shown again, it gave the keyboard
// to the desktop until the window manager had shown it, and the first letter of a word typed right after the cancel
// went there and was lost. The window is back in its size before layout mode all the same.
TEST_F(LayoutMode, ACancelKeepsTheWindowOnTheScreen)
{
    search("Meier");
    open("Meier");
    const QRect windowBefore = window().Bounds();
    enter();
    ASSERT_TRUE(window().IsZoomed());
    EXPECT_EQ(hidesDuring(*window().shell(),
                          [] {
                              choose("AdminModifyScreenLayoutCancel");
                              settleHistory();
                          }),
              0);
    ASSERT_FALSE(imUI::isLayouting());
    EXPECT_TRUE(window().shell()->isVisible());
    EXPECT_FALSE(window().IsZoomed());
    EXPECT_EQ(window().Bounds(), windowBefore);
}

// A record opened from the list with Return leaves the keyboard with the box around the detail screen, which takes no
// typing: a cancel of layout mode entered from there puts it in the search field, where a word typed next arrives
// whole. Before, the keyboard went back to the box and typed letters went nowhere.
TEST_F(LayoutMode, ACancelPutsTheKeyboardWhereTypingArrivesWhenItWasOnAPanel)
{
    const DesktopControl& findField = *window().OSXMainToolbar->SearchField;
    search("Meier");
    select("Meier");
    list()->SetFocus();
    press(Qt::Key_Return);
    settle();
    ASSERT_FALSE(dataBox().imIsListView());
    const auto before = window().Focus();
    ASSERT_TRUE(before);
    ASSERT_FALSE(before->behaviour().takesText) << before->Name().toStdString();
    enter();
    choose("AdminModifyScreenLayoutCancel");
    settleHistory();
    ASSERT_FALSE(imUI::isLayouting());
    EXPECT_TRUE(findField.HasFocus()) << (window().Focus() ? window().Focus()->Name().toStdString() : "none");
    EXPECT_TRUE(readerOf(findField)->state().focused);
    typeInOneGo("root");
    EXPECT_EQ(window().OSXMainToolbar->SearchField->Text(), "root");
}

// A cancel with nothing edited keeps the screen that layout mode showed, where it closed every control of it and made
// it again: each told the tools that it hid and that it showed, some hundreds of events that a screen reader takes in
// before the keys typed meanwhile. The overlays still tell that they hide, and the screen stays empty.
TEST_F(LayoutMode, ACancelWithNothingEditedKeepsTheScreenAndTellsTheToolsLittle)
{
    search("Meier");
    open("Meier");
    const DesktopControl* city = &window().find(kCity)->control();
    DesktopControl& findField = *window().OSXMainToolbar->SearchField;
    findField.SetFocus();
    ASSERT_TRUE(findField.HasFocus());
    enter();
    // Those on the screen, not on a page that is not turned to.
    std::vector<Ref<LayoutOverlay>> seenOverlays;
    for (const auto& overlay : shownOverlays())
        if (static_cast<QWidget*>(objectOf(*overlay))->isVisible())
            seenOverlays.push_back(overlay);
    ASSERT_GT(seenOverlays.size(), 10u);
    std::vector<HeardEvents::Heard> heard;
    {
        HeardEvents events;
        accessibility::installEventGate();
        choose("AdminModifyScreenLayoutCancel");
        settleHistory();
        heard = events.take();
    }
    accessibility::installEventGate();
    ASSERT_FALSE(imUI::isLayouting());
    ASSERT_FALSE(app->hasEnded());
    ASSERT_EQ(&window().find(kCity)->control(), city) << "the screen was made anew";
    // The overlays that go tell nothing, where each told a reader that it hid: some 50 events of about 160.
    EXPECT_LT(heard.size(), 130u) << "events told as layout mode was cancelled";
    EXPECT_EQ(std::ranges::count_if(heard,
                                    [&](const HeardEvents::Heard& one) {
                                        return one.object == objectOf(*city) && (one.type == QAccessible::ObjectHide ||
                                                                                 one.type == QAccessible::ObjectShow);
                                    }),
              0);
    // Hidden, an overlay is none of its parent's children to the tools, which read the children anew as they walk: a
    // reader can no longer come to it, nor hold a state of it as the window's.
    for (const auto& overlay : seenOverlays) {
        QAccessibleInterface* told = readerOf(*overlay);
        QAccessibleInterface* holder = told->parent();
        ASSERT_TRUE(holder) << overlay->imName.toStdString();
        EXPECT_EQ(holder->indexOfChild(told), -1) << overlay->imName.toStdString();
        for (int index = 0; index < holder->childCount(); ++index)
            EXPECT_NE(holder->child(index), told) << overlay->imName.toStdString();
        EXPECT_FALSE(std::ranges::any_of(heard, [&](const HeardEvents::Heard& one) {
            return one.object == objectOf(*overlay);
        })) << overlay->imName.toStdString();
    }
    EXPECT_TRUE(findField.HasFocus());
    // The screen stays empty, its fields disabled as the tools are told, until a search lists a record again.
    EXPECT_EQ(window().imTF(kCity)->Text(), "");
    EXPECT_FALSE(city->Enabled());
    EXPECT_TRUE(readerOf(*city)->state().disabled);
}

// The link window's screens are made when first needed, which may be while the main window's are designed: the room
// that they need then stays theirs when the main window's steps are taken back or the design is cancelled.
TEST_F(LayoutMode, TheLinkWindowsScreensMadeMeanwhileKeepTheirRoomThroughAnUndoAndACancel)
{
    ASSERT_TRUE(Main::WindowLink->screensAreDeferred());
    enter();
    ASSERT_TRUE(setProperty(kCity, "Width", "90"));
    settleHistory();
    // As the dialog of a list's columns does, which follows the new order in the fields of both windows.
    Main::WindowLink->fields();
    const QSize room(imUI::imWindowLinkMinWidth, imUI::imWindowLinkMinHeight);
    ASSERT_GT(room.width(), 500);

    undo();
    EXPECT_EQ(column(kCity, "Width"), QString::number(field(kCity)->Width));
    EXPECT_EQ(QSize(imUI::imWindowLinkMinWidth, imUI::imWindowLinkMinHeight), room);
    redo();
    choose("AdminModifyScreenLayoutCancel");
    settleHistory();
    EXPECT_FALSE(imUI::isLayouting());
    EXPECT_EQ(QSize(imUI::imWindowLinkMinWidth, imUI::imWindowLinkMinHeight), room);
}

// A cancel starts the program again only when the layout is still marked changed as layout mode ends: when no history
// was there to take the edits back.
TEST_F(LayoutMode, ACancelThatLeavesTheLayoutMarkedChangedStartsAgain)
{
    enter();
    ASSERT_TRUE(setProperty(kCity, "Caption", "Town"));
    settleHistory();
    imScreenEditor::imHistoryStop();
    ASSERT_TRUE(window().Changed());

    choose("AdminModifyScreenLayoutCancel");
    EXPECT_FALSE(imUI::isLayouting());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("will restart")));
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
    restart();
    EXPECT_EQ(value("SELECT Caption FROM im_screen_fields WHERE ScreenFieldName = ?", {kCity}).StringValue(), "City");
}

TEST_F(LayoutMode, ARestoreThatFailsAtAnyStatementLeavesTheLayoutAndTheScreenAsTheyWere)
{
    enter();
    const QByteArray start = layout();
    ASSERT_TRUE(setProperty(kCity, "Caption", "Town"));
    settleHistory();
    const QByteArray edited = layout();

    // Every statement up to the rows, then every 25th: the rows fail alike.
    int n = 1;
    for (;; n += n < 30 ? 1 : 25) {
        SCOPED_TRACE(n);
        // Queued first: the failure is to meet the restore, not the checkpoint before it.
        imScreenEditor::imHistoryUndo();
        FailingStatement failure(*imDB::imTempTables, n, "screen_fields");
        settleHistory();
        // Past the restore's last statement, a failure meets only the screens built again from the restored layout,
        // which go on without what they could not read.
        if (!failure.happened() || layout() == start)
            break;
        EXPECT_THAT(messages(),
                    ElementsAre(AnyOf(HasSubstr("Previous definitions and overlay references were verified"),
                                      HasSubstr("could not be secured"))));
        ASSERT_EQ(layout(), edited);
        ASSERT_TRUE(imScreenEditor::imHistoryLiveValid());
        ASSERT_TRUE(imScreenEditor::imHistoryCanUndo());
    }
    EXPECT_GT(n, 10);
    EXPECT_EQ(layout(), start);
    EXPECT_EQ(field(kCity)->Caption, column(kCity, "Caption"));
}

TEST_F(LayoutMode, RenamesAContainerWithTheFieldsInsideItAsOneStep)
{
    enter();
    const QString box = groupBox();
    ASSERT_FALSE(box.isEmpty());
    const int children =
        imDB::imTempTables->SelectValue("SELECT COUNT(*) FROM screen_fields WHERE ParentName = ?", {box})
            .IntegerValue();
    ASSERT_GT(children, 0);
    const QByteArray start = layout();

    ASSERT_TRUE(setProperty(box, "ScreenFieldName", "imGB_adr_Where"));
    settleHistory();
    EXPECT_EQ(imDB::imTempTables->SelectValue("SELECT COUNT(*) FROM screen_fields WHERE ParentName = 'imGB_adr_Where'")
                  .IntegerValue(),
              children);
    EXPECT_EQ(overlay("imGB_adr_Where")->imName, "imOV_imGB_adr_Where");
    for (const auto& each : window().overlays("address"))
        EXPECT_NE(each->ParentName, box);

    undo();
    EXPECT_EQ(layout(), start);
    EXPECT_EQ(overlay(box)->imName, LayoutOverlay::nameFor(box));
}

TEST_F(LayoutMode, RefusesANameThatWouldConfuseTheLayout)
{
    enter();
    const QString box = groupBox();
    const QByteArray start = layout();
    const struct {
        QString name;
        bool result;
        std::string message;
    } cases[] = {
        {kCity, false, "Container name unchanged. The control name is already in use."},
        // Fields are found by name ignoring case: a name that differs only so would make two of one name.
        {kCity.toUpper(), false, "Container name unchanged. The control name is already in use."},
        {"  ", false, ""},
        {"IMDATABOX1", false, ""},
        {"windowlink", false, ""},
        {box, true, ""},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name.toStdString());
        EXPECT_EQ(setProperty(box, "ScreenFieldName", each.name), each.result);
        settleHistory();
        const auto shown = messages();
        EXPECT_EQ(shown.empty() ? "" : shown.front(), each.message);
        EXPECT_EQ(layout(), start);
    }
    EXPECT_FALSE(window().Changed());
}

TEST_F(LayoutMode, ARenameThatFailsHalfWayChangesNothing)
{
    enter();
    const QString box = groupBox();
    const QByteArray start = layout();
    int n = 1;
    for (;; ++n) {
        SCOPED_TRACE(n);
        // The checks before the change, and the change inside its savepoint.
        FailingStatement failure(*imDB::imTempTables, n, "ScreenFieldName=?");
        const bool renamed = setProperty(box, "ScreenFieldName", "imGB_adr_Where");
        settleHistory();
        if (!failure.happened()) {
            EXPECT_TRUE(renamed);
            break;
        }
        EXPECT_FALSE(renamed);
        EXPECT_THAT(messages(), ElementsAre(StartsWith(n <= 1 ? "Container name unchanged."
                                                              : "The container could not be "
                                                                "renamed.")));
        ASSERT_EQ(layout(), start);
        ASSERT_EQ(overlay(box)->imName, LayoutOverlay::nameFor(box));
        ASSERT_TRUE(imScreenEditor::imHistoryCanSave());
    }
    EXPECT_EQ(n, 4);
}

TEST_F(LayoutMode, SavesTheLayoutAndStartsAgainWithEveryValue)
{
    const QStringList before = rows("SELECT * FROM im_addresses ORDER BY id");
    enter();
    ASSERT_TRUE(setProperty(kCity, "Caption", "Town"));
    settleHistory();
    choose("AdminModifyScreenLayoutSave");
    EXPECT_THAT(messages(), Contains(HasSubstr("will restart")));
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
    restart();
    EXPECT_EQ(value("SELECT Caption FROM im_screen_fields WHERE ScreenFieldName = ?", {kCity}).StringValue(), "Town");
    EXPECT_TRUE(rows("SELECT * FROM im_addresses ORDER BY id") == before);
    EXPECT_FALSE(imUI::isLayouting());
}

// The backup copies the whole file, seconds at a million records: the windows paint meanwhile, behind the wheel, which
// keeps every other input out of layout mode until the copy has ended.
TEST_F(LayoutMode, TheBackupOfASaveIsMadeWhileTheWindowsPaintBehindTheWheel)
{
    enter();
    ASSERT_TRUE(setProperty(kCity, "Caption", "Town"));
    settleHistory();
    const FolderItem backups = im::imGetDataFolderItem("backup");
    const auto before = backups.Children().size();
    {
        const WatchedWheel wheel;
        choose("AdminModifyScreenLayoutSave");
        EXPECT_THAT(wheel.saidWhileTheWindowTookItsEvents(), ElementsAre("Creating Backup of Database ..."));
    }
    EXPECT_EQ(backups.Children().size(), before + 1);
    EXPECT_THAT(messages(), Contains(HasSubstr("will restart")));
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
}

// The wheel refuses a quit as it refuses its close: a quit carried out once the copy had ended closed the database
// under the copy back of the layout, which was lost.
TEST_F(LayoutMode, AQuitAskedBehindTheWheelOfTheBackupLeavesTheSaveWhole)
{
    enter();
    ASSERT_TRUE(setProperty(kCity, "Caption", "Town"));
    settleHistory();
    bool asked = false;
    QTimer look;
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        const auto wheel = existingWindow<WindowProgressWheel>();
        if (!asked && callsLaterHeld() && wheel && wheel->Visible()) {
            asked = true;
            press(Qt::Key_Q, Qt::ControlModifier);
        }
    });
    look.start();
    choose("AdminModifyScreenLayoutSave");
    look.stop();
    EXPECT_TRUE(asked);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("will restart")));
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
    restart();
    EXPECT_EQ(value("SELECT Caption FROM im_screen_fields WHERE ScreenFieldName = ?", {kCity}).StringValue(), "Town");
}

// Closing the notice of the restart turns it down. The program goes on as before layout mode: with all its menus, which
// are back while the notice shows, and with no hidden window left, so that closing the login window after Open still
// ends it.
TEST_F(LayoutMode, ASaveWhoseRestartIsTurnedDownLeavesTheProgramWhole)
{
    enter();
    ASSERT_TRUE(setProperty(kCity, "Caption", "Town"));
    settleHistory();
    const MenuItem menus[] = {MenuItem::FileMenu, MenuItem::ScriptMenu, MenuItem::WindowMenu};
    QStringList missingWhileTold;
    answerMessageWith([&] {
        for (const MenuItem menu : menus)
            if (!window().MenuBar()->find(menu)->Visible() || !window().MenuBar()->find(menu)->Enabled())
                missingWhileTold << nameOf(menu);
        QApplication::activeModalWidget()->close();
    });
    choose("AdminModifyScreenLayoutSave");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("will restart")));
    EXPECT_THAT(missingWhileTold, IsEmpty());
    ASSERT_FALSE(imUI::isLayouting());
    ASSERT_FALSE(app->hasEnded());
    for (const MenuItem menu : menus)
        EXPECT_TRUE(window().MenuBar()->find(menu)->Visible()) << nameOf(menu).toStdString();

    command(Qt::Key_O);
    ASSERT_TRUE(Main::WindowLogin && Main::WindowLogin->Visible());
    Main::WindowLogin->shell()->close();
    EXPECT_TRUE(waitUntil([this] { return app->hasEnded(); })) << "The program runs on without a window.";
    restart();
    EXPECT_EQ(value("SELECT Caption FROM im_screen_fields WHERE ScreenFieldName = ?", {kCity}).StringValue(), "Town");
}

// An unsaved script of an open script manager is asked about before the restart after a save is announced: kept, it
// keeps the session with its manager and announces nothing; let go, the notice follows and the program restarts.
TEST_F(LayoutMode, AnUnsavedScriptIsAskedAboutBeforeTheRestartIsAnnounced)
{
    const auto manager = WindowScriptClass::openWithCode("MsgBox \"a\"");
    ASSERT_TRUE(manager);
    const auto question = HasSubstr("Do you want to save changes to this script");
    for (const QString caption : {"Town", "City"}) {
        Main::WindowMain->showAtOnce();
        enter();
        ASSERT_TRUE(setProperty(kCity, "Caption", caption));
        settleHistory();
        const bool keeps = caption == "Town";
        answer(keeps ? "Cancel" : "Don't Save");
        choose("AdminModifyScreenLayoutSave");
        ASSERT_FALSE(imUI::isLayouting());
        EXPECT_EQ(value("SELECT Caption FROM im_screen_fields WHERE ScreenFieldName = ?", {kCity}).StringValue(),
                  caption);
        if (keeps) {
            EXPECT_THAT(messages(), ElementsAre(question));
            EXPECT_FALSE(manager->isClosed());
            EXPECT_FALSE(app->hasEnded());
        } else {
            EXPECT_THAT(messages(), ElementsAre(question, HasSubstr("will restart")));
            EXPECT_TRUE(waitUntil([this] { return app->hasEnded(); }));
        }
    }
    restart();
}

// So is it before the restart after a layout import, here of the default layout: kept, the script keeps the session,
// which runs on the imported layout, and nothing says that the program restarts; where it was asked only after the
// notice, a Cancel left the program running against its word.
TEST_F(LayoutMode, AnUnsavedScriptIsAskedAboutBeforeTheRestartOfAnImportIsAnnounced)
{
    const auto question = HasSubstr("Do you want to save changes to this script");
    for (const bool keeps : {true, false}) {
        SCOPED_TRACE(keeps);
        Main::WindowMain->showAtOnce();
        const auto manager = WindowScriptClass::openWithCode("MsgBox \"a\"");
        ASSERT_TRUE(manager);
        answer("Yes");
        answer(keeps ? "Cancel" : "Don't Save");
        imDB::imImportScreenFieldDefaultsToDBAfterRESET();
        const auto messagesShown = messages();
        ASSERT_GE(messagesShown.size(), 2u);
        EXPECT_THAT(messagesShown.at(0), HasSubstr("reset"));
        if (keeps) {
            EXPECT_THAT(std::vector(messagesShown.begin() + 1, messagesShown.end()), ElementsAre(question));
            EXPECT_FALSE(manager->isClosed());
            EXPECT_FALSE(app->hasEnded());
            manager->closeWithoutAsking();
        } else {
            EXPECT_THAT(std::vector(messagesShown.begin() + 1, messagesShown.end()),
                        ElementsAre(question, HasSubstr("will restart")));
            EXPECT_TRUE(waitUntil([this] { return app->hasEnded(); }));
        }
    }
    restart();
}

// Whichever way the program or the session is left, a changed layout is not lost unasked; the user may stay.
TEST_F(LayoutMode, QuittingOrClosingWithAChangedLayoutAsksFirst)
{
    enter();
    const QStringList stored = rows("SELECT * FROM im_screen_fields ORDER BY id");
    ASSERT_TRUE(setProperty(kCity, "Caption", "Town"));
    settleHistory();
    // Quit has no shortcut here: its menu is not offered in layout mode.
    const std::function<void()> waysOut[] = {[] { window().Close(); }, [] { App().imQuit(); }};
    for (const auto& leave : waysOut) {
        answer("Cancel");
        leave();
        wait(10);
        EXPECT_THAT(messages(),
                    ElementsAre("Do you want to save changes?\nIf you don't save, your changes will be lost."));
        ASSERT_FALSE(app->hasEnded());
        ASSERT_TRUE(imUI::isLayouting());
        EXPECT_EQ(column(kCity, "Caption"), "Town");
        EXPECT_TRUE(imScreenEditor::imHistoryCanUndo());
    }

    // Discarded, the layout of the start is stored still, and the program ends without starting again.
    answer("Discard Changes");
    window().Close();
    EXPECT_TRUE(waitUntil([&] { return app->hasEnded(); }));
    EXPECT_THAT(messages(), ElementsAre(StartsWith("Do you want to save changes?")));
    restart();
    EXPECT_TRUE(rows("SELECT * FROM im_screen_fields ORDER BY id") == stored);
    EXPECT_FALSE(imUI::isLayouting());
}

TEST_F(LayoutMode, QuittingWithAChangedLayoutSavesItWhenAskedTo)
{
    const QStringList before = rows("SELECT * FROM im_addresses ORDER BY id");
    enter();
    ASSERT_TRUE(setProperty(kCity, "Caption", "Town"));
    settleHistory();

    // A save that fails keeps the program, in layout mode, with the edit.
    const QString parent = column(kCity, "ParentName");
    const QString unbuildable = "UPDATE screen_fields SET ParentName = ? WHERE ScreenFieldName = ?";
    imDB::imTempTables->ExecuteSQL(unbuildable, {"imGB_nowhere", kCity});
    answer("Save Layout");
    App().imQuit();
    wait(10);
    EXPECT_THAT(messages(), ElementsAre(StartsWith("Do you want to save changes?"),
                                        StartsWith("The layout could not be saved.\n")));
    ASSERT_FALSE(app->hasEnded());
    ASSERT_TRUE(imUI::isLayouting());
    imDB::imTempTables->ExecuteSQL(unbuildable, {parent, kCity});

    answer("Save Layout");
    App().imQuit();
    EXPECT_TRUE(waitUntil([&] { return app->hasEnded(); }));
    // Quitting is what was asked for: no notice of a restart.
    EXPECT_THAT(messages(), ElementsAre(StartsWith("Do you want to save changes?")));
    restart();
    EXPECT_EQ(value("SELECT Caption FROM im_screen_fields WHERE ScreenFieldName = ?", {kCity}).StringValue(), "Town");
    EXPECT_TRUE(rows("SELECT * FROM im_addresses ORDER BY id") == before);
}

TEST_F(LayoutMode, QuittingWithAnUnchangedLayoutAsksNothing)
{
    enter();
    ASSERT_TRUE(setProperty(kCity, "Caption", "Town"));
    settleHistory();
    undo();
    ASSERT_FALSE(window().Changed());
    window().Close();
    EXPECT_TRUE(waitUntil([&] { return app->hasEnded(); }));
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(LayoutMode, ASaveThatFailsLeavesLayoutModeAndTheStoredLayoutAsTheyWere)
{
    enter();
    const QStringList stored = rows("SELECT * FROM im_screen_fields ORDER BY id");
    ASSERT_TRUE(setProperty(kCity, "Caption", "Town"));
    settleHistory();
    // A field whose container is nowhere cannot be built.
    imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET ParentName = 'imGB_nowhere' WHERE ScreenFieldName = ?",
                                   {kCity});
    choose("AdminModifyScreenLayoutSave");
    EXPECT_THAT(messages(), ElementsAre(AllOf(StartsWith("The layout could not be saved.\n"), HasSubstr("City"))));
    EXPECT_TRUE(imUI::isLayouting());
    EXPECT_FALSE(app->hasEnded());
    EXPECT_TRUE(rows("SELECT * FROM im_screen_fields ORDER BY id") == stored);
}

TEST_F(LayoutMode, KeepsTheGuidesAndTakesThemAwayWhenLeaving)
{
    imUI::imLayoutShowRuler = true;
    enter();
    drag(Target("imCvShadowTop"), {200, 2}, {200, 80});
    drag(Target("imCvShadowLeft"), {2, 200}, {120, 200});
    const QString horizontal = dataBox().guides().positions(Qt::Horizontal);
    ASSERT_FALSE(horizontal.isEmpty());

    choose("AdminModifyScreenLayoutCancel");
    settleHistory();
    EXPECT_EQ(imDB::imGlobalPrefs->LayoutGuidesWindowMainHorizontal, horizontal);
    EXPECT_FALSE(exists("imGuideH") || exists("imGuideV"));

    enter();
    EXPECT_EQ(dataBox().guides().positions(Qt::Horizontal), horizontal);
}

TEST_F(LayoutMode, TheArrowsMoveTheSelectionAndDeselectingOrAnUndoLeavesTheFocus)
{
    enter();
    const auto linkbox = overlay(kLinkbox);
    click(linkbox, {linkbox->Width() / 2, linkbox->Height() / 2});
    ASSERT_TRUE(linkbox->Selected());
    const QPoint place(field(kLinkbox)->x, field(kLinkbox)->y);

    press(Qt::Key_Right);
    press(Qt::Key_Up, Qt::ShiftModifier);
    settleHistory();
    EXPECT_EQ(QPoint(field(kLinkbox)->x, field(kLinkbox)->y), place + QPoint(1, -10));
    EXPECT_EQ(column(kLinkbox, "X").toInt(), place.x() + 1);

    // Another overlay given up does not take the keys away.
    overlay(kCity)->SetSelected(false);
    EXPECT_EQ(window().Focus(), Ref<DesktopControl>(linkbox));
    // The tools read the overlay that has the keys as the field it stands for, where they read a nameless filler.
    const auto street = overlay(kStreet);
    street->SetSelected(true);
    EXPECT_EQ(readerOf(*street)->role(), QAccessible::Grouping);
    EXPECT_EQ(nameOf(*street), "Street");
    EXPECT_TRUE(readerOf(*street)->state().focused);
    linkbox->SetSelected(true);

    undo();
    undo();
    EXPECT_EQ(QPoint(field(kLinkbox)->x, field(kLinkbox)->y), place);
    // An undo or a redo makes the screen anew, where no field is selected any more; the keys stay on the field they
    // were on and the tools read it there, so that Tab, the menu key and the next step go on from it, where the keys
    // were on nothing and the tools read only the window.
    for (const bool redone : {false, true}) {
        SCOPED_TRACE(redone ? "redo" : "undo");
        if (redone)
            redo();
        const auto focused = window().Focus().as<LayoutOverlay>();
        ASSERT_TRUE(focused) << (window().Focus() ? window().Focus()->Name().toStdString() : "nothing has the keys");
        EXPECT_EQ(focused, overlay(kLinkbox));
        EXPECT_FALSE(focused->Selected());
        EXPECT_TRUE(readerOf(*focused)->state().focused);
    }
    EXPECT_EQ(field(kLinkbox)->x, place.x() + 1);
}

// A field that the arrows move tells its new place once the key is let go, however often the key repeated meanwhile,
// where a screen reader heard nothing of the move. One that has the keys but is not selected, as the keys leave it
// when layout mode begins, is not moved, and says so, where its place told as it was passed for a move.
TEST_F(LayoutMode, AFieldMovedByTheArrowsTellsItsNewPlaceOnceTheKeyIsLetGo)
{
    enter();
    const auto linkbox = overlay(kLinkbox);
    const QPoint place(field(kLinkbox)->x, field(kLinkbox)->y);
    const auto placeTold = [](QPoint at) { return QString("Left %1, top %2").arg(at.x()).arg(at.y()).toStdString(); };
    HeardEvents events;
    linkbox->SetFocus();
    ASSERT_FALSE(linkbox->Selected());
    press(Qt::Key_Right);
    settleHistory();
    EXPECT_EQ(QPoint(field(kLinkbox)->x, field(kLinkbox)->y), place);
    EXPECT_THAT(events.told(), testing::ElementsAre(testing::StartsWith("Not moved: ")));

    click(linkbox, {linkbox->Width() / 2, linkbox->Height() / 2});
    ASSERT_TRUE(linkbox->Selected());
    events.take();
    hold(Qt::Key_Right, 4);
    settleHistory();
    EXPECT_EQ(field(kLinkbox)->x, place.x() + 5);
    EXPECT_THAT(events.told(), testing::ElementsAre(placeTold(place + QPoint(5, 0))));
    press(Qt::Key_Up, Qt::ShiftModifier);
    settleHistory();
    EXPECT_THAT(events.told(), testing::ElementsAre(placeTold(place + QPoint(5, -10))));
    press(Qt::Key_Tab);
    EXPECT_THAT(events.told(), testing::IsEmpty()) << "a key that moves nothing";
}

// The step that a gesture ends is taken a moment later; a program that ends in that moment leaves it undone.
TEST_F(LayoutMode, AStepStillToBeTakenWhenTheProgramEndsIsDropped)
{
    enter();
    const auto linkbox = overlay(kLinkbox);
    drag(linkbox, {linkbox->Width() / 2, linkbox->Height() / 2}, {linkbox->Width() / 2 + 20, linkbox->Height() / 2});
    stop();
    wait(20);
    EXPECT_THAT(unhandledExceptions(), IsEmpty());
    restart();
    EXPECT_FALSE(imUI::isLayouting());
}

// Before anything is clicked the keyboard is on the designed screen, so that the menu key opens the field's menu.
TEST_F(LayoutMode, TheKeyboardStartsOnTheFirstFieldOfTheScreen)
{
    enter();
    const auto focused = window().Focus().as<LayoutOverlay>();
    ASSERT_TRUE(focused);
    EXPECT_TRUE(focused->Visible());
    EXPECT_FALSE(focused->Selected());
    EXPECT_EQ(focused->imModul, "address");

    QString information;
    answerMenu("Show Info …");
    answerWindow([&] {
        information = find<DesktopTextArea>("TextAreaValue")->Text();
        click("OK");
    });
    press(Qt::Key_Menu, Qt::ShiftModifier);
    EXPECT_NE(information.indexOf("imName : " + focused->imName + "\n"), -1) << information.toStdString();
}

// By ear: layout mode begins on the field at the top left of the screen, inside a group that the tools name by the
// screen's title, as they name the record's screen; every field reads by its own name, or one that the tools know by no
// name, as the separator of the footer, by its kind: never by the name that the layout knows it by.
TEST_F(LayoutMode, TheToolsReadTheScreensTitleAndTheFieldsNeverALayoutName)
{
    const std::string title = moduleTexts::plural(imModul::address).toStdString();
    const auto groupsAround = [](const DesktopControl& control) {
        std::vector<std::string> names;
        for (const QAccessibleInterface* node = readerOf(control)->parent(); node; node = node->parent())
            if (node->role() == QAccessible::Grouping && !nameOf(*node).empty())
                names.push_back(nameOf(*node));
        return names;
    };
    enter();
    const auto focused = window().Focus().as<LayoutOverlay>();
    ASSERT_TRUE(focused);
    for (const auto& each : shownOverlays()) {
        if (each.as<imOverlay>() && each->IsOnTopPanel) {
            EXPECT_LE(focused->originInWindow().y(), each->originInWindow().y()) << each->imName.toStdString();
        }
    }
    EXPECT_THAT(groupsAround(*focused), Contains(title));
    for (const auto& each : shownOverlays()) {
        SCOPED_TRACE(each->imName.toStdString());
        EXPECT_FALSE(nameOf(*each).empty());
        EXPECT_NE(nameOf(*each), each->fld->ScreenFieldName.toStdString());
    }
    EXPECT_EQ(nameOf(*overlay("imSE_adr_Footer")), "Separator");

    choose("AdminModifyScreenLayoutCancel");
    settleHistory();
    EXPECT_THAT(groupsAround(window().find(kCity)->control()), Not(Contains(title)));
}

// The menu keys open the menu of a plain contextual click over the selected field, where the screen shows it, also when
// the keyboard is on another field.
TEST_F(LayoutMode, TheMenuKeysOpenTheMenuOverTheSelectedField)
{
    enter();
    const auto focused = window().Focus().as<LayoutOverlay>();
    ASSERT_TRUE(focused && !focused->Selected());
    Ref<LayoutOverlay> box;
    for (const auto& overlay : window().containerOverlays())
        if (overlay->childControl.lock().as<imPanelBox>() && overlay->imModul == "address")
            box = overlay;
    ASSERT_TRUE(box);
    box->SetSelected(true);
    focused->SetFocus();
    ASSERT_EQ(window().Focus(), focused);

    const auto onScreen = [](const DesktopControl& control) {
        return QRect(control.originOnScreen(), control.Bounds().size());
    };
    const QRect shown = onScreen(*box).intersected(
        imScreenEditor::imLayoutViewport(kMainWindowName).translated(window().originOnScreen()));
    for (const auto& [key, modifiers] :
         {std::pair(Qt::Key_F10, Qt::ShiftModifier), std::pair(Qt::Key_Menu, Qt::NoModifier)}) {
        answerMenu("");
        press(key, modifiers);
        EXPECT_THAT(lastMenu(), Contains(imStrings::imMenuMainAdminSelectAllControls().toStdString())) << key;
        EXPECT_TRUE(shown.contains(lastMenuAt())) << key;
        EXPECT_FALSE(onScreen(*focused).contains(lastMenuAt())) << key;
        EXPECT_EQ(lastMenuName(), "PanelBox") << key << ": named after the field that it is for";
    }
}

// The notes lie in a group box on the second page of the screen's panel box, which shows its first page.
TEST_F(LayoutMode, SelectAllAndDeleteLeaveTheFieldsOfPagesThatAreNotShown)
{
    enter();
    const QString notes = imDB::imTempTables
                              ->SelectValue("SELECT ScreenFieldName FROM screen_fields WHERE Modul = 'address' AND "
                                            "ControlType = 'textarea' AND ScreenFieldName LIKE '%Notes'")
                              .StringValue();
    ASSERT_FALSE(notes.isEmpty());
    ASSERT_FALSE(window().find(notes)->control().isShown());

    choose("AdminSelectAllControls");
    EXPECT_TRUE(overlay(kLinkbox)->Selected());
    EXPECT_FALSE(overlay(notes)->Selected());
    press(Qt::Key_Delete);
    settleHistory();
    ASSERT_TRUE(field(notes));
    EXPECT_EQ(column(notes, "GUID"), field(notes)->GUID);
    // The containers of the page shown refuse, being full; those of the other pages are not even asked.
    EXPECT_THAT(messages(),
                AllOf(Contains(HasSubstr("imGB_adr_Name : GroupBox is not empty!")), Each(Not(HasSubstr("Notes")))));
}

// The release that ends the drag leaves the gesture of its press open: the drop must be a state of its own all the
// same, which the first undo takes back.
TEST_F(LayoutMode, AFieldDroppedAsTheFirstEditIsUndone)
{
    enter();
    const auto linkbox = overlay(kLinkbox);
    const QPoint grip(linkbox->Width() / 2, linkbox->Height() / 2);
    click(linkbox, grip);
    const QByteArray start = layout();
    const int y = column(kLinkbox, "Y").toInt();
    mouseDown(linkbox, grip);
    mouseMove(linkbox, grip + QPoint(0, 30));
    mouseUp(linkbox, grip + QPoint(0, 30));
    settleHistory();
    ASSERT_EQ(column(kLinkbox, "Y").toInt(), y + 30);
    EXPECT_TRUE(imScreenEditor::imHistoryCanUndo());

    undo();
    EXPECT_EQ(layout(), start);
    EXPECT_FALSE(window().Changed());
}

// The overlay was made when the street was no list column: the field itself says that it is one now.
TEST_F(LayoutMode, DeletingAFieldJustMadeAListColumnNumbersTheOthersAgain)
{
    enter();
    ASSERT_NO_FATAL_FAILURE(makeStreetAListColumn(1));
    imMenuToolbarActions::imModifyLayoutSelect(kStreet);
    ASSERT_TRUE(overlay(kStreet)->Selected());
    press(Qt::Key_Delete);
    settleHistory();
    ASSERT_FALSE(window().find(kStreet));
    const QStringList indexes = rowsOf("SELECT ListColumnIdx FROM screen_fields WHERE Modul = 'address' AND "
                                       "IsListField = 1 ORDER BY ListColumnIdx");
    for (int i = 0; i < indexes.size(); ++i)
        EXPECT_EQ(indexes[i].toInt(), i);
}

// Widths are stored by position: a new first list column shares the room, the column of a deleted field takes its
// width along, and every other column keeps its own, also after the restart.
TEST_F(LayoutMode, EachListColumnKeepsItsWidthWhenTheLayoutAddsOneAndRemovesOne)
{
    search("%");
    std::map<QString, QString> widthOf;
    QStringList widths;
    for (int column = 0; column < list()->ColumnCount(); ++column)
        widthOf[list()->HeaderAt(column)] = widths.emplace_back(QString::number(150 - 10 * column));
    // The user's own widths, and the database's defaults for every user without them.
    const auto storedIn = [](Database& database, const QString& table) {
        return database.SelectValue("SELECT ColumnWidths FROM " + table + " WHERE ListBoxName = 'ListboxAddresses'")
            .StringValue()
            .split(u',');
    };
    Database& settings = *imDB::SUPRT->SupportDB;
    const QString defaults = imDB::prefix() + "list_columnwidths";
    for (const auto& [database, table] : {std::pair<Database*, QString>{&settings, "list_columnwidths"},
                                          std::pair<Database*, QString>{&imDB::connection(), defaults}}) {
        database->ExecuteSQL("DELETE FROM " + table + " WHERE ListBoxName = 'ListboxAddresses'");
        database->ExecuteSQL("INSERT INTO " + table +
                                 " (ListBoxName, ColumnWidths, LinkTable, DB_GUID) VALUES ('ListboxAddresses', ?, "
                                 "'addresses', ?)",
                             {widths.join(u','), imDB::imGlobalPrefs->DB_GUID});
    }
    const QString city = window().find(kCity)->FldProperties->Caption;
    ASSERT_TRUE(widthOf.contains(city));

    enter();
    ASSERT_NO_FATAL_FAILURE(makeStreetAListColumn(0));
    imMenuToolbarActions::imModifyLayoutSelect(kCity);
    press(Qt::Key_Delete);
    settleHistory();
    choose("AdminModifyScreenLayoutSave");
    EXPECT_THAT(messages(), Contains(HasSubstr("will restart")));
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
    restart();

    search("%");
    ASSERT_EQ(list()->ColumnCount(), std::ssize(widths));
    const QStringList stored = storedIn(*imDB::SUPRT->SupportDB, "list_columnwidths");
    EXPECT_EQ(storedIn(imDB::connection(), defaults), stored);
    ASSERT_EQ(stored.size(), list()->ColumnCount());
    EXPECT_EQ(stored[0], "*") << "the new column";
    for (int column = 1; column < list()->ColumnCount(); ++column) {
        EXPECT_NE(list()->HeaderAt(column), city);
        EXPECT_EQ(stored[column], widthOf[list()->HeaderAt(column)]) << list()->HeaderAt(column).toStdString();
    }
    EXPECT_EQ(list()->ColumnWidths(), stored.join(u','));
}

// Notes which sheets the property list would show.
class RecordingSheets : public imScreenEditor::PropertySheetHost {
public:
    void showSheetOf(FieldControl& control) override { shown.push_back(control.imName.toStdString()); }
    void clear(const QString&) override { ++cleared; }

    std::vector<std::string> shown;
    int cleared = 0;

private:
    decltype(current)::Replaced m_installed{this};
};

// The screen's own menu selects any field of the screen shown by its name, with its properties, and offers to delete
// or deselect it; deselecting empties the property list.
TEST_F(LayoutMode, TheScreensMenuSelectsOneFieldAndClearsTheSelection)
{
    RecordingSheets sheets;
    enter();
    const QPoint bare(dataBox().Width() - 60, dataBox().Height() - 60);
    answerMenu(kStreet);
    rightClick(window().imDataBox1, bare);
    EXPECT_TRUE(overlay(kStreet)->Selected());
    EXPECT_THAT(shownOverlays(), Contains(overlay(kStreet)));
    EXPECT_THAT(sheets.shown, AllOf(Not(IsEmpty()), Each(kStreet)));

    const int clearedBefore = sheets.cleared;
    answerMenu("ModifyScreenLayoutClearSelection");
    rightClick(window().imDataBox1, bare);
    EXPECT_THAT(lastMenu(), Contains("Delete Selected"));
    EXPECT_FALSE(overlay(kStreet)->Selected());
    EXPECT_GT(sheets.cleared, clearedBefore);
    answerMenu("");
    rightClick(window().imDataBox1, bare);
    EXPECT_THAT(lastMenu(), Not(Contains("Delete Selected")));
    EXPECT_EQ(lastMenuName(), "ADDRESSES") << "named after the screen";
}

// The city lies in a group box in the panel box of the screen; the linkbox directly on the screen.
TEST_F(LayoutMode, AFieldMovesWithItsSelectedContainerAndNotOnceMoreByItself)
{
    enter();
    const QString box = "imPanelBox_adr_Pages";
    const QString group = field(kCity)->ParentName;
    ASSERT_EQ(field(group)->ParentName, box);
    const auto storedX = [](const QString& name) { return column(name, "X").toInt(); };
    const std::pair<QString, int> moves[] = {{box, 1}, {group, 0}, {kCity, 0}, {kLinkbox, 1}};
    std::map<QString, int> before;
    for (const auto& [name, moved] : moves)
        before[name] = storedX(name);
    const QPoint city = window().find(kCity)->control().originInWindow();

    choose("AdminSelectAllControls");
    press(Qt::Key_Right);
    settleHistory();
    for (const auto& [name, moved] : moves)
        EXPECT_EQ(storedX(name), before[name] + moved) << name.toStdString();
    EXPECT_EQ(window().find(kCity)->control().originInWindow(), city + QPoint(1, 0));
    EXPECT_EQ(overlay(kCity)->Bounds().topLeft() + QPoint(7, 7), window().find(kCity)->control().Bounds().topLeft());
}

TEST_F(LayoutMode, ToldWhetherAContainerStillHoldsFields)
{
    enter();
    const QString box = groupBox();
    imDB::imTempTables->ExecuteSQL("INSERT INTO screen_fields (GUID, WindowName, Modul, ScreenFieldName, ControlType, "
                                   "ParentName) VALUES ('q1', 'WindowLink', 'link_adr_evt', 'imST_q', 'caption', "
                                   "'imGB_it''s')");
    const std::pair<QString, bool> cases[] = {
        {box, false}, {"imGB_it's", false}, {"imGB_adr_Nothing", true}, {"", false}};
    for (const auto& [name, isEmpty] : cases)
        EXPECT_EQ(imScreenEditor::PanelBoxIsEmpty(name), isEmpty) << name.toStdString();
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(LayoutMode, NumbersTheListColumnsOfAModuleWithoutGaps)
{
    enter();
    SQLiteDatabase& memory = *imDB::imTempTables;
    memory.ExecuteSQL("UPDATE screen_fields SET IsListField = 0");
    const std::pair<const char*, int> columns[] = {{"imTF_adr_LastName", 5}, {"imTF_adr_City", 0}, {kStreet, 2}};
    for (const auto& [name, index] : columns)
        memory.ExecuteSQL("UPDATE screen_fields SET IsListField = 1, ListColumnIdx = ? WHERE ScreenFieldName = ?",
                          {index, QString(name)});
    memory.ExecuteSQL("UPDATE screen_fields SET IsListField = 1, ListColumnIdx = 9 WHERE ScreenFieldName = "
                      "'imTF_evt_Title'");

    EXPECT_TRUE(imScreenEditor::imUpdateListFieldColumnIndexes(imModul::address));
    EXPECT_EQ(rowsOf("SELECT ScreenFieldName || '=' || ListColumnIdx FROM screen_fields WHERE IsListField = 1 "
                     "ORDER BY ListColumnIdx, Modul"),
              QStringList({"imTF_adr_City=0", QString(kStreet) + "=1", "imTF_adr_LastName=2", "imTF_evt_Title=9"}));
    EXPECT_FALSE(imScreenEditor::imUpdateListFieldColumnIndexes(3));
}

TEST_F(LayoutMode, AClickSelectsAndShowsTheSheetAndOnlyAReleasedOverlayResizes)
{
    RecordingSheets sheets;
    enter();
    const auto linkbox = overlay(kLinkbox);
    const int height = field(kLinkbox)->Height;
    // The labels beside the field lie over its side handles.
    const QPoint bottomHandle(linkbox->Width() / 2, linkbox->Height() - 4);

    mouseDown(linkbox, bottomHandle);
    mouseMove(linkbox, bottomHandle + QPoint(0, 10));
    mouseUp(linkbox, bottomHandle + QPoint(0, 10));
    settleHistory();
    EXPECT_TRUE(linkbox->Selected());
    EXPECT_EQ(field(kLinkbox)->Height, height);
    EXPECT_THAT(sheets.shown, AllOf(Not(IsEmpty()), Each(kLinkbox)));

    drag(linkbox, bottomHandle, bottomHandle + QPoint(0, 10));
    settleHistory();
    EXPECT_EQ(field(kLinkbox)->Height, height + 10);
    EXPECT_EQ(column(kLinkbox, "Height").toInt(), height + 10);
    undo();
    EXPECT_EQ(field(kLinkbox)->Height, height);

    const auto again = overlay(kLinkbox);
    click(again, {again->Width() / 2, again->Height() / 2});
    const auto shownBefore = sheets.shown.size();
    click(again, {again->Width() / 2, again->Height() / 2}, Qt::ShiftModifier);
    EXPECT_FALSE(again->Selected());
    EXPECT_EQ(sheets.shown.size(), shownBefore);
}

TEST_F(LayoutMode, ShiftAndTheContextualClickTellWhatIdentifiesAField)
{
    enter();
    EXPECT_EQ(informationOf(overlay(kLinkbox)),
              "Name : imOverlay1\nimName : imOV_imTF_adr_Linkbox\nWindowName : WindowMain\n"
              "imModul : address\nParentName : imDataBox1\nChildEnabled : False\n");
}

// A contextual click on a field inside a group box inside a panel box is the field's: the containers around it take
// no part, neither selecting themselves nor keeping the menu from being shown.
TEST_F(LayoutMode, AContextualClickInsideContainersTellsOfTheFieldAndLeavesTheSelection)
{
    enter();
    imScreenEditor::SetSelectOverlaysWithinPanelBox(true);
    imScreenEditor::SetSelectOverlaysWithinGroupBox(true);
    const auto first = overlay("imTF_adr_FirstName");
    click(first, {20, 10});
    ASSERT_TRUE(first->Selected());

    const QString information = informationOf(first);
    EXPECT_TRUE(information.contains("imName : imOV_imTF_adr_FirstName\n")) << information.toStdString();
    EXPECT_TRUE(first->Selected());
    EXPECT_TRUE(imScreenEditor::SelectOverlaysWithinPanelBox());
    EXPECT_TRUE(imScreenEditor::SelectOverlaysWithinGroupBox());
    imScreenEditor::SetSelectOverlaysWithinGroupBox(false);
    imScreenEditor::SetSelectOverlaysWithinPanelBox(false);
}

TEST_F(LayoutMode, AClickIntoAPanelBoxSelectsOnlyAFieldThatCanBeSeen)
{
    enter();
    // The photo's group box gives way to the second page's fields, which lie there unseen.
    ASSERT_TRUE(setProperty("imCV_adr_Photo", "Width", "20"));
    ASSERT_TRUE(setProperty("imGB_adr_Portrait", "Width", "40"));
    settleHistory();
    const auto portrait = overlay("imGB_adr_Portrait");
    const QPoint spot = portrait->Bounds().topRight() + QPoint(40, 100);
    const auto panels = window().containerOverlays();
    const auto panel = *std::ranges::find_if(panels, [](const auto& each) { return each->imModul == "address"; });
    std::vector<Ref<imOverlay>> unseen;
    for (const auto& each : window().overlays("address")) {
        const bool covers = each->Bounds().adjusted(0, 0, 1, 1).contains(spot);
        ASSERT_FALSE(covers && imScreenEditor::imLayoutVisible(each->fld)) << each->imName.toStdString();
        if (covers)
            unseen.push_back(each);
    }
    ASSERT_FALSE(unseen.empty());

    click(panel, spot - panel->Bounds().topLeft());
    for (const auto& each : unseen)
        EXPECT_FALSE(each->Selected()) << each->imName.toStdString();
    EXPECT_FALSE(imScreenEditor::SelectOverlaysWithinPanelBox());
    EXPECT_TRUE(panel->Selected());
}

// The first click after a start, where the user sees a field inside a group box inside a panel box, selects that field,
// not the group box around it, which only a second click got past.
TEST_F(LayoutMode, TheFirstClickAfterAStartSelectsTheFieldInsideTheContainers)
{
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a restart" : "after the first start");
        if (restarted)
            restart();
        enter();
        const auto first = overlay("imTF_adr_FirstName");
        click(first, {first->Width() / 2, first->Height() / 2});
        EXPECT_TRUE(first->Selected());
        EXPECT_FALSE(overlay("imGB_adr_Name")->Selected());
        // The arrows move the field alone.
        const auto fieldX = field("imTF_adr_FirstName")->x, boxX = field("imGB_adr_Name")->x;
        press(Qt::Key_Right);
        settleHistory();
        EXPECT_EQ(field("imTF_adr_FirstName")->x, fieldX + 1);
        EXPECT_EQ(field("imGB_adr_Name")->x, boxX);
        choose("AdminModifyScreenLayoutCancel");
        settleHistory();
    }
}

// A field moved onto a label of its group box lies over it where it was made after it, and under it where it was made
// before it. A click there through the group box takes what is drawn on top, whatever the order of the fields.
TEST_F(LayoutMode, AClickIntoAGroupBoxSelectsTheFieldDrawnOnTop)
{
    struct Case {
        const char* moved;
        const char* label;
        const char* drawnOnTop;
    };
    const Case cases[] = {
        {"imTF_adr_LastName", "imST_adr_LastName", "imTF_adr_LastName"},
        {"imTF_adr_AcademicTitle", "imST_adr_FirstName", "imST_adr_FirstName"},
    };
    enter();
    imScreenEditor::SetSelectOverlaysWithinPanelBox(true);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.moved);
        imScreenEditor::SetSelectOverlaysWithinGroupBox(false);
        ASSERT_TRUE(setProperty(each.moved, "X", column(each.label, "X")));
        ASSERT_TRUE(setProperty(each.moved, "Y", column(each.label, "Y")));
        settleHistory();
        const auto box = overlay("imGB_adr_Name");
        const DesktopControl& label = window().find(each.label)->control();
        const QPoint middle = label.originInWindow() + QPoint(label.Width() / 2, label.Height() / 2);

        click(box, middle - box->Bounds().topLeft());
        const QString beneath = QString(each.drawnOnTop) == each.moved ? each.label : each.moved;
        EXPECT_TRUE(overlay(each.drawnOnTop)->Selected());
        EXPECT_FALSE(overlay(beneath)->Selected());
        EXPECT_TRUE(imScreenEditor::SelectOverlaysWithinGroupBox());
    }
    imScreenEditor::SetSelectOverlaysWithinGroupBox(false);
    imScreenEditor::SetSelectOverlaysWithinPanelBox(false);
}

// The lines of the screen's least size take the mouse only while they are drawn: a field that lies under one that is
// not is selected by a click on the line.
TEST_F(LayoutMode, AFieldUnderTheLineOfTheLeastSizeTakesTheClickWhileTheLineIsNotDrawn)
{
    enter();
    MinimumAreaLines& lines = dataBox().minimumArea();
    const auto linkbox = overlay(kLinkbox);
    const QPoint middle = linkbox->Bounds().center();
    const QPoint inBox = middle - dataBox().originInWindow();
    lines.setMinimum({inBox.x(), inBox.y() - 1});
    ASSERT_TRUE(find("imLineVertical")->Bounds().contains(inBox));
    ASSERT_TRUE(find("imLineHorizontal")->Bounds().contains(inBox));

    click(linkbox, middle - linkbox->Bounds().topLeft());
    EXPECT_TRUE(linkbox->Selected());

    choose("AdminShowVisibleArea");
    const QPoint onLine = middle - linkbox->Bounds().topLeft();
    drag(linkbox, onLine, onLine + QPoint(0, 30));
    settleHistory();
    EXPECT_EQ(lines.BoxMinHeight(), inBox.y() + 30);
    choose("AdminShowVisibleArea");
}

TEST_F(LayoutMode, ALayoutWithAFieldOutsideAnyContainerIsStillEditedButNotSaved)
{
    enter();
    imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET ParentName = 'imGB_adr_Nowhere' WHERE ScreenFieldName = ?",
                                   {QString(kStreet)});
    ASSERT_TRUE(setProperty(kCity, "Caption", "Town"));
    settleHistory();
    undo();
    EXPECT_THAT(messages(), IsEmpty());
    // The state with the stray field is built as the login builds it, with a notice.
    redo();
    EXPECT_THAT(messages(), ElementsAre(AllOf(StartsWith("Layout issues"), HasSubstr("imGB_adr_Nowhere"))));
    EXPECT_EQ(field(kCity)->Caption, "Town");
    EXPECT_TRUE(imScreenEditor::imHistoryCanSave());
    EXPECT_TRUE(imScreenEditor::imHistoryLiveValid());

    choose("AdminModifyScreenLayoutSave");
    EXPECT_THAT(messages(), ElementsAre(AllOf(StartsWith("The layout could not be saved."), HasSubstr(kStreet))));
    EXPECT_TRUE(imUI::isLayouting());
}

TEST_F(LayoutMode, ASaveThatFailsAtAnyStatementKeepsTheStoredLayoutAndLayoutMode)
{
    // The work that a list's rest begins reads on the window's connection too, between the events of the menu that
    // saves: it would take the failure counted for the save, which then goes through. The lists rest longer than the
    // test lasts from the login on.
    const int rest = std::exchange(imUI_ToSQL::KeptSortIndexDelayMs, 3'600'000);
    const auto restRestored = qScopeGuard([rest] { imUI_ToSQL::KeptSortIndexDelayMs = rest; });
    restart();
    enter();
    ASSERT_TRUE(setProperty(kCity, "Caption", "Town"));
    settleHistory();
    const QStringList stored = rows("SELECT * FROM im_screen_fields ORDER BY id");
    const QStringList addresses = rows("SELECT * FROM im_addresses ORDER BY id");
    // Every statement of the settings and the backup, then every 29th of the rows.
    int n = 1;
    for (;; n += n < 40 ? 1 : 29) {
        SCOPED_TRACE(n);
        bool failed = false;
        {
            const FailingStatement failure(imDB::connection(), n);
            choose("AdminModifyScreenLayoutSave");
            failed = failure.happened();
        }
        // Once the layout is written, a failure to store the guides' places changes nothing of it.
        if (!failed || !imUI::isLayouting())
            break;
        EXPECT_THAT(messages(), Not(IsEmpty()));
        ASSERT_FALSE(app->hasEnded());
        ASSERT_TRUE(rows("SELECT * FROM im_screen_fields ORDER BY id") == stored);
    }
    EXPECT_GT(n, 40);
    EXPECT_THAT(messages(), Contains(HasSubstr("will restart")));
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
    restart();
    EXPECT_EQ(value("SELECT Caption FROM im_screen_fields WHERE ScreenFieldName = ?", {kCity}).StringValue(), "Town");
    EXPECT_TRUE(rows("SELECT * FROM im_addresses ORDER BY id") == addresses);
}

// Also while the line is not drawn: where no field lies under it, it is dragged as when it is.
TEST_F(LayoutMode, ADragOfTheMinimumSizeLineIsOneStepThatUndoTakesBack)
{
    enter();
    MinimumAreaLines& lines = dataBox().minimumArea();
    ASSERT_FALSE(lines.ShowDelimiter());
    const int width = lines.BoxMinWidth();
    const auto line = find("imLineVertical");
    drag(line, {1, 100}, {41, 100});
    settleHistory();
    EXPECT_GE(lines.BoxMinWidth(), width + 40);
    EXPECT_TRUE(window().Changed());

    undo();
    EXPECT_EQ(lines.BoxMinWidth(), width);
    EXPECT_EQ(line->Left(), width);
    EXPECT_FALSE(window().Changed());
}

// A question of the layout memory that fails is logged, as errors of the layout editor, and shows nothing: the box
// counts as not empty, the renumbering as failed.
TEST_F(LayoutMode, QuestionsThatTheLayoutMemoryCannotAnswerAreLoggedAndShowNothing)
{
    enter();
    Ref<imContainerOverlay> panelBox;
    for (const auto& each : window().containerOverlays())
        if (each->imModul == "address" && each->childControl.lock().as<imPanelBox>())
            panelBox = each;
    ASSERT_TRUE(panelBox);
    const auto group = overlay(groupBox()).as<imOverlay>();
    ASSERT_TRUE(group);
    struct Case {
        QString failing;
        std::function<bool()> question;
        QStringList entries;
    };
    const Case cases[] = {
        {"WHERE ParentName=",
         [&] { return imScreenEditor::PanelBoxIsEmpty(*panelBox); },
         {"[imScreenEditor.PanelBoxIsEmpty] imTempTables.ErrorMessage: disk I/O error",
          "[imScreenEditor.PanelBoxIsEmpty] SELECT GUID FROM screen_fields WHERE ParentName=?"}},
        {"WHERE ParentName=",
         [&] { return imScreenEditor::GroupBoxIsEmpty(*group); },
         {"[imScreenEditor.GroupBoxIsEmpty] imTempTables.ErrorMessage: disk I/O error",
          "[imScreenEditor.GroupBoxIsEmpty] SELECT GUID FROM screen_fields WHERE ParentName=?"}},
        {"WHERE Modul LIKE",
         [] { return imScreenEditor::imUpdateListFieldColumnIndexes(imModul::address); },
         {"[imScreenEditor.imUpdateListFieldColumnIndexes] imTempTables.ErrorMessage: disk I/O error",
          "[imScreenEditor.imUpdateListFieldColumnIndexes] SQL : SELECT GUID FROM screen_fields WHERE Modul LIKE"}},
        {"COMMIT",
         [] {
             imDB::imTempTables->BeginTransaction();
             imScreenEditor::imCommitLayoutMemory();
             return false;
         },
         {"[imScreenEditor.imCommitLayoutMemory] SQLite layout commit: 10 : disk I/O error"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.failing.toStdString());
        {
            const FailingStatement failure(*imDB::imTempTables, 1, test.failing);
            EXPECT_FALSE(test.question());
            EXPECT_TRUE(failure.happened());
        }
        if (imDB::imTempTables->InTransaction())
            imDB::imTempTables->CommitTransaction();
        EXPECT_THAT(messages(), IsEmpty());
        imLog::Flush();
        std::map<QString, QString> levelOf;
        for (const QString& line : imLog::Files().back().readText().split(u'\n', Qt::SkipEmptyParts)) {
            const imLogEntry entry = imLogEntry::FromJSON(line);
            levelOf[entry.Message] = entry.Level;
        }
        for (const QString& entry : test.entries) {
            const auto logged =
                std::ranges::find_if(levelOf, [&](const auto& each) { return each.first.startsWith(entry); });
            ASSERT_NE(logged, levelOf.end()) << entry.toStdString();
            EXPECT_EQ(logged->second, "Fehler") << entry.toStdString();
        }
    }
}

} // namespace
