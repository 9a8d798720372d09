/*
 * Stacks one folder tree for each module, a toolbox and, where there is a layout editor, a
 * property list on one content area, and lets one of them be seen at a time. imShowModul and
 * enterLayoutMode choose it through setTitle and showOnly; leaveLayoutMode goes through
 * imShowModul. A canvas added last lies over the content, paints its outline and answers the
 * contextual click for the tree beneath. During a drag, hoverOver runs a timer that opens or
 * closes folders while markDropTarget moves a frame, and forgetDrag ends both.
 */
#include "windows/shell/boxes/tree_box.h"

#include "controls/chrome/box_bar.h"
#include "controls/fields/lists/list_field.h"
#include "controls/state/edit_state.h"
#include "core/app/ui_constants.h"
#include "core/pictures/pictures.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "model/folders/folder_tree.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/menus/menu_item.h"
#include "windows/shell/layout_tools.h"

namespace {

constexpr int kIconSize = 16;

// These names and the titles below must stand in the same module order, as both are indexed by
// imModul; a swapped pair would name or caption the wrong tree.
constexpr PerModule<const char*> kTreeNames{
    {"TreeViewAddresses", "TreeViewEvents", "TreeViewInfo", "TreeViewItems", "TreeViewFinances", "TreeViewLocations"}};

constexpr PerModule<QString (*)()> kTitles{
    {imStrings::imTreeViewAddressFolderTitle, imStrings::imTreeViewEventFolderTitle,
     imStrings::imTreeViewInfostFolderTitle, imStrings::imTreeViewItemsFolderTitle,
     imStrings::imTreeViewFinancesFolderTitle, imStrings::imTreeViewLocationsFolderTitle}};

// A negative offset puts the hint above the pointer: with the mouse at (500, 400), the toolbox's
// -30 gives (420, 370) and the title bar's 20 gives (420, 420).
void showToolboxHint(int belowPointer)
{
    im::ToolTipShow(arbStrings::Drag_controls_to_the_des_2(), System::MouseX() - 80, System::MouseY() + belowPointer);
}

} // namespace

// The order of the calls counts. addFrame connects to the trees and so comes after them,
// applyColors walks the trees, and imShowModul needs the title bar, the trees and the toolbox to
// exist.
imTreeBox::imTreeBox(Role role) : Box(228, 310), m_role(role)
{
    releaseOnClose(imConstructContextualMenu);
    addTitleBar();
    for (const ModuleInfo& info : modules())
        addTree(info.module);
    addToolbox();
    addPropertyList();
    addFrame();
    NodeTimer.Action.connect([this] { toggleHoveredFolder(); });
    applyColors();
    imShowModul(imModul::address);
}

void imTreeBox::addTitleBar()
{
    TreeViewsTitleBar = add<imBoxBar>({"TreeViewsTitleBar", barBounds(), Lock::LTR});
    TreeViewsTitleBar->BoxBarColorFonts = SystemColors::TextColor();
    TreeViewsTitleBar->MouseEnter.connect([] {
        if (imUI::isLayouting())
            showToolboxHint(20);
    });
    TreeViewsTitleBar->MouseExit.connect([] {
        if (imUI::isLayouting())
            im::ToolTipHide();
    });
}

void imTreeBox::addTree(imModul module)
{
    const auto tree = add<imTreeView>({kTreeNames[module], contentBounds(), Lock::All});
    trees[module] = tree;
    setListLook(*tree);
    tree->SetHasBorder(false);
    tree->SetNodeTextColor(QColor(0x5D5D5D));
    tree->SetSelectionColor(QColor(0x316AC5));
    tree->SetInactiveSelectionColor(QColor(0xCCCCCC));
    tree->AcceptTextDrop();
    tree->DragExit.connect([this](DragItem&, int) { forgetDrag(); });
    tree->DropObject.connect([this](DragItem&, int) { forgetDrag(); });
    repaintFrameWithFocusOf(*tree);
}

void imTreeBox::addToolbox()
{
    imListboxImControls = add<DesktopListBox>({"imListboxImControls", contentBounds(), Lock::All});
    // The owner's toolbox (imLayoutControls) gives it its columns and rows.
    DesktopListBox& toolbox = *imListboxImControls;
    // The count belongs to the box and is never set back, so the hint appears the first three
    // times the pointer enters. From the fourth time on the counter stands at 3, and the handler
    // only hides a hint.
    toolbox.MouseEnter.connect([this] {
        constexpr int kTimesShown = 3;
        if (imToolTipCounter >= kTimesShown)
            return im::ToolTipHide();
        ++imToolTipCounter;
        showToolboxHint(-30);
    });
    toolbox.MouseExit.connect([] { im::ToolTipHide(); });
    repaintFrameWithFocusOf(toolbox);
}

