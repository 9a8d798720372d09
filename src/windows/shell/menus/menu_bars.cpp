#include "windows/shell/menus/menu_bars.h"

#include "controls/helpers/menu_items.h"
#include "core/texts/texts.h"
#include "platform/ui/window/window.h"
#include "windows/shell/commands/actions.h"

namespace {

using Items = std::vector<MenuDesign>;
using namespace imStrings;

// Separators have names of their own, so that every item of a bar is found by name.
MenuDesign separator(const char* name)
{
    return {name};
}

MenuDesign menu(const QString& name, const QString& text, Items items)
{
    return {name, text, {}, std::move(items)};
}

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
    return {.name = "FileQuit", .text = "Quit", .shortcut = "Cmd+Cmd+Q", .quits = true};
}

MenuDesign aboutItem(const QString& name = "HelpAboutkalvoraPro")
{
    return {name, arbStrings::ARB_Menu_About()};
}

Items databaseItems(const char* separatorName)
{
    return {{"FileNew", imMenuMainFileNew(), "Cmd+N"},
            {"FileOpen", imMenuMainFileOpen(), "Cmd+O"},
            separator(separatorName)};
}

Items undoItems()
{
    return {{"EditUndo", arbStrings::ARB_Undo(), "Cmd+Z"},
            {"EditRedo", arbStrings::ARB_Redo(), "Cmd+Shift+Z"},
            separator("UntitledMenu1")};
}

Items clipboardItems()
{
    return {
        {"EditCut", arbStrings::ARB_Menu_Cut(), "Cmd+X"},
        {"EditCopy", arbStrings::ARB_Menu_Copy_2(), "Cmd+C"},
        {"EditPaste", arbStrings::ARB_Paste(), "Cmd+V"},
        {"EditSelectAll", arbStrings::ARB_Select_All(), "Cmd+A"},
        {"EditClear", arbStrings::Clear()},
        separator("UntitledSeparator6"),
    };
}

MenuDesign moduleMenu()
{
    return menu("ViewModul", imMenuMainViewModul(),
                {
                    {"ViewModulAddresses", imPopUpModulAddressesText(), "Cmd+1"},
                    {"ViewModulEvents", imPopUpModulEventsText(), "Cmd+2"},
                    {"ViewModulInfos", imPopUpModulInfosText(), "Cmd+3"},
                    {"ViewModulItems", imPopUpModulItemsText(), "Cmd+4"},
                    {"ViewModulFinances", imPopUpModulFinancesText(), "Cmd+5"},
                    {"ViewModulLocations", imPopUpModulLocationsText(), "Cmd+6"},
                });
}

// The user's own scripts are appended to these three items.
MenuDesign scriptMenu()
{
    return menu("ScriptMenu", arbStrings::ARB_Menu_Script(),
                {
                    {"ScriptManageScripts", arbStrings::ARB_Menu_Manage_Scripts()},
                    {"ScriptManageTemplates", imScriptTemplateManager()},
                    {"ScriptManageProperties", imScriptPropertiesManager()},
                });
}

Items layoutModeItems()
{
    return {
        {"AdminModifyScreenLayoutEdit", imMenuMainAdminModifyScreenLayout()},
        {"AdminModifyScreenLayoutCancel", imMenuMainAdminModifyScreenLayoutCancel()},
        {"AdminModifyScreenLayoutSave", imMenuMainAdminModifyScreenLayoutSave()},
    };
}

Items layoutSelectionItems()
{
    return {
        separator("UntitledSeparator8"),
        {"AdminSelectAllControls", imMenuMainAdminSelectAllControls()},
        {"AdminDeleteSelected", imMenuMainAdminClearControls()},
    };
}

MenuDesign saveArrangementMenu()
{
    return menu("MainViewViewSettings", imPopupActionViewSettingsText(),
                {
                    {"MainViewSettingsSave1", imPopupActionViewSettingsSave1Text()},
                    {"MainViewSettingsSave2", imPopupActionViewSettingsSave2Text()},
                    {"MainViewSettingsSave3", imPopupActionViewSettingsSave3Text()},
                });
}

Items scriptWindowItems()
{
    return {{"ViewScriptWindows", imMenuMainViewScriptWindows()},
            {"ViewWindowCloseAll", imMenuMainViewWindowsCloseAll()}};
}

// The main window's bar.

Items mainFileItems()
{
    return joined({databaseItems("UntitledSeparator5"),
                   {
                       {"FileCreateAlias", imMenuMainFileCreateAlias()},
                       separator("UntitledSeparator2"),
                       {"FilePrintLabelSetup", imMenuMainFilePrintLabelSetup(), "Cmd+Shift+P"},
                       {"FilePrintLabel", imMenuMainFilePrintLabel(), "Cmd+P"},
                       {"FileSendEmail", imMenuMainFileSendEmail()},
                       quitItem(),
                   }});
}

