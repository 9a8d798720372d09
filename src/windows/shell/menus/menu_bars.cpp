/*
 * Describes the menu bars of the main, link, script and login windows as trees of MenuDesign, and
 * builds each bar when it is first asked for; later calls get the same bar, with whatever state
 * was set on its items. Small functions return groups of items, several of them shared between
 * bars, and joined() strings the groups together. Items are found by the name of their MenuItem
 * enumerator, so a name may stand only once in a bar. updateScriptItems() brings the script
 * entries of a finished bar up to date, and moduleItems() maps a module to its menu items.
 */
#include "windows/shell/menus/menu_bars.h"

#include "controls/helpers/menu_items.h"
#include "core/texts/texts.h"
#include "platform/ui/window/window.h"
#include "windows/shell/commands/actions.h"

namespace {

using Items = std::vector<MenuDesign>;
using namespace imStrings;
using enum MenuItem;

// The items that a focused text control carries out by itself are items of the bars: one that these lack does not
// build.
[[maybe_unused]] constexpr MenuItem kTextControlsItems[] = {
#define EDIT_ITEM(item, does) MenuItem::item,
#include "platform/ui/menus/edit_items.def"
#undef EDIT_ITEM
};

// The spelling of each entry in menu_items.def as text, so that the entry FileQuit gives
// "FileQuit". nameOf() indexes this table by the enumerator's value, so the entries must stand in
// the order of the enumerators of MenuItem; one out of place would shift the names of those after
// it.
constexpr const char* kNames[] = {
#define MENU_ITEM(name) #name,
#include "windows/shell/menus/menu_items.def"
#undef MENU_ITEM
};

// An item without a submenu. Where no shortcut is given it stays an empty string, and the
// remaining members of the design keep their defaults.
MenuDesign item(MenuItem name, const QString& text, const QString& shortcut = {})
{
    return {nameOf(name), text, shortcut};
}

// Separators have names of their own, so that every item of a bar is found by name.
MenuDesign separator(const char* name)
{
    return {name};
}

// A design with a submenu, whose shortcut is left empty. The items are taken by value and moved
// on, so a list built in the call is not copied again here.
MenuDesign menu(MenuItem name, const QString& text, Items items)
{
    return {nameOf(name), text, {}, std::move(items)};
}

// Appends the groups in the order given. They are copied, with the submenus inside them, because
// the elements of an initializer list are const; an empty group adds nothing. No separator is put
// between groups, so a group brings its own.
Items joined(std::initializer_list<Items> groups)
{
    Items all;
    for (const Items& group : groups)
        all.insert(all.end(), group.begin(), group.end());
    return all;
}

// What several bars share.

MenuDesign quitItem()
{
    // Built apart from item(), since it alone sets `quits`. The members are named because the
    // submenu between the shortcut and that flag is left out.
    return {.name = nameOf(FileQuit), .text = "Quit", .shortcut = "Cmd+Cmd+Q", .quits = true};
}

// The name can be chosen because the login bar calls this item About, while the main and link bars
// take the default; the text is the same in all three.
MenuDesign aboutItem(MenuItem name = HelpAboutkalvoraPro)
{
    return item(name, arbStrings::ARB_Menu_About());
}

// The caller names the separator, as names must differ within a bar: the link bar passes
// "UntitledSeparator3", but the main bar has that one in its Help menu already and passes
// "UntitledSeparator5".
Items databaseItems(const char* separatorName)
{
    return {item(FileNew, imMenuMainFileNew(), "Cmd+N"), item(FileOpen, imMenuMainFileOpen(), "Cmd+O"),
            separator(separatorName)};
}

// Shared by the main, link and script bars, and ends with its own separator, so that another group
// has to follow it. The login bar writes its own Undo, as it offers no Redo.
Items undoItems()
{
    return {item(EditUndo, arbStrings::ARB_Undo(), "Cmd+Z"), item(EditRedo, arbStrings::ARB_Redo(), "Cmd+Shift+Z"),
            separator("UntitledMenu1")};
}

// Shared by the main and link bars, and closed by a separator like undoItems(). The script and
// login bars list these commands themselves, because they order them differently, and the script
// bar puts searching and deselecting among them.
Items clipboardItems()
{
    return {
        item(EditCut, arbStrings::ARB_Menu_Cut(), "Cmd+X"),
        item(EditCopy, arbStrings::ARB_Menu_Copy_2(), "Cmd+C"),
        item(EditPaste, arbStrings::ARB_Paste(), "Cmd+V"),
        item(EditSelectAll, arbStrings::ARB_Select_All(), "Cmd+A"),
        item(EditClear, arbStrings::Clear()),
        separator("UntitledSeparator6"),
    };
}

// The main bar has this submenu in its View menu, the link bar in its Window menu. The digits of
// the shortcuts follow the order of the entries, so moving an entry means renumbering them.
MenuDesign moduleMenu()
{
    return menu(ViewModul, imMenuMainViewModul(),
                {
                    item(ViewModulAddresses, imPopUpModulAddressesText(), "Cmd+1"),
                    item(ViewModulEvents, imPopUpModulEventsText(), "Cmd+2"),
                    item(ViewModulInfos, imPopUpModulInfosText(), "Cmd+3"),
                    item(ViewModulItems, imPopUpModulItemsText(), "Cmd+4"),
                    item(ViewModulFinances, imPopUpModulFinancesText(), "Cmd+5"),
                    item(ViewModulLocations, imPopUpModulLocationsText(), "Cmd+6"),
                });
}

// The user's own scripts are appended to these three items.
MenuDesign scriptMenu()
{
    return menu(ScriptMenu, arbStrings::ARB_Menu_Script(),
                {
                    item(ScriptManageScripts, arbStrings::ARB_Menu_Manage_Scripts()),
                    item(ScriptManageTemplates, imScriptTemplateManager()),
                    item(ScriptManageProperties, imScriptPropertiesManager()),
                });
}

// Kept apart from layoutSelectionItems(), because the main bar puts the item for the link window's
// layout between the two groups, while the link bar sets them directly one after the other.
Items layoutModeItems()
{
    return {
        item(AdminModifyScreenLayoutEdit, imMenuMainAdminModifyScreenLayout()),
        item(AdminModifyScreenLayoutCancel, imMenuMainAdminModifyScreenLayoutCancel()),
        item(AdminModifyScreenLayoutSave, imMenuMainAdminModifyScreenLayoutSave()),
    };
}

// Starts with a separator instead of ending with one, since it follows other layout items in both
// bars that use it.
Items layoutSelectionItems()
{
    return {
        separator("UntitledSeparator8"),
        item(AdminSelectAllControls, imMenuMainAdminSelectAllControls()),
        item(AdminDeleteSelected, imMenuMainAdminClearControls()),
    };
}

// Shared by the main and link bars. Only the main bar has the matching submenu for restoring,
// ViewSettingsRestore, which it builds itself.
MenuDesign saveArrangementMenu()
{
    return menu(MainViewViewSettings, imPopupActionViewSettingsText(),
                {
                    item(MainViewSettingsSave1, imPopupActionViewSettingsSave1Text()),
                    item(MainViewSettingsSave2, imPopupActionViewSettingsSave2Text()),
                    item(MainViewSettingsSave3, imPopupActionViewSettingsSave3Text()),
                });
}

// ViewScriptWindows starts without entries; updateScriptItems() fills it with the open script
// windows. A bar passed to that function therefore needs both of these items as well as the script
// menu.
Items scriptWindowItems()
{
    return {item(ViewScriptWindows, imMenuMainViewScriptWindows()),
            item(ViewWindowCloseAll, imMenuMainViewWindowsCloseAll())};
}

// The main window's bar.

Items mainFileItems()
{
    return joined({databaseItems("UntitledSeparator5"),
                   {
                       item(FileCreateAlias, imMenuMainFileCreateAlias()),
                       separator("UntitledSeparator2"),
                       item(FilePrintLabelSetup, imMenuMainFilePrintLabelSetup(), "Cmd+Shift+P"),
                       item(FilePrintLabel, imMenuMainFilePrintLabel(), "Cmd+P"),
                       item(FileSendEmail, imMenuMainFileSendEmail()),
                       quitItem(),
                   }});
}

Items mainEditItems()
{
    const Items registrations = {
        item(EditRegister, imMenuMainFileRegister(), "Cmd+r"),
        item(EditShowRegistrations, imMenuMainEditShowRegistrations(), "Cmd+l"),
        separator("UntitledSeparator4"),
    };
    const Items records = {
        item(EditInsertNew, imMenuMainEditInsertNew(), "Cmd+I"),
        item(EditModify, imMenuMainEditModify(), "Cmd+M"),
        item(EditDelete, imMenuMainEditDelete(), "Cmd+D"),
        item(EditSave, imMenuMainEditSave(), "Cmd+S"),
        item(EditCancel, imMenuMainEditCancel(), "Cmd+e"),
        separator("UntitledSeparator13"),
        item(EditDuplicateRecord, imMenuMainEditDuplicate()),
        separator("UntitledMenu0"),
        item(EditFind, imMenuMainEditFind(), "Cmd+F"),
        item(EditSearchExtended, imMenuMainEditSearchExtended()),
        item(EditClearResults, imMenuMainEditClearResult(), "Cmd+y"),
        item(EditOptions, arbStrings::ARB_Menu_Preferences(), "Cmd+,"),
    };
    // Each group but the last ends with a separator, which is what divides them here; a group put
    // after `records` would run into it without a line between.
    return joined({registrations, undoItems(), clipboardItems(), records});
}

Items mainViewItems()
{
    return {
        item(imMiLog, imLogTitle()),
        moduleMenu(),
        separator("UntitledSeparator14"),
        item(ViewSelectListColumns, imMenuMainViewSelectListColumns()),
        item(ViewSelectLinkedListColumns, imMenuMainViewSelectLinkedListColumns()),
        separator("UntitledSeparator15"),
    };
}

// The export's items, or the import's.
Items layoutFileItems(MenuItem ModuleItems::*kind)
{
    // A list of pairs fixes the order of the entries and gives each module its caption. The member
    // pointer `kind` then picks which of a module's items is used, so one loop serves both
    // submenus: `exportLayout` gives the six entries of the export, `importLayout` those of the
    // import.
    const std::pair<imModul, QString> modules[] = {
        {imModul::address, im01_MODUL_ADR()}, {imModul::event, im02_MODUL_EVT()},
        {imModul::info, im03_MODUL_INF()},    {imModul::item, im04_MODUL_ITM()},
        {imModul::finance, im05_MODUL_FIN()}, {imModul::location, im06_MODUL_LOC()},
    };
    Items items;
    for (const auto& [module, text] : modules)
        items.push_back(item(moduleItems(module).*kind, text));
    return items;
}

Items folderItems()
{
    return {
        item(AdminUnveilDataFolder, imMenuMainAdminShowFolderData()),
        separator("UntitledSeparator0"),
        item(AdminUnveilBackupFolder, imMenuMainAdminShowFolderBackups()),
        item(AdminUnveilDownloadsFolder, imMenuMainAdminShowFolderDownload()),
        item(AdminUnveilScriptsFolder, imMenuMainAdminShowFolderScripts()),
        item(AdminUnveilTemplatesFolder, imMenuMainAdminShowFolderTemplate()),
    };
}

Items mainAdminItems()
{
    // A single item, wrapped in a list of its own below, because joined() takes only lists.
    const MenuDesign linkLayout = item(AdminModifyScreenLayoutLinkEdit, imMenuMainAdminModifyScreenLayoutLinkEdit());
    const Items others = {
        item(AdminShowVisibleArea, imMenuMainAdminMinVisibleAreaShow()),
        separator("UntitledSeparator11"),
        item(AdminTranslateCustomTexts, xLateMenuTranslator()),
        separator("UntitledSeparator7"),
        item(AdminScreenFieldsRESET, imMenuMainAdminImportScreenDatabaseRESET()),
        item(AdminScreenFieldsExport, imMenuMainAdminExportScreenDatabase()),
        item(AdminScreenFieldsImport, imMenuMainAdminImportScreenDatabase()),
        menu(AdminScreenFieldsExportModul, imMenuMainAdminExportModul(), layoutFileItems(&ModuleItems::exportLayout)),
        menu(AdminScreenFieldsImportModul, imMenuMainAdminImportModul(), layoutFileItems(&ModuleItems::importLayout)),
        separator("UntitledSeparator12"),
        menu(AdminShowFolder, imMenuMainAdminShowFolder(), folderItems()),
        separator("UntitledSeparator"),
        item(AdminEnableModules, imMenuMainAdminEnableModules()),
        item(AdminSaveListcolumns, imMenuMainAdminSaveDefaultColumnLists()),
        item(AdminSaveLists, imNamedListsPublish()),
    };
    return joined({layoutModeItems(), Items{linkLayout}, layoutSelectionItems(), others});
}

Items mainWindowItems()
{
    const Items arrangements = {
        item(ViewMinimize, imMenuMainViewMinimize()),
        separator("UntitledSeparator10"),
        saveArrangementMenu(),
        menu(ViewSettingsRestore, imPopupActionViewSettingsRestore(),
             {
                 item(ViewRestore1, imMenuMainViewRestoreView1()),
                 item(ViewRestore2, imMenuMainViewRestoreView2()),
                 item(ViewRestore3, imMenuMainViewRestoreView3()),
             }),
        item(ViewSettingsReset, imPopupActionViewReset()),
        separator("UntitledSeparator9"),
    };
    return joined({arrangements, scriptWindowItems()});
}

Items mainHelpItems()
{
    return {
        item(HelpFirstSteps, imMenuMainHelpFirstSteps()),
        item(HelpScripting, "Scripts"),
        separator("UntitledSeparator1"),
        item(HelpHomepage, arbStrings::ARB_Menu_Homepage()),
        separator("HelpSeparator3"),
        item(HelpCheckforUpdates, arbStrings::ARB_Menu_Check_for_Updates()),
        item(HelpUpdateLog, imMenuMainHelpUpdateLog()),
        separator("UntitledSeparator3"),
        aboutItem(),
    };
}

Ref<DesktopMenuBar> buildMainBar()
{
    // The whole tree is described first and built in one go. What a design made here does not
    // carry, such as tooltips, visibility and the enabled state, is set afterwards on the finished
    // items, which itemOf() finds however deep they lie in the menus.
    const auto bar = makeRef<DesktopMenuBar>(Items{
        menu(FileMenu, arbStrings::ARB_File(), mainFileItems()),
        menu(EditMenu, arbStrings::ARB_Edit(), mainEditItems()),
        menu(ViewMenu, imMenuMainView(), mainViewItems()),
        scriptMenu(),
        menu(WebMenu, imMenuMainWeb(), {item(WebBookings, imMenuMainWebBookings(), "Cmd+b")}),
        menu(AdminMenu, imMenuMainAdmin(), mainAdminItems()),
        menu(WindowMenu, imMenuMainWindow(), mainWindowItems()),
        menu(HelpMenu, arbStrings::ARB_Menu_Help(), mainHelpItems()),
    });
    itemOf(*bar, AdminScreenFieldsRESET)->SetTooltip(imMenuMainAdminImportScreenDatabaseRESETToolTip());
    itemOf(*bar, AdminScreenFieldsExport)->SetTooltip(imMenuMainAdminExportScreenDatabaseToolTip());
    itemOf(*bar, AdminScreenFieldsImport)->SetTooltip(imMenuMainAdminImportScreenDatabaseToolTip());
    // Extended search and the import of one module do nothing, and stay disabled. The main window alone enables the
    // export of one module and shows the publishing of lists.
    for (const MenuItem name : {EditSearchExtended, AdminScreenFieldsImportModul}) {
        // Automatic enabling goes off as well, so that the disabled state set next is not left to
        // it.
        itemOf(*bar, name)->SetAutoEnabled(false);
        itemOf(*bar, name)->SetEnabled(false);
    }
    for (const auto& [submenu, enabled] :
         {std::pair(AdminScreenFieldsExportModul, true), std::pair(AdminScreenFieldsImportModul, false)})
        for (const auto& entry : itemOf(*bar, submenu)->items()) {
            // The entries of both submenus lose automatic enabling, but only those of the import
            // are disabled here. Those of the export keep the state they were built with until the
            // main window sets it.
            entry->SetAutoEnabled(false);
            if (!enabled)
                entry->SetEnabled(false);
        }
    // Hidden rather than left out, so that the item can still be found by name and shown later.
    itemOf(*bar, AdminSaveLists)->SetVisible(false);
    return bar;
}

// The other bars.

Ref<DesktopMenuBar> buildLinkBar()
{
    // These items have the same names as in the main bar, so code that looks them up works on
    // either bar, but other shortcuts: EditInsertNew is "Option+N" here and "Cmd+I" there.
    const Items records = {
        item(EditInsertNew, imMenuMainEditInsertNew(), "Option+N"),
        item(EditModify, imMenuMainEditModify(), "Option+M"),
        item(EditDelete, imMenuMainEditDelete(), "Option+D"),
        item(EditSave, imMenuMainEditSave(), "Cmd+S"),
        item(EditCancel, imMenuMainEditCancel(), "Cmd+Option+C"),
        separator("UntitledMenu0"),
        item(EditFind, imMenuMainEditFind(), "Cmd+F"),
        item(EditClearResults, imMenuMainEditClearResult(), "Cmd+Option+l"),
    };
    const Items layoutFile = {separator("UntitledSeparator7"),
                              item(AdminScreenFieldsExport, imMenuMainAdminExportScreenDatabase())};
    // This bar has no View menu, so the module menu opens its Window menu.
    const Items views = {moduleMenu(), saveArrangementMenu(), separator("UntitledSeparator")};
    const Items help = {
        item(HelpHomepage, arbStrings::ARB_Menu_Homepage()),
        item(HelpCheckforUpdates, arbStrings::ARB_Menu_Check_for_Updates()),
        separator("UntitledSeparator1"),
        aboutItem(),
    };
    return makeRef<DesktopMenuBar>(Items{
        menu(FileMenu, arbStrings::ARB_File(), joined({databaseItems("UntitledSeparator3"), Items{quitItem()}})),
        menu(EditMenu, arbStrings::ARB_Edit(), joined({undoItems(), clipboardItems(), records})),
        scriptMenu(),
        menu(AdminMenu, imMenuMainAdmin(), joined({layoutModeItems(), layoutSelectionItems(), layoutFile})),
        menu(WindowMenu, imMenuMainWindow(), joined({views, scriptWindowItems()})),
        menu(HelpMenu, arbStrings::ARB_Menu_Help(), help),
    });
}

// Reuses only the undo group, the script menu and the script window items; FileNew has the name it
// has in the other bars but a caption of its own. Since the shared parts are all there,
// updateScriptItems() can be used on this bar.
Ref<DesktopMenuBar> buildScriptBar()
{
    const Items file = {
        item(FileNew, imMenuScriptFileNew(), "Cmd+N"),
        item(FileSave, imMenuScriptFileSave(), "Cmd+S"),
        item(ScriptFilePrint, imMenuScriptFilePrint(), "Cmd+P"),
        item(FileExport, imMenuScriptFileExport()),
        separator("UntitledSeparator1"),
        item(FileClose, imMenuScriptFileClose(), "Cmd+W"),
    };
    const Items edit = {
        item(EditCut, arbStrings::ARB_Menu_Cut(), "Cmd+X"),
        item(EditCopy, arbStrings::ARB_Menu_Copy(), "Cmd+C"),
        item(EditPaste, arbStrings::ARB_Paste(), "Cmd+V"),
        item(EditClear, "C&lear"),
        separator("UntitledMenu0"),
        item(EditFindReplace, arbStrings::Find_and_Replace(), "Cmd+F"),
        separator("UntitledSeparator0"),
        item(EditSelectAll, arbStrings::ARB_Select_All(), "Cmd+A"),
        item(EditDeselectAll, arbStrings::ARB_Menu_Deselect_All(), "Cmd+Shift+A"),
        separator("UntitledSeparator"),
        item(EditRefresh, arbStrings::ARB_Menu_Refresh(), "Cmd+R"),
    };
    return makeRef<DesktopMenuBar>(Items{
        menu(FileMenu, arbStrings::ARB_File(), file),
        menu(EditMenu, arbStrings::ARB_Edit(), joined({undoItems(), edit})),
        scriptMenu(),
        menu(WindowMenu, imMenuMainWindow(), scriptWindowItems()),
    });
}

// SQLite, which works on a file and needs no server, stands above the separator, and the seven
// kinds reached through a server below it.
Items databaseKindItems()
{
    return {
        item(FileChooseDatabaseTypeSQLiteDatabase, imDBSQLiteDatabase()),
        separator("FileChooseDatabaseTypeSeparator"),
        item(FileChooseDatabaseTypeCubeSQLServer, imDBCubeSQLServer()),
        item(FileChooseDatabaseTypeMySQLServer, imDBMySQLCommunityServer()),
        item(FileChooseDatabaseTypeODBCMSSQLServer, imDBODBC()),
        item(FileChooseDatabaseTypeMSSQLServer, imDBMSSQLServer()),
        item(FileChooseDatabaseTypePostgreSQL, imDBPostgreSQL()),
        item(FileChooseDatabaseTypeOracle, imDBOracle()),
        item(FileChooseDatabaseTypeDB2, imDBDB2()),
    };
}

// Has neither the script menu nor the script window items, so it must not be passed to
// updateScriptItems(). Its help menu is named Help and the entry in it About, so looking up
// HelpMenu or HelpAboutkalvoraPro does not find them here.
Ref<DesktopMenuBar> buildLoginBar()
{
    const Items file = {
        item(FileNew, imMenuMainFileNew()),
        menu(FileChooseDatabaseType, imMenuLoginFileChooseDatabaseType(), databaseKindItems()),
        separator("UntitledSeparator0"),
        item(FileOpenRecent, imMenuLoginFileOpenRecent()),
        item(FileOpenExisting, imMenuLoginFileOpenExisting()),
        item(FileOpenDetails, imMenuLoginFileOpenDetails()),
        separator("UntitledSeparator1"),
        item(FileHistoryClear, imMenuLoginFileOpenHistoryClear()),
        quitItem(),
    };
    const Items edit = {
        item(EditUndo, arbStrings::Undo(), "Cmd+Z"),
        separator("EditSeparator1"),
        item(EditCut, arbStrings::Cut(), "Cmd+X"),
        item(EditCopy, arbStrings::Copy(), "Cmd+C"),
        item(EditPaste, arbStrings::Paste(), "Cmd+V"),
        item(EditClear, "C&lear"),
        separator("EditSeparator2"),
        item(EditSelectAll, arbStrings::Select_All(), "Cmd+A"),
    };
    return makeRef<DesktopMenuBar>(Items{
        menu(FileMenu, arbStrings::File(), file),
        menu(EditMenu, arbStrings::Edit(), edit),
        menu(Help, arbStrings::ARB_Menu_Help(), Items{separator("UntitledSeparator"), aboutItem(About)}),
    });
}

// The build function is a template argument, not a parameter, so that each one gets an
// instantiation with a static bar of its own; with a parameter, all four would share the bar built
// first. The bar is built at the first call, with the captions as they are then, and each later
// call returns that same object, so a change to an item shows for everyone who holds the bar.
template <Ref<DesktopMenuBar> (*build)()>
Ref<DesktopMenuBar> shared()
{
    static const Ref<DesktopMenuBar> bar = build();
    return bar;
}

} // namespace

