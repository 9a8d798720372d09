// Layout mode on the link window, which designs its own screen in place of its lists.
#include "link_fixture.h"

#include "controls/chrome/canvas_shadow.h"
#include "controls/containers/splitter.h"
#include "controls/fields/container_fields.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/state/edit_state.h"
#include "core/app/ui_constants.h"
#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/controls/buttons.h"
#include "support/ui/accessibility_events.h"
#include "support/ui/hide_count.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/inspector/settings_listbox.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/link/link_backdrop.h"
#include "windows/link/link_viewport.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/shell/toolbar/search_field.h"

#include <QWindow>
#include <QtWidgets/QApplication>
#include <functional>

using support::hidesDuring;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

namespace {

class LinkLayoutMode : public LinkWindowTest {
protected:
    void TearDown() override
    {
        if (imUI::isLayouting()) {
            choose("AdminModifyScreenLayoutCancel");
            settleHistory();
        }
        LinkWindowTest::TearDown();
    }

    void enter()
    {
        open();
        choose("AdminModifyScreenLayoutEdit");
        settleHistory();
        ASSERT_TRUE(imUI::isLayouting());
        ASSERT_EQ(imScreenEditor::state().mHistoryWindow, kLinkWindowName);
    }

    static void settleHistory()
    {
        wait(5);
        ASSERT_TRUE(waitUntil(
            [] { return !imScreenEditor::imHistoryBusy() && !imScreenEditor::state().mCheckpointCall.isPending(); }));
        settle();
    }

    static Ref<imUI::imField> notes() { return window().find(kNotes)->FldProperties; }
};

TEST_F(LinkLayoutMode, DesignsTheScreenBesideItsToolboxAndPropertiesAndGivesTheListsBack)
{
    enter();
    EXPECT_TRUE(window().imListboxImControls->Visible());
    EXPECT_TRUE(window().imSettingsListbox1->Visible());
    // Where no box title stands above them, the tools read them as the main window's boxes are called.
    EXPECT_EQ(nameOf(*window().imListboxImControls), "MODIFY LAYOUT");
    EXPECT_EQ(nameOf(*window().imSettingsListbox1), "MODIFY PROPERTIES");
    EXPECT_FALSE(window().imLinkListA->Visible());
    EXPECT_EQ(window().imPagePanelLink->Left(), 149);
    EXPECT_EQ(window().imSettingsListbox1->Left() + window().imSettingsListbox1->Width(), window().Width());
    EXPECT_TRUE(notes()->ov.lock()->Visible());
    EXPECT_EQ(LinkWindowTest::notes(), "");
    EXPECT_EQ(find<DesktopButton>(kCancel)->Caption(), "Cancel Layout Editing");
    EXPECT_FALSE(find<DesktopButton>(kEditSave)->Enabled());
    EXPECT_TRUE(imScreenEditor::imHistoryLiveValid());

    ASSERT_TRUE(notes()->UpdateScreenFields("Caption", "Remarks", true));
    settleHistory();
    EXPECT_EQ(find<DesktopButton>(kCancel)->Caption(), "Discard Changes");
    EXPECT_TRUE(find<DesktopButton>(kEditSave)->Enabled());
    EXPECT_TRUE(window().Title().endsWith("Layout: Modified"));

    // Undo from the link window's own menu, which rebuilds its screen and none of the main window's.
    const auto mainField = Main::WindowMain->find("imTF_adr_City");
    choose("EditUndo");
    settleHistory();
    EXPECT_EQ(notes()->Caption,
              imDB::imTempTables->SelectValue("SELECT Caption FROM screen_fields WHERE ScreenFieldName = ?", {kNotes})
                  .StringValue());
    EXPECT_FALSE(window().Changed());
    EXPECT_EQ(Main::WindowMain->find("imTF_adr_City"), mainField);
    EXPECT_THAT(messages(), IsEmpty());

    click(kCancel);
    settleHistory();
    EXPECT_FALSE(imUI::isLayouting());
    EXPECT_FALSE(notes()->ov.lock()->Visible());
}

// Layout mode rearranges the window where it stays on the screen: hidden and shown again, it gave the keyboard to the
// main window beneath, or to the desktop, and the first letters of a word typed right after the command went there.
// It ends zoomed all the same, and keeps the keyboard.
TEST_F(LinkLayoutMode, EnteringKeepsTheWindowOnTheScreen)
{
    open();
    EXPECT_EQ(hidesDuring(*window().shell(),
                          [] {
                              choose("AdminModifyScreenLayoutEdit");
                              settleHistory();
                          }),
              0);
    ASSERT_TRUE(imUI::isLayouting());
    EXPECT_TRUE(window().shell()->isVisible());
    EXPECT_TRUE(window().IsZoomed());
    EXPECT_EQ(QApplication::activeWindow(), window().shell());
}

// Entered from the window's own menu, layout mode gives the keys to the field at the top left of the screen, and the
// tools hear that it has them, read by its field's name; a screen reader said nothing of it, and went on as though
// the keys were in the main window's list beneath.
TEST_F(LinkLayoutMode, TheFieldThatTakesTheKeysIsToldByItsName)
{
    open();
    HeardEvents events;
    choose("AdminModifyScreenLayoutEdit");
    settleHistory();
    const auto focused = window().Focus().as<LayoutOverlay>();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->imName, LayoutOverlay::nameFor("imGB_lnk_p01_Registration"));
    EXPECT_EQ(nameOf(*focused), "Registration");
    EXPECT_EQ(readerOf(*focused)->role(), QAccessible::Grouping);
    EXPECT_TRUE(readerOf(*focused)->state().focused);
    std::vector<QObject*> focusesHeard;
    for (const auto& heard : events.take())
        if (heard.type == QAccessible::Focus)
            focusesHeard.push_back(heard.object);
    ASSERT_FALSE(focusesHeard.empty());
    EXPECT_EQ(focusesHeard.back(), objectOf(*focused));
}

