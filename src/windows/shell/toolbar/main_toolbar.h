// The toolbar of the main window. Its items stay valid when the user takes them out of the bar; they are found by
// item(identifier): "open", "options", "print", "log", "scripts", "display", "view", "viewswitcher", "editor",
// "layout" (administrators only), "link", "linkbox", "addinfo", "addfinance" and "searchfield".
//
//     OSXMainToolbar = makeRef<MainToolbar>();
//     OSXMainToolbar->attachTo(window);
#pragma once

#include "core/modules.h"
#include "platform/base/hook.h"
#include "platform/ui/toolbar/toolbar.h"

#include <QPoint>
#include <QSize>

#include <functional>

class SegmentedControl;
class ToolbarSearchField;

class MainToolbar : public Toolbar {
public:
    // For the user who is logged in. Main::WindowMain must hold the window by now.
    MainToolbar();

    // False if the field is disabled or not in sight.
    bool FocusSearchField();
    void clearSearchText();
    // After the data box has turned to another module: the search item's label ("Find address") and its menu. The
    // label that the item is made with begins with another word ("Search address").
    void showActiveModule();
    // After a splitter has been docked or undocked. A selected segment of BtDisplay stands for a pane that shows.
    void showOpenPanes();
    // Brings every item into line with the edit state, the user's level, whether the data box's list `hasRows`, and
    // the panes.
    void showEditState(bool hasRows);
    // The view switcher shows the data box's list view, or its detail view.
    void showListOrDetail(bool isListView);

    Ref<SegmentedControl> BtDisplay;
    Ref<SegmentedControl> BtViewSwitcher;
    Ref<SegmentedControl> BtEditor;
    Ref<ToolbarSearchField> SearchField;

    // What the toolbar asks of the rooms above it, which say how at start-up (installProgramWindows). A call of one
    // that is not set throws, naming it.
    struct Hooks {
        // The main window's menus that the print and script buttons open below themselves, at a point on the screen,
        // for the data box's module.
        Hook<"MainToolbar::popUpPrint", void(QPoint where, imModul module)> popUpPrint;
        Hook<"MainToolbar::popUpScripts", void(QPoint where, imModul module)> popUpScripts;
        // The panes around the data box, by their segments of BtDisplay: whether one is open in its place, which one
        // whose splitter is docked, at either side, is not; closes an open one, or opens it.
        Hook<"MainToolbar::isPaneOpen", bool(int pane)> isPaneOpen;
        Hook<"MainToolbar::togglePane", void(int pane)> togglePane;
        // Fills the module's list with the records that match the pattern of a quick search.
        Hook<"MainToolbar::listSearchResult", void(imModul module, const QString& pattern)> listSearchResult;
    };
    static void setHooks(Hooks hooks);
    static const Hooks& hooks();

    enum EditorSegment { kInsert, kDelete, kModifyOrCancel, kSave, kClear };
    // The pencil of the Modify segment is drawn a little larger than the other segments' images.
    static constexpr QSize kEditImageSize{18, 18};

private:
    void addOptions();
    void addViewControls();
    void addEditor();
    void addLinkButtons();
    void addSearchField();
    void labelSearchField(const QString& word);
};

// Both do nothing while there is no toolbar (ToolStates).
namespace imUI {

// Brings every item into line with the edit state, the user's level, the active list and the panes.
void imSetOSXToolbar();
// Makes the view switcher show whether the data box is in list or detail view.
void imSetDetailAndListButton();

// While a list's fill empties the list, adds its rows and selects the first of them, each step asks the toolbar to show
// the state that it leaves, which the next step changes back: the items would be disabled and enabled again, and
// painted anew, within one call. While this lives the toolbar is brought into line once, as it ends.
class ToolbarShownOnce {
public:
    ToolbarShownOnce();
    ~ToolbarShownOnce();
    ToolbarShownOnce(const ToolbarShownOnce&) = delete;
    ToolbarShownOnce& operator=(const ToolbarShownOnce&) = delete;
};

} // namespace imUI
