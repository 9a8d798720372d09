// The link window's frame: its controls, showing and hiding, the tab bar, and the input that no control takes.
#include "windows/link/link_window.h"

#include "controls/containers/splitter.h"
#include "controls/containers/tab_bar.h"
#include "controls/dialogs/progress_windows.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/lists/list_field.h"
#include "controls/helpers/field_labels.h"
#include "controls/screens/field.h"
#include "controls/state/edit_state.h"
#include "controls/state/field_look.h"
#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/module_texts.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "platform/base/text.h"
#include "platform/ui/ui.h"
#include "windows/link/address_pop_over.h"
#include "windows/link/link_backdrop.h"
#include "windows/link/link_list.h"
#include "windows/link/link_list_guids.h"
#include "windows/link/link_viewport.h"
#include "windows/links/link.h"
#include "windows/shell/active_records.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/layout_tools.h"
#include "windows/shell/menus/menu_bars.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/shell/toolbar/tool_states.h"

#include <algorithm>
#include <utility>

namespace {

constexpr QRect kDetailArea(20, 60, 500, 430);
// What the window's minimum width keeps free beside the designed screens.
constexpr int kRoomForLists = 210;
// The lists keep a width that shows a name, and the screens, which scroll, give way in a window too narrow for both.
constexpr int kListsShowingAName = 180;
constexpr int kLeastScreensWidth = 100;
// The least heights that the horizontal splitter's limits keep for the lists where the window has room for both: list A
// 90 high under its top at 60, list B 117 high above the 73 points under it.
constexpr int kListALeast = 90;
constexpr int kListBLeast = 117;
// Under the screens and the lists the design keeps 31 points above the buttons, and 18 under them. A window too low for
// both lists' least heights, as on a small screen at double size, gives up to 25 and 10 of them to the screens and the
// lists.
constexpr int kHeightForBothLists = 350;
constexpr int kGapGivesAtMost = 25;
constexpr int kMarginGivesAtMost = 10;
// Stored while the user does not want the size remembered.
constexpr QSize kUnrememberedSize(900, 500);
// A resize has ended once the window has kept its size for this long.
constexpr int kResizeSettlesMs = 400;

void closeProgressWindows()
{
    for (const auto& window : DesktopWindow::all())
        if (window.as<WindowProgress>())
            window->Close();
}

void logQuitState(const QString& event)
{
    im::logEvent("[WindowLinkClass." + event +
                 "] App.imQuitHasBeenCalled = " + text::fromBool(App().imQuitHasBeenCalled));
}

} // namespace

WindowLinkClass::WindowLinkClass()
    : LinkWindowFace(Kind::link, {.size = {1000, 563},
                                  .type = Types::Sheet,
                                  .resizeable = true,
                                  .minimumSize = {100, 100},
                                  .hasMinimizeButton = true,
                                  .name = kLinkWindowName,
                                  .minimumGivesWay = true})
{
    SetBackgroundColor(QColor(0xDADADA));
    addTabBar();
    addDetailArea();
    addLists();
    addPropertyList();
    addButtons();
    imUI::tieLabelsToFields(*this);
    SetMenuBar(MenuBarLink());
    addMenuHandlers();
}

WindowLinkClass::~WindowLinkClass() = default;

void WindowLinkClass::addTabBar()
{
    imLinkTabBar = add<imTabBar>({"imLinkTabBar", {0, 0, Width(), imUI::imTabBarHeight}, Lock::LTR});
    imLinkTabBar->imTabWidth = 100;
    for (const ModuleInfo& info : modules()) {
        if (imUI::isAvailable(info.module)) {
            m_tabModules << info.module;
            imLinkTabBar->imTabs << moduleTexts::plural(info.module);
        }
    }
    imLinkTabBar->Clicked.connect([this](int, int, const QString&, int index) { tabClicked(index); });
}