// Takes only enumerators of MenuItem, as the value is used as the index without a check.
QString nameOf(MenuItem item)
{
    return kNames[int(item)];
}

// Looks the item up by its name, not by its place, so items can be moved between menus without
// changing the callers. The functions here use the result at once, so they ask only for items that
// the bar has.
Ref<DesktopMenuItem> itemOf(const DesktopMenuItem& bar, MenuItem item)
{
    return bar.find(nameOf(item));
}

Ref<DesktopMenuBar> MenuBarMain()
{
    return shared<buildMainBar>();
}

Ref<DesktopMenuBar> MenuBarLink()
{
    return shared<buildLinkBar>();
}

Ref<DesktopMenuBar> MenuBarScript()
{
    return shared<buildScriptBar>();
}

Ref<DesktopMenuBar> MenuBarLogin()
{
    return shared<buildLoginBar>();
}

// Sets the three managing items by whether scripts may be managed, then rebuilds the list of
// script windows. Works on the main, link and script bars, and has to run again after windows open
// or close, as nothing here follows them.
void updateScriptItems(DesktopMenuItem& menuBar)
{
    using Actions = imMenuToolbarActions;
    for (const MenuItem name : {ScriptManageScripts, ScriptManageTemplates, ScriptManageProperties})
        itemOf(menuBar, name)->SetEnabled(Actions::mayManageScripts());
    const auto windows = itemOf(menuBar, ViewScriptWindows);
    // The bar outlives this call, so without emptying the list first, a second update would list
    // each window twice. Rebuilding it also picks up changed titles.
    windows->removeAll();
    for (const auto& window : Actions::scriptWindows())
        windows->AddMenu(makeRef<WindowMenuItem>(window))->SetText(window->Title());
    // Counted after the filling: with two script windows the count is 2 and both items are
    // enabled, with none it is 0 and both are disabled.
    windows->SetEnabled(windows->Count() > 0);
    itemOf(menuBar, ViewWindowCloseAll)->SetEnabled(windows->Count() > 0);
}