Items mainEditItems()
{
    const Items registrations = {
        {"EditRegister", imMenuMainFileRegister(), "Cmd+r"},
        {"EditShowRegistrations", imMenuMainEditShowRegistrations(), "Cmd+l"},
        separator("UntitledSeparator4"),
    };
    const Items records = {
        {"EditInsertNew", imMenuMainEditInsertNew(), "Cmd+I"},
        {"EditModify", imMenuMainEditModify(), "Cmd+M"},
        {"EditDelete", imMenuMainEditDelete(), "Cmd+D"},
        {"EditSave", imMenuMainEditSave(), "Cmd+S"},
        {"EditCancel", imMenuMainEditCancel(), "Cmd+e"},
        separator("UntitledSeparator13"),
        {"EditDuplicateRecord", imMenuMainEditDuplicate()},
        separator("UntitledMenu0"),
        {"EditFind", imMenuMainEditFind(), "Cmd+F"},
        {"EditSearchExtended", imMenuMainEditSearchExtended()},
        {"EditClearResults", imMenuMainEditClearResult(), "Cmd+y"},
        {"EditOptions", arbStrings::ARB_Menu_Preferences(), "Cmd+,"},
    };
    return joined({registrations, undoItems(), clipboardItems(), records});
}

Items mainViewItems()
{
    return {
        {"imMiLog", imLogTitle()},
        moduleMenu(),
        separator("UntitledSeparator14"),
        {"ViewSelectListColumns", imMenuMainViewSelectListColumns()},
        {"ViewSelectLinkedListColumns", imMenuMainViewSelectLinkedListColumns()},
        separator("UntitledSeparator15"),
    };
}

Items layoutFileItems(const QString& prefix)
{
    return {
        {prefix + "Address", im01_MODUL_ADR()}, {prefix + "Event", im02_MODUL_EVT()},
        {prefix + "Info", im03_MODUL_INF()},    {prefix + "Item", im04_MODUL_ITM()},
        {prefix + "Finance", im05_MODUL_FIN()}, {prefix + "Location", im06_MODUL_LOC()},
    };
}

Items folderItems()
{
    return {
        {"AdminUnveilDataFolder", imMenuMainAdminShowFolderData()},
        separator("UntitledSeparator0"),
        {"AdminUnveilBackupFolder", imMenuMainAdminShowFolderBackups()},
        {"AdminUnveilDownloadsFolder", imMenuMainAdminShowFolderDownload()},
        {"AdminUnveilScriptsFolder", imMenuMainAdminShowFolderScripts()},
        {"AdminUnveilTemplatesFolder", imMenuMainAdminShowFolderTemplate()},
    };
}

Items mainAdminItems()
{
    const MenuDesign linkLayout = {"AdminModifyScreenLayoutLinkEdit", imMenuMainAdminModifyScreenLayoutLinkEdit()};
    const Items others = {
        {"AdminShowVisibleArea", imMenuMainAdminMinVisibleAreaShow()},
        separator("UntitledSeparator11"),
        {"AdminTranslateCustomTexts", xLateMenuTranslator()},
        separator("UntitledSeparator7"),
        {"AdminScreenFieldsRESET", imMenuMainAdminImportScreenDatabaseRESET()},
        {"AdminScreenFieldsExport", imMenuMainAdminExportScreenDatabase()},
        {"AdminScreenFieldsImport", imMenuMainAdminImportScreenDatabase()},
        menu("AdminScreenFieldsExportModul", imMenuMainAdminExportModul(), layoutFileItems("ExportModul")),
        menu("AdminScreenFieldsImportModul", imMenuMainAdminImportModul(), layoutFileItems("ImportModul")),
        separator("UntitledSeparator12"),
        menu("AdminShowFolder", imMenuMainAdminShowFolder(), folderItems()),
        separator("UntitledSeparator"),
        {"AdminEnableModules", imMenuMainAdminEnableModules()},
        {"AdminSaveListcolumns", imMenuMainAdminSaveDefaultColumnLists()},
        {"AdminSaveLists", imNamedListsPublish()},
    };
    return joined({layoutModeItems(), Items{linkLayout}, layoutSelectionItems(), others});
}

Items mainWindowItems()
{
    const Items arrangements = {
        {"ViewMinimize", imMenuMainViewMinimize()},
        separator("UntitledSeparator10"),
        saveArrangementMenu(),
        menu("ViewSettingsRestore", imPopupActionViewSettingsRestore(),
             {
                 {"ViewRestore1", imMenuMainViewRestoreView1()},
                 {"ViewRestore2", imMenuMainViewRestoreView2()},
                 {"ViewRestore3", imMenuMainViewRestoreView3()},
             }),
        {"ViewSettingsReset", imPopupActionViewReset()},
        separator("UntitledSeparator9"),
    };
    return joined({arrangements, scriptWindowItems()});
}

