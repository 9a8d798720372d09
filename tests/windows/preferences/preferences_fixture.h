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

// The window of the preferences command, opened on that page as the menus open it.
inline Ref<WindowSettings> openPreferences(int page)
{
    imMenuToolbarActions::imEditOptions(page);
    Driver::settle();
    return existingWindow<WindowSettings>();
}

inline Ref<WindowSettings> shownPreferences()
{
    return existingWindow<WindowSettings>();
}

// A click in the middle of the tab with that caption.
inline void clickPreferencesTab(const QString& caption)
{
    const auto bar = shownPreferences()->imTabBar1;
    Driver::click(bar, bar->tabBounds(bar->imGetTabIndex(caption)).center());
}

class PreferencesTest : public ProgramTest {
protected:
    static Ref<WindowSettings> openOn(int page) { return openPreferences(page); }
    static Ref<WindowSettings> shown() { return shownPreferences(); }
    static void clickTab(const QString& caption) { clickPreferencesTab(caption); }

    static std::vector<std::string> tabs()
    {
        std::vector<std::string> captions;
        for (const QString& caption : shown()->imTabBar1->imTabs)
            captions.push_back(caption.toStdString());
        return captions;
    }
};
