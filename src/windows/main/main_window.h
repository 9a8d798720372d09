// The main window of a session, held in Main::WindowMain: five boxes between four splitters, over a status bar.
//
//     imTreeViewBox1 | imDataBox1 | imTreeViewBox2
//     ---------------|----------------------------
//     imLinkBox1     | imLinkedDataBox1
//
// This class owns the controls and the window's life. What the user's actions in a box mean is in handlers/, the menu
// commands are in commands/ and menus/. Nearly everything includes this header, so it only forward-declares.
#pragma once

#include "controls/screens/screen_window.h"
#include "core/app/main_windows.h"
#include "platform/base/timer.h"

class DesktopCanvas;
class DesktopListBox;
class DesktopTextArea;
class MainToolbar;
class imDataBox;
class imDrawnToolbar;
class imLineDrawer;
class imLinkBox;
class imLinkedDataBox;
class imMenuToolbarActions;
class imScript;
class imStatusBar;
class imTreeBox;
class imWindowSplitter;

namespace imUI {
class imMainListSort;
}

class WindowMainClass : public ScreenWindow {
public:
    // Hidden, with all controls. The login calls imMainOpen() once Main::WindowMain holds the window.
    WindowMainClass();
    ~WindowMainClass() override;

    // Sets the window up for the session, and shows it.
    void imMainOpen();

    // Asks the user about a record or link that is being edited, or a changed layout in layout mode, and cancels
    // that if they agree (a layout may be saved instead). True if nothing is being edited afterwards. Closing the
    // window does it; so must whatever else ends the session.
    bool requestDiscard();

    // Darkens the window while the link window is shown.
    void imWindowMainDimmer(bool on);
    // Layout mode takes some menus away: more for the main window's screens than for the link window's.
    void imShowMenusWhileLayouting(bool show);
    void imShowLinkMenusWhileLayouting(bool show);
    // Enables the menu items of the edit cycle, and disables those that need the user to be browsing.
    void imApplyMainDataMenuState();

    // Marks the sorted column, -1 for none. The header press that this raises sorts nothing.
    void imSetListSortHeading(const Ref<DesktopListBox>& list, int column);
    bool isSettingSortHeading() const { return mListSortHeadingChange; }
    Ref<imUI::imMainListSort> imGetMainListSort();

    Ref<imDataBox> imDataBox1;
    // All folders of the module, and those of the selected records.
    Ref<imTreeBox> imTreeViewBox1;
    Ref<imTreeBox> imTreeViewBox2;
    Ref<imLinkBox> imLinkBox1;
    Ref<imLinkedDataBox> imLinkedDataBox1;
    Ref<imStatusBar> imStatusBar1;
    // Always hidden.
    Ref<imDrawnToolbar> imDrawnToolbar1;

    // A docked splitter has closed a box.
    Ref<imWindowSplitter> SplitHorizontLeft;
    Ref<imWindowSplitter> SplitVerticalLeft;
    Ref<imWindowSplitter> SplitHorizontRight;
    Ref<imWindowSplitter> SplitVerticalTopRight;

    // Out of sight. It holds the focus when no field is to, and gives the keys to the data box.
    Ref<DesktopCanvas> cvCatchKey;
    // Hidden, for measuring how many lines a text takes.
    Ref<DesktopTextArea> TextAreaForNumlines;
    Ref<imLineDrawer> imLine;

    Ref<imMenuToolbarActions> imAction;
    // These two are nil until imMainOpen().
    Ref<MainToolbar> OSXMainToolbar;
    Ref<imScript> imStartupScript;

    // Watches the server of a database that has one.
    Timer TimerConnection{5000};
    bool imAutomaticUpdateCheckIsDone = false;

    Ref<imPagePanel> screenRoot() const override;
    void startEditing() override;
    void startEditingForImport() override;
    void focusNextField(int tabPosition) const override;
    void screensWillBeBuilt() override;
    void fieldWasPlaced(const Ref<imUI::imField>& field) override;
    void screensWereBuilt() override;
    void imStoreLastEditFocusFieldName(const QString& name) override;
    Qt::Orientations screenScrollBars() const override;
    QPoint screenScrollOffset() const override;
    void scrollScreen(int deltaX, int deltaY) override;
    bool refusesLinkDrag(DragItem& drag, int action) override;
    void linkDragMoved(DragItem& drag) override;
    void linkDragLeft(DragItem& drag, int action) override;
    bool dropLink(DragItem& drag, int action) override;
    void dropToolboxEntry(DragItem& drag, int action, int page, const QString& containerName) override;
    void layoutContainerPressed(FieldControl& container) override;

    bool onCancelClosing(bool appQuitting) override;
    void onClosing() override;

private:
    Ref<DesktopCanvas> imCanvasDimm;
    Ref<imUI::imMainListSort> mMainListSort;
    bool mListSortHeadingChange = false;
};
