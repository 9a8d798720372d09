// Editing the link window's screen in layout mode: a new field from its own toolbox, and the rubber band over the bare
// window.
#include "link_fixture.h"
#include "support/behind_wheel.h"
#include "support/layout_editing.h"

#include "controls/fields/container_fields.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/screens/placement.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/db/session/session.h"
#include "platform/sql/sqlite_database.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/selection.h"
#include "windows/link/link_viewport.h"
#include "windows/main/main_window.h"

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace {

class LinkLayoutEditing : public LinkWindowTest {
protected:
    void SetUp() override
    {
        LinkWindowTest::SetUp();
        open();
        choose("AdminModifyScreenLayoutEdit");
        settleHistory();
        ASSERT_TRUE(imUI::isLayouting());
    }

    void TearDown() override
    {
        if (imUI::isLayouting()) {
            choose("AdminModifyScreenLayoutCancel");
            settleHistory();
        }
        // The switches outlast layout mode, as they do for the user, but not a test.
        imScreenEditor::storeSelectionModes(false, false);
        LinkWindowTest::TearDown();
    }

    static void settleHistory() { support::settleLayoutEditor(); }

    // Drops the toolbox's entry of that row at a point of the screen's page panel; the field that it made, or nil.
    static Ref<imUI::imField> dropFromToolbox(int row, QPoint onPage)
    {
        const auto before = window().fields();
        drags::dragAndDrop(lists::cell(Target(window().imListboxImControls), row, 1),
                           Spot(window().imPagePanelLink, onPage));
        settleHistory();
        Ref<imUI::imField> made;
        for (const auto& each : window().fields())
            if (std::ranges::find(before, each) == before.end())
                made = each->FldProperties;
        return made;
    }

    // Where nothing but the window takes the mouse, inside the area of the screen's page panel or beside it.
    static QPoint bareSpot(const QRect& around)
    {
        for (int y = around.bottom(); y > around.top(); y -= 5)
            for (int x = around.right(); x > around.left(); x -= 5)
                if (const auto top = window().controlsAt({x, y}); !top.empty() && top.front() == Main::WindowLink)
                    return {x, y};
        ADD_FAILURE() << "no bare spot";
        return {};
    }
};

TEST_F(LinkLayoutEditing, AToolboxEntryBecomesAFieldOfTheLinkShownAtThePointer)
{
    const auto& pages = window().imPagePanelLink;
    const int page = pages->SelectedPanelIndex();
    DesktopListBox& toolbox = *window().imListboxImControls;
    ASSERT_TRUE(toolbox.Visible());
    const QPoint drop(pages->Width() - 230, pages->Height() - 40);
    const auto made = dropFromToolbox(9, drop);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->ScreenFieldName.startsWith(QString("imTF_lnk_p%1_Field").arg(page, 2, 10, QChar('0'))))
        << made->ScreenFieldName.toStdString();
    EXPECT_EQ(made->ParentName, "WindowLink");
    EXPECT_EQ(made->PanelIndex, page);
    EXPECT_EQ(made->DBTableName, window().imLinkGetActiveModulName());
    const DesktopControl& control = made->obj->control();
    EXPECT_EQ(control.originInWindow(), pages->originInWindow() + drop);
    EXPECT_EQ(imUI::storedOrigin(*made, *control.Parent()) + QPoint(made->x, made->y), control.originInWindow());
    EXPECT_TRUE(Main::WindowMain->Changed());
    EXPECT_THAT(messages(), IsEmpty());
}

// The backup copies the whole file, seconds at a million records: the windows paint meanwhile, behind the wheel, which
// keeps every other input out of layout mode until the copy has ended.
TEST_F(LinkLayoutEditing, TheBackupOfASaveIsMadeWhileTheWindowsPaintBehindTheWheel)
{
    const auto before = App().vFolderBackup.Children().size();
    {
        const WatchedWheel wheel;
        choose("AdminModifyScreenLayoutSave");
        EXPECT_THAT(wheel.saidWhileTheWindowTookItsEvents(), ElementsAre("Creating Backup of Database ..."));
    }
    EXPECT_EQ(App().vFolderBackup.Children().size(), before + 1);
    EXPECT_THAT(messages(), Contains(HasSubstr("will restart")));
    ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }));
}