void WindowLinkClass::addDetailArea()
{
    imLabelLinkTitle = add<DesktopLabel>({"imLabelLinkTitle", {22, 32, 958, 20}, Lock::LTR});
    imLabelLinkTitle->SetFontName(imUI::imFontCaptionMac);
    imLabelLinkTitle->SetFontSize(imUI::imFontSizeMacCaptions);
    imLabelLinkTitle->SetTextColor(imUI::imTextFieldFontColor);

    CanvasBorder = add<LinkBackdrop>({"CanvasBorder", kDetailArea, Lock::LTB});
    imLinkViewport = add<LinkViewport>({"imLinkViewport", kDetailArea, Lock::LTB});
    imPagePanelLink =
        add<imPagePanel>({.name = "imPagePanelLink", .bounds = kDetailArea, .parent = imLinkViewport}, kLinkKindCount);
    imLinkViewport->attach(imPagePanelLink);
    CanvasBorder->addRulers(imLinkViewport, [this] { return imLinkViewport->visibleArea(); });
    imLinkViewport->Arranged.connect([this] { CanvasBorder->placeRulers(); });
    imLinkViewport->setFrame([this] { return CanvasBorder->rulerFrame(); });
    imPagePanelLink->AcceptTextDrop();
    imPagePanelLink->DropObject.connect([this](DragItem& drag, int action) {
        if (!imUI::isLayouting())
            imLink::imDoDropLink(drag);
        else
            dropToolboxEntry(drag, action, imPagePanelLink->SelectedPanelIndex(), {});
    });
    addToolbox();

    imSplitterLinkVertical = add<imSplitter>({"imSplitterLinkVertical", {520, 60, 10, 430}, Lock::LTB});
    imSplitterLinkVertical->MinBeforeArea = kLeastScreensWidth;
    imSplitterLinkVertical->MinAfterArea = kListsShowingAName;
    imSplitterLinkVertical->AddControl(CanvasBorder, true);
    imSplitterLinkVertical->AddControl(imLinkViewport, true);
}

void WindowLinkClass::Show(imModul module, bool fromLinkedDataBox)
{
    const auto main = mainWindow();
    if (!imLinkRequestDiscard() || !main)
        return;
    // Its size follows from its screens.
    buildDeferredScreens();
    dimMainWindow(true);
    ToolStates::current->allowCustomizing(false);
    restoreSize();

    imUseLinkedDataBoxToFillLinkListB = fromLinkedDataBox;
    imLinkFrom = ActiveRecords::current->module();
    imLinkTo = module;
    imLinkClearFields();
    imLinkShowPanel();
    fillLists();

    main->imWindowLinkIsVisible = true;
    tickLinkedRows();
    showSelectedPair();
    onMenuBarSelected();
    DesktopWindow::Show(main);
    if (!imDB::SUPRT->DoSaveWindowLinkSize)
        coverMainWindow();
    imLinkSearchCancel();
    if (imLinkListB->imGetVisibleListbox()->RowCount() > 0)
        imLinkListB->imGetVisibleListbox()->SetFocus();
    imLinkSearchOpen();
}

void WindowLinkClass::restoreSize()
{
    SetMinimumWidth(std::max(MinimumWidth(), imUI::imWindowLinkMinWidth));
    SetMinimumHeight(std::max(MinimumHeight(), imUI::imWindowLinkMinHeight));
    m_screensWidth = std::max(m_screensWidth, MinimumWidth() - kRoomForLists);

    const imSupport& settings = *imDB::SUPRT;
    const auto cut = [](qint64 stored, int maximum) { return int(std::clamp<qint64>(stored, 0, maximum)); };
    const QSize size =
        settings.DoSaveWindowLinkSize
            ? QSize(cut(settings.WindowLinkWidth, MaximumWidth()), cut(settings.WindowLinkHeight, MaximumHeight()))
            : QSize(mainWindow()->Width(), std::max(Height(), mainWindow()->Height()));
    SetBounds({Bounds().topLeft(), size});
    arrangeForHeight();
    keepSplittersInside();
}

// The window lies over the main window, bars included, so that no strip of the main window's menus shows above it.
// Only the shown window knows the height of its own menu bar.
void WindowLinkClass::coverMainWindow()
{
    const QRect main = mainWindow()->outerBounds();
    const int ownBars = Top() - outerBounds().top();
    SetBounds({main.left(), main.top() + ownBars, main.width(), std::max(Height(), main.height() - ownBars)});
}

