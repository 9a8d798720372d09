/*
 * Ties the items of the main window's menus to the commands they run. Items with one fixed command
 * stand in two tables, while those that repeat for each module or arrangement slot are bound in
 * loops that capture the module or slot number. All of them pass through bindItem, which wraps the
 * command in the handler that the window keeps. Many commands reach the window through the global
 * WindowMain and not through the window being set up, so they need it to be set by the time an
 * item is chosen. Once everything is bound, the menu bar is attached and its enabling is hooked to
 * the bar's selection.
 */
#include "windows/main/menus/main_menus.h"

#include "controls/dialogs/notices/first_steps.h"
#include "controls/fields/lists/list_field.h"
#include "core/db/layout/layout_commands.h"
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/log/log_window.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "model/links/linked_data/linked_data_list.h"
#include "model/lists/list_export.h"
#include "windows/bookings/web_bookings_window.h"
#include "windows/layout_editor/history_menus.h"
#include "windows/links/link.h"
#include "windows/list_columns/column_windows.h"
#include "windows/lists/named_lists.h"
#include "windows/main/commands/list_actions.h"
#include "windows/main/main_window.h"
#include "windows/main/menus/menu_enabling.h"
#include "windows/main/menus/pop_ups.h"
#include "windows/script/script.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/data/minimum_area_lines.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/menus/menu_bars.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/state/aspect_settings.h"