// Without a mouse: Tab reaches the link window's own toolbox, and Return adds the chosen field where it can be seen.
TEST_F(LinkLayoutEditing, TheKeyboardAddsAFieldFromItsToolbox)
{
    const DesktopListBox& toolbox = *window().imListboxImControls;
    press(Qt::Key_Tab);
    ASSERT_TRUE(toolbox.HasFocus());
    while (toolbox.RowTagAt(toolbox.SelectedRowIndex()).toString() != "imTextField" &&
           toolbox.SelectedRowIndex() < toolbox.RowCount() - 1)
        press(Qt::Key_Down);
    const auto before = window().fields();
    press(Qt::Key_Return);
    settleHistory();
    Ref<imUI::imField> made;
    for (const auto& each : window().fields())
        if (std::ranges::find(before, each) == before.end())
            made = each->FldProperties;
    ASSERT_TRUE(made);
    EXPECT_EQ(made->ControlType, "text");
    EXPECT_EQ(made->ParentName, "WindowLink");
    const DesktopControl& control = made->obj->control();
    EXPECT_TRUE(
        window().imLinkViewport->visibleArea().contains(QRect(control.originInWindow(), control.Bounds().size())));
    EXPECT_EQ(imUI::storedOrigin(*made, *control.Parent()) + QPoint(made->x, made->y), control.originInWindow());
    EXPECT_TRUE(made->ov.lock()->HasFocus());
    EXPECT_TRUE(made->ov.lock()->Selected());
    EXPECT_EQ(imDB::imTempTables->SelectValue("SELECT COUNT(*) FROM screen_fields WHERE GUID = ?", {made->GUID})
                  .IntegerValue(),
              1);
}

TEST_F(LinkLayoutEditing, ANewPanelBoxLandsAtThePointerWithItsOverlayAroundIt)
{
    const auto& pages = window().imPagePanelLink;
    const QPoint drop(40, pages->Height() - 220);
    const auto made = dropFromToolbox(1, drop);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->ControlType, "panelbox");
    const DesktopControl& box = made->obj->control();
    EXPECT_EQ(box.originInWindow(), pages->originInWindow() + drop);
    EXPECT_EQ(imUI::storedOrigin(*made, *box.Parent()) + QPoint(made->x, made->y), box.originInWindow());
    const auto cover = made->ov.lock();
    EXPECT_EQ(QRect(cover->originInWindow(), cover->Bounds().size()),
              QRect(box.originInWindow(), box.Bounds().size()).adjusted(-7, -7, 7, 7));
    // A rubber band just around it holds it: the band and the box count in the same coordinates of the window.
    const QRect around = QRect(box.originInWindow(), box.Bounds().size()).adjusted(0, 0, 1, 1);
    EXPECT_TRUE(imScreenEditor::ControlInSelection(box, around));
    EXPECT_FALSE(imScreenEditor::ControlInSelection(box, around.translated(1, 0)));
}

TEST_F(LinkLayoutEditing, TheRubberBandOverTheBareWindowSelectsTheFieldsInsideIt)
{
    const auto notes = window().find(kNotes)->FldProperties;
    const auto& pages = window().imPagePanelLink;
    const QRect area(pages->originInWindow(), pages->Bounds().size());
    const QPoint from = bareSpot(area.adjusted(0, 0, 60, 60));
    // Over the whole screen of the link: Option reaches the fields inside its group boxes.
    const QPoint to = area.topLeft() - QPoint(3, 3);
    mouseDown(Main::WindowLink, from);
    keyDown(Qt::Key_Alt);
    mouseMove(Main::WindowLink, (from + to) / 2, Qt::AltModifier);
    mouseMove(Main::WindowLink, to, Qt::AltModifier);
    mouseUp(Main::WindowLink, to, Qt::LeftButton, Qt::AltModifier);
    keyUp(Qt::Key_Alt);
    EXPECT_TRUE(notes->ov.lock()->Selected());
    EXPECT_TRUE(imScreenEditor::state().mSelectOverlaysWithinGroupBox);
}

