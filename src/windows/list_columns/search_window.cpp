/*
 * Builds a window of two tabbed halves with a splitter between them: the folders and fields of one
 * module on the left, the chosen criteria and a text area on the right. The constructor does the
 * whole setup, and after that the controls work through their own handlers: the tab bars turn
 * their pages, and the arrow buttons on the splitter add fields to the criteria or remove them.
 * showExtendedSearch is the way in, and replaces a window that belongs to another module.
 */
#include "windows/list_columns/search_window.h"

#include "controls/containers/splitter.h"
#include "controls/containers/tab_bar.h"
#include "controls/state/edit_state.h"
#include "core/app/ui_constants.h"
#include "core/texts/texts.h"
#include "model/folders/folder_tree.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/lists/tree_view.h"
#include "platform/ui/ui.h"
#include "windows/list_columns/field_lists.h"
#include "windows/list_columns/search_view.h"
#include "windows/shell/active_records.h"

namespace {

constexpr QColor kBarColor(204, 204, 204);

// The index of a tab is used as the page number, so the captions must stand in the order of the
// pages on which the controls are placed: 0 for the first, 1 for the second.
void setUpTabs(imTabBar& bar, const QStringList& captions, const Ref<DesktopPagePanel>& pages)
{
    bar.imTabs = captions;
    bar.imTabWidth = 80;
    bar.myPagePanel = pages;
    bar.Clicked.connect([&bar](int, int, const QString&, int index) { bar.imSetPage(index); });
}

class WindowSearchClass : public DesktopWindow {
public:
    explicit WindowSearchClass(imModul module);

    const imModul imMod;

private:
    void loadFolders();
    void setUpSplitter();
    void addButtons();