Items mainHelpItems()
{
    return {
        {"HelpFirstSteps", imMenuMainHelpFirstSteps()},
        {"HelpScripting", "Scripts"},
        separator("UntitledSeparator1"),
        {"HelpHomepage", arbStrings::ARB_Menu_Homepage()},
        separator("HelpSeparator3"),
        {"HelpCheckforUpdates", arbStrings::ARB_Menu_Check_for_Updates()},
        {"HelpUpdateLog", imMenuMainHelpUpdateLog()},
        separator("UntitledSeparator3"),
        aboutItem(),
    };
}

Ref<DesktopMenuBar> buildMainBar()
{
    const auto bar = makeRef<DesktopMenuBar>(Items{
        menu("FileMenu", arbStrings::ARB_File(), mainFileItems()),
        menu("EditMenu", arbStrings::ARB_Edit(), mainEditItems()),
        menu("ViewMenu", imMenuMainView(), mainViewItems()),
        scriptMenu(),
        menu("WebMenu", imMenuMainWeb(), {{"WebBookings", imMenuMainWebBookings(), "Cmd+b"}}),
        menu("AdminMenu", imMenuMainAdmin(), mainAdminItems()),
        menu("WindowMenu", imMenuMainWindow(), mainWindowItems()),
        menu("HelpMenu", arbStrings::ARB_Menu_Help(), mainHelpItems()),
    });
    bar->find("AdminScreenFieldsRESET")->SetTooltip(imMenuMainAdminImportScreenDatabaseRESETToolTip());
    bar->find("AdminScreenFieldsExport")->SetTooltip(imMenuMainAdminExportScreenDatabaseToolTip());
    bar->find("AdminScreenFieldsImport")->SetTooltip(imMenuMainAdminImportScreenDatabaseToolTip());
    // Extended search and the import of one module do nothing, and stay disabled. The main window alone enables the
    // export of one module and shows the publishing of lists.
    for (const QString& name : {QString("EditSearchExtended"), QString("AdminScreenFieldsImportModul")}) {
        bar->find(name)->SetAutoEnabled(false);
        bar->find(name)->SetEnabled(false);
    }
    for (const auto& [submenu, enabled] :
         {std::pair("AdminScreenFieldsExportModul", true), std::pair("AdminScreenFieldsImportModul", false)})
        for (const auto& item : bar->find(submenu)->items()) {
            item->SetAutoEnabled(false);
            if (!enabled)
                item->SetEnabled(false);
        }
    bar->find("AdminSaveLists")->SetVisible(false);
    return bar;
}

// The other bars.

Ref<DesktopMenuBar> buildLinkBar()
{
    const Items records = {
        {"EditInsertNew", imMenuMainEditInsertNew(), "Option+N"},
        {"EditModify", imMenuMainEditModify(), "Option+M"},
        {"EditDelete", imMenuMainEditDelete(), "Option+D"},
        {"EditSave", imMenuMainEditSave(), "Cmd+S"},
        {"EditCancel", imMenuMainEditCancel(), "Cmd+Option+C"},
        separator("UntitledMenu0"),
        {"EditFind", imMenuMainEditFind(), "Cmd+F"},
        {"EditClearResults", imMenuMainEditClearResult(), "Cmd+Option+l"},
    };
    const Items layoutFile = {separator("UntitledSeparator7"),
                              {"AdminScreenFieldsExport", imMenuMainAdminExportScreenDatabase()}};
    const Items views = {moduleMenu(), saveArrangementMenu(), separator("UntitledSeparator")};
    const Items help = {
        {"HelpHomepage", arbStrings::ARB_Menu_Homepage()},
        {"HelpCheckforUpdates", arbStrings::ARB_Menu_Check_for_Updates()},
        separator("UntitledSeparator1"),
        aboutItem(),
    };
    return makeRef<DesktopMenuBar>(Items{
        menu("FileMenu", arbStrings::ARB_File(), joined({databaseItems("UntitledSeparator3"), Items{quitItem()}})),
        menu("EditMenu", arbStrings::ARB_Edit(), joined({undoItems(), clipboardItems(), records})),
        scriptMenu(),
        menu("AdminMenu", imMenuMainAdmin(), joined({layoutModeItems(), layoutSelectionItems(), layoutFile})),
        menu("WindowMenu", imMenuMainWindow(), joined({views, scriptWindowItems()})),
        menu("HelpMenu", arbStrings::ARB_Menu_Help(), help),
    });
}

