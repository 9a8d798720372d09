// What the rooms do with the main window's toolbar, which the window has from imMainOpen() on: the state of its items
// and of its search field. The main window installs it at start-up (installProgramWindows); a call while the window has
// no toolbar does nothing, and one while there is no main window throws UnsetHookException for "Main::WindowMain",
// where noted.
#pragma once

#include "platform/base/hook.h"
#include "platform/base/ref.h"

class Picture;

class ToolStates {
public:
    virtual ~ToolStates() = default;

    // Brings every item into line with the edit state, the user's level, the data box's list and the panes; nothing
    // without a main window.
    virtual void showEditState() = 0;
    // The view switcher shows whether the data box is in list or detail view; nothing without a main window.
    virtual void showListOrDetail() = 0;
    // After the data box has turned to another module: the search item's label and its menu.
    virtual void showActiveModule() = 0;
    // Puts the focus into the search field; false where it is disabled or not in sight. Throws without a toolbar.
    virtual bool focusSearchField() = 0;
    // Whether the user may rearrange the bar: not while the link window is over the main window. Throws without a
    // toolbar.
    virtual void allowCustomizing(bool allowed) = 0;

    // The look of the drawn bar behind the toolbar, always hidden: the pattern that it paints, nil for none, put in
    // place; its height; painting it again. Each throws without a main window.
    virtual Ref<Picture> pattern() const = 0;
    virtual void setPattern(const Ref<Picture>& pattern) = 0;
    virtual void setBarHeight(int height) = 0;
    virtual void refreshBar() = 0;

    static constexpr HookedObject<"ToolStates::current", ToolStates> current{};
};
