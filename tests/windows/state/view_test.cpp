#include "main_window_fixture.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/text_fields.h"
#include "core/app/app.h"
#include "core/settings/global_preferences.h"
#include "model/folders/folder_tree.h"
#include "windows/main/boxes/tree_box.h"

namespace {

class Views : public MainWindowFixture {
protected:
    static constexpr int kDetail = 0;
    static constexpr int kList = 1;

    static void show(int view) { toolbars::clickSegment("viewswitcher", view); }
    static QString shownName() { return find<imTextField>("imTF_adr_LastName")->Text(); }
};

TEST_F(Views, EveryModuleHasItsPagesAndItsTrees)
{
    const std::array<int, 2> pages[] = {{3, 0}, {4, 1}, {5, 2}, {7, 6}, {9, 8}, {11, 10}};
    for (const ModuleInfo& info : modules()) {
        SCOPED_TRACE(info.word.toStdString());
        click(dataBox().imTabBar1, dataBox().imTabBar1->tabBounds(info.index).center());
        EXPECT_EQ(dataBox().imGetActivePanelValue(), pages[info.index][kDetail]);
        EXPECT_TRUE(window().imTreeViewBox1->trees[info.module]->Visible());
        EXPECT_TRUE(window().imTreeViewBox2->trees[info.module]->Visible());
        show(kList);
        EXPECT_EQ(dataBox().imGetActivePanelValue(), pages[info.index][kList]);
        EXPECT_TRUE(dataBox().lists[info.module]->HasFocus());
        show(kDetail);
    }
}

TEST_F(Views, TheDetailViewShowsTheFirstSelectedRecordOrNone)
{
    const auto list = listAddresses();
    lists::clickCell(list, 2);
    lists::clickCell(list, 1, -1, Qt::ControlModifier);
    show(kDetail);
    EXPECT_EQ(shownName(), "Berger");
    EXPECT_EQ(dataBox().imGetCurrentID(), 2);
    EXPECT_EQ(list->SelectedRowCount(), 1);

    show(kList);
    list->SetSelectedRowIndex(-1);
    show(kDetail);
    EXPECT_EQ(shownName(), "");
    EXPECT_EQ(dataBox().imGetCurrentID(), -1);

    EXPECT_EQ(imUI::imLoadDetailRecordAfterAspectSettingsSwitch(), "1");
    EXPECT_EQ(shownName(), "Adler");
}

TEST_F(Views, ARecordThatIsGoneDoesNotKeepTheValuesOfTheOneBefore)
{
    const auto list = listAddresses();
    lists::clickCell(list, 0);
    show(kDetail);
    show(kList);
    execute("DELETE FROM im_addresses WHERE id = 2");
    lists::clickCell(list, 1);
    show(kDetail);
    EXPECT_EQ(shownName(), "");
    messages();
}

TEST_F(Views, AnArrangementForAModuleThatIsOffShowsTheAddresses)
{
    App().vMODUL_EVENT = App().vMODUL_INFO = App().vMODUL_ITEM = App().vMODUL_FINANCE = App().vMODUL_LOCATION = false;
    ASSERT_TRUE(imDB::imGlobalPrefs->SaveToDB());
    restart();

    toolbars::clickSegment("view", 2);
    EXPECT_EQ(dataBox().imTabBar1->imTabsActiveIndex, 0);
    EXPECT_EQ(dataBox().imGetActivePanelValue(), 0);
    show(kDetail);
    EXPECT_EQ(dataBox().imGetActivePanelValue(), 3);
}

} // namespace