void WindowLinkClass::onResized()
{
    if (isOpen()) {
        arrangeForHeight();
        keepSplittersInside();
        placeButtons();
    }
    ScreenWindow::onResized();
    // The size that the shown window is given is stored once it has been kept, so that a run that ends without the
    // window being hidden keeps it too.
    m_sizeToStore.cancel();
    if (const auto main = mainWindow(); main && main->imWindowLinkIsVisible)
        m_sizeToStore = callLater(kResizeSettlesMs, this, [this] {
            if (const auto shown = mainWindow(); shown && shown->imWindowLinkIsVisible)
                storeSize();
        });
}

// Not on each resize, which comes for every step of the pointer.
void WindowLinkClass::storeSize() const
{
    imSupport& settings = *imDB::SUPRT;
    const QSize size = settings.DoSaveWindowLinkSize ? Bounds().size() : kUnrememberedSize;
    if (settings.WindowLinkWidth == size.width() && settings.WindowLinkHeight == size.height())
        return;
    settings.WindowLinkWidth = size.width();
    settings.WindowLinkHeight = size.height();
    // As the window closes, often with the program: its commit waits for the disk beside the events.
    settings.SaveBesideEvents();
}

void WindowLinkClass::keepSplittersInside()
{
    const auto& splitter = imSplitterLinkVertical;
    if (m_propertyList && m_propertyList->Visible()) {
        // In layout mode the property list keeps the width that shows its values, and the screens, which scroll, give
        // way down to their least width beside the palette. A window of another width, as the zoomed one, gets the
        // list's width for its own width anew.
        const int properties = imUI::imLayoutPropertiesWidthIn(Width());
        splitter->MinAfterArea = properties + splitter->Width();
        splitter->MinBeforeArea =
            std::min(imUI::imLayoutToolboxWidth - 1 + kLeastScreensWidth, Width() - splitter->MinAfterArea);
        if (std::exchange(m_layoutWidth, Width()) != Width())
            splitter->MoveSplitter(Width() - splitter->MinAfterArea - splitter->Left(), 0);
        splitter->keepWithinLimits();
        return;
    }
    // The lists follow the splitter, with their margins beside them.
    const int besideLists = Width() - splitter->Left() - imLinkListB->Width();
    splitter->MinAfterArea = besideLists + kListsShowingAName;
    const int roomForScreens = Width() - splitter->MinAfterArea;
    splitter->MinBeforeArea = std::max(kLeastScreensWidth, std::min(roomForScreens, m_screensWidth));
    // The lists keep their least heights where the window has room for both, and otherwise share the room between
    // them, list A no more than its least height; the splitter then has but one place.
    const auto& between = imSplitterLinkHorizontal;
    const int listsBottom = imLinkListB->Top() + imLinkListB->Height();
    const int room = listsBottom - imLinkListA->Top() - between->Height();
    const int listA = room >= kListALeast + kListBLeast ? kListALeast : std::clamp(room / 2, 0, kListALeast);
    const int listB = room >= kListALeast + kListBLeast ? kListBLeast : std::max(room - listA, 0);
    between->MinBeforeArea = imLinkListA->Top() + listA;
    between->MinAfterArea = Height() - listsBottom + between->Height() + listB;
    imSplitterLinkHorizontal->keepWithinLimits();
    imSplitterLinkVertical->keepWithinLimits();
}

void WindowLinkClass::arrangeForHeight()
{
    const int given = std::clamp(kHeightForBothLists - Height(), 0, kGapGivesAtMost + kMarginGivesAtMost);
    const int margin = given * kMarginGivesAtMost / (kGapGivesAtMost + kMarginGivesAtMost);
    const int grown = given - std::exchange(m_gapGiven, given);
    const int lowered = margin - std::exchange(m_marginGiven, margin);
    if (grown == 0)
        return;
    for (const Ref<DesktopButton>& button :
         {imLinkPushButtonCancel, imLinkPushbuttonDelete, imLinkPushButtonEditSave, imLinkPushButtonClose})
        button->SetTop(button->Top() + lowered);
    // What keeps its distance to the bottom edge over the buttons: the screens, the splitter beside them, list B, and
    // in layout mode the palette and the property list in their places.
    for (const Ref<DesktopControl>& control :
         {Ref<DesktopControl>(CanvasBorder), Ref<DesktopControl>(imLinkViewport),
          Ref<DesktopControl>(imSplitterLinkVertical), Ref<DesktopControl>(imLinkListB),
          Ref<DesktopControl>(imListboxImControls), Ref<DesktopControl>(m_propertyList)})
        if (control)
            control->SetHeight(control->Height() + grown);
}

