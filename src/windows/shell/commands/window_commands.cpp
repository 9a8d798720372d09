// The commands that want no more than the windows that are open, the user's rights and the desktop: they stand below
// every room that calls them.
#include "windows/shell/commands/actions.h"

#include "controls/dialogs/notices/about_sheet.h"
#include "controls/dialogs/table_windows.h"
#include "core/app/web_addresses.h"
#include "core/db/session/permissions.h"

namespace {

// Names must match as a whole and in case. If the open windows are named WindowScript,
// WindowTranslator and WindowScript, asking for WindowScript leaves the first and the third, in
// that order; with no match the result is empty.
std::vector<Ref<DesktopWindow>> windowsNamed(const QString& name)
{
    auto windows = DesktopWindow::all();
    std::erase_if(windows, [&](const auto& window) { return window->Name() != name; });
    return windows;
}

} // namespace

std::vector<Ref<DesktopWindow>> imMenuToolbarActions::translatorWindows()
{
    return windowsNamed(kTranslatorWindowName);
}

bool imMenuToolbarActions::mayManageScripts()
{
    return imDB::imUserMeetsMinimumPermission(imPermissions::level::superuser);
}

std::vector<Ref<DesktopWindow>> imMenuToolbarActions::scriptWindows()
{
    return windowsNamed(kScriptWindowName);
}

void imMenuToolbarActions::imWindowScriptsCloseAll()
{
    // The loop runs over a list gathered before the first Close, whose references keep the window
    // objects alive until it ends.
    for (const auto& window : scriptWindows())
        window->Close();
}

void imMenuToolbarActions::imWindowTranslatorCloseAll()
{
    for (const auto& window : translatorWindows())
        window->Close();
}

void imMenuToolbarActions::imWindowRecordSetViewerCloseAll()
{
    // These windows are told by their type, not by their name as the script and translator windows
    // are, so renaming one does not keep it from being closed.
    for (const auto& window : DesktopWindow::all())
        if (window.as<WindowRecordsetViewer>())
            window->Close();
}

void imMenuToolbarActions::imFileShowDatabaseServerInfo()
{
    implicitInstance<WindowInfo>()->ShowModal();
}

void imMenuToolbarActions::showHomePage()
{
    openWebAddress(webAddresses().homePage);
}

void imMenuToolbarActions::showAbout()
{
    makeWindow<WindowAboutSheet>()->ShowModal();
}
