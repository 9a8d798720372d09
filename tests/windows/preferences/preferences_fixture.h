// The whole program on its local database, with short ways to the preferences window.
#pragma once

#include "controls/containers/tab_bar.h"
#include "controls/fields/button_fields.h"
#include "controls/fields/container_fields.h"
#include "core/app/main_windows.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "platform/ui/input/mouse.h"
#include "support/program_fixture.h"
#include "windows/main/main_window.h"
#include "windows/preferences/preferences_window.h"
#include "windows/shell/commands/actions.h"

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

// On a screen narrower than the window, the shown page's controls and the buttons lie on the screen, with no part cut
// off at the right, and none of the page's own controls covers another.
inline void expectTheShownPageWhole(const WindowSettings& window,
                                    const QRect& screen = DesktopDisplay::DisplayAt(0).Available)
{
    std::vector<Ref<DesktopControl>> shown;
    for (DesktopControl* control : window.PagePanel1->children())
        if (control->isShown())
            shown.push_back(refTo(control));
    ASSERT_FALSE(shown.empty());
    for (const Ref<DesktopControl>& control :
         {Ref<DesktopControl>(window.imPushButtonSave), Ref<DesktopControl>(window.imPushButtonCancel)})
        shown.push_back(control);
    for (auto one = shown.begin(); one != shown.end(); ++one) {
        const std::string name = (*one)->Name().toStdString();
        EXPECT_LE((*one)->Left() + (*one)->Width(), window.Width()) << name;
        EXPECT_LE((*one)->originOnScreen().x() + (*one)->Width(), screen.right() + 1) << name << " on the screen";
        for (auto other = std::next(one); other != shown.end(); ++other)
            EXPECT_FALSE((*one)->Bounds().intersects((*other)->Bounds()))
                << name << " and " << (*other)->Name().toStdString();
    }
}

// Whether the screen is narrower than the preferences' design, as a small one at double size.
inline bool screenIsNarrow()
{
    return DesktopDisplay::DisplayAt(0).Available.width() < 878;
}

// A save writes the personal settings on the settings' own thread, and the window goes on once they are stored: each
// key and click waits for the writes that it asked for, as a user sees the window close before going on.
template <class Base>
class AwaitingSettingsWrites : public Base {
protected:
    static void click(const Target& target, Qt::KeyboardModifiers modifiers = {})
    {
        Driver::click(target, modifiers);
        awaitSettingsWrites();
    }
    static void click(const Target& target, QPoint point, Qt::KeyboardModifiers modifiers = {})
    {
        Driver::click(target, point, modifiers);
        awaitSettingsWrites();
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        Driver::press(key, modifiers);
        awaitSettingsWrites();
    }

    static void awaitSettingsWrites()
    {
        ASSERT_TRUE(Driver::waitUntil([] { return !imDB::SUPRT || !imDB::SUPRT->WritesWaiting(); }, 20'000));
        Driver::settle();
    }
};

class PreferencesTest : public AwaitingSettingsWrites<ProgramTest> {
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
