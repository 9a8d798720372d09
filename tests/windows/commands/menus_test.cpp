#include "command_fixture.h"

#include "core/app/app.h"
#include "core/log/log_window.h"
#include "model/state/aspect_settings.h"
#include "platform/base/text.h"
#include "windows/main/commands/actions.h"
#include "windows/main/menus/menu_bars.h"

namespace {

using Names = std::vector<std::string>;

void collectItems(const DesktopMenuItem& menu, std::vector<Ref<DesktopMenuItem>>& all)
{
    for (const auto& item : menu.items()) {
        if (!item->isSeparator() && !item->Name().isEmpty())
            all.push_back(item);
        collectItems(*item, all);
    }
}

std::vector<Ref<DesktopMenuItem>> itemsOf(const Ref<DesktopMenuBar>& bar)
{
    std::vector<Ref<DesktopMenuItem>> all;
    collectItems(*bar, all);
    return all;
}

class Menus : public CommandTest {
protected:
    static Names choosable(Names names)
    {
        std::erase_if(names, [](const std::string& name) { return !canChoose(name.c_str()); });
        return names;
    }
};

TEST_F(Menus, NoBarHasANameOrAShortcutTwice)
{
    for (const auto& bar : {MenuBarMain(), MenuBarLink(), MenuBarScript(), MenuBarLogin()}) {
        TextSet names;
        std::set<int> shortcuts;
        for (const auto& item : itemsOf(bar)) {
            SCOPED_TRACE(item->Name().toStdString());
            EXPECT_TRUE(names.insert(item->Name()).second);
            EXPECT_TRUE(item->Shortcut().isEmpty() || shortcuts.insert(item->shortcutKeys().toCombined()).second);
        }
    }
}

TEST_F(Menus, EveryCommandOfTheMainBarHasAHandler)
{
    Names unanswered;
    for (const auto& item : itemsOf(MenuBarMain()))
        if (item->Count() == 0 && !item->Name().startsWith("ImportModul") && item->Name() != "ScriptMenuEdit" &&
            !Main::WindowMain->hasMenuHandler(item->Name()))
            unanswered.push_back(item->Name().toStdString());
    EXPECT_THAT(unanswered, ElementsAre("FileQuit", "EditUndo", "EditRedo", "EditCut", "EditCopy", "EditPaste",
                                        "EditSelectAll", "EditClear", "EditSearchExtended", "ViewScriptWindows"));
}

TEST_F(Menus, ItemsFollowTheSelectionAndTheEditState)
{
    const Names items = {"FileOpen",
                         "FilePrintLabel",
                         "EditShowRegistrations",
                         "EditInsertNew",
                         "EditDelete",
                         "EditSave",
                         "EditClearResults",
                         "ViewModulEvents",
                         "ViewRestore1",
                         "AdminScreenFieldsRESET",
                         "ExportModulEvent",
                         "ImportModulEvent",
                         "AdminModifyScreenLayoutSave",
                         "EditSearchExtended"};
    EXPECT_THAT(choosable(items), ElementsAre("FileOpen", "EditInsertNew", "ViewModulEvents", "ViewRestore1",
                                              "AdminScreenFieldsRESET", "ExportModulEvent"));
    search("meier");
    EXPECT_THAT(choosable(items), ElementsAre("FileOpen", "FilePrintLabel", "EditShowRegistrations", "EditInsertNew",
                                              "EditDelete", "EditClearResults", "ViewModulEvents", "ViewRestore1",
                                              "AdminScreenFieldsRESET", "ExportModulEvent"));
    command(Qt::Key_M);
    EXPECT_THAT(choosable(items), ElementsAre("FilePrintLabel", "EditSave"));
}

TEST_F(Menus, ItemsFollowTheUsersLevel)
{
    search("meier");
    const Names items = {"EditClearResults", "EditRegister",       "EditModify",    "ScriptManageScripts",
                         "HelpScripting",    "ExportModulAddress", "AdminSaveLists"};
    for (const auto& [level, allowed] :
         {std::pair{Level::dbadmin, 7}, {Level::superuser, 5}, {Level::user, 3}, {Level::guest, 1}}) {
        become(level);
        EXPECT_EQ(choosable(items), Names(items.begin(), items.begin() + allowed));
    }
}

TEST_F(Menus, TheCommandsThemselvesRefuseAGuestAlsoUnderTheLinkWindow)
{
    search("meier");
    become(Level::guest);
    using Actions = imMenuToolbarActions;
    for (const auto run : {Actions::imEditInsert, Actions::imEditModify, Actions::imEditDelete,
                           Actions::imEditDuplicate, Actions::imLinkAddInfoToRecord, Actions::imScriptsManageScript,
                           Actions::showScriptHelp, Actions::imModifyLayout,
                           Actions::imAdminImportScreenSettingsDatabaseRESET, Actions::imFileSendDatabaseByEmail})
        run();
    EXPECT_TRUE(imUI::isBrowsing());
    EXPECT_THAT(messages(), IsEmpty());

    const ScopedValue linkWindowShown(Main::WindowMain->imWindowLinkIsVisible, true);
    EXPECT_THAT(choosable({"ScriptManageScripts", "HelpScripting"}), IsEmpty());
}

TEST_F(Menus, ShortcutsSwitchOnlyToModulesThatAreOn)
{
    type("searchfield", "left over");
    command(Qt::Key_5);
    EXPECT_EQ(dataBox().imGetActiveModul(), imModul::finance);
    EXPECT_EQ(find<DesktopTextField>("searchfield")->Text(), "");
    EXPECT_EQ(toolbar()->item("searchfield")->Label(), "Search finance");

    const ScopedValue eventsOff(App().vMODUL_EVENT, false);
    command(Qt::Key_2);
    EXPECT_EQ(dataBox().imGetActiveModul(), imModul::finance);
    EXPECT_FALSE(canChoose("ExportModulEvent"));
}

TEST_F(Menus, ArrangementsAreSavedRestoredAndReset)
{
    command(Qt::Key_3);
    choose("MainViewSettingsSave2");
    command(Qt::Key_1);
    choose("ViewRestore2");
    EXPECT_EQ(dataBox().imGetActiveModul(), imModul::info);
    EXPECT_TRUE(Main::WindowMain->Visible());

    choose("ViewSettingsReset");
    toolbars::clickSegment("view", 1);
    EXPECT_NE(dataBox().imGetActiveModul(), imModul::info);

    const ScopedValue<Ref<imUI::imAspectSettings>> loadingFails(imUI::imAspectSettings1, nullptr);
    EXPECT_THROW(imMenuToolbarActions::imAspectSettingsLoad(0), NilObjectException);
    EXPECT_TRUE(Main::WindowMain->Visible());
}

TEST_F(Menus, TheLayoutIsExportedAndTheLogOpens)
{
    for (const QString item : {"AdminScreenFieldsExport", "ExportModulEvent"}) {
        const FolderItem folder(support::inHome(item));
        folder.CreateFolder();
        answerFile(folder.Child("layout").NativePath());
        choose(item);
        ASSERT_EQ(folder.Children().size(), 1u) << testing::PrintToString(messages());
        EXPECT_GT(folder.Children().front().Length(), 0);
    }
    choose("imMiLog");
    EXPECT_TRUE(DesktopWindow::front().as<WindowAdminLog>());
}

TEST_F(Menus, ClearingEmptiesTheResultsAndTheTemporaryFolder)
{
    search("meier");
    App().vFolderTemp.Child("opened.txt").writeText("attachment");
    command(Qt::Key_Y);
    EXPECT_EQ(list()->RowCount(), 0);
    EXPECT_THAT(App().vFolderTemp.Children(), IsEmpty());
    EXPECT_EQ(find<DesktopTextField>("searchfield")->Text(), "");
    EXPECT_EQ(Main::WindowMain->Focus(), find("searchfield"));
}

} // namespace
