// Closing the main window ends the session, and with it the program unless another session is to follow.
#include "controls/helpers/color_panel.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/app/app_windows.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/log/log_window.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "windows/layout_editor/layout_mode.h"
#include "windows/link/link_window.h"
#include "windows/main/main_window.h"
#include "windows/preferences/preferences_window.h"
#include "windows/script/menu_editor/menu_editor_window.h"
#include "windows/shell/commands/actions.h"

namespace {

bool userAgreesToDiscard()
{
    MessageDialog dialog;
    dialog.Message = "Discard changes to this record?";
    dialog.Explanation = imStrings::imLinkDiscardExplanation();
    dialog.ActionButton.Caption = arbStrings::Discard();
    dialog.CancelButton.Caption = imStrings::imLinkContinueEditing();
    dialog.CancelButton.Visible = dialog.CancelButton.Default = true;
    dialog.ActionButton.Default = false;
    return dialog.ShowModal() == MessageDialog::Result::Action;
}

void endSession(imMenuToolbarActions& actions)
{
    im::logEvent("[WindowMainClass.CancelClosing] App.imQuitHasBeenCalled = False");
    actions.imWindowScriptsCloseAll();
    actions.imWindowRecordSetViewerCloseAll();
    // An editor of script menus holds the menus of this session's database, and drops its changes as Cancel does.
    while (const auto editor = existingWindow<WindowScriptMenuClass>())
        editor->closeWithoutAsking();
    imDB::imServerIsConnected = false;
    if (imDB::imDatabase)
        imDB::imDatabase->Close();

    KalvoraApp& app = App();
    const bool opensDocument = app.IsOpenExistingDBByDoubleClick || app.IsOpenExistingConnectionByDoubleClick;
    if (!opensDocument)
        app.windows().closeLink();
    if (!opensDocument && !app.IsFileNew && !std::exchange(app.GoToLoginWindow, false))
        app.imQuit();
}

} // namespace

bool WindowMainClass::requestDiscard()
{
    if (Main::WindowLink && !Main::WindowLink->imLinkRequestDiscard())
        return false;
    // Without a connection nothing can be saved or cleaned up any more.
    if (!imDB::imServerIsConnected)
        return true;
    // A restart cannot be called off at this point.
    const bool mayAsk = !App().imQuitHasBeenCalled;
    if (mayAsk && !imScreenEditor::imLayoutRequestDiscard())
        return false;
    if (!imUI::isEditingRecord())
        return true;
    // A save that waits for a filing is not made between the answer and the discard.
    const imMenuToolbarActions::WaitingSaveHeld held;
    if (mayAsk && !userAgreesToDiscard())
        return false;
    // The session ends as the record is stored: an info that was just added to a long selection and is still empty
    // keeps its links, and the quit asks nothing more, where deleting them would hold the window for seconds.
    imAction->imEditDiscard();
    return !imUI::isEditingRecord();
}

bool WindowMainClass::onCancelClosing(bool appQuitting)
{
    // The preferences' save writes the database's settings after the personal ones, in this session: the close follows.
    if (const auto settings = existingWindow<WindowSettings>(); settings && settings->holdsUntilSaved(appQuitting))
        return true;
    if (!requestDiscard())
        return true;
    // A script manager asks about its unsaved script first; one that the user keeps open keeps the session.
    imAction->imWindowScriptsCloseAll();
    if (!imMenuToolbarActions::scriptWindows().empty())
        return true;
    if (!App().imQuitHasBeenCalled)
        endSession(*imAction);
    else
        App().windows().closeLink();
    return false;
}

void WindowMainClass::onClosing()
{
    TimerConnection.SetRunMode(Timer::RunModes::Off);
    while (const auto log = existingWindow<WindowAdminLog>())
        log->closeWithoutAsking();
    im::logEvent("[WindowMainClass.Closing] ");
    if (const auto panel = App().colPanel) {
        panel->ClearPreview();
        panel->Hide();
    }
    ScreenWindow::onClosing();
}