void WindowLinkClass::tabClicked(int index)
{
    if (imLinkRequestDiscard()) {
        imLinkSearchCancel();
        imLinkTo = m_tabModules.value(index, imModul::address);
        imLinkShowPanel();
        tickLinkedRows();
        showSelectedPair();
        imLinkSearchOpen();
    }
}

void WindowLinkClass::imLinkShowPanel()
{
    const int page = linkKind(imLinkFrom, imLinkTo).index;
    imLinkRefreshLayoutIndicator();
    imLinkTabBar->imSetTab(int(m_tabModules.indexOf(imLinkTo)));
    if (page != imPagePanelLink->SelectedPanelIndex())
        imLinkViewport->scrollTo({});
    imPagePanelLink->SetSelectedPanelIndex(page);
    imLinkHandleScrollBars();
    imLinkListB_Switch();
    imLinkList_GUID_Set();
    if (imUI::isLayouting())
        imPagePanelLink->MarkTopPanelOverlays();
}

// The lists' scripts are stored under the GUIDs of the link kind shown.
void WindowLinkClass::imLinkList_GUID_Set()
{
    const int page = imPagePanelLink->SelectedPanelIndex();
    if (page < 0 || page >= kLinkKindCount)
        return;
    imLinkListA->GUID = kLinkListGuids[page].listA;
    imLinkListB->GUID = kLinkListGuids[page].listB;
}

// No page shown counts as the first kind, though it names no table (imLinkGetActiveModulName).
const LinkKind& WindowLinkClass::imLinkGetActiveModul() const
{
    const int page = imPagePanelLink->SelectedPanelIndex();
    return linkKinds().at(page > 0 && page < kLinkKindCount ? page : 0);
}

QString WindowLinkClass::imLinkGetActiveModulName() const
{
    const int page = imPagePanelLink->SelectedPanelIndex();
    return page >= 0 && page < kLinkKindCount ? linkKinds().at(page).table : QString();
}

QString WindowLinkClass::imLinkShowTitle() const
{
    const QString title = imStrings::imLink_Registration() + " : " + moduleTexts::singular(imLinkFrom) + " " +
                          imStrings::imLink_with() + " " + moduleTexts::plural(imLinkTo);
    if (!imUI::isLayouting())
        return title;
    return title + " | " + (Changed() ? imStrings::imLinkLayoutModified() : imStrings::imLinkLayoutOriginal());
}

void WindowLinkClass::imLinkRefreshLayoutIndicator()
{
    imLabelLinkTitle->SetText(imLinkShowTitle());
    SetTitle(imLinkShowTitle());
}

void WindowLinkClass::imLinkHandleScrollBars()
{
    imLinkViewport->arrange();
}

QRect WindowLinkClass::visibleScreenArea() const
{
    return imLinkViewport->visibleArea();
}

Qt::Orientations WindowLinkClass::screenScrollBars() const
{
    return imLinkViewport->visibleBars();
}

QPoint WindowLinkClass::screenScrollOffset() const
{
    return imLinkViewport->scrollOffset();
}

void WindowLinkClass::scrollScreen(int deltaX, int deltaY)
{
    imLinkViewport->scrollBy(deltaX, deltaY);
}

void WindowLinkClass::imLayoutLoadGuides()
{
    if (imUI::isLayouting())
        CanvasBorder->loadGuides(imDB::imGlobalPrefs->LayoutGuidesWindowLinkHorizontal,
                                 imDB::imGlobalPrefs->LayoutGuidesWindowLinkVertical);
}

QString WindowLinkClass::layoutGuidePositions(Qt::Orientation orientation) const
{
    return CanvasBorder->guidePositions(orientation);
}

void WindowLinkClass::removeLayoutGuides()
{
    CanvasBorder->removeGuides();
}

