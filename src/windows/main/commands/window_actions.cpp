// The commands that open and close the program's other windows.
#include "windows/main/commands/main_commands.h"

#include "core/texts/texts.h"
#include "windows/main/main_window.h"
#include "windows/preferences/preferences_window.h"
#include "windows/script/manager_window/script_manager_window.h"
#include "windows/script/script_menus.h"
#include "windows/shell/menus/menu_bars.h"
#include "windows/translator/translator_window.h"
#include "windows/update/update_checker.h"
#include "windows/update/update_windows.h"

namespace {

// The user's own entries of the main bar's Script menu go; the next opening of the menu lists them again.
void openScriptManager(WindowScriptClass::Page page)
{
    imScriptProperties record;
    record.RunWindowName = "WindowMain";
    WindowScriptClass::open(record, page);
    imPopUp::imMenuScript_DynamicMenusRemove(*MenuBarMain());
}

} // namespace

void MainWindowCommands::imEditOptions(int page)
{
    WindowSettings::open(page);
}

void imMenuToolbarActions::imScriptsManageScript()
{
    openScriptManager(WindowScriptClass::Page::script);
}

void imMenuToolbarActions::imScriptsManageTemplates()
{
    openScriptManager(WindowScriptClass::Page::templates);
}

void imMenuToolbarActions::imScriptsManageProperties()
{
    openScriptManager(WindowScriptClass::Page::properties);
}

void imMenuToolbarActions::showScriptHelp()
{
    openScriptManager(WindowScriptClass::Page::help);
}

void imMenuToolbarActions::imWindowTranslatorOpen()
{
    const auto item = itemOf(*MenuBarMain(), MenuItem::AdminTranslateCustomTexts);
    if (item->Text() != imStrings::xLateMenuTranslatorHide()) {
        makeWindow<WindowTranslatorClass>()->Show();
        item->SetText(imStrings::xLateMenuTranslatorHide());
        return;
    }
    imWindowTranslatorCloseAll();
    // A window whose changes the user kept by cancelling stays open, and so does the caption that says so.
    if (translatorWindows().empty())
        item->SetText(imStrings::xLateMenuTranslator());
}

void imMenuToolbarActions::imHelpUpdateLog()
{
    makeWindow<WindowUpdateLog>()->Show();
}

void MainWindowCommands::checkForUpdates()
{
    Main::WindowMain->imAutomaticUpdateCheckIsDone = true;
    const auto checker = makeRef<imUpdateChecker>();
    checker->AutomaticCheck = false;
    checker->Run();
}
