#include "windows/main/commands/main_commands.h"

void MainWindowCommands::install()
{
    setHooks({
        .imEditInsert = imEditInsert,
        .imEditModify = imEditModify,
        .imEditSave = imEditSave,
        .imEditCancel = imEditCancel,
        .imEditDelete = imEditDelete,
        .imEditSaveWaits = imEditSaveWaits,
        .imEditRegister = imEditRegister,
        .imLinkAddInfoToRecord = imLinkAddInfoToRecord,
        .imLinkAddFinanceToRecord = imLinkAddFinanceToRecord,
        .imLinkAddItemToLinkbox = imLinkAddItemToLinkbox,
        .imViewModul = imViewModul,
        .imSwitchDetailAndListView = imSwitchDetailAndListView,
        .imAspectSettingsLoad = imAspectSettingsLoad,
        .imEditClearResults = imEditClearResults,
        .imFileOpen = imFileOpen,
        .imFileDownloadDatabase = imFileDownloadDatabase,
        .imFileSendDatabaseByEmail = imFileSendDatabaseByEmail,
        .imFilePrintLabel = imFilePrintLabel,
        .imFilePrintOneLabel = imFilePrintOneLabel,
        .imModifyLayout = imModifyLayout,
        .imModifyLayoutCancel = imModifyLayoutCancel,
        .imModifyLayoutSave = imModifyLayoutSave,
        .imModifyLayoutSelect = imModifyLayoutSelect,
        .imModifyLayoutSelectAll = imModifyLayoutSelectAll,
        .imModifyLayoutClearSelection = imModifyLayoutClearSelection,
        .imModifyLayoutDeleteSelected = imModifyLayoutDeleteSelected,
        .imModifyLayoutHasSelectedControl = imModifyLayoutHasSelectedControl,
        .imAdminExportScreenSettingsDatabase = imAdminExportScreenSettingsDatabase,
        .imAdminImportScreenSettingsDatabase = imAdminImportScreenSettingsDatabase,
        .imEditOptions = imEditOptions,
        .checkForUpdates = checkForUpdates,
    });
}