void WindowLinkClass::imLinkHide()
{
    if (!imLinkRequestDiscard())
        return;
    // That command comes back here once it has ended layout mode.
    if (imUI::isLayouting())
        return imMenuToolbarActions::imModifyLayoutCancel();
    imLinkSearchCancel();
    CanvasBorder->removeGuides();
    releaseMainWindow();
    Hide();
    // A save or a deletion has updated the toolbar while the main window was out of reach.
    imUI::imSetOSXToolbar();
    imLinkClearFields();
    for (const auto& list : {imLinkListA, imLinkListB})
        list->imGetVisibleListbox()->DeleteAllRows();
    SetChanged(false);
}

void WindowLinkClass::releaseMainWindow()
{
    imCloseCurrentPopOver();
    const auto main = mainWindow();
    if (!main || !std::exchange(main->imWindowLinkIsVisible, false))
        return;
    m_sizeToStore.cancel();
    storeSize();
    dimMainWindow(false);
    ToolStates::current->allowCustomizing(true);
}

void WindowLinkClass::closePressed()
{
    if (!imLinkRequestDiscard())
        return;
    closeProgressWindows();
    imLinkHide();
}

bool WindowLinkClass::onCancelClosing(bool appQuitting)
{
    // The session needs the window's fields to link records at all, so the close box only hides it.
    if (!appQuitting && Visible()) {
        closePressed();
        return true;
    }
    if (!imLinkRequestDiscard())
        return true;
    logQuitState("CancelClosing");
    return ScreenWindow::onCancelClosing(appQuitting);
}

void WindowLinkClass::onClosing()
{
    releaseMainWindow();
    logQuitState("Closing");
    ScreenWindow::onClosing();
}

void WindowLinkClass::addToolbox()
{
    imListboxImControls = add<DesktopListBox>(
        {.name = "imListboxImControls", .bounds = {0, 60, 150, 430}, .locks = Lock::LTB, .visible = false});
    if (const auto tools = LayoutTools::current.get())
        CtrlHandler = tools->attachToolbox(*imListboxImControls);
}

void WindowLinkClass::dropToolboxEntry(DragItem& drag, int action, int page, const QString& containerName)
{
    if (const auto tools = LayoutTools::current.get())
        tools->dropToolboxEntry(drag, action, page, containerName);
}

void WindowLinkClass::layoutContainerPressed(FieldControl& container)
{
    if (const auto tools = LayoutTools::current.get())
        tools->selectContainerItself(container);
}

bool WindowLinkClass::onMouseDown(int x, int y)
{
    if (imUI::isLayouting() && !IsContextualClick()) {
        if (const auto tools = LayoutTools::current.get())
            tools->bandPress(*this, {x, y}, Keyboard::ShiftKey());
        return true;
    }
    if (imUI::isEditingLink())
        imLinkSearchCancel();
    else if (imUI::isBrowsing() && !IsContextualClick() && !Keyboard::ControlKey() &&
             imLinkViewport->visibleArea().contains(x, y))
        startEditing();
    return ScreenWindow::onMouseDown(x, y);
}

void WindowLinkClass::onMouseDrag(int x, int y)
{
    if (const auto tools = LayoutTools::current.get(); tools && imUI::isLayouting())
        tools->bandDrag(*this, {x, y});
    ScreenWindow::onMouseDrag(x, y);
}

void WindowLinkClass::onMouseUp(int x, int y)
{
    if (const auto tools = LayoutTools::current.get(); tools && imUI::isLayouting())
        tools->bandRelease(*this);
    ScreenWindow::onMouseUp(x, y);
}

// The release of an Escape that has closed a search field or a question also arrives here, and must do no more.
bool WindowLinkClass::onKeyDown(const QString& key)
{
    m_escapeIsDown = key == Keys::Escape;
    return ScreenWindow::onKeyDown(key);
}

void WindowLinkClass::onKeyUp(const QString& key)
{
    ScreenWindow::onKeyUp(key);
    if (key != Keys::Escape || !std::exchange(m_escapeIsDown, false) || imUI::isLayouting())
        return;
    if (imUI::isEditingLink())
        imLinkRequestDiscard();
    else
        closePressed();
}
