// The commands of layout mode, and those that export and import the layout.
#include "windows/main/commands/main_commands.h"

#include "controls/screens/overlay.h"
#include "controls/state/edit_state.h"
#include "core/db/layout/layout_commands.h"
#include "core/db/session/permissions.h"
#include "platform/base/text.h"
#include "windows/layout_editor/deleting.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/layout_mode.h"
#include "windows/layout_editor/overlay_gestures.h"
#include "windows/layout_editor/selection.h"
#include "windows/link/link_window.h"
#include "windows/main/main_window.h"
#include "windows/records/detail_view.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/data/minimum_area_lines.h"
#include "windows/state/view_state.h"

namespace {

using Main::WindowMain;

// Gates entering layout mode and both imports. The commands that work inside the mode test
// imUI::isLayouting() instead, directly or through overlaysOfScreen().
bool isAdministrator()
{
    return imDB::imUserMeetsMinimumPermission(imPermissions::level::dbadmin);
}

// Those of the screen that is being designed; none outside layout mode.
std::vector<Ref<LayoutOverlay>> overlaysOfScreen()
{
    if (!imUI::isLayouting())
        return {};
    const bool isLink = WindowMain->imWindowLinkIsVisible;
    const auto window = isLink ? ScreenWindow::link() : ScreenWindow::main();
    std::vector<Ref<LayoutOverlay>> overlays;
    // The main window is asked for the overlays of its active module, the link window with an
    // empty name. The container overlays follow in the same vector, so callers treat both kinds
    // alike.
    for (const auto& overlay : window->overlays(isLink ? QString() : WindowMain->imDataBox1->imGetActiveModulName()))
        overlays.push_back(overlay);
    for (const auto& overlay : window->containerOverlays())
        overlays.push_back(overlay);
    return overlays;
}

// Writes the selected state of each overlay, true or false, so an earlier selection that is not
// wanted goes in the same pass. With A and B selected and a test that wants only C, A and B end
// deselected and C selected.
void selectOnly(const std::function<bool(const LayoutOverlay&)>& isWanted)
{
    for (const auto& overlay : overlaysOfScreen())
        overlay->SetSelected(isWanted(*overlay));
}

} // namespace

void MainWindowCommands::imModifyLayout()
{
    if (!isAdministrator())
        return;
    if (WindowMain->imWindowLinkIsVisible) {
        // A link that is being edited blocks the switch, because the next step empties the fields
        // of the link window.
        if (imUI::isEditingLink())
            return;
        Main::WindowLink->imLinkClearFields();
        return imModifyLayoutLink();
    }
    if (imUI::isEditingRecord() || imUI::isLayouting())
        return;
    // The focus has to be remembered before the results are cleared, since imEditClearResults
    // moves it to the search field.
    imScreenEditor::rememberFocus();
    imEditClearResults();
    WindowMain->imShowMenusWhileLayouting(false);
    if (WindowMain->imDataBox1->imIsListView())
        imUI::imSwitchDetailAndListView();
    imScreenEditor::imModifyScreenLayoutShow();
}

// Tests the permission and the mode itself, so that it also holds when it is called without going
// through imModifyLayout.
void imMenuToolbarActions::imModifyLayoutLink()
{
    if (!isAdministrator() || imUI::isLayouting())
        return;
    imScreenEditor::rememberFocus();
    WindowMain->imShowLinkMenusWhileLayouting(false);
    imScreenEditor::imModifyLinkLayoutShow();
    Main::WindowLink->imLinkSetButtons();
}

