/*
 * Carries out requests about the application's windows by acting on the shared references
 * Main::WindowMain, Main::WindowLogin and Main::WindowLink and on the state kept in imUI. Clearing
 * such a reference is what makes a window count as gone, since the has and visible queries test
 * it. Some methods pass over a missing window, while others need it to exist when they are called.
 */
#include "core/app/app_windows.h"

#include "controls/fields/file_import.h"
#include "controls/helpers/color_panel.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/app/main_windows.h"
#include "platform/base/not_built_yet.h"
#include "windows/link/link_window.h"
#include "windows/login/login_window.h"
#include "windows/main/main_window.h"

void AppWindows::createSharedParts()
{
    App().colPanel = makeRef<imColorPanel>();
}

void AppWindows::closeSharedParts()
{
    App().colPanel = nullptr;
    Main::WindowLink = nullptr;
    Main::WindowMain = nullptr;
    Main::WindowLogin = nullptr;
}

bool AppWindows::hasMain() const
{
    return bool(Main::WindowMain);
}

bool AppWindows::mainIsVisible() const
{
    return Main::WindowMain && Main::WindowMain->Visible();
}

void AppWindows::showMain()
{
    // Needs a main window: the reference is used without a test, as it is in stopConnectionTimer.
    Main::WindowMain->Show();
}

bool AppWindows::closeMain()
{
    // The local reference keeps the window alive while it closes, even if closing clears the
    // shared one. A refusal leaves the shared reference in place and returns false; having no
    // window counts as closed.
    if (const auto window = Main::WindowMain; window && !window->tryClose(false))
        return false;
    Main::WindowMain = nullptr;
    return true;
}

void AppWindows::stopConnectionTimer()
{
    Main::WindowMain->TimerConnection.SetRunMode(Timer::RunModes::Off);
}

AppWindows::Mode AppWindows::mode() const
{
    // The order decides: browsing is asked first, and Layout is what remains when no other mode
    // applies.
    if (imUI::isBrowsing())
        return Mode::Browse;
    if (imUI::imState->IsEditMode())
        return Mode::Edit;
    if (imUI::imState->IsLinkMode())
        return Mode::Link;
    return imUI::imState->IsInsertMode() ? Mode::Insert : Mode::Layout;
}

bool AppWindows::hasLogin() const
{
    return bool(Main::WindowLogin);
}

bool AppWindows::loginIsVisible() const
{
    return Main::WindowLogin && Main::WindowLogin->Visible();
}

void AppWindows::createLogin()
{
    WindowLoginClass::create();
}

void AppWindows::openLogin()
{
    Main::WindowLogin->imOpen();
}

void AppWindows::showLogin()
{
    if (Main::WindowLogin)
        Main::WindowLogin->Show();
}

void AppWindows::closeLogin()
{
    if (const auto window = Main::WindowLogin)
        window->Close();
}

void AppWindows::createFirstDatabase()
{
    if (const auto window = Main::WindowLogin)
        window->createFirstDatabase();
}

void AppWindows::offerDatabase(const QString& name)
{
    if (Main::WindowLogin)
        Main::WindowLogin->showExistingDatabases(name);
}

bool AppWindows::editsMayBeDiscarded()
{
    // Evaluated left to right, so the window is asked to give up its edits only if it exists and
    // is still open.
    return !Main::WindowMain || Main::WindowMain->isClosed() || Main::WindowMain->requestDiscard();
}

void AppWindows::closeLink()
{
    if (const auto window = Main::WindowLink)
        window->closeWithoutAsking();
    Main::WindowLink = nullptr;
}

bool AppWindows::attachFile(const FolderItem& file)
{
    return imUI::imImportFile(file);
}

void AppWindows::editNewScript(const QString&)
{
    notBuiltYet("script manager");
}
