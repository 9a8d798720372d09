// The whole program on its local database, with short ways to the preferences window.
#pragma once

#include "controls/containers/tab_bar.h"
#include "core/app/main_windows.h"
#include "core/db/session/session.h"
#include "support/program_fixture.h"
#include "windows/main/commands/actions.h"
#include "windows/main/main_window.h"
#include "windows/preferences/preferences_window.h"

#include <gmock/gmock.h>

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class PreferencesTest : public ProgramTest {
protected:
    // The window of the preferences command, opened on that page as the menus open it.
    static Ref<WindowSettings> openOn(int page)
    {
        imMenuToolbarActions::imEditOptions(page);
        settle();
        return existingWindow<WindowSettings>();
    }
    static Ref<WindowSettings> shown() { return existingWindow<WindowSettings>(); }

    static std::vector<std::string> tabs()
    {
        std::vector<std::string> captions;
        for (const QString& caption : shown()->imTabBar1->imTabs)
            captions.push_back(caption.toStdString());
        return captions;
    }

    // A click in the middle of the tab with that caption.
    static void clickTab(const QString& caption)
    {
        const auto bar = shown()->imTabBar1;
        click(bar, bar->tabBounds(bar->imGetTabIndex(caption)).center());
    }
};