// As on the main window, the window's menu offers to deselect and to delete what is selected on its screen.
TEST_F(LinkLayoutEditing, ItsMenuClearsTheSelectionAndDeletesTheSelectedField)
{
    const auto& pages = window().imPagePanelLink;
    const QPoint bare = bareSpot(QRect(pages->originInWindow(), pages->Bounds().size()).adjusted(0, 0, 60, 60));
    const auto notes = window().find(kNotes)->FldProperties;
    const auto cover = notes->ov.lock();
    const auto select = [&] {
        click(cover, {cover->Width() / 2, cover->Height() / 2});
        ASSERT_TRUE(cover->Selected());
    };
    select();
    answerMenu("ModifyScreenLayoutClearSelection");
    rightClick(Main::WindowLink, bare);
    EXPECT_THAT(lastMenu(), Contains("Delete Selected"));
    EXPECT_FALSE(cover->Selected());
    answerMenu("");
    rightClick(Main::WindowLink, bare);
    EXPECT_THAT(lastMenu(), Not(Contains("Delete Selected")));

    select();
    EXPECT_TRUE(canChoose("AdminDeleteSelected"));
    const QString guid = notes->GUID;
    answerMenu("ModifyScreenLayoutDeleteSelected");
    rightClick(Main::WindowLink, bare);
    settleHistory();
    EXPECT_FALSE(window().find(kNotes));
    EXPECT_EQ(
        imDB::imTempTables->SelectValue("SELECT COUNT(*) FROM screen_fields WHERE GUID = ?", {guid}).IntegerValue(), 0);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_FALSE(canChoose("AdminDeleteSelected"));
    // One step, which undo takes back.
    choose("EditUndo");
    settleHistory();
    EXPECT_TRUE(window().find(kNotes));
    EXPECT_TRUE(imScreenEditor::imHistoryLiveValid());
}

} // namespace

// On a small screen, or at double size, the window has less room than its screen needs: the screen scrolls, and what
// the pointer does lands where the pointer is on the page, while the layout keeps the places of the page unscrolled.
class ScrolledLinkLayout : public LinkLayoutEditing {
protected:
    void SetUp() override
    {
        LinkLayoutEditing::SetUp();
        window().SetMinimumHeight(100);
        window().SetBounds({window().Bounds().topLeft(), QSize(800, 400)});
        settle();
        ASSERT_EQ(window().screenScrollBars(), Qt::Vertical | Qt::Horizontal);
    }

    static LinkViewport& viewport() { return *window().imLinkViewport; }
    static QRect visible() { return viewport().visibleArea(); }
    static QPoint scrolled() { return window().screenScrollOffset(); }
    static QRect inWindow(const DesktopControl& control) { return {control.originInWindow(), control.Bounds().size()}; }
    // The top left corner of a free stretch of the page that can be seen, in window coordinates.
    static QPoint bareRoomOnPage(QSize room)
    {
        const auto isBare = [](const QRect& stretch) {
            return std::ranges::all_of(
                std::array{stretch.topLeft(), stretch.topRight(), stretch.bottomLeft(), stretch.bottomRight()},
                [](QPoint corner) {
                    const auto top = window().controlsAt(corner);
                    return !top.empty() && top.front() == window().imPagePanelLink;
                });
        };
        const QRect area = visible().adjusted(20, 20, -room.width() - 20, -room.height() - 20);
        for (int y = area.top(); y < area.bottom(); y += 5)
            for (int x = area.left(); x < area.right(); x += 5)
                if (isBare({QPoint(x, y), room}))
                    return {x, y};
        ADD_FAILURE() << "no room on the page";
        return {};
    }
    // The stored place puts the control where it stands.
    static void expectPlacedAsStored(const imUI::imField& field)
    {
        const DesktopControl& control = field.obj->control();
        EXPECT_EQ(imUI::storedOrigin(field, *control.Parent()) + QPoint(field.x, field.y), control.originInWindow())
            << field.ScreenFieldName.toStdString();
    }
};