// Two questions come before anything changes: the link window can refuse to discard, and the
// history can hold the cancel back. Either one leaves the menus and the mode as they are.
void MainWindowCommands::imModifyLayoutCancel()
{
    if (Main::WindowLink && !Main::WindowLink->imLinkRequestDiscard())
        return;
    if (imScreenEditor::imHistoryCancelRequest())
        return;
    if (WindowMain->imWindowLinkIsVisible) {
        WindowMain->imShowLinkMenusWhileLayouting(true);
        // Becomes true only if this call ended layout mode, which is asked again after the finish
        // because the mode can still be on. If the link window is cancelled outside layout mode,
        // it stays false: the window is hidden, but the focus is not given back here.
        bool left = false;
        if (imUI::isLayouting()) {
            imScreenEditor::imModifyLinkLayoutFinish(false);
            left = !imUI::isLayouting();
            if (!imScreenEditor::state().IsMaximizedMainWindow)
                WindowMain->Restore();
        }
        // Once layout mode has ended, this gives the main window back.
        if (!imUI::isLayouting())
            Main::WindowLink->imLinkHide();
        if (left && !Main::WindowLink->Visible())
            imScreenEditor::giveBackMainWindowFocus();
        return;
    }
    if (!imUI::isLayouting())
        return;
    WindowMain->imShowMenusWhileLayouting(true);
    imScreenEditor::imModifyScreenLayoutFinish(false);
}

void MainWindowCommands::imModifyLayoutSave()
{
    // If the history does not allow saving, layout mode simply stays on. The finish calls take
    // true here and false from the cancel command.
    if (!imUI::isLayouting() || !imScreenEditor::imHistoryCanSave())
        return;
    // The menus come back as layout mode ends, before the notice of the restart that follows.
    if (!WindowMain->imWindowLinkIsVisible)
        return imScreenEditor::imModifyScreenLayoutFinish(true);
    imScreenEditor::imModifyLinkLayoutFinish(true);
}

void MainWindowCommands::imModifyLayoutDeleteSelected()
{
    // This also covers the mode: outside it there are no overlays, the test over an empty list is
    // false, and nothing is deleted.
    if (!imModifyLayoutHasSelectedControl())
        return;
    if (WindowMain->imWindowLinkIsVisible)
        return imScreenEditor::DoDeleteOnWindowLink();
    imScreenEditor::DoDelete(WindowMain->imDataBox1->imGetActiveModul());
}

void MainWindowCommands::imModifyLayoutSelect(const QString& controlName)
{
    // A blank name leaves the selection alone, whereas a name that fits no overlay clears it,
    // because selectOnly then deselects them all.
    if (controlName.trimmed().isEmpty())
        return;
    const QString wanted = LayoutOverlay::nameFor(controlName);
    selectOnly([&](const LayoutOverlay& overlay) { return text::same(overlay.imName, wanted); });
    for (const auto& overlay : overlaysOfScreen())
        if (overlay->Selected())
            imScreenEditor::ShowProperties(*overlay);
}

// Overlays off the top panel are deselected, not just skipped, since selectOnly writes both
// states.
void MainWindowCommands::imModifyLayoutSelectAll()
{
    selectOnly([](const LayoutOverlay& overlay) { return overlay.IsOnTopPanel; });
}

// The property list empties as well.
void MainWindowCommands::imModifyLayoutClearSelection()
{
    if (!imUI::isLayouting())
        return;
    if (WindowMain->imWindowLinkIsVisible)
        imScreenEditor::DoClearOtherSelectedOverlaysWindowLink({});
    else
        imScreenEditor::DoClearOtherSelectedOverlays({});
}

// All three conditions must hold for the same overlay. One that is selected but hidden, or
// selected on a panel that is not on top, does not count, so it alone does not let the delete
// command run.
bool MainWindowCommands::imModifyLayoutHasSelectedControl()
{
    return std::ranges::any_of(overlaysOfScreen(), [](const auto& overlay) {
        return overlay->Visible() && overlay->IsOnTopPanel && overlay->Selected();
    });
}

void imMenuToolbarActions::imAdminShowDelimiter(bool show)
{
    WindowMain->imDataBox1->minimumArea().SetShowDelimiter(show);
}

void MainWindowCommands::imAdminExportScreenSettingsDatabase()
{
    imDB::imExportScreenSettingsDatabase();
}

void MainWindowCommands::imAdminImportScreenSettingsDatabase()
{
    if (isAdministrator())
        imDB::imImportScreenFieldDefaultsToDB();
}

// Defined on imMenuToolbarActions itself and therefore not among the calls that install() hooks.
// Without the permission it ends silently, like the import above.
void imMenuToolbarActions::imAdminImportScreenSettingsDatabaseRESET()
{
    if (isAdministrator())
        imDB::imImportScreenFieldDefaultsToDBAfterRESET();
}