namespace {

using Actions = imMenuToolbarActions;
using Folder = Actions::Folder;
using Main::WindowMain;
using enum MenuItem;

// The command is a plain function pointer, which keeps the tables constexpr. Lambdas fit in as
// long as they capture nothing; a command that needs a value of its own has to call bindItem
// directly, as the module and slot items do.
struct Binding {
    MenuItem item;
    void (*command)();
};

// The slots are reset first, so that the arrangement loaded afterwards is already the reset one.
// The argument 0 stands for slot 1, because imAspectSettingsLoad counts from 0 while the items
// count from 1.
void resetArrangements()
{
    imUI::imAspectSettings1->resetUserSlots();
    Actions::imAspectSettingsLoad(0);
}

// Passes on the opposite of what the data box shows now, so the state is kept in the box alone and
// not a second time here.
void toggleDelimiters()
{
    Actions::imAdminShowDelimiter(!WindowMain->imDataBox1->minimumArea().ShowDelimiter());
}

// The flag is flipped in memory and saved at once, so the choice doesn't wait for some later save
// of the settings.
void toggleRegistrationOnDoubleClick()
{
    imDB::SUPRT->ShowRegistration_OnDoubleClick = !imDB::SUPRT->ShowRegistration_OnDoubleClick;
    imDB::SUPRT->SaveBesideEvents();
}

void closeScriptWindows()
{
    Actions::imWindowScriptsCloseAll();
    Actions::imWindowRecordSetViewerCloseAll();
}

// A template because it serves both the data box and the linked-data box. A box type has to offer
// imGetActiveListbox and imGetActiveTableName; the name of the active table becomes the title of
// the export.
template <class Box>
void exportToWorkbook(const Ref<Box>& box)
{
    imUI::imListboxExportToExcelSheet(box->imGetActiveListbox(), box->imGetActiveTableName());
}

void collectSelectedRecords()
{
    imLink::imLinkListA_AddRows(*WindowMain->imLinkBox1->ListboxLinkBox);
}

// The views catch up first. If imLinkedViewsCatchUp answers true, the command ends there and
// nothing is added to the link box; the rows are taken only on false.
void collectLinkedRecords()
{
    if (!imLink::imLinkedViewsCatchUp(imLink::LinkedRowsRead::picked))
        imLink::imLinkListA_AddRowsFromLinkedDataBox(*WindowMain->imLinkBox1->ListboxLinkBox);
}

// Follows the same rule as collectLinkedRecords. The module and the list are asked for after the
// catching up, so they are the ones active at that point and belong together.
void openLinkedRecords()
{
    const auto box = WindowMain->imLinkedDataBox1;
    if (!imLink::imLinkedViewsCatchUp(imLink::LinkedRowsRead::picked))
        imLink::imLoadLinkedRecordsToDataBox(box->imGetActiveModul(), *box->imGetActiveListbox());
}

// The editing items are left to the control that has the focus.
constexpr Binding kMenuBarBindings[] = {
    {FileNew, Actions::imFileNew},
    {FileOpen, Actions::imFileOpen},
    {FileCreateAlias, Actions::imFileCreateAlias},
    {FilePrintLabelSetup, [] { Actions::imFilePrintLabelSetup(); }},
    {FilePrintLabel, [] { Actions::imFilePrintLabel(false); }},
    {FileSendEmail, [] { Actions::imFileSendEmail(false); }},

    {EditRegister, Actions::imEditRegister},
    {EditShowRegistrations, Actions::imEditShowRegistrations},
    {EditInsertNew, Actions::imEditInsert},
    {EditModify, Actions::imEditModify},
    {EditDelete, Actions::imEditDelete},
    {EditSave, Actions::imEditSave},
    {EditCancel, Actions::imEditCancel},
    {EditDuplicateRecord, Actions::imEditDuplicate},
    {EditFind, [] { WindowMain->OSXMainToolbar->FocusSearchField(); }},
    {EditClearResults, Actions::imEditClearResults},
    {EditOptions, [] { Actions::imEditOptions(Actions::kUserPreferences); }},

    {imMiLog, WindowAdminLog::show},
    {ViewSelectListColumns, showMainListColumns},
    {ViewSelectLinkedListColumns, showLinkedListColumns},

    {ScriptManageScripts, Actions::imScriptsManageScript},
    {ScriptManageTemplates, Actions::imScriptsManageTemplates},
    {ScriptManageProperties, Actions::imScriptsManageProperties},

    {WebBookings, [] { WindowWeb::instance()->Show(); }},

    {AdminModifyScreenLayoutEdit, Actions::imModifyLayout},
    {AdminModifyScreenLayoutCancel, Actions::imModifyLayoutCancel},
    {AdminModifyScreenLayoutSave, Actions::imModifyLayoutSave},
    {AdminModifyScreenLayoutLinkEdit, Actions::imModifyLayoutLink},
    {AdminSelectAllControls, Actions::imModifyLayoutSelectAll},
    {AdminDeleteSelected, Actions::imModifyLayoutDeleteSelected},
    {AdminShowVisibleArea, toggleDelimiters},
    {AdminTranslateCustomTexts, Actions::imWindowTranslatorOpen},
    {AdminScreenFieldsRESET, Actions::imAdminImportScreenSettingsDatabaseRESET},
    {AdminScreenFieldsExport, Actions::imAdminExportScreenSettingsDatabase},
    {AdminScreenFieldsImport, Actions::imAdminImportScreenSettingsDatabase},
    {AdminUnveilDataFolder, [] { Actions::imAdminUnveilFolder(Folder::data); }},
    {AdminUnveilBackupFolder, [] { Actions::imAdminUnveilFolder(Folder::backup); }},
    {AdminUnveilDownloadsFolder, [] { Actions::imAdminUnveilFolder(Folder::downloads); }},
    {AdminUnveilScriptsFolder, [] { Actions::imAdminUnveilFolder(Folder::scripts); }},
    {AdminUnveilTemplatesFolder, [] { Actions::imAdminUnveilFolder(Folder::templates); }},
    {AdminEnableModules,
     [] {
         // The enabling rules tie this item to editing and not to the permission level, so the
         // level is tested here, when the item is chosen.
         if (imDB::imUserMeetsMinimumPermission(imPermissions::level::dbadmin))
             Actions::imEditOptions(Actions::kAdminPreferences);
     }},
    {AdminSaveListcolumns, [] { imDB::imGlobalPrefs->DefaultColumnList_Save(); }},
    {AdminSaveLists, [] { imUI::imNamedLists(false).PublishDefaults(); }},

    {ViewMinimize, [] { WindowMain->Minimize(); }},
    {ViewSettingsReset, resetArrangements},
    {ViewWindowCloseAll, closeScriptWindows},

    {HelpFirstSteps, [] { implicitInstance<WindowFirstSteps>()->Show(); }},
    {HelpScripting, Actions::showScriptHelp},
    {HelpHomepage, Actions::showHomePage},
    {HelpCheckforUpdates, Actions::checkForUpdates},
    {HelpUpdateLog, Actions::imHelpUpdateLog},
    {HelpAboutkalvoraPro, Actions::showAbout},
};

// Kept apart from the first table only for order, as both are bound in the same way. A command
// recurs where several menus offer it, since each menu has an item of its own: ModifyScreenLayout
// and ListboxModifyScreenLayout both start imModifyLayout. For labels and emails the argument
// tells the source: false in the data box's menus, true in those of the linked-data box.
constexpr Binding kPopUpBindings[] = {
    // The toolbars.
    {ActionPreferences, [] { Actions::imEditOptions(Actions::kUserPreferences); }},
    {ToolbarScriptManager, Actions::imScriptsManageScript},
    {ToolbarScriptHelp, Actions::showScriptHelp},
    {PrintHelp, Actions::showScriptHelp},
    // Bound although no menu of the program offers it.
    {PrintTemplatesLetter, imScript::RunLabelTemplate},

    // The link box.
    {LinkBoxListAdd, collectSelectedRecords},

    // The data box's own menu.
    {ModifyScreenLayout, Actions::imModifyLayout},
    {PrintLabel, [] { Actions::imFilePrintLabel(false); }},
    {SendEmail, [] { Actions::imFileSendEmail(false); }},
    {LinkBoxListRemove, listActions::removeSelectedFromLinkBox},
    {LinkBoxListClear, listActions::clearLinkBox},
    {LinkBoxOpenRegistration, listActions::openRegistrationsFromLinkBox},

    // The data box's lists.
    {ListboxDataBoxColumnSelect, showMainListColumns},
    {ListboxDataBoxExcelExport, [] { exportToWorkbook(WindowMain->imDataBox1); }},
    {ListboxDataBoxTabDelimitedExport,
     [] { WindowMain->imDataBox1->imGetActiveListbox()->imListboxExportTabDelimited(); }},
    {ListboxDataBoxShowRegistrations, Actions::imEditShowRegistrations},
    {ListboxLinkBoxListAdd, collectSelectedRecords},
    {ListboxModifyScreenLayout, Actions::imModifyLayout},
    {ListboxPrintLabel, [] { Actions::imFilePrintLabel(false); }},
    {ListboxSendEmail, [] { Actions::imFileSendEmail(false); }},

    // The linked-data box's lists.
    {ListboxLinkedDataBoxColumnSelect, showLinkedListColumns},
    {ListboxLinkedDataBoxExcelExport, [] { exportToWorkbook(WindowMain->imLinkedDataBox1); }},
    {ListboxLinkedDataBoxTabDelimitedExport,
     [] { WindowMain->imLinkedDataBox1->imGetActiveListbox()->imListboxExportTabDelimited(); }},
    {ListboxDataBoxListAdd_FromLinkedDataBox, openLinkedRecords},
    {ListboxLinkBoxListAdd_FromLinkedDataBox, collectLinkedRecords},
    {ListboxPrintLabelFromLinkedDataBox, [] { Actions::imFilePrintLabel(true); }},
    {ListboxSendEmailFromLinkedDataBox, [] { Actions::imFileSendEmail(true); }},
    {Listbox_DeleteRegistration_FromLinkedDataBox, listActions::deleteSelectedLinks},
    {Listbox_ShowRegistration_FromLinkedDataBox, listActions::showSelectedLinks},
    {Listbox_ShowRegistration_OnDoubleClick, toggleRegistrationOnDoubleClick},
};

// The command is captured by value, because the handler outlives the reference passed in. The
// handler returns true whatever the command did, so a command that declined to act looks no
// different from one that ran.
void bindItem(WindowMainClass& window, MenuItem item, const std::function<void()>& command)
{
    window.AddMenuHandler(item, [command] {
        command();
        return true;
    });
}

// Each lambda copies the module, since the handlers run long after the loop that calls this
// function has ended.
void bindModuleItems(WindowMainClass& window, imModul module)
{
    const ModuleItems& items = moduleItems(module);
    bindItem(window, items.view, [module] { Actions::imViewModul(module); });
    bindItem(window, items.switchTo, [module] { Actions::switchWindowToModule(module); });
    bindItem(window, items.exportLayout, [module] { imDB::imExportScreenSettingsDatabaseForModul(module); });
}

// The bar's items of each slot, and the toolbar's pop-up's.
struct SlotItems {
    MenuItem save;
    MenuItem restore;
    MenuItem popUpSave;
};
// The row at index 0 belongs to slot 1. Within a row, the bar's save item and the pop-up's save
// item write to the same slot.
constexpr SlotItems kSlotItems[] = {{MainViewSettingsSave1, ViewRestore1, ActionViewSettingsSave1},
                                    {MainViewSettingsSave2, ViewRestore2, ActionViewSettingsSave2},
                                    {MainViewSettingsSave3, ViewRestore3, ActionViewSettingsSave3}};
// installMainMenus counts up to kUserSlotCount and indexes this table with it. With fewer rows
// than slots it would read past the end, so a new slot must come with a row here.
static_assert(std::size(kSlotItems) == imUI::imAspectSettings::kUserSlotCount);

// Expects a slot from 1 to kUserSlotCount. For slot 2 the row at index 1 is used:
// MainViewSettingsSave2 and ActionViewSettingsSave2 both call Save(2), and ViewRestore2 calls
// imAspectSettingsLoad(1), as saving counts from 1 and loading from 0.
void bindArrangementItems(WindowMainClass& window, int slot)
{
    const SlotItems& items = kSlotItems[slot - 1];
    for (const MenuItem item : {items.save, items.popUpSave})
        bindItem(window, item, [slot] { imUI::imAspectSettings1->Save(slot); });
    bindItem(window, items.restore, [slot] { Actions::imAspectSettingsLoad(slot - 1); });
}

} // namespace

void installMainMenus(WindowMainClass& window)
{
    for (const auto& binding : kMenuBarBindings)
        bindItem(window, binding.item, binding.command);
    for (const auto& binding : kPopUpBindings)
        bindItem(window, binding.item, binding.command);
    // Modules that are not available are bound as well. Whether their items are offered is decided
    // whenever the bar is enabled, so a module that becomes available later needs no new binding.
    for (const ModuleInfo& info : modules())
        bindModuleItems(window, info.module);
    for (int slot = 1; slot <= imUI::imAspectSettings::kUserSlotCount; ++slot)
        bindArrangementItems(window, slot);

    window.SetMenuBar(MenuBarMain());
    // Runs on each selection of the bar, not just once, as editing, selection and permissions
    // change in between. The history items come last, so the general rules can't override them.
    window.MenuBarSelected.connect([&window] {
        enableMainMenus(window);
        imScreenEditor::enableHistoryItems(*window.MenuBar());
    });
}
