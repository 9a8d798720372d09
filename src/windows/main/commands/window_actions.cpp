// The commands that open and close the program's other windows.
#include "windows/shell/commands/actions.h"

#include "controls/dialogs/notices/about_sheet.h"
#include "controls/dialogs/table_windows.h"
#include "core/app/web_addresses.h"
#include "core/db/session/permissions.h"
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

std::vector<Ref<DesktopWindow>> windowsNamed(const QString& name)
{
    auto windows = DesktopWindow::all();
    std::erase_if(windows, [&](const auto& window) { return window->Name() != name; });
    return windows;
}

} // namespace

void imMenuToolbarActions::imEditOptions(int page)
{
    WindowSettings::open(page);
}

bool imMenuToolbarActions::mayManageScripts()
{
    return imDB::imUserMeetsMinimumPermission(imPermissions::level::superuser);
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
    const auto item = MenuBarMain()->find("AdminTranslateCustomTexts");
    if (item->Text() != imStrings::xLateMenuTranslatorHide()) {
        makeWindow<WindowTranslatorClass>()->Show();
        item->SetText(imStrings::xLateMenuTranslatorHide());
        return;
    }
    imWindowTranslatorCloseAll();
    // A window whose changes the user kept by cancelling stays open, and so does the caption that says so.
    if (windowsNamed(kTranslatorWindowName).empty())
        item->SetText(imStrings::xLateMenuTranslator());
}

std::vector<Ref<DesktopWindow>> imMenuToolbarActions::scriptWindows()
{
    return windowsNamed(kScriptWindowName);
}

void imMenuToolbarActions::imWindowScriptsCloseAll()
{
    for (const auto& window : scriptWindows())
        window->Close();
}

void imMenuToolbarActions::imWindowTranslatorCloseAll()
{
    for (const auto& window : windowsNamed(kTranslatorWindowName))
        window->Close();
}

void imMenuToolbarActions::imWindowRecordSetViewerCloseAll()
{
    for (const auto& window : DesktopWindow::all())
        if (window.as<WindowRecordsetViewer>())
            window->Close();
}

void imMenuToolbarActions::imFileShowDatabaseServerInfo()
{
    implicitInstance<WindowInfo>()->ShowModal();
}

void imMenuToolbarActions::imHelpUpdateLog()
{
    makeWindow<WindowUpdateLog>()->Show();
}

void imMenuToolbarActions::checkForUpdates()
{
    Main::WindowMain->imAutomaticUpdateCheckIsDone = true;
    const auto checker = makeRef<imUpdateChecker>();
    checker->AutomaticCheck = false;
    checker->Run();
}

void imMenuToolbarActions::showHomePage()
{
    openWebAddress(webAddresses().homePage);
}

void imMenuToolbarActions::showAbout()
{
    makeWindow<WindowAboutSheet>()->ShowModal();
}
