// The commands of layout mode, and those that export and import the layout.
#include "windows/main/commands/actions.h"

#include "controls/screens/overlay.h"
#include "controls/state/edit_state.h"
#include "core/db/layout/layout_commands.h"
#include "core/db/session/permissions.h"
#include "platform/base/not_built_yet.h"
#include "platform/base/text.h"
#include "windows/link/link_window.h"
#include "windows/main/boxes/data/data_box.h"
#include "windows/main/boxes/data/minimum_area_lines.h"
#include "windows/main/main_window.h"

namespace {

using Main::WindowMain;

constexpr char kLayoutEditor[] = "layout editor";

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
    for (const auto& overlay : window->overlays(isLink ? QString() : WindowMain->imDataBox1->imGetActiveModulName()))
        overlays.push_back(overlay);
    for (const auto& overlay : window->containerOverlays())
        overlays.push_back(overlay);
    return overlays;
}

void selectOnly(const std::function<bool(const LayoutOverlay&)>& isWanted)
{
    for (const auto& overlay : overlaysOfScreen())
        overlay->SetSelected(isWanted(*overlay));
}

} // namespace

void imMenuToolbarActions::imModifyLayout()
{
    if (isAdministrator() && !imUI::isEditingRecordOrLink())
        notBuiltYet(kLayoutEditor);
}

void imMenuToolbarActions::imModifyLayoutLink()
{
    if (isAdministrator() && !imUI::isEditingRecordOrLink())
        notBuiltYet(kLayoutEditor);
}

void imMenuToolbarActions::imModifyLayoutCancel()
{
    if (imUI::isLayouting())
        notBuiltYet(kLayoutEditor);
    else if (WindowMain->imWindowLinkIsVisible)
        Main::WindowLink->imLinkHide();
}

void imMenuToolbarActions::imModifyLayoutSave()
{
    if (imUI::isLayouting())
        notBuiltYet(kLayoutEditor);
}

void imMenuToolbarActions::imModifyLayoutDeleteSelected()
{
    if (imModifyLayoutHasSelectedControl())
        notBuiltYet(kLayoutEditor);
}

void imMenuToolbarActions::imModifyLayoutSelect(const QString& controlName)
{
    if (controlName.trimmed().isEmpty())
        return;
    const QString wanted = LayoutOverlay::nameFor(controlName);
    selectOnly([&](const LayoutOverlay& overlay) { return text::same(overlay.imName, wanted); });
}

void imMenuToolbarActions::imModifyLayoutSelectAll()
{
    selectOnly([](const LayoutOverlay& overlay) { return overlay.IsOnTopPanel; });
}

void imMenuToolbarActions::imModifyLayoutClearSelection()
{
    selectOnly([](const LayoutOverlay&) { return false; });
}

bool imMenuToolbarActions::imModifyLayoutHasSelectedControl()
{
    return !WindowMain->imWindowLinkIsVisible && std::ranges::any_of(overlaysOfScreen(), [](const auto& overlay) {
        return overlay->Visible() && overlay->IsOnTopPanel && overlay->Selected();
    });
}

void imMenuToolbarActions::imAdminShowDelimiter(bool show)
{
    WindowMain->imDataBox1->minimumArea().SetShowDelimiter(show);
}

void imMenuToolbarActions::imAdminExportScreenSettingsDatabase()
{
    imDB::imExportScreenSettingsDatabase();
}

void imMenuToolbarActions::imAdminImportScreenSettingsDatabase()
{
    if (isAdministrator())
        imDB::imImportScreenFieldDefaultsToDB();
}

void imMenuToolbarActions::imAdminImportScreenSettingsDatabaseRESET()
{
    if (isAdministrator())
        imDB::imImportScreenFieldDefaultsToDBAfterRESET();
}
