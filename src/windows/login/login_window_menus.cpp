/*
 * Gives the login window its menu bar and carries out the commands that choose a kind of database
 * or clear the history. Each command is registered under its menu item's name, and that
 * registration also decides which kinds stay visible in the bar. Clearing the history may go on
 * after deleteHistory has returned, so the state of the emptied forms is kept and compared once
 * the outcome is known.
 */
#include "windows/login/login_window.h"

#include "controls/dialogs/notices/about_sheet.h"
#include "core/app/main_windows.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "windows/login/connection_form.h"
#include "windows/shell/menus/menu_bars.h"

#include <memory>

using imDB::isType;

void WindowLoginClass::AddMenuHandlers()
{
    const std::pair<MenuItem, std::function<void()>> commands[] = {
        {MenuItem::About, [] { makeWindow<WindowAboutSheet>()->ShowModal(); }},
        {MenuItem::FileNew, [this] { newLocalDatabase(); }},
        {MenuItem::FileChooseDatabaseTypeSQLiteDatabase, [this] { chooseKindFromMenu(isType::SQLite); }},
        {MenuItem::FileChooseDatabaseTypeCubeSQLServer, [this] { chooseKindFromMenu(isType::CubeSQL); }},
        {MenuItem::FileChooseDatabaseTypeMySQLServer, [this] { chooseKindFromMenu(isType::MySQL); }},
        {MenuItem::FileOpenRecent, [this] { showTab(Tab::Recent); }},
        {MenuItem::FileOpenExisting, [this] { showTab(Tab::Existing); }},
        {MenuItem::FileOpenDetails, [this] { showTab(Tab::Details); }},
        {MenuItem::FileHistoryClear, [this] { deleteHistory(); }},
    };
    SetMenuBar(MenuBarLogin());
    // Each handler gets its own copy of the command, since `commands` ends with this method while
    // the handlers are called later.
    for (const auto& [name, command] : commands)
        AddMenuHandler(name, [command = command] {
            command();
            return true;
        });
}

// The bar also holds kinds of database that this version does not offer.
void WindowLoginClass::onMenuBarSelected()
{
    for (const auto& kind : MenuBar()->find(MenuItem::FileChooseDatabaseType)->items())
        kind->SetVisible(kind->isSeparator() || hasMenuHandler(kind->Name()));
}

void WindowLoginClass::chooseKindFromMenu(isType kind)
{
    imExpandLoginWindow();
    imCONN->selectKind(kind);
    imSetPagePanelFromActiveTab();
}

// A deletion that fails shows again the connections that the file still holds, and the last of them in the forms
// unless the user has changed those while the file was written.
void WindowLoginClass::deleteHistory()
{
    // Shared with the callback, which may outlive this call. The callback holds no pointer to the
    // window but looks it up again, as the window may be closed by then.
    const auto emptied = std::make_shared<QStringList>();
    const bool asked = imDB::SUPRT->DeleteConnectionHistory([emptied] {
        if (const Ref<WindowLoginClass> login = Main::WindowLogin; login && !login->isClosed()) {
            if (login->formState() == *emptied) {
                login->imClearLoginFields();
                login->fillFromLastConnection();
            }
            login->listRecentAgain();
        }
    });
    if (asked) {
        imClearLoginFields();
        *emptied = formState();
    }
    listRecentAgain();
}

void WindowLoginClass::listRecentAgain()
{
    m_listsRecent = false;
    imSetPagePanelFromActiveTab();
}
