// The Script menu of the link window: the entries of its link, and the editor for them.
#include "link_fixture.h"

#include "core/db/session/memory_tables.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/window/window.h"
#include "windows/script/menu_editor/menu_editor_window.h"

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

    choose("ScriptMenuEdit");
    const auto editor = existingWindow<WindowScriptMenuClass>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->workingCopy().scope().tableName, "link_adr_evt");
    EXPECT_THAT(lists::column(editor->imListboxMenus), ElementsAre("Confirm"));
    lists::clickCell(editor->imListboxMenus, 0);
    EXPECT_THAT(editor->lblInfo->Text().toStdString(), testing::HasSubstr("List  : \r"));
}
