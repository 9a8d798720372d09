// The commands of the main window that rooms below it call as hooked calls of imMenuToolbarActions: their bodies,
// which install() gives those calls at start-up.
#pragma once

#include "windows/shell/commands/actions.h"

// Each static function below except install() has the name of a hook in the base class and hides
// it. A call from one body to another, as from imModifyLayout to imEditClearResults, therefore
// goes straight to the body and not through the hook. Inheriting also lets the bodies call the
// base's own commands unqualified.
class MainWindowCommands : public imMenuToolbarActions {
public:
    // Has to run before the first hooked call that relies on these bodies.
    static void install();

    static void imEditInsert();
    static void imEditModify();
    static void imEditSave();
    static void imEditCancel();
    static void imEditDelete();
    static bool imEditSaveWaits();
    static void imEditRegister();
    static void imLinkAddInfoToRecord();
    static void imLinkAddFinanceToRecord();
    static void imLinkAddItemToLinkbox();
    static void imViewModul(imModul module);
    static void imSwitchDetailAndListView();
    static void imAspectSettingsLoad(int arrangement);
    static void imEditClearResults();
    static void imFileOpen();
    static void imFileDownloadDatabase();
    static void imFileSendDatabaseByEmail();
    static void imFilePrintLabel(bool fromLinkedDataBox);
    static void imFilePrintOneLabel(const QString& label);
    static void imModifyLayout();
    static void imModifyLayoutCancel();
    static void imModifyLayoutSave();
    static void imModifyLayoutSelect(const QString& controlName);
    static void imModifyLayoutSelectAll();
    static void imModifyLayoutClearSelection();
    static void imModifyLayoutDeleteSelected();
    // Also the guard of imModifyLayoutDeleteSelected, so changing what counts as selected changes
    // when deletion runs.
    static bool imModifyLayoutHasSelectedControl();
    static void imAdminExportScreenSettingsDatabase();
    static void imAdminImportScreenSettingsDatabase();
    static void imEditOptions(int page);
    static void checkForUpdates();
};
