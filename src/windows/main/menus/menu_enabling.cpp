/*
 * Works out afresh, from the state of the window, the user and the editing, what the main menu bar
 * offers. The rules only switch items off, so they count on the items being enabled when a pass
 * begins. After them come the items of modules and scripts, which are set or rebuilt separately,
 * and the window's own adjustments close the pass.
 */
#include "windows/main/menus/menu_enabling.h"

#include "core/app/ui_constants.h"
#include "core/db/session/permissions.h"
#include "windows/main/main_window.h"
#include "windows/main/menus/pop_ups.h"
#include "windows/script/script_menus.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/menus/menu_bars.h"

namespace {

using Actions = imMenuToolbarActions;
using enum imPermissions::level;
using imDB::imUserMeetsMinimumPermission;
using enum MenuItem;

// An item that several rules name must meet them all.
struct Rule {
    // Worked out when the list is built, so a rule holds for one pass only and must not be kept.
    bool isMet;
    std::vector<MenuItem> items;
};

// EditShowRegistrations shows how rules combine: it needs both the user level and records in the
// box, so with records but too low a level it stays off.
std::vector<Rule> rulesFor(const WindowMainClass& window)
{
    const imDataBox& box = *window.dataBox();
    const bool isEditing = imUI::isEditingRecord();
    const bool isLayouting = imUI::isLayouting();
    const bool hasSelection = box.imSelectedRecordAvailable();
    const bool hasAddresses = hasSelection && box.imGetActiveModul() == imModul::address;
    return {
        {imUserMeetsMinimumPermission(user), {EditRegister, EditShowRegistrations}},
        {Actions::mayManageScripts(), {HelpScripting}},
        {box.imHasRecords(), {EditShowRegistrations}},
        {hasSelection, {EditClearResults}},
        {hasAddresses, {FileSendEmail, FilePrintLabel}},
        {box.imIsListView(), {AdminSaveListcolumns}},

        {imUI::imIsEnabledModifyLayout, {AdminModifyScreenLayoutEdit, AdminModifyScreenLayoutLinkEdit}},
        {Actions::imModifyLayoutHasSelectedControl(), {AdminDeleteSelected}},
        {isLayouting,
         {AdminModifyScreenLayoutCancel, AdminModifyScreenLayoutSave, AdminSelectAllControls, AdminShowVisibleArea}},
        {!isLayouting && !isEditing,
         {AdminModifyScreenLayoutEdit, AdminModifyScreenLayoutLinkEdit, AdminTranslateCustomTexts, AdminSaveListcolumns,
          AdminSaveLists}},

        {!isEditing,
         {FileNew, FileOpen, WebBookings, AdminScreenFieldsRESET, AdminScreenFieldsExport, AdminScreenFieldsImport,
          AdminShowFolder, AdminEnableModules, MainViewViewSettings, HelpCheckforUpdates}},
        {!isEditing && !window.imWindowLinkIsVisible, {ViewSettingsRestore, ViewSettingsReset}},
    };
}

// An unavailable module loses its view item from sight, while its export item is only disabled.
void updateModuleItems(const DesktopMenuItem& bar)
{
    const bool mayExport = imUserMeetsMinimumPermission(dbadmin) && !imUI::isEditingRecord();
    for (const ModuleInfo& info : modules()) {
        const bool isAvailable = imUI::isAvailable(info.module);
        itemOf(bar, moduleItems(info.module).view)->SetVisible(isAvailable);
        itemOf(bar, moduleItems(info.module).exportLayout)->SetEnabled(mayExport && isAvailable);
    }
}

void listUserScripts(DesktopMenuItem& bar, imModul module)
{
    // Removes the scripts of the previous pass first; otherwise they would pile up with each
    // opening of the menu.
    imPopUp::imMenuScript_DynamicMenusRemove(bar);
    imPopUp::imContextMenuScripts(*bar.Child(ScriptMenu), {imUI::imBox::menuBarMain, module}, false);
}

} // namespace

void enableMainMenus(WindowMainClass& window)
{
    DesktopMenuItem& bar = *window.MenuBar();
    for (const Rule& rule : rulesFor(window))
        if (!rule.isMet)
            for (const MenuItem item : rule.items)
                itemOf(bar, item)->SetEnabled(false);
    itemOf(bar, AdminSaveLists)->SetVisible(imUserMeetsMinimumPermission(dbadmin));
    updateModuleItems(bar);
    updateScriptItems(bar);
    listUserScripts(bar, window.dataBox()->imGetActiveModul());
    // Comes last, so what the window sets here prevails over the steps above.
    window.imApplyMainDataMenuState();
}
