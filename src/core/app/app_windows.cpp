#include "core/app/app_windows.h"

#include "controls/helpers/color_panel.h"
#include "core/app/app.h"
#include "core/app/main_windows.h"
#include "features/attachments/file_import.h"
#include "platform/base/not_built_yet.h"

void AppWindows::createSharedParts()
{
    // PENDING(scripts): imScripting::imAddUDFs(); if that needs calling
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
    // PENDING(main-window): return Main::WindowMain && Main::WindowMain->Visible();
    return hasMain();
}

void AppWindows::showMain()
{
    // PENDING(main-window): Main::WindowMain->Show();
}

bool AppWindows::closeMain()
{
    // PENDING(main-window): if (const auto window = Main::WindowMain; window && !window->tryClose(false)) return false;
    Main::WindowMain = nullptr;
    return true;
}

void AppWindows::stopConnectionTimer()
{
    // PENDING(main-window): Main::WindowMain->TimerConnection.SetRunMode(Timer::RunModes::Off);
}

AppWindows::Mode AppWindows::mode() const
{
    // PENDING(state): the first of imUI::imState's IsEditMode, IsLinkMode, IsInsertMode, IsLayoutMode that holds
    return Mode::Browse;
}

bool AppWindows::hasLogin() const
{
    return bool(Main::WindowLogin);
}

bool AppWindows::loginIsVisible() const
{
    // PENDING(login): return Main::WindowLogin && Main::WindowLogin->IsVisible;
    return hasLogin();
}

void AppWindows::createLogin()
{
    // PENDING(login): replace both lines: make a WindowLoginClass Main::WindowLogin, and close the one it replaces
    notBuiltYet("login");
    App().imQuit();
}

void AppWindows::openLogin()
{
    // PENDING(login): Main::WindowLogin->imOpen();
}

void AppWindows::showLogin()
{
    // PENDING(login): if there is a Main::WindowLogin: Show(); IsVisible = true;
}

void AppWindows::closeLogin()
{
    // PENDING(login): close Main::WindowLogin, without quitting the program
    Main::WindowLogin = nullptr;
}

void AppWindows::createFirstDatabase()
{
    // PENDING(login): imOpen_DBA_Init(""); if it made a DBA: DBA->imDatabaseNew(login, false); select the tab
    // imStrings::imLoginTabBarExisting() and its page; if dbFile.Exists(): imDoDBConnect();
}

void AppWindows::offerDatabase(const QString&)
{
    // PENDING(login): select the tab imStrings::imLoginTabBarExisting() and its page; imOpen_DBA_Init(name);
}

bool AppWindows::linkMayBeDiscarded()
{
    // PENDING(link-window): return !Main::WindowLink || Main::WindowLink->imLinkRequestDiscard();
    return true;
}

void AppWindows::closeLink()
{
    // PENDING(link-window): if (const auto window = Main::WindowLink) window->closeWithoutAsking();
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