TEST_F(ScrolledLinkLayout, AFieldBelowTheFoldIsScrolledToAndSelectedAndItsMenuOpensWhereItShows)
{
    const auto box = window().find<imGroupBox>("imGB_lnk_p01_Notes")->FldProperties;
    const auto cover = box->ov.lock();
    ASSERT_GT(inWindow(*cover).bottom(), visible().bottom());

    wheel(window().imLinkViewport, 100);
    EXPECT_GT(scrolled().y(), 0);
    EXPECT_LE(inWindow(*cover).bottom(), visible().bottom());
    const QRect shown = inWindow(*cover).intersected(visible());
    // The rulers frame what can be seen, beside the bars, and stay over the fields.
    EXPECT_EQ(find("imCvShadowBottom")->Bounds().bottom(), visible().bottom());
    EXPECT_EQ(find("imCvShadowRight")->Bounds().right(), visible().right());

    click(Main::WindowLink, shown.center());
    EXPECT_TRUE(cover->Selected());
    expectPlacedAsStored(*box);

    // Scrolled back until only its top shows inside the rulers: the menu key opens its menu there, wherever the
    // pointer is.
    mouseMove(Main::WindowLink, {5, 5});
    viewport().scrollTo({});
    const QRect inside = viewport().shownArea();
    viewport().scrollTo({0, inWindow(*cover).top() - (inside.top() + inside.height() - 40)});
    const QRect part = inWindow(*cover).intersected(inside);
    ASSERT_FALSE(part.isEmpty());
    ASSERT_NE(part, inWindow(*cover));
    answerMenu("");
    press(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(part.translated(window().originOnScreen()).contains(lastMenuAt()));
}

// The keyboard's way to a field: Select Control in the menu of the menu key. The field it selects comes into view.
TEST_F(ScrolledLinkLayout, AFieldSelectedByTheKeyboardComesIntoView)
{
    const auto cover = window().find<imGroupBox>("imGB_lnk_p01_Notes")->FldProperties->ov.lock();
    ASSERT_GT(inWindow(*cover).bottom(), visible().bottom());
    answerMenu("imGB_lnk_p01_Notes");
    press(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(cover->Selected());
    EXPECT_TRUE(cover->HasFocus());
    EXPECT_GT(scrolled().y(), 0);
    EXPECT_TRUE(visible().contains(inWindow(*cover).topLeft()));
}

// On the screen of two people's link, whose fields lie on the page itself.
TEST_F(ScrolledLinkLayout, ADropAndADragLandAtThePointerAndStoreThePlaceOnThePage)
{
    clickTab(imModul::address);
    ASSERT_EQ(window().imLinkGetActiveModulName(), "link_adr_adr");
    viewport().scrollTo({40, 50});
    ASSERT_EQ(scrolled(), QPoint(40, 50));
    const QPoint drop = bareRoomOnPage({40, 40}) + QPoint(10, 10);
    const auto made = dropFromToolbox(9, drop - window().imPagePanelLink->originInWindow());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->ParentName, "WindowLink");
    EXPECT_EQ(made->obj->control().originInWindow(), drop);
    expectPlacedAsStored(*made);

    // Then dragged while the page is scrolled.
    const auto cover = made->ov.lock();
    const QPoint grip(cover->Width() / 2, cover->Height() / 2);
    const QPoint stored(made->x, made->y);
    click(cover, grip);
    drag(cover, grip, grip + QPoint(12, -9));
    settleHistory();
    EXPECT_EQ(made->obj->control().originInWindow(), drop + QPoint(12, -9));
    EXPECT_EQ(QPoint(made->x, made->y), stored + QPoint(12, -9));
    EXPECT_EQ(
        imDB::imTempTables->SelectValue("SELECT Y FROM screen_fields WHERE GUID = ?", {made->GUID}).IntegerValue(),
        stored.y() - 9);

    // Unscrolled, it stands where the layout says.
    viewport().scrollTo({});
    settle();
    expectPlacedAsStored(*made);
    EXPECT_EQ(made->obj->control().originInWindow(), drop + QPoint(12, -9) + QPoint(40, 50));
    EXPECT_THAT(messages(), IsEmpty());
}
