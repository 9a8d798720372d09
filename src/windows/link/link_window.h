// The link window of a session, held in Main::WindowLink. List A has records of the data box's module, list B those of
// the module chosen in the tab bar, and beside them is the designed screen of the link between the two selected ones:
// for an address and an event, the registration. It is made hidden at the login, and only ever shown and hidden again.
#pragma once

#include "core/app/main_windows.h"
#include "core/modules.h"
#include "platform/base/hook.h"
#include "platform/base/timer.h"
#include "windows/link/link_selection.h"
#include "windows/shell/link_window_face.h"

#include <optional>

class DesktopButton;
class DesktopLabel;
class LinkBackdrop;
class LinkViewport;
class imLinkList;
class imSplitter;
class imTabBar;
enum class MenuItem;

class WindowLinkClass : public LinkWindowFace {
public:
    WindowLinkClass();
    ~WindowLinkClass() override;

    // Links the data box's records to those of `module`, which come from the linked-data box or else from the link
    // box. Fills both lists, and sets the main window's imWindowLinkIsVisible. Does nothing if the user would rather go
    // on with an edit.
    void Show(imModul module, bool fromLinkedDataBox) override;
    // Hides and empties the window and gives the main window back to the user, unless they would rather go on editing.
    void imLinkHide();

    // The main window, as the window that this one lies over while it is shown: its size and bounds, which this one
    // takes, its imWindowLinkIsVisible, and the parent of this one as shown; nil while there is none. Darkening it
    // while this one is shown, and lighting it again; nothing without a main window. Start-up sets both.
    static constexpr HookedCall<"WindowLinkClass::mainWindow", Ref<ScreenWindow>()> mainWindow{};
    static constexpr HookedCall<"WindowLinkClass::dimMainWindow", void(bool dimmed)> dimMainWindow{};

    // To be asked by whatever would leave the link that is being edited. True if none is, or the user has given it up.
    bool imLinkRequestDiscard();

    // Starts to edit the link of the selected pair, or saves it if it is being edited.
    void imLinkDoEdit();
    void imLinkClearFields() override;
    void imLinkSetButtons() override;
    void imLinkSearchCancel() override;
    bool imLinkListsHaveSelectedRecords() const;

    // The kind of link whose screen is shown, and its table ("link_adr_evt").
    const LinkKind& imLinkGetActiveModul() const;
    QString imLinkGetActiveModulName() const override;

    Ref<imListbox> shownList(LinkListSide side) const override;
    imModul shownModule(LinkListSide side) const override;
    Ref<imListbox> listOfModule(LinkListSide side, imModul module) const override;

    // Layout mode.
    void imLinkRefreshLayoutIndicator() override;
    void imLayoutLoadGuides() override;
    QString layoutGuidePositions(Qt::Orientation orientation) const override;
    void removeLayoutGuides() override;
    void imLinkHandleScrollBars() override;
    QRect visibleScreenArea() const override;
    void arrangeForLayouting(bool on, const QRect& mainWindow) override;

    // The modules of lists A and B.
    imModul imLinkFrom = imModul::address;
    imModul imLinkTo = imModul::event;
    // The link that is shown; 0 if the pair has none.
    qint64 CurrentRegistrationID = 0;

    Ref<imTabBar> imLinkTabBar;
    Ref<DesktopLabel> imLabelLinkTitle;
    // The pages of imPagePanelLink are seen through the viewport that scrolls them, and the backdrop behind them has
    // the rulers and guides.
    Ref<LinkViewport> imLinkViewport;
    Ref<LinkBackdrop> CanvasBorder;
    Ref<imSplitter> imSplitterLinkVertical;
    Ref<imSplitter> imSplitterLinkHorizontal;
    Ref<imLinkList> imLinkListA;
    Ref<imLinkList> imLinkListB;

    Ref<imPagePanel> screenRoot() const override { return imPagePanelLink; }
    void startEditing() override;
    void startEditingForImport() override;
    void fieldsBecameChanged() override { imLinkSetButtons(); }
    void focusNextField(int tabPosition) const override;
    Qt::Orientations screenScrollBars() const override;
    QPoint screenScrollOffset() const override;
    void scrollScreen(int deltaX, int deltaY) override;
    void dropToolboxEntry(DragItem& drag, int action, int page, const QString& containerName) override;
    void layoutContainerPressed(FieldControl& container) override;