// Left by the menu or by its button, the window hides and gives the main window back, the keyboard too: left to the
// window manager, keys typed right after went to the desktop until it had chosen the main window.
TEST_F(LinkLayoutMode, LeavingGivesTheKeyboardBackToTheMainWindow)
{
    const std::function<void()> ways[] = {[] { choose("AdminModifyScreenLayoutCancel"); }, [] { click(kCancel); }};
    for (const auto& way : ways) {
        enter();
        way();
        settleHistory();
        ASSERT_FALSE(imUI::isLayouting());
        EXPECT_FALSE(window().Visible());
        EXPECT_TRUE(Main::WindowMain->isActiveWindow());
    }
}

// The keys go back to the main window's control that had them before layout mode, the toolbar's search field as the
// list, where they rested on no control of it and a word typed right after the cancel went nowhere: a screen reader
// said only "Kalvora Pro frame.". Layout mode takes the search field out of use, and with it the keys. By the menu and
// by the window's button, with nothing edited and after an edit that the history takes back first.
TEST_F(LinkLayoutMode, LeavingGivesTheKeysBackToTheMainWindowsControlThatHadThem)
{
    DesktopSearchField& findField = *Main::WindowMain->OSXMainToolbar->SearchField;
    const std::function<void()> ways[] = {[] { choose("AdminModifyScreenLayoutCancel"); }, [] { click(kCancel); }};
    for (const auto& way : ways) {
        for (const bool fromTheSearchField : {true, false}) {
            for (const bool edited : {false, true}) {
                SCOPED_TRACE(std::string(fromTheSearchField ? "search field" : "list") + (edited ? ", edited" : ""));
                open();
                findField.SetText("");
                DesktopControl& before = fromTheSearchField ? static_cast<DesktopControl&>(findField)
                                                            : *Main::WindowMain->imDataBox1->lists[imModul::address];
                before.SetFocus();
                ASSERT_EQ(Main::WindowMain->Focus().get(), &before);
                choose("AdminModifyScreenLayoutEdit");
                settleHistory();
                ASSERT_TRUE(imUI::isLayouting());
                // A cancel after an edit comes back once the history has put the layout back.
                if (edited) {
                    ASSERT_TRUE(notes()->UpdateScreenFields("Caption", "Remarks", true));
                    settleHistory();
                    ASSERT_TRUE(window().Changed());
                }
                way();
                settleHistory();
                ASSERT_FALSE(imUI::isLayouting());
                ASSERT_FALSE(window().Visible());
                const auto focus = Main::WindowMain->Focus();
                EXPECT_TRUE(before.HasFocus()) << (focus ? focus->Name().toStdString() : "none");
                EXPECT_TRUE(readerOf(before)->state().focused);
                if (fromTheSearchField) {
                    typeInOneGo("exit1");
                    EXPECT_EQ(findField.Text(), "exit1");
                }
            }
        }
    }
}

