// The commands of the main window, shared by its menus, its toolbar, its keys, the link window and scripts. Each tests
// for itself whether it applies, and does nothing, silently, if it does not. They keep no state, so they can be called
// through WindowMainClass::imAction or without an object. All need the main window. Most are defined in its room
// (windows/main/commands/), the few that need no more than the open windows beside this header (window_commands.cpp).
// Those that rooms below the main window call are hooked calls (HookedCall), whose bodies its room gives at start-up
// (MainWindowCommands::install, from installProgramWindows); one called while its body is not given throws, naming it.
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
    // The edit cycle of the data box. Modify and Save both store what is being edited, and else begin to edit.
    static constexpr HookedCall<"imMenuToolbarActions::imEditInsert", void()> imEditInsert{};
    static constexpr HookedCall<"imMenuToolbarActions::imEditModify", void()> imEditModify{};
    static constexpr HookedCall<"imMenuToolbarActions::imEditSave", void()> imEditSave{};
    // An info or invoice just added to the selected records and still empty is offered for deletion.
    static constexpr HookedCall<"imMenuToolbarActions::imEditCancel", void()> imEditCancel{};
    // As Cancel, but such a record stays as it is stored, with its links, and nothing is asked: for the end of the
    // session.
    static void imEditDiscard();
    static constexpr HookedCall<"imMenuToolbarActions::imEditDelete", void()> imEditDelete{};
    static void imEditDuplicate();
    // Whether a save of the record on screen waits for a filing to end, with its fields held as they were at the press.
    static constexpr HookedCall<"imMenuToolbarActions::imEditSaveWaits", bool()> imEditSaveWaits{};
    // While one lives, a save that waits for a filing is not made though the filing has ended, as while the user is
    // asked whether to discard the edit and until the answer has been acted on.
    class WaitingSaveHeld {
    public:
        WaitingSaveHeld();
        ~WaitingSaveHeld();
        WaitingSaveHeld(const WaitingSaveHeld&) = delete;
        WaitingSaveHeld& operator=(const WaitingSaveHeld&) = delete;
    };

    // Links. The first two open the link window.
    static constexpr HookedCall<"imMenuToolbarActions::imEditRegister", void()> imEditRegister{};
    static void imEditShowRegistrations();
    // A new record that is linked to the selected ones. If its edit is cancelled, the user is offered to delete it.
    static constexpr HookedCall<"imMenuToolbarActions::imLinkAddInfoToRecord", void()> imLinkAddInfoToRecord{};
    static constexpr HookedCall<"imMenuToolbarActions::imLinkAddFinanceToRecord", void()> imLinkAddFinanceToRecord{};
    // The selected folder if its tree has the focus, else the selected records.
    static constexpr HookedCall<"imMenuToolbarActions::imLinkAddItemToLinkbox", void()> imLinkAddItemToLinkbox{};

    // What is shown.
    static constexpr HookedCall<"imMenuToolbarActions::imViewModul", void(imModul module)> imViewModul{};
    // Also shows the module's folder tree afresh.
    static void switchWindowToModule(imModul module);
    // After the data box has turned to another tab: its detail screen, the linked views and the toolbar follow.
    static void followActiveModule();
    static constexpr HookedCall<"imMenuToolbarActions::imSwitchDetailAndListView", void()> imSwitchDetailAndListView{};
    // 0 to 2.
    static constexpr HookedCall<"imMenuToolbarActions::imAspectSettingsLoad", void(int arrangement)>
        imAspectSettingsLoad{};
    // These two open a menu at the pointer.
    static void imViewSelectListColumns();
    static void imViewSelectLinkedListColumns();
    static constexpr HookedCall<"imMenuToolbarActions::imEditClearResults", void()> imEditClearResults{};
    static void imEditClearResultsActiveBoxOnly(bool focusSearchField);
    // The extended search of the active module. No menu offers it yet.
    static void imEditSearchExtended();

    // The database as a whole.
    static void imFileNew();
    static constexpr HookedCall<"imMenuToolbarActions::imFileOpen", void()> imFileOpen{};
    static void imFileCreateAlias();
    static void imFileShowDatabaseServerInfo();
    static constexpr HookedCall<"imMenuToolbarActions::imFileDownloadDatabase", void()> imFileDownloadDatabase{};
    static constexpr HookedCall<"imMenuToolbarActions::imFileSendDatabaseByEmail", void()> imFileSendDatabaseByEmail{};

    // For the selected addresses of the data box, or of the linked-data box.
    static void imFileSendEmail(bool fromLinkedDataBox);
    static constexpr HookedCall<"imMenuToolbarActions::imFilePrintLabel", void(bool fromLinkedDataBox)>
        imFilePrintLabel{};
    static constexpr HookedCall<"imMenuToolbarActions::imFilePrintOneLabel", void(const QString& label)>
        imFilePrintOneLabel{};
    // False if the user cancels.
    static bool imFilePrintLabelSetup();

    // Layout mode: for the link window's screen while that window is shown, else for the data box's.
    static constexpr HookedCall<"imMenuToolbarActions::imModifyLayout", void()> imModifyLayout{};
    static void imModifyLayoutLink();
    // Also closes the link window, in layout mode or not.
    static constexpr HookedCall<"imMenuToolbarActions::imModifyLayoutCancel", void()> imModifyLayoutCancel{};
    static constexpr HookedCall<"imMenuToolbarActions::imModifyLayoutSave", void()> imModifyLayoutSave{};
    static constexpr HookedCall<"imMenuToolbarActions::imModifyLayoutSelect", void(const QString& controlName)>
        imModifyLayoutSelect{};
    static constexpr HookedCall<"imMenuToolbarActions::imModifyLayoutSelectAll", void()> imModifyLayoutSelectAll{};
    static constexpr HookedCall<"imMenuToolbarActions::imModifyLayoutClearSelection", void()>
        imModifyLayoutClearSelection{};
    static constexpr HookedCall<"imMenuToolbarActions::imModifyLayoutDeleteSelected", void()>
        imModifyLayoutDeleteSelected{};
    static constexpr HookedCall<"imMenuToolbarActions::imModifyLayoutHasSelectedControl", bool()>
        imModifyLayoutHasSelectedControl{};

    // Administration.
    enum class Folder { data, backup, downloads, scripts, templates };
    static void imAdminUnveilFolder(Folder folder);
    static constexpr HookedCall<"imMenuToolbarActions::imAdminExportScreenSettingsDatabase", void()>
        imAdminExportScreenSettingsDatabase{};
    static constexpr HookedCall<"imMenuToolbarActions::imAdminImportScreenSettingsDatabase", void()>
        imAdminImportScreenSettingsDatabase{};
    static void imAdminImportScreenSettingsDatabaseRESET();
    static void imAdminShowDelimiter(bool show);

    // Other windows.
    static constexpr int kUserPreferences = 1;
    static constexpr int kAdminPreferences = 2;
    // Shows the preferences at that page, or closes them if they are shown. A page that the user is not offered leaves
    // the window on the page it showed last.
    static constexpr HookedCall<"imMenuToolbarActions::imEditOptions", void(int page)> imEditOptions{};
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
    static constexpr HookedCall<"imMenuToolbarActions::checkForUpdates", void()> checkForUpdates{};
    static void showHomePage();
    static void showAbout();

protected:
    static void cancelShownEdit(bool offersRemovingAnEmptyAddedRecord);
};