void imTreeBox::addPropertyList()
{
    // Without a layout editor m_propertyList stays null, which showOnly and setTitle test for.
    const auto tools = LayoutTools::current.get();
    if (!tools)
        return;
    m_propertyList =
        tools->addPropertyList(*this, {"imSettingsListbox1", contentBounds(), Lock::All}, imSettingsListbox1);
    DesktopListBox& properties = *m_propertyList;
    properties.SetHasBorder(false);
    properties.SetAllowFocusRing(false);
    repaintFrameWithFocusOf(properties);
}

void imTreeBox::addFrame()
{
    imFrameCanvas1 = add<DesktopCanvas>({"imFrameCanvas1", contentBounds(), Lock::All});
    imFrameCanvas1->SetPassesMouse(true);
    // The outline is left out while Focus() holds or a record is edited. Since the painting
    // depends on the focus, the canvas must be refreshed when a tree or list gains or loses it;
    // repaintFrameWithFocusOf sees to that.
    imFrameCanvas1->Paint.connect([this](Graphics& g) {
        if (Focus() || imUI::isEditingRecord())
            return;
        g.SetDrawingColor(imUI::imTreeViewBackColor);
        g.DrawRectangle(0, 0, g.Width(), g.Height());
    });
    imFrameCanvas1->ConstructContextualMenu.connect(
        [this](DesktopMenuItem& base, int x, int y) { return buildFolderMenu(base, x, y); });
    // The Menu key goes to the tree that has the focus, and never reaches the frame.
    for (const auto& tree : trees) {
        // A contextual click is left to the frame's handler above, so that the two do not both
        // answer one click.
        tree->ConstructContextualMenu.connect([this](DesktopMenuItem& base, int x, int y) {
            return !IsContextualClick() && buildFolderMenu(base, x, y);
        });
    }
}

void imTreeBox::repaintFrameWithFocusOf(DesktopControl& control)
{
    // The canvas is looked up when the event comes, not when the handler is connected: the trees
    // and lists pass through here before addFrame has created it.
    const auto repaint = [this] { imFrameCanvas1->Refresh(); };
    control.FocusReceived.connect(repaint);
    control.FocusLost.connect(repaint);
}

void imTreeBox::applyColors()
{
    using namespace imUI;
    const bool linked = m_role == Role::linkedFolders;
    // This comes before the loop, since each tree takes its own back colour from
    // BackgroundColor().
    SetBackgroundColor(linked ? imTreeViewLinkedFoldersBackColor : imTreeViewBackColor);
    for (const auto& tree : trees) {
        tree->SetBackColor(BackgroundColor());
        tree->SetNodeEvenColor(linked ? imTreeViewLinkedFoldersNodeEvenColor : imTreeViewNodeEvenColor);
        tree->SetNodeOddColor(linked ? imTreeViewLinkedFoldersNodeOddColor : imTreeViewNodeOddColor);
    }
}

void imTreeBox::imShowModul(imModul module)
{
    // imGetActiveTreeView and shownModule go by this value, so it must change together with the
    // visible tree.
    imLastVisibleModule = module;
    const bool isChosenByUser = m_role == Role::folders;
    setTitle(isChosenByUser ? kTitles[module]() : imStrings::imTreeViewLinkedFoldersTitle(),
             pictures::moduleIcon(module, kIconSize), isChosenByUser);
    showOnly(*trees[module]);
}

// imLastVisibleModule is left as it is, so that leaveLayoutMode can take the second box back to
// its module.
void imTreeBox::enterLayoutMode()
{
    const bool showsToolbox = m_role == Role::folders;
    setTitle(showsToolbox ? imStrings::imTreeViewModifyLayout() : imStrings::imTreeViewModifyLayoutProperties(),
             pictures::named("ico_Layout"), false);
    m_propertyList->RemoveAllRows();
    showOnly(showsToolbox ? *imListboxImControls : *m_propertyList);
}

void imTreeBox::leaveLayoutMode()
{
    // The first box returns to the addresses whatever it showed before; the second returns to the
    // module it showed last.
    imShowModul(m_role == Role::folders ? imModul::address : imLastVisibleModule);
}

void imTreeBox::showOnly(const DesktopControl& content)
{
    // Controls are compared by address, so `content` must be one of the box's own trees or lists;
    // with any other, all of them would end up hidden.
    const auto show = [&](DesktopControl& control) { control.SetVisible(&control == &content); };
    for (const auto& tree : trees)
        show(*tree);
    show(*imListboxImControls);
    // Without the layout editor there is none.
    if (m_propertyList)
        show(*m_propertyList);
}

// Hidden trees get the caption as well, and buildFolderMenu reads it back as the text for a menu
// that has none.
void imTreeBox::setTitle(const QString& caption, const Ref<Picture>& icon, bool opensMenu)
{
    TreeViewsTitleBar->BoxBarCaption = caption;
    TreeViewsTitleBar->BoxBarIconPic = icon;
    TreeViewsTitleBar->hasDropDownTriangle = opensMenu;
    TreeViewsTitleBar->Refresh();
    for (const auto& tree : trees)
        tree->SetAccessibleName(caption);
    // In layout mode the box shows the toolbox or the property list under its title.
    imListboxImControls->SetAccessibleName(caption);
    if (m_propertyList)
        m_propertyList->SetAccessibleName(caption);
}

