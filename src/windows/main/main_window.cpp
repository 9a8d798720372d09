// The main window's controls, and the small services that it offers.
#include "windows/main/main_window.h"

#include "controls/chrome/drawn_toolbar.h"
#include "controls/containers/splitter_canvas.h"
#include "controls/containers/status_bar.h"
#include "controls/containers/tab_bar.h"
#include "controls/containers/window_splitter.h"
#include "controls/fields/container_fields.h"
#include "controls/helpers/record_scroller.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/db/session/session.h"
#include "core/modules.h"
#include "core/texts/module_texts.h"
#include "core/texts/texts.h"
#include "model/folders/folder_tree.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/window/control_set.h"
#include "windows/layout_editor/layout_mode.h"
#include "windows/links/link.h"
#include "windows/lists/main_list_sort.h"
#include "windows/main/handlers/handlers.h"
#include "windows/main/handlers/line_drawer.h"
#include "windows/main/menus/main_menus.h"
#include "windows/main/state_window.h"
#include "windows/main/window_layout.h"
#include "windows/records/module_controller.h"
#include "windows/script/script.h"
#include "windows/script/script_menus.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/boxes/tree_box.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/state/view_state.h"

namespace {

// What the edit state asks of the main window, for whichever window Main::WindowMain holds.
class MainWindowFacts : public imUI::imMainWindowFacts {
public:
    bool linkWindowIsVisible() const override { return Main::WindowMain->imWindowLinkIsVisible; }
    // A record shown on the detail screen ahead of its row stands for that row, and so do the records that a list read
    // again in another order is to select again as their rows come.
    bool selectedRecordAvailable() const override
    {
        const imDataBox& box = *Main::WindowMain->imDataBox1;
        if (box.imSelectedRecordAvailable() || box.rowShownAhead())
            return true;
        const auto controller = imDB::moduleControllers[box.imGetActiveModul()];
        return controller && controller->waitsForKeptRecords();
    }
    int activePage() const override { return Main::WindowMain->imDataBox1->imGetActivePanelValue(); }

    void showRecordMode(bool on) override
    {
        for (const auto& box : {Main::WindowMain->imTreeViewBox1, Main::WindowMain->imTreeViewBox2})
            for (const auto& tree : box->trees)
                tree->SetEnabled(!on);
        imUI::imSetOSXToolbar();
        showRecordBrowser(on);
        // What the edit kept from beginning behind the window, the indexes in the order of the user's language, is made
        // once the window has rested after it, saved or cancelled, where no list is filled again.
        if (!on && imUI::isBrowsing())
            for (const ModuleInfo& info : modules())
                if (const auto controller = imDB::moduleControllers[info.module])
                    controller->keepIndexesWhenIdle();
    }

    void showLayoutMode(bool on) override
    {
        if (on)
            imUI::imSetOSXToolbar();
        showRecordBrowser(on);
    }

private:
    static void showRecordBrowser(bool modeIsOn)
    {
        imDataBox& box = *Main::WindowMain->imDataBox1;
        if (modeIsOn)
            box.hideRecordBrowser();
        else
            box.updateRecordBrowser();
    }
};

MainWindowFacts facts;

// The geometry is only a start: the stored arrangement places everything when the window opens.
void addBoxes(WindowMainClass& w)
{
    using Role = imTreeBox::Role;
    w.imDrawnToolbar1 = w.add<imDrawnToolbar>({.name = "imDrawnToolbar1",
                                               .bounds = {0, 0, 1111, 30},
                                               .locks = Lock::LTR,
                                               .visible = false,
                                               .enabled = false});
    w.imTreeViewBox1 = w.add<imTreeBox>({"imTreeViewBox1", {0, 30, 170, 367}, Lock::LTB}, Role::folders);
    w.imDataBox1 = w.add<imDataBox>({"imDataBox1", {182, 30, 759, 438}, Lock::All});
    w.imTreeViewBox2 = w.add<imTreeBox>({"imTreeViewBox2", {959, 30, 152, 438}, Lock::TRB}, Role::linkedFolders);
    w.imLinkBox1 = w.add<imLinkBox>({"imLinkBox1", {0, 409, 170, 232}, Lock::LB});
    w.imLinkedDataBox1 = w.add<imLinkedDataBox>({"imLinkedDataBox1", {182, 498, 923, 147}, Lock::LRB});
    w.imStatusBar1 = w.add<imStatusBar>({"imStatusBar1", {0, 645, 1111, 20}, Lock::LRB});

    w.SplitHorizontLeft = w.add<imWindowSplitter>({"SplitHorizontLeft", {0, 400, 170, 6}, Lock::LB});
    w.SplitVerticalLeft = w.add<imWindowSplitter>({"SplitVerticalLeft", {170, 30, 6, 611}, Lock::LTB});
    w.SplitHorizontRight = w.add<imWindowSplitter>({"SplitHorizontRight", {182, 480, 929, 6}, Lock::LRB});
    w.SplitVerticalTopRight = w.add<imWindowSplitter>({"SplitVerticalTopRight", {951, 30, 6, 438}, Lock::TRB});
    w.SplitHorizontLeft->SetAccessibleName(imStrings::imSplitterTagsAndLinkbox());
    w.SplitVerticalLeft->SetAccessibleName(imStrings::imSplitterTagsAndRecords());
    w.SplitHorizontRight->SetAccessibleName(imStrings::imSplitterRecordsAndLinkedRecords());
    w.SplitVerticalTopRight->SetAccessibleName(imStrings::imSplitterRecordsAndLinkedTags());
    // Four stops between the boxes would lengthen every Tab round by what a screen reader user does not work in; F8
    // reaches them.
    for (const auto& splitter :
         {w.SplitHorizontLeft, w.SplitVerticalLeft, w.SplitHorizontRight, w.SplitVerticalTopRight}) {
        splitter->AllowTabStop = false;
        splitter->SetAccessibleDescription(imStrings::imSplitterKeys());
    }
}

// Where the focus rests while no field has it, with the keys that browse the records. Nothing of it is seen, yet it
// lies over the area where the data box shows the record, so that a magnifier that follows the focus shows that area,
// and it reads to the assistive tools as the module shown, which it tells anew when a switch of modules leaves it the
// focus. The mouse goes through it to the fields beneath.
class KeyCatcher : public DesktopCanvas {
public:
    explicit KeyCatcher(imDataBox& box) : m_box(box)
    {
        SetPassesMouse(true);
        box.Resized.connect([this] { followBox(); });
        box.PagePanelTop->PanelChanged.connect([this] { followBox(); });
    }