// The buttons' longer captions of layout mode never make one cover another, also in a narrow window.
TEST_F(LinkLayoutMode, TheButtonsStayApartInANarrowWindow)
{
    enter();
    const auto save = find<DesktopButton>(kEditSave);
    const auto close = find<DesktopButton>("imLinkPushButtonClose");
    EXPECT_EQ(close->Width(), 300);
    const int margin = window().Width() - close->Left() - close->Width();
    window().SetWidth(800);
    settle();
    EXPECT_GT(close->Left(), save->Left() + save->Width());
    EXPECT_EQ(close->Left() + close->Width(), window().Width() - margin);
}

// Quit in the link window's menu does not lose a changed layout unasked either.
TEST_F(LinkLayoutMode, QuittingWithAChangedLayoutAsksFirst)
{
    enter();
    const QString caption = notes()->Caption;
    ASSERT_TRUE(notes()->UpdateScreenFields("Caption", "Remarks", true));
    settleHistory();
    answer("Cancel");
    press(Qt::Key_Q, Qt::ControlModifier);
    wait(10);
    EXPECT_THAT(messages(), ElementsAre(StartsWith("Do you want to save changes?")));
    ASSERT_FALSE(app->hasEnded());
    ASSERT_TRUE(imUI::isLayouting());
    EXPECT_EQ(notes()->Caption, "Remarks");

    answer("Discard Changes");
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return app->hasEnded(); }));
    EXPECT_THAT(messages(), ElementsAre(StartsWith("Do you want to save changes?")));
    restart();
    EXPECT_EQ(value("SELECT Caption FROM im_screen_fields WHERE ScreenFieldName = ?", {kNotes}).StringValue(), caption);
}

TEST_F(LinkLayoutMode, KeepsItsGuidesFromTheScreensCorner)
{
    enter();
    drag("imCvShadowTop", {200, 2}, {200, 60});
    const QString stored = window().CanvasBorder->guidePositions(Qt::Horizontal);
    ASSERT_FALSE(stored.isEmpty());
    click(kCancel);
    settleHistory();
    EXPECT_EQ(imDB::imGlobalPrefs->LayoutGuidesWindowLinkHorizontal, stored);
    EXPECT_FALSE(window().ControlByName("imGuideH"));
}

} // namespace

namespace {

TEST_F(LinkLayoutMode, AClickIntoAGroupBoxSurvivesAnUndo)
{
    enter();
    const QString box = notes()->ParentName;
    const auto boxOverlay = window().find(box)->FldProperties->ov.lock();
    ASSERT_TRUE(boxOverlay);
    ASSERT_TRUE(notes()->UpdateScreenFields("Caption", "Remarks", true));
    settleHistory();

    const auto notesOverlay = notes()->ov.lock();
    click(notesOverlay, {notesOverlay->Width() / 2, notesOverlay->Height() / 2});
    ASSERT_TRUE(notesOverlay->Selected());
    ASSERT_FALSE(boxOverlay->Visible());

    choose("EditUndo");
    settleHistory();
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_TRUE(imScreenEditor::imHistoryLiveValid());
    EXPECT_FALSE(window().find(box)->FldProperties->ov.lock()->Visible());
    EXPECT_TRUE(imScreenEditor::imHistoryCanSave());
}

} // namespace

