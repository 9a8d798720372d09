/*
 * Passes each command on to the function installed for it, so that callers need not know the code
 * that carries it out. The functions lie together in one stored Hooks object, which setHooks fills
 * and each command looks up afresh when it is called. Arguments and results go through unchanged,
 * and whether a command applies is left to the installed function. setHooks must therefore have
 * run before the first command.
 */
#include "windows/shell/commands/actions.h"

namespace {

// Gives a reference to the stored object, not a copy, so that setHooks can assign through it and
// the next command sees the change.
imMenuToolbarActions::Hooks& installed()
{
    return hooks::stored<imMenuToolbarActions::Hooks>();
}

} // namespace

void imMenuToolbarActions::setHooks(Hooks hooks)
{
    // The whole set is replaced: an entry left unset in `hooks` is unset afterwards, even if an
    // earlier set had filled it.
    installed() = std::move(hooks);
}

void imMenuToolbarActions::imEditInsert()
{
    installed().imEditInsert();
}

void imMenuToolbarActions::imEditModify()
{
    installed().imEditModify();
}

void imMenuToolbarActions::imEditSave()
{
    installed().imEditSave();
}

void imMenuToolbarActions::imEditCancel()
{
    installed().imEditCancel();
}

void imMenuToolbarActions::imEditDelete()
{
    installed().imEditDelete();
}

// Unlike most commands here this one answers its caller, as does imModifyLayoutHasSelectedControl,
// so the installed function must return a value that holds at the moment of the call.
bool imMenuToolbarActions::imEditSaveWaits()
{
    return installed().imEditSaveWaits();
}

void imMenuToolbarActions::imEditRegister()
{
    installed().imEditRegister();
}

void imMenuToolbarActions::imLinkAddInfoToRecord()
{
    installed().imLinkAddInfoToRecord();
}

void imMenuToolbarActions::imLinkAddFinanceToRecord()
{
    installed().imLinkAddFinanceToRecord();
}

void imMenuToolbarActions::imLinkAddItemToLinkbox()
{
    installed().imLinkAddItemToLinkbox();
}

void imMenuToolbarActions::imViewModul(imModul module)
{
    installed().imViewModul(module);
}

void imMenuToolbarActions::imSwitchDetailAndListView()
{
    installed().imSwitchDetailAndListView();
}

// The number is handed on as it came; no limit to 0 to 2 is applied at this point.
void imMenuToolbarActions::imAspectSettingsLoad(int arrangement)
{
    installed().imAspectSettingsLoad(arrangement);
}

void imMenuToolbarActions::imEditClearResults()
{
    installed().imEditClearResults();
}

void imMenuToolbarActions::imFileOpen()
{
    installed().imFileOpen();
}

void imMenuToolbarActions::imFileDownloadDatabase()
{
    installed().imFileDownloadDatabase();
}

void imMenuToolbarActions::imFileSendDatabaseByEmail()
{
    installed().imFileSendDatabaseByEmail();
}

void imMenuToolbarActions::imFilePrintLabel(bool fromLinkedDataBox)
{
    installed().imFilePrintLabel(fromLinkedDataBox);
}

// The text is passed by reference, so an installed function that needs it after the call must keep
// a copy.
void imMenuToolbarActions::imFilePrintOneLabel(const QString& label)
{
    installed().imFilePrintOneLabel(label);
}

void imMenuToolbarActions::imModifyLayout()
{
    installed().imModifyLayout();
}

void imMenuToolbarActions::imModifyLayoutCancel()
{
    installed().imModifyLayoutCancel();
}

void imMenuToolbarActions::imModifyLayoutSave()
{
    installed().imModifyLayoutSave();
}

void imMenuToolbarActions::imModifyLayoutSelect(const QString& controlName)
{
    installed().imModifyLayoutSelect(controlName);
}

void imMenuToolbarActions::imModifyLayoutSelectAll()
{
    installed().imModifyLayoutSelectAll();
}

void imMenuToolbarActions::imModifyLayoutClearSelection()
{
    installed().imModifyLayoutClearSelection();
}

void imMenuToolbarActions::imModifyLayoutDeleteSelected()
{
    installed().imModifyLayoutDeleteSelected();
}

bool imMenuToolbarActions::imModifyLayoutHasSelectedControl()
{
    return installed().imModifyLayoutHasSelectedControl();
}

void imMenuToolbarActions::imAdminExportScreenSettingsDatabase()
{
    installed().imAdminExportScreenSettingsDatabase();
}

void imMenuToolbarActions::imAdminImportScreenSettingsDatabase()
{
    installed().imAdminImportScreenSettingsDatabase();
}

// A call with kAdminPreferences hands the installed function a 2, one with kUserPreferences a 1.
void imMenuToolbarActions::imEditOptions(int page)
{
    installed().imEditOptions(page);
}

void imMenuToolbarActions::checkForUpdates()
{
    installed().checkForUpdates();
}