    // The main window, which it covers and gives the keyboard back to.
    Ref<DesktopWindow> keyboardHeir() const override { return mainWindow(); }
    bool onCancelClosing(bool appQuitting) override;
    void onClosing() override;
    void onResized() override;
    bool onMouseDown(int x, int y) override;
    void onMouseDrag(int x, int y) override;
    void onMouseUp(int x, int y) override;
    bool onKeyDown(const QString& key) override;
    void onKeyUp(const QString& key) override;
    void onMenuBarSelected() override;
    bool onConstructContextualMenu(DesktopMenuItem& base, int x, int y) override;

private:
    // The window itself.
    void addDetailArea();
    void addToolbox();
    void addTabBar();
    void tabClicked(int index);
    void imLinkShowPanel();
    void imLinkList_GUID_Set();
    QString imLinkShowTitle() const;
    void restoreSize();
    void coverMainWindow();
    void storeSize() const;
    void keepSplittersInside();
    // A window too low for both lists gives them and the screens some of the room above the buttons.
    void arrangeForHeight();
    void releaseMainWindow();
    void closePressed();

    // The lists.
    void addLists();
    void addPropertyList();
    void connectList(imLinkList& list);
    void connectListbox(imLinkList& list, imListbox& listbox);
    void fillLists();
    void imLinkListB_Switch();
    std::optional<RecordPair> selectedPair() const;
    void selectionChanged(imLinkList& list, imListbox& listbox);
    void showSelectedPair();
    void tickLinkedRows();
    void imLinkSearchOpen();
    void plusPressed(imLinkList& list);
    // Clear List, and in list A Show Registrations: those of its action button and of its own menu.
    void addListActions(imLinkList& list, DesktopMenuItem& menu);
    void showListActions(imLinkList& list, QPoint at);
    void clearList(imLinkList& list);
    void showRegistrations();
    void openInMainWindow(const imListbox& listbox);

    // The edit cycle.
    void imLinkFillDetail(const RecordPair& pair);
    void beginEdit();
    void saveEdit();
    bool imLinkSaveNewOrExistingRegistration(const RecordPair& pair);
    void endEdit();
    void showMode();
    void imLinkDiscardRegistration();
    bool imLinkBeforeSelectionChange(imListbox& listbox);
    void imLinkRestoreSelection();
    void deletePressed();
    void tickSelectedRow(bool linked);
    bool isBusy() const { return mLinkDiscardBusy || mLinkRestoringSelection; }

    // Buttons and menus.
    void addButtons();
    void setButtonsForLayouting();
    void placeButtons();
    void shareTheButtonRow(int right, int gapBeforeClose, int closeWidth);
    void addMenuHandlers();
    void enableLayoutItems(const DesktopMenuItem& bar) const;
    // The button under the detail area that an item of the Edit menu stands for, while it does what the item says;
    // nil otherwise, as in layout mode, where the buttons act on the layout.
    Ref<DesktopButton> buttonOfItem(MenuItem item) const;

    Ref<DesktopButton> imLinkPushButtonCancel;
    Ref<DesktopButton> imLinkPushbuttonDelete;
    Ref<DesktopButton> imLinkPushButtonEditSave;
    Ref<DesktopButton> imLinkPushButtonClose;
    // imSettingsListbox1, as the list box that the window places.
    Ref<DesktopListBox> m_propertyList;

    // By tab.
    QList<imModul> m_tabModules;
    // The pair whose link, or lack of one, the fields show.
    std::optional<RecordPair> m_shownPair;
    // As they were when the edit began.
    SavedSelection m_selectionA;
    SavedSelection m_selectionB;
    // The question is open.
    bool mLinkDiscardBusy = false;
    // The window itself is selecting rows.
    bool mLinkRestoringSelection = false;
    bool m_closingSearch = false;
    // The width that shows the designed screens whole, which the lists give them where the window is wide enough.
    int m_screensWidth = 0;
    // In layout mode, the width of the window for which the property list was last given its width.
    int m_layoutWidth = 0;
    // The storing of a size that the shown window has been given, once the resize has ended.
    PendingCall m_sizeToStore;
    int m_gapGiven = 0;
    int m_marginGiven = 0;
    bool m_escapeIsDown = false;
};
