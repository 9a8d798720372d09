// Editing the link window's screen in layout mode: a new field from its own toolbox, and the rubber band over the bare
// window.
#include "link_fixture.h"
#include "support/layout_editing.h"

#include "controls/fields/container_fields.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/screens/placement.h"
#include "controls/state/edit_state.h"
#include "core/db/session/session.h"
#include "platform/sql/sqlite_database.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/selection.h"
#include "windows/main/main_window.h"

using testing::Contains;
using testing::IsEmpty;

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
    const auto before = window().fields();
    const QPoint drop(pages->Width() - 230, pages->Height() - 40);
    drags::dragAndDrop(lists::cell(Target(window().imListboxImControls), 9, 1), Spot(pages, drop));
    settleHistory();

    Ref<imUI::imField> made;
    for (const auto& each : window().fields())
        if (std::ranges::find(before, each) == before.end())
            made = each->FldProperties;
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

TEST_F(LinkLayoutEditing, ANewPanelBoxLandsAtThePointerWithItsOverlayAroundIt)
{
    const auto& pages = window().imPagePanelLink;
    const auto before = window().fields();
    const QPoint drop(40, pages->Height() - 220);
    drags::dragAndDrop(lists::cell(Target(window().imListboxImControls), 1, 1), Spot(pages, drop));
    settleHistory();
    Ref<imUI::imField> made;
    for (const auto& each : window().fields())
        if (std::ranges::find(before, each) == before.end())
            made = each->FldProperties;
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

} // namespace
