#include "core/app/app.h"
#include "core/app/app_windows.h"
#include "model/lists/shown_lists.h"
#include "platform/base/hook.h"
#include "windows/layout_editor/layout_surface.h"
#include "windows/links/link_box/link_box_records.h"
#include "windows/shell/active_records.h"
#include "windows/shell/folder_panes.h"
#include "windows/shell/linked_records.h"
#include "windows/shell/text_measure.h"
#include "windows/shell/toolbar/tool_states.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Start-up (installProgramWindows, which every test program of the whole program runs first, as main() does) installs
// each hook by which a lower room calls one above it: none is left to throw at its first call.
TEST(ProgramWindows, LeaveNoHookUnset)
{
    QStringList names;
    QStringList unset;
    for (const hooks::Listed* hook : hooks::all()) {
        names << hook->name();
        if (!hook->isSet())
            unset << hook->name();
    }
    // The hooks that start-up sets are listed from the start, whether it has set them or not.
    for (const char* name : {"KalvoraApp::makeWindows",
                             "Main::face",
                             "Main::makeWindow",
                             "Main::linkFace",
                             "WindowLinkClass::mainWindow",
                             "WindowLinkClass::dimMainWindow",
                             "imLink::countStatement",
                             "LinkRun::make",
                             "imLinkedDataBox::sortKeeper",
                             "imLinkBox::pointLineAtPointer",
                             "MainToolbar::listSearchResult",
                             "imDataBox::screenCleared",
                             "imUI::mailAttachmentTarget",
                             "saveVetoes::scriptRunner",
                             "FieldScripts::current",
                             "ScriptLanguage::current",
                             "LayoutEditing::current",
                             "LayoutTools::current",
                             "imScreenEditor::PropertySheetHost::current",
                             "imUI::mainWindowFacts",
                             "ActiveRecords::current",
                             "LinkedRecords::current",
                             "ShownLists::current",
                             "imUI_ToSQL::forgetInLinkBox"})
        EXPECT_TRUE(names.contains(name)) << name;
    EXPECT_TRUE(unset.isEmpty()) << unset.join(", ").toStdString();
}

// The application object made while start-up has not installed its windows fails as every unset hook does, by the
// hook's name, which the user is told as the part that is missing; the one made before stays.
TEST(ProgramWindows, AnApplicationMadeWithoutItsWindowsNamesTheirHook)
{
    using WindowsMade = Hook<"KalvoraApp::makeWindows", std::unique_ptr<AppWindows>()>;
    const WindowsMade installed = hooks::stored<WindowsMade>();
    ASSERT_TRUE(installed.isSet());
    const KalvoraApp* before = &App();
    setWindowsMaker(nullptr);
    try {
        resetApp();
        ADD_FAILURE() << "An application object was made without its windows";
    } catch (const UnsetHookException& unset) {
        EXPECT_EQ(unset.HookName, "KalvoraApp::makeWindows");
    } catch (const std::exception& general) {
        ADD_FAILURE() << "It failed without the hook's name: " << general.what();
    }
    hooks::stored<WindowsMade>() = installed;
    EXPECT_EQ(&App(), before);
}

// Without a main window, a call of what the rooms ask of its panes fails as an unset hook does, by the name of the part
// that is missing, which the user is told, and not as an exception of no name.
TEST(ProgramWindows, ACallOnThePanesWithoutAMainWindowNamesTheWindow)
{
    ASSERT_FALSE(ActiveRecords::current->isOpen());
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"LayoutSurface", [] { LayoutSurface::current->shownModule(); }},
        {"ActiveRecords", [] { ActiveRecords::current->module(); }},
        {"LinkedRecords", [] { LinkedRecords::current->module(); }},
        {"ShownLists", [] { ShownLists::current->records(imModul::address); }},
        {"LinkBoxRecords", [] { LinkBoxRecords::current->rows(); }},
        {"FolderPanes", [] { FolderPanes::current->shownModule(); }},
        {"ToolStates", [] { ToolStates::current->focusSearchField(); }},
        {"TextMeasure", [] { TextMeasure::current->wrappedLines("a line"); }},
    };
    for (const auto& [name, call] : calls) {
        try {
            call();
            ADD_FAILURE() << name << " answered without a main window";
        } catch (const UnsetHookException& unset) {
            EXPECT_EQ(unset.HookName, "Main::WindowMain") << name;
        } catch (const NilObjectException& general) {
            ADD_FAILURE() << name << " failed without a name: " << general.Message.toStdString();
        }
    }
}

} // namespace
