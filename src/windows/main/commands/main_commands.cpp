/*
 * Connects the hooked calls of imMenuToolbarActions to the bodies in MainWindowCommands. Code that
 * knows only the base class then reaches the main window's commands without including them. The
 * bodies stand in other sources, among them the layout commands.
 */
#include "windows/main/commands/main_commands.h"

// Each pair shares one name, and inside this class the plain name means the body, which hides the
// inherited hook. The hook therefore has to be written with imMenuToolbarActions:: in front. A
// command declared in the class but not set here is not connected by this function. Commands
// defined on imMenuToolbarActions directly, such as imModifyLayoutLink, need no entry.
void MainWindowCommands::install()
{
    imMenuToolbarActions::imEditInsert.set(imEditInsert);
    imMenuToolbarActions::imEditModify.set(imEditModify);
    imMenuToolbarActions::imEditSave.set(imEditSave);
    imMenuToolbarActions::imEditCancel.set(imEditCancel);
    imMenuToolbarActions::imEditDelete.set(imEditDelete);
    imMenuToolbarActions::imEditSaveWaits.set(imEditSaveWaits);
    imMenuToolbarActions::imEditRegister.set(imEditRegister);
    imMenuToolbarActions::imLinkAddInfoToRecord.set(imLinkAddInfoToRecord);
    imMenuToolbarActions::imLinkAddFinanceToRecord.set(imLinkAddFinanceToRecord);
    imMenuToolbarActions::imLinkAddItemToLinkbox.set(imLinkAddItemToLinkbox);
    imMenuToolbarActions::imViewModul.set(imViewModul);
    imMenuToolbarActions::imSwitchDetailAndListView.set(imSwitchDetailAndListView);
    imMenuToolbarActions::imAspectSettingsLoad.set(imAspectSettingsLoad);
    imMenuToolbarActions::imEditClearResults.set(imEditClearResults);
    imMenuToolbarActions::imFileOpen.set(imFileOpen);
    imMenuToolbarActions::imFileDownloadDatabase.set(imFileDownloadDatabase);
    imMenuToolbarActions::imFileSendDatabaseByEmail.set(imFileSendDatabaseByEmail);
    imMenuToolbarActions::imFilePrintLabel.set(imFilePrintLabel);
    imMenuToolbarActions::imFilePrintOneLabel.set(imFilePrintOneLabel);
    imMenuToolbarActions::imModifyLayout.set(imModifyLayout);
    imMenuToolbarActions::imModifyLayoutCancel.set(imModifyLayoutCancel);
    imMenuToolbarActions::imModifyLayoutSave.set(imModifyLayoutSave);
    imMenuToolbarActions::imModifyLayoutSelect.set(imModifyLayoutSelect);
    imMenuToolbarActions::imModifyLayoutSelectAll.set(imModifyLayoutSelectAll);
    imMenuToolbarActions::imModifyLayoutClearSelection.set(imModifyLayoutClearSelection);
    imMenuToolbarActions::imModifyLayoutDeleteSelected.set(imModifyLayoutDeleteSelected);
    imMenuToolbarActions::imModifyLayoutHasSelectedControl.set(imModifyLayoutHasSelectedControl);
    imMenuToolbarActions::imAdminExportScreenSettingsDatabase.set(imAdminExportScreenSettingsDatabase);
    imMenuToolbarActions::imAdminImportScreenSettingsDatabase.set(imAdminImportScreenSettingsDatabase);
    imMenuToolbarActions::imEditOptions.set(imEditOptions);
    imMenuToolbarActions::checkForUpdates.set(checkForUpdates);
}
