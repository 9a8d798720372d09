// The main window of a session, held in Main::WindowMain: five boxes between four splitters, over a status bar.
//
//     imTreeViewBox1 | imDataBox1 | imTreeViewBox2
//     ---------------|----------------------------
//     imLinkBox1     | imLinkedDataBox1
//
// This class owns the controls and the window's life. What the user's actions in a box mean is in handlers/, the menu
// commands are in commands/ and menus/. The other windows reach it through its face, windows/shell/main_window_face.h,
// which offers its boxes and what they may ask by calls; only the start-up and this room include this header.
#pragma once

#include "core/app/main_windows.h"
#include "platform/base/timer.h"
#include "windows/shell/main_window_face.h"

#include <memory>
#include <vector>

class DesktopCanvas;
class DesktopTextArea;
class MainToolbar;
class imStatusBar;
class imDataBox;
class imDrawnToolbar;
class imLinkedDataBox;
class imLineDrawer;
class imMenuToolbarActions;
class imScript;
class DesktopControl;
class DesktopPagePanel;
class imLinkBox;
class imSplitterCanvas;
class imTreeBox;
class imWindowSplitter;
template <class Control>
class ControlSet;
namespace imUI {
class imMainListSort;
}

class WindowMainClass : public MainWindowFace {
public:
    // Hidden, with all controls. The login calls imMainOpen() once Main::WindowMain holds the window.
    WindowMainClass();
    ~WindowMainClass() override;

    // Sets the window up for the session, and shows it.
    void imMainOpen() override;

    Ref<imDataBox> dataBox() const { return imDataBox1; }
    Ref<imLinkedDataBox> linkedDataBox() const { return imLinkedDataBox1; }
    // The first holds all folders of the module, the second those of the selected records.
    Ref<imTreeBox> folderTree(int n) const { return n == 2 ? imTreeViewBox2 : imTreeViewBox1; }
    Ref<imLinkBox> linkBox() const { return imLinkBox1; }
    Ref<imWindowSplitter> splitter(MainSplitter which) const;
    void positionControls() override;
    void lockDataBox(imUI::imRepositionedControl moved) override;
    bool isPaneOpen(imUI::Pane pane) const override;
    bool isPaneDocked(imUI::Pane pane) const;
    void placeDividers(const DividerPlaces& stored) override;
    QRect dividerBounds(MainSplitter which) const override;
    QRect boxBounds(MainBox which) const override;
    void enableBoxesBesideData(bool enabled) override;
    void refreshDividers() const override;
    // Layout mode: the toolbox on the left, the property list on the right, the data box between them.
    void arrangeForLayoutMode();
    void restFocus() override;
    QString runStartupScript() override;
    QString statusText() const override;

    // Asks the user about a record or link that is being edited, or a changed layout in layout mode, and cancels
    // that if they agree (a layout may be saved instead). True if nothing is being edited afterwards. Closing the
    // window does it; so must whatever else ends the session.
    bool requestDiscard() override;

    // Darkens the window while the link window is shown (WindowLinkClass::dimMainWindow).
    void imWindowMainDimmer(bool on);
    // Layout mode takes some menus away: more for the main window's screens than for the link window's.
    void imShowMenusWhileLayouting(bool show);
    void imShowLinkMenusWhileLayouting(bool show);
    void imApplyMainDataMenuState() override;

    Ref<imUI::imMainListSort> imGetMainListSort();

    // Shows in the second folder tree the folders of the module's selected records, where it follows the selection;
    // `folderID` is the folder whose records the list shows, empty for none.
    void syncLinkedFolders(imModul module, const QString& folderID);

    Ref<imPagePanel> screenRoot() const override;
    void startEditing() override;
    void startEditingForImport() override;
    void focusNextField(int tabPosition) const override;
    void focusWhereEditingBegins() override;
    void screensWillBeBuilt() override;
    void fieldWasPlaced(const Ref<imUI::imField>& field) override;
    void screensWereBuilt() override;
    void imStoreLastEditFocusFieldName(const QString& name) override;
    // Focuses the first field in tab order of the active module's detail screen that is on the page shown and takes
    // the focus, inside `within` if given; false where none does.
    bool focusFirstShownField(const DesktopControl* within = nullptr);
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

    // Strips in the splitters' colour that the window makes as it opens for a session, from a hidden template.
    std::unique_ptr<ControlSet<imSplitterCanvas>> imSplitterCanvas1;
    Ref<imSplitterCanvas> imSplitterCanvasHLeft;
    Ref<imSplitterCanvas> imSplitterCanvasHRight;
    Ref<imSplitterCanvas> imSplitterCanvasVLeft;
    Ref<imSplitterCanvas> imSplitterCanvasVRight;

private:
    Ref<DesktopCanvas> imCanvasDimm;
    Ref<imUI::imMainListSort> mMainListSort;
    // The pages of the detail screens' tab panels and panel boxes, whose turning the focus follows.
    std::vector<WeakRef<DesktopPagePanel>> mFollowedPagePanels;
    bool mBuildingScreens = false;

    void followPageTurns(const Ref<DesktopPagePanel>& pages);
    void pageTurned(const DesktopPagePanel& pages);
};

// Tells the edit state, below, what it asks of the main window; once, at start-up.
void installMainWindowFacts();
// The window, for a call of the interfaces below that needs one: without it the call fails as an unset hook does,
// naming Main::WindowMain as the part that is missing.
WindowMainClass& requireMainWindow();
// Installs what the rooms below do with the window's panes (windows/shell/folder_panes.h and its kin); once, at
// start-up.
void installMainWindowPanes();
// Installs what the rooms below do with the records of the data box and the linked-data box
// (windows/shell/active_records.h, linked_records.h); once, at start-up.
void installMainWindowRecords();