Ref<DesktopMenuBar> buildScriptBar()
{
    const Items file = {
        {"FileNew", imMenuScriptFileNew(), "Cmd+N"},
        {"FileSave", imMenuScriptFileSave(), "Cmd+S"},
        {"ScriptFilePrint", imMenuScriptFilePrint(), "Cmd+P"},
        {"FileExport", imMenuScriptFileExport()},
        separator("UntitledSeparator1"),
        {"FileClose", imMenuScriptFileClose(), "Cmd+W"},
    };
    const Items edit = {
        {"EditCut", arbStrings::ARB_Menu_Cut(), "Cmd+X"},
        {"EditCopy", arbStrings::ARB_Menu_Copy(), "Cmd+C"},
        {"EditPaste", arbStrings::ARB_Paste(), "Cmd+V"},
        {"EditClear", "C&lear"},
        separator("UntitledMenu0"),
        {"EditFindReplace", arbStrings::Find_and_Replace(), "Cmd+F"},
        separator("UntitledSeparator0"),
        {"EditSelectAll", arbStrings::ARB_Select_All(), "Cmd+A"},
        {"EditDeselectAll", arbStrings::ARB_Menu_Deselect_All(), "Cmd+Shift+A"},
        separator("UntitledSeparator"),
        {"EditRefresh", arbStrings::ARB_Menu_Refresh(), "Cmd+R"},
    };
    return makeRef<DesktopMenuBar>(Items{
        menu("FileMenu", arbStrings::ARB_File(), file),
        menu("EditMenu", arbStrings::ARB_Edit(), joined({undoItems(), edit})),
        scriptMenu(),
        menu("WindowMenu", imMenuMainWindow(), scriptWindowItems()),
    });
}

Items databaseKindItems()
{
    const QString prefix = "FileChooseDatabaseType";
    return {
        {prefix + "SQLiteDatabase", imDBSQLiteDatabase()},
        separator("FileChooseDatabaseTypeSeparator"),
        {prefix + "CubeSQLServer", imDBCubeSQLServer()},
        {prefix + "MySQLServer", imDBMySQLCommunityServer()},
        {prefix + "ODBCMSSQLServer", imDBODBC()},
        {prefix + "MSSQLServer", imDBMSSQLServer()},
        {prefix + "PostgreSQL", imDBPostgreSQL()},
        {prefix + "Oracle", imDBOracle()},
        {prefix + "DB2", imDBDB2()},
    };
}

Ref<DesktopMenuBar> buildLoginBar()
{
    const Items file = {
        {"FileNew", imMenuMainFileNew()},
        menu("FileChooseDatabaseType", imMenuLoginFileChooseDatabaseType(), databaseKindItems()),
        separator("UntitledSeparator0"),
        {"FileOpenRecent", imMenuLoginFileOpenRecent()},
        {"FileOpenExisting", imMenuLoginFileOpenExisting()},
        {"FileOpenDetails", imMenuLoginFileOpenDetails()},
        separator("UntitledSeparator1"),
        {"FileHistoryClear", imMenuLoginFileOpenHistoryClear()},
        quitItem(),
    };
    const Items edit = {
        {"EditUndo", arbStrings::Undo(), "Cmd+Z"},
        separator("EditSeparator1"),
        {"EditCut", arbStrings::Cut(), "Cmd+X"},
        {"EditCopy", arbStrings::Copy(), "Cmd+C"},
        {"EditPaste", arbStrings::Paste(), "Cmd+V"},
        {"EditClear", "C&lear"},
        separator("EditSeparator2"),
        {"EditSelectAll", arbStrings::Select_All(), "Cmd+A"},
    };
    return makeRef<DesktopMenuBar>(Items{
        menu("FileMenu", arbStrings::File(), file),
        menu("EditMenu", arbStrings::Edit(), edit),
        menu("Help", arbStrings::ARB_Menu_Help(), Items{separator("UntitledSeparator"), aboutItem("About")}),
    });
}

template <Ref<DesktopMenuBar> (*build)()>
Ref<DesktopMenuBar> shared()
{
    static const Ref<DesktopMenuBar> bar = build();
    return bar;
}

} // namespace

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

void updateScriptItems(DesktopMenuItem& menuBar)
{
    using Actions = imMenuToolbarActions;
    for (const char* name : {"ScriptManageScripts", "ScriptManageTemplates", "ScriptManageProperties"})
        menuBar.find(name)->SetEnabled(Actions::mayManageScripts());
    const auto windows = menuBar.find("ViewScriptWindows");
    windows->removeAll();
    for (const auto& window : Actions::scriptWindows())
        windows->AddMenu(makeRef<WindowMenuItem>(window))->SetText(window->Title());
    windows->SetEnabled(windows->Count() > 0);
    menuBar.find("ViewWindowCloseAll")->SetEnabled(windows->Count() > 0);
}

QString moduleItemName(imModul module)
{
    return "ViewModul" + moduleInfo(module).listBox.mid(QStringLiteral("Listbox").size());
}
