/*
 * Builds the context menus of the main window afresh each time one is asked for. Each entry point
 * hands a filling function to popUp, which decides whether a menu may open at all, lets the
 * function add its items and then shows the menu at the given point. The items carry MenuItem
 * values, and no choice is handled here.
 */
#include "windows/main/menus/pop_ups.h"

#include "controls/screens/screen_window.h"
#include "core/app/ui_constants.h"
#include "core/db/session/permissions.h"
#include "core/texts/texts.h"
#include "windows/script/script_menus.h"
#include "windows/shell/menus/menu_bars.h"

using namespace imStrings;
using enum MenuItem;

namespace imPopUp {

namespace {

using Captions = std::array<QString (*)(), kModuleCount>;

// fill runs at once and only after these checks, so the callers need not repeat them.
void popUp(QPoint at, const std::function<void(DesktopMenuItem&)>& fill)
{
    const auto mainWindow = ScreenWindow::main();
    if (!mainWindow || !imUI::isBrowsing() || mainWindow->imWindowLinkIsVisible)
        return;
    const auto menu = makeRef<DesktopMenuItem>();
    fill(*menu);
    // Without an available module imPopupModul adds nothing, and then no menu opens.
    if (menu->Count() > 0)
        menu->PopUp(at.x(), at.y());
}

// One loop serves both kinds of menu, as kind names the member of ModuleItems to take. Captions
// are found by the module's own index, not by its place in the menu: without module 1, module 2
// still gets captions[2]. The callers' lists must follow that index and name all kModuleCount
// functions, since a shorter list compiles and leaves null pointers at its end.
void addModules(DesktopMenuItem& menu, MenuItem ModuleItems::*kind, const Captions& captions)
{
    for (const ModuleInfo& info : modules())
        if (imUI::isAvailable(info.module))
            menu.addItem(captions[info.index](), moduleItems(info.module).*kind);
}

// The permission decides about the separator alone; the scripts are asked for whatever the user's
// level.
void addUserScripts(DesktopMenuItem& menu, const ScriptMenuPlace& place)
{
    if (imDB::imUserMeetsMinimumPermission(imPermissions::level::dbadmin))
        menu.addSeparator();
    imContextMenuScripts(menu, place, false);
}

} // namespace

void imPopupModul(QPoint at)
{
    popUp(at, [](DesktopMenuItem& menu) {
        addModules(menu, &ModuleItems::switchTo,
                   {imPopUpModulAddressesText, imPopUpModulEventsText, imPopUpModulInfosText, imPopUpModulItemsText,
                    imPopUpModulFinancesText, imPopUpModulLocationsText});
    });
}

void imPopupSearch(QPoint at)
{
    popUp(at, [](DesktopMenuItem& menu) {
        addModules(menu, &ModuleItems::searchIn,
                   {imPopUpSearchAddressesText, imPopUpSearchEventsText, imPopUpSearchInfosText, imPopUpSearchItemsText,
                    imPopUpSearchFinancesText, imPopUpSearchLocationText});
        // Added whatever modules are available, so the search menu is never empty.
        menu.addSeparator();
        menu.addItem(imPopUpSearchSettingsText(), SearchSettings);
    });
}

void imPopupAction(QPoint at)
{
    popUp(at, [](DesktopMenuItem& menu) {
        menu.addItem(imPopupActionSaveCurrentSettingsText(), ActionSaveCurrentSettings);
        menu.addItem(imPopupActionPreferencesText(), ActionPreferences);
        menu.addSeparator();
        menu.addItem(imPopupActionExportText(), ActionExport);
        menu.addItem(imPopUpActionBackupText(), ActionBackup);
        menu.addSeparator();
        // Items added to views, not to menu, form its submenu.
        const auto views = menu.addItem(imPopupActionViewSettingsText(), ActionViewSettings);
        views->addItem(imPopupActionViewSettingsSave1Text(), ActionViewSettingsSave1);
        views->addItem(imPopupActionViewSettingsSave2Text(), ActionViewSettingsSave2);
        views->addItem(imPopupActionViewSettingsSave3Text(), ActionViewSettingsSave3);
    });
}

void imPopupPrint(QPoint at, imModul module)
{
    popUp(at, [=](DesktopMenuItem& menu) {
        // What this menu prints are scripts, so its help is the script reference, for those who may write them.
        menu.addItem(imPopUpPrintHelp(), PrintHelp)
            ->SetEnabled(imDB::imUserMeetsMinimumPermission(imPermissions::level::superuser));
        addUserScripts(menu, {imUI::imBox::toolBarMainPrint, module});
    });
}

void imPopupScripts(QPoint at, imModul module)
{
    popUp(at, [=](DesktopMenuItem& menu) {
        // Below this level the two items are left out, where imPopupPrint shows its help item
        // disabled.
        if (imDB::imUserMeetsMinimumPermission(imPermissions::level::superuser)) {
            menu.addItem(imScriptNewManager(), ToolbarScriptManager);
            menu.addItem(imPopUpScriptHelpText(), ToolbarScriptHelp);
        }
        addUserScripts(menu, {imUI::imBox::toolBarMainScripts, module});
    });
}

} // namespace imPopUp
