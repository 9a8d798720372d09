// The commands of the main window, shared by its menus, its toolbar, its keys, the link window and scripts. Each tests
// for itself whether it applies, and does nothing, silently, if it does not. They keep no state, so they can be called
// through WindowMainClass::imAction or without an object. All need the main window. Most are defined in its room
// (windows/main/commands/), the few that need no more than the open windows beside this header (window_commands.cpp).
#pragma once

#include "core/modules.h"
#include "platform/base/hook.h"
#include "platform/base/ref.h"

#include <vector>

class DesktopWindow;

namespace addressCommands {
// The labels and e-mail addresses of a larger selection are read this many at a time, between the events of a window
// that counts them and can stop the command. A test may set it.
inline qsizetype addressesPerPart = 250;
// Before the labels of a selection are printed, the first address that has one is sought this many at a time, from the
// second part on between the events of such a window. A test may set it.
inline qsizetype labelsSoughtPerPart = 5'000;
} // namespace addressCommands

class imMenuToolbarActions : public Object {
public:
    // The commands that rooms below the main window call reach its room through these hooks, which it sets at start-up
    // (MainWindowCommands::install, from installProgramWindows). A call of one that is not set throws, naming it.
    struct Hooks {
        Hook<"imMenuToolbarActions::imEditInsert", void()> imEditInsert;
        Hook<"imMenuToolbarActions::imEditModify", void()> imEditModify;
        Hook<"imMenuToolbarActions::imEditSave", void()> imEditSave;
        Hook<"imMenuToolbarActions::imEditCancel", void()> imEditCancel;
        Hook<"imMenuToolbarActions::imEditDelete", void()> imEditDelete;
        Hook<"imMenuToolbarActions::imEditSaveWaits", bool()> imEditSaveWaits;
        Hook<"imMenuToolbarActions::imEditRegister", void()> imEditRegister;
        Hook<"imMenuToolbarActions::imLinkAddInfoToRecord", void()> imLinkAddInfoToRecord;
        Hook<"imMenuToolbarActions::imLinkAddFinanceToRecord", void()> imLinkAddFinanceToRecord;
        Hook<"imMenuToolbarActions::imLinkAddItemToLinkbox", void()> imLinkAddItemToLinkbox;
        Hook<"imMenuToolbarActions::imViewModul", void(imModul module)> imViewModul;
        Hook<"imMenuToolbarActions::imSwitchDetailAndListView", void()> imSwitchDetailAndListView;
        Hook<"imMenuToolbarActions::imAspectSettingsLoad", void(int arrangement)> imAspectSettingsLoad;
        Hook<"imMenuToolbarActions::imEditClearResults", void()> imEditClearResults;
        Hook<"imMenuToolbarActions::imFileOpen", void()> imFileOpen;
        Hook<"imMenuToolbarActions::imFileDownloadDatabase", void()> imFileDownloadDatabase;
        Hook<"imMenuToolbarActions::imFileSendDatabaseByEmail", void()> imFileSendDatabaseByEmail;
        Hook<"imMenuToolbarActions::imFilePrintLabel", void(bool fromLinkedDataBox)> imFilePrintLabel;
        Hook<"imMenuToolbarActions::imFilePrintOneLabel", void(const QString& label)> imFilePrintOneLabel;
        Hook<"imMenuToolbarActions::imModifyLayout", void()> imModifyLayout;
        Hook<"imMenuToolbarActions::imModifyLayoutCancel", void()> imModifyLayoutCancel;
        Hook<"imMenuToolbarActions::imModifyLayoutSave", void()> imModifyLayoutSave;
        Hook<"imMenuToolbarActions::imModifyLayoutSelect", void(const QString& controlName)> imModifyLayoutSelect;
        Hook<"imMenuToolbarActions::imModifyLayoutSelectAll", void()> imModifyLayoutSelectAll;
        Hook<"imMenuToolbarActions::imModifyLayoutClearSelection", void()> imModifyLayoutClearSelection;
        Hook<"imMenuToolbarActions::imModifyLayoutDeleteSelected", void()> imModifyLayoutDeleteSelected;
        Hook<"imMenuToolbarActions::imModifyLayoutHasSelectedControl", bool()> imModifyLayoutHasSelectedControl;
        Hook<"imMenuToolbarActions::imAdminExportScreenSettingsDatabase", void()> imAdminExportScreenSettingsDatabase;
        Hook<"imMenuToolbarActions::imAdminImportScreenSettingsDatabase", void()> imAdminImportScreenSettingsDatabase;
        Hook<"imMenuToolbarActions::imEditOptions", void(int page)> imEditOptions;
        Hook<"imMenuToolbarActions::checkForUpdates", void()> checkForUpdates;
    };
    static void setHooks(Hooks hooks);

