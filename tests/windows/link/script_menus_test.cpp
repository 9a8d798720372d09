// The Script menu of the link window: the entries of its link, and the editor for them.
#include "link_fixture.h"

#include "core/db/session/memory_tables.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/window/window.h"
#include "windows/script/manager_window/script_manager_window.h"
#include "windows/script/menu_editor/menu_editor_window.h"
#include "windows/shell/menus/menu_bars.h"

using testing::ElementsAre;

TEST_F(LinkWindowTest, ScriptMenuOffersTheEntriesOfItsLinkAndEditsThemForIt)
{
    execute("INSERT INTO im_scriptmenu (BoxName, ListBoxName, TableName, parentId, GUID, Modul, MenuName, "
            "IsMenuFolder, MenuIndex, PermissionLevel, IsGlobalMenu) VALUES "
            "('MenuBarLink', '', 'link_adr_evt', 0, 'R1', 'address', 'Confirm', 0, 0, 2, 0),"
            "('MenuBarLink', '', 'link_adr_itm', 0, 'R2', 'address', 'Lend', 0, 1, 2, 0)");
    execute("INSERT INTO im_scripts (GUID, ScriptName, ScriptCode) VALUES ('R1', 'Confirm', 'MsgBox(\"confirmed\")')");
    ASSERT_TRUE(imDB::imCreateTemporaryContextMenuTable());
    open();
    EXPECT_FALSE(canChoose("Lend"));
    choose("Confirm");
    EXPECT_THAT(messages(), ElementsAre("confirmed"));

    // A script begun in the manager opened from here runs in this window, whose entries the menu shows again when it
    // is next opened.
    choose("ScriptManageScripts");
    const auto manager = existingWindow<WindowScriptClass>();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->PopupMenuWindowName->SelectedRowText(), "WindowLink");
    EXPECT_EQ(MenuBarLink()->Child(MenuItem::ScriptMenu)->Count(), 3);
    manager->Close();
    EXPECT_TRUE(canChoose("Confirm"));

    choose("ScriptMenuEdit");
    const auto editor = existingWindow<WindowScriptMenuClass>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->workingCopy().scope().tableName, "link_adr_evt");
    EXPECT_THAT(lists::column(editor->imListboxMenus), ElementsAre("Confirm"));
    lists::clickCell(editor->imListboxMenus, 0);
    EXPECT_THAT(editor->lblInfo->Text().toStdString(), testing::HasSubstr("List  : \r"));
}
