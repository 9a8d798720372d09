// The property sheets of the link window's screen in layout mode: they fill the link window's own property list, show
// no list settings, and measure a field's place as the layout stores it.
#include "link_fixture.h"
#include "support/layout_editing.h"

#include "controls/fields/container_fields.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "core/db/session/session.h"
#include "platform/sql/sqlite_database.h"
#include "windows/layout_editor/inspector/settings_listbox.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/tree_box.h"

using testing::Contains;
using testing::Not;

namespace {

class LinkPropertySheets : public LinkWindowTest {
protected:
    void SetUp() override
    {
        LinkWindowTest::SetUp();
        open();
        support::enterLayoutMode();
    }

    void TearDown() override
    {
        support::leaveLayoutMode();
        LinkWindowTest::TearDown();
    }

    static void settleHistory() { support::settleLayoutEditor(); }
    static imSettingsListbox& properties() { return *window().imSettingsListbox1; }
    static QString shown(const QString& column) { return properties().CellTextAt(properties().rowOfColumn(column), 1); }
    static std::vector<std::string> captions()
    {
        std::vector<std::string> all;
        for (int row = 0; row < properties().RowCount(); ++row)
            all.push_back(properties().CellTextAt(row, 0).toStdString());
        return all;
    }

    // A text field dropped on the screen itself, near its top, with its sheet shown.
    static Ref<imUI::imField> dropTextField()
    {
        const auto& pages = window().imPagePanelLink;
        const auto before = window().fields();
        drags::dragAndDrop(lists::cell(Target(window().imListboxImControls), 9, 1),
                           Spot(pages, {pages->Width() - 230, 12}));
        settleHistory();
        for (const auto& each : window().fields())
            if (std::ranges::find(before, each) == before.end())
                return each->FldProperties;
        return nullptr;
    }
};

TEST_F(LinkPropertySheets, AFieldOfTheLinkFillsTheLinkWindowsListWithoutListSettings)
{
    const QString mainShows = Main::WindowMain->imTreeViewBox2->imSettingsListbox1->CurrentImName;
    const auto made = dropTextField();
    ASSERT_TRUE(made);
    EXPECT_EQ(properties().CurrentImName, made->ScreenFieldName);
    EXPECT_EQ(Main::WindowMain->imTreeViewBox2->imSettingsListbox1->CurrentImName, mainShows);
    EXPECT_EQ(properties().RowCount(), 41);
    EXPECT_THAT(captions(), Not(Contains("Lists")));
    EXPECT_EQ(shown("DBTableName"), window().imLinkGetActiveModulName());
}

// The layout stores a field of the link window's screen from the window's top, not from its page panel's: the rows
// show that, so that a typed value puts the field where the row says.
TEST_F(LinkPropertySheets, TheTopOfAFieldOnTheScreenItselfIsShownAndTypedAsStored)
{
    const auto made = dropTextField();
    ASSERT_TRUE(made);
    ASSERT_EQ(made->ParentName, "WindowLink");
    const DesktopControl& control = made->obj->control();
    ASSERT_GT(window().imPagePanelLink->Top(), 0);
    EXPECT_EQ(shown("X"), QString::number(made->x));
    EXPECT_EQ(shown("Y"), QString::number(made->y));

    const QPoint before = control.originInWindow();
    const int typed = shown("Y").toInt() + 6;
    ASSERT_TRUE(made->UpdateScreenFields("Y", QString::number(typed), true));
    settleHistory();
    EXPECT_EQ(control.originInWindow(), before + QPoint(0, 6));
    click(made->ov.lock(), {made->ov->Width() / 2, made->ov->Height() / 2});
    settleHistory();
    EXPECT_EQ(shown("Y"), QString::number(typed));
    EXPECT_EQ(
        imDB::imTempTables->SelectValue("SELECT Y FROM screen_fields WHERE GUID = ?", {made->GUID}).IntegerValue(),
        typed);
}

} // namespace
