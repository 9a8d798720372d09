#include "journey.h"

#include "controls/chrome/picture_button.h"
#include "controls/containers/box_buttons.h"
#include "controls/fields/text_fields.h"
#include "platform/ui/controls/buttons.h"
#include "windows/script/manager_window/script_manager_window.h"
#include "windows/script/menu_editor/menu_editor_window.h"

namespace {

// The organiser's own command: a script that sets a field, run from a menu entry of its own.
TEST_F(Journey, AScriptOfOurOwnRunsFromTheScriptMenuAlsoAfterARestart)
{
    addPerson("Anna", "Meier", "Basel");
    search("Meier");

    choose("ScriptMenuEdit");
    const auto menuEditor = existingWindow<WindowScriptMenuClass>();
    ASSERT_TRUE(menuEditor);
    click(menuEditor->imBoxButtonsMenus->button(imUI::imBoxButton::Plus));
    press(Qt::Key_Return);
    type("Move to Bern\n");

    click(menuEditor->pbEditScript);
    const auto manager = DesktopWindow::front().as<WindowScriptClass>();
    ASSERT_TRUE(manager);
    click("ScriptEditor");
    type("SetText(\"imTF_adr_City\", \"Bern\")");
    click("PushButtonScriptSave");
    command(Qt::Key_W);
    ASSERT_TRUE(manager->isClosed());
    click(menuEditor->pbSave);
    ASSERT_TRUE(menuEditor->isClosed());

    // In an edit, from another city each time, so that each run shows.
    const auto moveToBern = [&](const QString& from) {
        command(Qt::Key_M);
        type("imTF_adr_City", from);
        choose("Move to Bern");
        EXPECT_EQ(find<imTextField>("imTF_adr_City")->Text(), "Bern");
        command(Qt::Key_S);
        EXPECT_THAT(rows("SELECT City FROM im_addresses"), ElementsAre("Bern"));
    };
    moveToBern("Zug");
    restart();
    search("Meier");
    moveToBern("Chur");
    EXPECT_THAT(rows("SELECT MenuName, BoxName FROM im_scriptmenu WHERE MenuName = 'Move to Bern'"),
                ElementsAre("Move to Bern|MenuBarMain"));
}

} // namespace