namespace {

// The property list, the splitter and the screens beside the palette share the window's width without gap or overlap,
// the list as wide as it asks to be for that width, never less than shows its values beside shortened names.
void expectPropertiesBesideScreens()
{
    WindowLinkClass& link = *Main::WindowLink;
    const int width = link.Width();
    const auto& list = link.imSettingsListbox1;
    const auto& splitter = link.imSplitterLinkVertical;
    EXPECT_EQ(list->Width(), imUI::imLayoutPropertiesWidthIn(width)) << "in a window " << width << " wide";
    EXPECT_GE(list->Width(), 200);
    EXPECT_EQ(list->Left() + list->Width(), width);
    EXPECT_EQ(splitter->Left() + splitter->Width(), list->Left());
    EXPECT_EQ(link.imLinkViewport->Left(), imUI::imLayoutToolboxWidth - 1);
    EXPECT_EQ(link.imLinkViewport->Left() + link.imLinkViewport->Width(), splitter->Left());
    EXPECT_GE(link.imLinkViewport->Width(), 100);
}

// Whatever the screen, and when the window is later made narrower or wider than it, as the zoom does with a window
// that was wider than the screen: the screens give way, the list keeps its width. On a wide screen the list is 350
// points wide, and the screen is shown whole.
TEST_F(LinkLayoutMode, ThePropertyListKeepsAWidthThatShowsItsValues)
{
    open();
    window().SetWidth(window().Width() + 300);
    choose("AdminModifyScreenLayoutEdit");
    settleHistory();
    ASSERT_TRUE(imUI::isLayouting());
    expectPropertiesBesideScreens();
    if (window().Width() >= 1024) {
        EXPECT_EQ(window().imSettingsListbox1->Width(), 350);
        EXPECT_EQ(window().screenScrollBars(), Qt::Orientations());
    }

    for (const int width : {800, 640, 1100}) {
        window().SetWidth(width);
        settle();
        expectPropertiesBesideScreens();
    }
    EXPECT_EQ(window().imSettingsListbox1->Width(), 350);

    // A drag of the splitter towards the list stops where the list would no longer show its values.
    window().imSplitterLinkVertical->MoveSplitter(200, 0);
    EXPECT_EQ(window().imSettingsListbox1->Width(), 350);
    window().imSplitterLinkVertical->MoveSplitter(-50, 0);
    EXPECT_EQ(window().imSettingsListbox1->Width(), 400);
}

// A screen that scrolls shows only between the rulers, which lie over the edges of the visible area, and scrolls until
// its far fields stand inside them; once it fits again, it lies under them as designed.
TEST_F(LinkLayoutMode, AScreenThatScrollsShowsInsideTheRulers)
{
    enter();
    window().SetWidth(640);
    window().SetHeight(400);
    settle();
    ASSERT_EQ(window().screenScrollBars(), Qt::Horizontal | Qt::Vertical);
    const QRect visible = window().visibleScreenArea();
    const QRect shown = window().imLinkViewport->shownArea();
    const auto top = find<imCanvasShadow>("imCvShadowTop"), bottom = find<imCanvasShadow>("imCvShadowBottom");
    const auto left = find<imCanvasShadow>("imCvShadowLeft"), right = find<imCanvasShadow>("imCvShadowRight");
    EXPECT_EQ(top->Bounds().topLeft(), visible.topLeft());
    EXPECT_EQ(right->Left() + right->Width(), visible.left() + visible.width());
    EXPECT_EQ(shown, visible - QMargins(left->Width(), top->Height(), right->Width(), bottom->Height()));

    window().scrollScreen(100000, 100000);
    settle();
    QRect fields;
    const auto& page = window().imPagePanelLink;
    for (const DesktopControl* child : page->children())
        if (child->Visible() && child->PanelIndex() == page->SelectedPanelIndex())
            fields |= QRect(child->originInWindow(), child->Bounds().size());
    ASSERT_FALSE(fields.isEmpty());
    EXPECT_LE(fields.left() + fields.width(), right->Left());
    EXPECT_LE(fields.top() + fields.height(), bottom->Top());
    EXPECT_GT(fields.left() + fields.width(), left->Left() + left->Width());

    // Without the rulers the screen uses their strips again. The corner of the shown area, beyond the farthest field,
    // is bare.
    const auto switchRulers = [this] {
        const QRect area = window().imLinkViewport->shownArea();
        answerMenu("ModifyScreenLayoutShowRuler");
        rightClick(Main::WindowLink, area.bottomRight() - QPoint(3, 3));
        settle();
    };
    switchRulers();
    ASSERT_FALSE(imUI::imLayoutShowRuler);
    EXPECT_EQ(window().imLinkViewport->shownArea(), window().visibleScreenArea());
    switchRulers();
    ASSERT_TRUE(imUI::imLayoutShowRuler);
    EXPECT_EQ(window().imLinkViewport->shownArea(), shown);

    window().SetWidth(1100);
    window().SetHeight(760);
    settle();
    ASSERT_EQ(window().screenScrollBars(), Qt::Orientations());
    EXPECT_EQ(window().imLinkViewport->shownArea(), window().visibleScreenArea());
}

} // namespace