    // Members are initialized in the order of their declaration, so a page panel has to stand
    // before the controls that name it as their parent.
    Ref<imTabBar> imTabBar1 = add<imTabBar>({"imTabBar1", {0, 0, 350, 20}});
    Ref<DesktopPagePanel> imPagePanel1 = add<DesktopPagePanel>({"imPagePanel1", {0, 20, 350, 568}, Lock::LTB}, 2);
    Ref<imTreeView> imTreeViewSearch =
        add<imTreeView>({"imTreeViewSearch", {1, 21, 348, 514}, Lock::All, {}, imPagePanel1, 0});
    Ref<OfferedFieldList> imListboxAllFields =
        add<OfferedFieldList>({"imListboxAllFields", {1, 21, 348, 514}, Lock::All, {}, imPagePanel1, 1});
    Ref<imSplitter> imSplitter1 = add<imSplitter>({"imSplitter1", {350, 0, 50, 588}, Lock::LTB});
    Ref<imTabBar> imTabBar2 = add<imTabBar>({"imTabBar2", {399, 0, 383, 20}, Lock::LTR});
    Ref<DesktopPagePanel> imPagePanel2 = add<DesktopPagePanel>({"imPagePanel2", {399, 20, 383, 568}, Lock::All}, 2);
    Ref<ChosenFieldList> imListboxSelected =
        add<ChosenFieldList>({"imListboxSelected", {400, 20, 380, 514}, Lock::All, {}, imPagePanel2, 0});
    Ref<DesktopTextArea> TextArea1 =
        add<DesktopTextArea>({"TextArea1", {400, 20, 380, 514}, Lock::All, {}, imPagePanel2, 1});
    Ref<DesktopRectangle> Rectangle1 = add<DesktopRectangle>({"Rectangle1", {0, 588, 782, 60}, Lock::LRB});
};

WindowSearchClass::WindowSearchClass(imModul module)
    : DesktopWindow(
          {.title = imStrings::imMenuMainEditSearchExtendedTitle() + " : " + moduleInfo(module).word.toUpper(),
           .size = {782, 648},
           .resizeable = true,
           .name = "WindowSearch"}),
      imMod(module)
{
    using namespace imStrings;
    SetBackgroundColor(imUI::imTreeViewBackColor);
    setUpTabs(*imTabBar1, {imMenuMainEditSearchExtendedTags(), imMenuMainEditSearchExtendedFields()}, imPagePanel1);
    setUpTabs(*imTabBar2, {imMenuMainEditSearchExtendedCriteria(), imMenuMainEditSearchExtendedSQL()}, imPagePanel2);
    loadFolders();
    imListboxAllFields->windowClass = "WindowSearchClass";
    imListboxAllFields->addFields(moduleInfo(module).word);
    // The constructor of the list gave it a header and multiple selection; both are changed here
    // for the criteria.
    imListboxSelected->SetHasHeader(false);
    imListboxSelected->RowSelectionType = DesktopListBox::RowSelectionTypes::Single;
    TextArea1->SetReadOnly(true);
    Rectangle1->SetFillColor(kBarColor);
    Rectangle1->SetBorderThickness(0);
    setUpSplitter();
    addButtons();
}

void WindowSearchClass::loadFolders()
{
    imTreeViewSearch->SetBackColor(imUI::imTreeViewBackColor);
    imTreeViewSearch->SetNodeEvenColor(imUI::imTreeViewNodeEvenColor);
    imTreeViewSearch->SetNodeOddColor(imUI::imTreeViewNodeOddColor);
    // The loader is needed only for the filling and is gone after this statement, together with
    // its hash of nodes; the tree keeps the nodes themselves.
    imSearchView(imMod, imTreeViewSearch).Load_Tree();
}

void WindowSearchClass::setUpSplitter()
{
    imSplitter1->MinBeforeArea = 160;
    imSplitter1->MinAfterArea = 350;
    // True marks the controls to the left of the splitter, false those to its right. A tab bar
    // goes to the same side as its panel, so that the two move together.
    imSplitter1->AddControl(imTabBar1, true);
    imSplitter1->AddControl(imPagePanel1, true);
    imSplitter1->AddControl(imTabBar2, false);
    imSplitter1->AddControl(imPagePanel2, false);
    imSplitter1->Paint.connect([](Graphics& g) {
        g.SetDrawingColor(kBarColor);
        g.FillRectangle(0, 0, g.Width(), g.Height());
    });
    // The buttons are 34 wide on a splitter of 50, which leaves 8 on either side: 350 + 8 gives
    // the 358.
    addArrowButtons(imSplitter1, {358, 86}, *imListboxAllFields, *imListboxSelected);
}

void WindowSearchClass::addButtons()
{
    add<DesktopButton>({"pbCancel", {550, 606, 100, 24}, Lock::RB, "Cancel", Rectangle1})->Pressed.connect([this] {
        Close();
    });
    // There is no search behind these.
    const ControlDesign idleButtons[] = {
        {"pbGroup", {498, 544, 80, 24}, Lock::RB, "Group", imPagePanel2, 0},
        {"pbRemove", {590, 544, 80, 24}, Lock::RB, "Remove", imPagePanel2, 0},
        {"pbAdd", {682, 544, 80, 24}, Lock::RB, "Add", imPagePanel2, 0},
        {"pbCopySQL", {682, 544, 80, 24}, Lock::RB, "Copy SQL", imPagePanel2, 1},
        {"pbSearch", {662, 606, 100, 24}, Lock::RB, "Search", Rectangle1},
    };
    // Copy SQL has the same place as Add, but on page 1 instead of page 0, so the two do not cover
    // each other.
    for (const ControlDesign& design : idleButtons)
        add<DesktopButton>(design)->SetEnabled(false);
}

} // namespace

void showExtendedSearch()
{
    if (!imUI::imState->MainActionOK())
        return;
    const imModul module = ActiveRecords::current->module();
    // The module of a window is fixed when it is made, so a window of another module cannot be
    // reused: it is closed, along with the criteria collected in it, and a new one is made.
    const auto open = existingWindow<WindowSearchClass>();
    if (open && open->imMod == module)
        return open->Show();
    if (open)
        open->Close();
    makeWindow<WindowSearchClass>(module)->Show();
}
