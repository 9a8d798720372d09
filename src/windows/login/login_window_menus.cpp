#include "windows/login/login_window.h"

#include "controls/dialogs/notices/about_sheet.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "windows/login/connection_form.h"
#include "windows/main/menus/menu_bars.h"

using imDB::isType;

void WindowLoginClass::AddMenuHandlers()
{
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"About", [] { makeWindow<WindowAboutSheet>()->ShowModal(); }},
        {"FileNew", [this] { newLocalDatabase(); }},
        {"FileChooseDatabaseTypeSQLiteDatabase", [this] { chooseKindFromMenu(isType::SQLite); }},
        {"FileChooseDatabaseTypeCubeSQLServer", [this] { chooseKindFromMenu(isType::CubeSQL); }},
        {"FileChooseDatabaseTypeMySQLServer", [this] { chooseKindFromMenu(isType::MySQL); }},
        {"FileOpenRecent", [this] { showTab(Tab::Recent); }},
        {"FileOpenExisting", [this] { showTab(Tab::Existing); }},
        {"FileOpenDetails", [this] { showTab(Tab::Details); }},
        {"FileHistoryClear", [this] { deleteHistory(); }},
    };
    SetMenuBar(MenuBarLogin());
    for (const auto& [name, command] : commands)
        AddMenuHandler(name, [command = command] {
            command();
            return true;
        });
}

// The bar also holds kinds of database that this version does not offer.
void WindowLoginClass::onMenuBarSelected()
{
    for (const auto& kind : MenuBar()->find("FileChooseDatabaseType")->items())
        kind->SetVisible(kind->isSeparator() || hasMenuHandler(kind->Name()));
}

void WindowLoginClass::chooseKindFromMenu(isType kind)
{
    imExpandLoginWindow();
    imCONN->selectKind(kind);
    imSetPagePanelFromActiveTab();
}

void WindowLoginClass::deleteHistory()
{
    if (imDB::SUPRT->DeleteConnectionHistory())
        imClearLoginFields();
    m_listsRecent = false;
    imSetPagePanelFromActiveTab();
}