    AccessibleRole accessibleRole() const override { return AccessibleRole::Grouping; }

    void onFocusReceived() override
    {
        followBox();
        DesktopCanvas::onFocusReceived();
    }

protected:
    QString ownAccessibleName() const override { return moduleTexts::plural(m_box.imGetActiveModul()); }
    MouseRole mouseRole() const override { return MouseRole::Absent; }

private:
    void followBox()
    {
        const QRect area = m_box.detailViewport();
        SetBounds({m_box.originInWindow() + area.topLeft(), area.size()});
        accessibleTextChanged();
    }

    // The window's, as this is.
    imDataBox& m_box;
};

void addUtilityControls(WindowMainClass& w)
{
    w.cvCatchKey = w.add<KeyCatcher>({"cvCatchKey", {-71, -93, 35, 22}}, *w.imDataBox1);
    w.cvCatchKey->SetAllowFocus(true);
    w.cvCatchKey->SetAllowFocusRing(false);
    // Out of the Tab round: Tab on it goes into the record shown, so that a round through it would never come back
    // to the toolbar and the folder tree that follow it and the record's boxes.
    w.cvCatchKey->AllowTabStop = false;
    w.TextAreaForNumlines =
        w.add<DesktopTextArea>({.name = "TextAreaForNumlines", .bounds = {20, -231, 400, 74}, .visible = false});
    w.imLine = w.add<imLineDrawer>({.name = "imLineDrawer1", .visible = false});
}

void paintDimmer(Graphics& g)
{
    g.SetDrawingColor(imUI::imDimmerColor);
    g.SetTransparency(imUI::imDimmerTransparency);
    g.FillRectangle(0, 0, g.Width(), g.Height());
}

void paintBackground(Graphics& g)
{
    const int top = imUI::imToolbarHeight();
    g.SetDrawingColor(imUI::imWindowMainBackgroundColor);
    g.FillRectangle(0, top, g.Width(), g.Height() - top - imUI::imStatusBarHeight);
}

bool showStateWindowOnModifiedClick(int, int)
{
    if (Keyboard::ControlKey() || Keyboard::AltKey())
        makeWindow<WindowState>()->Show();
    return false;
}

} // namespace

void installMainWindowFacts()
{
    imUI::mainWindowFacts.set(&facts);
}