// The tables are static, so the returned reference stays valid. Each is filled by position, so its
// five values must keep the order of the members of ModuleItems; a swapped pair would compile and
// give the wrong menu item. Inside this function `item` is the table of that module and hides the
// helper item().
const ModuleItems& moduleItems(imModul module)
{
    static const ModuleItems address{ViewModulAddresses, ExportModulAddress, ImportModulAddress, ModulAddresses,
                                     SearchAddresses};
    static const ModuleItems event{ViewModulEvents, ExportModulEvent, ImportModulEvent, ModulEvents, SearchEvents};
    static const ModuleItems info{ViewModulInfos, ExportModulInfo, ImportModulInfo, ModulInfos, SearchInfos};
    static const ModuleItems item{ViewModulItems, ExportModulItem, ImportModulItem, ModulItems, SearchItems};
    static const ModuleItems finance{ViewModulFinances, ExportModulFinance, ImportModulFinance, ModulFinances,
                                     SearchFinances};
    static const ModuleItems location{ViewModulLocations, ExportModulLocation, ImportModulLocation, ModulLocations,
                                      SearchLocations};
    // Has no default case, so that a compiler that checks switches over enums can warn when a
    // module is added without a table.
    switch (module) {
    case imModul::address: return address;
    case imModul::event: return event;
    case imModul::info: return info;
    case imModul::item: return item;
    case imModul::finance: return finance;
    case imModul::location: return location;
    }
    // Reached only by a value that no case names; 99, for instance, gives the message "No module
    // 99".
    throw InvalidArgumentException(QStringLiteral("No module %1").arg(int(module)));
}