    // The edit cycle of the data box. Modify and Save both store what is being edited, and else begin to edit.
    static void imEditInsert();
    static void imEditModify();
    static void imEditSave();
    // An info or invoice just added to the selected records and still empty is offered for deletion.
    static void imEditCancel();
    // As Cancel, but such a record stays as it is stored, with its links, and nothing is asked: for the end of the
    // session.
    static void imEditDiscard();
    static void imEditDelete();
    static void imEditDuplicate();
    // Whether a save of the record on screen waits for a filing to end, with its fields held as they were at the press.
    static bool imEditSaveWaits();

    // Links. The first two open the link window.
    static void imEditRegister();
    static void imEditShowRegistrations();
    // A new record that is linked to the selected ones. If its edit is cancelled, the user is offered to delete it.
    static void imLinkAddInfoToRecord();
    static void imLinkAddFinanceToRecord();
    // The selected folder if its tree has the focus, else the selected records.
    static void imLinkAddItemToLinkbox();

    // What is shown.
    static void imViewModul(imModul module);
    // Also shows the module's folder tree afresh.
    static void switchWindowToModule(imModul module);
    // After the data box has turned to another tab: its detail screen, the linked views and the toolbar follow.
    static void followActiveModule();
    static void imSwitchDetailAndListView();
    // 0 to 2.
    static void imAspectSettingsLoad(int arrangement);
    // These two open a menu at the pointer.
    static void imViewSelectListColumns();
    static void imViewSelectLinkedListColumns();
    static void imEditClearResults();
    static void imEditClearResultsActiveBoxOnly(bool focusSearchField);
    // The extended search of the active module. No menu offers it yet.
    static void imEditSearchExtended();

    // The database as a whole.
    static void imFileNew();
    static void imFileOpen();
    static void imFileCreateAlias();
    static void imFileShowDatabaseServerInfo();
    static void imFileDownloadDatabase();
    static void imFileSendDatabaseByEmail();

    // For the selected addresses of the data box, or of the linked-data box.
    static void imFileSendEmail(bool fromLinkedDataBox);
    static void imFilePrintLabel(bool fromLinkedDataBox);
    static void imFilePrintOneLabel(const QString& label);
    // False if the user cancels.
    static bool imFilePrintLabelSetup();

    // Layout mode: for the link window's screen while that window is shown, else for the data box's.
    static void imModifyLayout();
    static void imModifyLayoutLink();
    // Also closes the link window, in layout mode or not.
    static void imModifyLayoutCancel();
    static void imModifyLayoutSave();
    static void imModifyLayoutSelect(const QString& controlName);
    static void imModifyLayoutSelectAll();
    static void imModifyLayoutClearSelection();
    static void imModifyLayoutDeleteSelected();
    static bool imModifyLayoutHasSelectedControl();

    // Administration.
    enum class Folder { data, backup, downloads, scripts, templates };
    static void imAdminUnveilFolder(Folder folder);
    static void imAdminExportScreenSettingsDatabase();
    static void imAdminImportScreenSettingsDatabase();
    static void imAdminImportScreenSettingsDatabaseRESET();
    static void imAdminShowDelimiter(bool show);

    // Other windows.
    static constexpr int kUserPreferences = 1;
    static constexpr int kAdminPreferences = 2;
    // Shows the preferences at that page, or closes them if they are shown. A page that the user is not offered leaves
    // the window on the page it showed last.
    static void imEditOptions(int page);
    // The next four are for superusers and above.
    static bool mayManageScripts();
    static void imScriptsManageScript();
    static void imScriptsManageTemplates();
    static void imScriptsManageProperties();
    static void showScriptHelp();
    static void imWindowTranslatorOpen();
    // Script managers and translators are known by these window names.
    static constexpr char kScriptWindowName[] = "WindowScript";
    static constexpr char kTranslatorWindowName[] = "WindowTranslator";
    static std::vector<Ref<DesktopWindow>> scriptWindows();
    static std::vector<Ref<DesktopWindow>> translatorWindows();
    static void imWindowScriptsCloseAll();
    static void imWindowRecordSetViewerCloseAll();
    static void imWindowTranslatorCloseAll();

    // Help.
    static void imHelpUpdateLog();
    static void checkForUpdates();
    static void showHomePage();
    static void showAbout();

protected:
    static void cancelShownEdit(bool offersRemovingAnEmptyAddedRecord);
};