WindowMainClass::WindowMainClass()
    : MainWindowFace(Kind::main, {.title = "Kalvora Pro",
                                  .size = {1111, 665},
                                  .resizeable = true,
                                  .minimumSize = {700, 500},
                                  .name = "WindowMain",
                                  .minimumGivesWay = true})
{
    addBoxes(*this);
    addUtilityControls(*this);
    imSplitterCanvas1 = std::make_unique<ControlSet<imSplitterCanvas>>(
        *this, ControlDesign{.name = "imSplitterCanvas1", .bounds = {1165, 337, 100, 12}, .locks = Lock::None},
        [](imSplitterCanvas& canvas) {
            canvas.Paint.connect([&canvas](Graphics& g) {
                g.SetDrawingColor(imUI::imSplitterColor);
                g.FillRectangle(0, 0, canvas.Width(), canvas.Height());
            });
        });
    imCanvasDimm = add<DesktopCanvas>({.name = "imCanvasDimm", .locks = Lock::All, .visible = false});
    imCanvasDimm->Paint.connect(paintDimmer);
    Paint.connect(paintBackground);
    imStatusBar1->MouseDown.connect(showStateWindowOnModifiedClick);

    using namespace mainWindow;
    for (const auto connect :
         {connectDataBox, connectDataBoxMenus, connectLinkedDataBox, connectLinkBox, connectFolderTrees, connectDrags,
          connectDrops, connectKeys, connectSplitters, connectDrawnToolbar, connectLayoutEditing})
        connect(*this);

    imAction = makeRef<imMenuToolbarActions>();
    installMainMenus(*this);
    // The user's own script entries go with the window; the next opening of the menu bar after it comes back lists
    // them.
    Minimized.connect([this] {
        if (const auto bar = MenuBar())
            imPopUp::imMenuScript_DynamicMenusRemove(*bar);
    });
}

WindowMainClass::~WindowMainClass() = default;

void WindowMainClass::imWindowMainDimmer(bool on)
{
    if (App().imQuitHasBeenCalled)
        return;
    imCanvasDimm->SetBounds({0, imUI::imToolbarHeight(), Width(), Height()});
    imCanvasDimm->SetVisible(on);
}

Ref<imUI::imMainListSort> WindowMainClass::imGetMainListSort()
{
    if (!mMainListSort)
        mMainListSort = makeRef<imUI::imMainListSort>();
    return mMainListSort;
}

void WindowMainClass::syncLinkedFolders(imModul module, const QString& folderID)
{
    imLink::imSyncLinkedFolders(module, folderID);
}

Ref<imWindowSplitter> WindowMainClass::splitter(MainSplitter which) const
{
    switch (which) {
    case MainSplitter::horizontLeft: return SplitHorizontLeft;
    case MainSplitter::verticalLeft: return SplitVerticalLeft;
    case MainSplitter::horizontRight: return SplitHorizontRight;
    case MainSplitter::verticalTopRight: return SplitVerticalTopRight;
    }
    return nullptr;
}

void WindowMainClass::positionControls()
{
    imUI::imPositionControls();
}

void WindowMainClass::lockDataBox(imUI::imRepositionedControl moved)
{
    imUI::imLockDatabox(moved);
}

bool WindowMainClass::isPaneOpen(imUI::Pane pane) const
{
    return imUI::isPaneOpen(pane);
}

bool WindowMainClass::isPaneDocked(imUI::Pane pane) const
{
    return imUI::isPaneDocked(pane);
}

void WindowMainClass::placeDividers(const DividerPlaces& stored)
{
    imUI::placeDividers(stored);
}

QRect WindowMainClass::dividerBounds(MainSplitter which) const
{
    return splitter(which)->Bounds();
}

QRect WindowMainClass::boxBounds(MainBox which) const
{
    switch (which) {
    case MainBox::folders: return imTreeViewBox1->Bounds();
    case MainBox::linkBox: return imLinkBox1->Bounds();
    case MainBox::data: return imDataBox1->Bounds();
    case MainBox::linkedFolders: return imTreeViewBox2->Bounds();
    case MainBox::linkedData: return imLinkedDataBox1->Bounds();
    }
    return {};
}

void WindowMainClass::enableBoxesBesideData(bool enabled)
{
    imTreeViewBox1->imSetEnabled(enabled);
    imTreeViewBox2->imSetEnabled(enabled);
    imLinkBox1->imSetEnabled(enabled);
    imLinkedDataBox1->imSetEnabled(enabled);
    imDataBox1->imTabBar1->SetEnabled(enabled);
    imDataBox1->Refresh();
}

void WindowMainClass::refreshDividers() const
{
    for (const auto& divider : {SplitHorizontLeft, SplitHorizontRight, SplitVerticalLeft, SplitVerticalTopRight})
        divider->Refresh();
}

void WindowMainClass::arrangeForLayoutMode()
{
    imUI::arrangeForLayoutMode();
}

void WindowMainClass::restFocus()
{
    cvCatchKey->SetFocus();
}

QString WindowMainClass::statusText() const
{
    return imStatusBar1->Text1();
}

QString WindowMainClass::runStartupScript()
{
    return imStartupScript->RunStoredScript();
}