Ref<imTreeView> imTreeBox::imGetActiveTreeView() const
{
    const auto& tree = trees[imLastVisibleModule];
    return tree->Visible() ? tree : nullptr;
}

// A click on a folder selects it before the owner's handler is asked, so the handler can work from
// the selection. With the Menu key, or a click beside the folders, the selection stays as it was.
bool imTreeBox::buildFolderMenu(DesktopMenuItem& base, int x, int y)
{
    const auto tree = imGetActiveTreeView();
    if (!tree || imUI::isLayouting() || imUI::isEditingRecord())
        return false;
    // The frame covers the tree exactly. The Menu key points at nothing.
    if (const auto hit = tree->NodeFromPoint(x, y); hit.node && IsContextualClick())
        tree->AddToSelection(hit.row);
    // The menu reads by the name of the tree, not of the frame over it, which has none.
    if (base.Text().isEmpty())
        base.SetText(tree->accessibleName());
    return imConstructContextualMenu(base, shownModule());
}

void imTreeBox::countWhenWhole(imListbox& list, imModul module, const Ref<imTreeViewNode>& folder, qint64 listed)
{
    // The box waits for one list at a time. An earlier wait is cut first, or its handler could
    // still write a number to a folder that is no longer the one being listed. If that list is
    // gone, there is nothing to disconnect.
    if (const auto counted = m_countedList.lock())
        counted->AllRowsAdded.disconnect(m_countWhenWhole);
    m_countedList.reset();
    if (!list.isFilling()) {
        folder->imKeywordsCount = listed;
        return;
    }
    // Until then the folder shows the number it had, and after a read that failed part-way, as the list then holds
    // only a part of its records. Whatever else fills the list meanwhile counts other records.
    m_countedList = weakRefTo(&list);
    // The statement is copied now and compared at the end. Say the folder showed 40 and its list
    // fills to 12,000 rows: with the same statement the folder gets 12,000, but if another search
    // has taken over the list meanwhile, it keeps 40.
    m_countWhenWhole = list.AllRowsAdded.connect(this, [this, &list, module, folder, statement = list.imSQL] {
        list.AllRowsAdded.disconnect(std::exchange(m_countWhenWhole, 0));
        m_countedList.reset();
        if (list.imSQL != statement || list.holdsOnlyAPart)
            return;
        folder->imKeywordsCount = list.arrivedRowCount();
        trees[module]->Refresh();
    });
}

QString imTreeBox::selectedFolderID(imModul module) const
{
    const auto folder = trees[module]->selectedFolder();
    return folder ? QString::number(folder->id) : QString();
}

void imTreeBox::hoverOver(const Ref<imTreeViewNode>& node)
{
    // Repeated calls for the same folder must not restart the timer, or a drag that keeps
    // reporting would never count as resting. Reaching a folder at 0 ms and reporting it again at
    // 300 ms still fires at about 750 ms; moving to another at 300 ms puts it off to about 1050
    // ms.
    if (node == imCurrentHoverNode.lock())
        return;
    imCurrentHoverNode = node;
    if (!node)
        return NodeTimer.SetRunMode(Timer::RunModes::Off);
    NodeTimer.SetPeriod(RestingDragMilliseconds);
    // A repeating timer would open and close the folder by turns for as long as the pointer rests
    // there.
    NodeTimer.SetRunMode(Timer::RunModes::Single);
}

// Whoever opened the folder: the pointer rests on it still, since a move to another folder or beside the folders has
// stopped the timer or started it anew.
void imTreeBox::toggleHoveredFolder()
{
    // During the wait the folder may have been destroyed, taken out of its tree, or hidden by a
    // change of module. The lock and the row test cover these cases, and nothing is toggled.
    const auto node = imCurrentHoverNode.lock();
    const auto tree = imGetActiveTreeView();
    if (node && tree && tree->rowOf(node) >= 0)
        node->SetExpanded(!node->Expanded());
}

void imTreeBox::markDropTarget(const Ref<imTreeViewNode>& node)
{
    // The old frame is taken off before the new one is set, so at most one folder is marked, and a
    // single Refresh shows both changes.
    const auto previous = std::exchange(imCurrentDragOverNode, node).lock();
    if (previous == node)
        return;
    if (previous)
        previous->imDrawFrame = false;
    if (node)
        node->imDrawFrame = true;
    Refresh();
}

void imTreeBox::forgetDrag()
{
    NodeTimer.SetRunMode(Timer::RunModes::Off);
    // If the folder were still remembered, a new drag that first came to the same one would return
    // early from hoverOver and never start the timer.
    imCurrentHoverNode.reset();
    markDropTarget(nullptr);
}

void imTreeBox::setHooks(Hooks hooks)
{
    hooks::stored<Hooks>() = std::move(hooks);
}

void imTreeBox::imLoadRecords(imModul module)
{
    // The hooks are stored once for all boxes, so the box passes itself along to tell the body
    // which one asks.
    hooks::stored<Hooks>().loadRecords(*this, module);
}
